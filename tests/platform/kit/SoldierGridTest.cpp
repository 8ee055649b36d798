#include <gtest/gtest.h>

#include <map>
#include <set>

#include "SoldierTestRig.h"
#include "platform/kit/SoldierGrid.h"

namespace fl {
namespace {

using namespace soldiertest;

float Across(Vector3 a, Vector3 b) { return Vector3::Distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

// What the grid reports within `radius` of `center`, measured exactly, with
// how often each was reported.
std::map<SoldierBrain*, int> Near(Vector3 center, float radius) {
  std::map<SoldierBrain*, int> found;
  SoldierGrid::Current().ForEachNear(center, radius, [&](SoldierBrain* b, uint32_t) {
    if (Across(b->transform().position(), center) <= radius) ++found[b];
  });
  return found;
}

std::set<SoldierBrain*> NearByHand(Vector3 center, float radius) {
  std::set<SoldierBrain*> near;
  for (SoldierBrain* b : SoldierBrain::ActiveBrains())
    if (Across(b->transform().position(), center) <= radius) near.insert(b);
  return near;
}

TEST(SoldierGrid, ReportsEverySoldierWithinReachOnceWhereverTheyStand) {
  struct Layout {
    const char* name;
    float spread;  // soldiers scattered over a square this wide
    float radius;
  };
  const Layout layouts[] = {
      {"a squad", 20, 8},
      {"a battle line", 300, 47},
      {"kilometres apart (larger cells)", 5000, 600},
      {"reach wider than the field", 30, 500},
  };
  for (const Layout& l : layouts) {
    Engine e(SoldierEngineOptions());
    std::vector<Vector3> spots;
    for (int i = 0; i < 120; ++i)
      spots.push_back({(Random::Value() - 0.5f) * l.spread, 0, (Random::Value() - 0.5f) * l.spread});
    // On cell edges and corners too.
    for (float x : {-32.0f, -16.0f, 0.0f, 16.0f, 32.0f}) spots.push_back({x, 0, 16.0f});
    for (size_t i = 0; i < spots.size(); ++i) MakeSoldier("S" + std::to_string(i), 1 + static_cast<int>(i % 2), spots[i]);
    e.RunFrames(1);
    for (Vector3 center : {spots[0], spots[7], Vector3{0, 0, 0}, Vector3{l.spread, 0, -l.spread}}) {
      std::map<SoldierBrain*, int> found = Near(center, l.radius);
      std::set<SoldierBrain*> keys;
      for (auto& [b, n] : found) {
        EXPECT_EQ(n, 1) << l.name;
        keys.insert(b);
      }
      EXPECT_EQ(keys, NearByHand(center, l.radius)) << l.name;
    }
  }
}

TEST(SoldierGrid, FollowsSoldiersThatArriveLeaveOrArePlacedBetweenFrames) {
  Engine e(SoldierEngineOptions());
  Soldier a = MakeSoldier("A", 1, {0, 0, 0});
  Soldier b = MakeSoldier("B", 2, {5, 0, 0});
  e.RunFrames(1);
  ASSERT_EQ(Near({0, 0, 0}, 10).size(), 2u);

  // Placed far away by code between two frames: found where it now stands.
  b.object->transform().SetPosition({500, 0, 500});
  EXPECT_EQ(Near({0, 0, 0}, 10).size(), 1u);
  EXPECT_EQ(Near({500, 0, 500}, 10).count(b.brain.get()), 1u);

  // Joining in the middle of the grid's frame, and leaving.
  Soldier c = MakeSoldier("C", 2, {-3, 0, 0});
  EXPECT_EQ(Near({0, 0, 0}, 10).count(c.brain.get()), 1u);
  a.object->SetActive(false);
  EXPECT_EQ(Near({0, 0, 0}, 10).count(a.brain.get()), 0u);
  Destroy(c.object.get());
  e.RunFrames(1);
  EXPECT_TRUE(Near({0, 0, 0}, 10).empty());
}

TEST(SoldierGrid, ASoldierNotAtANumberIsStillMeasuredAndBreaksNothing) {
  Engine e(SoldierEngineOptions());
  Soldier ok = MakeSoldier("Ok", 1, {1, 0, 1});
  Soldier odd = MakeSoldier("Odd", 2, {0, 0, 0});
  odd.object->transform().SetPosition({std::nanf(""), 0, 1e30f});
  e.RunFrames(1);
  std::map<SoldierBrain*, int> found = Near({0, 0, 0}, 5);
  EXPECT_EQ(found.size(), 1u);
  EXPECT_EQ(found.count(ok.brain.get()), 1u);
}

}  // namespace
}  // namespace fl
