/*
 * Tests the level validator by spoiling a well-formed generated level in one way at a time and
 * comparing the problems it reports. The JSON helpers return references into the document, so a
 * case edits it in place; Check then builds the scene, validates it and destroys it again. The
 * later tests cover levels that fail to build, files that are broken or are menus, and the scenes
 * in the shipped build list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MissionFixture.h"
#include "game/mission/LevelValidator.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"

namespace fl {
namespace {

// Searches the top-level objects only; nested ones are reached through Child. An entry that takes
// its name from a template has no name here and is not found.
Json& Named(Json& doc, const std::string& name) {
  for (Json& o : doc["objects"])
    if (o.value("name", "") == name) return o;
  ADD_FAILURE() << "no object " << name;
  // Static, so the returned reference stays valid. A miss is recorded as a failure and the caller
  // carries on with this null value.
  static Json none;
  return none;
}
Json& ComponentJson(Json& object, const std::string& type) {
  for (Json& c : object["components"])
    if (c.value("type", "") == type) return c;
  ADD_FAILURE() << "no component " << type;
  static Json none;
  return none;
}
Json& Child(Json& object, const std::string& name) {
  for (Json& c : object["children"])
    if (c.value("name", "") == name) return c;
  ADD_FAILURE() << "no child " << name;
  static Json none;
  return none;
}
// Gives the enemies array of one stop, counted from 0, ready to be edited in place.
Json& WaveList(Json& doc, int stop) {
  return ComponentJson(Child(Named(doc, "PlayerWaypoints"), "Stop" + std::to_string(stop)), "EnemyWave")["enemies"];
}

class LevelValidatorTest : public ::testing::Test {
 protected:
  // The objects are built but not awakened, so the validator sees the scene as described. They are
  // destroyed before returning so that one case's objects do not mix with the next, and the
  // problems have to remain readable after that.
  std::vector<LevelProblem> Check(const Json& doc) {
    std::vector<SceneObject*> roots;
    std::string error;
    EXPECT_TRUE(SceneLoader::BuildSceneJson(doc, "level.json", &roots, &error)) << error;
    auto problems = ValidateLevel(roots);
    DestroyNow(roots);
    return problems;
  }
  static std::string Joined(const std::vector<LevelProblem>& problems) {
    std::string out;
    for (const auto& p : problems) out += FormatLevelProblem("level.json", p) + "\n";
    return out;
  }

  test::TempDir dir_;
  Engine engine_;
};

TEST_F(LevelValidatorTest, AWellFormedLevelHasNoProblems) {
  test::LevelPlan plan;
  plan.waves = {2, 3};
  plan.allies = 2;
  auto problems = Check(Json::parse(test::LevelJson(plan)));
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST_F(LevelValidatorTest, ReportsWhatWouldOtherwiseFailSilently) {
  struct Case {
    const char* name;
    std::function<void(Json&)> spoil;
    // The place must match exactly and the text only in part, and the order counts: problems at a
    // stop come before the soldiers left without a wave.
    std::vector<std::pair<std::string, std::string>> expected;  // where, a fragment of what
  };
  // Taking a soldier's slot away often gives two problems: emptying slot 1 of wave 0 reports the
  // slot and also Wave0Enemy1, now in no wave. Some edits rely on positions in LevelJson:
  // component 1 of a stop is its trigger collider, component 1 of GameUI is the GameUI component,
  // and object 2 is the player, whose entry has no name to search for.
  const Case cases[] = {
      {"an empty slot", [](Json& d) { WaveList(d, 0)[1] = nullptr; },
       {{"/PlayerWaypoints/Stop0", "wave 0 slot 1 is empty"},
        {"/Wave0Enemy1", "enemy soldier in no wave"}}},
      {"an ally in a wave", [](Json& d) { WaveList(d, 1)[0] = {{"ref", "/Ally0"}}; },
       {{"/PlayerWaypoints/Stop1", "is not an enemy (factionNum 1)"}, {"/Wave1Enemy0", "enemy soldier in no wave"}}},
      {"scenery in a wave", [](Json& d) { WaveList(d, 0)[0] = {{"ref", "/Ground"}}; },
       {{"/PlayerWaypoints/Stop0", "has no SoldierBrain"}, {"/Wave0Enemy0", "enemy soldier in no wave"}}},
      {"a hidden enemy", [](Json& d) { Named(d, "Wave0Enemy1")["active"] = false; },
       {{"/PlayerWaypoints/Stop0", "is inactive in the scene"}}},
      {"an enemy listed twice", [](Json& d) { WaveList(d, 1)[0] = {{"ref", "/Wave0Enemy0"}}; },
       {{"/PlayerWaypoints/Stop1", "listed more than once"}, {"/Wave1Enemy0", "enemy soldier in no wave"}}},
      {"an enemy in no wave", [](Json& d) { Named(d, "Wave0Enemy1")["position"] = {0, 0, 90}; WaveList(d, 0).erase(1); },
       {{"/Wave0Enemy1", "enemy soldier in no wave"}}},
      {"an ally short of stops", [](Json& d) { Named(d, "AllyRoute0")["children"].erase(1); },
       {{"/Ally0", "has 1 stop points for 2 waves"}}},
      {"a route point without its trigger",
       [](Json& d) { Child(Named(d, "PlayerWaypoints"), "Stop1")["components"].erase(1); },
       {{"/PlayerWaypoints/Stop1", "route point without its trigger"}}},
      {"a disabled trigger",
       [](Json& d) { ComponentJson(Child(Named(d, "PlayerWaypoints"), "Stop0"), "BoxCollider")["enabled"] = false; },
       {{"/PlayerWaypoints/Stop0", "route point without its trigger"}}},
      {"no player", [](Json& d) { d["objects"][2]["name"] = "Player"; }, {{"", "no active object named \"FPS Player\""}}},
      {"no heads-up display", [](Json& d) { Named(d, "GameUI")["active"] = false; },
       {{"", "no active object named \"GameUI\""}}},
      {"a GameUI object without its component", [](Json& d) { Named(d, "GameUI")["components"].erase(1); },
       {{"/GameUI", "\"GameUI\" carries no GameUI"}}},
  };
  test::LevelPlan plan;
  // Two stops, with one ally by default: removing one of the ally's stops leaves 1 for 2 waves.
  plan.waves = {2, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsed afresh, so one case's damage does not carry into the next.
    Json doc = Json::parse(test::LevelJson(plan));
    c.spoil(doc);
    auto problems = Check(doc);
    // Fatal on purpose: with a different count the loop below could index past the expected list.
    ASSERT_EQ(problems.size(), c.expected.size()) << Joined(problems);
    for (size_t i = 0; i < problems.size(); ++i) {
      EXPECT_EQ(problems[i].where, c.expected[i].first);
      EXPECT_NE(problems[i].what.find(c.expected[i].second), std::string::npos) << problems[i].what;
    }
  }
}

TEST_F(LevelValidatorTest, ALevelWithoutAResultScreenDoesNotLoadAtAll) {
  Json doc = Json::parse(test::LevelJson({}));
  // The template is a required value, so the loader refuses the scene before the validator could
  // look at it.
  ComponentJson(Named(doc, "LevelManager"), "LevelManager").erase("levelFailScreenTemplate");
  std::vector<SceneObject*> roots;
  std::string error;
  EXPECT_FALSE(SceneLoader::BuildSceneJson(doc, "level.json", &roots, &error));
  EXPECT_NE(error.find("LevelManager needs a value for 'levelFailScreenTemplate'"), std::string::npos) << error;
}

TEST_F(LevelValidatorTest, WithoutTheRouteNoWaveIsFoundAndEveryEnemyIsLoose) {
  Json doc = Json::parse(test::LevelJson({}));
  Named(doc, "PlayerWaypoints")["name"] = "Route";
  auto problems = Check(doc);
  // Only the presence of these problems is checked, not their number or order.
  const std::string all = Joined(problems);
  EXPECT_NE(all.find("no active object named \"PlayerWaypoints\""), std::string::npos) << all;
  EXPECT_NE(all.find("EnemyWave not on a point of \"PlayerWaypoints\""), std::string::npos) << all;
  EXPECT_NE(all.find("/Wave0Enemy1: enemy soldier in no wave"), std::string::npos) << all;
}

TEST_F(LevelValidatorTest, FilesThatDoNotBuildAndMenusAreToldApart) {
  const auto bad = dir_.Path() / "Broken.json";
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // file is read.
  std::ofstream(bad) << "{\"objects\": [";
  const auto menu = dir_.Path() / "Menu.json";
  std::ofstream(menu) << R"({"objects": [{"name": "Title"}]})";

  // Starts true, so the false expected below must have been written by the validator.
  bool isLevel = true;
  auto problems = ValidateLevelFile(bad.string(), &isLevel);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].what.find("not valid JSON"), std::string::npos) << problems[0].what;

  // Given the flag, a scene that is no level yields no problems and clears it; without the flag
  // the same file is judged as a level.
  EXPECT_TRUE(ValidateLevelFile(menu.string(), &isLevel).empty());
  EXPECT_FALSE(isLevel);
  // Asked about as a level, a menu lacks everything.
  EXPECT_FALSE(ValidateLevelFile(menu.string()).empty());
  EXPECT_EQ(SceneObject::ObjectCount(), 0u) << "nothing built is left behind";
}

TEST_F(LevelValidatorTest, EveryShippedLevelPasses) {
  std::string error;
  ASSERT_TRUE(SceneManager::ReadBuildList(&error)) << error;
  int levels = 0;
  for (const std::string& scene : SceneManager::BuildList()) {
    const std::string file = (std::filesystem::path(FL_ASSETS_DIR) / "scenes" / (scene + ".json")).string();
    bool isLevel = false;
    // The build list holds menus as well. Passing the flag lets them through with no problems, and
    // only real levels are counted.
    auto problems = ValidateLevelFile(file, &isLevel);
    levels += isLevel ? 1 : 0;
    std::string all;
    for (const auto& p : problems) all += FormatLevelProblem(file, p) + "\n";
    // Not fatal, so one run reports the problems of every scene that has them.
    EXPECT_TRUE(problems.empty()) << all;
  }
  // The count goes into the test report only; no expectation depends on it.
  RecordProperty("levels", levels);
}

}  // namespace
}  // namespace fl
