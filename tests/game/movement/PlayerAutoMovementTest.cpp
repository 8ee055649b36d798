#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RouteScene.h"
#include "game/movement/PlayerAutoMovement.h"
#include "game/movement/Waypoint.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/InputLocks.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/RouteGroup.h"
#include "platform/physics/Physics.h"

namespace fl {
namespace {

using test::RouteScene;

struct Point {
  std::string name;
  Vector3 position;
  std::string type;  // "STOP" or "INTERMEDIATE"
};

std::string PointJson(const Point& p) {
  return R"({"name": ")" + p.name + R"(", "position": )" + test::JsonVec(p.position) +
         R"(, "components": [{"type": "Waypoint", "pointType": ")" + p.type +
         R"("}, {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 1]}]})";
}

std::string RouteJson(const std::string& name, const std::vector<Point>& points) {
  std::string children;
  for (const Point& p : points) children += (children.empty() ? "" : ",") + PointJson(p);
  return R"({"name": ")" + name + R"(", "components": [{"type": "RouteGroup"}], "children": [)" + children + "]}";
}

// The mission controller's object comes first, so the mover is created
// before the player's own parts have found each other.
std::string LevelJson(float playerYaw, const std::vector<Point>& route, float lookSpeed = 0.5f,
                      const std::string& extra = "") {
  return R"({"objects": [
    {"name": "Controller", "components": [{"type": "PlayerAutoMovement", "lookSpeed": )" +
         std::to_string(lookSpeed) + R"(}]},
    {"name": "FPS Player", "position": [0, 1, 0], "rotation": [0, )" +
         std::to_string(playerYaw) + R"(, 0], "layer": 8, "components": [
      {"type": "InputLocks"}, {"type": "PlayerCharacter"},
      {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8},
      {"type": "BodyWalker", "sprintSpeed": 6.0, "useGravity": false}],
     "children": [{"name": "View", "position": [0, 0.6, 0], "components": [{"type": "AimLook"}]}]},
    )" + RouteJson("PlayerWaypoints", route) +
         extra + "]}";
}

class PlayerRoute : public ::testing::Test {
 protected:
  void Build(float playerYaw, const std::vector<Point>& route, float lookSpeed = 0.5f, const std::string& extra = "") {
    scene_.Build(LevelJson(playerYaw, route, lookSpeed, extra));
    mover_ = &RouteScene::Get<PlayerAutoMovement>("Controller");
    player_ = &RouteScene::Get<PlayerCharacter>("FPS Player");
    input_ = &RouteScene::Get<InputLocks>("FPS Player");
    look_ = &RouteScene::Get<AimLook>("FPS Player/View");
    mover_->PlayerReachedDest.AddListener(this, [this](PlayerAutoMovement* sender, const EventArgs&) {
      EXPECT_EQ(sender, mover_);
      ++reached_;
    });
    scene_.Frames(1);
  }
  Waypoint& Point(const std::string& name) { return RouteScene::Get<Waypoint>("PlayerWaypoints/" + name); }
  Collider* Trigger(const std::string& path) { return RouteScene::Object(path).GetComponent<Collider>(); }
  Vector3 BodyPosition() const { return player_->transform().position(); }
  bool AllLocked() const {
    return input_->lookLocked() && input_->movementLocked() && input_->fireLocked() && input_->zoomLocked();
  }
  bool NoneLocked() const {
    return !input_->lookLocked() && !input_->movementLocked() && !input_->fireLocked() && !input_->zoomLocked();
  }

  RouteScene scene_;
  PlayerAutoMovement* mover_ = nullptr;
  PlayerCharacter* player_ = nullptr;
  InputLocks* input_ = nullptr;
  AimLook* look_ = nullptr;
  int reached_ = 0;
};

// The body runs through the trigger of the route's second point on its way
// to the first: that entry is out of turn and must not count. Once the first
// point is reached the body turns round and the second point counts when it
// is entered again.
TEST_F(PlayerRoute, PointEnteredOutOfTurnCountsOnlyWhenItsTurnComes) {
  Build(0, {{"P0", {0, 1, 10}, "INTERMEDIATE"}, {"P1", {0, 1, 5}, "STOP"}});
  player_->zoomed = true;
  mover_->GoToNextDest(0);

  ASSERT_TRUE(scene_.RunUntil([&] { return BodyPosition().z > 6.5f; }, 300));
  EXPECT_FALSE(Point("P1").visited);
  EXPECT_EQ(mover_->currentWaypoint, 0);
  EXPECT_FALSE(mover_->pointReached);
  // Under way: aiming cancelled, crosshair hidden, the player's input held.
  EXPECT_FALSE(player_->zoomed);
  EXPECT_FALSE(player_->crosshairEnabled);
  EXPECT_TRUE(AllLocked());
  EXPECT_EQ(input_->moveY, 1.0f);
  EXPECT_TRUE(input_->sprintHold);

  ASSERT_TRUE(scene_.RunUntil([&] { return reached_ > 0; }, 900));
  EXPECT_EQ(reached_, 1);
  EXPECT_TRUE(Point("P0").visited);
  EXPECT_TRUE(Point("P1").visited);
  EXPECT_EQ(mover_->currentWaypoint, 2);
  // It came back to the second point: it turned the short way round, a half turn.
  EXPECT_NEAR(look_->rotationX, 180.0f, 1e-3f);
  EXPECT_GT(BodyPosition().z, 4.0f);
  EXPECT_LT(BodyPosition().z, 7.0f);
  // Standing: everything works again, the crosshair is back, zoom stays off.
  EXPECT_TRUE(NoneLocked());
  EXPECT_TRUE(player_->crosshairEnabled);
  EXPECT_FALSE(player_->zoomed);
  EXPECT_TRUE(look_->shouldSlerp);

  // The body stays where it stopped.
  const Vector3 stopped = BodyPosition();
  scene_.Frames(60);
  EXPECT_LT(Vector3::Distance(stopped, BodyPosition()), 0.05f);
  EXPECT_EQ(reached_, 1);
}

TEST_F(PlayerRoute, LastIntermediatePointStopsThePlayerAndLaterCallsDoNothing) {
  Build(0, {{"P0", {0, 1, 5}, "INTERMEDIATE"}, {"P1", {0, 1, 10}, "INTERMEDIATE"}});
  mover_->GoToNextDest(0);
  ASSERT_TRUE(scene_.RunUntil([&] { return reached_ > 0; }, 600));
  EXPECT_EQ(mover_->currentWaypoint, 2);
  EXPECT_FALSE(mover_->continueMoving);
  EXPECT_TRUE(NoneLocked());

  const Vector3 stopped = BodyPosition();
  mover_->GoToNextDest(1);
  scene_.Frames(180);
  EXPECT_EQ(reached_, 1);
  EXPECT_TRUE(NoneLocked());
  EXPECT_EQ(input_->moveY, 0.0f);
  EXPECT_LT(Vector3::Distance(stopped, BodyPosition()), 0.05f);
}

TEST_F(PlayerRoute, EachCallGoesOnFromTheNextStopAfterItsDelay) {
  Build(0, {{"P0", {0, 1, 5}, "STOP"}, {"P1", {0, 1, 10}, "STOP"}});
  mover_->GoToNextDest(0);
  ASSERT_TRUE(scene_.RunUntil([&] { return reached_ == 1; }, 600));
  EXPECT_EQ(mover_->currentWaypoint, 1);
  EXPECT_FALSE(Point("P1").visited);

  const double calledAt = Time::time();
  mover_->GoToNextDest(1);
  ASSERT_TRUE(scene_.RunUntil([&] { return input_->movementLocked(); }, 120));
  EXPECT_NEAR(Time::time() - calledAt, 1.0, 1.5 / 60);
  ASSERT_TRUE(scene_.RunUntil([&] { return reached_ == 2; }, 600));
  EXPECT_TRUE(Point("P1").visited);
  EXPECT_GT(BodyPosition().z, 9.0f);
}

// Allies may clear a wave while the player is still on the way to its stop;
// the mission then calls again. The player goes on from that stop after the
// call's delay, instead of a second sequence running over the first.
TEST_F(PlayerRoute, CallWhileOnTheWayMovesOnFromTheStopItIsHeadingFor) {
  Build(0, {{"P0", {0, 1, 5}, "STOP"}, {"P1", {0, 1, 10}, "STOP"}, {"P2", {0, 1, 15}, "STOP"}});
  mover_->GoToNextDest(0);
  ASSERT_TRUE(scene_.RunUntil([&] { return BodyPosition().z > 1.0f; }, 300));
  mover_->GoToNextDest(1);

  ASSERT_TRUE(scene_.RunUntil([&] { return mover_->currentWaypoint == 1; }, 300));
  const double atFirstStop = Time::time();
  // It stands there, free, for the delay, with no notification yet.
  scene_.Frames(50);
  EXPECT_EQ(reached_, 0);
  EXPECT_TRUE(NoneLocked());
  ASSERT_TRUE(scene_.RunUntil([&] { return input_->movementLocked(); }, 60));
  EXPECT_NEAR(Time::time() - atFirstStop, 1.0, 2.0 / 60);

  ASSERT_TRUE(scene_.RunUntil([&] { return reached_ > 0; }, 600));
  EXPECT_EQ(mover_->currentWaypoint, 2);
  scene_.Frames(180);
  EXPECT_EQ(reached_, 1);
  EXPECT_EQ(mover_->currentWaypoint, 2);
  EXPECT_FALSE(Point("P2").visited);

  // From the stop, the next call is an ordinary one.
  mover_->GoToNextDest(0);
  ASSERT_TRUE(scene_.RunUntil([&] { return reached_ == 2; }, 600));
  EXPECT_EQ(mover_->currentWaypoint, 3);
}

// Entries the arrival test must ignore, with the route standing at its first point.
TEST_F(PlayerRoute, EntriesThatAreNotTheCurrentPointAreIgnored) {
  const std::string extra = "," + RouteJson("AllyRoute", {{"A0", {3, 1, 3}, "STOP"}}) +
                            R"(, {"name": "Crate", "position": [0, 1, 30], "components": [
                                 {"type": "BoxCollider", "isTrigger": true}]})";
  Build(0, {{"P0", {0, 1, 20}, "STOP"}, {"P1", {0, 1, 25}, "STOP"}}, 0.5f, extra);

  struct Case {
    const char* what;
    std::string collider;
  };
  const std::vector<Case> cases = {
      {"a volume without a route point", "Crate"},
      {"a later point of the route", "PlayerWaypoints/P1"},
      {"another route's point with the current index", "AllyRoute/A0"},
  };
  for (const Case& c : cases) {
    player_->Collided.Invoke(Trigger(c.collider));
    EXPECT_EQ(mover_->currentWaypoint, 0) << c.what;
    EXPECT_FALSE(mover_->pointReached) << c.what;
  }
  EXPECT_FALSE(Point("P1").visited);
  EXPECT_FALSE(RouteScene::Get<Waypoint>("AllyRoute/A0").visited);

  // A point marked visited in the scene never counts, even in its turn.
  Point("P0").visited = true;
  player_->Collided.Invoke(Trigger("PlayerWaypoints/P0"));
  EXPECT_EQ(mover_->currentWaypoint, 0);

  Point("P0").visited = false;
  player_->Collided.Invoke(Trigger("PlayerWaypoints/P0"));
  EXPECT_EQ(mover_->currentWaypoint, 1);
  EXPECT_TRUE(mover_->pointReached);
  EXPECT_FALSE(mover_->continueMoving);
}

struct TurnCase {
  float startYaw;
  float pointYaw;
  float lookSpeed;
  float delta;     // the signed turn, degrees
  double seconds;  // how long it lasts
};

class PlayerTurn : public PlayerRoute, public ::testing::WithParamInterface<TurnCase> {};

// The body turns the short way round, at lookSpeed full turns per second,
// writing only the look's yaw accumulator, and then sets off.
TEST_P(PlayerTurn, TurnsTheShortWayAtLookSpeed) {
  const TurnCase c = GetParam();
  const float rad = c.pointYaw * Mathf::Deg2Rad;
  // At eye height, so the bearing is exactly the point's yaw.
  Build(c.startYaw, {{"P0", {10 * std::sin(rad), 1.6f, 10 * std::cos(rad)}, "STOP"}}, c.lookSpeed);
  const float startX = look_->rotationX;
  mover_->GoToNextDest(0);

  ASSERT_TRUE(scene_.RunUntil([&] { return !look_->shouldSlerp; }, 5));
  const double began = Time::time();
  std::vector<float> written;
  ASSERT_TRUE(scene_.RunUntil(
      [&] {
        written.push_back(look_->rotationX);
        return look_->shouldSlerp;
      },
      200));
  const double lasted = Time::time() - began;

  EXPECT_NEAR(look_->rotationX, startX + c.delta, 1e-3f);
  EXPECT_NEAR(lasted, c.seconds, 1.0 / 60 + 1e-6);
  // Every value on the way lies between start and goal, in order.
  float progress = 0.0f;
  for (float x : written) {
    const float p = (x - startX) / c.delta;
    EXPECT_GE(p, progress - 1e-4f) << x;
    EXPECT_LE(p, 1.0f + 1e-4f) << x;
    progress = p;
  }
  // The body stood while turning and walks, facing the point, once it is done.
  EXPECT_EQ(input_->moveY, 1.0f);
  scene_.Frames(30);
  EXPECT_NEAR(Mathf::DeltaAngle(player_->transform().eulerAngles().y, c.pointYaw), 0.0f, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Turns, PlayerTurn,
                         ::testing::Values(TurnCase{350, 10, 0.5f, 20, 0.1111}, TurnCase{10, 350, 0.5f, -20, 0.1111},
                                           TurnCase{0, 90, 0.5f, 90, 0.5}, TurnCase{0, 260, 0.5f, -100, 0.5556},
                                           TurnCase{45, 315, 1.0f, -90, 0.25}));

TEST_F(PlayerRoute, NoTurnNeededSetsOffAtOnceWithSmoothingBackOn) {
  Build(0, {{"P0", {0, 1.6f, 10}, "STOP"}});
  mover_->GoToNextDest(0);
  scene_.Frames(1);
  EXPECT_TRUE(look_->shouldSlerp);
  EXPECT_EQ(look_->rotationX, 0.0f);
  EXPECT_TRUE(input_->movementLocked());
  EXPECT_EQ(input_->moveY, 1.0f);
}

TEST_F(PlayerRoute, RouteWithoutPointsEndsEverySequenceQuietly) {
  Build(0, {});
  mover_->GoToNextDest(0);
  scene_.Frames(30);
  EXPECT_EQ(reached_, 0);
  EXPECT_TRUE(NoneLocked());
  EXPECT_FALSE(mover_->continueMoving);
}

TEST_F(PlayerRoute, FrozenGameHoldsTheDelayAndTheTurn) {
  Build(0, {{"P0", {10, 1.6f, 0}, "STOP"}});
  mover_->GoToNextDest(0.5f);
  Time::SetTimeScale(0);
  scene_.Frames(120);
  EXPECT_FALSE(input_->movementLocked());
  Time::SetTimeScale(1);
  ASSERT_TRUE(scene_.RunUntil([&] { return !look_->shouldSlerp; }, 60));
  Time::SetTimeScale(0);
  // The pass already under way writes what the timer had reached; then nothing moves.
  scene_.Frames(1);
  const float partWay = look_->rotationX;
  scene_.Frames(120);
  EXPECT_EQ(look_->rotationX, partWay);
  EXPECT_FALSE(look_->shouldSlerp);
  Time::SetTimeScale(1);
  ASSERT_TRUE(scene_.RunUntil([&] { return look_->shouldSlerp; }, 60));
  EXPECT_NEAR(look_->rotationX, 90.0f, 1e-3f);
}

}  // namespace
}  // namespace fl
