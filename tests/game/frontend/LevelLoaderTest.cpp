/*
 * Checks how LevelLoader turns level numbers into scenes and records progress in Prefs. A level's
 * index is the build index of its scene minus firstLevelIndex, so with 4 as the first, build index
 * 5 is level 1. Scene changes asked for through the loader happen at the end of a frame, so tests
 * look at the old scene first, run a frame, then look at the new one. The rest covers the loading
 * screen and its tips, singletons that outlive scene loads, and the real first scene with its
 * templates.
 */
#include <gtest/gtest.h>

#include <set>

#include "FrontendFixture.h"
#include "game/data/Prefs.h"
#include "game/frontend/LevelLoader.h"
#include "game/frontend/LoadingScreen.h"
#include "game/frontend/LoadingScreenManager.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "game/services/AdsManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Text.h"

namespace fl {
namespace {

// The fixture's build list: Boot, MainMenu, LevelSelection, WeaponSelection,
// then Level01..Level03 at build indices 4..6 (firstLevelIndex 4, 3 levels).
class LevelLoaderTest : public test::FrontendTest {
 protected:
  // This accessor and the next dereference the singletons, so Boot must have run before either is
  // used.
  LevelLoader& Loader() { return *LevelLoader::Instance(); }
  Prefs& ThePrefs() { return *Prefs::Instance(); }

  // Replaces the scene now, as the end of a frame would.
  void Enter(const std::string& scene) {
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(scene, &error)) << error;
  }
};

TEST_F(LevelLoaderTest, CurrentLevelIsTheEndOfTheUnbrokenRunFromLevelZero) {
  Boot();
  struct Case {
    int totalLevels;
    std::set<int> unlocked;
    int current, unlockedCount;
    bool every;
  };
  // In the first case the run 0, 1 breaks at 2, so the current level is 1 although three levels
  // are unlocked. With level 0 locked there is no run and the answer falls back to 0. With no
  // levels at all, "every level" holds because none is locked.
  const Case cases[] = {
      {5, {0, 1, 3}, 1, 3, false},     // a level unlocked behind a locked one does not count
      {5, {0}, 0, 1, false},
      {5, {1, 2}, 0, 2, false},        // level 0 locked
      {5, {0, 1, 2, 3, 4}, 4, 5, true},
      {5, {0, 1, 2, 3, 4, 7}, 4, 5, true},  // keys past the catalogue are not counted
      {0, {0, 1}, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "total " << c.totalLevels << ", case current " << c.current);
    Loader().totalLevels = c.totalLevels;
    // Writes all eight flags in every case, so nothing unlocked by an earlier case remains.
    for (int i = 0; i < 8; ++i) ThePrefs().SetLevelUnlockStatus(i, c.unlocked.count(i) > 0);
    EXPECT_EQ(Loader().GetCurrentLevel(), c.current);
    EXPECT_EQ(Loader().LevelsUnlocked(), c.unlockedCount);
    EXPECT_EQ(Loader().IsEveryLevelUnlocked(), c.every);
    EXPECT_EQ(Loader().IsLevelUnlocked(3), c.unlocked.count(3) > 0);
  }
}

TEST_F(LevelLoaderTest, ClearingTheLastLevelMarksItAndUnlocksNothing) {
  Boot();
  Enter("Level03");  // build index 6: level 2, the last
  // 6 - 4 = 2. The next level would be 3, which equals the number of levels and is therefore out
  // of range.
  ASSERT_EQ(Loader().GetLevelIdx(), 2);
  Loader().ClearCurrentLevel();
  Loader().UnlockNextLevel();
  EXPECT_TRUE(ThePrefs().IsLevelCleared(2));
  EXPECT_EQ(Loader().LevelsCleared(), 1);
  // Looks for the key itself, because IsLevelUnlocked would also be false for a stored 0.
  EXPECT_FALSE(store_->HasKey("IsUnlockedLevelNumber3"));
  EXPECT_FALSE(ThePrefs().IsLevelUnlocked(3));
}

TEST_F(LevelLoaderTest, ALevelPlayedDirectlyRecordsItsOwnIndex) {
  Boot();
  // Build index 5 gives level 1, so level 1 is cleared and level 2 unlocked. Level 0 staying
  // uncleared shows that the index comes from the active scene and not from an earlier request.
  Enter("Level02");  // not reached through LoadLevel
  Loader().ClearCurrentLevel();
  Loader().UnlockNextLevel();
  EXPECT_TRUE(ThePrefs().IsLevelCleared(1));
  EXPECT_TRUE(ThePrefs().IsLevelUnlocked(2));
  EXPECT_FALSE(ThePrefs().IsLevelCleared(0));
}

TEST_F(LevelLoaderTest, RequestsOutsideTheLevelsWriteNothing) {
  Boot();
  // Taken after Boot, so that whatever starting up stores is not counted as a change.
  const auto before = Stored();
  // The valid indices are 0 to 2, so 3 is the first one past the end.
  for (int idx : {-1, 3, 4, 100}) {
    Loader().UnlockLevel(idx);
    Loader().ClearLevel(idx);
  }
  // From menu scenes the active scene's level index is negative.
  for (const char* menu : {"MainMenu", "LevelSelection"}) {
    // MainMenu has build index 1 and LevelSelection 2, which give levels -3 and -2; the "next"
    // levels, -2 and -1, are still out of range.
    Enter(menu);
    Loader().ClearCurrentLevel();
    Loader().UnlockNextLevel();
  }
  EXPECT_EQ(Stored(), before);

  // The bulk calls must stop at the last level too, so no key for level 3 may appear.
  Loader().UnlockAllLevels();
  Loader().ClearAllLevels();
  EXPECT_TRUE(Loader().IsEveryLevelUnlocked());
  EXPECT_EQ(Loader().LevelsCleared(), 3);
  EXPECT_FALSE(store_->HasKey("IsUnlockedLevelNumber3"));
  EXPECT_FALSE(store_->HasKey("IsClearedLevelNumber3"));
}

TEST_F(LevelLoaderTest, MenuChangesTakeEffectAfterTheFrameWithoutALoadingScreen) {
  Boot();
  Frames(1);
  // Pairs a member function of the loader with the scene it should lead to.
  const struct {
    void (LevelLoader::*go)();
    const char* scene;
  } moves[] = {{&LevelLoader::GoToMainMenu, "MainMenu"},
               {&LevelLoader::GoToLevelSelection, "LevelSelection"},
               {&LevelLoader::GoToWeaponSelection, "WeaponSelection"}};
  for (const auto& m : moves) {
    SCOPED_TRACE(m.scene);
    (Loader().*m.go)();
    // The rest of the handler still runs in the scene being left.
    EXPECT_NE(SceneManager::ActiveSceneName(), m.scene);
    EXPECT_EQ(CountObjects("LoadingScreen"), 0);
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), m.scene);
    // Exactly one marker shows that the scene was loaded once and that its objects are there.
    EXPECT_EQ(CountObjects(std::string(m.scene) + "Marker"), 1);
  }
}

TEST_F(LevelLoaderTest, ALevelLoadsByIndexBehindTheLoadingScreenWithANewTip) {
  Boot();
  Frames(1);
  LoadingScreenManager& loading = *LoadingScreenManager::Instance();
  loading.randomTipIdx = -7;  // any draw replaces it

  Loader().LoadLevel(1);
  // The overlay exists as soon as the call returns, while the old scene is still active, so it
  // covers the wait.
  SceneObject* overlay = SceneObject::Find("LoadingScreen");
  ASSERT_NE(overlay, nullptr);
  ASSERT_GE(loading.randomTipIdx, 0);
  // Five tips make 0 to 4 the valid draws; the index is used on the list directly below.
  ASSERT_LT(loading.randomTipIdx, 5);
  EXPECT_EQ(overlay->GetComponent<LoadingScreen>()->tipsTxt->text, loading.tips[loading.randomTipIdx]);

  Frames(1);
  // Level 1 is build index 4 + 1 = 5, the scene named Level02.
  EXPECT_EQ(SceneManager::ActiveSceneName(), "Level02");
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), 5);
  EXPECT_EQ(Loader().GetLevelIdx(), 1);
  // The overlay belonged to the scene that was left.
  EXPECT_EQ(CountObjects("LoadingScreen"), 0);
}

TEST_F(LevelLoaderTest, RestartReloadsTheSameLevelBehindAFreshlyDrawnTip) {
  Boot();
  Loader().LoadLevel(2);
  Frames(1);
  ASSERT_EQ(SceneManager::ActiveSceneName(), "Level03");
  LoadingScreenManager& loading = *LoadingScreenManager::Instance();

  std::set<int> drawn;
  // Two draws in a row may give the same tip, so a single restart would prove nothing; over
  // twelve, more than one tip must appear.
  for (int i = 0; i < 12; ++i) {
    SceneObject* marker = SceneObject::Find("Level03Marker");
    ASSERT_NE(marker, nullptr);
    // Turns false once its object is destroyed, which the raw marker pointer cannot show. The
    // marker is looked up again on each pass because the reload replaces it.
    Ref<SceneObject> before(marker);
    Loader().RestartLevel();
    SceneObject* overlay = SceneObject::Find("LoadingScreen");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->GetComponent<LoadingScreen>()->tipsTxt->text, loading.tips[loading.randomTipIdx]);
    drawn.insert(loading.randomTipIdx);
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Level03");
    EXPECT_FALSE(before) << "the level is built again from scratch";
  }
  EXPECT_GT(drawn.size(), 1u) << "each restart draws its tip anew";
}

TEST_F(LevelLoaderTest, NavigationLeavesTheTimeScaleAsItFindsIt) {
  Boot();
  Loader().LoadLevel(0);
  Frames(1);
  Time::SetTimeScale(0);  // the pause panel froze the level
  Loader().GoToMainMenu();
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
  // The scene changed with time frozen and time is still frozen, so whoever leaves a paused level
  // has to restore the scale itself.
  EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(LevelLoaderTest, SingletonsSurviveLoadsAndALaterCopyRemovesItself) {
  Boot();
  Frames(1);
  LevelLoader* loader = LevelLoader::Instance();
  LoadingScreenManager* loading = LoadingScreenManager::Instance();
  PopupManager* popups = PopupManager::Instance();
  AudioManager* audio = AudioManager::Instance();
  AdsManager* ads = AdsManager::_instance();
  ASSERT_TRUE(loader && loading && popups && audio && ads);
  ASSERT_EQ(Ads().JournalCount("initialize"), 1u);

  loader->GoToMainMenu();
  Frames(1);
  // Loads at the end of a frame, so the first frame brings in the copies and the second leaves
  // them time to go before the checks.
  SceneManager::LoadScene("Boot");  // a second set of singletons arrives
  Frames(2);
  EXPECT_EQ(LevelLoader::Instance(), loader);
  EXPECT_EQ(LoadingScreenManager::Instance(), loading);
  EXPECT_EQ(PopupManager::Instance(), popups);
  EXPECT_EQ(AudioManager::Instance(), audio);
  // The ads manager under the removed copy never set anything up.
  EXPECT_EQ(AdsManager::_instance(), ads);
  // A second "initialize" in the journal would mean that the copy had set up ads before it was
  // removed.
  EXPECT_EQ(Ads().JournalCount("initialize"), 1u);
  for (const char* name : {"LevelLoader", "LoadingScreenManager", "PopupManager", "AudioManager"})
    EXPECT_EQ(CountObjects(name), 1) << name;
}

}  // namespace
}  // namespace fl

namespace fl {
namespace {

// The shipped first scene, as the app starts it.
TEST(ShippedFirstSceneTest, HoldsEverySingletonOfTheFrontEnd) {
  // Declared in the order of their dependence: the store lies in dir and is made current last, so
  // the reverse destruction releases it before it closes.
  test::TempDir dir;
  auto store = PreferenceStore::Open(dir.Path() / "prefs.sqlite");
  Engine engine(EngineOptions{});
  ScopedPreferenceStore current(store.get());
  // Set before the first scene loads, so that the music starting there plays on the fake backend.
  NullAudioBackend::Use(engine);
  std::string error;
  // Must come before BuildList() is used, because front() on an empty list is undefined.
  ASSERT_TRUE(SceneManager::ReadBuildList(&error)) << error;
  ASSERT_TRUE(SceneManager::LoadSceneNow(SceneManager::BuildList().front(), &error)) << error;
  engine.RunFrames(2);
  ASSERT_NE(LevelLoader::Instance(), nullptr);
  ASSERT_NE(LoadingScreenManager::Instance(), nullptr);
  ASSERT_NE(PopupManager::Instance(), nullptr);
  ASSERT_NE(AudioManager::Instance(), nullptr);
  ASSERT_NE(AdsManager::_instance(), nullptr);
  EXPECT_FALSE(LoadingScreenManager::Instance()->tips.empty());
  EXPECT_TRUE(AudioManager::Instance()->musicSource->isPlaying());

  // The shipped templates fill in.
  LoadingScreenManager::Instance()->ShowLoadingScreenFor(1);
  EXPECT_EQ(SceneObject::Find("TipsTxt")->GetComponent<Text>()->text, LoadingScreenManager::Instance()->tips[0]);
  PopupManager::Instance()->ShowPopup("Heading", "Message", "OK", "", [] {}, nullptr, nullptr);
  EXPECT_TRUE(PopupManager::Instance()->IsPopupVisible());
  EXPECT_EQ(SceneObject::Find("PositiveBtnTxt")->GetComponent<Text>()->text, "OK");
  // With no second label or handler given, the popup must appear without its negative button.
  EXPECT_EQ(SceneObject::Find("NegativeBtn"), nullptr);
}

}  // namespace
}  // namespace fl
