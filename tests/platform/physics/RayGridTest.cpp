#include "platform/physics/RayGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"

namespace fl {
namespace {

struct Span {
  Vector3 lo, hi;
};

// Where the segment a + t·(b − a), t in [0, 1], first is over the box
// across the ground (x and z), or -1 when it never is.
double EntryOver(const Span& s, Vector3 a, Vector3 b) {
  double lo = 0, hi = 1;
  const double from[2] = {a.x, a.z}, d[2] = {static_cast<double>(b.x) - a.x, static_cast<double>(b.z) - a.z};
  const double boxLo[2] = {s.lo.x, s.lo.z}, boxHi[2] = {s.hi.x, s.hi.z};
  for (int i = 0; i < 2; ++i) {
    if (d[i] == 0) {
      if (from[i] < boxLo[i] || from[i] > boxHi[i]) return -1;
      continue;
    }
    double t0 = (boxLo[i] - from[i]) / d[i], t1 = (boxHi[i] - from[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    if (lo > hi) return -1;
  }
  return lo;
}

// The walk's promise, checked against every box: a box the segment passes
// over from fraction t on is visited before the walk says that nothing
// unvisited comes before some later fraction, and every box is visited at
// most once. Walks are cut short at random, as a ray that has found its
// answer cuts them.
void ExpectWalksKeepTheirPromise(RayGrid& grid, const std::map<uint32_t, Span>& boxes, int walks, const char* what) {
  for (int w = 0; w < walks; ++w) {
    const float reach = w % 10 == 0 ? 400.0f : 40.0f;
    const Vector3 a{Random::Range(-60.0f, 60.0f), Random::Range(0.0f, 3.0f), Random::Range(-60.0f, 60.0f)};
    Vector3 b = a + Vector3{Random::Range(-1.0f, 1.0f), Random::Range(-0.2f, 0.2f), Random::Range(-1.0f, 1.0f)} * reach;
    if (w % 17 == 0) b = {a.x, a.y - 5, a.z};                   // straight down
    if (w % 19 == 0) b = {a.x + reach, a.y, a.z};                // along a row of cells
    if (w % 23 == 0) b = {std::round(a.x / 4) * 4, a.y, b.z};  // along a line between cells
    std::map<uint32_t, int> visits;
    std::vector<std::pair<uint32_t, double>> missed;  // visited after a promise that rules it out
    const int stopAfter = w % 3 == 0 ? Random::Range(1, 8) : 1 << 30;
    int asked = 0;
    grid.Walk(
        a, b,
        [&](float t) {
          for (const auto& [id, box] : boxes) {
            const double entry = EntryOver(box, a, b);
            if (entry >= 0 && entry < t && visits.count(id) == 0) missed.emplace_back(id, t);
          }
          return ++asked > stopAfter;
        },
        [&](uint32_t id) { ++visits[id]; });
    for (const auto& [id, n] : visits) {
      EXPECT_EQ(n, 1) << what << ": walk " << w << " visited " << id << " more than once";
      EXPECT_TRUE(boxes.count(id)) << what << ": walk " << w << " visited " << id << ", which is not in the grid";
    }
    for (const auto& [id, t] : missed)
      ADD_FAILURE() << what << ": walk " << w << " promised nothing before " << t << " with box " << id << " not visited";
    if (stopAfter > 1000) {
      for (const auto& [id, box] : boxes) {
        if (EntryOver(box, a, b) >= 0) {
          EXPECT_EQ(visits.count(id), 1u) << what << ": walk " << w << " missed " << id;
        }
      }
    }
  }
}

Span RandomBox(float across) {
  const Vector3 c{Random::Range(-across, across), Random::Range(0.0f, 2.0f), Random::Range(-across, across)};
  const Vector3 h{Random::Range(0.05f, 3.0f), Random::Range(0.1f, 2.0f), Random::Range(0.05f, 3.0f)};
  return {c - h, c + h};
}

TEST(RayGrid, WalksVisitEveryBoxOnTheirWayBeforeTheyPassIt) {
  Engine e;  // for its random source
  Random::Seed(3);
  RayGrid grid(4.0f);
  std::map<uint32_t, Span> boxes;
  auto place = [&](uint32_t id, Span s) {
    grid.Place(id, s.lo, s.hi);
    boxes[id] = s;
  };
  // Crates and walls, a ground wider than any cells may hold, a wall
  // exactly on the lines between cells, and one put far off later.
  for (uint32_t id = 0; id < 120; ++id) place(id, RandomBox(40));
  place(120, {{-200, -1, -200}, {200, 0, 200}});
  place(121, {{8, 0, -12}, {12, 2, 12}});
  ExpectWalksKeepTheirPromise(grid, boxes, 1500, "scenery");

  // Soldiers walking: boxes moved a little, across the lines between cells
  // and right across the battlefield; some leave and others take their numbers.
  for (int round = 0; round < 4; ++round) {
    for (uint32_t id = 0; id < 120; id += 3) {
      Span s = boxes[id];
      const Vector3 step = round == 3 ? Vector3{Random::Range(-60.0f, 60.0f), 0, Random::Range(-60.0f, 60.0f)}
                                      : Vector3{Random::Range(-1.5f, 1.5f), 0, Random::Range(-1.5f, 1.5f)};
      place(id, {s.lo + step, s.hi + step});
    }
    for (uint32_t id = 1; id < 120; id += 11) {
      grid.Remove(id);
      boxes.erase(id);
      EXPECT_FALSE(grid.Holds(id));
    }
    for (uint32_t id = 1; id < 120; id += 22) place(id, RandomBox(40));
    ExpectWalksKeepTheirPromise(grid, boxes, 300, "moving");
  }

  // One far beyond the grid as it stands: the grid grows round it, and
  // everything placed before is still found.
  const int across = grid.cellsAcross();
  place(200, {{300, 0, 310}, {301, 2, 311}});
  EXPECT_GT(grid.cellsAcross(), across);
  ExpectWalksKeepTheirPromise(grid, boxes, 300, "grown");
  // Past any grid it could grow to: visited by every walk.
  place(201, {{1e6f, 0, 1e6f}, {1e6f + 1, 2, 1e6f + 1}});
  bool seen = false;
  grid.Walk({0, 1, 0}, {1, 1, 0}, [](float) { return false; }, [&](uint32_t id) { seen |= id == 201; });
  EXPECT_TRUE(seen);
  ExpectWalksKeepTheirPromise(grid, boxes, 300, "far off");
}

}  // namespace
}  // namespace fl
