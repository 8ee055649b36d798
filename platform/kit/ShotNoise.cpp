#include "platform/kit/ShotNoise.h"

#include <vector>

#include "platform/kit/SoldierBrain.h"

namespace fl {
namespace {
uint64_t g_emitted = 0;
}

void ShotNoise::Emit(Vector3 position, int shooterFaction) {
  ++g_emitted;
  // A listener may react by changing the set of active brains (a scene
  // script deactivating a soldier); hold handles, not the live list.
  std::vector<Ref<SoldierBrain>> listeners(SoldierBrain::ActiveBrains().begin(), SoldierBrain::ActiveBrains().end());
  for (auto& b : listeners)
    if (b) b->HearShot(position, shooterFaction);
}

uint64_t ShotNoise::emittedCount() { return g_emitted; }

}  // namespace fl
