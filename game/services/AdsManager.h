#pragma once
// The one component through which the game shows advertising. It drives the
// mobile ads SDK (banner at the bottom of the screen, interstitials, the
// rewarded video that pays 200 cash) and the video ads network (its default
// placement and the rewarded placement "rewardedVideo") through
// platform/ads; the rest of the game calls a few operations here at fixed
// moments and never talks to the services.
//
// Where it lives: callers reach it through _instance(), the most recently
// set-up manager that still exists. It does not mark itself to survive
// scene loads; the first scene places it on an object that does.
//
// Every notification of the services is written to the log with its fixed
// message. Handlers are subscribed through a handle to this manager, so a
// notification that arrives after the manager is gone reaches nobody. The
// SDK's rewarded video is one object for the whole process: every manager
// ever set up listens to it, and only the one _instance() answers, so a
// reward is logged and paid once however many managers exist.
//
// Notifications arrive on the main thread between frames (platform/ads),
// which is where the preference store may be written.
#include <memory>
#include <string>

#include "platform/ads/AdsConfig.h"
#include "platform/ads/MobileAdsSdk.h"
#include "platform/ads/VideoAdsNetwork.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class AdsManager : public Component {
 public:
  // The rewarded placement of the video ads network.
  static constexpr const char* kRewardedPlacement = "rewardedVideo";
  // Where the rewarded placement records how its last video ended.
  static constexpr const char* k_rewardVideoResult = "rewardvdo";
  // What one rewarded video of the SDK pays, whatever the service reports.
  static constexpr int kRewardCash = 200;

  // Scene settings. The identifiers start as the configured ones
  // (assets/config.json) unless the scene names others.
  std::string AdsAppID = Configured().appId;
  std::string BannerIDAndroid = Configured().bannerUnit;
  std::string IntestetialIDAndroid = Configured().interstitialUnit;
  std::string RewardedvideoIDAndroid = Configured().rewardedUnit;
  std::string VideoNetworkID = Configured().videoNetworkId;
  bool AutoloadBanner = false;
  bool AdsTestAds = false;
  bool VideoNetworkTestAds = false;

  const std::string k_cash = "Cash";

  std::shared_ptr<BannerView> bannerView;
  std::shared_ptr<InterstitialAd> interstitial;
  RewardBasedVideoAd* rewardBasedVideo = nullptr;  // the SDK's, for the whole process

  static void Reflect(Reflector<AdsManager>& r);

  static AdsManager* _instance();

  // Banner.
  void Showbanner() { ShowBanner(); }
  void ShowBanner();
  void HideBanner();

  // Interstitial: a show attempt always replaces the interstitial with a
  // freshly loading one, shown or not.
  void RequestInterstitial();
  void ShowInterstitial();

  // The SDK's rewarded video: loaded at set-up and after the player leaves
  // the application from it, nowhere else.
  void RequestRewardBasedVideo();
  void ShowRewardBasedVideo();

  // Video ads network. Initialised on first use; later requests do nothing.
  void RequestVideoNetworkAds();
  void ShowVideoNetworkAd();
  // The network's default placement, else an interstitial of the SDK.
  void ShowVideoNetworkInterstitial();
  void ShowVideoNetworkRewardedVideo();
  // How a video of the rewarded placement ended: Finished stores 1 under
  // "rewardvdo", Failed 2, Skipped leaves it.
  void HandleShowResult(ShowResult result);

  // Every load asks with the same request.
  static AdRequest CreateAdRequest();

  // Notification handlers: banner.
  void HandleAdLoaded(BannerView* sender, const EventArgs& args);
  void HandleAdFailedToLoad(const AdFailure& failure, const EventArgs& args);
  void HandleAdOpened(BannerView* sender, const EventArgs& args);
  void HandleAdClosed(BannerView* sender, const EventArgs& args);
  void HandleAdLeftApplication(BannerView* sender, const EventArgs& args);
  // Interstitial.
  void HandleInterstitialLoaded(InterstitialAd* sender, const EventArgs& args);
  void HandleInterstitialFailedToLoad(const AdFailure& failure, const EventArgs& args);
  void HandleInterstitialOpened(InterstitialAd* sender, const EventArgs& args);
  void HandleInterstitialClosed(InterstitialAd* sender, const EventArgs& args);
  void HandleInterstitialLeftApplication(InterstitialAd* sender, const EventArgs& args);
  // Rewarded video.
  void HandleRewardBasedVideoLoaded(RewardBasedVideoAd* sender, const EventArgs& args);
  void HandleRewardBasedVideoFailedToLoad(const AdFailure& failure, const EventArgs& args);
  void HandleRewardBasedVideoOpened(RewardBasedVideoAd* sender, const EventArgs& args);
  void HandleRewardBasedVideoStarted(RewardBasedVideoAd* sender, const EventArgs& args);
  void HandleRewardBasedVideoRewarded(const AdReward& reward, const EventArgs& args);
  void HandleRewardBasedVideoClosed(RewardBasedVideoAd* sender, const EventArgs& args);
  void HandleRewardBasedVideoLeftApplication(RewardBasedVideoAd* sender, const EventArgs& args);

 protected:
  // The set-up runs once, when the manager is created.
  void onCreate() override;
  void onDestroy() override;

  // Set-up steps, in order.
  void InitializeServices();
  void requestads();

  // Unit and application identifiers as the test mode picks them.
  std::string AppId() const;
  std::string BannerUnit() const;
  std::string InterstitialUnit() const;
  std::string RewardedUnit() const;

  // Subscribes a handler through a handle to this manager.
  template <class S>
  void Listen(Event<S>& event, void (AdsManager::*handler)(S, const EventArgs&));
  // The same for the process-wide rewarded video: only the current
  // _instance() answers.
  template <class S>
  void ListenAsInstance(Event<S>& event, void (AdsManager::*handler)(S, const EventArgs&));

  // The running engine's ad configuration (empty without an engine).
  static const AdsConfig& Configured();
  MobileAdsSdk& Sdk() const;
  VideoAdsNetwork& VideoNetwork() const;

 private:
  bool setUp_ = false;
};

}  // namespace fl
