#pragma once
// Where the active soldiers stand, binned into square cells across the
// ground, so that a soldier looking round or a shot being heard visits the
// soldiers near it instead of every soldier of the scene: a battle's cost
// then grows with its soldiers, not with their square.
#include <cstdint>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/Math.h"

namespace fl {

class SoldierBrain;

class SoldierGrid : public EngineSystem {
 public:
  // The running engine's grid, binned for this moment. From the frame's
  // input to its drawing, where soldiers walk while others look round, it
  // is built at the first use and kept (see ForEachNear). Elsewhere (fixed
  // steps, code between frames) it is built again whenever any transform
  // was written since. Either way a brain joining or leaving the list of
  // active brains builds it again.
  static SoldierGrid& Current();

  // Calls f(brain, order) for every active brain whose feet may stand
  // within `radius` across the ground of `center`, in no particular order;
  // `order` is the brain's place among the active brains (creation order).
  // A superset: brains that walked this frame are still found from where
  // they were binned, so the caller measures the distance itself. f must
  // not enable, disable or move brains (gather first, act after).
  template <class F>
  void ForEachNear(Vector3 center, float radius, F&& f) const {
    if (entries_.empty()) return;
    const float r = radius + slack_;
    int x0 = CellX(center.x - r), x1 = CellX(center.x + r);
    int z0 = CellZ(center.z - r), z1 = CellZ(center.z + r);
    const float rr = r * r;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const uint32_t cell = static_cast<uint32_t>(z * width_ + x);
        for (uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
          const Entry& e = entries_[i];
          const float dx = e.x - center.x, dz = e.z - center.z;
          if (dx * dx + dz * dz <= rr) f(e.brain, e.order);
        }
      }
  }

  // The largest listening range among the active brains.
  float maxListenRange() const { return maxListen_; }

  void PollPlatform() override {
    inUpdates_ = true;
    stale_ = true;
  }
  void Present() override { inUpdates_ = false; }

 private:
  struct Entry {
    SoldierBrain* brain;
    uint32_t order;
    float x, z;
  };
  void Build();
  int CellX(float x) const;
  int CellZ(float z) const;

  std::vector<Entry> entries_;  // sorted by cell
  std::vector<uint32_t> cellStart_;
  // Scratch of a build, kept for its room.
  std::vector<uint32_t> cellOf_;
  std::vector<uint32_t> cursor_;
  std::vector<Entry> sorted_;
  float originX_ = 0, originZ_ = 0, cell_ = 1;
  int width_ = 0, depth_ = 0;
  float slack_ = 0;
  float maxListen_ = 0;
  bool stale_ = true;
  bool inUpdates_ = false;
  uint64_t builtClock_ = 0;
  uint64_t builtFrame_ = 0;
  uint64_t builtChanges_ = 0;
};

}  // namespace fl
