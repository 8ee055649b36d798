#pragma once
// Chooses a soldier's clip from what its brain is doing: idle, walking or
// running at the speed it really moves, aiming, firing (kneeling behind
// cover where the soldier is set to), flinching when hit, changing
// magazines when the firing stops. Clips blend into one another. It only
// watches the brain and the damage; it never steers.
#include <string>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class AnimationPlayer;
class SoldierBrain;
class SoldierDamage;

class SoldierAnimator : public Component {
  // What every frame reads first, next to the component's own fields: at a
  // few hundred soldiers each line a frame reads is one more fetch from
  // memory. The clip's name (current_) lies farther out.
  float flashLeft_ = 0;
  Ref<AnimationPlayer> player_;
  Ref<SoldierBrain> brain_;
  Ref<SoldierDamage> damage_;
  Vector3 lastPosition_{};
  float smoothedSpeed_ = 0;
  float lastHitPoints_ = 0;
  float hitTimer_ = 0;
  float fireTimer_ = 0;
  float sinceShot_ = 0;
  float reloadLeft_ = 0;
  int shotsSinceReload_ = 0;
  // The speed Choose last gave current_'s state (while speedKnown_).
  float speedSet_ = 0;
  bool speedKnown_ = false;
  // The name Choose was last handed, while current_ still holds it (null
  // once something else chose): the same name again needs no comparing.
  const std::string* chosen_ = nullptr;

 public:
  float fadeTime = 0.2f;           // seconds a change of clip takes
  float runAbove = 3.0f;           // metres per second from which it runs
  float walkClipSpeed = 1.6f;      // metres per second the walk clip covers at its own speed
  float runClipSpeed = 4.5f;
  bool crouchWhenFiring = false;   // kneels to fire (a soldier behind low cover)
  float hitHold = 0.3f;            // seconds the flinch holds the other clips off
  // A soldier's rifle never runs dry, but one who has fired this many
  // shots and then holds fire for reloadLull seconds, standing, is seen
  // changing magazines (a shot or a move breaks it off).
  int reloadAfterShots = 8;
  float reloadLull = 0.6f;
  // Shown for flashTime on every shot, so that the player sees who fires.
  Ref<SceneObject> muzzleFlash;
  float flashTime = 0.06f;

  static void Reflect(Reflector<SoldierAnimator>& r);

  // The clip chosen last (for tests and the screenshots tool).
  const std::string& current() const { return current_; }

 protected:
  void onStart() override;
  void onEnable() override;
  void onDisable() override;
  void onLateUpdate() override;

 private:
  void OnShot(SoldierBrain* brain, const EventArgs&);
  void Choose(const std::string& clip, float speed);
  bool StartReload();

  std::string current_;
};

}  // namespace fl
