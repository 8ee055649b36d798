/*
 * Checks the main menu's buttons, back key, settings panels and store notice, then the first scene
 * that leads to the menu, and last the filter for stored values. Most tests click a button, step
 * frames and look at the active scene, the popup manager, the log or the click count. The popup
 * manager outlives scenes while a dialog belongs to the scene it is shown in, and the carried
 * start-up dialog tests that boundary. The damaged store tests depend on order, since the broken
 * file must be the current store before the engine boots. The filter tested at the end is the one
 * used when that store is opened.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "MenuFixture.h"
#include "game/frontend/MainMenu.h"
#include "game/frontend/MenuEntry.h"
#include "game/frontend/Settings.h"
#include "game/presentation/AudioManager.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Asset.h"
#include "platform/engine/SceneLoader.h"
#include "support/LogCapture.h"

namespace fl {
namespace {

class MainMenuTest : public test::MenuTest {
 protected:
  // Open boots the engine itself when none is running, so each test starts on the menu with its
  // first frame done.
  void SetUp() override { Open("MainMenu"); }

  static MainMenu& Menu() { return *FindFirst<MainMenu>(); }
  static PopupManager& Popups() { return *PopupManager::Instance(); }
  // The pointer is only borrowed from the manager. Closing destroys the dialog, so it has to be
  // fetched again after each closing.
  static PopupHandler* Dialog() { return Popups().popupHandler.get(); }
};

TEST_F(MainMenuTest, TheBackKeyAsksToQuitThenClosesTheQuestionThenAsksAgain) {
  // The key toggles the question: an odd press opens it and an even press closes it. Closing by
  // key counts as neither yes nor a second request to quit, which the last check confirms after
  // four presses.
  const bool visibleAfter[] = {true, false, true, false};
  for (int press = 0; press < 4; ++press) {
    SCOPED_TRACE(press + 1);
    PressBack();
    Frames(1);
    EXPECT_EQ(Popups().IsPopupVisible(), visibleAfter[press]);
    EXPECT_EQ(CountObjects("Popup"), visibleAfter[press] ? 1 : 0) << "closing destroys the dialog";
  }
  EXPECT_FALSE(engine_->quitRequested());
}

TEST_F(MainMenuTest, TheQuitQuestionNamesItsChoicesAndHasNoCloseButton) {
  PressBack();
  Frames(1);
  PopupHandler* dialog = Dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->headingTxt->text, Menu().exitHeading);
  EXPECT_EQ(dialog->msgTxt->text, Menu().exitMsg);
  // Two empty strings would satisfy the comparison with the heading, so the scene's text itself is
  // checked as well.
  EXPECT_FALSE(Menu().exitHeading.empty()) << "the scene gives the question a heading";
  EXPECT_EQ(dialog->positiveBtnTxt->text, "YES");
  EXPECT_EQ(dialog->negativeBtnTxt->text, "NO");
  EXPECT_TRUE(Active("PositiveBtn"));
  EXPECT_TRUE(Active("NegativeBtn"));
  EXPECT_FALSE(Active("CloseBtn"));
}

TEST_F(MainMenuTest, NoClosesTheQuestionWithAClickAndYesQuits) {
  PressBack();
  Frames(1);
  // The count is taken with the question already open, so the expected increase comes from the
  // button alone and not from the back key.
  const size_t clicks = ClicksHeard();
  ASSERT_TRUE(Click("NegativeBtn"));
  Frames(1);
  EXPECT_EQ(ClicksHeard(), clicks + 1);
  EXPECT_FALSE(Popups().IsPopupVisible());
  EXPECT_FALSE(engine_->quitRequested());

  PressBack();
  Frames(1);
  ASSERT_TRUE(Click("PositiveBtn"));
  // The handler runs inside Click, so the request is visible before another frame has passed.
  EXPECT_TRUE(engine_->quitRequested());
  engine_->Frame();  // the app's loop would stop after this one
  EXPECT_EQ(ClicksHeard(), clicks + 2);
}

TEST_F(MainMenuTest, TheQuitButtonQuitsWithoutAsking) {
  ASSERT_TRUE(Click("ApplicationQuitBtn"));
  EXPECT_TRUE(engine_->quitRequested());
  EXPECT_FALSE(Popups().IsPopupVisible());
}

TEST_F(MainMenuTest, PlayLeadsToTheLevelSelectionAfterItsClick) {
  const size_t clicks = ClicksHeard();
  ASSERT_TRUE(Click("PlayBtn"));
  // The first frame changes the scene and the second gives the sound time to start, which shows
  // that the scene change does not cut it off.
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "LevelSelection");
  Frames(1);
  EXPECT_EQ(ClicksHeard(), clicks + 1) << "the click survives the scene change";
}

TEST_F(MainMenuTest, TheMenuSetsTheMusicToFullVolumeAndLeavesTheTimeScaleAlone) {
  AudioManager::Instance()->SetBGMusicVolume(0.2f);
  Time::SetTimeScale(0);  // as the pause panel's home button leaves it
  // Unlike the level selection, opening the menu touches only the music. A time scale of 0 stays 0
  // here until something else resets it.
  Open("MainMenu");
  EXPECT_FLOAT_EQ(AudioManager::Instance()->musicSource->volume(), 1.0f);
  EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(MainMenuTest, EachSettingsPanelClosesByItsOwnDoneButton) {
  ASSERT_TRUE(Click("SettingsBtn"));
  // The first panel now covers the button; its handler opens the second.
  Menu().SettingsBtn_OnClick();
  Frames(1);
  auto panels = FindAll<Settings>();
  ASSERT_EQ(panels.size(), 2u);
  // The list is taken to be in the order of opening, oldest first. The references then show which
  // panel each press destroys.
  Ref<Settings> first = panels[0], second = panels[1];

  // The done button on top belongs to the panel opened last.
  const size_t clicks = ClicksHeard();
  // Both panels have a button of this name, and the click goes through hit testing, so the
  // uppermost one receives it. Only the second panel closes, and the next press reaches the first.
  ASSERT_TRUE(Click("DoneBtn"));
  Frames(1);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_EQ(ClicksHeard(), clicks + 1);
  ASSERT_TRUE(Click("DoneBtn"));
  Frames(1);
  EXPECT_FALSE(first);
  EXPECT_EQ(CountObjects("SettingsPanel"), 0);
}

TEST_F(MainMenuTest, TheBackKeyOverTheSettingsPanelAsksToQuitAndKeepsThePanel) {
  ASSERT_TRUE(Click("SettingsBtn"));
  // The panel's interstitial has come and gone (a back key while it is up
  // is the ad's).
  Frames(4);
  // A full-screen ad would take the back key itself, so the test goes on only when none is up.
  ASSERT_EQ(Ads().FullScreenAd(), "");
  PressBack();
  Frames(1);
  EXPECT_TRUE(Popups().IsPopupVisible());
  EXPECT_EQ(CountObjects("SettingsPanel"), 1);
  // The second press answers the question on top. The panel underneath does not react to the key
  // and must still be there.
  PressBack();
  Frames(1);
  EXPECT_FALSE(Popups().IsPopupVisible());
  EXPECT_EQ(CountObjects("SettingsPanel"), 1);
}

TEST_F(MainMenuTest, ASettingsTemplateWithoutSettingsStillOpensWithoutADoneAction) {
  // Only this menu object gets the other template. Its panel has no Settings component, so there
  // is nothing to connect the done button to, and opening it must work all the same.
  Menu().settingsTemplate = Resources::Load<ObjectTemplate>("Templates/BareSettingsPanel");
  ASSERT_NE(Menu().settingsTemplate, nullptr);
  ASSERT_TRUE(Click("SettingsBtn"));
  Frames(1);
  EXPECT_EQ(CountObjects("BareSettingsPanel"), 1);
  ASSERT_TRUE(Click("DoneBtn"));
  Frames(1);
  EXPECT_EQ(CountObjects("BareSettingsPanel"), 1) << "nobody gave its button an action";
}

TEST_F(MainMenuTest, ShareRateAndPrivacyReachTheirServicesAfterTheClick) {
  // The address is the configured prefix followed by the package id, and sharing and rating must
  // both use exactly this string.
  const std::string link = std::string(kStorePrefix) + kPackage;
  struct Case {
    const char* button;
    std::string logged;
  };
  const Case cases[] = {
      {"ShareBtn", "share: type=text/plain title=Share via... text=I'm playing this game:\n" + link},
      {"RateUsBtn", "open-address: " + link},
      {"PrivacyPolicyBtn", std::string("open-address: ") + kPrivacyPolicy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // A new capture for each button keeps the lines of earlier cases out, so a count of one means
    // this click reached its service once.
    test::LogCapture log;
    const size_t clicks = ClicksHeard();
    ASSERT_TRUE(Click(c.button));
    Frames(1);
    EXPECT_EQ(log.Count(c.logged), 1u) << (log.Lines().empty() ? "nothing logged" : log.Lines().back());
    EXPECT_EQ(ClicksHeard(), clicks + 1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
  }
  // Accepting the rating offer is stored under this key, and the menu button has to leave it
  // unset.
  EXPECT_FALSE(store_->HasKey("IsStoreListingVisited")) << "rating from the menu is not accepting the rating offer";
}

// The first scene holds only the managers and moves on to the main menu by
// itself; a dialog a manager opened at start-up comes along and still
// closes the usual way.
class MenuEntryTest : public test::MenuTest {};

TEST_F(MenuEntryTest, TheFirstSceneMovesOnToTheMainMenuWithItsStartUpDialog) {
  StartEngine();
  std::string error;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Boot", &error)) << error;
  // The engine is started without Boot() so that the entry component and the dialog both exist
  // before the first frame, which is when the scene moves on.
  SceneObject::Create("MenuEntry")->AddComponent<MenuEntry>();
  PopupManager::Instance()->ShowPopup("Rate us", "Please", "RATE", "LATER", [] {}, [] {}, nullptr);
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
  EXPECT_TRUE(PopupManager::Instance()->IsPopupVisible()) << "the start-up dialog came along";
  EXPECT_NE(FindFirst<MainMenu>(), nullptr);
  // A component that kept loading the menu would replace the scene again during these frames.
  Frames(5);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu") << "it moves on once";

  // With the carried dialog up, the key has to close it and not put the quit question in its
  // place, so no popup object may be left.
  PressBack();
  Frames(1);
  EXPECT_FALSE(PopupManager::Instance()->IsPopupVisible());
  EXPECT_EQ(CountObjects("Popup"), 0);
}

TEST_F(MenuEntryTest, TheCarriedDialogIsTheMainMenusAndGoesWithIt) {
  for (const char* next : {"LevelSelection", "Level01"}) {
    SCOPED_TRACE(next);
    // Each round needs a start-up of its own, because the dialog has to be opened in the first
    // scene and carried into the menu.
    engine_.reset();
    StartEngine();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("Boot", &error)) << error;
    SceneObject::Create("MenuEntry")->AddComponent<MenuEntry>();
    PopupManager::Instance()->ShowPopup("Rate us", "Please", "RATE", "LATER", [] {}, [] {}, nullptr);
    Frames(2);
    ASSERT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
    ASSERT_TRUE(PopupManager::Instance()->IsPopupVisible());
    // The dialog was carried once, from the first scene into the menu. From there it is the
    // menu's, so this second change must destroy it and also clear the manager's visible state.
    ASSERT_TRUE(SceneManager::LoadScene(next));
    Frames(2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), next);
    EXPECT_FALSE(PopupManager::Instance()->IsPopupVisible()) << "the dialog sits over " << next;
    EXPECT_EQ(CountObjects("Popup"), 0);
  }
}

// A store found damaged at this launch: the menu says so once, with what
// was kept; another program's file gets its own words.
class MainMenuStoreNoticeTest : public test::MenuTest {
 protected:
  // A store with cash, a weapon and an unknown key whose last pages are
  // wrecked, opened the way the game opens it.
  void OpenDamagedStore() {
    const std::filesystem::path file = dir_.Path() / "damaged.sqlite";
    {
      // The store lives only in this block, so it is closed before the file is read back as raw
      // bytes.
      auto store = PreferenceStore::Open(file);
      store->SetInt("Cash", 900);
      store->SetInt("HasWeaponNumberSMG", 1);
      store->SetString("Bogus", "x");
      // The 400 values of 100 bytes add at least 40,000 bytes behind the keys that matter, leaving
      // room to wreck the end of the file and still read cash and weapon.
      for (int i = 0; i < 400; ++i) store->SetString("Zz" + std::to_string(i), std::string(100, 'v'));
    }
    std::string bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The last 3 * 4096 = 12,288 bytes are overwritten and the start is left alone, so the file
    // still opens as a store but some of its content is unreadable.
    for (size_t i = bytes.size() - 3 * 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xa5);
    // The temporary stream is destroyed at the end of this statement, so the bytes are written out
    // before the file is opened again.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    PreferenceStore::OpenOptions options;
    // The filter decides which readable entries survive. "Bogus" and the "Zz" fillers are not keys
    // of the game, so they are dropped even when they can be read.
    options.keep = Prefs::IsValidStoredValue;
    test::LogCapture quiet;
    // Assigning store_ destroys the old store, so the service must stop pointing at it first.
    PreferenceService::SetCurrent(nullptr);
    store_ = PreferenceStore::Open(file, options);
    PreferenceService::SetCurrent(store_.get());
  }
};

TEST_F(MainMenuStoreNoticeTest, ADamagedStoreIsToldOnceWithWhatWasKept) {
  // This has to come before Open, which boots the managers: they must find the damaged store as
  // the current one.
  OpenDamagedStore();
  Open("MainMenu");
  ASSERT_TRUE(Active("StoreNoticeTxt"));
  EXPECT_EQ(TextOf("StoreNoticeTxt"), "Your saved progress was damaged. Kept what could be read: cash, weapons.");
  EXPECT_EQ(ThePrefs().CurrentCash(), 900);
  EXPECT_TRUE(ThePrefs().HasWeapon("SMG"));
  // The menu is left and opened again within the same launch, so the notice would return if it
  // depended only on the store's state.
  Open("LevelSelection");
  Open("MainMenu");
  EXPECT_FALSE(Active("StoreNoticeTxt")) << "told once per launch";
}

TEST_F(MainMenuStoreNoticeTest, AHealthyStoreShowsNoNoticeAndEachKindHasItsWords) {
  Open("MainMenu");
  EXPECT_FALSE(Active("StoreNoticeTxt"));
  PreferenceStore::Recovery foreign;
  foreign.kind = PreferenceStore::Recovery::Kind::Foreign;
  EXPECT_EQ(MainMenu::StoreNotice(foreign),
            "Another program's file was where your progress is saved. It was moved aside, untouched; the game starts "
            "fresh.");
  // A default Recovery has no kept keys, which selects the wording for a total loss.
  PreferenceStore::Recovery lost;
  EXPECT_EQ(MainMenu::StoreNotice(lost),
            "Your saved progress was damaged and nothing of it could be kept; the game starts fresh.");
  // Keys are reported as groups: the cleared level as level progress, the selected weapon as
  // weapons, the sensitivity as settings. The sentence has its own order, whatever the order of
  // the keys.
  lost.keptKeys = {"AimSensitivity", "IsClearedLevelNumber2", "SelectedWeapon"};
  EXPECT_EQ(MainMenu::StoreNotice(lost),
            "Your saved progress was damaged. Kept what could be read: level progress, weapons, settings.");
}

TEST(PrefsSalvage, OnlyValuesTheGameCouldHaveWrittenUnderTheirKeyAreKept) {
  struct Case {
    const char* key;
    const char* type;
    const char* value;
    bool kept;
  };
  // An entry is kept only if key, type and value all fit. Cash may be negative, but a launch count
  // may not. Flags take 0 or 1, so an unlock value of 2 is refused, and stars run from 1 to 3. A
  // numbered key needs its number in plain form, so "3" passes while "03" and a missing number do
  // not.
  const Case cases[] = {
      {"Cash", "int", "-40", true},
      {"Cash", "string", "40", false},
      {"IsUnlockedLevelNumber3", "int", "1", true},
      {"IsUnlockedLevelNumber3", "int", "2", false},
      {"IsUnlockedLevelNumber03", "int", "1", false},
      {"IsClearedLevelNumber", "int", "1", false},
      {"HasWeaponNumberSMG", "int", "0", true},
      {"HasWeaponNumber", "int", "1", false},
      {"SelectedWeapon", "string", "Sniper", true},
      {"SelectedWeapon", "string", "", false},
      {"AimSensitivity", "float", "1.5", true},
      {"AimSensitivity", "float", "nan", false},
      {"AimSensitivity", "int", "1", false},
      {"LaunchCounter", "int", "-1", false},
      {"LaunchCounter", "int", "12", true},
      {"IsStoreListingVisited", "int", "1", true},
      {"rewardvdo", "int", "2", true},
      {"rewardvdo", "int", "3", false},
      {"LevelStars4", "int", "3", true},
      {"LevelStars4", "int", "0", false},
      {"LevelStars4", "int", "4", false},
      {"LevelStars", "int", "2", false},
      {"LeftFireButton", "int", "1", true},
      {"LeftFireButton", "string", "1", false},
      {"SomethingElse", "int", "1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Prefs::IsValidStoredValue({c.key, c.type, c.value}), c.kept) << c.key << " " << c.type << " " << c.value;
}

}  // namespace
}  // namespace fl
