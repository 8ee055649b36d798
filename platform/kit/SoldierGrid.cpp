#include "platform/kit/SoldierGrid.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Time.h"
#include "platform/kit/SoldierBrain.h"

namespace fl {
namespace {

// A look round reaches some 50 m; cells of 16 m keep it to a few dozen.
constexpr float kCellSize = 16.0f;
// Soldiers spread over kilometres get larger cells, not a huge table.
constexpr int kMaxCellsPerSide = 128;
// Beyond a frame's walking: a soldier binned at the start of the frame may
// have stepped this far since.
constexpr float kSlackMargin = 0.5f;

}  // namespace

SoldierGrid& SoldierGrid::Current() {
  Engine* engine = Engine::Current();
  if (!engine) {
    // No engine, no soldiers: an empty grid.
    static SoldierGrid none;
    return none;
  }
  SoldierGrid& grid = engine->System<SoldierGrid>();
  const uint64_t frame = Time::frameCount();
  const uint64_t changes = EnabledChanges<SoldierBrain>();
  const uint64_t clock = Transform::changeClock();
  const bool moved = grid.inUpdates_ ? grid.stale_ || grid.builtFrame_ != frame : grid.builtClock_ != clock;
  if (moved || grid.builtChanges_ != changes) {
    grid.Build();
    grid.stale_ = false;
    grid.builtFrame_ = frame;
    grid.builtChanges_ = changes;
    grid.builtClock_ = clock;
  }
  return grid;
}

namespace {
// Clamped in floating point first: a coordinate far outside (or not a
// number) must not reach the conversion to int.
int CellIndex(float offset, float cell, int count) {
  const float f = offset / cell;
  if (!(f >= 0)) return 0;
  if (f >= static_cast<float>(count - 1)) return count - 1;
  return static_cast<int>(f);
}
}  // namespace

int SoldierGrid::CellX(float x) const { return CellIndex(x - originX_, cell_, width_); }
int SoldierGrid::CellZ(float z) const { return CellIndex(z - originZ_, cell_, depth_); }

void SoldierGrid::Build() {
  entries_.clear();
  maxListen_ = 0;
  float fastest = 0;
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  uint32_t order = 0;
  for (SoldierBrain* b : SoldierBrain::ActiveBrains()) {
    const Vector3 p = b->transform().position();
    if (entries_.empty()) {
      minX = maxX = p.x;
      minZ = maxZ = p.z;
    } else {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minZ = std::min(minZ, p.z);
      maxZ = std::max(maxZ, p.z);
    }
    entries_.push_back({b, order++, p.x, p.z});
    maxListen_ = std::max(maxListen_, b->listenRange);
    fastest = std::max({fastest, b->runSpeed, b->walkSpeed});
  }
  slack_ = fastest * std::max(Time::deltaTime(), Time::unscaledDeltaTime()) + kSlackMargin;
  if (entries_.empty()) return;

  // A position that is not a number would make a cell of any size; such a
  // soldier goes to the first cell and is still measured by the caller.
  auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  minX = finite(minX);
  minZ = finite(minZ);
  const float extent = std::max(finite(maxX) - minX, finite(maxZ) - minZ);
  cell_ = std::max(kCellSize, extent / static_cast<float>(kMaxCellsPerSide - 1));
  originX_ = minX;
  originZ_ = minZ;
  width_ = std::min(kMaxCellsPerSide, static_cast<int>((finite(maxX) - minX) / cell_) + 1);
  depth_ = std::min(kMaxCellsPerSide, static_cast<int>((finite(maxZ) - minZ) / cell_) + 1);

  // Counting sort by cell, into room kept from build to build.
  const size_t cells = static_cast<size_t>(width_) * static_cast<size_t>(depth_);
  cellStart_.assign(cells + 1, 0);
  cellOf_.resize(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    const uint32_t cell = static_cast<uint32_t>(CellZ(entries_[i].z) * width_ + CellX(entries_[i].x));
    cellOf_[i] = cell;
    ++cellStart_[cell + 1];
  }
  for (size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  sorted_.resize(entries_.size());
  std::vector<uint32_t>& next = cursor_;
  next.assign(cellStart_.begin(), cellStart_.end() - 1);
  for (size_t i = 0; i < entries_.size(); ++i) sorted_[next[cellOf_[i]]++] = entries_[i];
  entries_.swap(sorted_);
}

}  // namespace fl
