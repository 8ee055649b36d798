/*
 * Checks the loading overlay in its two uses: the timed cover a level shows as it starts, and the
 * one put up for a scene change, which also deals with the ads. The manager keeps a reference to
 * the current copy and the index of the drawn tip, and both uses read that index. A timed cover
 * ends through a routine on the manager, which outlives scenes, so several tests play out
 * timelines in which covers overlap or the scene goes first. Most checks count overlay objects by
 * name or read the ad service's journal.
 */
#include <gtest/gtest.h>

#include <set>

#include "FrontendFixture.h"
#include "game/frontend/LevelLoader.h"
#include "game/frontend/LoadingScreen.h"
#include "game/frontend/LoadingScreenManager.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneObject.h"
#include "support/LogCapture.h"

namespace fl {
namespace {

class LoadingScreenTest : public test::FrontendTest {
 protected:
  LoadingScreenManager& Manager() { return *LoadingScreenManager::Instance(); }

  // The tip the overlay shows, or "" when there is none.
  static std::string ShownTip() {
    // An overlay without its view or text also gives "", so a test comparing two tips has to make
    // sure the first is not empty.
    SceneObject* overlay = SceneObject::Find("LoadingScreen");
    if (!overlay) return "";
    auto* view = overlay->GetComponent<LoadingScreen>();
    return view && view->tipsTxt ? view->tipsTxt->text : "";
  }

  void UseTemplate(const std::string& path) {
    std::string error;
    Manager().loadingScreenTemplate = SceneLoader::LoadTemplate(path, &error);
    ASSERT_TRUE(Manager().loadingScreenTemplate) << error;
  }
};

TEST_F(LoadingScreenTest, TheTimedCoverStaysForItsGameTimeAndNotLonger) {
  Boot();
  Frames(1);
  // The index is set by hand, so the expected text is known and any new draw by the cover would
  // show up as a changed index.
  Manager().randomTipIdx = 3;
  Manager().ShowLoadingScreenFor(2);
  EXPECT_EQ(ShownTip(), "Tip three");
  EXPECT_EQ(Manager().randomTipIdx, 3) << "the cover does not draw a new tip";

  // The two steps bracket the two-second limit: the overlay is still there at 1.9 and gone at
  // 2.05.
  RunSeconds(1.9);
  EXPECT_EQ(CountObjects("LoadingScreen"), 1);
  RunSeconds(0.15);
  EXPECT_EQ(CountObjects("LoadingScreen"), 0);
  EXPECT_FALSE(Manager().loadingScreen);
}

TEST_F(LoadingScreenTest, TheCoverWaitsOnGameTime) {
  Boot();
  Frames(1);
  Manager().ShowLoadingScreenFor(2);
  // The cover is already up when time stops, so five real seconds add nothing to its two. After
  // time resumes it still needs the full wait, which 2.1 seconds cover.
  Time::SetTimeScale(0);
  RunSeconds(5);
  EXPECT_EQ(CountObjects("LoadingScreen"), 1) << "no game time has passed";
  Time::SetTimeScale(1);
  RunSeconds(2.1);
  EXPECT_EQ(CountObjects("LoadingScreen"), 0);
}

TEST_F(LoadingScreenTest, TheLevelLoadAndTheLevelStartShowTheSameTip) {
  Boot();
  Frames(1);
  LevelLoader::Instance()->LoadLevel(0);
  const std::string duringLoad = ShownTip();
  // Without this check two missing overlays would compare equal as "" and the test would pass with
  // nothing shown.
  ASSERT_FALSE(duringLoad.empty());
  Frames(1);
  ASSERT_EQ(SceneManager::ActiveSceneName(), "Level01");
  Manager().ShowLoadingScreenFor(2);  // what the mission controller does first
  EXPECT_EQ(ShownTip(), duringLoad);
}

TEST_F(LoadingScreenTest, WithoutADrawTheFirstTipIsShown) {
  Boot();
  std::string error;
  // Loading the scene directly goes past LevelLoader, so no tip is drawn and the index keeps its
  // starting value.
  ASSERT_TRUE(SceneManager::LoadSceneNow("Level02", &error)) << error;  // started directly
  Manager().ShowLoadingScreenFor(2);
  EXPECT_EQ(ShownTip(), "Tip zero");
}

TEST_F(LoadingScreenTest, DrawsCoverEveryTipAndOnlyTheTips) {
  Boot();
  std::set<int> seen;
  // With five tips drawn evenly, the chance that 200 draws miss one is about 5 * 0.8^200, far too
  // small to matter. An index outside 0 to 4 would also break the comparison.
  for (int i = 0; i < 200; ++i) {
    Manager().RandomizeTip();
    seen.insert(Manager().randomTipIdx);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));

  // The range follows the current size of the list, so a single tip leaves 0 as the only index.
  Manager().tips = {"Only tip"};
  for (int i = 0; i < 20; ++i) {
    Manager().RandomizeTip();
    EXPECT_EQ(Manager().randomTipIdx, 0);
  }
}

TEST_F(LoadingScreenTest, ASecondCoverLeavesTheFirstCopyUntilTheSceneGoes) {
  Boot();
  Frames(1);
  Manager().ShowLoadingScreenFor(2);
  // The manager refers to one copy at a time, and the next cover overwrites that reference.
  // Holding both here lets the test see which object is destroyed, as a Ref turns false when its
  // object goes.
  Ref<SceneObject> first = Manager().loadingScreen;
  RunSeconds(1);
  Manager().ShowLoadingScreenFor(2);
  Ref<SceneObject> second = Manager().loadingScreen;
  ASSERT_TRUE(first && second);
  EXPECT_EQ(CountObjects("LoadingScreen"), 2);

  // The first cover began at 0 and is due at 2, the second began at 1 and is due at 3. At 2.1 the
  // first routine removes whatever the manager refers to, which is the second copy. At 3.2 the
  // second routine has nothing left to remove.
  RunSeconds(1.1);  // the first routine ends and takes the copy referenced now
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  RunSeconds(1.1);  // the second finds it gone
  EXPECT_TRUE(first);

  LevelLoader::Instance()->GoToMainMenu();
  Frames(1);
  EXPECT_FALSE(first);
}

TEST_F(LoadingScreenTest, TheCoverEndsOnTimeEvenWhenTheSceneWentFirst) {
  Boot();
  Frames(1);
  Manager().ShowLoadingScreenFor(2);
  LevelLoader::Instance()->GoToMainMenu();
  Frames(1);
  EXPECT_EQ(CountObjects("LoadingScreen"), 0);
  // The routine runs on the surviving manager and ends at its time, finding
  // nothing to remove; a cover shown after that is not touched by it.
  RunSeconds(2);
  // The old routine was due at 2 and has ended by now. If it were still waiting, it would take
  // this new cover within the next 1.5 seconds.
  Manager().ShowLoadingScreenFor(5);
  RunSeconds(1.5);
  EXPECT_EQ(CountObjects("LoadingScreen"), 1);
}

TEST_F(LoadingScreenTest, AnOverlayWithoutItsViewStillShowsAndHides) {
  Boot();
  Frames(1);
  UseTemplate("Templates/BareOverlay");
  Manager().randomTipIdx = 2;
  // The template has no view to receive the tip, so index 2 has no effect and the text stays as
  // authored, while showing and timed removal work as usual.
  Manager().ShowLoadingScreenFor(1);
  SceneObject* overlay = SceneObject::Find("BareOverlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->transform().Find("TipsTxt")->sceneObject().GetComponent<Text>()->text, "as the template has it");
  RunSeconds(1.1);
  EXPECT_EQ(CountObjects("BareOverlay"), 0);

  Manager().ShowLoadingScreen();
  EXPECT_EQ(CountObjects("BareOverlay"), 1);
}

TEST_F(LoadingScreenTest, TheSceneChangeOverlayAsksForABannerAndAnInterstitial) {
  test::LogCapture log;
  Boot();
  Frames(2);  // the set-up's interstitial has loaded
  TestAdService& ads = Ads();
  ASSERT_EQ(ads.BannersShown(), 0) << "the fixture does not load a banner by itself";
  ads.ClearJournal();

  LevelLoader::Instance()->LoadLevel(0);
  // The loaded interstitial is shown and its object replaced in the same call, so the next one is
  // already loading. The destroy entry does not cancel the showing: the ad is up after the next
  // frame.
  EXPECT_EQ(ads.Journal(), (std::vector<std::string>{
                               "banner create fixture-banner 320x50 bottom", "banner load", "interstitial show",
                               "interstitial destroy", "interstitial create fixture-interstitial",
                               "interstitial load"}));
  Frames(1);  // into the level; the ad opens and the banner loads
  EXPECT_EQ(ads.FullScreenAd(), "interstitial");
  EXPECT_EQ(ads.BannersShown(), 1);
  EXPECT_TRUE(log.Contains("HandleInterstitialOpened event received"));
  EXPECT_TRUE(log.Contains("HandleAdLoaded event received"));
  Frames(1);  // headless: the ad was up for one frame
  EXPECT_EQ(ads.FullScreenAd(), "");
  EXPECT_TRUE(log.Contains("HandleInterstitialClosed event received"));

  // The next scene change replaces the banner with a new one.
  ads.ClearJournal();
  // The old banner must be destroyed as the new one is created, or two would be on screen; the
  // count of one below confirms it.
  LevelLoader::Instance()->RestartLevel();
  EXPECT_EQ(ads.JournalCount("banner destroy"), 1u);
  EXPECT_EQ(ads.JournalCount("banner create"), 1u);
  Frames(1);
  EXPECT_EQ(ads.BannersShown(), 1);

  // The level's cover leaves the ads alone.
  ads.ClearJournal();
  Manager().ShowLoadingScreenFor(2);
  EXPECT_TRUE(ads.Journal().empty());
}

TEST_F(LoadingScreenTest, AnInterstitialThatHasNotLoadedIsSkippedAndReplaced) {
  // The configuration is written before Boot so that the ad service starts with it. With this
  // delay the interstitial is still loading after the first frame.
  WriteConfig(R"({"ads": {"testService": {"fill": true, "loadDelay": 3}}})");
  test::LogCapture log;
  Boot();
  Frames(1);
  Ads().ClearJournal();
  Manager().ShowLoadingScreen();
  // Each call finds nothing loaded, shows nothing and creates a replacement, so two calls leave
  // two creations and no showing.
  Manager().ShowLoadingScreen();
  EXPECT_EQ(Ads().JournalCount("interstitial show"), 0u);
  EXPECT_EQ(Ads().JournalCount("interstitial create"), 2u);
  Frames(1);
  EXPECT_EQ(Ads().FullScreenAd(), "");
  EXPECT_FALSE(log.Contains("HandleInterstitialOpened"));
}

}  // namespace
}  // namespace fl
