// A full-screen ad over a level: the game is held under it (game time and
// the player's input stop) while the ads manager asks for that, the back key
// closes the ad, and the game goes on as it was.
#include <gtest/gtest.h>

#include "MissionFixture.h"
#include "game/services/AdsManager.h"
#include "platform/ads/AdServices.h"
#include "platform/ads/TestAdService.h"
#include "platform/engine/Input.h"

namespace fl {
namespace {

class FullScreenAdTest : public test::MissionTest {
 protected:
  void SetUp() override {
    MarkBriefingSeen();
    // Someone watching: an ad stays up until it is closed.
    Write("config.json", R"({"ads": {"testService": {"fill": true, "loadDelay": 0, "adLength": 5, "interactive": true}}})");
  }
  static TestAdService& Ads() { return static_cast<TestAdService&>(AdServices::Get().platform()); }
  static Vector3 PlayerAt() { return Player().transform().position(); }
  static void PressBack() {
    Input::PushKey(Key::Back, true);
    Input::PushKey(Key::Back, false);
  }
  // An interstitial over the level, once the player is on his way.
  void ShowAdWhileMoving() {
    RunUntilGameTime(2.5);
    ASSERT_TRUE(RunUntil([] { return AdsManager::_instance()->interstitial->IsLoaded(); }, 10));
    AdsManager::_instance()->ShowInterstitial();
    Frames(2);
    ASSERT_EQ(Ads().FullScreenAd(), "interstitial");
  }
};

TEST_F(FullScreenAdTest, TheGameIsHeldUnderTheAdAndTheBackKeyClosesIt) {
  test::LevelPlan plan;
  plan.waves = {2};
  StartLevel(plan);
  ShowAdWhileMoving();
  const double gameTime = Time::time();
  const Vector3 at = PlayerAt();
  const float health = Player().hitPoints();
  Frames(300);  // five seconds of real time
  EXPECT_EQ(Ads().FullScreenAd(), "interstitial") << "nobody closed it";
  EXPECT_DOUBLE_EQ(Time::time(), gameTime);
  EXPECT_LT((PlayerAt() - at).Magnitude(), 1e-4f) << "the player moved under the ad";
  EXPECT_EQ(Player().hitPoints(), health);
  EXPECT_EQ(Time::timeScale(), 1.0f) << "the time scale is left for when the ad closes";

  // The back key is the ad's: it closes it, and the game goes on.
  PressBack();
  Frames(2);
  EXPECT_EQ(Ads().FullScreenAd(), "");
  EXPECT_EQ(Time::timeScale(), 1.0f) << "the back press reached the game";
  Frames(60);
  EXPECT_GT(Time::time(), gameTime + 0.9);
  EXPECT_GT((PlayerAt() - at).Magnitude(), 0.5f) << "the player did not set off again";
}

TEST_F(FullScreenAdTest, WithoutTheManagersPauseSettingTheGameRunsOn) {
  test::LevelPlan plan;
  plan.waves = {2};
  StartLevel(plan);
  Ads().SetAppPauseDuringFullScreenAds(false);
  ShowAdWhileMoving();
  const double gameTime = Time::time();
  Frames(60);
  EXPECT_GT(Time::time(), gameTime + 0.9);
  Ads().CloseFullScreenAd();
}

}  // namespace
}  // namespace fl
