#include "platform/kit/PlayerCharacter.h"

#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/BodyWalker.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/physics/Physics.h"
#include "platform/render/Gui.h"

namespace fl {

void PlayerCharacter::Reflect(Reflector<PlayerCharacter>& r) {
  r.Field("maxHitPoints", &PlayerCharacter::maxHitPoints);
  r.Field("zoomed", &PlayerCharacter::zoomed);
  r.Field("crosshairEnabled", &PlayerCharacter::crosshairEnabled);
  r.Field("crosshairColor", &PlayerCharacter::crosshairColor);
  r.Field("hurtSound", &PlayerCharacter::hurtSound);
  r.Field("hitMarkerSound", &PlayerCharacter::hitMarkerSound);
  r.Field("headshotMarkerSound", &PlayerCharacter::headshotMarkerSound);
  r.Field("heartbeatSound", &PlayerCharacter::heartbeatSound);
  r.Field("lowHealthBelow", &PlayerCharacter::lowHealthBelow);
  r.Field("inputLocks", &PlayerCharacter::inputLocks);
  r.Field("aimLook", &PlayerCharacter::aimLook);
  r.Field("bodyWalker", &PlayerCharacter::bodyWalker);
  r.Field("weaponRack", &PlayerCharacter::weaponRack);
}

void PlayerCharacter::FindParts() {
  // Inactive children count: a hidden view or rack is still the player's.
  if (!inputLocks) inputLocks = sceneObject().GetComponentInChildren<InputLocks>(true);
  if (!aimLook) aimLook = sceneObject().GetComponentInChildren<AimLook>(true);
  if (!bodyWalker) bodyWalker = sceneObject().GetComponentInChildren<BodyWalker>(true);
  if (!weaponRack) weaponRack = sceneObject().GetComponentInChildren<PlayerWeaponRack>(true);
}

void PlayerCharacter::onCreate() {
  FindParts();
  hitPoints_ = maxHitPoints;
}

void PlayerCharacter::onStart() {
  // A level may be entered from a frozen screen; its clock must run.
  Time::SetTimeScale(1.0f);
  // Tells the display the starting health.
  if (!dead_) SetHitPoints(hitPoints_);
}

void PlayerCharacter::SetHitPoints(float value) {
  hitPoints_ = value;
  HealthChanged.Invoke(this);
  if (hitPoints_ <= 0.0f && !dead_) {
    dead_ = true;
    zoomed = false;
    if (InputLocks* in = inputLocks.get()) {
      in->LockLook();
      in->LockMovement();
      in->LockFire();
      in->LockZoom();
    }
    Died.Invoke(this);
  }
}

void PlayerCharacter::ApplyDamage(float amount, Vector3 from) {
  if (dead_ || amount <= 0.0f) return;
  hurtHasSource_ = true;
  hurtFrom_ = from;
  ApplyDamage(amount);
}

void PlayerCharacter::ShowHitMarker(bool headshot) {
  // A headshot marker stays a headshot marker for its whole showing even if
  // a body hit of the same burst follows it.
  bool showing = Time::unscaledTime() - hitMarkerTime_ < 0.2;
  hitMarkerHeadshot_ = headshot || (showing && hitMarkerHeadshot_);
  hitMarkerTime_ = Time::unscaledTime();
  const auto& clip = headshot && headshotMarkerSound ? headshotMarkerSound : hitMarkerSound;
  if (clip) AudioPlayback::PlayClipAtPoint(clip, transform().position() + Vector3(0, 1.6f, 0), headshot ? 0.9f : 0.6f);
}

void PlayerCharacter::onUpdate() {
  // The heartbeat follows game time: it stops with the game under a dialog.
  if (dead_ || !heartbeatSound || hitPoints_ >= lowHealthBelow || Time::deltaTime() <= 0) return;
  if (Time::time() >= nextHeartbeat_) {
    // Faster as health falls: once a second at the threshold, twice near zero.
    float t = std::clamp(hitPoints_ / std::max(1.0f, lowHealthBelow), 0.0f, 1.0f);
    nextHeartbeat_ = Time::time() + 0.5 + 0.5 * t;
    AudioPlayback::PlayClipAtPoint(heartbeatSound, transform().position() + Vector3(0, 1.6f, 0), 0.7f);
  }
}

void PlayerCharacter::ApplyDamage(float amount) {
  if (dead_ || amount <= 0.0f) return;
  hurtTime_ = Time::unscaledTime();
  if (hurtSound && Time::time() - lastHurtSound_ >= 0.3) {
    lastHurtSound_ = Time::time();
    AudioPlayback::PlayClipAtPoint(hurtSound, transform().position() + Vector3(0, 1.6f, 0), 1.0f);
  }
  SetHitPoints(hitPoints_ - amount);
}

void PlayerCharacter::onTriggerEnter(Collider& other) {
  // Only volumes count; the physics reports entries of the body into them.
  if (other.isTrigger) Collided.Invoke(&other);
}

void PlayerCharacter::onGui() {
  if (!crosshairEnabled || dead_) return;
  // Four ticks round the centre of the screen, where the shots go; they
  // close in while aiming down the sights. Under the interface: a dialog, a
  // result screen or the loading cover hides them.
  const float cx = Input::ScreenWidth() * 0.5f, cy = Input::ScreenHeight() * 0.5f;
  constexpr GuiLayer under = GuiLayer::UnderInterface;
  DrawHurt(cx, cy);
  if (Scoped()) {
    // The scope has a reticle of its own.
    DrawScope(cx, cy);
  } else {
    const float gap = zoomed ? 4.0f : 9.0f, len = 8.0f, w = 2.0f;
    Gui::DrawRect({cx - gap - len, cy - w / 2, len, w}, crosshairColor, under);
    Gui::DrawRect({cx + gap, cy - w / 2, len, w}, crosshairColor, under);
    Gui::DrawRect({cx - w / 2, cy - gap - len, w, len}, crosshairColor, under);
    Gui::DrawRect({cx - w / 2, cy + gap, w, len}, crosshairColor, under);
  }
  // The hit marker: four diagonal ticks flicking out from the crosshair,
  // red and larger for a headshot.
  const double since = Time::unscaledTime() - hitMarkerTime_;
  if (since < 0.2) {
    const float grow = static_cast<float>(since / 0.2);
    const float inner = (hitMarkerHeadshot_ ? 12.0f : 10.0f) + 4.0f * grow;
    const int steps = hitMarkerHeadshot_ ? 6 : 4;
    Color c = hitMarkerHeadshot_ ? Color{1.0f, 0.2f, 0.15f, 1.0f} : Color{1, 1, 1, 1};
    c.a *= 1.0f - grow * 0.6f;
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sy = -1; sy <= 1; sy += 2)
        for (int i = 0; i < steps; ++i) {
          const float d = inner + i * 2.0f;
          Gui::DrawRect({cx + sx * d - 1.5f, cy + sy * d - 1.5f, 3.0f, 3.0f}, c, under);
        }
  }
}

bool PlayerCharacter::Scoped() const {
  if (!zoomed || !weaponRack) return false;
  const WeaponHandler* w = weaponRack->CurrentWeapon();
  return w && w->scopeOverlay && !w->reloading();
}

void PlayerCharacter::DrawScope(float cx, float cy) {
  constexpr GuiLayer under = GuiLayer::UnderInterface;
  const float sw = Input::ScreenWidth(), sh = Input::ScreenHeight();
  const float r = std::min(sw, sh) * 0.46f;
  const Color black{0.02f, 0.02f, 0.02f, 1.0f};
  // Black outside the lens, drawn as rows: the interface draws rectangles only.
  Gui::DrawRect({0, 0, std::max(0.0f, cx - r), sh}, black, under);
  Gui::DrawRect({cx + r, 0, std::max(0.0f, sw - cx - r), sh}, black, under);
  const float row = std::max(2.0f, sh / 240.0f);
  for (float y = 0; y < sh; y += row) {
    float dy = std::abs(y + row * 0.5f - cy);
    float half = dy < r ? std::sqrt(r * r - dy * dy) : 0.0f;
    Gui::DrawRect({cx - r, y, r - half, row}, black, under);
    Gui::DrawRect({cx + half, y, r - half, row}, black, under);
  }
  // The reticle: thin lines with thick outer posts and a gap at the centre.
  const Color line{0.0f, 0.0f, 0.0f, 0.9f};
  const float t = std::max(1.0f, sh / 720.0f), gap = r * 0.04f;
  Gui::DrawRect({cx - r, cy - t / 2, r - gap, t}, line, under);
  Gui::DrawRect({cx + gap, cy - t / 2, r - gap, t}, line, under);
  Gui::DrawRect({cx - t / 2, cy - r, t, r - gap}, line, under);
  Gui::DrawRect({cx - t / 2, cy + gap, t, r - gap}, line, under);
  const float post = 4 * t;
  Gui::DrawRect({cx - r, cy - post / 2, r * 0.45f, post}, line, under);
  Gui::DrawRect({cx + r * 0.55f, cy - post / 2, r * 0.45f, post}, line, under);
  Gui::DrawRect({cx - post / 2, cy + r * 0.55f, post, r * 0.45f}, line, under);
  Gui::DrawRect({cx - 1.5f * t, cy - 1.5f * t, 3 * t, 3 * t}, Color{0.9f, 0.1f, 0.05f, 1.0f}, under);
}

void PlayerCharacter::DrawHurt(float cx, float cy) {
  constexpr GuiLayer under = GuiLayer::UnderInterface;
  const float sw = Input::ScreenWidth(), sh = Input::ScreenHeight();
  const float edge = std::max(sw, sh) * 0.06f;
  // Low health darkens the edges, pulsing with the heartbeat.
  if (hitPoints_ < lowHealthBelow && hitPoints_ > 0) {
    float depth = 1.0f - hitPoints_ / std::max(1.0f, lowHealthBelow);
    float pulse = 0.75f + 0.25f * std::sin(static_cast<float>(Time::unscaledTime()) * 7.0f);
    for (int band = 0; band < 4; ++band) {
      float inset = band * edge * 0.5f;
      Color c{0.15f, 0.0f, 0.0f, (0.30f - band * 0.07f) * depth * pulse};
      Gui::DrawRect({inset, inset, sw - 2 * inset, edge * 0.5f}, c, under);
      Gui::DrawRect({inset, sh - inset - edge * 0.5f, sw - 2 * inset, edge * 0.5f}, c, under);
      Gui::DrawRect({inset, inset + edge * 0.5f, edge * 0.5f, sh - 2 * inset - edge}, c, under);
      Gui::DrawRect({sw - inset - edge * 0.5f, inset + edge * 0.5f, edge * 0.5f, sh - 2 * inset - edge}, c, under);
    }
  }
  // A fresh hit flashes the edges red and points towards the shooter.
  const double since = Time::unscaledTime() - hurtTime_;
  if (since >= 0.6 || since < 0) return;
  const float fade = 1.0f - static_cast<float>(since / 0.6);
  Color red{0.85f, 0.05f, 0.02f, 0.35f * fade};
  Gui::DrawRect({0, 0, sw, edge * 0.6f}, red, under);
  Gui::DrawRect({0, sh - edge * 0.6f, sw, edge * 0.6f}, red, under);
  Gui::DrawRect({0, edge * 0.6f, edge * 0.6f, sh - edge * 1.2f}, red, under);
  Gui::DrawRect({sw - edge * 0.6f, edge * 0.6f, edge * 0.6f, sh - edge * 1.2f}, red, under);
  if (!hurtHasSource_ || !aimLook) return;
  // The pointer: a short arc of marks round the crosshair on the side the
  // hit came from (up on the screen is ahead of the player).
  const Transform& view = aimLook->transform();
  Vector3 to = hurtFrom_ - view.position();
  Vector3 fwd = view.forward(), right = view.right();
  to.y = fwd.y = right.y = 0;
  if (to.SqrMagnitude() < 1e-4f || fwd.SqrMagnitude() < 1e-4f) return;
  float angle = std::atan2(Vector3::Dot(to, right.Normalized()), Vector3::Dot(to, fwd.Normalized()));
  const float radius = std::min(sw, sh) * 0.18f;
  Color mark{1.0f, 0.1f, 0.05f, 0.9f * fade};
  for (int i = -3; i <= 3; ++i) {
    float a = angle + i * 0.07f;
    float size = 7.0f - std::abs(i) * 1.2f;
    Gui::DrawRect({cx + std::sin(a) * radius - size / 2, cy - std::cos(a) * radius - size / 2, size, size}, mark,
                  under);
  }
}

FL_REGISTER_COMPONENT(PlayerCharacter)

}  // namespace fl
