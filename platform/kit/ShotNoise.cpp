#include "platform/kit/ShotNoise.h"

#include <vector>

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
  // A listener may react by changing the set of active brains (a scene
  // script deactivating a soldier); hold handles, not the live list. The
  // list keeps its capacity from shot to shot; a shot heard inside a shot
  // gets one of its own.
  static std::vector<Ref<SoldierBrain>> shared;
  static bool busy = false;
  std::vector<Ref<SoldierBrain>> nested;
  std::vector<Ref<SoldierBrain>>& listeners = busy ? nested : shared;
  const bool outer = !busy;
  busy = true;
  // Only those that hear it: a battle's shots would otherwise each visit
  // every soldier of the scene, and half of those near are the shooter's
  // own side.
  const SoldierGrid& grid = SoldierGrid::Current();
  grid.ForEachNear(position, grid.maxListenRange(), [&](SoldierBrain* b, uint32_t) {
    if (b->Hears(position, shooterFaction)) listeners.emplace_back(b);
  });
  for (auto& b : listeners)
    if (b) b->HearShot(position, shooterFaction);
  listeners.clear();
  if (outer) busy = false;
}

uint64_t ShotNoise::emittedCount() { return PerEngine<ShotNoiseCount>().emitted; }

}  // namespace fl
