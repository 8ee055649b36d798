/*
 * Runs a decaying random shake as a frame-by-frame routine. ShakeCamera writes the shared amount
 * and remaining time and starts the routine only when none is under way; the routine reads those
 * same fields each frame, which is how a later call reaches a shake already running.
 */
#include "game/ambience/CameraShake.h"

#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace fl {

void CameraShake::Reflect(Reflector<CameraShake>&) {}

void CameraShake::ShakeCamera(float amount, float duration, bool smooth, float smoothAmount) {
  shakeAmount = amount;
  shakeDuration = duration;
  // A shake ended by its object being switched off never cleared the flag;
  // it must not block every later shake.
  if (isShaking && !routine_.Running()) isShaking = false;
  if (!isShaking) routine_ = StartRoutine(ShakeRoutine(smooth, smoothAmount));
}

Routine CameraShake::ShakeRoutine(bool smooth, float smoothAmount) {
  isShaking = true;
  startAmount = shakeAmount;
  startDuration = shakeDuration;
  // A duration of 0.01 or less skips the loop, so startDuration is never a zero divisor below.
  while (shakeDuration > 0.01f) {
    const Vector3 offset = Random::InsideUnitSphere() * shakeAmount;
    shakePercentage = shakeDuration / startDuration;
    // Starting from 2 degrees over 0.5 s, with 0.25 s left the next offset's radius is 1.
    shakeAmount = startAmount * shakePercentage;
    const float dt = Time::deltaTime();
    shakeDuration -= dt;
    Transform& t = transform();
    const Quaternion goal = t.localRotation() * Quaternion::Euler(offset.x, offset.y, 0.0f);
    if (smooth) t.SetLocalRotation(Quaternion::Lerp(t.localRotation(), goal, Mathf::Clamp01(dt * smoothAmount)));
    else t.SetLocalRotation(goal);
    co_await NextFrame();
  }
  // Composed pitch and yaw turns can add up to some roll; the end removes it and keeps the other
  // two angles.
  const Vector3 euler = transform().localEulerAngles();
  transform().SetLocalEulerAngles({euler.x, euler.y, 0.0f});
  isShaking = false;
}

FL_REGISTER_COMPONENT(CameraShake)

}  // namespace fl
