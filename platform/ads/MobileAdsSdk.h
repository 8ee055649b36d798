#pragma once
// The mobile ads SDK as the game uses it: banners, interstitials and the one
// process-wide rewarded video, each with its notifications. Notifications
// are raised on the main thread, between frames (frame step 3), never from
// inside the call that caused them. Value-carrying notifications pass the
// value in the sender's place; the others pass the ad itself.
#include <memory>
#include <string>

#include "platform/ads/AdTypes.h"
#include "platform/engine/Event.h"

namespace fl {

class BannerView {
 public:
  virtual ~BannerView() = default;
  // Loads and, once loaded, shows the banner where it was placed.
  virtual void LoadAd(const AdRequest& request) = 0;
  // Takes the banner off the screen for good; later notifications of this
  // banner are dropped. Destroying it again does nothing.
  virtual void Destroy() = 0;

  Event<BannerView*> OnAdLoaded;
  Event<const AdFailure&> OnAdFailedToLoad;
  Event<BannerView*> OnAdOpening;
  Event<BannerView*> OnAdClosed;
  Event<BannerView*> OnAdLeavingApplication;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  // Shows it when loaded; an interstitial is shown at most once.
  virtual void Show() = 0;
  // Releases it: a load under way is dropped. One already on screen plays
  // out and still reports its opening and closing.
  virtual void Destroy() = 0;

  Event<InterstitialAd*> OnAdLoaded;
  Event<const AdFailure&> OnAdFailedToLoad;
  Event<InterstitialAd*> OnAdOpening;
  Event<InterstitialAd*> OnAdClosed;
  Event<InterstitialAd*> OnAdLeavingApplication;
};

// There is one per process (MobileAdsSdk::RewardBasedVideo); whoever
// subscribes to it stays subscribed until they remove themselves.
class RewardBasedVideoAd {
 public:
  virtual ~RewardBasedVideoAd() = default;
  virtual void LoadAd(const AdRequest& request, const std::string& adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  // Shows it when loaded; once shown it stays unavailable until loaded anew.
  virtual void Show() = 0;

  Event<RewardBasedVideoAd*> OnAdLoaded;
  Event<const AdFailure&> OnAdFailedToLoad;
  Event<RewardBasedVideoAd*> OnAdOpening;
  Event<RewardBasedVideoAd*> OnAdStarted;
  Event<const AdReward&> OnAdRewarded;
  Event<RewardBasedVideoAd*> OnAdClosed;
  Event<RewardBasedVideoAd*> OnAdLeavingApplication;
};

class MobileAdsSdk {
 public:
  virtual ~MobileAdsSdk() = default;
  // Whether the application is held while a full-screen ad covers it (an
  // option of one phone platform; others ignore it).
  virtual void SetAppPauseDuringFullScreenAds(bool pause) = 0;
  virtual void Initialize(const std::string& appId) = 0;
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
  virtual RewardBasedVideoAd& RewardBasedVideo() = 0;
};

}  // namespace fl
