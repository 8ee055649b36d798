#pragma once
#include "platform/engine/ReflectionFwd.h"

namespace fl {

// Shakes the object it is on (the player's view) by random pitch and yaw
// offsets that die away over the requested duration. The offsets compose
// onto whatever local rotation the object has each frame, so the look
// control that sets that rotation keeps working under the shake.
class CameraShake : public Component {
 public:
  // Remaining fraction of the running shake (shakeDuration / startDuration).
  float shakePercentage = 0.0f;
  float shakeAmount = 0.0f;    // degrees: radius of the random offset
  float shakeDuration = 0.0f;  // seconds left
  float startAmount = 0.0f;
  float startDuration = 0.0f;
  bool isShaking = false;

  static void Reflect(Reflector<CameraShake>& r);

  // Sets the amount and remaining time; starts a shake when none runs (its
  // first step happens within this call). A running shake keeps its start
  // values and smoothing and simply goes on with the new remaining time.
  void ShakeCamera(float amount, float duration, bool smooth, float smoothAmount);

 private:
  Routine ShakeRoutine(bool smooth, float smoothAmount);
  RoutineHandle routine_;
};

}  // namespace fl
