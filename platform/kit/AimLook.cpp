#include "platform/kit/AimLook.h"

#include <cmath>
#include <cstring>

#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/render/Camera.h"

namespace fl {

void AimLook::Reflect(Reflector<AimLook>& r) {
  r.Field("touchSensitivity", &AimLook::touchSensitivity);
  r.Field("sensitivity", &AimLook::sensitivity);
  r.Field("degreesPerPixel", &AimLook::degreesPerPixel);
  r.Field("minimumY", &AimLook::minimumY);
  r.Field("maximumY", &AimLook::maximumY);
  r.Field("shouldSlerp", &AimLook::shouldSlerp);
  r.Field("smoothSpeed", &AimLook::smoothSpeed);
  r.Field("normalFieldOfView", &AimLook::normalFieldOfView);
  r.Field("zoomSpeed", &AimLook::zoomSpeed);
  r.Field("rotationY", &AimLook::rotationY);
  r.Field("myTransform", &AimLook::myTransform);
  r.Field("body", &AimLook::body);
}

void AimLook::onCreate() {
  if (!myTransform) myTransform = &transform();
  player_ = sceneObject().GetComponentInParent<PlayerCharacter>();
  if (!body) {
    if (player_) body = &player_->transform();
    else if (Transform* parent = transform().parent()) body = parent;
    else body = &transform();
  }
  input_ = player_ && player_->inputLocks ? player_->inputLocks.get()
                                           : sceneObject().GetComponentInParent<InputLocks>();
  // Start from the placement the scene gave the body.
  rotationX = body->eulerAngles().y;
  rotationY = Mathf::Clamp(rotationY, minimumY, maximumY);
  fieldOfView = normalFieldOfView;
  Snap();
  ApplyFieldOfView();
}

void AimLook::InitSensi() { sensitivity = touchSensitivity; }

void AimLook::Snap() {
  if (body) body->SetRotation(Quaternion::Euler(0, rotationX, 0));
  // Positive pitch looks up; the engine's positive x tilts forward down.
  if (myTransform && myTransform.get() != body.get()) myTransform->SetLocalRotation(Quaternion::Euler(-rotationY, 0, 0));
}

float AimLook::TargetFieldOfView() const {
  PlayerCharacter* p = player_.get();
  if (!p || !p->zoomed || !p->weaponRack) return normalFieldOfView;
  WeaponHandler* w = p->weaponRack->CurrentWeapon();
  if (!w || w->unarmed) return normalFieldOfView;
  return w->zoomFieldOfView;
}

Quaternion AimLook::Facing::For(float degrees, bool pitch) {
  // Bit for bit the angle of last time: the same rotation, not worked out again.
  if (!known || std::memcmp(&degrees, &angle, sizeof degrees) != 0) {
    known = true;
    angle = degrees;
    rotation = pitch ? Quaternion::Euler(degrees, 0, 0) : Quaternion::Euler(0, degrees, 0);
  }
  return rotation;
}

void AimLook::onUpdate() {
  const float dt = Time::deltaTime();
  // A frozen game does not turn the view (drags on a paused screen).
  InputLocks* input = input_.get();
  if (dt > 0 && input && input->isActiveAndEnabled()) {
    // Zoomed in, the same drag turns the view less, so aiming stays steady.
    const float zoomScale = normalFieldOfView > 0 ? fieldOfView / normalFieldOfView : 1.0f;
    const float k = degreesPerPixel * sensitivity * zoomScale;
    rotationX += input->lookX * k;
    rotationY += input->lookY * k;
  }
  rotationY = Mathf::Clamp(rotationY, minimumY, maximumY);

  if (!shouldSlerp) {
    Snap();
    return;
  }
  // Frame-rate independent smoothing: the same share of the way per second.
  const float t = 1.0f - std::exp(-smoothSpeed * dt);
  Transform* b = body.get();
  Transform* view = myTransform.get();
  if (b) b->SetRotation(Quaternion::Slerp(b->rotation(), yaw_.For(rotationX, false), t));
  if (view && view != b) view->SetLocalRotation(Quaternion::Slerp(view->localRotation(), pitch_.For(-rotationY, true), t));
}

void AimLook::onLateUpdate() {
  fieldOfView = Mathf::MoveTowards(fieldOfView, TargetFieldOfView(), zoomSpeed * Time::deltaTime());
  ApplyFieldOfView();
}

void AimLook::ApplyFieldOfView() {
  if (!camera_ && myTransform) camera_ = myTransform->sceneObject().GetComponent<Camera>();
  if (Camera* c = camera_.get()) c->fieldOfView = fieldOfView;
}

FL_REGISTER_COMPONENT(AimLook)

}  // namespace fl
