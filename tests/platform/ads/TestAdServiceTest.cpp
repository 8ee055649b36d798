/*
 * Checks the local test ad service, and the reader for its JSON settings, mostly through a running
 * engine. A test installs the service with chosen settings, attaches listeners that write into
 * locals, asks for an ad and then steps frames, because answers are expected from a later frame
 * and not from the call itself. A frame is 1/60 s, so seconds times 60 gives the frames to run.
 * With interactive settings a full-screen ad stays up until it is closed; otherwise it ends by
 * itself. The settings reader is tested with plain files and no engine.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/ads/AdServices.h"
#include "platform/ads/TestAdService.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/UiSystem.h"
#include "support/TempDir.h"

namespace fl {
namespace {

// The engine's ad services with a local test service of the given settings.
class TestAdServiceTest : public ::testing::Test {
 protected:
  // Hands the service to the engine and returns a plain reference to it. The reference is taken
  // before the move, because `service` is empty afterwards while the object stays at its address.
  // It is good only as long as the installed AdServices keeps that object, so a test that calls
  // Use again must go on with the new reference.
  TestAdService& Use(TestAdSettings settings) {
    auto service = std::make_unique<TestAdService>(settings);
    TestAdService& ref = *service;
    engine_.InstallSystem<AdServices>(std::make_unique<AdServices>(std::move(service), AdsConfig{}));
    return ref;
  }
  // Sets the four values the tests vary and leaves any other setting at its default. Both times
  // are in seconds.
  static TestAdSettings Settings(bool fill, double loadDelay, double adLength = 2, bool interactive = false) {
    TestAdSettings s;
    s.fill = fill;
    s.loadDelay = loadDelay;
    s.adLength = adLength;
    s.interactive = interactive;
    return s;
  }

  test::TempDir dir_;
  Engine engine_{[] {
    EngineOptions o;
    o.seed = 3;
    return o;
  }()};
  std::vector<std::string> heard_;
};

TEST_F(TestAdServiceTest, LoadsFinishAfterTheirDelayAndNeverWithinTheCall) {
  struct Case {
    bool fill;
    double delay;
    int framesUntilAnswer;
    const char* answer;
  };
  // At 60 frames a second, 0.5 s is 30 frames. A delay of 0 still counts as 1, because the answer
  // may not come from inside LoadAd.
  const Case cases[] = {{true, 0, 1, "loaded"}, {true, 0.5, 30, "loaded"}, {false, 0, 1, "failed: No fill"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fill << " " << c.delay);
    TestAdService& ads = Use(Settings(c.fill, c.delay));
    auto ad = ads.CreateInterstitial("unit");
    std::vector<std::string> heard;
    ad->OnAdLoaded.AddListener(this, [&](InterstitialAd*, const EventArgs&) { heard.push_back("loaded"); });
    ad->OnAdFailedToLoad.AddListener(
        this, [&](const AdFailure& f, const EventArgs&) { heard.push_back("failed: " + f.message); });
    ad->LoadAd(AdRequest{});
    EXPECT_TRUE(heard.empty());
    // Stops one frame short of the answer: 29 frames for the half-second case, none for the
    // others. The single frame after it must then bring the answer, which pins the delay from both
    // sides.
    engine_.RunFrames(c.framesUntilAnswer - 1);
    EXPECT_TRUE(heard.empty());
    engine_.RunFrames(1);
    EXPECT_EQ(heard, std::vector<std::string>{c.answer});
    EXPECT_EQ(ad->IsLoaded(), c.fill);
  }
}

TEST_F(TestAdServiceTest, HeadlessAFullScreenAdLastsOneFrameAndARewardedOnePays) {
  TestAdService& ads = Use(Settings(true, 0));
  RewardBasedVideoAd& video = ads.RewardBasedVideo();
  std::vector<std::string> heard;
  video.OnAdOpening.AddListener(this, [&](RewardBasedVideoAd*, const EventArgs&) { heard.push_back("opening"); });
  video.OnAdStarted.AddListener(this, [&](RewardBasedVideoAd*, const EventArgs&) { heard.push_back("started"); });
  video.OnAdRewarded.AddListener(this, [&](const AdReward& r, const EventArgs&) {
    heard.push_back("rewarded " + std::to_string(static_cast<int>(r.amount)) + " " + r.type);
  });
  video.OnAdClosed.AddListener(this, [&](RewardBasedVideoAd*, const EventArgs&) { heard.push_back("closed"); });

  video.LoadAd(AdRequest{}, "rewarded-unit");
  engine_.RunFrames(1);
  ASSERT_TRUE(video.IsLoaded());
  video.Show();
  EXPECT_FALSE(video.IsLoaded()) << "a shown video is used up";
  // The first frame after Show reports the opening and the start and leaves the video up; the
  // second reports the reward and then the close. The ad length of 2 s plays no part while
  // interactive is off.
  engine_.RunFrames(1);
  EXPECT_EQ(ads.FullScreenAd(), "rewarded");
  EXPECT_EQ(heard, (std::vector<std::string>{"opening", "started"}));
  engine_.RunFrames(1);
  EXPECT_EQ(ads.FullScreenAd(), "");
  EXPECT_EQ(heard, (std::vector<std::string>{"opening", "started", "rewarded 10 coins", "closed"}));

  video.Show();  // not loaded again: nothing happens
  engine_.RunFrames(3);
  EXPECT_EQ(heard.size(), 4u);
}

TEST_F(TestAdServiceTest, ADestroyedBannerGoesQuietAndLeavesTheScreen) {
  TestAdService& ads = Use(Settings(true, 0.2));
  auto banner = ads.CreateBannerView("banner-unit", AdSize::Banner(), AdPosition::Bottom);
  int loaded = 0;
  banner->OnAdLoaded.AddListener(this, [&](BannerView*, const EventArgs&) { ++loaded; });
  banner->LoadAd(AdRequest{});
  // The 0.2 s delay is 12 frames, so the load is still pending after 2. The 30 frames after
  // Destroy run well past it and would let a late answer show.
  engine_.RunFrames(2);
  banner->Destroy();  // before the load completes
  engine_.RunFrames(30);
  EXPECT_EQ(loaded, 0);
  EXPECT_EQ(ads.BannersShown(), 0);

  auto second = ads.CreateBannerView("banner-unit", AdSize::Banner(), AdPosition::Bottom);
  second->LoadAd(AdRequest{});
  engine_.RunFrames(30);
  EXPECT_EQ(ads.BannersShown(), 1);
  second->Destroy();
  // A repeated Destroy must change nothing; counting the banner out twice would leave -1.
  second->Destroy();
  EXPECT_EQ(ads.BannersShown(), 0);
}

TEST_F(TestAdServiceTest, AnInterstitialOnScreenPlaysOutAfterItsHandleIsDestroyed) {
  TestAdService& ads = Use(Settings(true, 0));
  auto ad = ads.CreateInterstitial("unit");
  std::vector<std::string> heard;
  ad->OnAdOpening.AddListener(this, [&](InterstitialAd*, const EventArgs&) { heard.push_back("opening"); });
  ad->OnAdClosed.AddListener(this, [&](InterstitialAd*, const EventArgs&) { heard.push_back("closed"); });
  ad->LoadAd(AdRequest{});
  engine_.RunFrames(1);
  ad->Show();
  // Neither Destroy nor dropping the handle may cut off an ad already on screen or silence its
  // listeners, so both events are still due in the frames that follow.
  ad->Destroy();
  ad.reset();
  engine_.RunFrames(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"opening", "closed"}));
}

TEST_F(TestAdServiceTest, TheVideoNetworkIsReadyAfterItsInitialisationAndReportsHowAVideoEnded) {
  // The load delay of 0.1 s is 6 frames and a video lasts 1 s, or 60 frames. Interactive is on, so
  // the test has to close the videos itself.
  TestAdService& ads = Use(Settings(true, 0.1, 1, true));
  std::vector<ShowResult> results;
  auto record = [&](ShowResult r) { results.push_back(r); };

  // A show that cannot happen still reports through the callback, so a caller waiting for a result
  // gets one.
  ads.Show("rewardedVideo", record);  // not initialised
  engine_.RunFrames(1);
  EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Failed});

  ads.Initialize("game-id", true);
  // Initialised and ready are separate states: the first holds at once, the second only when the
  // load delay has passed, which the 10 frames cover.
  EXPECT_TRUE(ads.IsInitialized());
  EXPECT_FALSE(ads.IsReady("rewardedVideo"));
  engine_.RunFrames(10);
  ASSERT_TRUE(ads.IsReady("rewardedVideo"));

  // Someone is watching: closed early it is skipped, watched through it is finished.
  ads.Show("rewardedVideo", record);
  engine_.RunFrames(5);
  ASSERT_TRUE(UiSystem::Get().ClickButton("CloseAdBtn"));
  engine_.RunFrames(1);
  EXPECT_EQ(results.back(), ShowResult::Skipped);
  EXPECT_FALSE(SceneObject::Find("TestAdOverlay"));

  // Gives the next video time to load before it is shown: 10 frames against a delay of 6.
  engine_.RunFrames(10);
  ads.Show("rewardedVideo", record);
  // 70 frames exceed the 60 of the video, so closing it now counts as Finished, where closing
  // after 5 gave Skipped.
  engine_.RunFrames(70);
  ads.CloseFullScreenAd();
  engine_.RunFrames(1);
  EXPECT_EQ(results.back(), ShowResult::Finished);
}

TEST_F(TestAdServiceTest, AWatchedRewardedVideoPaysOnlyOnceItHasRunItsLength) {
  TestAdService& ads = Use(Settings(true, 0, 1, true));
  RewardBasedVideoAd& video = ads.RewardBasedVideo();
  int rewards = 0;
  video.OnAdRewarded.AddListener(this, [&](const AdReward&, const EventArgs&) { ++rewards; });
  // The counter runs across both passes. Against a length of 60 frames, closing after 30 should
  // pay nothing and closing after 70 should pay once, so the total is 1; it would be 2 if the
  // early close paid as well.
  for (int run = 0; run < 2; ++run) {
    video.LoadAd(AdRequest{}, "unit");
    engine_.RunFrames(1);
    video.Show();
    engine_.RunFrames(run == 0 ? 30 : 70);  // half of it, then all of it
    ASSERT_EQ(ads.FullScreenAd(), "rewarded") << "it waits for the close button";
    ads.CloseFullScreenAd();
    engine_.RunFrames(1);
  }
  EXPECT_EQ(rewards, 1);
}

TEST_F(TestAdServiceTest, WorkPostedFromOtherThreadsRunsOnTheMainThreadAtTheNextFrame) {
  Use(Settings(true, 0));
  AdServices& services = AdServices::Get();
  const std::thread::id main = std::this_thread::get_id();
  // The counters are atomic because the callbacks could run on several threads at once if the
  // hand-over to the main thread failed.
  std::atomic<int> ran{0};
  std::atomic<int> offMain{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // 4 threads with 250 posts each make the 1000 expected below, so a post lost or run twice
      // under contention changes the total.
      for (int i = 0; i < 250; ++i)
        services.PostToMainThread([&] {
          if (std::this_thread::get_id() != main) ++offMain;
          ++ran;
        });
    });
  for (auto& t : threads) t.join();
  // The threads are joined, so the posts have been made, yet none has run: posting only queues the
  // work for a frame.
  EXPECT_EQ(ran.load(), 0);
  engine_.RunFrames(1);
  EXPECT_EQ(ran.load(), 1000);
  EXPECT_EQ(offMain.load(), 0);
}

TEST(AdsConfigTest, ReadsTheAdsSectionAndKeepsDefaultsForTheRest) {
  test::TempDir dir;
  const auto file = dir.Path() / "config.json";
  std::string error;
  EXPECT_TRUE(AdsConfig::Read(file, &error).testService.fill) << "no file: defaults";
  EXPECT_TRUE(error.empty());

  // The temporary stream closes at the end of the statement, so the text is written out before
  // Read opens the file. Opening the file again further down replaces the old content.
  std::ofstream(file) << R"({"store": {}, "ads": {"testService": {"fill": false, "loadDelay": 2},
                                                  "testAppId": "my-test-app"}})";
  AdsConfig c = AdsConfig::Read(file, &error);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_FALSE(c.testService.fill);
  EXPECT_EQ(c.testService.loadDelay, 2);
  // Compared with a default AdsConfig and not with a literal, so the check still holds when a
  // default is changed.
  EXPECT_EQ(c.testService.adLength, AdsConfig{}.testService.adLength);
  EXPECT_EQ(c.testAppId, "my-test-app");
  EXPECT_EQ(c.testBannerUnit, AdsConfig{}.testBannerUnit);

  std::ofstream(file) << R"({"ads": {"testService": {"loadDelay": "soon"}}})";
  c = AdsConfig::Read(file, &error);
  EXPECT_NE(error.find("/ads/testService/loadDelay"), std::string::npos) << error;
  // The default is back: the file before this one had set fill to false, and nothing of it may
  // carry over into a new read.
  EXPECT_TRUE(c.testService.fill);
}

}  // namespace
}  // namespace fl
