/*
 * Launches planes through an AirForceManager in a scene built from JSON, steps frames, and checks
 * how many planes appear, where they spawn and aim, and how they fly, turn, retarget and pause. A
 * test builds the scene, awakens it, swaps in a plane template made in code, and only then runs
 * frames, because the launch happens in those frames. Random draws come from one shared seeded
 * sequence, so their order is part of what is checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AmbienceScene.h"
#include "game/ambience/AirForceManager.h"
#include "game/ambience/AirPlane.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/ParticleEffect.h"

namespace fl {
namespace {

using test::AmbienceScene;

std::string Vec(Vector3 v) {
  return "[" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + "]";
}

// Tests fill this by position: {25, 0, 1} is a speed of 25, no turning and a threshold of 1.
struct PlaneSettings {
  float velocity = 30;
  float turn = 2;
  float thresh = 8;
};

// Writes a gravity-free plane with a child particle effect. Its three trail colours are pure red,
// green and blue, so a test can tell exactly which one was drawn.
std::string PlaneJson(const PlaneSettings& s) {
  return R"({"name": "Plane", "components": [
      {"type": "Rigidbody", "useGravity": false},
      {"type": "AirPlane", "planeVelocity": )" +
         std::to_string(s.velocity) + R"(, "turn": )" + std::to_string(s.turn) +
         R"(, "targetDistanceThresh": )" + std::to_string(s.thresh) + R"(,
       "trailParticle": {"ref": "Trail", "component": "ParticleEffect"},
       "randomTrailColors": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}],
    "children": [{"name": "Trail", "components": [{"type": "ParticleEffect", "looping": true}]}]})";
}

// Holds the scene and a pointer to its manager, which is set by Build and null before it.
class AirRaid : public ::testing::Test {
 protected:
  // Builds the manager and its template; nothing has run yet.
  void Build(int minPlanes, int maxPlanes, Vector3 center, Vector3 size, const PlaneSettings& plane = {},
             const std::string& templateJson = "") {
    scene_.Build(R"({"objects": [{"name": "AirForce", "components": [{"type": "AirForceManager", "planeTemplate": {"template": "Templates/AirPlane"},
        "minPlanes": )" + std::to_string(minPlanes) +
                 R"(, "maxPlanes": )" + std::to_string(maxPlanes) + R"(, "spawnAreaCenter": )" + Vec(center) +
                 R"(, "spawnAreaSize": )" + Vec(size) + "}]}]}");
    scene_.Awaken();
    manager_ = &AmbienceScene::Get<AirForceManager>("AirForce");
    // The template is replaced after Awaken but before the first frame, so the planes launched are
    // copies of this one and not of the template named in the JSON. A non-empty templateJson wins
    // over the plane settings.
    manager_->planeTemplate = AmbienceScene::Template(templateJson.empty() ? PlaneJson(plane) : templateJson, "Plane");
  }
  // Needs a frame to have launched the planes and a template with an AirPlane, as the component is
  // dereferenced unchecked.
  AirPlane& Plane(size_t i) { return *manager_->planes.at(i)->GetComponent<AirPlane>(); }

  AmbienceScene scene_;
  AirForceManager* manager_ = nullptr;
};

TEST(AirRaidLaunch, LaunchesACountDrawnBetweenTheBoundsInclusive) {
  struct Case {
    int min, max;
  };
  // Equal bounds pin the count to exactly 3 or 0; {1, 4} accepts whatever the seed gives within
  // the range.
  for (Case c : std::vector<Case>{{3, 3}, {0, 0}, {1, 4}}) {
    // Each case gets its own seed: 22, 1 and 29.
    AmbienceScene scene(c.max * 7 + 1);
    scene.Build(R"({"objects": [{"name": "AirForce", "components": [{"type": "AirForceManager", "planeTemplate": {"template": "Templates/AirPlane"}, "minPlanes": )" +
                std::to_string(c.min) + R"(, "maxPlanes": )" + std::to_string(c.max) +
                R"(, "spawnAreaCenter": [0, 100, 0], "spawnAreaSize": [200, 20, 200]}]}]})");
    scene.Awaken();
    auto& manager = AmbienceScene::Get<AirForceManager>("AirForce");
    manager.planeTemplate = AmbienceScene::Template(PlaneJson({}), "Plane");
    scene.Frames(1);
    EXPECT_GE(static_cast<int>(manager.planes.size()), c.min);
    EXPECT_LE(static_cast<int>(manager.planes.size()), c.max);
    // The scene must hold no planes beyond those the manager lists.
    EXPECT_EQ(FindAll<AirPlane>().size(), manager.planes.size());
  }
}

TEST_F(AirRaid, SpawnAndTargetComeFromTheSeedInOrderAndTheTrailColourAfter) {
  Build(2, 2, {0, 100, 0}, {400, 40, 200});
  // Plays the expected draws by hand first, then reseeds and lets the manager make its own. An
  // extra, missing or reordered draw in the launch shifts the later values and fails the test.
  // Integer Range leaves out its upper bound, so Range(2, 3) can only be 2, but it still has to be
  // called to keep its place in the sequence.
  Random::Seed(1234);
  (void)Random::Range(2, 3);  // the plane count
  std::vector<Vector3> spawns, targets;
  // Each plane draws its spawn and then its target, and both planes are done before either colour
  // is drawn.
  for (int i = 0; i < 2; ++i) {
    spawns.push_back(AirForceManager::RandomPointInBox({0, 100, 0}, {400, 40, 200}));
    targets.push_back(AirForceManager::RandomPointInBox({0, 100, 0}, {400, 40, 200}));
  }
  std::vector<int> colours;
  for (int i = 0; i < 2; ++i) colours.push_back(Random::Range(0, 3));
  const Color palette[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  // Reseeding comes after Build, so nothing drawn while building the scene can shift the sequence.
  Random::Seed(1234);
  scene_.Frames(2);
  ASSERT_EQ(manager_->planes.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    AirPlane& plane = Plane(i);
    EXPECT_EQ(plane.targetPos, targets[i]) << i;
    // One physics step has flown it from its spawn point along +z.
    Vector3 flown = plane.transform().position() - spawns[i];
    EXPECT_NEAR(flown.x, 0, 1e-3f) << i;
    EXPECT_NEAR(flown.y, 0, 1e-3f) << i;
    EXPECT_GE(flown.z, 0) << i;
    EXPECT_EQ(plane.trailParticle->startColor, palette[colours[i]]) << i;
  }
}

TEST_F(AirRaid, FlatBoxKeepsEverySpawnAndTargetAtOneHeight) {
  Build(6, 6, {0, 80, 0}, {300, 0, 300}, {30, 3, 40});
  scene_.Frames(1);
  for (size_t i = 0; i < manager_->planes.size(); ++i) {
    EXPECT_FLOAT_EQ(Plane(i).targetPos.y, 80.0f);
    // The plane has already flown, hence the looser margin than for its target, which must be
    // exact.
    EXPECT_NEAR(Plane(i).transform().position().y, 80.0f, 1.0f);
  }
  // Re-targeted planes stay at that height too.
  for (int k = 0; k < 50; ++k) {
    // Calls the handler directly, so fifty new targets are drawn without flying to any. The box is
    // 300 wide around zero, so x and z stay within 150.
    manager_->OnPlaneReachedTarget(&Plane(0), EventArgs{});
    EXPECT_FLOAT_EQ(Plane(0).targetPos.y, 80.0f);
    EXPECT_LE(std::fabs(Plane(0).targetPos.x), 150.0f);
    EXPECT_LE(std::fabs(Plane(0).targetPos.z), 150.0f);
  }
}

TEST_F(AirRaid, PlaneWithoutTurnFliesStraightAlongPlusZAtItsSpeed) {
  Build(1, 1, {0, 100, 0}, {400, 0, 400}, {25, 0, 1});
  scene_.Frames(1);
  AirPlane& plane = Plane(0);
  const Vector3 start = plane.transform().position();
  const double t0 = Time::time();
  scene_.Frames(120);
  const Vector3 moved = plane.transform().position() - start;
  EXPECT_NEAR(moved.x, 0, 1e-3f);
  EXPECT_NEAR(moved.y, 0, 1e-3f);
  // Clock and physics steps need not line up at the end of a frame, so the distance may be off by
  // 0.02 seconds of flight, which is 0.5 units at speed 25.
  EXPECT_NEAR(moved.z, 25 * (Time::time() - t0), 25 * 0.02 + 1e-3);
  EXPECT_LT(Quaternion::Angle(plane.transform().rotation(), Quaternion::Identity()), 1e-3f);
}

TEST_F(AirRaid, PlaneTurnsTowardsItsTargetByTurnDegreesPerStep) {
  Build(1, 1, {0, 100, 0}, {0, 0, 0}, {20, 3, 1});
  scene_.Frames(1);
  AirPlane& plane = Plane(0);
  // Far enough that the plane cannot come within its threshold of 1 during the test, which would
  // replace the target.
  plane.targetPos = plane.transform().position() + Vector3(500, 0, 0);  // far to its right
  const uint64_t steps0 = Engine::Get().System<PhysicsWorld>().stepCount();
  // With at most one step a frame, 30 frames turn the plane no more than 90 degrees, about the
  // bearing of the target. A much longer run would let it finish the turn, and yaw would no longer
  // grow with the step count.
  scene_.Frames(30);
  const uint64_t steps = Engine::Get().System<PhysicsWorld>().stepCount() - steps0;
  const float yaw = plane.transform().eulerAngles().y;
  EXPECT_NEAR(yaw, 3.0f * static_cast<float>(steps), 0.05f);
}

TEST_F(AirRaid, ThresholdLargerThanTheBoxRetargetsEveryStep) {
  // The box's diagonal is about 71 units, so with a threshold of 1000 every target counts as
  // reached at once.
  Build(1, 1, {0, 100, 0}, {50, 10, 50}, {10, 2, 1000});
  scene_.Frames(1);
  AirPlane& plane = Plane(0);
  int changes = 0;
  Vector3 last = plane.targetPos;
  auto& physics = Engine::Get().System<PhysicsWorld>();
  const uint64_t steps0 = physics.stepCount();
  for (int i = 0; i < 30; ++i) {
    scene_.Frames(1);
    if (!(plane.targetPos == last)) ++changes;
    last = plane.targetPos;
  }
  const uint64_t steps = physics.stepCount() - steps0;
  // At 60 frames a second no frame holds two steps: every step changed it.
  EXPECT_EQ(changes, static_cast<int>(steps));
  EXPECT_GT(changes, 20);
}

TEST_F(AirRaid, ReachingTheTargetDrawsANewOneInsideTheBox) {
  // At 10 degrees a step a full circle takes 36 steps, so the plane can swing round to each new
  // target quickly.
  Build(1, 1, {0, 100, 0}, {100, 10, 100}, {30, 10, 15});
  scene_.Frames(1);
  AirPlane& plane = Plane(0);
  int retargets = 0;
  Vector3 last = plane.targetPos;
  scene_.RunUntil(
      [&] {
        // Updating `last` counts each new target once. The limits are half the box's size around
        // its centre: 50, 5 and 50.
        if (!(plane.targetPos == last)) {
          ++retargets;
          EXPECT_LE(std::fabs(plane.targetPos.x), 50.0f);
          EXPECT_LE(std::fabs(plane.targetPos.y - 100), 5.0f);
          EXPECT_LE(std::fabs(plane.targetPos.z), 50.0f);
          last = plane.targetPos;
        }
        return retargets >= 3;
      },
      60 * 60);
  EXPECT_GE(retargets, 3);
}

TEST_F(AirRaid, DeactivatedPlanesHoldStillAndResumeTowardsTheSameTarget) {
  Build(3, 3, {0, 100, 0}, {400, 20, 400}, {30, 2, 1});
  scene_.Frames(5);
  std::vector<Vector3> positions, targets;
  for (size_t i = 0; i < 3; ++i) {
    positions.push_back(Plane(i).transform().position());
    targets.push_back(Plane(i).targetPos);
  }
  manager_->SetActivePlanes(false);
  scene_.Frames(60);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(manager_->planes[i]->activeSelf());
    // Exact equality, as an inactive plane must not drift at all in 60 frames.
    EXPECT_EQ(Plane(i).transform().position(), positions[i]);
  }
  manager_->SetActivePlanes(true);
  scene_.Frames(5);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Plane(i).targetPos, targets[i]);
    // Five frames at 60 a second and speed 30 cover about 2.5 units, so more than 1 shows that the
    // plane is flying again.
    EXPECT_GT(Vector3::Distance(Plane(i).transform().position(), positions[i]), 1.0f);
  }
}

TEST_F(AirRaid, TemplateWithoutAnAirPlaneIsStillListed) {
  // The balloon has no AirPlane, so this test reads the manager's list directly instead of calling
  // Plane().
  Build(2, 2, {0, 100, 0}, {10, 10, 10}, {}, R"({"name": "Balloon"})");
  scene_.Frames(3);
  ASSERT_EQ(manager_->planes.size(), 2u);
  EXPECT_EQ(manager_->planes[0]->name(), "Balloon");
  // A count of zero or below must launch nothing and leave the two listed objects in place.
  manager_->LaunchPlanes(0);
  manager_->LaunchPlanes(-2);
  EXPECT_EQ(manager_->planes.size(), 2u);
}

}  // namespace
}  // namespace fl
