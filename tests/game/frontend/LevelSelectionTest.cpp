/*
 * Checks the level selection screen by writing preferences, opening the scene, then reading the
 * screen's fields, labels and popups after clicks. Preferences and catalogue values have to be in
 * place before the scene opens, because the opening selection, tiles, rewards and cash are worked
 * out then. OpenWith fixes the five lock states and Tiles turns the first row into a string such
 * as "NSLLL". LevelStartTest adds the price check behind the start button on top of the same
 * helpers. Frames are stepped by hand, so scene changes and click sounds take effect only once
 * Frames has run.
 */
#include <gtest/gtest.h>

#include <set>

#include "MenuFixture.h"
#include "game/data/LevelsInfo.h"
#include "game/frontend/LevelLoader.h"
#include "game/frontend/LevelSelection.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Asset.h"

namespace fl {
namespace {

class LevelSelectionTest : public test::MenuTest {
 protected:
  // Boots and unlocks exactly these levels before the scene opens.
  void OpenWith(const std::set<int>& unlocked) {
    // Booting comes first because ThePrefs() dereferences the Prefs instance, and the scene comes
    // last because it reads the lock states as it opens.
    Boot();
    // Levels missing from the set are written as locked rather than skipped, so nothing left in
    // the store by an earlier case can leak into this one.
    for (int i = 0; i < 5; ++i) ThePrefs().SetLevelUnlockStatus(i, unlocked.count(i) > 0);
    Open("LevelSelection");
  }
  static LevelSelection& Screen() { return *FindFirst<LevelSelection>(); }
  static PopupManager& Popups() { return *PopupManager::Instance(); }

  // What each button of the first row shows: 'S' selected, 'N' normal, 'L'
  // locked (and only the unlocked ones show their number).
  static std::string Tiles() {
    LevelSelection& s = Screen();
    std::string out;
    for (size_t i = 0; i < s.levelBGImgs.size() && i < LevelSelection::kLevelsPerRow; ++i) {
      const auto& sprite = s.levelBGImgs[i]->sprite;
      // The sprite is compared with the screen's own three pictures, so a tile showing anything
      // else comes out as '?' instead of passing for a known state.
      char c = sprite == s.selectedLvlBG ? 'S' : sprite == s.normalLvlBG ? 'N' : sprite == s.lockedLvlBG ? 'L' : '?';
      const bool numberShown = s.levelNumberTxts[i]->sceneObject().activeSelf();
      // A number must be visible exactly when the tile is not locked. A locked tile with its
      // number showing, or a normal one without it, turns into '!' and fails the string
      // comparison.
      if (numberShown != (c != 'L')) c = '!';
      out += c;
    }
    return out;
  }
};

TEST_F(LevelSelectionTest, OpensOnTheEndOfTheUnbrokenRunOfUnlockedLevels) {
  struct Case {
    std::set<int> unlocked;
    int selected;
    const char* tiles;
  };
  // The selection is the last level before the first locked one. With {0, 1, 3} the run stops at 1
  // because 2 is locked, so 1 is 'S', while 3 still looks unlocked and shows 'N'.
  const Case cases[] = {
      {{0}, 0, "SLLLL"},
      {{0, 1, 2, 3}, 3, "NNNSL"},
      {{0, 1, 3}, 1, "NSLNL"},  // a level unlocked behind a locked one does not count
      {{0, 1, 2, 3, 4}, 4, "NNNNS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tiles);
    // Dropping the engine gives each case a new boot, so the selection and tiles come from this
    // case's preferences and not from a screen that is already open.
    engine_.reset();
    OpenWith(c.unlocked);
    EXPECT_EQ(Screen().selectedLvlIdx, c.selected);
    EXPECT_EQ(Tiles(), c.tiles);
  }
}

TEST_F(LevelSelectionTest, TheSelectedLevelsRewardsAndTheCashAreShown) {
  Boot();
  ThePrefs().SetCurrentCash(2750);
  for (int i = 0; i < 3; ++i) ThePrefs().SetLevelUnlockStatus(i, true);
  // The test edits the loaded catalogue in place and expects the screen to show the edited values,
  // so it depends on the screen reading this same object. The edits must precede Open, which
  // writes the rewards of level 2 straight away.
  auto catalogue = Resources::Load<LevelsInfo>(LevelsInfo::kResourcePath);
  ASSERT_NE(catalogue, nullptr);
  catalogue->levels[1]->clearReward = 1500;
  catalogue->levels[1]->rewardPerHeadshot = 25;
  catalogue->levels[2]->clearReward = 2500;
  catalogue->levels[2]->rewardPerHeadshot = 40;
  Open("LevelSelection");

  EXPECT_EQ(TextOf("CashTxt"), "2750");
  EXPECT_EQ(TextOf("CompletionRewardTxt"), "2500");
  EXPECT_EQ(TextOf("HeadshotRewardTxt"), "40");
  // Level 1 is unlocked, so a tap moves the selection and rewrites both rewards. The old selection
  // falls back to 'N', which gives "NSNLL".
  ASSERT_TRUE(Click("LevelBtn1"));
  EXPECT_EQ(Screen().selectedLvlIdx, 1);
  EXPECT_EQ(TextOf("CompletionRewardTxt"), "1500");
  EXPECT_EQ(TextOf("HeadshotRewardTxt"), "25");
  EXPECT_EQ(Tiles(), "NSNLL");

  ThePrefs().SetCurrentCash(10);
  Frames(3);
  EXPECT_EQ(TextOf("CashTxt"), "2750") << "the cash is written once, when the scene opens";
}

TEST_F(LevelSelectionTest, OpeningRestoresGameTimeAndFullMusic) {
  Boot();
  // Both values are spoiled after the boot and before the scene opens, so only the opening itself
  // can bring them back to 1.
  Time::SetTimeScale(0);  // as the pause panel's home button leaves it
  AudioManager::Instance()->SetBGMusicVolume(0.3f);
  Open("LevelSelection");
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(AudioManager::Instance()->musicSource->volume(), 1.0f);
}

TEST_F(LevelSelectionTest, ScrollPositionFollowsTheSelectedLevelsRow) {
  struct Case {
    int totalLevels, level;
    float position;
  };
  // With five levels to a row, the expected position is 1 - row / (rows - 1), where 1 is the top.
  // For 20 levels there are 4 rows and level 7 is in row 1, giving 1 - 1/3. For 12 levels there
  // are 3 rows, so level 5 gives 1 - 1/2. A single row would divide by zero, hence the fixed 1.
  const Case cases[] = {
      {20, 0, 1.0f},   {20, 7, 1.0f - 1.0f / 3.0f}, {20, 19, 0.0f},  // last row 3
      {12, 5, 0.5f},   {12, 10, 0.0f},             {12, 11, 0.0f},  // a partly filled last row
      {12, 4, 1.0f},   {6, 5, 0.0f},               {6, 4, 1.0f},
      {5, 4, 1.0f},    {3, 2, 1.0f},               {1, 0, 1.0f},    // one row: always the top
  };
  OpenWith({0, 1, 2, 3, 4});
  LevelSelection& screen = Screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.totalLevels << " levels, level " << c.level);
    LevelLoader::Instance()->totalLevels = c.totalLevels;
    // No case expects 0.37, so a call that leaves the scroll position untouched fails, even where
    // the answer is the top.
    screen.levelsScrollRect->SetVerticalNormalizedPosition(0.37f);
    screen.selectedLvlIdx = c.level;
    screen.ScrollToCurrentLevel();
    EXPECT_NEAR(screen.levelsScrollRect->verticalNormalizedPosition(), c.position, 1e-5f);
  }
}

TEST_F(LevelSelectionTest, TheSceneOpensScrolledToTheCurrentLevelsRow) {
  // More levels than the shipped grid shows: only the bookkeeping counts.
  Boot();
  LevelLoader::Instance()->totalLevels = 12;
  // Levels 0 to 10 form an unbroken run, so 10 is selected. It lies in row 2 of rows 0 to 2, and 1
  // - 2/2 puts the scroll at the bottom.
  for (int i = 0; i <= 10; ++i) ThePrefs().SetLevelUnlockStatus(i, true);
  Open("LevelSelection");
  EXPECT_EQ(Screen().selectedLvlIdx, 10);
  EXPECT_NEAR(Screen().levelsScrollRect->verticalNormalizedPosition(), 0.0f, 1e-5f);
}

TEST_F(LevelSelectionTest, TappingTheSelectedLevelOnlyClicks) {
  OpenWith({0, 1});
  const size_t clicks = ClicksHeard();
  ASSERT_TRUE(Click("LevelBtn1"));
  // A click sound starts a frame after it is asked for, so the count can only rise once a frame
  // has run.
  Frames(1);
  EXPECT_EQ(ClicksHeard(), clicks + 1);
  EXPECT_EQ(Screen().selectedLvlIdx, 1);
  EXPECT_EQ(Tiles(), "NSLLL");
  EXPECT_FALSE(Popups().IsPopupVisible());
}

TEST_F(LevelSelectionTest, ALockedLevelOnlyShowsTheNoticeAndOkClosesIt) {
  OpenWith({0, 1});
  ASSERT_TRUE(Click("LevelBtn3"));
  EXPECT_EQ(Screen().selectedLvlIdx, 1);
  EXPECT_EQ(Tiles(), "NSLLL");
  ASSERT_TRUE(Popups().IsPopupVisible());
  PopupHandler& notice = *Popups().popupHandler;
  EXPECT_EQ(notice.headingTxt->text, Screen().levelLockedHeading);
  EXPECT_EQ(notice.msgTxt->text, Screen().levelLockedMsg);
  EXPECT_EQ(notice.positiveBtnTxt->text, "OK");
  EXPECT_FALSE(Active("NegativeBtn"));
  EXPECT_FALSE(Active("CloseBtn"));

  // This frame lets any sound from the tap on the locked level play before the count is taken, so
  // the one extra click below belongs to the OK button.
  Frames(1);
  const size_t clicks = ClicksHeard();
  ASSERT_TRUE(Click("PositiveBtn"));
  Frames(1);
  EXPECT_FALSE(Popups().IsPopupVisible());
  EXPECT_EQ(ClicksHeard(), clicks + 1);
}

// Start compares prices: the level's recommended weapon against the
// equipped one (level 1 recommends the SMG at 800).
class LevelStartTest : public LevelSelectionTest {
 protected:
  void SetUp() override {
    // Only level 1 is unlocked here. The selection lands on it because level 0 is already open in
    // a fresh store, which StartLevel1 checks before it presses start.
    Boot();
    ThePrefs().SetLevelUnlockStatus(1, true);
  }
  void Equip(const std::string& weapon) {
    ThePrefs().SetHasWeaponStatus(weapon, true);
    ThePrefs().SetSelectedWeapon(weapon);
  }
  void StartLevel1() {
    Open("LevelSelection");
    // A failed ASSERT leaves only this helper and not the calling test, so the caller's own checks
    // still run after it.
    ASSERT_EQ(Screen().selectedLvlIdx, 1);
    ASSERT_TRUE(Click("StartBtn"));
  }
  static bool LoadingShown() { return SceneObject::Find("LoadingScreen") != nullptr; }
};

TEST_F(LevelStartTest, AnEquippedWeaponAsDearAsTheRecommendedOneStartsAtOnce) {
  // The SMG is the boundary case: 800 against the recommended 800 must not warn. The second round
  // opens the selection again from the level the first one ended in.
  for (const char* weapon : {"SMG", "Sniper"}) {
    SCOPED_TRACE(weapon);
    Equip(weapon);
    StartLevel1();
    EXPECT_FALSE(Popups().IsPopupVisible());
    // The overlay is looked for before any frame runs, since the click handler puts it up at once
    // and the level replaces the scene during the next frame.
    EXPECT_TRUE(LoadingShown()) << "levels load behind the loading screen";
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), kFirstLevelScene + 1);
  }
}

TEST_F(LevelStartTest, ACheaperWeaponGetsTheWarningWhoseStartStartsAnyway) {
  // The free carbine costs less than the recommended 800, so start opens the warning and no load
  // begins until a choice is made.
  StartLevel1();  // the default weapon, the free carbine
  ASSERT_TRUE(Popups().IsPopupVisible());
  PopupHandler& warning = *Popups().popupHandler;
  EXPECT_EQ(warning.headingTxt->text, Screen().weaponWarningHeading);
  EXPECT_EQ(warning.msgTxt->text, Screen().weaponWarningMsg);
  EXPECT_EQ(warning.positiveBtnTxt->text, "WEAPONS");
  EXPECT_EQ(warning.negativeBtnTxt->text, "START");
  EXPECT_TRUE(Active("CloseBtn"));
  EXPECT_FALSE(LoadingShown());

  ASSERT_TRUE(Click("NegativeBtn"));
  EXPECT_TRUE(LoadingShown());
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveSceneBuildIndex(), kFirstLevelScene + 1);
}

TEST_F(LevelStartTest, TheWarningsWeaponsLeadsToTheShopAndItsCloseStays) {
  StartLevel1();
  ASSERT_TRUE(Click("CloseBtn"));
  Frames(1);
  EXPECT_FALSE(Popups().IsPopupVisible());
  EXPECT_EQ(SceneManager::ActiveSceneName(), "LevelSelection");

  // Closing the warning does not count as accepting it: the same weapon brings it up again on the
  // next start, and its positive button can then be tried.
  ASSERT_TRUE(Click("StartBtn"));
  ASSERT_TRUE(Click("PositiveBtn"));
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "WeaponSelection");
}

TEST_F(LevelSelectionTest, BackAndWeaponsLeaveWithoutTheLoadingScreen) {
  struct Case {
    const char* button;
    const char* scene;
  };
  for (const Case& c : {Case{"BackBtn", "MainMenu"}, Case{"WeaponsBtn", "WeaponSelection"}}) {
    SCOPED_TRACE(c.button);
    Open("LevelSelection");
    const size_t clicks = ClicksHeard();
    ASSERT_TRUE(Click(c.button));
    // This is checked before the frame that changes the scene, when an overlay put up by the click
    // would still be there to find.
    EXPECT_EQ(SceneObject::Find("LoadingScreen"), nullptr);
    Frames(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), c.scene);
    EXPECT_EQ(ClicksHeard(), clicks + 1);
  }
}

}  // namespace
}  // namespace fl
