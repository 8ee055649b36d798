// The shipped level scenes: where they sit in the build list, that each one
// holds what a mission needs (the level validator finds nothing), and that
// they grow harder from one level to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/LevelsInfo.h"
#include "game/frontend/LevelLoader.h"
#include "game/hud/GameUI.h"
#include "game/ambience/AirForceManager.h"
#include "game/ambience/GrenadeThrower.h"
#include "game/ambience/WarExplosionsManager.h"
#include "game/hud/Controls.h"
#include "game/mission/EnemySpawner.h"
#include "game/mission/EnemyWave.h"
#include "game/mission/LevelManager.h"
#include "game/mission/LevelValidator.h"
#include "game/movement/NPCAutoMovement.h"
#include "game/movement/PlayerAutoMovement.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "platform/kit/RouteGroup.h"
#include "platform/kit/BurstFire.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierPost.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/physics/Physics.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ModelRenderer.h"
#include "platform/render/RenderSettings.h"
#include "support/TempDir.h"

namespace fl {
namespace {

// A scene file built but never awakened, removed again at the end.
class BuiltScene {
 public:
  // Builds the objects without running the scene, so the tests read the values as they stand in
  // the file. A failure is kept in ok_ and error_ for the caller to check, since gtest's ASSERT
  // macros cannot be used in a constructor.
  explicit BuiltScene(const std::string& name) {
    const std::string file = (Assets::Root() / "scenes" / (name + ".json")).string();
    ok_ = SceneLoader::BuildSceneFile(file, &roots_, &error_);
  }
  ~BuiltScene() {
    // Destroys at once, because no frame is run in these tests to carry out a deferred
    // destruction. Pointers handed out by All end here too, so they must not outlive the
    // BuiltScene.
    if (ok_) DestroyNow(roots_);
  }
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> out;
    for (SceneObject* r : roots_)
      for (T* c : r->GetComponentsInChildren<T>(true)) out.push_back(c);
    return out;
  }

 private:
  std::vector<SceneObject*> roots_;
  std::string error_;
  bool ok_ = false;
};

// Takes the range of level scenes from the shipped data itself, so the tests follow the campaign
// when levels are added or moved.
class ShippedLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SceneManager::ReadBuildList(&error)) << error;
    // The first scene of the build list holds the LevelLoader whose two numbers say where the
    // levels begin and how many there are. They are copied, as the loader goes with this scene
    // when SetUp returns. If an ASSERT fails here, gtest does not run the test body.
    BuiltScene boot(SceneManager::BuildList().front());
    ASSERT_TRUE(boot.ok()) << boot.error();
    auto loaders = boot.All<LevelLoader>();
    ASSERT_EQ(loaders.size(), 1u);
    firstLevel_ = loaders[0]->firstLevelIndex;
    totalLevels_ = loaders[0]->totalLevels;
  }
  std::vector<std::string> LevelScenes() const {
    std::vector<std::string> out;
    const auto& list = SceneManager::BuildList();
    // Stops at the end of the build list, so a range that is too long gives fewer names instead of
    // reading past it. With a first index of 4 and 20 levels it takes entries 4 to 23.
    for (int i = firstLevel_; i < firstLevel_ + totalLevels_ && i < static_cast<int>(list.size()); ++i)
      out.push_back(list[static_cast<size_t>(i)]);
    return out;
  }

  // A member, so it exists before SetUp builds the first scene and outlives every scene built in a
  // test.
  Engine engine_{EngineOptions{.seed = 1}};
  int firstLevel_ = 0;
  int totalLevels_ = 0;
};

TEST_F(ShippedLevels, OneSceneForEveryCatalogueLevelRightAfterTheMenus) {
  auto catalogue = Resources::Load<LevelsInfo>("Data/Levels/LevelsInfo");
  ASSERT_TRUE(catalogue);
  EXPECT_GE(catalogue->levels.size(), 5u);
  // The loader's count and the catalogue are kept separately, so adding a level means changing
  // both, along with the build list.
  EXPECT_EQ(totalLevels_, static_cast<int>(catalogue->levels.size()));
  const auto& list = SceneManager::BuildList();
  ASSERT_EQ(static_cast<int>(list.size()), firstLevel_ + totalLevels_) << "the levels end the build list";
  // The menus come first; from there on every scene is a level.
  for (const char* menu : {"MainMenu", "LevelSelection", "WeaponSelection"}) {
    // A menu absent from the list fails the first check; one placed among or after the levels
    // fails the second.
    const int at = SceneManager::BuildIndexOf(menu);
    EXPECT_GE(at, 0) << menu;
    EXPECT_LT(at, firstLevel_) << menu;
  }
  for (const std::string& name : LevelScenes()) {
    BuiltScene scene(name);
    ASSERT_TRUE(scene.ok()) << scene.error();
    EXPECT_EQ(scene.All<LevelManager>().size(), 1u) << name << " is a level";
  }
}

TEST_F(ShippedLevels, EveryLevelPassesTheValidator) {
  for (const std::string& name : LevelScenes()) {
    bool isLevel = false;
    const std::string file = (Assets::Root() / "scenes" / (name + ".json")).string();
    // Each problem becomes a failure of its own, so one run reports the faults of every level
    // instead of stopping at the first.
    for (const LevelProblem& p : ValidateLevelFile(file, &isLevel)) ADD_FAILURE() << FormatLevelProblem(file, p);
    // A file that is not taken for a level could come back without problems, so an empty list
    // alone proves nothing.
    EXPECT_TRUE(isLevel) << name;
  }
}

// One level reduced to the totals by which the levels are compared. Hit points are kept as a sum,
// so the mean per soldier is enemyHitPoints / enemies.
struct LevelShape {
  std::string name;
  int waves = 0;
  int enemies = 0;
  float enemyHitPoints = 0;  // summed over every enemy
  int specialists = 0;       // snipers, machine gunners and grenadiers
  int allies = 0;
};

TEST_F(ShippedLevels, EachLevelIsABattlefieldWithASquadAndItsAmbience) {
  for (const std::string& name : LevelScenes()) {
    SCOPED_TRACE(name);
    BuiltScene scene(name);
    ASSERT_TRUE(scene.ok()) << scene.error();
    auto managers = scene.All<LevelManager>();
    ASSERT_EQ(managers.size(), 1u);
    SceneObject& controller = managers[0]->sceneObject();
    EXPECT_TRUE(controller.GetComponent<PlayerAutoMovement>());
    EXPECT_TRUE(controller.GetComponent<EnemySpawner>());
    EXPECT_TRUE(managers[0]->levelClearScreenTemplate);
    EXPECT_TRUE(managers[0]->levelFailScreenTemplate);
    EXPECT_FALSE(managers[0]->startingInfoMsg.empty());
    EXPECT_GT(managers[0]->enemyShootRange, 0.0f);

    // Two to four allies, each on a route of its own.
    auto allies = scene.All<NPCAutoMovement>();
    EXPECT_GE(allies.size(), 2u);
    EXPECT_LE(allies.size(), 4u);
    std::vector<RouteGroup*> routes;
    for (NPCAutoMovement* a : allies) {
      RouteGroup* route = a->routeGroup.get();
      // An ASSERT, because the next line dereferences the route.
      ASSERT_TRUE(route);
      // Allies must not run along the player's own route either.
      EXPECT_NE(route->sceneObject().name(), "PlayerWaypoints");
      for (RouteGroup* other : routes) EXPECT_NE(route, other) << "allies share a route";
      routes.push_back(route);
    }

    EXPECT_EQ(scene.All<Controls>().size(), 1u) << "the touch buttons";
    EXPECT_EQ(scene.All<GameUI>().size(), 1u);
    EXPECT_EQ(scene.All<AirForceManager>().size(), 1u);
    EXPECT_EQ(scene.All<WarExplosionsManager>().size(), 1u);
    EXPECT_EQ(scene.All<RenderSettings>().size(), 1u);
    int suns = 0;
    for (Light* l : scene.All<Light>()) suns += l->lightType == LightType::Directional ? 1 : 0;
    EXPECT_EQ(suns, 1);

    // Solid scenery that can be seen: static colliders carrying renderers
    // (shapes or models), ground included, and nothing solid the player has
    // to run through.
    int solidVisible = 0, modelled = 0;
    for (BoxCollider* c : scene.All<BoxCollider>()) {
      // Triggers block nobody, and a collider with a Rigidbody is not static scenery, so neither
      // counts.
      if (c->isTrigger || c->sceneObject().GetComponent<Rigidbody>()) continue;
      const bool model = c->sceneObject().GetComponentInChildren<ModelRenderer>(true) != nullptr;
      // A modelled collider counts in both totals: 35 visible boxes, 12 of them with models, give
      // 35 and 12. A collider without a renderer adds to neither.
      if (model || c->sceneObject().GetComponentInChildren<MeshRenderer>(true)) ++solidVisible;
      if (model) ++modelled;
    }
    EXPECT_GE(solidVisible, 30);
    // The props, houses and trees are the shipped models, not boxes.
    EXPECT_GE(modelled, 10);
  }
}

// Harder through more soldiers, more waves and more of the soldiers with a
// trade of their own, not through tougher bodies.
TEST_F(ShippedLevels, LevelsGrowHarderThroughNumbersAndEnemyTypes) {
  std::vector<LevelShape> shapes;
  for (const std::string& name : LevelScenes()) {
    BuiltScene scene(name);
    ASSERT_TRUE(scene.ok()) << scene.error();
    LevelShape s;
    s.name = name;
    for (EnemyWave* w : scene.All<EnemyWave>()) {
      ++s.waves;
      for (const Ref<SceneObject>& e : w->enemies) {
        // Counted before the null check, so an empty slot is still an enemy in the numbers but
        // adds no hit points.
        ++s.enemies;
        SceneObject* o = e.get();
        if (!o) continue;
        if (SoldierDamage* d = o->GetComponent<SoldierDamage>()) s.enemyHitPoints += d->hitPoints;
        // One test for both components, so a soldier who has a post and also throws grenades is
        // counted once.
        if (o->GetComponent<SoldierPost>() || o->GetComponent<GrenadeThrower>()) ++s.specialists;
      }
    }
    s.allies = static_cast<int>(scene.All<NPCAutoMovement>().size());
    shapes.push_back(s);
  }
  ASSERT_GE(shapes.size(), 20u);
  // 20 levels give quarters of 5: the first is levels 0 to 4, the last 15 to 19. The ASSERT above
  // keeps this from being 0, which would leave the sums below empty and their ratios without a
  // divisor.
  const size_t quarter = shapes.size() / 4;
  // Adds one figure over the levels from up to but not including to; field is a function that
  // picks the figure out of a LevelShape.
  auto sum = [&](size_t from, size_t to, auto field) {
    float total = 0;
    for (size_t i = from; i < to; ++i) total += field(shapes[i]);
    return total;
  };
  auto enemies = [](const LevelShape& s) { return static_cast<float>(s.enemies); };
  auto waves = [](const LevelShape& s) { return static_cast<float>(s.waves); };
  auto specialists = [](const LevelShape& s) { return static_cast<float>(s.specialists); };
  const size_t n = shapes.size();
  EXPECT_GT(sum(n - quarter, n, enemies), 2 * sum(0, quarter, enemies)) << "the last levels field far more soldiers";
  EXPECT_GT(sum(n - quarter, n, waves), sum(0, quarter, waves));
  // Compares shares and not counts, since specialists would rise with the larger numbers anyway.
  // If 5 of 50 soldiers are specialists in the first quarter, a share of 0.10, the last quarter
  // must have more than 0.20.
  EXPECT_GT(sum(n - quarter, n, specialists) / sum(n - quarter, n, enemies),
            sum(0, quarter, specialists) / sum(0, quarter, enemies) + 0.1f);
  EXPECT_EQ(shapes.front().specialists, 0) << "the first level is riflemen only";
  for (size_t i = 1; i < n; ++i) {
    // A quarter of the campaign never steps back in numbers.
    if (i >= quarter) {
      // A level may field fewer soldiers than the one just before it, but not fewer than the one a
      // quarter of the campaign earlier: with 20 levels, level 5 is held against level 0 and level
      // 6 against level 1.
      EXPECT_GE(shapes[i].enemies, shapes[i - quarter].enemies) << shapes[i].name;
    }
    // A mean leaves room for a single tougher soldier: nine with 100 hit points and one with 250
    // make 1150 over 10, exactly the 115 allowed.
    const float mean = shapes[i].enemyHitPoints / static_cast<float>(shapes[i].enemies);
    EXPECT_LE(mean, 115.0f) << shapes[i].name << ": enemies are not sponges";
  }
}

// Snipers and gunners keep a post; snipers stand on height, the ridge a
// level promises among them.
TEST_F(ShippedLevels, SnipersStandOnHeightAndEveryEnemyTypeAppears) {
  int snipers = 0, gunners = 0, grenadiers = 0;
  for (const std::string& name : LevelScenes()) {
    BuiltScene scene(name);
    ASSERT_TRUE(scene.ok()) << scene.error();
    for (SoldierPost* post : scene.All<SoldierPost>()) {
      SceneObject& o = post->sceneObject();
      // Both kinds keep a SoldierPost, and BurstFire tells them apart: with it the soldier counts
      // as a gunner, without it as a sniper, who must then stand at a height of at least 3.
      if (o.GetComponent<BurstFire>()) {
        ++gunners;
      } else {
        ++snipers;
        EXPECT_GE(o.transform().position().y, 3.0f) << name << ": " << o.name() << " on the ground";
      }
    }
    grenadiers += static_cast<int>(scene.All<GrenadeThrower>().size());
  }
  // Totals over the whole campaign, so a single level may lack a type, as the first one does. Each
  // type needs at least 11.
  EXPECT_GT(snipers, 10);
  EXPECT_GT(gunners, 10);
  EXPECT_GT(grenadiers, 10);
}

}  // namespace
}  // namespace fl
