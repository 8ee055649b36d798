#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RouteScene.h"
#include "game/movement/NPCAutoMovement.h"
#include "platform/kit/SoldierBrain.h"

namespace fl {
namespace {

using test::RouteScene;

constexpr float kShoot = 30, kAttack = 40, kListen = 50;

struct AllyPoint {
  Vector3 position;
  float yaw;
  std::string type;  // "STOP", "INTERMEDIATE", or "" for a bare child without a Waypoint
};

// The player stands at the origin facing +x; the ally's route points have
// their own orientations, as UpdateRotation would have left them.
std::string AllyLevel(const std::vector<AllyPoint>& route, const std::string& extra = "") {
  std::string children;
  int i = 0;
  for (const AllyPoint& p : route) {
    std::string components =
        p.type.empty() ? "" : R"({"type": "Waypoint", "pointType": ")" + p.type + R"("})";
    children += std::string(children.empty() ? "" : ",") + R"({"name": "A)" + std::to_string(i++) +
                R"(", "position": )" + test::JsonVec(p.position) + R"(, "rotation": [0, )" + std::to_string(p.yaw) +
                R"(, 0], "components": [)" + components + "]}";
  }
  return R"({"objects": [
    {"name": "FPS Player", "position": [0, 0, 0], "rotation": [0, 90, 0]},
    {"name": "AllyRoute", "components": [{"type": "RouteGroup"}], "children": [)" +
         children + R"(]},
    {"name": "Ally", "position": [50, 0, 50], "components": [
      {"type": "SoldierBrain", "factionNum": 1, "shootRange": 30, "attackRange": 40, "listenRange": 50,
       "pickNextDestDist": 0.5, "runSpeed": 6},
      {"type": "NPCAutoMovement", "routeGroup": {"ref": "/AllyRoute", "component": "RouteGroup"},
       "distanceFromPlayer": [2, -1]}]})" +
         extra + "]}";
}

class AllyRoute : public ::testing::Test {
 protected:
  void Build(const std::vector<AllyPoint>& route, const std::string& extra = "") {
    scene_.Build(AllyLevel(route, extra));
    ally_ = &RouteScene::Get<NPCAutoMovement>("Ally");
    brain_ = &RouteScene::Get<SoldierBrain>("Ally");
  }
  bool Passive() const {
    return brain_->shootRange == 0 && brain_->attackRange == 0 && brain_->listenRange == 0;
  }
  bool Fighting() const {
    return brain_->shootRange == kShoot && brain_->attackRange == kAttack && brain_->listenRange == kListen;
  }
  Vector3 Position() const { return ally_->transform().position(); }

  // The ally's way to `waypoint`: each new destination it was sent to, and
  // whether it stayed passive until it got there.
  struct Leg {
    bool arrived = false;
    std::vector<Vector3> orders;
    bool passive = true;
  };
  Leg RunToWaypoint(int waypoint, int maxFrames) {
    Leg leg;
    leg.arrived = scene_.RunUntil(
        [&] {
          if (leg.orders.empty() || Vector3::Distance(leg.orders.back(), brain_->destination()) > 1e-4f)
            leg.orders.push_back(brain_->destination());
          if (ally_->currentWaypoint < waypoint) leg.passive = leg.passive && Passive();
          return ally_->currentWaypoint == waypoint;
        },
        maxFrames);
    return leg;
  }

  RouteScene scene_;
  // Handles: an ally shot down in a fight is gone, and reads so.
  Ref<NPCAutoMovement> ally_;
  Ref<SoldierBrain> brain_;
};

TEST_F(AllyRoute, KeepsItsFormationOffsetFromThePlayerAndFromEachPoint) {
  Build({{{0, 0, 10}, 0, "STOP"}, {{10, 0, 10}, 90, "INTERMEDIATE"}, {{20, 0, 10}, 90, "STOP"}});
  // Facing +x, the player's right is -z: 2 units right and 1 behind.
  EXPECT_LT(Vector3::Distance(Position(), {-1, 0, -2}), 1e-4f);
  EXPECT_LT(Quaternion::Angle(ally_->transform().rotation(), Quaternion::Euler(0, 90, 0)), 1e-2f);
  EXPECT_EQ(ally_->npcShootRange, kShoot);
  EXPECT_EQ(ally_->npcAttackRange, kAttack);
  EXPECT_EQ(ally_->npcListenRange, kListen);

  scene_.Frames(1);
  EXPECT_TRUE(Passive());  // from its first frame until its first stop

  ally_->GoToNextDest(0);
  bool passiveOnTheWay = true;
  ASSERT_TRUE(scene_.RunUntil(
      [&] {
        if (ally_->currentWaypoint == 0) passiveOnTheWay = passiveOnTheWay && Passive();
        return ally_->currentWaypoint == 1;
      },
      600));
  EXPECT_TRUE(passiveOnTheWay);
  EXPECT_LT(Vector3::Distance(brain_->destination(), {2, 0, 9}), 1e-4f);
  EXPECT_LE(Vector3::Distance(Position(), {2, 0, 9}), 0.5f);
  EXPECT_TRUE(Fighting());
  EXPECT_FALSE(ally_->continueMoving);

  // Through the intermediate point without fighting, to the next stop; each
  // destination in its own point's frame (facing +x: right is -z).
  ally_->GoToNextDest(0);
  Leg leg = RunToWaypoint(3, 900);
  ASSERT_TRUE(leg.arrived);
  EXPECT_TRUE(leg.passive);
  ASSERT_EQ(leg.orders.size(), 2u);
  EXPECT_LT(Vector3::Distance(leg.orders[0], {9, 0, 8}), 1e-4f);
  EXPECT_LT(Vector3::Distance(leg.orders[1], {19, 0, 8}), 1e-4f);
  EXPECT_TRUE(Fighting());

  // The route is spent: another call leaves the ally passive for good.
  ally_->GoToNextDest(1);
  EXPECT_TRUE(Passive());
  scene_.Frames(180);
  EXPECT_TRUE(Passive());
  EXPECT_EQ(ally_->currentWaypoint, 3);
}

TEST_F(AllyRoute, AllyAlreadyAtItsDestinationArrivesInTheStepOfTheOrder) {
  // The point's formation place is where the ally starts: (-1, 0, -2).
  Build({{{0, 0, 0}, 90, "STOP"}});
  scene_.Frames(1);
  ally_->GoToNextDest(0);
  scene_.Frames(1);  // the zero delay ends in this frame, and so does the leg
  EXPECT_EQ(ally_->currentWaypoint, 1);
  EXPECT_TRUE(Fighting());
}

TEST_F(AllyRoute, LastIntermediatePointUnlocksFighting) {
  Build({{{0, 0, 6}, 0, "INTERMEDIATE"}});
  scene_.Frames(1);
  ally_->GoToNextDest(0);
  ASSERT_TRUE(scene_.RunUntil([&] { return ally_->currentWaypoint == 1; }, 600));
  EXPECT_TRUE(Fighting());
  EXPECT_FALSE(ally_->continueMoving);
}

TEST_F(AllyRoute, PointWithoutWaypointIsNeverReached) {
  Build({{{0, 0, 6}, 0, ""}, {{0, 0, 12}, 0, "STOP"}});
  scene_.Frames(1);
  ally_->GoToNextDest(0);
  // It gets there and keeps being sent there, every frame, passive.
  scene_.Frames(240);
  EXPECT_EQ(ally_->currentWaypoint, 0);
  EXPECT_TRUE(Passive());
  EXPECT_LE(Vector3::Distance(Position(), {2, 0, 5}), 0.5f);
}

// The mission calls every ally after each cleared wave without waiting for
// them; an ally still on its way goes on from its stop, passive, after the
// call's delay, and counts each point once.
TEST_F(AllyRoute, CallWhileRunningMovesOnFromTheStopWithoutSkippingPoints) {
  Build({{{0, 0, 8}, 0, "STOP"}, {{0, 0, 16}, 0, "STOP"}, {{0, 0, 24}, 0, "STOP"}});
  scene_.Frames(1);
  ally_->GoToNextDest(0);
  scene_.Frames(20);
  ASSERT_EQ(ally_->currentWaypoint, 0);
  ally_->GoToNextDest(1);

  Leg leg = RunToWaypoint(2, 900);
  ASSERT_TRUE(leg.arrived);
  EXPECT_TRUE(leg.passive);
  ASSERT_EQ(leg.orders.size(), 2u);
  EXPECT_LT(Vector3::Distance(leg.orders[0], {2, 0, 7}), 1e-4f);
  EXPECT_LT(Vector3::Distance(leg.orders[1], {2, 0, 15}), 1e-4f);
  EXPECT_TRUE(Fighting());
  scene_.Frames(120);
  EXPECT_EQ(ally_->currentWaypoint, 2);
  EXPECT_TRUE(Fighting());
}

TEST_F(AllyRoute, MovingOutEndsARunningAttackAtOnce) {
  // An enemy that does not fight back stands in sight of the ally's stop.
  const std::string enemy = R"(, {"name": "Enemy", "position": [2, 0, 20], "components": [
      {"type": "SoldierBrain", "factionNum": 2}]})";
  Build({{{0, 0, 10}, 0, "STOP"}, {{0, 0, 14}, 0, "STOP"}}, enemy);
  scene_.Frames(1);
  ally_->GoToNextDest(0);
  ASSERT_TRUE(scene_.RunUntil([&] { return ally_->currentWaypoint == 1; }, 600));
  ASSERT_TRUE(scene_.RunUntil([&] { return brain_->isAttacking(); }, 120));

  ally_->GoToNextDest(1);
  EXPECT_FALSE(brain_->isAttacking());
  EXPECT_TRUE(Passive());
}

}  // namespace
}  // namespace fl
