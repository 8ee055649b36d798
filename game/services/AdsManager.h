#pragma once
// The one component through which the game shows advertising. It drives the
// mobile ads SDK (banner at the bottom of the screen, interstitials) and the
// video ads network through platform/ads; the rest of the game calls a few
// operations here at fixed moments and never talks to the services.
//
// Where it lives: callers reach it through _instance(), the most recently
// set-up manager that still exists. It does not mark itself to survive
// scene loads; the first scene places it on an object that does.
//
// Every notification of the services is written to the log with its fixed
// message. Handlers are subscribed through a handle to this manager, so a
// notification that arrives after the manager is gone reaches nobody.
#include <memory>
#include <string>

#include "platform/ads/MobileAdsSdk.h"
#include "platform/ads/VideoAdsNetwork.h"
#include "platform/engine/Reflection.h"

namespace fl {

class AdsManager : public Component {
 public:
  // Scene settings.
  std::string AdsAppID;
  std::string BannerIDAndroid;
  std::string IntestetialIDAndroid;
  std::string RewardedvideoIDAndroid;
  std::string VideoNetworkID;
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

  // Loads the SDK's rewarded video (the process-wide one).
  void RequestRewardBasedVideo();
  // Initialises the video network on first use; later calls do nothing.
  void RequestVideoNetworkAds();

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

  MobileAdsSdk& Sdk() const;
  VideoAdsNetwork& VideoNetwork() const;
};

}  // namespace fl
