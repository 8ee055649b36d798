#pragma once
#include <memory>
#include <vector>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class AudioClip;
class CapsuleCollider;
class SoldierDamage;

// The mind of a soldier. Sides: factionNum 1 is an ally, 2 an enemy; 1 and
// 2 fight each other and 2 also fights the player (playerObj). Any other
// faction fights nobody.
//
// Ranges (world units), each 0 = off:
//  - attackRange: a hostile within it and in line of sight becomes the
//    target; the soldier turns to it, closes in while it is beyond
//    shootRange, and stands to fire once it is within;
//  - shootRange: the soldier fires at its target only within this range;
//    the chance that a shot hits falls from hitChanceNear (point blank) to
//    hitChanceFar (at shootRange);
//  - listenRange: a shot of the other side within it alerts the soldier:
//    it turns towards the noise, looks for targets at once and, with
//    nothing else to do, walks towards the noise.
// With all three at 0 the soldier neither fires, attacks nor reacts (to
// noise or to being hit); it still obeys GoToPosition.
//
// Moving: GoToPosition walks or runs straight at the position, sliding
// along walls and stepping round an obstacle that blocks the way; level
// geometry is never passed through. An attack holds the move; when the
// attack ends the soldier carries on to the position it was given.
class SoldierBrain : public Component {
 public:
  int factionNum = 2;
  float shootRange = 0.0f;
  float attackRange = 0.0f;
  float listenRange = 0.0f;
  // Distance at which a destination counts as reached (read by route movers).
  float pickNextDestDist = 1.0f;
  Ref<SceneObject> playerObj;

  // Movement and fighting values (template settings).
  float walkSpeed = 1.8f;
  float runSpeed = 4.5f;
  float turnSpeed = 360.0f;       // degrees per second
  float eyeHeight = 1.55f;        // above the object's origin (its feet)
  float fireInterval = 0.5f;      // seconds between shots
  float reactionTime = 0.35f;     // from seeing a target to the first shot
  float shotDamage = 5.0f;        // per hit
  float hitChanceNear = 0.75f;
  float hitChanceFar = 0.2f;
  float scanInterval = 0.25f;     // seconds between looks for a target
  float alertTime = 4.0f;         // how long a noise keeps it alert
  float hearLookGap = 0.1f;       // a noise heard sooner than this after a look waits for the gap
  // Heard at the muzzle for every shot (none: silent).
  std::shared_ptr<AudioClip> shotSound;
  float shotVolume = 0.6f;

  // Finer tuning (template settings; the defaults are the shipped values).
  // Senses and fighting:
  float chestHeight = 0.66f;         // aim point, as a fraction up the body capsule
  float aimHeight = 1.2f;            // aim point above the feet of a target without a capsule
  float facingCone = 20.0f;          // degrees off the target within which it fires
  float muzzleOffset = 0.4f;         // from the eyes along the shot
  float giveUpRangeFactor = 1.25f;   // a target beyond attackRange times this is dropped
  float forgetUnseenAfter = 2.0f;    // seconds out of sight before a target is dropped
  float hitNoiseDistance = 10.0f;    // a hit is heard as a shot from this far back along it
  float investigateStopFraction = 0.5f;  // of attackRange: close enough to a noise
  float investigateStopMin = 1.0f;   // ... but never closer than this
  float scanJitter = 0.2f;           // each look comes scanInterval × (1 ± this) after the last
  float fireIntervalMinFactor = 0.8f;    // each shot comes fireInterval × [min, max] after the last
  float fireIntervalMaxFactor = 1.25f;
  // Walking and getting round obstacles:
  float arriveDistance = 0.1f;       // a point this close is reached
  float stuckProgressFraction = 0.3f;  // a step making less than this of its length is blocked
  float stuckTime = 0.2f;            // seconds blocked before going round
  float stuckArriveDistance = 1.5f;  // blocked this close to the destination counts as there ...
  float stuckArriveTime = 0.5f;      // ... after this long
  float kneeHeight = 0.5f;           // height of the probes that pick the side with more room
  float sideProbeAngle = 60.0f;      // degrees either side of the way ahead
  float sideProbeLength = 6.0f;
  float sideProbeMargin = 0.1f;      // more room by less than this is a coin toss
  float detourAngle = 75.0f;         // degrees off the way ahead while going round
  float detourTime = 0.6f;           // seconds of going round before looking again
  float detourRecheckTime = 0.3f;    // more going round when the way is still blocked
  float detourProbeLength = 1.0f;    // how far ahead the way is checked

  // Set by the damage component when a shot hits the head.
  bool headshotReceived = false;

  // Raised once, when the soldier dies; the sender is this brain.
  Event<SoldierBrain*> Died;
  // Raised for every shot the soldier fires (sound, muzzle flash).
  Event<SoldierBrain*> ShotFired;

  void GoToPosition(Vector3 position, bool run);
  // Ends the current attack at once (the target is dropped; a pending move
  // goes on).
  void FinishAttack();

  // State, for the game and for tests.
  bool isMoving() const { return moving_; }
  bool isAttacking() const { return static_cast<bool>(target_); }
  bool isDead() const { return dead_; }
  Vector3 destination() const { return destination_; }
  SceneObject* target() const { return target_.get(); }
  int shotsFired() const { return shotsFired_; }
  // Times it has looked round for a target (what a look costs is rays to
  // the hostiles in range, so how often it looks is what a battle costs).
  int looksRound() const { return looksRound_; }

  // Called by ShotNoise for every shot.
  void HearShot(Vector3 position, int shooterFaction);
  // Whether a shot there, of that side, reaches this soldier's ears (what
  // HearShot acts on; asking changes nothing).
  bool Hears(Vector3 position, int shooterFaction) const;
  // Called by the damage component: a hit from `direction` (travel
  // direction of the shot).
  void OnHit(Vector3 direction);
  // Called by the damage component, once: raises Died and goes quiet.
  void OnDeath();

  // Enabled brains on active objects, in creation order (the world's list).
  static EnabledComponents<SoldierBrain> ActiveBrains();
  // Whether `other` is on the opposite side.
  bool IsHostile(const SoldierBrain& other) const;
  // World position of the eyes (origin of sight and shots).
  Vector3 EyePosition() const;

  static void Reflect(Reflector<SoldierBrain>& r);

 protected:
  void onCreate() override;
  void onUpdate() override;

 private:
  // `seen`: the current target, just seen from where the soldier stands.
  void ScanForTarget(SceneObject* seen);
  bool CanSee(SceneObject& candidate, Vector3* aimPoint) const;
  bool CanSeePoint(SceneObject& candidate, Vector3 aim) const;
  void UpdateAttack(SceneObject& target, float dt);
  // One frame of walking; true once the point is reached.
  bool MoveTowards(Vector3 point, bool run, float dt);
  void TurnTowards(Vector3 point, float dt);
  void FireAt(SceneObject& target, Vector3 aimPoint);
  bool ValidTarget(SceneObject* candidate) const;
  Vector3 AimPointOf(SceneObject& candidate) const;
  // The object's first brain and first body capsule. The last ones found
  // are remembered: the target's are asked for every frame, and a search
  // of its components reads every component before them.
  SoldierBrain* BrainOf(SceneObject& o) const;
  CapsuleCollider* BodyOf(SceneObject& o) const;
  void FindPlayer();
  void LookForLatePlayer();
  // Hostile, alive, awake soldiers and the player, nearest first; with
  // `seen` (the target, in sight) only those up to it.
  void GatherCandidates(Vector3 eye, SceneObject* seen);

  bool moving_ = false;
  bool run_ = false;
  Vector3 destination_{};
  Ref<SceneObject> target_;
  float attackTimer_ = 0;     // counts down to the next shot
  float scanTimer_ = 0;
  float sinceScan_ = 1e9f;   // since the last look round
  float alertTimer_ = 0;
  bool hasNoise_ = false;
  Vector3 noisePosition_{};
  bool investigating_ = false;
  float fallSpeed_ = 0;
  // Getting round an obstacle: side to slide to (+1 right, -1 left, 0 none)
  // and how long to keep doing so.
  int detourSide_ = 0;
  float detourTimer_ = 0;
  float stuckTimer_ = 0;
  int shotsFired_ = 0;
  int looksRound_ = 0;
  bool dead_ = false;
  float unseenTime_ = 0;     // how long the target has been out of sight
  bool grounded_ = false;
  Ref<CapsuleCollider> body_;
  mutable Ref<SoldierBrain> targetBrain_;
  mutable Ref<CapsuleCollider> targetBody_;
  // The last turn worked out, with what it was worked out from.
  struct Turn {
    bool known = false;
    bool turns = false;
    Vector3 point{}, from{};
    Quaternion rotation{}, result{};
    // What the write of the result left: the local rotation, under the
    // parent's rotation of then.
    Quaternion localAfter{}, parentRotation{};
    float maxDegrees = 0;
  };
  Turn turn_;
};

}  // namespace fl
