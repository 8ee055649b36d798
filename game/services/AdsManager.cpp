/*
 * Runs the game's ads over two services: an SDK for banners, interstitials and rewarded videos,
 * and a separate video network. A new manager enters itself in a list, starts the SDK and asks for
 * the first ads; on destruction it detaches its listeners and takes down its own banner and
 * interstitial. Those two belong to one manager, but the rewarded video object comes from the SDK,
 * so only the newest manager answers its events. Results end in the preference store: cash for the
 * SDK's video, a result code for the network's.
 */
#include "game/services/AdsManager.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <vector>

#include "platform/ads/AdServices.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineState.h"
#include "platform/engine/Log.h"
#include "platform/engine/NumberText.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/prefs/PreferenceService.h"

namespace fl {

namespace {

// Managers in the order they were set up; _instance() is the newest one
// still alive, so a manager that goes with its scene hands the role back.
struct SetUpAdsManagers {
  // References rather than raw pointers, so that an entry whose manager has died reads as null and
  // can be swept out.
  std::vector<Ref<AdsManager>> managers;
};
std::vector<Ref<AdsManager>>& SetUpManagers() { return PerEngine<SetUpAdsManagers>().managers; }

// A reward amount as a plain decimal: 10, 2.5.
std::string Decimal(double value) { return ShortestText(value); }

// Throws instead of returning null, so a reward or result that cannot be stored raises an error
// rather than vanishing silently.
PreferenceStore& StoreForWrite() {
  PreferenceStore* store = PreferenceService::Current();
  if (!store) throw PreferenceStoreError("no preference store is open");
  return *store;
}

}  // namespace

// Showbanner and ShowBanner are two separate entries whose names differ only in case.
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
  r.Method("RequestRewardBasedVideo", &AdsManager::RequestRewardBasedVideo);
  r.Method("ShowRewardBasedVideo", &AdsManager::ShowRewardBasedVideo);
  r.Method("RequestVideoNetworkAds", &AdsManager::RequestVideoNetworkAds);
  r.Method("ShowVideoNetworkAd", &AdsManager::ShowVideoNetworkAd);
  r.Method("ShowVideoNetworkInterstitial", &AdsManager::ShowVideoNetworkInterstitial);
  r.Method("ShowVideoNetworkRewardedVideo", &AdsManager::ShowVideoNetworkRewardedVideo);
}

AdsManager* AdsManager::_instance() {
  auto& managers = SetUpManagers();
  // Dead entries are swept out first, so the last one left is alive. If A and then B were set up,
  // B is returned, and A once B has died.
  std::erase_if(managers, [](const Ref<AdsManager>& m) { return !m; });
  return managers.empty() ? nullptr : managers.back().get();
}

const AdsConfig& AdsManager::Configured() {
  // The function returns a reference, so the empty fallback has to be static to outlive the call.
  // It serves callers that ask while no engine exists, when AdServices is not consulted.
  static const AdsConfig none;
  return Engine::Current() ? AdServices::Get().config() : none;
}

MobileAdsSdk& AdsManager::Sdk() const { return AdServices::Get().Sdk(); }
VideoAdsNetwork& AdsManager::VideoNetwork() const { return AdServices::Get().VideoNetwork(); }

// Registers a handler under this manager as owner, which is the key that RemoveAll(this) uses in
// onDestroy. The callback holds a Ref and tests it on each event, so an event that arrives after
// the manager has died does nothing. A replaced banner or interstitial keeps its old listeners,
// and this test covers those too.
template <class S>
void AdsManager::Listen(Event<S>& event, void (AdsManager::*handler)(S, const EventArgs&)) {
  Ref<AdsManager> self(this);
  event.AddListener(this, [self, handler](S sender, const EventArgs& args) {
    if (AdsManager* m = self.get()) (m->*handler)(sender, args);
  });
}

// For the rewarded video object, on which each manager listens. With three managers alive, one
// reward event reaches three callbacks, but only the newest manager's passes the test, so the cash
// is paid once and not three times. The test is made when the event arrives, so the role can pass
// to another manager without registering anything again.
template <class S>
void AdsManager::ListenAsInstance(Event<S>& event, void (AdsManager::*handler)(S, const EventArgs&)) {
  Ref<AdsManager> self(this);
  event.AddListener(this, [self, handler](S sender, const EventArgs& args) {
    AdsManager* m = self.get();
    if (m && m == _instance()) (m->*handler)(sender, args);
  });
}

// ---- set-up ----

void AdsManager::onCreate() {
  // Under a singleton copy that is removing itself: not a manager of the
  // game, so it sets nothing up.
  for (const Transform* t = &transform(); t; t = t->parent())
    if (t->sceneObject().IsDestroyQueued()) return;
  // Entered before the services start, so an event raised during set-up already finds this manager
  // as the instance.
  SetUpManagers().push_back(Ref<AdsManager>(this));
  // Tells onDestroy that there is something to undo; a copy that returned above leaves it false.
  setUp_ = true;
  InitializeServices();
  requestads();
}

void AdsManager::InitializeServices() {
  Sdk().SetAppPauseDuringFullScreenAds(true);
  Sdk().Initialize(AppId());
  rewardBasedVideo = &Sdk().RewardBasedVideo();
  // The listeners are attached before requestads asks for the first video, so the outcome of that
  // load is not missed.
  ListenAsInstance(rewardBasedVideo->OnAdLoaded, &AdsManager::HandleRewardBasedVideoLoaded);
  ListenAsInstance(rewardBasedVideo->OnAdFailedToLoad, &AdsManager::HandleRewardBasedVideoFailedToLoad);
  ListenAsInstance(rewardBasedVideo->OnAdOpening, &AdsManager::HandleRewardBasedVideoOpened);
  ListenAsInstance(rewardBasedVideo->OnAdStarted, &AdsManager::HandleRewardBasedVideoStarted);
  ListenAsInstance(rewardBasedVideo->OnAdRewarded, &AdsManager::HandleRewardBasedVideoRewarded);
  ListenAsInstance(rewardBasedVideo->OnAdClosed, &AdsManager::HandleRewardBasedVideoClosed);
  ListenAsInstance(rewardBasedVideo->OnAdLeavingApplication, &AdsManager::HandleRewardBasedVideoLeftApplication);
}

void AdsManager::requestads() {
  // The flag governs the banner alone, which comes up after a delay; the other requests go out at
  // once.
  if (AutoloadBanner) Schedule(&AdsManager::ShowBanner, 3.0);
  RequestInterstitial();
  RequestRewardBasedVideo();
  RequestVideoNetworkAds();
}

void AdsManager::onDestroy() {
  if (!setUp_) return;
  // The rewarded video object is the SDK's and not this manager's, so it only loses the listeners
  // and is not destroyed.
  if (rewardBasedVideo) {
    rewardBasedVideo->OnAdLoaded.RemoveAll(this);
    rewardBasedVideo->OnAdFailedToLoad.RemoveAll(this);
    rewardBasedVideo->OnAdOpening.RemoveAll(this);
    rewardBasedVideo->OnAdStarted.RemoveAll(this);
    rewardBasedVideo->OnAdRewarded.RemoveAll(this);
    rewardBasedVideo->OnAdClosed.RemoveAll(this);
    rewardBasedVideo->OnAdLeavingApplication.RemoveAll(this);
  }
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
  // From here on _instance() gives the manager set up before this one, if any, and that one starts
  // answering the rewarded video's events.
  std::erase_if(managers, [this](const Ref<AdsManager>& m) { return !m || m.get() == this; });
}

// AdsTestAds chooses between the configured test ids and the scene's own, here and in the three
// unit getters below. It is read on each call, so a later change affects the next ad request but
// not the app id already given to Initialize. The video network has its own flag.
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

// Banner, interstitial and rewarded video all load with this same set of attributes, built afresh
// for each load.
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
  // The listeners go on before LoadAd, so that even an immediate answer is heard. Each call makes
  // a new view, which therefore needs its own set.
  Listen(bannerView->OnAdLoaded, &AdsManager::HandleAdLoaded);
  Listen(bannerView->OnAdFailedToLoad, &AdsManager::HandleAdFailedToLoad);
  Listen(bannerView->OnAdOpening, &AdsManager::HandleAdOpened);
  Listen(bannerView->OnAdClosed, &AdsManager::HandleAdClosed);
  Listen(bannerView->OnAdLeavingApplication, &AdsManager::HandleAdLeftApplication);
  bannerView->LoadAd(CreateAdRequest());
}

// Hiding destroys the view, so showing a banner again means creating and loading a new one.
void AdsManager::HideBanner() {
  // The field keeps the destroyed view; the next ShowBanner replaces it.
  if (bannerView) bannerView->Destroy();
}

// ---- interstitial ----

void AdsManager::RequestInterstitial() {
  std::string unit = InterstitialUnit();
  // The manager holds one interstitial at a time; an ad that was loaded but not shown is given up
  // here.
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
  // If nothing has loaded yet, no ad appears and the caller is not told.
  if (interstitial && interstitial->IsLoaded()) interstitial->Show();
  RequestInterstitial();
}

// ---- rewarded video ----

void AdsManager::RequestRewardBasedVideo() {
  // The pointer stays null in a manager that skipped its set-up, and the request then does
  // nothing.
  if (rewardBasedVideo) rewardBasedVideo->LoadAd(CreateAdRequest(), RewardedUnit());
}

void AdsManager::ShowRewardBasedVideo() {
  // An unready video is only logged. The result code in the preference store belongs to the video
  // network and is not written here.
  if (rewardBasedVideo && rewardBasedVideo->IsLoaded()) rewardBasedVideo->Show();
  else LogInfo("Reward based video ad is not ready yet");
}

// ---- video ads network ----

void AdsManager::RequestVideoNetworkAds() {
  VideoAdsNetwork& network = VideoNetwork();
  // The network is initialised once, with the id and test flag of whichever manager gets here
  // first; while it stays initialised, another manager's settings have no effect.
  if (!network.IsInitialized()) network.Initialize(VideoNetworkID, VideoNetworkTestAds);
}

void AdsManager::ShowVideoNetworkAd() {
  LogInfo("hello");
  VideoAdsNetwork& network = VideoNetwork();
  // When the network is not ready, this call shows nothing and only makes sure that the network
  // has been initialised.
  if (network.IsReady()) network.Show();
  else RequestVideoNetworkAds();
}

void AdsManager::ShowVideoNetworkInterstitial() {
  VideoAdsNetwork& network = VideoNetwork();
  // The video network has first choice; the SDK's interstitial is the fallback.
  if (network.IsReady()) {
    network.Show();
    return;
  }
  ShowInterstitial();
  RequestVideoNetworkAds();
  RequestInterstitial();
}

void AdsManager::ShowVideoNetworkRewardedVideo() {
  VideoAdsNetwork& network = VideoNetwork();
  // Readiness is asked for the rewarded placement by name, since the plain IsReady() used above
  // does not name one.
  if (network.IsReady(kRewardedPlacement)) {
    // The result arrives through a callback, by which time the manager may have gone with its
    // scene. The result is then dropped and the stored code keeps its earlier value.
    Ref<AdsManager> self(this);
    network.Show(kRewardedPlacement, [self](ShowResult result) {
      if (AdsManager* m = self.get()) m->HandleShowResult(result);
    });
    LogInfo("rewardready");
  } else {
    // The same code as for a failed video, so whoever reads it sees one value for both cases. It
    // is written at once, as no callback will follow.
    StoreForWrite().SetInt(k_rewardVideoResult, 2);
    LogInfo("rewardnotready");
  }
}

// Turns the network's outcome into the stored code: 1 for a video watched to the end, 2 for a
// failure. A skipped video writes nothing, so the code keeps the value it had before the show.
void AdsManager::HandleShowResult(ShowResult result) {
  switch (result) {
    case ShowResult::Finished:
      StoreForWrite().SetInt(k_rewardVideoResult, 1);
      break;
    case ShowResult::Failed:
      StoreForWrite().SetInt(k_rewardVideoResult, 2);
      break;
    case ShowResult::Skipped:
      break;
  }
}

// ---- notification handlers ----

void AdsManager::HandleAdLoaded(BannerView*, const EventArgs&) { LogInfo("HandleAdLoaded event received"); }
// Failure events pass the AdFailure where the others pass the ad object. No retry is made from
// here; this class loads a banner again when ShowBanner is next called.
void AdsManager::HandleAdFailedToLoad(const AdFailure& failure, const EventArgs&) {
  LogInfo("HandleFailedToReceiveAd event received with message: " + failure.message);
}
void AdsManager::HandleAdOpened(BannerView*, const EventArgs&) { LogInfo("HandleAdOpened event received"); }
void AdsManager::HandleAdClosed(BannerView*, const EventArgs&) { LogInfo("HandleAdClosed event received"); }
void AdsManager::HandleAdLeftApplication(BannerView*, const EventArgs&) {
  LogInfo("HandleAdLeftApplication event received");
}

// Only a log entry: ShowInterstitial asks the ad itself whether it is loaded and does not depend
// on this event.
void AdsManager::HandleInterstitialLoaded(InterstitialAd*, const EventArgs&) {
  LogInfo("HandleInterstitialLoaded event received");
}
// No new load is started here; that waits for the next RequestInterstitial, called directly or by
// one of the show methods.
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

void AdsManager::HandleRewardBasedVideoLoaded(RewardBasedVideoAd*, const EventArgs&) {
  LogInfo("HandleRewardBasedVideoLoaded event received");
}
void AdsManager::HandleRewardBasedVideoFailedToLoad(const AdFailure& failure, const EventArgs&) {
  LogInfo("HandleRewardBasedVideoFailedToLoad event received with message: " + failure.message);
}
void AdsManager::HandleRewardBasedVideoOpened(RewardBasedVideoAd*, const EventArgs&) {
  LogInfo("HandleRewardBasedVideoOpened event received");
}
void AdsManager::HandleRewardBasedVideoStarted(RewardBasedVideoAd*, const EventArgs&) {
  LogInfo("HandleRewardBasedVideoStarted event received");
}
// The one place that pays cash. It is attached through ListenAsInstance, so a single manager
// handles each reward. The log entry comes before the store is opened, so a reward that fails for
// want of a store still leaves a trace.
void AdsManager::HandleRewardBasedVideoRewarded(const AdReward& reward, const EventArgs&) {
  LogInfo("HandleRewardBasedVideoRewarded event received for " + Decimal(reward.amount) + " " + reward.type);
  // Every reward is worth the same, whatever the service says it is.
  PreferenceStore& store = StoreForWrite();
  // A player with no stored cash starts from 0.
  int32_t cash = store.GetInt(k_cash, 0);
  // The sum is capped at the largest int32_t, and the test subtracts from that limit so that the
  // overflowing addition is never carried out. Were the reward 100, cash of 2147483600 would
  // exceed 2147483547 and be stored as 2147483647, while cash of 50 would become 150.
  int32_t paid = cash > std::numeric_limits<int32_t>::max() - kRewardCash ? std::numeric_limits<int32_t>::max()
                                                                           : cash + kRewardCash;
  store.SetInt(k_cash, paid);
}
// Closing pays nothing, since a video can be closed without having earned its reward.
void AdsManager::HandleRewardBasedVideoClosed(RewardBasedVideoAd*, const EventArgs&) {
  LogInfo("HandleRewardBasedVideoClosed event received");
}
void AdsManager::HandleRewardBasedVideoLeftApplication(RewardBasedVideoAd*, const EventArgs&) {
  LogInfo("HandleRewardBasedVideoLeftApplication event received");
  RequestRewardBasedVideo();
}

FL_REGISTER_COMPONENT(AdsManager)

}  // namespace fl
