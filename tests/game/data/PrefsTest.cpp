/*
 * Runs the Prefs component over a real preference store in a temporary folder and checks both what
 * its getters answer and which rows its setters leave behind. A test usually builds Prefs from a
 * small scene JSON, which sets its defaults and counts a launch, then reads through Prefs and
 * compares with the store. Since the getters go to the current store at each call, a test may
 * write to the store directly or swap it and see the effect at once. Later tests cover the single
 * instance across scene loads, and writes the store refuses.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/data/Prefs.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "platform/prefs/PreferenceService.h"
#include "support/FileSizeCap.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an ofstream does not make directories; folders that
// already exist are accepted, so several files can share one. The stream is a temporary, closed at
// the end of its statement, so the text is on disk before a scene is loaded from it.
void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Splices the arguments into the JSON without escaping, so a name must not contain quotes or
// backslashes. std::to_string writes six decimals: 0.75f becomes 0.750000.
std::string PrefsScene(const std::string& objectName, const std::string& defaultWeapon, float defaultSensi) {
  return R"({"objects": [{"name": ")" + objectName + R"(", "components": [{"type": "Prefs", "defaultWeapon": ")" +
         defaultWeapon + R"(", "defaultSensi": )" + std::to_string(defaultSensi) + "}]}]}";
}

// A fresh store in a temporary data folder, made current, and an engine whose
// assets root is a scratch folder for scene files.
class PrefsTest : public ::testing::Test {
 protected:
  // Called from the initializer of engine_, so it may use only members declared before that one,
  // here dir_.
  EngineOptions Options() {
    EngineOptions o;
    o.assetsRoot = dir_.Path() / "assets";
    o.seed = 7;
    return o;
  }

  // Builds the object from JSON and then awakens it; by the return Prefs::Instance() is set and
  // the launch is counted, with no engine frame run. The pointer belongs to the scene object and
  // dies with it. A failed build is recorded as a test failure, and with no root the result is
  // null.
  Prefs* StartPrefs(const std::string& defaultWeapon = "Carbine", float defaultSensi = 0.75f) {
    std::vector<SceneObject*> roots;
    std::string error;
    Json doc = Json::parse(PrefsScene("Prefs", defaultWeapon, defaultSensi));
    EXPECT_TRUE(SceneLoader::BuildSceneJson(doc, "prefs.json", &roots, &error)) << error;
    SceneLoader::Awaken(roots);
    return roots.empty() ? nullptr : roots[0]->GetComponent<Prefs>();
  }

  // Snapshots every row as "type:value", such as "int:1250", so a number saved as a string would
  // not compare equal. The map sorts by key, which makes the order of the rows in the store
  // irrelevant.
  std::map<std::string, std::string> Stored() const {
    std::map<std::string, std::string> out;
    for (const auto& e : store_->All()) out[e.key] = e.type + ":" + e.value;
    return out;
  }

  // The order of these members matters. The store and the engine options take their paths from
  // dir_, so it comes first; destruction runs backwards, so the store stops being current and the
  // engine goes away before the store closes, and the folder goes last.
  test::TempDir dir_;
  std::unique_ptr<PreferenceStore> store_ = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  Engine engine_{Options()};
  ScopedPreferenceStore current_{store_.get()};
};

TEST_F(PrefsTest, AFreshInstallationReadsTheDefaultsAndCountsOneLaunch) {
  Prefs* prefs = StartPrefs("Carbine", 0.75f);
  ASSERT_NE(prefs, nullptr);
  EXPECT_EQ(Prefs::Instance(), prefs);

  EXPECT_TRUE(prefs->IsLevelUnlocked(0));
  // With nothing stored, level 0 is the exception that reads as unlocked. The -1 shows that a
  // negative number is not clamped to level 0.
  for (int level : {1, 2, 4, 12, -1}) EXPECT_FALSE(prefs->IsLevelUnlocked(level)) << level;
  for (int level : {0, 1, 4}) EXPECT_FALSE(prefs->IsLevelCleared(level)) << level;
  EXPECT_TRUE(prefs->HasWeapon("Carbine"));
  EXPECT_FALSE(prefs->HasWeapon("SMG"));
  EXPECT_FALSE(prefs->HasWeapon(""));
  EXPECT_EQ(prefs->SelectedWeapon(), "Carbine");
  EXPECT_EQ(prefs->CurrentCash(), 0);
  EXPECT_TRUE(prefs->IsSoundOn());
  EXPECT_TRUE(prefs->IsMusicOn());
  EXPECT_FLOAT_EQ(prefs->AimSensitivity(), 0.75f);
  EXPECT_FALSE(prefs->IsStartPopupShown());
  EXPECT_FALSE(prefs->IsGameEndPopupShown());
  // The stored count is missing and taken as 0, and this start adds 1.
  EXPECT_EQ(prefs->LaunchCounter(), 1);
  EXPECT_EQ(prefs->TotalGames(), 0);
  EXPECT_EQ(prefs->BestHeadshots(), 0);

  // Reading never writes a default back: the counter is all there is.
  EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{"LaunchCounter", "int:1"}}));
}

// A saved value is found only by the exact text of its key, so a renamed key would make existing
// installations read defaults again. Three of these are stems that get a level number or weapon
// name appended: "IsUnlockedLevelNumber" and 3 give "IsUnlockedLevelNumber3".
TEST_F(PrefsTest, KeyNamesAreFixed) {
  Prefs* prefs = StartPrefs();
  const std::vector<std::pair<const std::string*, const char*>> keys = {
      {&prefs->k_levelNumber, "IsUnlockedLevelNumber"},  {&prefs->k_levelCleared, "IsClearedLevelNumber"},
      {&prefs->k_hasWeapon, "HasWeaponNumber"},          {&prefs->k_selectedWeapon, "SelectedWeapon"},
      {&prefs->k_cash, "Cash"},                          {&prefs->k_soundState, "SoundState"},
      {&prefs->k_musicState, "MusicState"},              {&prefs->k_startPopupShown, "StartPopupShown"},
      {&prefs->k_gameEndPopupShown, "GameEndPopupShown"}, {&prefs->k_aimSensitivity, "AimSensitivity"},
      {&prefs->k_launchCounter, "LaunchCounter"},        {&prefs->k_totalGames, "TotalGames"},
      {&prefs->k_totalKills, "TotalKills"},              {&prefs->k_bestKills, "BestKills"},
      {&prefs->k_totalHeadshots, "TotalHeadshots"},      {&prefs->k_bestHeadshots, "BestHeadshots"},
  };
  for (const auto& [field, key] : keys) EXPECT_EQ(*field, key);
}

// Every boolean, read back from each stored integer: only exactly 1 is true.
TEST_F(PrefsTest, ABooleanIsTrueOnlyWhenItHoldsExactlyOne) {
  Prefs* prefs = StartPrefs("Carbine");
  // Ties a full key to the getter that should read it. The lambdas capture the local prefs by
  // reference, so the list must not outlive the test body.
  struct BoolKey {
    const char* key;
    std::function<bool()> read;
  };
  // Mixes getters that default to true (sound, music, level 0, the default weapon) with ones that
  // default to false, so neither default can hide a wrong reading of the stored integer.
  const std::vector<BoolKey> keys = {
      {"SoundState", [&] { return prefs->IsSoundOn(); }},
      {"MusicState", [&] { return prefs->IsMusicOn(); }},
      {"StartPopupShown", [&] { return prefs->IsStartPopupShown(); }},
      {"GameEndPopupShown", [&] { return prefs->IsGameEndPopupShown(); }},
      {"IsUnlockedLevelNumber0", [&] { return prefs->IsLevelUnlocked(0); }},
      {"IsUnlockedLevelNumber3", [&] { return prefs->IsLevelUnlocked(3); }},
      {"IsClearedLevelNumber3", [&] { return prefs->IsLevelCleared(3); }},
      {"HasWeaponNumberCarbine", [&] { return prefs->HasWeapon("Carbine"); }},
      {"HasWeaponNumberSniper", [&] { return prefs->HasWeapon("Sniper"); }},
  };
  for (const BoolKey& k : keys) {
    // Each write replaces the one before, so a getter that remembered the leading 1 would fail at
    // 0. A plain nonzero test would fail at 2.
    for (int32_t stored : {1, 0, 2, -1, INT32_MAX}) {
      store_->SetInt(k.key, stored);
      EXPECT_EQ(k.read(), stored == 1) << k.key << " holding " << stored;
    }
  }
}

// Twelve setter calls plus the launch counted at start must give exactly thirteen rows. Comparing
// the whole map also catches a setter that writes an extra key or touches another's.
TEST_F(PrefsTest, WritesStoreOneOrZeroUnderComposedKeys) {
  Prefs* prefs = StartPrefs("Carbine");
  prefs->SetIsSoundOn(false);
  prefs->SetIsMusicOn(true);
  prefs->SetIsStartPopupShown(true);
  prefs->SetIsGameEndPopupShown(false);
  prefs->SetLevelUnlockStatus(12, true);
  // Prefs composes the key from whatever number it gets, here "IsUnlockedLevelNumber-1". Keeping
  // indices within the real levels is the job of LevelLoader.
  prefs->SetLevelUnlockStatus(-1, false);
  prefs->MarkLevelClear(3);
  prefs->SetHasWeaponStatus("AssaultRifle", true);
  // Taking away the default weapon needs an explicit 0, because a missing key would read as owned.
  prefs->SetHasWeaponStatus("Carbine", false);
  prefs->SetSelectedWeapon("AssaultRifle");
  prefs->SetAimSensitivity(1.5f);
  prefs->SetCurrentCash(1250);

  const std::map<std::string, std::string> want = {
      {"AimSensitivity", "float:1.5"},
      {"Cash", "int:1250"},
      {"GameEndPopupShown", "int:0"},
      {"HasWeaponNumberAssaultRifle", "int:1"},
      {"HasWeaponNumberCarbine", "int:0"},
      {"IsClearedLevelNumber3", "int:1"},
      {"IsUnlockedLevelNumber-1", "int:0"},
      {"IsUnlockedLevelNumber12", "int:1"},
      {"LaunchCounter", "int:1"},
      {"MusicState", "int:1"},
      {"SelectedWeapon", "string:AssaultRifle"},
      {"SoundState", "int:0"},
      {"StartPopupShown", "int:1"},
  };
  EXPECT_EQ(Stored(), want);
  EXPECT_TRUE(prefs->IsLevelUnlocked(12));
  EXPECT_FALSE(prefs->IsLevelUnlocked(1));   // "…1" is not a prefix match of "…12"
  EXPECT_TRUE(prefs->IsLevelCleared(3));
  // The same check for the cleared stem: 30 begins with the stored 3 but is a key of its own.
  EXPECT_FALSE(prefs->IsLevelCleared(30));
}

// The comparison is strict and the result tells whether a row was written. From nothing (0), 2 is
// stored; 1 and an equal 2 are refused and leave 2; 3 then replaces it.
TEST_F(PrefsTest, ALevelsStarsAreStoredOnlyWhenTheyBeatTheBestSoFar) {
  Prefs* prefs = StartPrefs("Carbine");
  EXPECT_EQ(prefs->LevelStars(4), 0);
  EXPECT_TRUE(prefs->RecordLevelStars(4, 2));
  EXPECT_FALSE(prefs->RecordLevelStars(4, 1));
  EXPECT_FALSE(prefs->RecordLevelStars(4, 2));
  EXPECT_EQ(prefs->LevelStars(4), 2);
  EXPECT_TRUE(prefs->RecordLevelStars(4, 3));
  EXPECT_EQ(Stored().at("LevelStars4"), "int:3");
  EXPECT_EQ(prefs->LevelStars(14), 0) << "per level";
}

// Every value written here differs from its default and is one that could be mistaken for "not
// set", so a getter must decide by whether the key exists and not by what it holds.
TEST_F(PrefsTest, AStoredValueAlwaysBeatsTheDefault) {
  Prefs* prefs = StartPrefs("Carbine", 0.75f);
  prefs->SetHasWeaponStatus("Carbine", false);
  EXPECT_FALSE(prefs->HasWeapon("Carbine"));
  prefs->SetLevelUnlockStatus(0, false);
  EXPECT_FALSE(prefs->IsLevelUnlocked(0));
  prefs->SetIsSoundOn(false);
  EXPECT_FALSE(prefs->IsSoundOn());
  // A getter that took zero for a missing value would answer 0.75 here.
  prefs->SetAimSensitivity(0.0f);
  EXPECT_FLOAT_EQ(prefs->AimSensitivity(), 0.0f);
  prefs->SetSelectedWeapon("");
  EXPECT_EQ(prefs->SelectedWeapon(), "");
}

// Covers both ways of owning a weapon: the comparison with the default name, where case and a
// trailing space count, and the composed key, where "sniper" and "Sniper" are separate rows.
TEST_F(PrefsTest, WeaponNamesCompareCaseSensitively) {
  Prefs* prefs = StartPrefs("Carbine");
  EXPECT_FALSE(prefs->HasWeapon("carbine"));
  EXPECT_FALSE(prefs->HasWeapon("CARBINE"));
  EXPECT_FALSE(prefs->HasWeapon("Carbine "));
  prefs->SetHasWeaponStatus("sniper", true);
  EXPECT_FALSE(prefs->HasWeapon("Sniper"));
  EXPECT_TRUE(prefs->HasWeapon("sniper"));
}

// An empty list is satisfied, since no name in it is missing. The unowned SMG is tried in last and
// in first place, so a check that looks at one end of the list only would fail.
TEST_F(PrefsTest, HasAllWeaponsNeedsEveryNameOwned) {
  Prefs* prefs = StartPrefs("Carbine");
  EXPECT_TRUE(prefs->HasAllWeapons({}));
  EXPECT_TRUE(prefs->HasAllWeapons({"Carbine"}));
  EXPECT_FALSE(prefs->HasAllWeapons({"Carbine", "SMG"}));
  EXPECT_FALSE(prefs->HasAllWeapons({"SMG", "Carbine"}));
  // SMG is now owned through a stored 1 and Carbine still through the default; both kinds must
  // count within one call.
  prefs->SetHasWeaponStatus("SMG", true);
  EXPECT_TRUE(prefs->HasAllWeapons({"SMG", "Carbine"}));
}

TEST_F(PrefsTest, IntegersGoThroughUnchanged) {
  Prefs* prefs = StartPrefs();
  // Ties a key to its getter and setter, so one loop can check both directions against the store.
  struct IntSlot {
    const char* key;
    std::function<int32_t()> read;
    std::function<void(int32_t)> write;
  };
  const std::vector<IntSlot> slots = {
      {"Cash", [&] { return prefs->CurrentCash(); }, [&](int32_t v) { prefs->SetCurrentCash(v); }},
      {"TotalGames", [&] { return prefs->TotalGames(); }, [&](int32_t v) { prefs->SetTotalGames(v); }},
      {"TotalKills", [&] { return prefs->TotalKills(); }, [&](int32_t v) { prefs->SetTotalKills(v); }},
      {"BestKills", [&] { return prefs->BestKills(); }, [&](int32_t v) { prefs->SetBestKills(v); }},
      {"TotalHeadshots", [&] { return prefs->TotalHeadshots(); }, [&](int32_t v) { prefs->SetTotalHeadshots(v); }},
      {"BestHeadshots", [&] { return prefs->BestHeadshots(); }, [&](int32_t v) { prefs->SetBestHeadshots(v); }},
      {"LaunchCounter", [&] { return prefs->LaunchCounter(); }, [&](int32_t v) { prefs->SetLaunchCounter(v); }},
  };
  for (const IntSlot& s : slots) {
    // The sequence goes down as well as up, so it shows that nothing is clamped or summed. The
    // setters for the best scores also overwrite a higher value, INT32_MIN after 37; unlike
    // RecordLevelStars they do not compare.
    for (int32_t v : {-500, 0, 37, INT32_MIN, INT32_MAX}) {
      s.write(v);
      EXPECT_EQ(s.read(), v) << s.key;
      // The fallback 12345 is none of the written values, so a missing or differently typed key
      // cannot pass as a match.
      EXPECT_EQ(store_->GetInt(s.key, 12345), v) << s.key;
    }
  }
}

// Prefs keeps no copy: what another writer puts under a key is the next read.
TEST_F(PrefsTest, ReadsSeeValuesWrittenDirectlyToTheStore) {
  Prefs* prefs = StartPrefs("Carbine", 0.75f);
  EXPECT_EQ(prefs->CurrentCash(), 0);
  store_->SetInt("Cash", prefs->CurrentCash() + 200);
  EXPECT_EQ(prefs->CurrentCash(), 200);
  store_->SetString("SelectedWeapon", "Sniper");
  EXPECT_EQ(prefs->SelectedWeapon(), "Sniper");
  store_->SetFloat("AimSensitivity", 2.25f);
  EXPECT_FLOAT_EQ(prefs->AimSensitivity(), 2.25f);
  // A key held with another type reads the default.
  store_->SetString("Cash", "a lot");
  EXPECT_EQ(prefs->CurrentCash(), 0);
}

TEST_F(PrefsTest, TheLaunchCounterAddsOneToWhatIsStored) {
  // Must be stored before StartPrefs, because the counter is raised while Prefs starts.
  store_->SetInt("LaunchCounter", 41);
  Prefs* prefs = StartPrefs();
  EXPECT_EQ(prefs->LaunchCounter(), 42);
}

// The copy carries other defaults (Sniper, 3) so that a takeover would show. It must leave the
// first instance, its fields and the launch count alone, and remove its own object without
// touching "Level Stuff", which arrived in the same scene.
TEST_F(PrefsTest, ASecondPrefsArrivingWithALaterSceneRemovesItself) {
  WriteFile(dir_.Path() / "assets/scenes/First.json", PrefsScene("Prefs", "Carbine", 0.75f));
  WriteFile(dir_.Path() / "assets/scenes/Second.json",
            R"({"objects": [{"name": "Level Stuff"},
                {"name": "Prefs Copy", "components": [{"type": "Prefs", "defaultWeapon": "Sniper", "defaultSensi": 3}]}]})");
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("First", &error)) << error;
  Prefs* first = Prefs::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->LaunchCounter(), 1);
  engine_.Frame();

  ASSERT_TRUE(SceneManager::LoadSceneNow("Second", &error)) << error;
  engine_.Frame();
  EXPECT_EQ(Prefs::Instance(), first);
  EXPECT_EQ(Prefs::Instance()->defaultWeapon, "Carbine");
  // Still 1: the copy gave way without counting a launch.
  EXPECT_EQ(store_->GetInt("LaunchCounter", -1), 1);
  EXPECT_EQ(SceneObject::Find("Prefs Copy"), nullptr);
  EXPECT_NE(SceneObject::Find("Prefs"), nullptr);  // survived the load
  EXPECT_NE(SceneObject::Find("Level Stuff"), nullptr);
  EXPECT_EQ(FindAll<Prefs>().size(), 1u);
}

TEST_F(PrefsTest, TheInstanceIsReleasedWithItsObject) {
  Prefs* prefs = StartPrefs();
  ASSERT_EQ(Prefs::Instance(), prefs);
  // Destroys the whole object that carries the component. After the next frame prefs dangles and
  // must not be used.
  Destroy(&prefs->sceneObject());
  engine_.Frame();
  EXPECT_EQ(Prefs::Instance(), nullptr);
  // The next Prefs is a new first one and counts a launch of its own.
  Prefs* next = StartPrefs();
  EXPECT_EQ(Prefs::Instance(), next);
  // The store outlived the first Prefs, so its 1 is still there and the second start makes it 2.
  EXPECT_EQ(next->LaunchCounter(), 2);
}

TEST_F(PrefsTest, ARefusedWriteComesOutOfTheOperation) {
  Prefs* prefs = StartPrefs("Carbine");
  prefs->SetSelectedWeapon("SMG");
  {
    // The cap is 256 KiB and the value is 4 MiB, sixteen times as much, so the write cannot fit.
    // The inner scope lifts the cap before the value is read back, and the earlier "SMG" must have
    // survived the failed write.
    test::FileSizeCap cap(256 * 1024);
    EXPECT_THROW(prefs->SetSelectedWeapon(std::string(4 * 1024 * 1024, 'x')), PreferenceStoreError);
  }
  EXPECT_EQ(prefs->SelectedWeapon(), "SMG");
}

TEST_F(PrefsTest, WithoutAnOpenStoreReadsGiveDefaultsAndWritesAreRefused) {
  Prefs* prefs = StartPrefs("Carbine", 0.75f);
  // Replaces the current store with none for the rest of the test. Prefs was started with a store
  // and still notices, because it looks the store up at each call.
  ScopedPreferenceStore none(nullptr);
  EXPECT_EQ(prefs->SelectedWeapon(), "Carbine");
  EXPECT_FLOAT_EQ(prefs->AimSensitivity(), 0.75f);
  EXPECT_TRUE(prefs->IsLevelUnlocked(0));
  EXPECT_EQ(prefs->CurrentCash(), 0);
  EXPECT_THROW(prefs->SetCurrentCash(10), PreferenceStoreError);
  EXPECT_THROW(prefs->MarkLevelClear(0), PreferenceStoreError);
  EXPECT_THROW(prefs->SetAimSensitivity(1.0f), PreferenceStoreError);
}

}  // namespace
}  // namespace fl
