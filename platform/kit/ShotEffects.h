#pragma once
// What the player's shots leave behind: a tracer from the muzzle, a puff of
// blood on a soldier or of dust where a round strikes ground or wall, and the
// hit marker round the crosshair. Puffs and tracers are pooled: a fight
// makes them many times a second.
#include <memory>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class ObjectTemplate;

class PlayerCharacter;
class WeaponHandler;
struct ShotHitArgs;

class ShotEffects : public Component {
 public:
  std::shared_ptr<ObjectTemplate> bloodPuffTemplate;
  std::shared_ptr<ObjectTemplate> dustPuffTemplate;
  std::shared_ptr<ObjectTemplate> tracerTemplate;
  int poolSize = 6;          // of each kind
  float tracerTime = 0.045f; // seconds a tracer shows
  int tracerEvery = 2;        // rounds per tracer (every round would read as a laser)

  static void Reflect(Reflector<ShotEffects>& r);

 protected:
  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  struct Pool {
    std::vector<Ref<SceneObject>> items;
    size_t next = 0;
    SceneObject* Take();
  };
  void OnShotHit(WeaponHandler* weapon, const ShotHitArgs& hit);
  void Fill(Pool& pool, const std::shared_ptr<ObjectTemplate>& tmpl);
  void Subscribe(bool on);

  Pool blood_, dust_, tracers_;
  std::vector<Ref<WeaponHandler>> weapons_;
  std::vector<float> tracerLeft_;
  Ref<PlayerCharacter> character_;
  unsigned shotCount_ = 0;
};

}  // namespace fl
