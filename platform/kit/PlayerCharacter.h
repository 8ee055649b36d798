#pragma once
#include <memory>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class AimLook;
class AudioClip;
class BodyWalker;
class Collider;
class InputLocks;
class PlayerWeaponRack;
class SoldierBrain;

// The player's first-person body: health, the aim-down-sights and crosshair
// state, and the parts of the kit that make up the player (its input, look,
// walking and weapon rack, all on this object or below it).
//
// Health: hitPoints starts at maxHitPoints. Every write of it raises
// HealthChanged; the first time it reaches 0 or less the player dies, once:
// input is locked and Died is raised. Hits after death change nothing.
class PlayerCharacter : public Component {
 public:
  // ---- scene values ----
  float maxHitPoints = 100.0f;
  // Aiming down the sights (the view zooms to the weapon's field of view);
  // writing false leaves it.
  bool zoomed = false;
  // The crosshair is shown.
  bool crosshairEnabled = true;
  Color crosshairColor{1, 1, 1, 0.85f};
  // Heard when a hit hurts the player (not oftener than every 0.3 s).
  std::shared_ptr<AudioClip> hurtSound;
  // Feedback on the screen: the marker round the crosshair when a shot hits,
  // the red edge and the pointer towards whoever hurt the player, and the
  // dark edge with a heartbeat while health is low.
  std::shared_ptr<AudioClip> hitMarkerSound;
  std::shared_ptr<AudioClip> headshotMarkerSound;
  std::shared_ptr<AudioClip> heartbeatSound;
  float lowHealthBelow = 30.0f;
  // The kit parts; found on this object and its children when left empty.
  Ref<InputLocks> inputLocks;
  Ref<AimLook> aimLook;
  Ref<BodyWalker> bodyWalker;
  Ref<PlayerWeaponRack> weaponRack;

  // ---- notifications ----
  Event<PlayerCharacter*> Died;
  // A shot of the player's hit a soldier's head; the sender is that
  // soldier's brain. Raised before the damage is applied, so it comes before
  // that soldier's Died.
  Event<SoldierBrain*> HeadshotDelivered;
  // The body entered a trigger volume; the sender is the trigger's collider.
  Event<Collider*> Collided;
  Event<PlayerCharacter*> HealthChanged;

  float hitPoints() const { return hitPoints_; }
  void SetHitPoints(float value);
  // A hit on the player (soldiers' shots, anything that hurts); `from` is
  // where it came from, for the pointer towards it.
  void ApplyDamage(float amount);
  void ApplyDamage(float amount, Vector3 from);
  // A shot of the player's landed on a soldier.
  void ShowHitMarker(bool headshot);
  double lastHitMarkerTime() const { return hitMarkerTime_; }
  bool lastHitMarkerWasHeadshot() const { return hitMarkerHeadshot_; }
  double lastHurtTime() const { return hurtTime_; }
  bool hurtHasSource() const { return hurtHasSource_; }
  Vector3 lastHurtFrom() const { return hurtFrom_; }
  bool isDead() const { return dead_; }

  static void Reflect(Reflector<PlayerCharacter>& r);

 protected:
  void onCreate() override;
  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onGui() override;
  void onUpdate() override;

 private:
  void FindParts();
  float hitPoints_ = 100.0f;
  bool dead_ = false;
  double lastHurtSound_ = -1e9;
  double hitMarkerTime_ = -1e9;
  bool hitMarkerHeadshot_ = false;
  double hurtTime_ = -1e9;
  bool hurtHasSource_ = false;
  Vector3 hurtFrom_{};
  double nextHeartbeat_ = 0;
  void DrawHurt(float cx, float cy);
  bool Scoped() const;
  void DrawScope(float cx, float cy);
};

}  // namespace fl
