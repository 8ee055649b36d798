#include "platform/kit/PlayerCharacter.h"

#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Input.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/BodyWalker.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/physics/Physics.h"
#include "platform/render/Gui.h"

namespace fl {

void PlayerCharacter::Reflect(Reflector<PlayerCharacter>& r) {
  r.Field("maxHitPoints", &PlayerCharacter::maxHitPoints);
  r.Field("zoomed", &PlayerCharacter::zoomed);
  r.Field("crosshairEnabled", &PlayerCharacter::crosshairEnabled);
  r.Field("crosshairColor", &PlayerCharacter::crosshairColor);
  r.Field("hurtSound", &PlayerCharacter::hurtSound);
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

void PlayerCharacter::ApplyDamage(float amount) {
  if (dead_ || amount <= 0.0f) return;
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
  const float gap = zoomed ? 4.0f : 9.0f, len = 8.0f, w = 2.0f;
  constexpr GuiLayer under = GuiLayer::UnderInterface;
  Gui::DrawRect({cx - gap - len, cy - w / 2, len, w}, crosshairColor, under);
  Gui::DrawRect({cx + gap, cy - w / 2, len, w}, crosshairColor, under);
  Gui::DrawRect({cx - w / 2, cy - gap - len, w, len}, crosshairColor, under);
  Gui::DrawRect({cx - w / 2, cy + gap, w, len}, crosshairColor, under);
}

FL_REGISTER_COMPONENT(PlayerCharacter)

}  // namespace fl
