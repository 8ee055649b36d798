#include "platform/kit/ShotNoise.h"

#include "platform/engine/EngineState.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierGrid.h"

namespace fl {
namespace {
struct ShotNoiseCount {
  uint64_t emitted = 0;
};
}  // namespace

void ShotNoise::Emit(Vector3 position, int shooterFaction) {
  ++PerEngine<ShotNoiseCount>().emitted;
  // Only those near enough to hear it are visited: a battle's shots would
  // otherwise each visit every soldier of the scene. Hearing a shot sets
  // the listener's own alert and nothing else (no event, no script, no
  // soldier enabled, disabled or moved), so each is told as it is found,
  // as the grid allows, rather than listed first and asked twice.
  const SoldierGrid& grid = SoldierGrid::Current();
  grid.ForEachNear(position, grid.maxListenRange(),
                   [&](SoldierBrain* b, uint32_t) { b->HearShot(position, shooterFaction); });
}

uint64_t ShotNoise::emittedCount() { return PerEngine<ShotNoiseCount>().emitted; }

}  // namespace fl
