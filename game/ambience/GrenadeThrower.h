#pragma once
#include <memory>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class ObjectTemplate;

class SoldierBrain;

// A grenadier's throwing arm, beside its soldier brain: while the brain is
// fighting the player and the player stands between minRange and maxRange,
// it throws a grenade (grenadeTemplate, carrying a Grenade) at the player's
// feet — behind whatever cover the player keeps — every throwInterval
// seconds, the first one firstThrowDelay seconds after it took the player
// on. The landing point strays by up to `spread` metres at maxRange, less
// when closer.
class GrenadeThrower : public Component {
 public:
  std::shared_ptr<ObjectTemplate> grenadeTemplate;
  float throwInterval = 7.0f;
  float firstThrowDelay = 3.0f;
  float minRange = 8.0f;
  float maxRange = 30.0f;
  float flightTime = 1.4f;
  float spread = 3.0f;

  static void Reflect(Reflector<GrenadeThrower>& r);

  int thrown() const { return thrown_; }

 protected:
  void onCreate() override;
  void onUpdate() override;

 private:
  void Throw(SceneObject& target);

  Ref<SoldierBrain> brain_;
  float cooldown_ = 0;
  bool engaged_ = false;
  int thrown_ = 0;
};

}  // namespace fl
