#include "platform/kit/SoldierBrain.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/kit/KitLayers.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/ShotNoise.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/physics/Physics.h"

namespace fl {
namespace {

// Soldiers walk into level geometry and the player, but through each other:
// a squad converging on one point would otherwise jam.
constexpr uint32_t kWalkMask = Layers::DefaultRaycastLayers & ~Layers::Mask(Layers::Soldier);
constexpr float kArriveDistance = 0.1f;
// A target beyond attackRange by this factor is given up (so one standing
// at the edge is not dropped and picked up every scan).
constexpr float kGiveUpFactor = 1.25f;
constexpr float kForgetUnseenAfter = 2.0f;

bool InHierarchy(const Transform& t, const Transform& root) { return &t == &root || t.IsChildOf(root); }

Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }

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
  r.Field("shotSound", &SoldierBrain::shotSound);
  r.Field("shotVolume", &SoldierBrain::shotVolume);
  r.Field("headshotReceived", &SoldierBrain::headshotReceived);
}

void SoldierBrain::FindPlayer() {
  if (!playerObj) playerObj = SceneObject::Find("FPS Player");
}

void SoldierBrain::onCreate() {
  body_ = GetComponent<CapsuleCollider>();
  FindPlayer();
  // Brains of one scene look for targets at different moments.
  scanTimer_ = Random::Range(0.0f, std::max(scanInterval, 0.0f));
}

bool SoldierBrain::IsHostile(const SoldierBrain& other) const {
  return (factionNum == 1 && other.factionNum == 2) || (factionNum == 2 && other.factionNum == 1);
}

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

void SoldierBrain::HearShot(Vector3 position, int shooterFaction) {
  if (dead_ || listenRange <= 0) return;
  bool hostileShot = (factionNum == 1 && shooterFaction == 2) || (factionNum == 2 && shooterFaction == 1);
  if (!hostileShot) return;
  if (Vector3::Distance(position, transform().position()) > listenRange) return;
  hasNoise_ = true;
  noisePosition_ = position;
  alertTimer_ = alertTime;
  scanTimer_ = 0;  // look round at once
  if (!target_ && !moving_ && attackRange > 0 && Vector3::Distance(Flat(position), Flat(transform().position())) > attackRange)
    investigating_ = true;
}

void SoldierBrain::OnHit(Vector3 direction) {
  if (dead_) return;
  if (shootRange <= 0 && attackRange <= 0 && listenRange <= 0) return;
  // The shot came from where it was travelling from.
  Vector3 back = Flat(direction).Normalized();
  hasNoise_ = true;
  noisePosition_ = transform().position() - back * 10.0f;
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
  if (playerObj && candidate == playerObj.get()) {
    if (factionNum != 2) return false;
    PlayerCharacter* pc = candidate->GetComponent<PlayerCharacter>();
    return !pc || !pc->isDead();
  }
  SoldierBrain* b = candidate->GetComponent<SoldierBrain>();
  return b && !b->isDead() && b->isActiveAndEnabled() && IsHostile(*b);
}

Vector3 SoldierBrain::AimPointOf(SceneObject& candidate) const {
  if (auto* cap = candidate.GetComponent<CapsuleCollider>()) {
    Vector3 bottom, top;
    float r;
    cap->WorldSegment(&bottom, &top, &r);
    // Chest height: two thirds up the body.
    return Vector3::Lerp(bottom, top, 0.66f);
  }
  return candidate.transform().position() + Vector3::Up() * 1.2f;
}

bool SoldierBrain::CanSee(SceneObject& candidate, Vector3* aimPoint) const {
  Vector3 eye = EyePosition();
  Vector3 aim = AimPointOf(candidate);
  if (aimPoint) *aimPoint = aim;
  Vector3 to = aim - eye;
  float dist = to.Magnitude();
  if (dist < 1e-3f) return true;
  const Transform& self = transform();
  const Transform& other = candidate.transform();
  for (const RaycastHit& h : Physics::RaycastAll(eye, to, dist + 0.5f)) {
    const Transform& t = h.collider->transform();
    if (InHierarchy(t, self)) continue;
    return InHierarchy(t, other);
  }
  // Nothing on the way, not even the target's own collider: a target
  // without colliders is seen when nothing stands between.
  return true;
}

void SoldierBrain::ScanForTarget() {
  if (attackRange <= 0) return;
  Vector3 eye = EyePosition();
  SceneObject* best = nullptr;
  float bestDist = attackRange;
  auto consider = [&](SceneObject* c) {
    if (!ValidTarget(c)) return;
    float d = Vector3::Distance(eye, AimPointOf(*c));
    if (d > bestDist) return;
    if (!CanSee(*c, nullptr)) return;
    best = c;
    bestDist = d;
  };
  // Nothing moves while it looks round.
  Physics::QueryBatch batch;
  if (factionNum == 2 && playerObj) consider(playerObj.get());
  for (SoldierBrain* b : ActiveBrains())
    if (b != this && IsHostile(*b)) consider(&b->sceneObject());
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
  if (!playerObj && factionNum == 2) FindPlayer();

  alertTimer_ -= dt;
  if (alertTimer_ <= 0) hasNoise_ = false;
  attackTimer_ -= dt;

  if (target_ && (attackRange <= 0 || !ValidTarget(target_.get()))) FinishAttack();
  if (target_ &&
      Vector3::Distance(transform().position(), target_->transform().position()) > attackRange * kGiveUpFactor)
    FinishAttack();

  scanTimer_ -= dt;
  if (scanTimer_ <= 0) {
    scanTimer_ = scanInterval * Random::Range(0.8f, 1.2f);
    if (target_ && !CanSee(*target_, nullptr)) {
      unseenTime_ += scanInterval;
      if (unseenTime_ >= kForgetUnseenAfter) FinishAttack();
    }
    ScanForTarget();
  }

  bool walked = false;
  if (target_) {
    UpdateAttack(dt);
    walked = true;
  } else if (moving_) {
    if (MoveTowards(destination_, run_, dt)) moving_ = false;
    walked = true;
  } else if (investigating_) {
    float d = Vector3::Distance(Flat(noisePosition_), Flat(transform().position()));
    if (!hasNoise_ || d <= std::max(attackRange * 0.5f, 1.0f) || MoveTowards(noisePosition_, false, dt))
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

void SoldierBrain::UpdateAttack(float dt) {
  SceneObject& target = *target_;
  Vector3 aim = AimPointOf(target);
  Vector3 pos = transform().position();
  float dist = Vector3::Distance(Flat(aim), Flat(pos));
  if (shootRange > 0 && dist <= shootRange) {
    TurnTowards(aim, dt);
    Vector3 facing = Flat(transform().forward()).Normalized();
    Vector3 want = Flat(aim - pos).Normalized();
    bool facingIt = Vector3::Dot(facing, want) > 0.94f;  // within about 20 degrees
    if (attackTimer_ <= 0 && facingIt) {
      Vector3 seen;
      if (CanSee(target, &seen)) FireAt(target, seen);
      attackTimer_ = fireInterval * Random::Range(0.8f, 1.25f);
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
  Vector3 muzzle = eye + dir * 0.4f;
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

void SoldierBrain::TurnTowards(Vector3 point, float dt) {
  Vector3 to = Flat(point - transform().position());
  if (to.SqrMagnitude() < 1e-6f) return;
  Quaternion want = Quaternion::LookRotation(to.Normalized(), Vector3::Up());
  transform().SetRotation(Quaternion::RotateTowards(transform().rotation(), want, turnSpeed * dt));
}

bool SoldierBrain::MoveTowards(Vector3 point, bool run, float dt) {
  Transform& t = transform();
  Vector3 pos = t.position();
  Vector3 to = Flat(point - pos);
  float dist = to.Magnitude();
  if (dist <= kArriveDistance) return true;
  float speed = run ? runSpeed : walkSpeed;
  float step = std::min(speed * dt, dist);
  Vector3 dir = to / dist;
  if (detourSide_ != 0 && detourTimer_ <= 0 && body_) {
    // Keep going round while the straight way is still blocked.
    Vector3 bottom, top;
    float r;
    body_->WorldSegment(&bottom, &top, &r);
    Vector3 lift{0, 0.05f, 0};
    if (Physics::CapsuleCast(bottom + lift, top + lift, r * 0.95f, dir, std::min(dist, 1.0f), nullptr, kWalkMask))
      detourTimer_ = 0.3f;
    else
      detourSide_ = 0;
  }
  if (detourTimer_ > 0) {
    // Going round an obstacle: mostly sideways, a little forwards.
    dir = Quaternion::AngleAxis(75.0f * static_cast<float>(detourSide_), Vector3::Up()) * dir;
    detourTimer_ -= dt;
  }
  if (!target_) TurnTowards(pos + dir, dt);

  if (!body_) {
    t.SetPosition(pos + dir * step);
    return Vector3::Distance(Flat(point), Flat(t.position())) <= kArriveDistance;
  }
  if (!grounded_) fallSpeed_ += Physics::kGravityY * dt;
  CapsuleMoveOptions opt;
  opt.mask = kWalkMask;
  CapsuleMove m = Physics::MoveCapsule(*body_, dir * step + Vector3{0, fallSpeed_ * dt, 0}, opt);
  grounded_ = m.grounded;
  if (grounded_) fallSpeed_ = 0;

  float progress = Flat(m.position - pos).Magnitude();
  float left = Vector3::Distance(Flat(point), Flat(m.position));
  if (left <= kArriveDistance) return true;
  if (progress < step * 0.3f) {
    stuckTimer_ += dt;
    // Pressed against something right at the destination (the player, a
    // wall the point lies against): as close as it gets.
    if (left < 1.5f && stuckTimer_ > 0.5f) return true;
    if (stuckTimer_ > 0.2f) {
      stuckTimer_ = 0;
      if (detourSide_ == 0) {
        // The side with more room, probed at knee height.
        Vector3 knee = pos + Vector3::Up() * 0.5f;
        Vector3 toDest = to / dist;
        Vector3 right = Quaternion::AngleAxis(60, Vector3::Up()) * toDest;
        Vector3 leftDir = Quaternion::AngleAxis(-60, Vector3::Up()) * toDest;
        RaycastHit hr, hl;
        float dr = Physics::Raycast(knee, right, 6.0f, &hr, kWalkMask) ? hr.distance : 6.0f;
        float dl = Physics::Raycast(knee, leftDir, 6.0f, &hl, kWalkMask) ? hl.distance : 6.0f;
        detourSide_ = dr > dl + 0.1f ? 1 : (dl > dr + 0.1f ? -1 : (Random::Value() < 0.5f ? 1 : -1));
      } else if (detourTimer_ > 0) {
        // Blocked while going round (a corner): the other way.
        detourSide_ = -detourSide_;
      }
      detourTimer_ = 0.6f;
    }
  } else {
    stuckTimer_ = std::max(0.0f, stuckTimer_ - dt);
  }
  return false;
}

FL_REGISTER_COMPONENT(SoldierBrain)

}  // namespace fl
