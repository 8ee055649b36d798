#pragma once
// The local test-ad service: both ad services of the game, served from this
// machine with test ads. Its behaviour is set by TestAdSettings (fill, load
// delay, ad length, whether someone is watching):
//
// - Loads complete after loadDelay seconds of real time, and never within
//   the frame that asked; with fill off they fail with the message "No fill".
// - A loaded banner is shown at its place until destroyed.
// - A full-screen ad (interstitial, rewarded video, video of the network)
//   covers the game: headless it lasts one frame and closes by itself, a
//   rewarded one paying first; with a watcher it is an overlay with a close
//   button, and a rewarded video counts adLength seconds down to its reward.
// - Only one full-screen ad is up at a time; a show while one is up does
//   nothing (the network's rewarded show then reports Failed).
// - The network's placements are ready loadDelay seconds after its
//   initialisation and again that long after each video.
//
// Every request it receives is written to a journal, so tests can see what
// the game asked for.
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdServices.h"

namespace fl {

class TestAdService : public AdPlatform, public MobileAdsSdk, public VideoAdsNetwork {
 public:
  // What the rewarded video reports when it pays.
  static constexpr double kRewardAmount = 10;
  static constexpr const char* kRewardType = "coins";
  static constexpr const char* kNoFillMessage = "No fill";
  static constexpr const char* kDefaultPlacement = "video";

  explicit TestAdService(TestAdSettings settings = {});
  ~TestAdService() override;

  // ---- AdPlatform ----
  MobileAdsSdk& Sdk() override { return *this; }
  VideoAdsNetwork& VideoNetwork() override { return *this; }
  void Bind(MainThreadQueue& queue) override;
  void Tick(double realSeconds) override;
  bool HoldsApp() const override;
  void BackKey() override;

  // ---- MobileAdsSdk ----
  void SetAppPauseDuringFullScreenAds(bool pause) override;
  void Initialize(const std::string& appId) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override;
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
  RewardBasedVideoAd& RewardBasedVideo() override;

  // ---- VideoAdsNetwork ----
  bool IsInitialized() const override;
  void Initialize(const std::string& gameId, bool testMode) override;
  bool IsReady() const override;
  bool IsReady(const std::string& placementId) const override;
  void Show() override;
  void Show(const std::string& placementId, std::function<void(ShowResult)> onResult) override;

  // ---- settings and what a watcher (or a test) sees and does ----
  const TestAdSettings& settings() const;
  // Takes effect for loads asked for from now on.
  void SetSettings(const TestAdSettings& settings);

  // One line per request received, in order ("interstitial load", ...).
  const std::vector<std::string>& Journal() const;
  void ClearJournal();
  // How many journal lines start with `prefix`.
  size_t JournalCount(const std::string& prefix) const;
  // The request of the last mobile-ads load (null before any).
  const AdRequest* LastRequest() const;

  bool sdkInitialized() const;
  const std::string& sdkAppId() const;
  bool pausesAppDuringFullScreenAds() const;
  const std::string& videoGameId() const;
  bool videoTestMode() const;

  // Banners loaded and not destroyed: those on screen.
  int BannersShown() const;
  // The full-screen ad on screen: "interstitial", "rewarded",
  // "video:<placement>", or empty when none.
  std::string FullScreenAd() const;
  // The watcher closes the full-screen ad (before its end a rewarded video
  // does not pay and a network video counts as skipped).
  void CloseFullScreenAd();
  // The watcher clicks through the ad on screen (the full-screen one, else
  // the banner) and leaves the application.
  void ClickThrough();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace fl
