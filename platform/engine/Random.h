#pragma once
#include <cstdint>

#include "platform/engine/Math.h"

namespace fl {

// The engine's one random source; headless runs seed it for repeatable play.
class Random {
 public:
  static void Seed(uint32_t seed);
  // Uniform in [0, 1].
  static float Value();
  // Uniform float in [lo, hi].
  static float Range(float lo, float hi);
  // Uniform int in [lo, hi); lo when hi <= lo.
  static int Range(int lo, int hi);
  static Vector3 InsideUnitSphere();
  static Vector2 InsideUnitCircle();
  static Vector3 OnUnitSphere();
  static Quaternion Rotation();
};

}  // namespace fl
