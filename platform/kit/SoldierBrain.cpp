#include "platform/kit/SoldierBrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/engine/EngineState.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/KitLayers.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/ShotNoise.h"
#include "platform/kit/SoldierGrid.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/physics/Physics.h"

namespace fl {
namespace {

// Soldiers walk into level geometry and the player, but through each other:
// a squad converging on one point would otherwise jam.
constexpr uint32_t kWalkMask = Layers::DefaultRaycastLayers & ~Layers::Mask(Layers::Soldier);

// Sight rays reach a little past the aim point so that they meet the
// target's own collider; the way-ahead probe is a hair thinner than the
// body and lifted off the ground it stands on.
constexpr float kSightOvershoot = 0.5f;
constexpr float kProbeLift = 0.05f;
constexpr float kProbeRadiusFactor = 0.95f;

// How far a soldier's chest may stand, across the ground, from its feet.
constexpr float kChestReach = 2.0f;
// Rounding room when a distance across the ground bounds one through space.
constexpr float kNearerMargin = 0.5f;

// Who a scan may pick, with the distance to its aim point. Shared by every
// brain (one scans at a time) so that its capacity is kept between scans.
struct Candidate {
  float distance;
  uint32_t order;
  SceneObject* object;
  Vector3 aim;
};
std::vector<Candidate>& Candidates() {
  static std::vector<Candidate> list;
  return list;
}

// A scan that found no player by name does not search the scene again in
// the same frame: every enemy of a scene without one would otherwise walk
// every object each time it looks round.
struct PlayerSearch {
  bool failed = false;
  uint64_t failedFrame = 0;
};

bool InHierarchy(const Transform& t, const Transform& root) { return &t == &root || t.IsChildOf(root); }

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

// Allies (1) and enemies (2) fight each other; any other side fights nobody.
bool FactionsAtWar(int a, int b) { return (a == 1 && b == 2) || (a == 2 && b == 1); }

}  // namespace

EnabledComponents<SoldierBrain> SoldierBrain::ActiveBrains() { return Enabled<SoldierBrain>(); }

void SoldierBrain::Reflect(Reflector<SoldierBrain>& r) {
  r.Field("factionNum", &SoldierBrain::factionNum);
  r.Field("shootRange", &SoldierBrain::shootRange);
  r.Field("attackRange", &SoldierBrain::attackRange);
  r.Field("listenRange", &SoldierBrain::listenRange);
  r.Field("pickNextDestDist", &SoldierBrain::pickNextDestDist);
  r.Field("playerObj", &SoldierBrain::playerObj);
  r.Field("walkSpeed", &SoldierBrain::walkSpeed);
  r.Field("runSpeed", &SoldierBrain::runSpeed);
  r.Field("turnSpeed", &SoldierBrain::turnSpeed);
  r.Field("eyeHeight", &SoldierBrain::eyeHeight);
  r.Field("fireInterval", &SoldierBrain::fireInterval);
  r.Field("reactionTime", &SoldierBrain::reactionTime);
  r.Field("shotDamage", &SoldierBrain::shotDamage);
  r.Field("hitChanceNear", &SoldierBrain::hitChanceNear);
  r.Field("hitChanceFar", &SoldierBrain::hitChanceFar);
  r.Field("scanInterval", &SoldierBrain::scanInterval);
  r.Field("alertTime", &SoldierBrain::alertTime);
  r.Field("hearLookGap", &SoldierBrain::hearLookGap).Range(0, 1000);
  r.Field("shotSound", &SoldierBrain::shotSound);
  r.Field("shotVolume", &SoldierBrain::shotVolume);
  r.Field("headshotReceived", &SoldierBrain::headshotReceived);
  r.Field("chestHeight", &SoldierBrain::chestHeight).Range(0, 1);
  r.Field("aimHeight", &SoldierBrain::aimHeight).Range(0, 1000);
  r.Field("facingCone", &SoldierBrain::facingCone).Range(0, 180);
  r.Field("muzzleOffset", &SoldierBrain::muzzleOffset).Range(0, 1000);
  r.Field("giveUpRangeFactor", &SoldierBrain::giveUpRangeFactor).Range(0, 1000);
  r.Field("forgetUnseenAfter", &SoldierBrain::forgetUnseenAfter).Range(0, 1000);
  r.Field("hitNoiseDistance", &SoldierBrain::hitNoiseDistance).Range(0, 1000);
  r.Field("investigateStopFraction", &SoldierBrain::investigateStopFraction).Range(0, 1);
  r.Field("investigateStopMin", &SoldierBrain::investigateStopMin).Range(0, 1000);
  r.Field("scanJitter", &SoldierBrain::scanJitter).Range(0, 1);
  r.Field("fireIntervalMinFactor", &SoldierBrain::fireIntervalMinFactor).Range(0, 10);
  r.Field("fireIntervalMaxFactor", &SoldierBrain::fireIntervalMaxFactor).Range(0, 10);
  r.Field("arriveDistance", &SoldierBrain::arriveDistance).Range(0, 1000);
  r.Field("stuckProgressFraction", &SoldierBrain::stuckProgressFraction).Range(0, 1);
  r.Field("stuckTime", &SoldierBrain::stuckTime).Range(0, 1000);
  r.Field("stuckArriveDistance", &SoldierBrain::stuckArriveDistance).Range(0, 1000);
  r.Field("stuckArriveTime", &SoldierBrain::stuckArriveTime).Range(0, 1000);
  r.Field("kneeHeight", &SoldierBrain::kneeHeight).Range(0, 1000);
  r.Field("sideProbeAngle", &SoldierBrain::sideProbeAngle).Range(0, 180);
  r.Field("sideProbeLength", &SoldierBrain::sideProbeLength).Range(0, 1000);
  r.Field("sideProbeMargin", &SoldierBrain::sideProbeMargin).Range(0, 1000);
  r.Field("detourAngle", &SoldierBrain::detourAngle).Range(0, 180);
  r.Field("detourTime", &SoldierBrain::detourTime).Range(0, 1000);
  r.Field("detourRecheckTime", &SoldierBrain::detourRecheckTime).Range(0, 1000);
  r.Field("detourProbeLength", &SoldierBrain::detourProbeLength).Range(0, 1000);
}

void SoldierBrain::FindPlayer() {
  if (!playerObj) playerObj = SceneObject::Find("FPS Player");
}

void SoldierBrain::LookForLatePlayer() {
  PlayerSearch& search = PerEngine<PlayerSearch>();
  const uint64_t frame = Time::frameCount();
  if (search.failed && search.failedFrame == frame) return;
  FindPlayer();
  search.failed = !playerObj;
  search.failedFrame = frame;
}

void SoldierBrain::onCreate() {
  body_ = GetComponent<CapsuleCollider>();
  FindPlayer();
  // Brains of one scene look for targets at different moments.
  scanTimer_ = Random::Range(0.0f, std::max(scanInterval, 0.0f));
}

bool SoldierBrain::IsHostile(const SoldierBrain& other) const { return FactionsAtWar(factionNum, other.factionNum); }

Vector3 SoldierBrain::EyePosition() const { return transform().position() + Vector3::Up() * eyeHeight; }

void SoldierBrain::GoToPosition(Vector3 position, bool run) {
  destination_ = position;
  run_ = run;
  moving_ = true;
  investigating_ = false;
  detourSide_ = 0;
  detourTimer_ = 0;
  stuckTimer_ = 0;
}

void SoldierBrain::FinishAttack() {
  target_.reset();
  unseenTime_ = 0;
  investigating_ = false;
}

// ---- senses ----

bool SoldierBrain::Hears(Vector3 position, int shooterFaction) const {
  if (dead_ || listenRange <= 0) return false;
  if (!FactionsAtWar(factionNum, shooterFaction)) return false;
  return Vector3::Distance(position, transform().position()) <= listenRange;
}

void SoldierBrain::HearShot(Vector3 position, int shooterFaction) {
  if (!Hears(position, shooterFaction)) return;
  hasNoise_ = true;
  noisePosition_ = position;
  alertTimer_ = alertTime;
  // Looks round at once, unless it is already fighting (its regular looks
  // go on) or has only just looked: in a battle a shot is heard every frame,
  // and a look costs a ray to each hostile in range. A fighting soldier
  // does nothing more: his target's handle is read once per shot heard.
  if (target_) return;
  scanTimer_ = std::min(scanTimer_, std::max(0.0f, hearLookGap - sinceScan_));
  if (!moving_ && attackRange > 0 && Vector3::Distance(Flat(position), Flat(transform().position())) > attackRange)
    investigating_ = true;
}

void SoldierBrain::OnHit(Vector3 direction) {
  if (dead_) return;
  if (shootRange <= 0 && attackRange <= 0 && listenRange <= 0) return;
  // The shot came from where it was travelling from.
  Vector3 back = Flat(direction).Normalized();
  hasNoise_ = true;
  noisePosition_ = transform().position() - back * hitNoiseDistance;
  alertTimer_ = alertTime;
  scanTimer_ = 0;
}

void SoldierBrain::OnDeath() {
  if (dead_) return;
  dead_ = true;
  moving_ = false;
  investigating_ = false;
  target_.reset();
  Died.Invoke(this);
}

bool SoldierBrain::ValidTarget(SceneObject* candidate) const {
  if (!candidate || !candidate->activeInHierarchy() || candidate->IsDestroyPending()) return false;
  if (SceneObject* player = playerObj.get(); player && candidate == player) {
    if (factionNum != 2) return false;
    PlayerCharacter* pc = candidate->GetComponent<PlayerCharacter>();
    return !pc || !pc->isDead();
  }
  SoldierBrain* b = BrainOf(*candidate);
  return b && !b->isDead() && b->isActiveAndEnabled() && IsHostile(*b);
}

SoldierBrain* SoldierBrain::BrainOf(SceneObject& o) const {
  // Components only join at the end of an object's list: one found first
  // stays first while it lives.
  SoldierBrain* b = targetBrain_.get();
  if (b && &b->sceneObject() == &o) return b;
  b = o.GetComponent<SoldierBrain>();
  if (b) targetBrain_ = b;
  return b;
}

CapsuleCollider* SoldierBrain::BodyOf(SceneObject& o) const {
  CapsuleCollider* c = targetBody_.get();
  if (c && &c->sceneObject() == &o) return c;
  c = o.GetComponent<CapsuleCollider>();
  if (c) targetBody_ = c;
  return c;
}

Vector3 SoldierBrain::AimPointOf(SceneObject& candidate) const {
  if (auto* cap = BodyOf(candidate)) {
    Vector3 bottom, top;
    float r;
    cap->WorldSegment(&bottom, &top, &r);
    return Vector3::Lerp(bottom, top, chestHeight);
  }
  return candidate.transform().position() + Vector3::Up() * aimHeight;
}

bool SoldierBrain::CanSee(SceneObject& candidate, Vector3* aimPoint) const {
  Vector3 aim = AimPointOf(candidate);
  if (aimPoint) *aimPoint = aim;
  return CanSeePoint(candidate, aim);
}

bool SoldierBrain::CanSeePoint(SceneObject& candidate, Vector3 aim) const {
  Vector3 eye = EyePosition();
  Vector3 to = aim - eye;
  float dist = to.Magnitude();
  if (dist < 1e-3f) return true;
  // The first thing past the soldier's own body and head decides.
  Collider* first = Physics::NearestColliderIgnoring(transform(), eye, to, dist + kSightOvershoot);
  // Nothing on the way, not even the target's own collider: a target
  // without colliders is seen when nothing stands between.
  if (!first) return true;
  return InHierarchy(first->transform(), candidate.transform());
}

void SoldierBrain::GatherCandidates(Vector3 eye, SceneObject* seen) {
  std::vector<Candidate>& list = Candidates();
  // The player comes first among equals, then the brains in creation order.
  auto consider = [&](SceneObject* c, Vector3 aim, uint32_t order) {
    float d = Vector3::Distance(eye, aim);
    if (d <= attackRange) list.push_back({d, order, c, aim});
  };
  const float fullReach = attackRange + kChestReach;
  // With the target in sight, only those nearer than it could be taken
  // instead: a soldier whose feet stand farther across the ground than the
  // target's chest plus a chest's reach is farther still. The search then
  // covers the ring round the target, not the whole attack range.
  float reach = fullReach;
  if (seen) {
    const float seenDistance = Vector3::Distance(eye, AimPointOf(*seen));
    reach = std::min(fullReach, seenDistance + kChestReach + kNearerMargin);
  }
  auto gather = [&](float within) {
    list.clear();
    if (SceneObject* player = factionNum == 2 ? playerObj.get() : nullptr; player && ValidTarget(player))
      consider(player, AimPointOf(*player), 0);
    SoldierGrid::Current().ForEachNear(eye, within, [&](SoldierBrain* b, uint32_t order) {
      // What ValidTarget asks, read straight off the brain.
      if (b == this || b->dead_ || !IsHostile(*b) || !b->isActiveAndEnabled() || b->sceneObject().IsDestroyPending())
        return;
      // Far out of range by its feet alone: no need to place its chest.
      Vector3 feet = b->transform().position();
      float dx = feet.x - eye.x, dz = feet.z - eye.z;
      if (dx * dx + dz * dz > within * within) return;
      CapsuleCollider* cap = b->body_.get();
      if (cap) {
        Vector3 bottom, top;
        float r;
        cap->WorldSegment(&bottom, &top, &r);
        consider(&b->sceneObject(), Vector3::Lerp(bottom, top, chestHeight), order + 1);
      } else {
        consider(&b->sceneObject(), AimPointOf(b->sceneObject()), order + 1);
      }
    });
  };
  gather(reach);
  auto before = [](const Candidate& a, const Candidate& b) {
    return a.distance != b.distance ? a.distance < b.distance : a.order < b.order;
  };
  if (seen) {
    auto find = [&] { return std::find_if(list.begin(), list.end(), [&](const Candidate& c) { return c.object == seen; }); };
    auto at = find();
    // Not among them after all (out of range, say), or nearer ones could
    // stand beyond the ring: everyone in range counts.
    if (reach < fullReach && (at == list.end() || at->distance + kChestReach + kNearerMargin / 2 >= reach)) {
      gather(fullReach);
      at = find();
    }
    if (at != list.end()) {
      // The look stops at the target at the latest; those after it in the
      // order never come up.
      const Candidate cut = *at;
      std::erase_if(list, [&](const Candidate& c) { return before(cut, c); });
    }
  }
  // Nearest first, so that the first one in sight is the one to take and
  // farther ones cost no ray. Ties keep creation order.
  std::sort(list.begin(), list.end(), before);
}

void SoldierBrain::ScanForTarget(SceneObject* seen) {
  sinceScan_ = 0;
  if (attackRange <= 0) return;
  ++looksRound_;
  GatherCandidates(EyePosition(), seen);
  SceneObject* best = nullptr;
  {
    // Nothing moves while it looks round.
    Physics::QueryBatch batch;
    for (const Candidate& c : Candidates())
      // The target was seen from here a moment ago: no second ray.
      if (c.object == seen || CanSeePoint(*c.object, c.aim)) {
        best = c.object;
        break;
      }
  }
  if (!best) return;
  if (target_.get() != best) {
    // Someone new: it takes a moment to bring the weapon round.
    if (!target_) attackTimer_ = std::max(attackTimer_, reactionTime);
    target_ = best;
  }
  unseenTime_ = 0;
  investigating_ = false;
}

// ---- each frame ----

void SoldierBrain::onUpdate() {
  float dt = Time::deltaTime();
  if (dead_ || dt <= 0) return;

  alertTimer_ -= dt;
  if (alertTimer_ <= 0) hasNoise_ = false;
  attackTimer_ -= dt;
  sinceScan_ += dt;

  // The target as it stands, read once: within the frame its handle only
  // changes where this brain drops or takes a target (destruction waits
  // for the frame's end).
  SceneObject* target = target_.get();
  if (target && (attackRange <= 0 || !ValidTarget(target))) {
    FinishAttack();
    target = nullptr;
  }
  if (target &&
      Vector3::Distance(transform().position(), target->transform().position()) > attackRange * giveUpRangeFactor) {
    FinishAttack();
    target = nullptr;
  }

  scanTimer_ -= dt;
  if (scanTimer_ <= 0) {
    scanTimer_ = scanInterval * Random::Range(1.0f - scanJitter, 1.0f + scanJitter);
    // A player that came late is looked for with the targets, not by a
    // search of the scene every frame.
    if (!playerObj && factionNum == 2) LookForLatePlayer();
    SceneObject* seen = nullptr;
    if (target) {
      if (CanSee(*target, nullptr)) {
        seen = target;
      } else {
        unseenTime_ += scanInterval;
        if (unseenTime_ >= forgetUnseenAfter) FinishAttack();
      }
    }
    ScanForTarget(seen);
    target = target_.get();
  }

  bool walked = false;
  if (target) {
    UpdateAttack(*target, dt);
    walked = true;
  } else if (moving_) {
    if (MoveTowards(destination_, run_, dt)) moving_ = false;
    walked = true;
  } else if (investigating_) {
    float d = Vector3::Distance(Flat(noisePosition_), Flat(transform().position()));
    if (!hasNoise_ || d <= std::max(attackRange * investigateStopFraction, investigateStopMin) || MoveTowards(noisePosition_, false, dt))
      investigating_ = false;
    walked = true;
  } else if (hasNoise_) {
    TurnTowards(noisePosition_, dt);
  }
  // Standing soldiers still come down onto the ground (spawned in the air,
  // ground taken away).
  if (!walked && !grounded_ && body_) {
    fallSpeed_ += Physics::kGravityY * dt;
    CapsuleMoveOptions opt;
    opt.mask = kWalkMask;
    CapsuleMove m = Physics::MoveCapsule(*body_, {0, fallSpeed_ * dt, 0}, opt);
    grounded_ = m.grounded;
    if (grounded_) fallSpeed_ = 0;
  }
}

void SoldierBrain::UpdateAttack(SceneObject& target, float dt) {
  Vector3 aim = AimPointOf(target);
  Vector3 pos = transform().position();
  float dist = Vector3::Distance(Flat(aim), Flat(pos));
  if (shootRange > 0 && dist <= shootRange) {
    TurnTowards(aim, dt);
    Vector3 facing = Flat(transform().forward()).Normalized();
    Vector3 want = Flat(aim - pos).Normalized();
    bool facingIt = Vector3::Dot(facing, want) > std::cos(facingCone * Mathf::Deg2Rad);
    if (attackTimer_ <= 0 && facingIt) {
      Vector3 seen;
      if (CanSee(target, &seen)) FireAt(target, seen);
      attackTimer_ = fireInterval * Random::Range(fireIntervalMinFactor, fireIntervalMaxFactor);
    }
  } else {
    // Out of shooting range: close in.
    MoveTowards(target.transform().position(), true, dt);
    TurnTowards(aim, dt);
  }
}

void SoldierBrain::FireAt(SceneObject& target, Vector3 aimPoint) {
  Vector3 eye = EyePosition();
  Vector3 dir = (aimPoint - eye).Normalized();
  Vector3 muzzle = eye + dir * muzzleOffset;
  float dist = Vector3::Distance(eye, aimPoint);
  float t = shootRange > 0 ? Mathf::Clamp01(dist / shootRange) : 1.0f;
  float chance = Mathf::Lerp(hitChanceNear, hitChanceFar, t);
  ++shotsFired_;
  if (shotSound) AudioPlayback::PlayClipAtPoint(shotSound, muzzle, shotVolume);
  ShotFired.Invoke(this);
  ShotNoise::Emit(muzzle, factionNum);
  if (Random::Value() >= chance) return;  // a miss flies past
  if (PlayerCharacter* pc = target.GetComponent<PlayerCharacter>()) {
    pc->ApplyDamage(shotDamage, EyePosition());
    return;
  }
  if (SoldierDamage* sd = target.GetComponent<SoldierDamage>())
    sd->ApplyDamage(shotDamage, false, aimPoint, dir);
}

namespace {
// Bit for bit: a turn remembered is only reused for exactly the same inputs.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

void SoldierBrain::TurnTowards(Vector3 point, float dt) {
  Transform& t = transform();
  const Vector3 pos = t.position();
  const Quaternion from = t.rotation();
  const float maxDegrees = turnSpeed * dt;
  // A soldier standing to fire at one who stands asks for the same turn
  // every frame: the answer of the last one holds.
  Turn& turn = turn_;
  const Transform* parent = t.parent();
  if (turn.known && SameBits(turn.point, point) && SameBits(turn.from, pos) && SameBits(turn.rotation, from) &&
      SameBits(turn.maxDegrees, maxDegrees)) {
    // The same answer written the same way over the same parent leaves the
    // transform as it is: no write to make.
    if (!turn.turns || (SameBits(t.localRotation(), turn.localAfter) &&
                        (!parent || SameBits(parent->rotation(), turn.parentRotation))))
      return;
  } else {
    turn.known = true;
    turn.point = point;
    turn.from = pos;
    turn.rotation = from;
    turn.maxDegrees = maxDegrees;
    Vector3 to = Flat(point - pos);
    turn.turns = to.SqrMagnitude() >= 1e-6f;
    if (turn.turns) {
      Quaternion want = Quaternion::LookRotation(to.Normalized(), Vector3::Up());
      turn.result = Quaternion::RotateTowards(from, want, maxDegrees);
    }
  }
  if (!turn.turns) return;
  t.SetRotation(turn.result);
  turn.localAfter = t.localRotation();
  if (parent) turn.parentRotation = parent->rotation();
}

bool SoldierBrain::MoveTowards(Vector3 point, bool run, float dt) {
  Transform& t = transform();
  Vector3 pos = t.position();
  Vector3 to = Flat(point - pos);
  float dist = to.Magnitude();
  if (dist <= arriveDistance) return true;
  float speed = run ? runSpeed : walkSpeed;
  float step = std::min(speed * dt, dist);
  Vector3 dir = to / dist;
  if (detourSide_ != 0 && detourTimer_ <= 0 && body_) {
    // Keep going round while the straight way is still blocked.
    Vector3 bottom, top;
    float r;
    body_->WorldSegment(&bottom, &top, &r);
    Vector3 lift{0, kProbeLift, 0};
    if (Physics::CapsuleCast(bottom + lift, top + lift, r * kProbeRadiusFactor, dir, std::min(dist, detourProbeLength), nullptr,
                             kWalkMask))
      detourTimer_ = detourRecheckTime;
    else
      detourSide_ = 0;
  }
  if (detourTimer_ > 0) {
    // Going round an obstacle: mostly sideways, a little forwards.
    dir = Quaternion::AngleAxis(detourAngle * static_cast<float>(detourSide_), Vector3::Up()) * dir;
    detourTimer_ -= dt;
  }
  if (!target_) TurnTowards(pos + dir, dt);

  if (!body_) {
    t.SetPosition(pos + dir * step);
    return Vector3::Distance(Flat(point), Flat(t.position())) <= arriveDistance;
  }
  if (!grounded_) fallSpeed_ += Physics::kGravityY * dt;
  CapsuleMoveOptions opt;
  opt.mask = kWalkMask;
  CapsuleMove m = Physics::MoveCapsule(*body_, dir * step + Vector3{0, fallSpeed_ * dt, 0}, opt);
  grounded_ = m.grounded;
  if (grounded_) fallSpeed_ = 0;

  float progress = Flat(m.position - pos).Magnitude();
  float left = Vector3::Distance(Flat(point), Flat(m.position));
  if (left <= arriveDistance) return true;
  if (progress < step * stuckProgressFraction) {
    stuckTimer_ += dt;
    // Pressed against something right at the destination (the player, a
    // wall the point lies against): as close as it gets.
    if (left < stuckArriveDistance && stuckTimer_ > stuckArriveTime) return true;
    if (stuckTimer_ > stuckTime) {
      stuckTimer_ = 0;
      if (detourSide_ == 0) {
        // The side with more room, probed at knee height.
        Vector3 knee = pos + Vector3::Up() * kneeHeight;
        Vector3 toDest = to / dist;
        Vector3 right = Quaternion::AngleAxis(sideProbeAngle, Vector3::Up()) * toDest;
        Vector3 leftDir = Quaternion::AngleAxis(-sideProbeAngle, Vector3::Up()) * toDest;
        RaycastHit hr, hl;
        float dr = Physics::Raycast(knee, right, sideProbeLength, &hr, kWalkMask) ? hr.distance : sideProbeLength;
        float dl = Physics::Raycast(knee, leftDir, sideProbeLength, &hl, kWalkMask) ? hl.distance : sideProbeLength;
        detourSide_ = dr > dl + sideProbeMargin ? 1
                      : (dl > dr + sideProbeMargin ? -1 : (Random::Value() < 0.5f ? 1 : -1));
      } else if (detourTimer_ > 0) {
        // Blocked while going round (a corner): the other way.
        detourSide_ = -detourSide_;
      }
      detourTimer_ = detourTime;
    }
  } else {
    stuckTimer_ = std::max(0.0f, stuckTimer_ - dt);
  }
  return false;
}

FL_REGISTER_COMPONENT(SoldierBrain)

}  // namespace fl
