// The catalogues the game ships with, loaded from assets/ as the game loads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "game/data/LevelsInfo.h"
#include "game/data/Prefs.h"
#include "game/data/WeaponsInfo.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PreferenceService.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// The Prefs settings of the first scene of the build list, read from its file.
Json FirstScenePrefs() {
  Json build, scene;
  std::string error;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns Json.
  EXPECT_TRUE(SceneLoader::ReadJsonFile((Assets::Root() / "build.json").string(), &build, &error)) << error;
  std::string first = build["scenes"][0].get<std::string>();
  EXPECT_TRUE(SceneLoader::ReadJsonFile((Assets::Root() / "scenes" / (first + ".json")).string(), &scene, &error))
      << error;
  for (const Json& object : scene["objects"])
    for (const Json& component : object.value("components", Json::array()))
      if (component.value("type", "") == "Prefs") return component;
  // Reached only when no object holds the component. The empty object returned next lets the
  // caller fail on its own check for defaultWeapon instead of on a bad read.
  ADD_FAILURE() << "the first scene '" << first << "' holds no Prefs";
  return Json::object();
}

class ShippedCatalogues : public ::testing::Test {
 protected:
  // Declared before the catalogues: members are built in order, so the engine is up when the loads
  // run, and it is destroyed after the catalogues are let go.
  Engine engine_;
  // A failed load leaves null here and does not stop the test, so a test checks the pointers it
  // uses before reading them.
  std::shared_ptr<WeaponsInfo> weapons_ = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
  std::shared_ptr<LevelsInfo> levels_ = Resources::Load<LevelsInfo>(LevelsInfo::kResourcePath);
};

TEST_F(ShippedCatalogues, WeaponsHaveTheirAssetNamesAndOneSecondary) {
  ASSERT_NE(weapons_, nullptr);
  ASSERT_GE(weapons_->weapons.size(), 6u);
  std::set<std::string> names;
  int secondaries = 0;
  for (const auto& w : weapons_->weapons) {
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->assetName(), w->weaponName);
    // The second part of insert's result is false for a name already in the set. Names must be
    // unique because the default weapon is looked up by name alone.
    EXPECT_TRUE(names.insert(w->weaponName).second) << "two weapons named " << w->weaponName;
    EXPECT_GT(w->damage, 0) << w->weaponName;
    EXPECT_GT(w->magazineSize, 0) << w->weaponName;
    EXPECT_GE(w->ammo, w->magazineSize) << w->weaponName;
    EXPECT_GT(w->inaccuracy, 0) << w->weaponName;
    EXPECT_GE(w->price, 0) << w->weaponName;
    if (w->isSecondary) {
      ++secondaries;
      EXPECT_FALSE(w->availableInShop) << "the secondary " << w->weaponName << " is for sale";
    }
  }
  EXPECT_EQ(secondaries, 1);
  ASSERT_NE(weapons_->SecondaryWeapon(), nullptr);
  EXPECT_GE(weapons_->ShopWeapons().size(), 5u);
}

TEST_F(ShippedCatalogues, TheDefaultWeaponIsAFreeShopWeapon) {
  ASSERT_NE(weapons_, nullptr);
  Json prefs = FirstScenePrefs();
  ASSERT_TRUE(prefs.contains("defaultWeapon"));
  ASSERT_TRUE(prefs.contains("defaultSensi"));
  std::string name = prefs["defaultWeapon"].get<std::string>();
  std::shared_ptr<Weapon> found;
  for (const auto& w : weapons_->weapons)
    if (w->weaponName == name && !found) found = w;
  ASSERT_NE(found, nullptr) << "default weapon " << name << " is not in the catalogue";
  EXPECT_EQ(found->price, 0);
  EXPECT_TRUE(found->availableInShop);
  EXPECT_FALSE(found->isSecondary);
}

TEST_F(ShippedCatalogues, LevelsRecommendCatalogueWeaponsInRisingPrice) {
  ASSERT_NE(levels_, nullptr);
  ASSERT_NE(weapons_, nullptr);
  ASSERT_GE(levels_->levels.size(), 5u);
  // Starts below every valid price, so level 0 passes the rising check; equal prices in a row pass
  // as well. Together with the limit of 1000 * i further down, index 0 can recommend only a free
  // weapon and index 3 one of at most 3000.
  int previousPrice = -1;
  for (size_t i = 0; i < levels_->levels.size(); ++i) {
    const auto& level = levels_->levels[i];
    ASSERT_NE(level, nullptr) << i;
    ASSERT_NE(level->recommendedWeapon, nullptr) << "level " << i;
    // Shared by reference: the very object the weapon catalogue holds.
    bool inCatalogue = false;
    for (const auto& w : weapons_->weapons) inCatalogue |= w == level->recommendedWeapon;
    EXPECT_TRUE(inCatalogue) << "level " << i;
    EXPECT_TRUE(level->recommendedWeapon->availableInShop) << "level " << i;
    EXPECT_GE(level->recommendedWeapon->price, previousPrice) << "level " << i;
    // Affordable with the pay of the levels before it alone: 1000 a clear.
    EXPECT_LE(level->recommendedWeapon->price, 1000 * static_cast<int>(i)) << "level " << i;
    previousPrice = level->recommendedWeapon->price;
    EXPECT_FALSE(level->levelObjective.empty());
    EXPECT_FALSE(level->levelName.empty()) << "level " << i;
  }
  // The last level asks for more than the free weapon.
  EXPECT_GT(previousPrice, 0);
}

TEST_F(ShippedCatalogues, ACatalogueOfAnotherTypeLoadsAsNone) {
  test::LogCapture log;
  // A real catalogue asked for as another type, a single weapon asked for as a catalogue and a
  // path with no file all give null, so one check covers the three.
  EXPECT_EQ(Resources::Load<LevelsInfo>(WeaponsInfo::kResourcePath), nullptr);
  EXPECT_EQ(Resources::Load<WeaponsInfo>("Data/Weapons/Carbine"), nullptr);
  EXPECT_EQ(Resources::Load<WeaponsInfo>("Data/Weapons/NoSuchCatalogue"), nullptr);
}

// The first scene as the app boots it: Prefs is up, and the selection on a
// fresh installation is the shipped default weapon.
TEST(ShippedFirstScene, BootsPrefsAndSelectsTheDefaultWeapon) {
  test::TempDir dir;
  auto store = PreferenceStore::Open(dir.Path() / "prefs.sqlite");
  Engine engine;
  // Made current before the scene loads, so that Prefs starts from the empty store in the
  // temporary folder. That is why the launch counter reads 1 and the selection is the default
  // weapon.
  ScopedPreferenceStore current(store.get());
  std::string error;
  ASSERT_TRUE(SceneManager::ReadBuildList(&error)) << error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(SceneManager::BuildList().front(), &error)) << error;
  engine.Frame();
  ASSERT_NE(Prefs::Instance(), nullptr);
  EXPECT_EQ(Prefs::Instance()->LaunchCounter(), 1);
  auto weapons = Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath);
  ASSERT_NE(weapons, nullptr);
  auto selected = weapons->SelectedWeapon();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->weaponName, Prefs::Instance()->defaultWeapon);
  EXPECT_TRUE(Prefs::Instance()->HasWeapon(selected->weaponName));
}

TEST(CatalogueFiles, ABadEntryNamesItsFileAndPlace) {
  test::TempDir dir;
  auto write = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((dir.Path() / rel).parent_path());
    std::ofstream(dir.Path() / rel) << text;
  };
  // One good entry and one bad one: the price of Broken is text where a number belongs. The bad
  // entry makes the whole catalogue load as null, while Carbine still loads by itself further
  // down.
  write("Resources/Data/Weapons/WeaponsInfo.json",
        R"({"type": "WeaponsInfo", "weapons": [{"asset": "Data/Weapons/Carbine"}, {"asset": "Data/Weapons/Broken"}]})");
  write("Resources/Data/Weapons/Carbine.json", R"({"type": "Weapon", "weaponName": "Carbine"})");
  write("Resources/Data/Weapons/Broken.json", R"({"type": "Weapon", "weaponName": "Broken", "price": "cheap"})");
  EngineOptions options;
  options.assetsRoot = dir.Path();
  Engine engine(options);
  test::LogCapture log;
  EXPECT_EQ(Resources::Load<WeaponsInfo>(WeaponsInfo::kResourcePath), nullptr);
  // The message gives the file and then, after the #, the path to the field inside it, so an
  // author can find the entry.
  EXPECT_TRUE(log.Contains("Broken.json#/price: expected an integer")) << (log.Lines().empty() ? "" : log.Lines()[0]);

  // An entry with only some fields keeps the authoring defaults for the rest.
  auto carbine = Resources::Load<Weapon>("Data/Weapons/Carbine");
  ASSERT_NE(carbine, nullptr);
  EXPECT_EQ(carbine->price, 0);
  EXPECT_TRUE(carbine->availableInShop);
  EXPECT_FALSE(carbine->isSecondary);
  EXPECT_EQ(carbine->weaponImage, nullptr);
}

TEST(CatalogueFiles, AWeaponReferencesItsShopPicture) {
  test::TempDir dir;
  fs::create_directories(dir.Path() / "images");
  fs::create_directories(dir.Path() / "Resources/Data/Weapons");
  {
    // Signature and the size header are all a picture needs to load.
    const unsigned char png[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0,    0,   0,   64,  0,    0,    0,    32};
    // Binary mode keeps the newline bytes as they are; in text mode Windows would write each as
    // two bytes and spoil the signature. The stream is a temporary, so the file is closed at the
    // end of the statement, before the engine reads it.
    std::ofstream(dir.Path() / "images/sniper.png", std::ios::binary).write(reinterpret_cast<const char*>(png), 24);
  }
  std::ofstream(dir.Path() / "Resources/Data/Weapons/Sniper.json")
      << R"({"type": "Weapon", "weaponName": "Sniper", "weaponImage": {"asset": "images/sniper"}})";
  EngineOptions options;
  options.assetsRoot = dir.Path();
  Engine engine(options);
  // The picture is named without its extension and from the assets root, while the weapon itself
  // is looked up below Resources.
  auto sniper = Resources::Load<Weapon>("Data/Weapons/Sniper");
  ASSERT_NE(sniper, nullptr);
  ASSERT_NE(sniper->weaponImage, nullptr);
  EXPECT_EQ(sniper->weaponImage->width(), 64);
  EXPECT_EQ(sniper->weaponImage->height(), 32);
}

TEST(CatalogueDefaults, NewEntriesStartFromTheAuthoringDefaults) {
  Weapon w;
  // A file that leaves a field out keeps the default, as the Carbine entry above shows for its
  // price, so changing a default also changes the entries that rely on it.
  EXPECT_EQ(w.weaponName, "New Weapon");
  EXPECT_EQ(w.price, 0);
  EXPECT_EQ(w.damage, 0);
  EXPECT_TRUE(w.availableInShop);
  EXPECT_FALSE(w.isSecondary);
  EXPECT_EQ(w.weaponModel, nullptr);
  Level l;
  EXPECT_EQ(l.levelObjective, "Kill all the enemies.");
  EXPECT_EQ(l.clearReward, 100);
  EXPECT_EQ(l.rewardPerHeadshot, 20);
  EXPECT_EQ(l.recommendedWeapon, nullptr);
}

}  // namespace
}  // namespace fl
