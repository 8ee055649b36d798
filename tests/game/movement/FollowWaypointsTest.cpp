#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "RouteScene.h"
#include "game/movement/FollowWaypoints.h"
#include "platform/engine/Time.h"
#include "support/LogCapture.h"

namespace fl {
namespace {

using test::LogCapture;
using test::RouteScene;

// The follower comes before its route in the scene: the route's list must be
// complete by the follower's first frame whatever the order.
std::string LoopLevel(const std::vector<Vector3>& points, const std::string& followerFields = "") {
  std::string children;
  for (size_t i = 0; i < points.size(); ++i)
    children += std::string(i ? "," : "") + R"({"name": "L)" + std::to_string(i) + R"(", "position": )" +
                test::JsonVec(points[i]) + "}";
  return R"({"objects": [
    {"name": "Truck", "position": [100, 0, 100], "components": [
      {"type": "FollowWaypoints", "routeGroup": {"ref": "/Loop", "component": "RouteGroup"})" +
         followerFields + R"(}]},
    {"name": "Loop", "components": [{"type": "RouteGroup"}], "children": [)" +
         children + "]}]}";
}

int IndexAt(const std::vector<Vector3>& points, Vector3 p) {
  for (size_t i = 0; i < points.size(); ++i)
    if (Vector3::Distance(points[i], p) < 1e-4f) return static_cast<int>(i);
  return -1;
}

TEST(FollowWaypoints, TwoPointsApartGoBackAndForthAtSpeed) {
  RouteScene scene;
  const std::vector<Vector3> points = {{0, 0, 0}, {10, 0, 0}};
  scene.Build(LoopLevel(points));
  auto& follower = RouteScene::Get<FollowWaypoints>("Truck");
  Transform& t = follower.transform();

  scene.Frames(1);
  // The first target, its own starting point, was reached at once.
  const int heading = follower.pathIndex;
  const Vector3 from = points[static_cast<size_t>(1 - heading)];
  // It set off in the frame it started: a step as it starts, and another at
  // that frame's end.
  EXPECT_GE(Vector3::Distance(from, t.position()), 1.0f / 60 - 1e-4f);
  EXPECT_LE(Vector3::Distance(from, t.position()), 2.0f / 60 + 1e-4f);

  // Leg lengths in game time, measured by the changes of target.
  std::vector<double> changes;
  const double began = Time::time() - 1.0 / 60;
  int last = follower.pathIndex;
  float largestTurn = 0;
  float steepest = 0;
  Quaternion before = t.rotation();
  ASSERT_TRUE(scene.RunUntil(
      [&] {
        largestTurn = std::max(largestTurn, Quaternion::Angle(before, t.rotation()));
        steepest = std::max(steepest, std::fabs(t.forward().y));
        before = t.rotation();
        if (follower.pathIndex != last) {
          changes.push_back(Time::time());
          last = follower.pathIndex;
        }
        return changes.size() == 3;
      },
      60 * 40));
  EXPECT_NEAR(changes[0] - began, 9.9, 1.5 / 60);
  EXPECT_NEAR(changes[1] - changes[0], 9.8, 1.5 / 60);
  EXPECT_NEAR(changes[2] - changes[1], 9.8, 1.5 / 60);
  // 0.5 radians a second at most: about 28.6 degrees a second.
  EXPECT_LE(largestTurn, 28.65f / 60 + 1e-3f);
  EXPECT_GT(largestTurn, 28.5f / 60);
  // Turning round at each end, it stays level, as a ground vehicle does.
  EXPECT_LT(steepest, 1e-3f);
}

TEST(FollowWaypoints, StartsOnARandomPointFacingTheNextAndWrapsFromTheLast) {
  const std::vector<Vector3> points = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}};
  std::set<int> starts;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    RouteScene scene(seed);
    scene.Build(LoopLevel(points, R"(, "speed": 0)"));
    auto& follower = RouteScene::Get<FollowWaypoints>("Truck");
    scene.Frames(1);
    const int start = IndexAt(points, follower.transform().position());
    ASSERT_GE(start, 0) << "seed " << seed;
    starts.insert(start);
    const int next = (start + 1) % 3;
    EXPECT_EQ(follower.pathIndex, next) << "seed " << seed;
    const Vector3 toNext = (points[static_cast<size_t>(next)] - points[static_cast<size_t>(start)]).Normalized();
    EXPECT_LT(Vector3::Angle(follower.transform().forward(), toNext), 0.01f) << "seed " << seed;
  }
  // The seeds above cover the last point, whose next target is point 0.
  EXPECT_TRUE(starts.count(2));
}

TEST(FollowWaypoints, FrozenGameHoldsTheFollower) {
  RouteScene scene;
  scene.Build(LoopLevel({{0, 0, 0}, {10, 0, 0}}));
  auto& follower = RouteScene::Get<FollowWaypoints>("Truck");
  scene.Frames(10);
  const Vector3 at = follower.transform().position();
  Time::SetTimeScale(0);
  scene.Frames(60);
  EXPECT_EQ(follower.transform().position(), at);
  Time::SetTimeScale(1);
  scene.Frames(1);
  EXPECT_NEAR(Vector3::Distance(follower.transform().position(), at), 1.0f / 60, 1e-4f);
}

TEST(FollowWaypoints, RoutesTheLoopCouldNeverLeaveAreRefusedWithOneLine) {
  struct Case {
    const char* what;
    std::vector<Vector3> points;
  };
  const std::vector<Case> cases = {
      {"no points", {}},
      {"one point", {{5, 0, 5}}},
      {"every point within the threshold", {{5, 0, 5}, {5.05f, 0, 5}, {5, 0, 5.05f}}},
  };
  for (const Case& c : cases) {
    LogCapture log;
    RouteScene scene;
    scene.Build(LoopLevel(c.points));
    auto& follower = RouteScene::Get<FollowWaypoints>("Truck");
    scene.Frames(120);
    EXPECT_TRUE(follower.refused()) << c.what;
    EXPECT_EQ(log.Count("FollowWaypoints"), 1u) << c.what;
    EXPECT_TRUE(log.Contains("Loop")) << c.what;
    // It stands where it was put: at its starting point, or where the scene had it.
    const Vector3 at = follower.transform().position();
    scene.Frames(60);
    EXPECT_EQ(follower.transform().position(), at) << c.what;
  }
}

TEST(FollowWaypoints, ClosePointsAmongFarOnesAreNotRefused) {
  LogCapture log;
  RouteScene scene;
  // Two points within the threshold of each other, one far away.
  scene.Build(LoopLevel({{0, 0, 0}, {0.05f, 0, 0}, {0, 0, 8}}, R"(, "speed": 4)"));
  auto& follower = RouteScene::Get<FollowWaypoints>("Truck");
  // It shuttles between the far point and the close pair: count the ends it visits.
  int visits = 0;
  int last = -1;
  scene.RunUntil(
      [&] {
        const Vector3 at = follower.transform().position();
        const int end = Vector3::Distance(at, {0, 0, 8}) < 0.2f ? 1 : Vector3::Distance(at, {0, 0, 0}) < 0.2f ? 0 : -1;
        if (end >= 0 && end != last) {
          ++visits;
          last = end;
        }
        return false;
      },
      60 * 12);
  EXPECT_FALSE(follower.refused());
  EXPECT_EQ(log.Count("FollowWaypoints"), 0u);
  EXPECT_GE(visits, 4);
}

}  // namespace
}  // namespace fl
