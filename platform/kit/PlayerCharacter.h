#pragma once
#include <memory>

#include "platform/engine/Event.h"
#include "platform/engine/Reflection.h"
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
  // A hit on the player (soldiers' shots, anything that hurts).
  void ApplyDamage(float amount);
  bool isDead() const { return dead_; }

  static void Reflect(Reflector<PlayerCharacter>& r);

 protected:
  void onCreate() override;
  void onStart() override;
  void onTriggerEnter(Collider& other) override;
  void onGui() override;

 private:
  void FindParts();
  float hitPoints_ = 100.0f;
  bool dead_ = false;
  double lastHurtSound_ = -1e9;
};

}  // namespace fl
