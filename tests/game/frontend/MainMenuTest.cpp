#include <gtest/gtest.h>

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
  void SetUp() override { Open("MainMenu"); }

  static MainMenu& Menu() { return *FindFirst<MainMenu>(); }
  static PopupManager& Popups() { return *PopupManager::Instance(); }
  static PopupHandler* Dialog() { return Popups().popupHandler.get(); }
};

TEST_F(MainMenuTest, TheBackKeyAsksToQuitThenClosesTheQuestionThenAsksAgain) {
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
  const size_t clicks = ClicksHeard();
  ASSERT_TRUE(Click("NegativeBtn"));
  Frames(1);
  EXPECT_EQ(ClicksHeard(), clicks + 1);
  EXPECT_FALSE(Popups().IsPopupVisible());
  EXPECT_FALSE(engine_->quitRequested());

  PressBack();
  Frames(1);
  ASSERT_TRUE(Click("PositiveBtn"));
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
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "LevelSelection");
  Frames(1);
  EXPECT_EQ(ClicksHeard(), clicks + 1) << "the click survives the scene change";
}

TEST_F(MainMenuTest, TheMenuSetsTheMusicToFullVolumeAndLeavesTheTimeScaleAlone) {
  AudioManager::Instance()->SetBGMusicVolume(0.2f);
  Time::SetTimeScale(0);  // as the pause panel's home button leaves it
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
  Ref<Settings> first = panels[0], second = panels[1];

  // The done button on top belongs to the panel opened last.
  const size_t clicks = ClicksHeard();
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
  Frames(1);
  PressBack();
  Frames(1);
  EXPECT_TRUE(Popups().IsPopupVisible());
  EXPECT_EQ(CountObjects("SettingsPanel"), 1);
  PressBack();
  Frames(1);
  EXPECT_FALSE(Popups().IsPopupVisible());
  EXPECT_EQ(CountObjects("SettingsPanel"), 1);
}

TEST_F(MainMenuTest, ASettingsTemplateWithoutSettingsStillOpensWithoutADoneAction) {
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
    test::LogCapture log;
    const size_t clicks = ClicksHeard();
    ASSERT_TRUE(Click(c.button));
    Frames(1);
    EXPECT_EQ(log.Count(c.logged), 1u) << (log.Lines().empty() ? "nothing logged" : log.Lines().back());
    EXPECT_EQ(ClicksHeard(), clicks + 1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
  }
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
  SceneObject::Create("MenuEntry")->AddComponent<MenuEntry>();
  PopupManager::Instance()->ShowPopup("Rate us", "Please", "RATE", "LATER", [] {}, [] {}, nullptr);
  Frames(1);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
  EXPECT_TRUE(PopupManager::Instance()->IsPopupVisible()) << "the start-up dialog came along";
  EXPECT_NE(FindFirst<MainMenu>(), nullptr);
  Frames(5);
  EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu") << "it moves on once";

  PressBack();
  Frames(1);
  EXPECT_FALSE(PopupManager::Instance()->IsPopupVisible());
  EXPECT_EQ(CountObjects("Popup"), 0);
}

}  // namespace
}  // namespace fl
