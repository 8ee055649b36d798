#pragma once
#include <cstdint>

#include "platform/engine/Math.h"

namespace fl {

// The sound of a gunshot as soldiers hear it. Every shot, the player's
// (faction 1) and the soldiers' own, is emitted here; each active soldier
// brain decides whether it is within its listening range and whether the
// shooter is on the other side. Delivery happens inside the call.
class ShotNoise {
 public:
  static void Emit(Vector3 position, int shooterFaction);
  // Shots emitted since the process started (diagnostics and tests).
  static uint64_t emittedCount();
};

}  // namespace fl
