#pragma once
// Moves the weapon in the player's hands: a kick on every shot with a flash
// at the muzzle, the reload motion stretched to the weapon's reload time,
// lowering and raising on a switch, and the sights brought to the centre
// while zoomed. It watches its weapon and the rack; it never fires.
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class AnimationPlayer;
class PlayerCharacter;
class PlayerWeaponRack;
class WeaponHandler;

class WeaponViewAnimator : public Component {
 public:
  // Shown for flashTime after each shot (a flash and its light).
  Ref<SceneObject> muzzleFlash;
  float flashTime = 0.05f;
  float fadeTime = 0.12f;

  static void Reflect(Reflector<WeaponViewAnimator>& r);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  void Find();
  void Play(const char* clip, float seconds);

  Ref<AnimationPlayer> player_;
  Ref<WeaponHandler> weapon_;
  Ref<PlayerWeaponRack> rack_;
  Ref<PlayerCharacter> character_;
  int shots_ = 0;
  bool reloading_ = false;
  bool zoomed_ = false;
  bool lowering_ = false;
  bool incoming_ = false;
  float flashLeft_ = 0;
  float busy_ = 0;  // seconds a clip that must not be cut has left
};

}  // namespace fl
