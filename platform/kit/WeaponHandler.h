#pragma once
#include <memory>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class AudioClip;
class InputLocks;
class PlayerCharacter;
class PlayerWeaponRack;

// One of the player's weapons, on its own object in the weapon rack. While
// it is the weapon in hand (its object is the active one) it fires, reloads
// and zooms on the player's input.
//
// A shot is `pelletsPerShot` ray casts from the view through the crosshair,
// each turned off the line of sight by a random offset within shotSpread
// (a tangent: 0.02 strays at most 2 cm per metre; less while zoomed). A
// ray that hits a soldier's head zone is a headshot: the player's
// HeadshotDelivered is raised with the soldier's brain, then the soldier takes
// the damage. Every shot is heard by the soldiers (faction 1).
//
// Fire and zoom input are ignored while locked (InputLocks clears them);
// reload and switching are never locked.
// Where one pellet of a shot landed.
struct ShotHitArgs : EventArgs {
  Vector3 point{};
  Vector3 normal{};
  Vector3 direction{};
  bool soldier = false;   // a soldier's body or head
  bool headshot = false;
};

class WeaponHandler : public Component {
 public:
  // ---- catalogue values (set by the mission when it equips the player) ----
  bool haveWeapon = true;         // carried: can be selected and switched to
  int bulletsPerClip = 30;        // magazine size
  int bulletsToReload = 30;       // rounds one reload puts in at most
  int damage = 25;                // per pellet that hits
  float shotSpread = 0.02f;

  // ---- template values ----
  int weaponNumber = 0;           // slot in the rack's weaponOrder
  bool unarmed = false;           // the empty hands: no ammunition, no fire
  float fireRate = 8.0f;          // shots per second
  bool automatic = true;          // fires while held; otherwise once per press
  int pelletsPerShot = 1;
  float range = 300.0f;
  float reloadTime = 2.0f;        // seconds per reload
  float zoomFieldOfView = 35.0f;  // the view's field of view while zoomed
  float zoomSpreadFactor = 0.35f; // spread multiplier while zoomed
  bool scopeOverlay = false;      // zoom looks through a scope: the view is ringed in black
  float impactForce = 4.0f;       // impulse given to a rigid body hit
  // Heard at the view: each shot, the start of a reload, a trigger pulled on
  // an empty weapon.
  std::shared_ptr<AudioClip> fireSound;
  std::shared_ptr<AudioClip> reloadSound;
  std::shared_ptr<AudioClip> emptySound;
  float soundVolume = 0.8f;

  // ---- notifications; the sender is this handler ----
  Event<WeaponHandler*> BulletsChanged;
  Event<WeaponHandler*> AmmoChanged;
  // After a shot that leaves both the magazine and the reserve empty.
  Event<WeaponHandler*> AmmoFinished;
  // Each pellet that strikes something, after its damage (hit markers, puffs).
  Event<WeaponHandler*, ShotHitArgs> ShotHit;

  // Rounds in the magazine and in reserve; setting either raises its event.
  int BulletsLeft() const { return bulletsLeft; }
  void SetBulletsLeft(int value);
  int Ammo() const { return ammo; }
  void SetAmmo(int value);

  bool reloading() const { return reloading_; }
  // Starts a reload when the magazine has room and there is reserve.
  bool Reload();
  // Fires one shot now if the weapon is ready (in hand, not reloading or
  // switching, rate allows, a round in the magazine). Returns whether it did.
  bool Fire();
  // Shots fired since the level started (diagnostics and tests).
  int shotsFired() const { return shotsFired_; }

  static void Reflect(Reflector<WeaponHandler>& r);

  // Backing fields of the two properties (scene-settable starting values).
  int bulletsLeft = 30;
  int ammo = 90;

 protected:
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  Routine ReloadCo();
  void FindPlayer();
  void ShootRay(Vector3 origin, Vector3 direction);
  void RaiseHit(const struct RaycastHit& hit, Vector3 direction, bool soldier, bool headshot);
  bool InHand() const;
  void Play(const std::shared_ptr<AudioClip>& clip);

  Ref<PlayerCharacter> player_;
  Ref<InputLocks> input_;
  Ref<PlayerWeaponRack> rack_;
  bool reloading_ = false;
  double nextShotTime_ = 0;
  int shotsFired_ = 0;
};

}  // namespace fl
