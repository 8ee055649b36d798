#include "platform/kit/SoldierAnimator.h"

#include <algorithm>

#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/AnimationPlayer.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"

namespace fl {

namespace {
// The clips chosen every frame, named once rather than every frame.
const std::string kIdle = "idle", kWalk = "walk", kRun = "run", kAim = "aim", kCrouchFire = "crouch_fire";
}  // namespace

void SoldierAnimator::Reflect(Reflector<SoldierAnimator>& r) {
  r.Field("fadeTime", &SoldierAnimator::fadeTime);
  r.Field("runAbove", &SoldierAnimator::runAbove);
  r.Field("walkClipSpeed", &SoldierAnimator::walkClipSpeed);
  r.Field("runClipSpeed", &SoldierAnimator::runClipSpeed);
  r.Field("crouchWhenFiring", &SoldierAnimator::crouchWhenFiring);
  r.Field("hitHold", &SoldierAnimator::hitHold);
  r.Field("reloadAfterShots", &SoldierAnimator::reloadAfterShots).Range(1, 100000);
  r.Field("reloadLull", &SoldierAnimator::reloadLull).Range(0, 60);
  r.Field("muzzleFlash", &SoldierAnimator::muzzleFlash);
  r.Field("flashTime", &SoldierAnimator::flashTime);
}

void SoldierAnimator::onStart() {
  player_ = Ref<AnimationPlayer>(GetComponent<AnimationPlayer>());
  damage_ = Ref<SoldierDamage>(GetComponent<SoldierDamage>());
  lastPosition_ = transform().position();
  if (damage_) lastHitPoints_ = damage_->hitPoints;
  Choose(kIdle, 1);
}

void SoldierAnimator::onEnable() {
  brain_ = Ref<SoldierBrain>(GetComponent<SoldierBrain>());
  if (brain_) brain_->ShotFired.Add(this, &SoldierAnimator::OnShot);
}

void SoldierAnimator::onDisable() {
  if (brain_) brain_->ShotFired.Remove(this, &SoldierAnimator::OnShot);
}

void SoldierAnimator::OnShot(SoldierBrain*, const EventArgs&) {
  if (muzzleFlash) {
    muzzleFlash->SetActive(true);
    flashLeft_ = flashTime;
  }
  ++shotsSinceReload_;
  sinceShot_ = 0;
  reloadLeft_ = 0;
  if (!player_ || hitTimer_ > 0) return;
  // The shot restarts the kick even mid-clip, so bursts read as bursts.
  const char* clip = crouchWhenFiring ? "crouch_fire" : "fire";
  player_->Play(clip);
  if (AnimationState* st = player_->State(clip)) st->speed = 1;
  current_ = clip;
  chosen_ = nullptr;
  speedKnown_ = false;
  fireTimer_ = crouchWhenFiring ? 0.6f : 0.25f;
}

void SoldierAnimator::Choose(const std::string& clip, float speed) {
  AnimationPlayer* player = player_.get();
  if (!player) return;
  // `clip` is one of the names above, which live as long as the game.
  if (&clip != chosen_ && clip != current_) {
    player->CrossFade(clip, fadeTime);
    current_ = clip;
    speedKnown_ = false;
  }
  chosen_ = &clip;
  // Standing or aiming, frame after frame: the clip already runs at this
  // speed, and nothing but this animator sets the speed of what it chose.
  if (speedKnown_ && speed == speedSet_) return;
  if (AnimationState* s = player->State(clip)) {
    s->speed = speed;
    speedSet_ = speed;
    speedKnown_ = true;
  }
}

bool SoldierAnimator::StartReload() {
  // A model clip gets its state when first played.
  if (!player_->CrossFade("reload", fadeTime)) return false;
  AnimationState* st = player_->State("reload");
  if (!st) return false;
  st->speed = 1;
  current_ = "reload";
  chosen_ = nullptr;
  speedKnown_ = false;
  reloadLeft_ = st->length();
  shotsSinceReload_ = 0;
  return true;
}

void SoldierAnimator::onLateUpdate() {
  float dt = Time::deltaTime();
  if (flashLeft_ > 0 && dt > 0) {
    flashLeft_ -= dt;
    if (flashLeft_ <= 0 && muzzleFlash) muzzleFlash->SetActive(false);
  }
  // Each handle looked up once a frame.
  AnimationPlayer* player = player_.get();
  SoldierBrain* brain = brain_.get();
  if (dt <= 0 || !player || !brain || brain->isDead()) return;
  sinceShot_ += dt;
  Vector3 pos = transform().position();
  Vector3 step = pos - lastPosition_;
  step.y = 0;
  lastPosition_ = pos;
  // Smoothed so that one frame of a stop or a push does not flip the clip.
  smoothedSpeed_ += (step.Magnitude() / dt - smoothedSpeed_) * std::min(1.0f, dt * 8.0f);

  SoldierDamage* damage = damage_.get();
  if (damage && damage->hitPoints < lastHitPoints_ && !damage->dead()) {
    player->Play("hit");
    current_ = "hit";
    chosen_ = nullptr;
    speedKnown_ = false;
    hitTimer_ = hitHold;
  }
  if (damage) lastHitPoints_ = damage->hitPoints;
  if (hitTimer_ > 0) {
    hitTimer_ -= dt;
    return;
  }
  if (fireTimer_ > 0) {
    fireTimer_ -= dt;
    return;
  }
  const bool moving = brain->isMoving() && smoothedSpeed_ > 0.2f;
  if (reloadLeft_ > 0) {
    reloadLeft_ -= dt;
    if (!moving) return;
    reloadLeft_ = 0;
  }
  if (!moving && shotsSinceReload_ >= reloadAfterShots && sinceShot_ >= reloadLull && StartReload()) return;
  if (moving) {
    bool run = smoothedSpeed_ > runAbove;
    float speed = smoothedSpeed_ / (run ? runClipSpeed : walkClipSpeed);
    Choose(run ? kRun : kWalk, std::clamp(speed, 0.5f, 1.8f));
  } else if (brain->isAttacking()) {
    Choose(crouchWhenFiring ? kCrouchFire : kAim, crouchWhenFiring ? 0.0f : 1.0f);
  } else {
    Choose(kIdle, 1);
  }
}

FL_REGISTER_COMPONENT(SoldierAnimator)

}  // namespace fl
