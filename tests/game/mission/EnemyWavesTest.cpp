/*
 * Builds a small scene from JSON under a real engine and checks when enemy waves appear, in what
 * order, and which orders their soldiers take. SetUp creates the engine, builds and awakens the
 * objects, then keeps pointers to the spawner and both waves. The first frame is left to each
 * test, because that frame sorts the wave list and hides the soldiers. After it a test asks the
 * spawner for waves, or calls a wave directly, and reads back visibility, counters and the state
 * of the brains.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/mission/EnemySpawner.h"
#include "game/mission/EnemyWave.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/kit/SoldierBrain.h"
#include "support/TempDir.h"

namespace fl {
namespace {

// A route of five points; the second and the fourth carry a wave of two
// soldiers each. The scene file lists the waves the wrong way round, as a
// stale description might.
const char* kScene = R"({"objects": [
  {"name": "Controller", "components": [{"type": "EnemySpawner", "enemyWaves": [
      {"ref": "/PlayerWaypoints/P3", "component": "EnemyWave"},
      {"ref": "/PlayerWaypoints/P1", "component": "EnemyWave"}]}]},
  {"name": "FPS Player", "position": [0, 0, 0], "components": [{"type": "PlayerCharacter"}]},
  {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]},
  {"name": "PlayerWaypoints", "components": [{"type": "RouteGroup"}], "children": [
    {"name": "P0", "position": [0, 1, 5]},
    {"name": "P1", "position": [0, 1, 10], "components": [{"type": "EnemyWave",
       "enemies": [{"ref": "/A0"}, {"ref": "/A1"}, {"ref": "/Crate"}]}]},
    {"name": "P2", "position": [0, 1, 15]},
    {"name": "P3", "position": [0, 1, 20], "components": [{"type": "EnemyWave",
       "enemies": [{"ref": "/B0"}, {"ref": "/B1"}]}]},
    {"name": "P4", "position": [0, 1, 25]}]},
  {"template": "Templates/EnemySoldier", "name": "A0", "position": [-3, 0, 40]},
  {"template": "Templates/EnemySoldier", "name": "A1", "position": [3, 0, 40]},
  {"name": "Crate", "position": [0, 0, 45]},
  {"template": "Templates/EnemySoldier", "name": "B0", "position": [-3, 0, 60]},
  {"template": "Templates/EnemySoldier", "name": "B1", "position": [3, 0, 60]}
]})";

class EnemyWavesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineOptions o;
    o.seed = 99;
    engine_ = std::make_unique<Engine>(o);
    std::vector<SceneObject*> roots;
    std::string error;
    // Building and awakening are separate steps. A failed build ends SetUp here, and GoogleTest
    // then skips the test body, so no test runs with null pointers.
    ASSERT_TRUE(SceneLoader::BuildSceneJson(Json::parse(kScene), "waves.json", &roots, &error)) << error;
    SceneLoader::Awaken(roots);
    spawner_ = SceneObject::Find("Controller")->GetComponent<EnemySpawner>();
    p1_ = Wave("P1");
    p3_ = Wave("P3");
  }

  static EnemyWave* Wave(const std::string& point) {
    return SceneObject::Find("PlayerWaypoints")->transform().Find(point)->sceneObject().GetComponent<EnemyWave>();
  }
  // Finds hidden objects too, which the tests need because waves start hidden. It gives null for
  // an unknown name, and Shown and Brain dereference the result unchecked, so a misspelled name
  // crashes instead of failing an expectation.
  static SceneObject* Any(const std::string& name) {
    auto found = SceneObject::FindAllNamed(name);
    return found.empty() ? nullptr : found.front();
  }
  static bool Shown(const std::string& name) { return Any(name)->activeInHierarchy(); }
  static SoldierBrain& Brain(const std::string& name) { return *Any(name)->GetComponent<SoldierBrain>(); }
  void RunSeconds(double s) {
    // The small slack keeps rounding in the summed frame times from adding one more frame. The
    // loop waits on game time, so it would not end if that stood still.
    const double until = Time::time() + s;
    while (Time::time() + 1e-9 < until) engine_->Frame();
  }

  test::TempDir dir_;
  std::unique_ptr<Engine> engine_;
  EnemySpawner* spawner_ = nullptr;
  EnemyWave* p1_ = nullptr;
  EnemyWave* p3_ = nullptr;
};

TEST_F(EnemyWavesTest, TheWaveListIsRebuiltInRouteOrderAndEveryWaveStartsHidden) {
  // Created but not yet started: what the file said, and everyone standing.
  ASSERT_EQ(spawner_->enemyWaves.size(), 2u);
  // The description's order still stands here: P3 before P1.
  EXPECT_EQ(spawner_->enemyWaves[0].get(), p3_);
  EXPECT_TRUE(Shown("A0"));
  EXPECT_TRUE(Shown("B0"));

  engine_->Frame();
  ASSERT_EQ(spawner_->enemyWaves.size(), 2u);
  EXPECT_EQ(spawner_->enemyWaves[0].get(), p1_);
  EXPECT_EQ(spawner_->enemyWaves[1].get(), p3_);
  for (const char* name : {"A0", "A1", "Crate", "B0", "B1"}) EXPECT_FALSE(Shown(name)) << name;
  EXPECT_EQ(spawner_->CurrentWave(), nullptr);
}

TEST_F(EnemyWavesTest, WavesComeOneAtATimeAndNothingComesAfterTheLast) {
  engine_->Frame();
  spawner_->SpawnNextWave(0.5f);
  // The two runs bracket the delay: 0.45 is short of 0.5, and 0.45 + 0.1 = 0.55 is past it.
  RunSeconds(0.45);
  EXPECT_FALSE(Shown("A0"));
  EXPECT_EQ(spawner_->CurrentWave(), nullptr);
  RunSeconds(0.1);
  EXPECT_TRUE(Shown("A0"));
  EXPECT_TRUE(Shown("A1"));
  EXPECT_TRUE(Shown("Crate"));
  EXPECT_FALSE(Shown("B0"));
  EXPECT_EQ(spawner_->CurrentWave(), p1_);
  EXPECT_EQ(spawner_->waveCounter, 1);

  spawner_->SpawnNextWave(0);
  engine_->Frame();
  EXPECT_TRUE(Shown("B0"));
  EXPECT_TRUE(Shown("B1"));
  EXPECT_EQ(spawner_->CurrentWave(), p3_);

  // A third request finds no wave left, so the counter stays at 2 and the last wave stays current.
  spawner_->SpawnNextWave(0);
  RunSeconds(0.5);
  EXPECT_EQ(spawner_->waveCounter, 2);
  EXPECT_EQ(spawner_->CurrentWave(), p3_);
}

TEST_F(EnemyWavesTest, PendingSpawnsBringWavesInTheOrderTheirWaitsEnd) {
  engine_->Frame();
  // A request does not reserve a wave; the wave is picked when a wait ends. At 0.3 only the 0.2
  // wait is over, so P1 comes; at 1.1 the 1.0 wait is over too, and P3 follows.
  spawner_->SpawnNextWave(1.0f);
  spawner_->SpawnNextWave(0.2f);
  RunSeconds(0.3);
  EXPECT_EQ(spawner_->CurrentWave(), p1_) << "the shorter wait brings the first wave";
  EXPECT_FALSE(Shown("B0"));
  RunSeconds(0.8);
  EXPECT_EQ(spawner_->CurrentWave(), p3_);
  EXPECT_TRUE(Shown("B0"));
}

TEST_F(EnemyWavesTest, AttackOrdersGiveEveryListedSoldierTheRangesAndThePlayersPlaceNow) {
  engine_->Frame();
  // Brings the wave in directly, past the spawner and its counter.
  p1_->SpawnWave();
  SceneObject* player = SceneObject::Find("FPS Player");
  player->transform().SetPosition({1, 0, 12});
  p1_->SetWaveAttackRange(30, 40, 50, true);
  player->transform().SetPosition({-8, 0, 0});  // the charge does not follow

  // The crate is listed in this wave too but has no brain, so the order has to pass over it.
  for (const char* name : {"A0", "A1"}) {
    SCOPED_TRACE(name);
    SoldierBrain& b = Brain(name);
    EXPECT_FLOAT_EQ(b.shootRange, 30);
    EXPECT_FLOAT_EQ(b.attackRange, 40);
    EXPECT_FLOAT_EQ(b.listenRange, 50);
    EXPECT_TRUE(b.isMoving());
    EXPECT_LT(Vector3::Distance(b.destination(), {1, 0, 12}), 1e-4f);
  }
  // The other wave's soldiers take no orders.
  EXPECT_FLOAT_EQ(Brain("B0").shootRange, 0);

  // Ranges alone, without the charge.
  p3_->SpawnWave();
  p3_->SetWaveAttackRange(5, 6, 7, false);
  EXPECT_FLOAT_EQ(Brain("B1").attackRange, 6);
  // With the last argument false the ranges change but no destination is given, so the soldier
  // stands still.
  EXPECT_FALSE(Brain("B1").isMoving());
}

}  // namespace
}  // namespace fl
