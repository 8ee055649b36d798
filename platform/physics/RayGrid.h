#pragma once
// Where the collision world's volumes stand across the ground, for rays: a
// grid of square cells over the level, each listing the volumes whose box
// reaches into it. A ray walks the cells it crosses in the order it crosses
// them, so it meets the volumes along its way nearest first and can stop
// once what it has found lies before the next cell. Bullet's broadphase
// tree answers the same from a tree whose depth grows with the battle and
// whose nodes lie all over memory; the cells along a sight line are a few
// short lists of numbers.
//
// Volumes are known by a number of the caller's choosing (small, reused
// after Remove). Only x and z place them: a level is wide, not tall.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"

namespace fl {

class RayGrid {
 public:
  // Boxes are grown by this much for the cells they go into, so that the
  // rounding of a walk near a cell's edge never loses a volume.
  static constexpr double kSlack = 0.05;
  // A volume whose box covers more cells than this (the ground, a long
  // wall) is not put into cells: every walk visits it first.
  static constexpr int kWideCells = 48;
  // The grid never grows past this many cells; a volume beyond them is
  // visited by every walk, as a wide one.
  static constexpr int kMostCells = 1 << 16;

  explicit RayGrid(float cellSize = 4.0f) : cell_(cellSize) {}

  // Puts volume `id` where its box [lo, hi] reaches, or moves it there.
  // Every move of a walker comes here; most stay within the same cells.
  void Place(uint32_t id, Vector3 lo, Vector3 hi) {
    if (id < entries_.size()) {
      Entry& e = entries_[id];
      if (e.placed && !e.wide && lo.x >= e.room[0] && lo.x < e.room[1] && hi.x >= e.room[2] && hi.x < e.room[3] &&
          lo.z >= e.room[4] && lo.z < e.room[5] && hi.z >= e.room[6] && hi.z < e.room[7]) {
        e.lo = lo;
        e.hi = hi;
        return;
      }
    }
    Replace(id, lo, hi);
  }
  void Remove(uint32_t id);
  bool Holds(uint32_t id) const { return id < entries_.size() && entries_[id].placed; }

  // Walks the segment from `from` to `to`: visit(id) for every wide volume,
  // then for the volumes of each cell the segment crosses, in order along
  // it, each volume once. Before each cell, done(t) is asked, t being a
  // fraction along the segment that no volume not visited yet holds a point
  // of the segment before: true ends the walk.
  template <class Done, class Visit>
  void Walk(Vector3 from, Vector3 to, Done&& done, Visit&& visit);

  // How many cells the grid spans now, across x and z.
  int cellsAcross() const { return nx_; }
  int cellsDeep() const { return nz_; }

 private:
  struct Entry {
    Vector3 lo{}, hi{};
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;  // cells it is in (none when x1 < x0)
    // Where the box's corners may go and stay in the same cells: lo.x from
    // room[0] up to room[1], hi.x from room[2] up to room[3], and so on
    // for z in room[4..7].
    float room[8] = {};
    uint32_t widePos = 0;
    bool placed = false;
    bool wide = false;
  };
  void Replace(uint32_t id, Vector3 lo, Vector3 hi);
  bool Range(const Entry& e, int* x0, int* z0, int* x1, int* z1) const;
  // How many cells a volume's box spans, grown by the slack.
  double Span(const Entry& e) const;
  // Visited by every walk, in no cell.
  void MakeWide(uint32_t id, Entry& e);
  void SetCells(uint32_t id, Entry& e, int x0, int z0, int x1, int z1);
  void Insert(uint32_t id, Entry& e);
  void Take(uint32_t id, Entry& e);
  // Makes room for the box [lo, hi], or says there is none to be had.
  bool Grow(Vector3 lo, Vector3 hi);

  float cell_;
  double ox_ = 0, oz_ = 0;  // corner of cell (0, 0)
  int nx_ = 0, nz_ = 0;
  std::vector<std::vector<uint32_t>> cells_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> wide_;
  // The walk each volume was last visited in, so that one in many cells
  // is visited once.
  std::vector<uint32_t> seen_;
  uint32_t walks_ = 0;
};

template <class Done, class Visit>
void RayGrid::Walk(Vector3 from, Vector3 to, Done&& done, Visit&& visit) {
  if (++walks_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0u);
    walks_ = 1;
  }
  const uint32_t walk = walks_;
  for (size_t i = 0; i < wide_.size(); ++i) {
    const uint32_t id = wide_[i];
    seen_[id] = walk;
    visit(id);
  }
  if (nx_ == 0) return;
  // In doubles: a ray can be a thousand kilometres long, and its fraction
  // must still tell centimetres apart.
  const double fx = from.x, fz = from.z, dx = static_cast<double>(to.x) - fx, dz = static_cast<double>(to.z) - fz;
  const double len = std::sqrt(dx * dx + dz * dz + (static_cast<double>(to.y) - from.y) * (static_cast<double>(to.y) - from.y));
  // Where the segment is over the grid.
  double t0 = 0, t1 = 1;
  const double gx0 = ox_, gx1 = ox_ + static_cast<double>(nx_) * cell_;
  const double gz0 = oz_, gz1 = oz_ + static_cast<double>(nz_) * cell_;
  auto clip = [&](double f, double d, double lo, double hi) {
    if (d == 0) return f >= lo && f <= hi;
    double a = (lo - f) / d, b = (hi - f) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
  };
  if (!clip(fx, dx, gx0, gx1) || !clip(fz, dz, gz0, gz1)) return;
  auto cellOf = [](double v, double o, float size, int n) {
    const int c = static_cast<int>(std::floor((v - o) / size));
    return c < 0 ? 0 : c >= n ? n - 1 : c;
  };
  int x = cellOf(fx + dx * t0, ox_, cell_, nx_), z = cellOf(fz + dz * t0, oz_, cell_, nz_);
  const int stepX = dx > 0 ? 1 : -1, stepZ = dz > 0 ? 1 : -1;
  const double inf = 1e300;
  // Fractions at which the segment next crosses a line between cells.
  double nextX = dx == 0 ? inf : (ox_ + static_cast<double>(x + (dx > 0 ? 1 : 0)) * cell_ - fx) / dx;
  double nextZ = dz == 0 ? inf : (oz_ + static_cast<double>(z + (dz > 0 ? 1 : 0)) * cell_ - fz) / dz;
  const double stepTX = dx == 0 ? inf : cell_ / std::fabs(dx), stepTZ = dz == 0 ? inf : cell_ / std::fabs(dz);
  // A fraction of the segment that is surely more than the slack.
  const double back = len > 0 ? kSlack / len : 0;
  double enter = t0;
  for (;;) {
    if (done(static_cast<float>(enter - back))) return;
    const std::vector<uint32_t>& list = cells_[static_cast<size_t>(z) * static_cast<size_t>(nx_) + static_cast<size_t>(x)];
    for (size_t i = 0; i < list.size(); ++i) {
      const uint32_t id = list[i];
      if (seen_[id] == walk) continue;
      seen_[id] = walk;
      visit(id);
    }
    if (nextX < nextZ) {
      enter = nextX;
      nextX += stepTX;
      x += stepX;
      if (x < 0 || x >= nx_) return;
    } else {
      enter = nextZ;
      nextZ += stepTZ;
      z += stepZ;
      if (z < 0 || z >= nz_) return;
    }
    if (enter > t1) return;
  }
}

// The cells a box reaches, grown by the slack; false when it reaches
// beyond the grid.
inline bool RayGrid::Range(const Entry& e, int* x0, int* z0, int* x1, int* z1) const {
  const double lx = std::floor((e.lo.x - kSlack - ox_) / cell_), hx = std::floor((e.hi.x + kSlack - ox_) / cell_);
  const double lz = std::floor((e.lo.z - kSlack - oz_) / cell_), hz = std::floor((e.hi.z + kSlack - oz_) / cell_);
  if (!(lx >= 0 && lz >= 0 && hx < nx_ && hz < nz_)) return false;
  *x0 = static_cast<int>(lx);
  *z0 = static_cast<int>(lz);
  *x1 = static_cast<int>(hx);
  *z1 = static_cast<int>(hz);
  return true;
}

inline double RayGrid::Span(const Entry& e) const {
  const double across = (static_cast<double>(e.hi.x) - e.lo.x + 2 * kSlack) / cell_ + 1;
  const double deep = (static_cast<double>(e.hi.z) - e.lo.z + 2 * kSlack) / cell_ + 1;
  return across * deep;
}

inline void RayGrid::MakeWide(uint32_t id, Entry& e) {
  e.wide = true;
  e.widePos = static_cast<uint32_t>(wide_.size());
  e.x0 = e.z0 = 0;
  e.x1 = e.z1 = -1;
  wide_.push_back(id);
}

inline void RayGrid::Insert(uint32_t id, Entry& e) {
  int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
  // Too wide for the cells however big the grid, or where the grid cannot
  // reach: visited by every walk.
  const bool fits = Span(e) <= kWideCells && (Range(e, &x0, &z0, &x1, &z1) || (Grow(e.lo, e.hi) && Range(e, &x0, &z0, &x1, &z1)));
  if (!fits) {
    MakeWide(id, e);
    return;
  }
  e.wide = false;
  SetCells(id, e, x0, z0, x1, z1);
}

inline void RayGrid::SetCells(uint32_t id, Entry& e, int x0, int z0, int x1, int z1) {
  e.x0 = x0;
  e.z0 = z0;
  e.x1 = x1;
  e.z1 = z1;
  auto line = [this](double origin, int i) { return origin + static_cast<double>(i) * cell_; };
  e.room[0] = static_cast<float>(line(ox_, x0) + kSlack);
  e.room[1] = static_cast<float>(line(ox_, x0 + 1) + kSlack);
  e.room[2] = static_cast<float>(line(ox_, x1) - kSlack);
  e.room[3] = static_cast<float>(line(ox_, x1 + 1) - kSlack);
  e.room[4] = static_cast<float>(line(oz_, z0) + kSlack);
  e.room[5] = static_cast<float>(line(oz_, z0 + 1) + kSlack);
  e.room[6] = static_cast<float>(line(oz_, z1) - kSlack);
  e.room[7] = static_cast<float>(line(oz_, z1 + 1) - kSlack);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) cells_[static_cast<size_t>(z) * static_cast<size_t>(nx_) + static_cast<size_t>(x)].push_back(id);
}

inline void RayGrid::Take(uint32_t id, Entry& e) {
  if (e.wide) {
    const uint32_t last = wide_.back();
    wide_[e.widePos] = last;
    entries_[last].widePos = e.widePos;
    wide_.pop_back();
    e.wide = false;
    return;
  }
  for (int z = e.z0; z <= e.z1; ++z)
    for (int x = e.x0; x <= e.x1; ++x) {
      std::vector<uint32_t>& list = cells_[static_cast<size_t>(z) * static_cast<size_t>(nx_) + static_cast<size_t>(x)];
      auto it = std::find(list.begin(), list.end(), id);
      if (it != list.end()) {
        *it = list.back();
        list.pop_back();
      }
    }
  e.x1 = e.z1 = -1;
}

[[gnu::noinline]] inline void RayGrid::Replace(uint32_t id, Vector3 lo, Vector3 hi) {
  if (id >= entries_.size()) {
    entries_.resize(id + 1);
    seen_.resize(id + 1, 0);
  }
  Entry& e = entries_[id];
  if (e.placed) Take(id, e);
  // Not counted as placed while it goes in: a grid that grows on its
  // account puts in only the others.
  e.placed = false;
  e.lo = lo;
  e.hi = hi;
  Insert(id, e);
  e.placed = true;
}

inline void RayGrid::Remove(uint32_t id) {
  if (!Holds(id)) return;
  Entry& e = entries_[id];
  Take(id, e);
  e.placed = false;
}

inline bool RayGrid::Grow(Vector3 lo, Vector3 hi) {
  // Room for the box and for the grid as it was, with cells to spare on
  // every side, so that walkers near the edge do not grow it step by step.
  constexpr int kSpare = 8;
  double minX = lo.x - kSlack, maxX = hi.x + kSlack, minZ = lo.z - kSlack, maxZ = hi.z + kSlack;
  if (nx_ > 0) {
    minX = std::min(minX, ox_);
    minZ = std::min(minZ, oz_);
    maxX = std::max(maxX, ox_ + static_cast<double>(nx_) * cell_);
    maxZ = std::max(maxZ, oz_ + static_cast<double>(nz_) * cell_);
  }
  if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minZ) && std::isfinite(maxZ))) return false;
  // Corners on whole cells from the world's origin: growing never shifts
  // the lines between cells.
  const double cx0 = std::floor(minX / cell_) - kSpare, cz0 = std::floor(minZ / cell_) - kSpare;
  const double cx1 = std::floor(maxX / cell_) + kSpare, cz1 = std::floor(maxZ / cell_) + kSpare;
  const double across = cx1 - cx0 + 1, deep = cz1 - cz0 + 1;
  if (!(across * deep <= kMostCells)) return false;
  ox_ = cx0 * cell_;
  oz_ = cz0 * cell_;
  nx_ = static_cast<int>(across);
  nz_ = static_cast<int>(deep);
  for (auto& list : cells_) list.clear();
  cells_.resize(static_cast<size_t>(nx_) * static_cast<size_t>(nz_));
  // Every volume again, in the new cells (wide ones too: one beyond the
  // old grid may now fit).
  wide_.clear();
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    Entry& e = entries_[id];
    e.wide = false;
    e.x1 = e.z1 = -1;
  }
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    Entry& e = entries_[id];
    if (!e.placed) continue;
    int x0, z0, x1, z1;
    if (Span(e) <= kWideCells && Range(e, &x0, &z0, &x1, &z1)) SetCells(id, e, x0, z0, x1, z1);
    else MakeWide(id, e);
  }
  return true;
}

}  // namespace fl
