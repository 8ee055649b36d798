/*
 * Turns the player's input into shots, reloads and zoom for one weapon. Each frame onUpdate reads
 * the input locks and, while the weapon is in hand, passes a trigger pull to Fire, which spends
 * one round, casts a ray per pellet and sends the noise to the soldiers. ShootRay settles what
 * each ray struck, and damage goes out before the hit is reported. Fire and the empty trigger both
 * lead to Reload, whose routine moves rounds from ammo to the magazine after a wait. The
 * reloading_ flag ties these together: while it is set, firing, zooming and a second reload are
 * refused.
 */
#include "platform/kit/WeaponHandler.h"

#include <algorithm>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/HeadZone.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/KitLayers.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/ShotNoise.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/physics/Physics.h"

namespace fl {

void WeaponHandler::Reflect(Reflector<WeaponHandler>& r) {
  r.Field("haveWeapon", &WeaponHandler::haveWeapon);
  r.Field("bulletsLeft", &WeaponHandler::bulletsLeft);
  r.Field("ammo", &WeaponHandler::ammo);
  r.Field("bulletsPerClip", &WeaponHandler::bulletsPerClip);
  r.Field("bulletsToReload", &WeaponHandler::bulletsToReload);
  r.Field("damage", &WeaponHandler::damage);
  r.Field("shotSpread", &WeaponHandler::shotSpread);
  r.Field("weaponNumber", &WeaponHandler::weaponNumber);
  r.Field("unarmed", &WeaponHandler::unarmed);
  r.Field("fireRate", &WeaponHandler::fireRate);
  r.Field("automatic", &WeaponHandler::automatic);
  r.Field("pelletsPerShot", &WeaponHandler::pelletsPerShot);
  r.Field("range", &WeaponHandler::range);
  r.Field("reloadTime", &WeaponHandler::reloadTime);
  r.Field("zoomFieldOfView", &WeaponHandler::zoomFieldOfView);
  r.Field("zoomSpreadFactor", &WeaponHandler::zoomSpreadFactor);
  r.Field("scopeOverlay", &WeaponHandler::scopeOverlay);
  r.Field("impactForce", &WeaponHandler::impactForce);
  r.Field("fireSound", &WeaponHandler::fireSound);
  r.Field("reloadSound", &WeaponHandler::reloadSound);
  r.Field("emptySound", &WeaponHandler::emptySound);
  r.Field("soundVolume", &WeaponHandler::soundVolume);
}

// Listeners run inside the call and read the new count. The value is stored as given, without
// clamping, and the event is raised even when it did not change.
void WeaponHandler::SetBulletsLeft(int value) {
  bulletsLeft = value;
  BulletsChanged.Invoke(this);
}

void WeaponHandler::SetAmmo(int value) {
  ammo = value;
  AmmoChanged.Invoke(this);
}

// Fills only the references that are still empty, so it is cheap to call again before each use.
// The player's own input locks win over ones found up the hierarchy.
void WeaponHandler::FindPlayer() {
  if (!player_) player_ = sceneObject().GetComponentInParent<PlayerCharacter>();
  if (!rack_) rack_ = sceneObject().GetComponentInParent<PlayerWeaponRack>();
  if (!input_) {
    if (player_ && player_->inputLocks) input_ = player_->inputLocks.get();
    else input_ = sceneObject().GetComponentInParent<InputLocks>();
  }
}

void WeaponHandler::onCreate() { FindPlayer(); }

// The sound is placed at the player's view when there is one, otherwise at the weapon itself.
void WeaponHandler::Play(const std::shared_ptr<AudioClip>& clip) {
  if (!clip) return;
  Transform* view = &transform();
  if (PlayerCharacter* p = player_.get(); p && p->aimLook && p->aimLook->myTransform) view = p->aimLook->myTransform.get();
  AudioPlayback::PlayClipAtPoint(clip, view->position(), soundVolume);
}

void WeaponHandler::onEnable() { FindPlayer(); }

void WeaponHandler::onDisable() {
  // A weapon put away stops reloading; the magazine keeps what it had.
  StopAllRoutines();
  // The stopped routine can't reach its own last line, so the flag is cleared here; left set, it
  // would block Fire and Reload once the weapon came back.
  reloading_ = false;
}

// A missing rack or player doesn't count against the weapon: only a rack that holds another weapon
// or is mid-switch, or a dead player, does.
bool WeaponHandler::InHand() const {
  if (!sceneObject().activeInHierarchy() || !enabled()) return false;
  PlayerWeaponRack* rack = rack_.get();
  if (rack && (rack->CurrentWeapon() != this || rack->switching())) return false;
  PlayerCharacter* p = player_.get();
  return !(p && p->isDead());
}

void WeaponHandler::onUpdate() {
  if (!InHand()) return;
  InputLocks* in = input_.get();
  if (!in || !in->isActiveAndEnabled()) return;
  PlayerCharacter* p = player_.get();

  // Comes before the zoom check, so a reload started this frame already blocks a zoom press in the
  // same frame.
  if (in->reloadPress) Reload();
  if (unarmed) return;
  if (in->zoomPress && p && !reloading_) p->zoomed = !p->zoomed;

  const bool wantFire = automatic ? in->fireHold : in->firePress;
  if (!wantFire || reloading_) return;
  if (bulletsLeft <= 0) {
    // Pulling the trigger on an empty magazine reloads when it can.
    if (in->firePress && !Reload()) Play(emptySound);
    return;
  }
  Fire();
}

bool WeaponHandler::Fire() {
  FindPlayer();
  if (unarmed || reloading_ || bulletsLeft <= 0 || !InHand()) return false;
  const double now = Time::time();
  // The tiny tolerance keeps rounding in the sums of times from delaying a due shot by a frame.
  if (now + 1e-9 < nextShotTime_) return false;
  // With fireRate 10 and frames of 0.04 s, a shot at 1.00 sets the next to 1.10; it leaves at
  // 1.12, yet the one after is due at 1.20, not 1.22. After a long pause the second term wins, so
  // missed shots are not made up in a burst.
  const double interval = fireRate > 0 ? 1.0 / fireRate : 0.0;
  // Held fire keeps the rate on average even though shots land on frames.
  nextShotTime_ = std::max(nextShotTime_ + interval, now + interval - Time::deltaTime());

  SetBulletsLeft(bulletsLeft - 1);
  ++shotsFired_;
  Play(fireSound);

  PlayerCharacter* p = player_.get();
  Transform* view = &transform();
  if (p && p->aimLook && p->aimLook->myTransform) view = p->aimLook->myTransform.get();
  const Vector3 origin = view->position();
  const Quaternion aim = view->rotation();
  // The offset lies on a disc one unit ahead, so the spread is the tangent of the widest angle:
  // 0.05 is about 2.9 degrees.
  const float spread = shotSpread * (p && p->zoomed ? zoomSpreadFactor : 1.0f);
  for (int i = 0; i < std::max(1, pelletsPerShot); ++i) {
    Vector2 off = Random::InsideUnitCircle() * spread;
    ShootRay(origin, (aim * Vector3(off.x, off.y, 1.0f)).Normalized());
  }
  // Sent once per shot, however many pellets, and as side 1, so side 2 hears it as hostile.
  ShotNoise::Emit(origin, 1);

  if (bulletsLeft <= 0 && ammo <= 0) {
    AmmoFinished.Invoke(this);
  } else if (bulletsLeft <= 0) {
    Reload();
  }
  return true;
}

void WeaponHandler::ShootRay(Vector3 origin, Vector3 direction) {
  // The ray starts inside the player's own capsule.
  const uint32_t mask = Layers::DefaultRaycastLayers & ~Layers::Mask(Layers::Player);
  // Kept for its room between shots; read only before any game code runs
  // (the damage may end in another shot), so `first` is a copy.
  static std::vector<RaycastHit> hits;
  Physics::RaycastAll(origin, direction, range, &hits, mask);
  // Taking the front as the struck object relies on the hits being ordered nearest first.
  if (hits.empty() || !hits.front().collider) return;
  const RaycastHit first = hits.front();
  SceneObject& struck = first.collider->sceneObject();
  HeadZone* head = struck.GetComponent<HeadZone>();
  SoldierDamage* victim = head ? head->owner() : struck.GetComponentInParent<SoldierDamage>();
  if (victim && !head) {
    // A head zone may sit partly inside the body's collider: a ray that
    // enters the body and goes on through that soldier's head hit the head.
    for (size_t i = 1; i < hits.size(); ++i) {
      if (!hits[i].collider) continue;
      HeadZone* h = hits[i].collider->sceneObject().GetComponent<HeadZone>();
      if (h && h->owner() == victim) {
        head = h;
        break;
      }
      // Anything else in between, such as a wall or another soldier, shields the head, and the hit
      // stays a body hit.
      if (hits[i].collider->sceneObject().GetComponentInParent<SoldierDamage>() != victim) break;
    }
  }
  if (victim && !victim->dead()) {
    if (head) {
      // Before the damage: the kill that follows may end the mission, and
      // the headshot must already be counted by then.
      SoldierBrain* brain = victim->sceneObject().GetComponentInParent<SoldierBrain>();
      if (brain && player_) player_->HeadshotDelivered.Invoke(brain);
    }
    victim->ApplyDamage(static_cast<float>(damage), head != nullptr, first.point, direction);
    RaiseHit(first, direction, true, head != nullptr);
    return;
  }
  // Also reached for a soldier already dead: no more damage, but a push if there is a rigidbody.
  if (Rigidbody* rb = first.rigidbody()) rb->AddImpulse(direction * impactForce);
  RaiseHit(first, direction, victim != nullptr, false);
}

void WeaponHandler::RaiseHit(const RaycastHit& hit, Vector3 direction, bool soldier, bool headshot) {
  if (!ShotHit.HasListeners()) return;
  ShotHitArgs args;
  args.point = hit.point;
  args.normal = hit.normal;
  args.direction = direction;
  args.soldier = soldier;
  args.headshot = headshot;
  ShotHit.Invoke(this, args);
}

// Returns true only when a reload has started; onUpdate uses a refusal to play the empty click.
bool WeaponHandler::Reload() {
  FindPlayer();
  if (unarmed || reloading_ || bulletsLeft >= bulletsPerClip || ammo <= 0) return false;
  if (!sceneObject().activeInHierarchy()) return false;
  if (PlayerCharacter* p = player_.get(); p && p->isDead()) return false;
  reloading_ = true;
  if (PlayerCharacter* p = player_.get()) p->zoomed = false;
  Play(reloadSound);
  StartRoutine(ReloadCo());
  return true;
}

Routine WeaponHandler::ReloadCo() {
  for (;;) {
    co_await WaitSeconds(reloadTime);
    const int room = bulletsPerClip - bulletsLeft;
    // Worked out after the wait, from the counts of that moment. With a clip of 30, 12 left,
    // bulletsToReload 30 and 10 in ammo, min(30, 18, 10) loads 10.
    const int n = std::max(0, std::min({bulletsToReload, room, ammo}));
    // Listeners of AmmoChanged run before the magazine is filled, so for them the n rounds are in
    // neither count.
    SetAmmo(ammo - n);
    SetBulletsLeft(bulletsLeft + n);
    // A weapon loaded a few rounds at a time goes on until full, unless the
    // player wants to fire what is in it.
    const bool more = bulletsLeft < bulletsPerClip && ammo > 0 && n > 0;
    const bool fireWanted = input_ && (input_->firePress || input_->fireHold) && bulletsLeft > 0;
    if (!more || fireWanted) break;
  }
  reloading_ = false;
}

FL_REGISTER_COMPONENT(WeaponHandler)

}  // namespace fl
