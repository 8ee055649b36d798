#include "game/services/AdsManager.h"

#include <algorithm>
#include <vector>

#include "platform/ads/AdServices.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"

namespace fl {

namespace {

// Managers in the order they were set up; _instance() is the newest one
// still alive, so a manager that goes with its scene hands the role back.
std::vector<Ref<AdsManager>>& SetUpManagers() {
  static std::vector<Ref<AdsManager>> managers;
  return managers;
}

}  // namespace

void AdsManager::Reflect(Reflector<AdsManager>& r) {
  r.Field("AdsAppID", &AdsManager::AdsAppID);
  r.Field("BannerIDAndroid", &AdsManager::BannerIDAndroid);
  r.Field("IntestetialIDAndroid", &AdsManager::IntestetialIDAndroid);
  r.Field("RewardedvideoIDAndroid", &AdsManager::RewardedvideoIDAndroid);
  r.Field("VideoNetworkID", &AdsManager::VideoNetworkID);
  r.Field("AutoloadBanner", &AdsManager::AutoloadBanner);
  r.Field("AdsTestAds", &AdsManager::AdsTestAds);
  r.Field("VideoNetworkTestAds", &AdsManager::VideoNetworkTestAds);
  r.Method("Showbanner", &AdsManager::Showbanner);
  r.Method("ShowBanner", &AdsManager::ShowBanner);
  r.Method("HideBanner", &AdsManager::HideBanner);
  r.Method("ShowInterstitial", &AdsManager::ShowInterstitial);
  r.Method("RequestInterstitial", &AdsManager::RequestInterstitial);
}

AdsManager* AdsManager::_instance() {
  auto& managers = SetUpManagers();
  std::erase_if(managers, [](const Ref<AdsManager>& m) { return !m; });
  return managers.empty() ? nullptr : managers.back().get();
}

MobileAdsSdk& AdsManager::Sdk() const { return AdServices::Get().Sdk(); }
VideoAdsNetwork& AdsManager::VideoNetwork() const { return AdServices::Get().VideoNetwork(); }

template <class S>
void AdsManager::Listen(Event<S>& event, void (AdsManager::*handler)(S, const EventArgs&)) {
  Ref<AdsManager> self(this);
  event.AddListener(this, [self, handler](S sender, const EventArgs& args) {
    if (AdsManager* m = self.get()) (m->*handler)(sender, args);
  });
}

// ---- set-up ----

void AdsManager::onCreate() {
  // Under a singleton copy that is removing itself: not a manager of the
  // game, so it sets nothing up.
  for (const Transform* t = &transform(); t; t = t->parent())
    if (t->sceneObject().IsDestroyQueued()) return;
  SetUpManagers().push_back(Ref<AdsManager>(this));
  InitializeServices();
  requestads();
}

void AdsManager::InitializeServices() {
  Sdk().SetAppPauseDuringFullScreenAds(true);
  Sdk().Initialize(AppId());
  rewardBasedVideo = &Sdk().RewardBasedVideo();
}

void AdsManager::requestads() {
  if (AutoloadBanner) Schedule(&AdsManager::ShowBanner, 3.0);
  RequestInterstitial();
  RequestRewardBasedVideo();
  RequestVideoNetworkAds();
}

void AdsManager::onDestroy() {
  // This manager's banner and interstitial go with it: nobody else could
  // ever take them off the screen.
  if (bannerView) {
    bannerView->Destroy();
    bannerView->OnAdLoaded.RemoveAll(this);
    bannerView->OnAdFailedToLoad.RemoveAll(this);
    bannerView->OnAdOpening.RemoveAll(this);
    bannerView->OnAdClosed.RemoveAll(this);
    bannerView->OnAdLeavingApplication.RemoveAll(this);
  }
  if (interstitial) {
    interstitial->Destroy();
    interstitial->OnAdLoaded.RemoveAll(this);
    interstitial->OnAdFailedToLoad.RemoveAll(this);
    interstitial->OnAdOpening.RemoveAll(this);
    interstitial->OnAdClosed.RemoveAll(this);
    interstitial->OnAdLeavingApplication.RemoveAll(this);
  }
  auto& managers = SetUpManagers();
  std::erase_if(managers, [this](const Ref<AdsManager>& m) { return !m || m.get() == this; });
}

std::string AdsManager::AppId() const { return AdsTestAds ? AdServices::Get().config().testAppId : AdsAppID; }
std::string AdsManager::BannerUnit() const {
  return AdsTestAds ? AdServices::Get().config().testBannerUnit : BannerIDAndroid;
}
std::string AdsManager::InterstitialUnit() const {
  return AdsTestAds ? AdServices::Get().config().testInterstitialUnit : IntestetialIDAndroid;
}
std::string AdsManager::RewardedUnit() const {
  return AdsTestAds ? AdServices::Get().config().testRewardedUnit : RewardedvideoIDAndroid;
}

AdRequest AdsManager::CreateAdRequest() {
  return AdRequest::Builder()
      .AddTestDevice(AdRequest::kTestDeviceSimulator)
      .AddTestDevice("0123456789ABCDEF0123456789ABCDEF")
      .AddKeyword("game")
      .SetGender(AdGender::Male)
      .SetBirthday({1985, 1, 1})
      .TagForChildDirectedTreatment(false)
      .AddExtra("color_bg", "9B30FF")
      .Build();
}

// ---- banner ----

void AdsManager::ShowBanner() {
  std::string unit = BannerUnit();
  // A destroyed view may be destroyed once more; the SDK ignores it.
  if (bannerView) bannerView->Destroy();
  bannerView = Sdk().CreateBannerView(unit, AdSize::Banner(), AdPosition::Bottom);
  Listen(bannerView->OnAdLoaded, &AdsManager::HandleAdLoaded);
  Listen(bannerView->OnAdFailedToLoad, &AdsManager::HandleAdFailedToLoad);
  Listen(bannerView->OnAdOpening, &AdsManager::HandleAdOpened);
  Listen(bannerView->OnAdClosed, &AdsManager::HandleAdClosed);
  Listen(bannerView->OnAdLeavingApplication, &AdsManager::HandleAdLeftApplication);
  bannerView->LoadAd(CreateAdRequest());
}

void AdsManager::HideBanner() {
  // The field keeps the destroyed view; the next ShowBanner replaces it.
  if (bannerView) bannerView->Destroy();
}

// ---- interstitial ----

void AdsManager::RequestInterstitial() {
  std::string unit = InterstitialUnit();
  if (interstitial) interstitial->Destroy();
  interstitial = Sdk().CreateInterstitial(unit);
  Listen(interstitial->OnAdLoaded, &AdsManager::HandleInterstitialLoaded);
  Listen(interstitial->OnAdFailedToLoad, &AdsManager::HandleInterstitialFailedToLoad);
  Listen(interstitial->OnAdOpening, &AdsManager::HandleInterstitialOpened);
  Listen(interstitial->OnAdClosed, &AdsManager::HandleInterstitialClosed);
  Listen(interstitial->OnAdLeavingApplication, &AdsManager::HandleInterstitialLeftApplication);
  interstitial->LoadAd(CreateAdRequest());
}

void AdsManager::ShowInterstitial() {
  if (interstitial && interstitial->IsLoaded()) interstitial->Show();
  RequestInterstitial();
}

// ---- rewarded video and video network: loading ----

void AdsManager::RequestRewardBasedVideo() {
  if (rewardBasedVideo) rewardBasedVideo->LoadAd(CreateAdRequest(), RewardedUnit());
}

void AdsManager::RequestVideoNetworkAds() {
  VideoAdsNetwork& network = VideoNetwork();
  if (!network.IsInitialized()) network.Initialize(VideoNetworkID, VideoNetworkTestAds);
}

// ---- notification handlers ----

void AdsManager::HandleAdLoaded(BannerView*, const EventArgs&) { LogInfo("HandleAdLoaded event received"); }
void AdsManager::HandleAdFailedToLoad(const AdFailure& failure, const EventArgs&) {
  LogInfo("HandleFailedToReceiveAd event received with message: " + failure.message);
}
void AdsManager::HandleAdOpened(BannerView*, const EventArgs&) { LogInfo("HandleAdOpened event received"); }
void AdsManager::HandleAdClosed(BannerView*, const EventArgs&) { LogInfo("HandleAdClosed event received"); }
void AdsManager::HandleAdLeftApplication(BannerView*, const EventArgs&) {
  LogInfo("HandleAdLeftApplication event received");
}

void AdsManager::HandleInterstitialLoaded(InterstitialAd*, const EventArgs&) {
  LogInfo("HandleInterstitialLoaded event received");
}
void AdsManager::HandleInterstitialFailedToLoad(const AdFailure& failure, const EventArgs&) {
  LogInfo("HandleInterstitialFailedToLoad event received with message: " + failure.message);
}
void AdsManager::HandleInterstitialOpened(InterstitialAd*, const EventArgs&) {
  LogInfo("HandleInterstitialOpened event received");
}
void AdsManager::HandleInterstitialClosed(InterstitialAd*, const EventArgs&) {
  LogInfo("HandleInterstitialClosed event received");
}
void AdsManager::HandleInterstitialLeftApplication(InterstitialAd*, const EventArgs&) {
  LogInfo("HandleInterstitialLeftApplication event received");
}

FL_REGISTER_COMPONENT(AdsManager)

}  // namespace fl
