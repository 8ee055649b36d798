/*
 * Each update turns the input axes into a level step, adds a fall step and hands the sum to
 * Physics::MoveCapsule, whose result sets grounded_ and velocity_. One frame's grounded_ picks the
 * next frame's fall speed. While no game time passes, nothing changes.
 */
#include "platform/kit/BodyWalker.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/KitLayers.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/physics/Physics.h"

namespace fl {

void BodyWalker::Reflect(Reflector<BodyWalker>& r) {
  r.Field("walkSpeed", &BodyWalker::walkSpeed);
  r.Field("sprintSpeed", &BodyWalker::sprintSpeed);
  r.Field("useGravity", &BodyWalker::useGravity);
  r.Field("capsule", &BodyWalker::capsule);
}

void BodyWalker::onCreate() {
  if (!capsule) capsule = GetComponent<CapsuleCollider>();
  PlayerCharacter* p = sceneObject().GetComponentInParent<PlayerCharacter>();
  input_ = p && p->inputLocks ? p->inputLocks.get() : sceneObject().GetComponentInParent<InputLocks>();
}

void BodyWalker::onUpdate() {
  const float dt = Time::deltaTime();
  if (dt <= 0) return;
  InputLocks* in = input_.get();
  float forward = in ? in->moveY : 0.0f;
  float side = in ? in->moveX : 0.0f;
  sprintActive = in && in->sprintHold && forward > 0.0f;

  Vector3 flatForward = transform().forward();
  flatForward.y = 0;
  flatForward = flatForward.Normalized();
  Vector3 flatRight = Vector3::Cross(Vector3::Up(), flatForward);
  Vector3 dir = flatForward * forward + flatRight * side;
  // Both axes at 1 give a length of 1.41, cut to 1; a stick pushed halfway keeps its half speed.
  if (dir.SqrMagnitude() > 1.0f) dir = dir.Normalized();
  const float speed = sprintActive ? sprintSpeed : walkSpeed;
  Vector3 horizontal = dir * speed;

  // The steady -1 presses a standing body down, so the next move can find the ground again; a fall
  // builds up from there.
  if (useGravity) fallSpeed_ = grounded_ ? -1.0f : fallSpeed_ + Physics::kGravityY * dt;
  else fallSpeed_ = 0;
  Vector3 motion = horizontal * dt + Vector3(0, fallSpeed_ * dt, 0);

  CapsuleCollider* body = capsule.get();
  if (!body) {
    // Without a body there is nothing to collide: move freely, stay level.
    transform().SetPosition(transform().position() + horizontal * dt);
    velocity_ = horizontal;
    grounded_ = true;
    return;
  }
  // Under gravity the -1 push alone moves 0.016 at a dt of 0.016, so a standing body still gets
  // its move.
  if (motion.SqrMagnitude() < 1e-12f && grounded_) {
    velocity_ = {};
    return;
  }
  const Vector3 before = transform().position();
  CapsuleMoveOptions options;
  // The player's own body and the soldiers never block the walk: a soldier in
  // the way must not hold the player up on a route leg.
  options.mask = Layers::DefaultRaycastLayers & ~Layers::Mask(Layers::Player) & ~Layers::Mask(Layers::Soldier);
  CapsuleMove result = Physics::MoveCapsule(*body, motion, options);
  grounded_ = result.grounded;
  if (grounded_ && fallSpeed_ < 0) fallSpeed_ = -1.0f;
  // Taken from the distance covered, not the one asked for.
  velocity_ = (result.position - before) / dt;
}

FL_REGISTER_COMPONENT(BodyWalker)

}  // namespace fl
