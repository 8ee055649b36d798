/*
 * Checks the settings panel opened from the main menu and the pause panel inside a level. The
 * settings tests write values to the preference store, open the panel and compare the visible
 * switch buttons and the slider with what was stored, then press them and read the store and the
 * audio backend back. The pause tests click buttons or report a change of window focus, and follow
 * the time scale, the panel's visibility and the ad requests. Time scale and window state are
 * shared by the whole process, so the pause fixture sets both before its level opens.
 */
#include <gtest/gtest.h>

#include <optional>

#include "MenuFixture.h"
#include "game/frontend/PauseScreen.h"
#include "game/frontend/Settings.h"
#include "game/hud/GameUI.h"
#include "game/presentation/AudioManager.h"
#include "game/services/AdsManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/render/Window.h"
#include "platform/ui/Slider.h"

namespace fl {
namespace {

// The clip's key, by which the audio backend is asked whether the menu music can be heard and how
// often it was started.
constexpr const char* kMenuMusic = "sounds/music_menu";

// ---- the settings panel, opened from the shipped main menu ----

class SettingsTest : public test::MenuTest {
 protected:
  void SetUp() override { Open("MainMenu"); }
  void OpenPanel() {
    ASSERT_TRUE(Click("SettingsBtn"));
    Frames(1);  // the panel refreshes itself before its first frame
    ASSERT_NE(FindFirst<Settings>(), nullptr);
  }
  // Dereferences the search result, so it may be called only while a panel is open.
  static Settings& Panel() { return *FindFirst<Settings>(); }
  static Slider& SensiSlider() { return *Panel().aimSensiSlider; }
  std::optional<int> StoredInt(const char* key) const {
    // Tells "never stored" apart from every stored number, including the -1 that one test writes.
    // The fallback in the next line is therefore not reached.
    if (!store_->HasKey(key)) return std::nullopt;
    return store_->GetInt(key, -1);
  }
  // The pair's visible button: "on", "off", or what went wrong.
  static std::string Shown(const char* prefix) {
    // The visible button names the present state, not what a press would do: with "MusicOnBtn"
    // showing, the music is on and pressing it turns the music off.
    const bool on = Active(std::string(prefix) + "OnBtn"), off = Active(std::string(prefix) + "OffBtn");
    return on && off ? "both" : on ? "on" : off ? "off" : "none";
  }
};

TEST_F(SettingsTest, EachSwitchShowsTheStoredStateAndOnlyExactlyOneMeansOn) {
  // A fresh player: both on.
  OpenPanel();
  EXPECT_EQ(Shown("Music"), "on");
  EXPECT_EQ(Shown("Sound"), "on");
  // The panel has to go before the next one is opened, so that Panel() finds the new one and the
  // values are read from the store afresh.
  Destroy(&Panel().sceneObject());
  Frames(1);

  struct Case {
    int stored;
    const char* shown;
  };
  // Only 1 means on. A test for "not zero" would show 2 and -1 as on and fail here.
  const Case cases[] = {{0, "off"}, {1, "on"}, {2, "off"}, {-1, "off"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    store_->SetInt("MusicState", c.stored);
    store_->SetInt("SoundState", c.stored);
    OpenPanel();
    EXPECT_EQ(Shown("Music"), c.shown);
    EXPECT_EQ(Shown("Sound"), c.shown);
    Destroy(&Panel().sceneObject());
    Frames(1);
  }
}

TEST_F(SettingsTest, TheMusicSwitchMutesTheRunningMusicAndStoresItsState) {
  OpenPanel();
  ASSERT_TRUE(audio_->IsAudible(kMenuMusic));
  ASSERT_TRUE(Click("MusicOnBtn"));
  EXPECT_EQ(StoredInt("MusicState"), 0);
  EXPECT_EQ(Shown("Music"), "off");
  EXPECT_FALSE(audio_->IsAudible(kMenuMusic));

  // Counted while the music is muted. An unchanged count after switching back on means the same
  // playback went on rather than a second one starting.
  const size_t starts = audio_->CountEvents(NullAudioBackend::EventKind::Start, kMenuMusic);
  ASSERT_TRUE(Click("MusicOffBtn"));
  EXPECT_EQ(StoredInt("MusicState"), 1);
  EXPECT_EQ(Shown("Music"), "on");
  EXPECT_TRUE(audio_->IsAudible(kMenuMusic));
  EXPECT_EQ(audio_->CountEvents(NullAudioBackend::EventKind::Start, kMenuMusic), starts) << "resumed, not restarted";
}

TEST_F(SettingsTest, TheSoundSwitchSilencesItsOwnClickOnlyWhenTurningOff) {
  OpenPanel();
  ASSERT_TRUE(Click("SoundOnBtn"));
  Frames(2);
  EXPECT_EQ(StoredInt("SoundState"), 0);
  EXPECT_EQ(Shown("Sound"), "off");
  // The sound switch works through the listener's volume. The music stays audible at volume 0, so
  // it does not depend on that volume.
  EXPECT_EQ(AudioListener::volume(), 0.0f);
  EXPECT_FALSE(audio_->IsAudible(kClick)) << "the click comes after the switch and is silent";
  EXPECT_TRUE(audio_->IsAudible(kMenuMusic)) << "the music ignores the sound switch";

  ASSERT_TRUE(Click("SoundOffBtn"));
  Frames(1);
  EXPECT_EQ(StoredInt("SoundState"), 1);
  EXPECT_EQ(AudioListener::volume(), 1.0f);
  EXPECT_TRUE(audio_->IsAudible(kClick));
}

TEST_F(SettingsTest, AnUnknownStoredStateShowsOffAndPressingItStoresOne) {
  // The press must write 1 outright. Working from the old number, by adding to it or by flipping
  // between zero and not zero, would not give 1 from 2.
  store_->SetInt("MusicState", 2);
  OpenPanel();
  ASSERT_TRUE(Click("MusicOffBtn"));
  EXPECT_EQ(StoredInt("MusicState"), 1);
  EXPECT_EQ(Shown("Music"), "on");
}

TEST_F(SettingsTest, TheLeftFireSwitchIsOffForAFreshPlayerAndStoresEachPress) {
  OpenPanel();
  EXPECT_EQ(Shown("LeftFire"), "off");
  // Showing the switch writes nothing, and an absent key counts as off here, whereas music and
  // sound count as on when absent.
  EXPECT_EQ(StoredInt("LeftFireButton"), std::nullopt);
  ASSERT_TRUE(Click("LeftFireOffBtn"));
  EXPECT_EQ(StoredInt("LeftFireButton"), 1);
  EXPECT_EQ(Shown("LeftFire"), "on");
  EXPECT_TRUE(ThePrefs().IsLeftFireButtonOn());
  ASSERT_TRUE(Click("LeftFireOnBtn"));
  EXPECT_EQ(StoredInt("LeftFireButton"), 0);
  EXPECT_EQ(Shown("LeftFire"), "off");
}

TEST_F(SettingsTest, TheSliderSpansTheConfiguredRangeAndShowsTheStoredSensitivity) {
  struct Case {
    std::optional<float> stored;
    float shown;
  };
  // The shipped range is 0.2 to 3; a fresh player has the default 1.
  const Case cases[] = {{std::nullopt, 1.0f}, {2.4f, 2.4f}, {0.2f, 0.2f}, {7.5f, 3.0f}, {0.01f, 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    if (c.stored) store_->SetFloat("AimSensitivity", *c.stored);
    OpenPanel();
    // The slider's ends are compared with the panel's own fields, and further down those fields
    // are pinned to the shipped numbers. A failure thus tells whether the wiring or the data
    // changed.
    EXPECT_FLOAT_EQ(SensiSlider().minValue(), Panel().minSensi);
    EXPECT_FLOAT_EQ(SensiSlider().maxValue(), Panel().maxSensi);
    EXPECT_FLOAT_EQ(SensiSlider().value(), c.shown);
    // Showing the value stores nothing.
    EXPECT_EQ(store_->HasKey("AimSensitivity"), c.stored.has_value());
    if (c.stored) {
      EXPECT_FLOAT_EQ(store_->GetFloat("AimSensitivity", 0), *c.stored);
    }
    EXPECT_FLOAT_EQ(Panel().minSensi, 0.2f);
    EXPECT_FLOAT_EQ(Panel().maxSensi, 3.0f);
    Destroy(&Panel().sceneObject());
    Frames(1);
  }
}

TEST_F(SettingsTest, EveryValueTheSliderPassesIsStoredUnscaled) {
  OpenPanel();
  for (float v : {1.7f, 0.45f, 2.95f}) {
    // The store is read right after the drag without a frame in between, so the write happens as
    // the slider changes.
    ASSERT_TRUE(UiSystem::Get().DragSlider("AimSensiSlider", v));
    EXPECT_FLOAT_EQ(store_->GetFloat("AimSensitivity", -1), v);
  }
  ASSERT_TRUE(UiSystem::Get().DragSlider("AimSensiSlider", 9));
  EXPECT_FLOAT_EQ(store_->GetFloat("AimSensitivity", -1), 3.0f) << "a drag ends at the top of the range";
}

TEST_F(SettingsTest, OpeningThePanelAsksForAnInterstitial) {
  // Measured as a difference, so requests made before the panel opened do not count.
  const size_t before = AdRequests("interstitial show");
  OpenPanel();
  EXPECT_EQ(AdRequests("interstitial show"), before + 1);
}

// ---- the pause panel in a level (the fixture's stub levels hold the
// shipped heads-up display with the shipped pause panel) ----

class PauseTest : public test::MenuTest {
 protected:
  // Window and time state outlive a single test, and a pause leaves the scale at 0. Both are put
  // back before the level opens, and the window once more in TearDown for whichever test comes
  // next.
  void SetUp() override {
    Window::ResetState();
    Boot();
    Time::SetTimeScale(1);
    Open("Level01");
  }
  void TearDown() override { Window::ResetState(); }

  // Reaches the panel through the heads-up display's own reference and gives null where there is
  // no GameUI, as in the main menu. Shown() then reads as false.
  static PauseScreen* Panel() { return FindFirst<GameUI>() ? FindFirst<GameUI>()->pauseScreenHandler.get() : nullptr; }
  static bool Shown() { return Panel() && Panel()->sceneObject().activeSelf(); }
  void Pause() { ASSERT_TRUE(Click("PauseBtn")); }
  static void ShowBanner() { AdsManager::_instance()->ShowBanner(); }
};

TEST_F(PauseTest, ThePanelStartsHiddenAndThePauseButtonFreezesTheGameUnderIt) {
  ASSERT_NE(Panel(), nullptr);
  EXPECT_FALSE(Shown());
  EXPECT_FALSE(Active("ResumeBtn"));
  Pause();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Time::timeScale(), 0.0f);

  const double before = Time::time();
  Frames(30);
  EXPECT_EQ(Time::time(), before) << "nothing on game time moves while paused";
  EXPECT_TRUE(audio_->IsAudible(kMenuMusic)) << "the music plays on";
}

TEST_F(PauseTest, ResumeGivesGameTimeBackAndHidesThePanelWithAClick) {
  Pause();
  Frames(1);
  // The frame before this lets any sound of the pause button be counted first, so the single extra
  // click belongs to Resume.
  const size_t clicks = ClicksHeard();
  ASSERT_TRUE(Click("ResumeBtn"));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(Shown());
  Frames(1);
  EXPECT_EQ(ClicksHeard(), clicks + 1);

  // And again: the same panel serves every pause of the level.
  Pause();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(PauseTest, OnlyTheFirstShowingHidesTheBannerAndAsksForAVideo) {
  ShowBanner();
  Frames(1);
  ASSERT_EQ(Ads().BannersShown(), 1);
  Pause();
  Frames(1);
  EXPECT_EQ(Ads().BannersShown(), 0);
  EXPECT_EQ(AdRequests("video show"), 1u);

  ASSERT_TRUE(Click("ResumeBtn"));
  // The banner is put back by hand to see whether the second pause removes it. The number of
  // banners goes 1, 0, then 1 again and stays there, while the video requests stay at 1.
  ShowBanner();
  Frames(2);
  Pause();
  Frames(2);
  EXPECT_EQ(Ads().BannersShown(), 1) << "later pauses leave the banner alone";
  EXPECT_EQ(AdRequests("video show"), 1u);
}

TEST_F(PauseTest, RestartReloadsTheLevelAndHomeGoesToTheMenuBothLeavingTimeFrozen) {
  struct Case {
    const char* button;
    const char* scene;
    bool behindLoadingScreen;
  };
  for (const Case& c : {Case{"RestartBtn", "Level01", true}, Case{"HomeBtn", "MainMenu", false}}) {
    SCOPED_TRACE(c.button);
    Open("Level01");
    Pause();
    // After a restart the active scene is again "Level01", so its name cannot show that anything
    // was reloaded. A reference that has become empty does.
    Ref<PauseScreen> old = Panel();
    ASSERT_TRUE(Click(c.button));
    // Asked before a frame is run, while the change of scene is still under way. Only the restart
    // puts up the loading screen.
    EXPECT_EQ(SceneObject::Find("LoadingScreen") != nullptr, c.behindLoadingScreen);
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), c.scene);
    EXPECT_FALSE(old) << "the old scene went";
    EXPECT_EQ(Time::timeScale(), 0.0f);
  }
}

TEST_F(PauseTest, LosingTheFocusPausesLikeThePauseButton) {
  // The pause follows at once from the report; no frame is needed before the checks.
  Window::ReportFocus(false);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  Window::ReportFocus(true);
  EXPECT_TRUE(Shown()) << "coming back does not resume by itself";

  ASSERT_TRUE(Click("ResumeBtn"));
  Window::ReportFocus(false);
  EXPECT_TRUE(Shown());
  Window::ReportFocus(true);
}

TEST_F(PauseTest, LosingTheFocusLeavesAFrozenGameOrAResultScreenAlone) {
  // A briefing (or anything else) already froze the game.
  Time::SetTimeScale(0);
  // With the scale already 0 the loss of focus must not open the panel, whose Resume button would
  // set the scale to 1 and thaw the briefing.
  Window::ReportFocus(false);
  EXPECT_FALSE(Shown());
  Window::ReportFocus(true);

  // The heads-up display is off while a result screen is up.
  Time::SetTimeScale(1);
  // Here the scale is 1, so it is the disabled display alone that keeps the panel closed and the
  // time running.
  FindFirst<GameUI>()->EnableUI(false);
  Window::ReportFocus(false);
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(PauseTest, OutsideALevelTheFocusChangesNothing) {
  Open("MainMenu");
  Frames(1);
  Window::ReportFocus(false);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_EQ(FindFirst<PauseScreen>(), nullptr);
}

}  // namespace
}  // namespace fl
