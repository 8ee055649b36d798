/*
 * Boots an ads manager over a scripted ad service and checks what it asks for, logs and pays. The
 * tests call the manager's show and hide methods, or raise the service's events by hand, then read
 * the service's journal, the log and the preference store. Loads, openings and closings are
 * reported in later frames, so Frames() stands between a request and the checks on its outcome.
 * Tests with several cases drop the engine to get a new manager and journal, while the log and the
 * stored values live on and are set or cleared by the case itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/AdsManager.h"
#include "game/services/CallAds.h"
#include "platform/engine/Time.h"
#include "ServicesFixture.h"

namespace fl {
namespace {

class AdsManagerTest : public test::ServicesTest {
 protected:
  // A scene with one ads manager; `fields` are extra JSON members of it.
  void WriteAdsScene(const std::string& name, const std::string& fields = "", bool withCallAds = false) {
    // The comma goes in only with extra members, so empty `fields` still gives valid JSON. For
    // example, `"AutoloadBanner": true` becomes `{"type": "AdsManager", "AutoloadBanner": true}`.
    std::string components = R"({"type": "AdsManager")" + (fields.empty() ? "" : ", " + fields) + "}";
    if (withCallAds) components += R"(, {"type": "CallAds"})";
    WriteScene(name, R"({"objects": [{"name": "Ads", "components": [)" + components + "]}]}");
  }
  // The pointer belongs to the loaded scene. It is dead after engine_.reset(), or after a scene
  // change that its object does not survive, so take it again from each boot.
  AdsManager* Boot(const std::string& fields = "\"VideoNetworkTestAds\": true") {
    WriteAdsScene("Ads", fields);
    Load("Ads");
    return AdsManager::_instance();
  }
  std::vector<std::string> Journal() { return Ads().Journal(); }
  // Settings are read, changed and written back as a whole, so the load delay and ad length from
  // the config stay as they were. Ads that have already loaded are not taken back.
  void SetFill(bool fill) {
    TestAdSettings s = Ads().settings();
    s.fill = fill;
    Ads().SetSettings(s);
  }
};

// Compares the whole journal straight after set-up, so a missing, extra or reordered call fails.
// The cfg- and test- identifiers come from the fixture's config, the my- ones from the scene. In
// the last case the scene names my-app, yet test-app is used: test mode wins over the scene as
// well as over the config.
TEST_F(AdsManagerTest, SetUpAsksForEachFormatInOrderWithTheIdentifiersTheModePicks) {
  struct Case {
    const char* fields;
    std::vector<std::string> journal;
  };
  const Case cases[] = {
      // The configured identifiers when the scene names none.
      {R"("AdsTestAds": false, "VideoNetworkTestAds": false)",
       {"pause during full-screen ads on", "initialize cfg-app", "interstitial create cfg-interstitial",
        "interstitial load", "rewarded load cfg-rewarded", "video initialize cfg-game"}},
      // The scene's own identifiers win.
      {R"("AdsAppID": "my-app", "IntestetialIDAndroid": "my-int", "RewardedvideoIDAndroid": "my-rew",
          "VideoNetworkID": "my-game", "VideoNetworkTestAds": true)",
       {"pause during full-screen ads on", "initialize my-app", "interstitial create my-int", "interstitial load",
        "rewarded load my-rew", "video initialize my-game test"}},
      // Test mode replaces the four identifiers of the SDK, not the network's.
      {R"("AdsAppID": "my-app", "IntestetialIDAndroid": "my-int", "AdsTestAds": true)",
       {"pause during full-screen ads on", "initialize test-app", "interstitial create test-interstitial",
        "interstitial load", "rewarded load test-rewarded", "video initialize cfg-game"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // Each case needs a journal that starts empty. Without a new engine the set-up calls of the
    // case before would stand in front of the expected ones.
    engine_.reset();
    ASSERT_NE(Boot(c.fields), nullptr);
    EXPECT_EQ(Journal(), c.journal);
    EXPECT_TRUE(Ads().pausesAppDuringFullScreenAds());
  }
}

TEST_F(AdsManagerTest, EveryLoadAsksWithTheSameRequest) {
  AdsManager* ads = Boot();
  // The banner's load comes after those of the set-up, so its request is the one LastRequest
  // returns.
  ads->ShowBanner();
  const AdRequest* r = Ads().LastRequest();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->testDevices, (std::vector<std::string>{"SIMULATOR", "0123456789ABCDEF0123456789ABCDEF"}));
  EXPECT_EQ(r->keywords, std::vector<std::string>{"game"});
  EXPECT_EQ(r->gender, AdGender::Male);
  ASSERT_TRUE(r->hasBirthday);
  EXPECT_EQ(r->birthday, (AdDate{1985, 1, 1}));
  EXPECT_FALSE(r->tagForChildDirectedTreatment);
  EXPECT_EQ(r->extras, (std::map<std::string, std::string>{{"color_bg", "9B30FF"}}));
}

// The delay runs on game time, at 60 frames a second. The three cases are no autoload, autoload in
// a running game, and autoload in a game that is frozen when the scene loads.
TEST_F(AdsManagerTest, AnAutoloadedBannerComesThreeSecondsOfGameTimeAfterSetUp) {
  struct Case {
    bool autoload;
    bool frozenFirst;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << c.autoload << c.frozenFirst);
    engine_.reset();
    // The engine is started before the scene so that the time scale is already in place when the
    // manager's set-up begins its wait.
    StartEngine();
    Time::SetTimeScale(c.frozenFirst ? 0.0f : 1.0f);
    Boot(c.autoload ? R"("AutoloadBanner": true)" : R"("AutoloadBanner": false)");
    if (c.frozenFirst) {
      Frames(600);  // ten real seconds of a stopped game
      EXPECT_EQ(Ads().JournalCount("banner create"), 0u);
      Time::SetTimeScale(1.0f);
    }
    // 178 frames are 2.97 seconds, just short of the three. The four after them make 182 frames,
    // or 3.03 seconds, so the banner has to be asked for in between.
    Frames(178);
    EXPECT_EQ(Ads().JournalCount("banner create"), 0u);
    Frames(4);
    EXPECT_EQ(Ads().JournalCount("banner create cfg-banner 320x50 bottom"), c.autoload ? 1u : 0u);
    // Creating the view is not yet showing it. The load is reported in a later frame, and the
    // banner counts as shown after that.
    Frames(2);
    EXPECT_EQ(Ads().BannersShown(), c.autoload ? 1 : 0);
  }
}

TEST_F(AdsManagerTest, ABannerIsAlwaysAFreshViewAndHidingDestroysIt) {
  AdsManager* ads = Boot();
  ads->HideBanner();  // none yet: nothing to do
  EXPECT_EQ(Ads().JournalCount("banner"), 0u);

  ads->ShowBanner();
  // With a load delay of 0 the service reports the banner one frame after the request.
  Frames(1);
  EXPECT_EQ(LogCount("HandleAdLoaded event received"), 1u);
  EXPECT_EQ(Ads().BannersShown(), 1);

  Ads().ClearJournal();
  // The other spelling takes the same path as ShowBanner. The old view is destroyed before the new
  // one is created, so two banners never stand on the screen together, and the count below stays
  // at 1.
  ads->Showbanner();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"banner destroy", "banner create cfg-banner 320x50 bottom",
                                                 "banner load"}));
  Frames(1);
  EXPECT_EQ(Ads().BannersShown(), 1);

  ads->HideBanner();
  EXPECT_EQ(Ads().BannersShown(), 0);
  // The field still holds the destroyed view: the next show destroys it once
  // more before replacing it.
  Ads().ClearJournal();
  ads->ShowBanner();
  EXPECT_EQ(Journal().front(), "banner destroy");

  // With fill off the next load fails. The view is still created, and the failure with its message
  // arrives a frame later.
  SetFill(false);
  ads->ShowBanner();
  Frames(1);
  EXPECT_EQ(LogCount("HandleFailedToReceiveAd event received with message: No fill"), 1u);
}

// ShowInterstitial shows the ad if it is loaded and in either case destroys it and loads another.
// The first call therefore gives four journal lines. The second finds a replacement that has not
// loaded yet and gives the last three, without a show.
TEST_F(AdsManagerTest, EveryShowAttemptReplacesTheInterstitial) {
  AdsManager* ads = Boot();
  Frames(1);
  EXPECT_EQ(LogCount("HandleInterstitialLoaded event received"), 1u);

  Ads().ClearJournal();
  ads->ShowInterstitial();
  // A second attempt before the replacement has loaded shows nothing and
  // replaces it once more.
  ads->ShowInterstitial();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"interstitial show", "interstitial destroy",
                                                 "interstitial create cfg-interstitial", "interstitial load",
                                                 "interstitial destroy", "interstitial create cfg-interstitial",
                                                 "interstitial load"}));
  Frames(3);
  // The interstitial was destroyed in the same frame in which it was shown, yet its opening and
  // closing still reach the manager's log.
  EXPECT_EQ(LogCount("HandleInterstitialOpened event received"), 1u);
  EXPECT_EQ(LogCount("HandleInterstitialClosed event received"), 1u);
  // One load from the set-up and one from the last replacement. The interstitial between them was
  // destroyed before its load could be reported.
  EXPECT_EQ(LogCount("HandleInterstitialLoaded event received"), 2u);
  EXPECT_TRUE(ads->interstitial->IsLoaded());
}

// The payment is a fixed 200 added to the stored cash: absent counts as 0 and gives 200, 50 gives
// 250, and a debt of -30 gives 170. The amount and the unit the service reports go into the log
// alone.
TEST_F(AdsManagerTest, AWatchedRewardedVideoPaysExactly200WhateverTheServiceReports) {
  struct Case {
    const char* storedCash;  // null: absent
    const char* expected;
  };
  // The absent case has to come first. The store outlives the engine, so from the first payment on
  // "Cash" is there for the cases that follow.
  for (Case c : {Case{nullptr, "200"}, Case{"50", "250"}, Case{"-30", "170"}}) {
    SCOPED_TRACE(c.expected);
    engine_.reset();
    if (c.storedCash) store_->SetInt("Cash", std::stoi(c.storedCash));
    log_.Clear();

    AdsManager* ads = Boot();
    Frames(1);
    ASSERT_EQ(LogCount("HandleRewardBasedVideoLoaded event received"), 1u);
    ads->ShowRewardBasedVideo();
    // An ad lasts two frames in the fixture's config, so four are enough for it to open, start,
    // pay and close.
    Frames(4);
    EXPECT_EQ(Stored("Cash"), c.expected);
    // The service reported 10 coins; the log says so, the payment does not.
    std::vector<std::string> rewardedLines;
    // rfind with position 0 matches only at the start of a line. The "Loaded" line is left out
    // because it belongs to the load, not to the showing whose order is checked here.
    for (const auto& l : log_.Lines())
      if (l.rfind("HandleRewardBasedVideo", 0) == 0 && l.find("Loaded") == std::string::npos) rewardedLines.push_back(l);
    EXPECT_EQ(rewardedLines, (std::vector<std::string>{"HandleRewardBasedVideoOpened event received",
                                                       "HandleRewardBasedVideoStarted event received",
                                                       "HandleRewardBasedVideoRewarded event received for 10 coins",
                                                       "HandleRewardBasedVideoClosed event received"}));

    // Watched and closed: nothing loads the next one.
    ads->ShowRewardBasedVideo();
    // The second call finds no loaded video. It logs that, sends no show to the service and pays
    // nothing.
    Frames(4);
    EXPECT_EQ(LogCount("Reward based video ad is not ready yet"), 1u);
    EXPECT_EQ(Ads().JournalCount("rewarded show"), 1u);
    EXPECT_EQ(Stored("Cash"), c.expected);
  }
}

// Both managers listen to the same rewarded video, so a handler that ran in each of them would pay
// 400 and log every line twice. The second case, where the first manager goes with its scene, must
// give the same result as the first.
TEST_F(AdsManagerTest, OneRewardPaysOnceHoweverManyManagersWereSetUp) {
  // The first manager survives the scene change, a second one arrives with
  // the next scene, and both stay subscribed to the one rewarded video.
  struct Case {
    bool firstSurvives;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.firstSurvives);
    engine_.reset();
    store_->SetInt("Cash", 0);
    log_.Clear();
    // Ref turns false once its object is destroyed. That makes it possible to ask after the scene
    // change whether the first manager is still there, which a plain pointer could not tell.
    Ref<AdsManager> first(Boot());
    if (c.firstSurvives) SceneManager::SurviveSceneLoads(first->sceneObject());
    WriteAdsScene("Later");
    SceneManager::SetBuildList({"Ads", "Later"});
    ASSERT_TRUE(SceneManager::LoadScene("Later"));
    Frames(2);
    AdsManager* second = AdsManager::_instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<bool>(first), c.firstSurvives);
    if (first) {
      EXPECT_NE(second, first.get());
    }
    // JournalCount goes by the start of a line. The two lines "initialize cfg-app" are counted,
    // one for each manager, and "video initialize cfg-game" is not.
    EXPECT_EQ(Ads().JournalCount("initialize"), 2u);

    second->ShowRewardBasedVideo();
    Frames(4);
    EXPECT_EQ(Stored("Cash"), "200");
    EXPECT_EQ(LogCount("HandleRewardBasedVideoRewarded event received for 10 coins"), 1u);
    EXPECT_EQ(LogCount("HandleRewardBasedVideoClosed event received"), 1u);
  }
}

// Set against the plain watched video, after which nothing is loaded. Here the handler for leaving
// the application asks for the next one, so a second show succeeds and the cash reaches 2 x 200 =
// 400.
TEST_F(AdsManagerTest, LeavingTheApplicationFromTheRewardedVideoLoadsTheNextOne) {
  AdsManager* ads = Boot();
  Frames(1);
  ads->ShowRewardBasedVideo();
  // Raised while the video is up. It brings the count of rewarded loads to 2: the set-up's and
  // this one.
  Ads().ClickThrough();
  Frames(4);
  EXPECT_EQ(LogCount("HandleRewardBasedVideoLeftApplication event received"), 1u);
  EXPECT_EQ(Ads().JournalCount("rewarded load"), 2u);
  ads->ShowRewardBasedVideo();
  Frames(4);
  EXPECT_EQ(Ads().JournalCount("rewarded show"), 2u);
  EXPECT_EQ(Stored("Cash"), "400");
  EXPECT_EQ(LogCount("Reward based video ad is not ready yet"), 0u);
}

// "hello" is logged on each call, whether or not the network is ready, so its count shows that the
// call arrived and the journal shows what came of it.
TEST_F(AdsManagerTest, TheNetworksDefaultPlacementOrARequestInstead) {
  AdsManager* ads = Boot();
  // Not ready within the set-up's frame: already initialised, so nothing more.
  ads->ShowVideoNetworkAd();
  EXPECT_EQ(LogCount("hello"), 1u);
  EXPECT_EQ(Ads().JournalCount("video initialize"), 1u);
  EXPECT_EQ(Ads().JournalCount("video show"), 0u);

  Frames(1);
  ads->ShowVideoNetworkAd();
  EXPECT_EQ(LogCount("hello"), 2u);
  // The part before the colon names the network and the part after it the placement, which is
  // "video" when the manager asks for no particular one.
  EXPECT_EQ(Ads().FullScreenAd(), "video:video");
}

TEST_F(AdsManagerTest, TheVideoInterstitialFallsBackToTheSdk) {
  AdsManager* ads = Boot();
  Frames(1);
  // The network is ready, so its own video goes up and the SDK's interstitial stays untouched. The
  // single create is the one from the set-up.
  ads->ShowVideoNetworkInterstitial();
  EXPECT_EQ(Ads().FullScreenAd(), "video:video");
  EXPECT_EQ(Ads().JournalCount("interstitial create"), 1u);
  // The network's video has to end before another ad can take the screen.
  Frames(4);

  // The network has nothing to show; the SDK's loaded interstitial goes up
  // instead, and two fresh ones are asked for.
  SetFill(false);
  // The interstitial that loaded during the set-up can still be shown with fill off, while the
  // network no longer has a video. In the journal below the first four lines are those of one
  // ShowInterstitial call with a loaded ad, and the last three are one more replacement.
  Ads().ClearJournal();
  ads->ShowVideoNetworkInterstitial();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"interstitial show", "interstitial destroy",
                                                 "interstitial create cfg-interstitial", "interstitial load",
                                                 "interstitial destroy", "interstitial create cfg-interstitial",
                                                 "interstitial load"}));
}

// "rewardvdo" holds 1 after a video watched to its end and 2 when it was not ready or failed. A
// skipped video writes nothing, so the value from before remains.
TEST_F(AdsManagerTest, TheRewardedPlacementRecordsHowItsVideoEnded) {
  AdsManager* ads = Boot();
  ads->ShowVideoNetworkRewardedVideo();  // not ready yet
  EXPECT_EQ(Stored("rewardvdo"), "2");
  EXPECT_EQ(LogCount("rewardnotready"), 1u);

  Frames(1);
  ads->ShowVideoNetworkRewardedVideo();
  EXPECT_EQ(LogCount("rewardready"), 1u);
  EXPECT_EQ(Ads().FullScreenAd(), "video:rewardedVideo");
  Frames(4);
  EXPECT_EQ(Stored("rewardvdo"), "1");

  // Calls the result handler directly, since the scripted videos here do not fail by themselves.
  // It also puts 2 in the store, so a skip taken for a watched video would show up below.
  ads->HandleShowResult(ShowResult::Failed);
  EXPECT_EQ(Stored("rewardvdo"), "2");

  // Someone watching closes it early: skipped, and the value stays.
  TestAdSettings s = Ads().settings();
  // An interactive ad waits to be closed by CloseFullScreenAd, which is how a skip comes about.
  s.interactive = true;
  Ads().SetSettings(s);
  Frames(2);
  ads->ShowVideoNetworkRewardedVideo();
  ASSERT_EQ(Ads().FullScreenAd(), "video:rewardedVideo");
  Frames(3);
  Ads().CloseFullScreenAd();
  Frames(2);
  EXPECT_EQ(Ads().FullScreenAd(), "");
  EXPECT_EQ(Stored("rewardvdo"), "2");
}

// Events are raised by hand and no frame runs in between, so the log holds just what the one
// handler wrote. Comparing all lines also catches a handler that is subscribed twice.
TEST_F(AdsManagerTest, EveryNotificationLogsExactlyItsMessage) {
  AdsManager* ads = Boot();
  // The banner view exists only after the first show, while the interstitial and the rewarded
  // video are there from the set-up.
  ads->ShowBanner();
  BannerView* banner = ads->bannerView.get();
  InterstitialAd* interstitial = ads->interstitial.get();
  RewardBasedVideoAd* video = ads->rewardBasedVideo;
  ASSERT_TRUE(banner && interstitial && video);
  AdFailure failure{"Network error"};
  struct Case {
    std::function<void()> raise;
    const char* message;
  };
  // The lambdas use the pointers above by reference, so the banner, the interstitial and the video
  // must stay the same objects until the loop ends. The reward of 2.5 also fixes how an amount is
  // written: without trailing zeros.
  const Case cases[] = {
      {[&] { banner->OnAdLoaded.Invoke(banner); }, "HandleAdLoaded event received"},
      {[&] { banner->OnAdFailedToLoad.Invoke(failure); },
       "HandleFailedToReceiveAd event received with message: Network error"},
      {[&] { banner->OnAdOpening.Invoke(banner); }, "HandleAdOpened event received"},
      {[&] { banner->OnAdClosed.Invoke(banner); }, "HandleAdClosed event received"},
      {[&] { banner->OnAdLeavingApplication.Invoke(banner); }, "HandleAdLeftApplication event received"},
      {[&] { interstitial->OnAdLoaded.Invoke(interstitial); }, "HandleInterstitialLoaded event received"},
      {[&] { interstitial->OnAdFailedToLoad.Invoke(failure); },
       "HandleInterstitialFailedToLoad event received with message: Network error"},
      {[&] { interstitial->OnAdOpening.Invoke(interstitial); }, "HandleInterstitialOpened event received"},
      {[&] { interstitial->OnAdClosed.Invoke(interstitial); }, "HandleInterstitialClosed event received"},
      {[&] { interstitial->OnAdLeavingApplication.Invoke(interstitial); },
       "HandleInterstitialLeftApplication event received"},
      {[&] { video->OnAdLoaded.Invoke(video); }, "HandleRewardBasedVideoLoaded event received"},
      {[&] { video->OnAdFailedToLoad.Invoke(failure); },
       "HandleRewardBasedVideoFailedToLoad event received with message: Network error"},
      {[&] { video->OnAdOpening.Invoke(video); }, "HandleRewardBasedVideoOpened event received"},
      {[&] { video->OnAdStarted.Invoke(video); }, "HandleRewardBasedVideoStarted event received"},
      {[&] { video->OnAdClosed.Invoke(video); }, "HandleRewardBasedVideoClosed event received"},
      {[&] { video->OnAdRewarded.Invoke(AdReward{2.5, "gems"}); },
       "HandleRewardBasedVideoRewarded event received for 2.5 gems"},
      {[&] { video->OnAdLeavingApplication.Invoke(video); }, "HandleRewardBasedVideoLeftApplication event received"},
  };
  for (const Case& c : cases) {
    log_.Clear();
    c.raise();
    EXPECT_EQ(log_.Lines(), std::vector<std::string>{c.message});
  }
  // One rewarded event among all these paid once, and it paid 200 rather than the 2.5 it carried.
  EXPECT_EQ(Stored("Cash"), "200");
}

TEST_F(AdsManagerTest, ANotificationAfterTheManagerIsGoneReachesNobody) {
  AdsManager* ads = Boot();
  ads->ShowBanner();
  // Sharing ownership keeps the banner alive after its manager, so that its event can still be
  // raised. The events would call into a destroyed object if the manager stayed subscribed.
  std::shared_ptr<BannerView> banner = ads->bannerView;
  RewardBasedVideoAd* video = ads->rewardBasedVideo;
  Destroy(&ads->sceneObject());
  // The manager is gone once the frame has run, and the instance is then null.
  Frames(1);
  ASSERT_EQ(AdsManager::_instance(), nullptr);
  log_.Clear();
  banner->OnAdClosed.Invoke(banner.get());
  video->OnAdRewarded.Invoke(AdReward{10, "coins"});
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_EQ(Stored("Cash"), "absent");
}

// Each CallAds method is recognised by the trace the manager leaves. The journal is cleared after
// the set-up, so a count of 1 comes from the call just made.
TEST_F(AdsManagerTest, CallAdsForwardsToTheLiveManager) {
  WriteAdsScene("Ads", "", true);
  Load("Ads");
  CallAds* call = SceneObject::Find("Ads")->GetComponent<CallAds>();
  ASSERT_NE(call, nullptr);
  // Gives the interstitial time to load. Without this frame ShowIntestetial would replace it and
  // show nothing.
  Frames(1);
  Ads().ClearJournal();
  call->ShowBaner();
  EXPECT_EQ(Ads().JournalCount("banner create cfg-banner"), 1u);
  call->HideBaner();
  // ShowBaner found no earlier view to destroy, so the one destroy comes from hiding.
  EXPECT_EQ(Ads().JournalCount("banner destroy"), 1u);
  call->ShowIntestetial();
  EXPECT_EQ(Ads().JournalCount("interstitial show"), 1u);
  call->ShowVideoNetwork();
  EXPECT_EQ(LogCount("hello"), 1u);
}

}  // namespace
}  // namespace fl
