/*
 * Plays the part of the mobile ads SDK and the video network inside the process, with loads and
 * full-screen ads driven by a clock. Calls on the ad objects change state in one shared Core; Tick
 * then advances that clock, completes the loads that are due and runs the ad on screen.
 * Notifications are posted to the bound queue and reach handlers when it is drained, not inside
 * the call. Bind therefore has to come first, because work posted without a queue is dropped.
 */
#include "platform/ads/TestAdService.h"

#include <cmath>
#include <optional>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectPlacement.h"
#include "platform/ui/Text.h"

namespace fl {

namespace {

// Drawn over everything the game shows.
constexpr int kFullScreenSortOrder = 30000;
// Below the full-screen order, so a full-screen ad also covers a banner.
constexpr int kBannerSortOrder = 29000;

const char* PositionName(AdPosition p) { return p == AdPosition::Top ? "top" : "bottom"; }

SceneObject* MakeWidget(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                        Vector2 position, Vector2 size) {
  SceneObject* o = SceneObject::Create(name, parent);
  auto* place = o->AddComponent<RectPlacement>();
  place->anchorMin = anchorMin;
  place->anchorMax = anchorMax;
  place->pivot = pivot;
  place->anchoredPosition = position;
  place->sizeDelta = size;
  return o;
}

Text* AddLabel(SceneObject* o, const std::string& text, int fontSize) {
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = TextAlignment::MiddleCenter;
  return t;
}

// A root canvas that survives scene loads: an ad stays up across a scene
// change, as the SDK's own window would.
SceneObject* MakeCanvas(const char* name, int sortOrder) {
  SceneObject* root = SceneObject::Create(name);
  root->AddComponent<Canvas>()->sortOrder = sortOrder;
  SceneManager::SurviveSceneLoads(*root);
  return root;
}

Button* MakeButton(const char* name, Transform* parent, Vector2 anchor, Vector2 position, Vector2 size,
                   const std::string& caption, std::function<void()> onClick) {
  SceneObject* o = MakeWidget(name, parent, anchor, anchor, {0.5f, 0.5f}, position, size);
  o->AddComponent<Image>()->color = Color(0.85f, 0.85f, 0.85f, 1.0f);
  auto* button = o->AddComponent<Button>();
  button->onClick.AddListener(std::move(onClick));
  SceneObject* label = MakeWidget("Caption", &o->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  AddLabel(label, caption, 28)->color = Color(0.1f, 0.1f, 0.1f, 1.0f);
  return button;
}

}  // namespace

// ---- shared state ----

class TestLoadable;
class TestBanner;

// The service owns this through a shared_ptr, while ad objects and button callbacks hold it
// weakly. That avoids a cycle with the rewarded video, which the Core itself owns, and turns calls
// on an ad that outlives the Core into harmless early returns.
struct TestAdService::Core : std::enable_shared_from_this<Core> {
  struct FullScreen {
    std::string kind;
    std::shared_ptr<void> keep;  // the ad object, alive while it is on screen
    uint64_t shownTick = 0;
    // Real seconds on screen, added up only in interactive mode; headless ads are timed by
    // shownTick instead.
    double watched = 0;
    bool pays = false;  // counts down to a reward (or to a finished video)
    // Set once the interactive countdown has run out. It keeps the reward from being posted again
    // on later frames and makes Close report the ad as complete.
    bool paid = false;
    std::function<void()> onOpened;
    std::function<void()> onPaid;
    std::function<void(bool complete)> onClosed;
    std::function<void()> onLeft;
    Ref<SceneObject> overlay;
    Ref<Text> countdown;
  };

  TestAdSettings settings;
  MainThreadQueue* queue = nullptr;
  // Frames counted by Tick, next to the real time summed in now. Waits test both: the tick makes
  // sure a later frame has begun, the time that the delay has passed.
  uint64_t tick = 0;
  double now = 0;

  std::vector<std::string> journal;
  std::optional<AdRequest> lastRequest;

  bool sdkInitialized = false;
  std::string appId;
  bool pauseApp = false;

  bool videoInitialized = false;
  std::string gameId;
  bool videoTestMode = false;
  uint64_t videoReadyTick = 0;
  double videoReadyAt = 0;

  // Weak, so letting go of an ad also abandons its load; Tick discards the expired entries.
  std::vector<std::weak_ptr<TestLoadable>> loading;
  std::vector<std::weak_ptr<TestBanner>> banners;
  std::shared_ptr<RewardBasedVideoAd> rewarded;
  // At most one full-screen ad exists at a time, whichever service it came from. The Show methods
  // check this before calling BeginFullScreen, which would overwrite it.
  std::optional<FullScreen> showing;

  void Post(std::function<void()> work) {
    // Bound before first use (AdServices does it on construction).
    if (queue) queue->Post(std::move(work));
  }
  void Note(std::string line) { journal.push_back(std::move(line)); }

  void BeginFullScreen(FullScreen show);
  void EndFullScreen(bool complete);
  // The watcher closes it: complete when it has run its length.
  void Close();
  void Tick(double realSeconds);
  void BuildOverlay();
  void UpdateCountdown();
  void ClickThrough();
  // The small tolerance absorbs rounding in the summed frame times. Fill is read live here, so
  // changed settings affect the network at once, whereas an ad load keeps the fill it was
  // requested with.
  bool VideoReady() const {
    return videoInitialized && settings.fill && !showing && tick > videoReadyTick && now + 1e-9 >= videoReadyAt;
  }
};

// An ad object that loads: the service completes its load in a later Tick.
class TestLoadable {
 public:
  // Only Loaded counts as available. Requesting a new load moves a loaded ad back to Loading, so
  // it cannot be shown again until that load completes.
  enum class State { Idle, Loading, Loaded, Failed, Shown, Destroyed };
  virtual ~TestLoadable() = default;
  // The load is over; `filled` says whether it brought an ad.
  virtual void Finish(bool filled) = 0;

  State state = State::Idle;
  uint64_t requestTick = 0;
  double readyAt = 0;
  bool fill = true;

 protected:
  // Loading again while a load is under way restarts the wait without a second list entry. With a
  // delay of 0.5, a load at 2.0 s repeated at 2.3 s completes once, at about 2.8 s, not twice.
  void BeginLoad(const std::shared_ptr<TestAdService::Core>& core, const std::shared_ptr<TestLoadable>& self) {
    bool queued = state == State::Loading;
    state = State::Loading;
    requestTick = core->tick;
    readyAt = core->now + core->settings.loadDelay;
    fill = core->settings.fill;
    if (!queued) core->loading.push_back(self);
  }
};

// ---- banner ----

class TestBanner : public BannerView, public TestLoadable, public std::enable_shared_from_this<TestBanner> {
 public:
  TestBanner(std::weak_ptr<TestAdService::Core> core, AdSize size, AdPosition position)
      : core_(std::move(core)), size_(size), position_(position) {}
  // Letting go of the last handle takes the banner off the screen even without a call to Destroy.
  ~TestBanner() override { RemoveOverlay(); }

  void LoadAd(const AdRequest& request) override {
    auto core = core_.lock();
    if (!core || state == State::Destroyed) return;
    core->Note("banner load");
    core->lastRequest = request;
    BeginLoad(core, shared_from_this());
  }

  void Destroy() override {
    auto core = core_.lock();
    if (core) core->Note("banner destroy");
    // This state does the cancelling: Tick drops a load whose ad is no longer Loading, and
    // notifications already posted check it before they invoke anything. It is set even when the
    // Core is gone.
    state = State::Destroyed;
    RemoveOverlay();
  }

  void Finish(bool filled) override {
    auto core = core_.lock();
    if (!core) return;
    // The state changes now but the notification comes with a later drain, so handlers already see
    // the final state. The captured self keeps the banner alive until then.
    state = filled ? State::Loaded : State::Failed;
    if (filled && core->settings.interactive) ShowOverlay(*core);
    auto self = shared_from_this();
    core->Post([self, filled] {
      // A banner destroyed meanwhile reports nothing more.
      if (self->state == State::Destroyed) return;
      if (filled) self->OnAdLoaded.Invoke(self.get());
      else self->OnAdFailedToLoad.Invoke(AdFailure{TestAdService::kNoFillMessage});
    });
  }

  bool OnScreen() const { return state == State::Loaded; }

  void ClickThrough(TestAdService::Core& core) {
    auto self = shared_from_this();
    core.Post([self] {
      if (self->state == State::Destroyed) return;
      self->OnAdOpening.Invoke(self.get());
      self->OnAdLeavingApplication.Invoke(self.get());
    });
  }

 private:
  void ShowOverlay(TestAdService::Core& core) {
    // A reloaded banner replaces its old overlay instead of stacking a second one on top.
    RemoveOverlay();
    SceneObject* root = MakeCanvas("TestAdBanner", kBannerSortOrder);
    float y = position_ == AdPosition::Top ? 1.0f : 0.0f;
    // The button lives in the scene. A strong reference in its callback would keep the banner
    // alive through its own overlay, and the destructor that removes the overlay would not run.
    std::weak_ptr<TestAdService::Core> weak = core.weak_from_this();
    std::weak_ptr<TestBanner> me = weak_from_this();
    // The button is placed by its centre, so it is moved inwards by half its height: a 50 high
    // banner sits at -25 from the top edge or +25 from the bottom edge.
    Button* b = MakeButton("BannerAd", &root->transform(), {0.5f, y}, {0, (y > 0 ? -1.0f : 1.0f) * size_.height * 0.5f},
                           {static_cast<float>(size_.width), static_cast<float>(size_.height)}, "Test ad",
                           [weak, me] {
                             auto c = weak.lock();
                             auto banner = me.lock();
                             if (c && banner) banner->ClickThrough(*c);
                           });
    (void)b;
    overlay_ = root;
  }
  void RemoveOverlay() {
    // The scene object is destroyed only while an engine is current, since a banner handle may be
    // released later than that. The reference is cleared either way.
    if (overlay_ && Engine::Current()) fl::Destroy(overlay_.get());
    overlay_.reset();
  }

  std::weak_ptr<TestAdService::Core> core_;
  AdSize size_;
  AdPosition position_;
  Ref<SceneObject> overlay_;
};

// ---- interstitial ----

class TestInterstitial : public InterstitialAd, public TestLoadable,
                         public std::enable_shared_from_this<TestInterstitial> {
 public:
  explicit TestInterstitial(std::weak_ptr<TestAdService::Core> core) : core_(std::move(core)) {}

  void LoadAd(const AdRequest& request) override {
    auto core = core_.lock();
    // An interstitial is good for one showing: after Show or Destroy it refuses further loads, and
    // the caller has to create a new one.
    if (!core || state == State::Destroyed || state == State::Shown) return;
    core->Note("interstitial load");
    core->lastRequest = request;
    BeginLoad(core, shared_from_this());
  }
  bool IsLoaded() const override { return state == State::Loaded; }

  void Show() override {
    auto core = core_.lock();
    if (!core) return;
    // A refused Show leaves the state alone, so an interstitial blocked by another full-screen ad
    // stays loaded and can be shown afterwards.
    if (state != State::Loaded || core->showing) {
      core->Note("interstitial show ignored");
      return;
    }
    core->Note("interstitial show");
    state = State::Shown;
    auto self = shared_from_this();
    TestAdService::Core::FullScreen show;
    show.kind = "interstitial";
    show.keep = self;
    // Once on screen it plays out even if its handle is destroyed meanwhile.
    show.onOpened = [self] { self->OnAdOpening.Invoke(self.get()); };
    show.onClosed = [self](bool) { self->OnAdClosed.Invoke(self.get()); };
    show.onLeft = [self] { self->OnAdLeavingApplication.Invoke(self.get()); };
    core->BeginFullScreen(std::move(show));
  }

  // Cancels a pending load and its notification through the state, but leaves core->showing alone,
  // so an ad on screen carries on.
  void Destroy() override {
    if (auto core = core_.lock()) core->Note("interstitial destroy");
    state = State::Destroyed;
  }

  void Finish(bool filled) override {
    auto core = core_.lock();
    if (!core) return;
    state = filled ? State::Loaded : State::Failed;
    auto self = shared_from_this();
    core->Post([self, filled] {
      if (self->state == State::Destroyed) return;
      if (filled) self->OnAdLoaded.Invoke(self.get());
      else self->OnAdFailedToLoad.Invoke(AdFailure{TestAdService::kNoFillMessage});
    });
  }

 private:
  std::weak_ptr<TestAdService::Core> core_;
};

// ---- rewarded video ----

class TestRewardedVideo : public RewardBasedVideoAd, public TestLoadable,
                          public std::enable_shared_from_this<TestRewardedVideo> {
 public:
  explicit TestRewardedVideo(std::weak_ptr<TestAdService::Core> core) : core_(std::move(core)) {}

  // Unlike the interstitial, this object is reused for the life of the service, so a load is
  // accepted in every state, including Shown.
  void LoadAd(const AdRequest& request, const std::string& adUnitId) override {
    auto core = core_.lock();
    if (!core) return;
    core->Note("rewarded load " + adUnitId);
    core->lastRequest = request;
    // A load while it is on screen waits for nothing: the next video is
    // fetched in the background and is ready once the load completes.
    BeginLoad(core, shared_from_this());
  }
  bool IsLoaded() const override { return state == State::Loaded; }

  void Show() override {
    auto core = core_.lock();
    if (!core) return;
    if (state != State::Loaded || core->showing) {
      core->Note("rewarded show ignored");
      return;
    }
    core->Note("rewarded show");
    state = State::Shown;
    auto self = shared_from_this();
    TestAdService::Core::FullScreen show;
    show.kind = "rewarded";
    show.keep = self;
    // Makes the ad earn its reward through Tick. Close then goes by whether it was paid, not by
    // the time watched.
    show.pays = true;
    show.onOpened = [self] {
      self->OnAdOpening.Invoke(self.get());
      self->OnAdStarted.Invoke(self.get());
    };
    show.onPaid = [self] {
      self->OnAdRewarded.Invoke(AdReward{TestAdService::kRewardAmount, TestAdService::kRewardType});
    };
    show.onClosed = [self](bool) { self->OnAdClosed.Invoke(self.get()); };
    show.onLeft = [self] { self->OnAdLeavingApplication.Invoke(self.get()); };
    core->BeginFullScreen(std::move(show));
  }

  void Finish(bool filled) override {
    auto core = core_.lock();
    if (!core) return;
    state = filled ? State::Loaded : State::Failed;
    auto self = shared_from_this();
    core->Post([self, filled] {
      if (filled) self->OnAdLoaded.Invoke(self.get());
      else self->OnAdFailedToLoad.Invoke(AdFailure{TestAdService::kNoFillMessage});
    });
  }

 private:
  std::weak_ptr<TestAdService::Core> core_;
};

// ---- full-screen ads ----

void TestAdService::Core::BeginFullScreen(FullScreen show) {
  // Shows are requested between ticks, so the current count marks the frame from which the
  // headless lifetime is measured. The ad has to be stored in showing before BuildOverlay, which
  // reads its kind and writes the overlay references back.
  show.shownTick = tick;
  showing = std::move(show);
  Post([open = showing->onOpened] {
    if (open) open();
  });
  if (settings.interactive) BuildOverlay();
}

void TestAdService::Core::EndFullScreen(bool complete) {
  if (!showing) return;
  // The ad is moved out and showing cleared before anything is reported, so a handler for the
  // closing can already show the next ad.
  FullScreen show = std::move(*showing);
  showing.reset();
  if (show.overlay) fl::Destroy(show.overlay.get());
  // A prefix test: kinds such as "video:" plus a placement belong to the video network. Its
  // readiness wait starts over when the ad ends, not when it was shown.
  if (show.kind.rfind("video:", 0) == 0) {
    // The network fetches its next video.
    videoReadyTick = tick;
    videoReadyAt = now + settings.loadDelay;
  }
  // Moving keep into the posted work holds the ad object until its closing has been delivered,
  // even if the game has already let go of its handle.
  Post([closed = std::move(show.onClosed), keep = std::move(show.keep), complete] {
    if (closed) closed(complete);
  });
}

void TestAdService::Core::Close() {
  if (!showing) return;
  // With an adLength of 5, a network video closed after 3.2 s is incomplete and reports Skipped;
  // after 5 s it reports Finished. Interstitials and rewarded videos ignore the flag in their
  // close callbacks.
  bool complete = showing->pays ? showing->paid : showing->watched + 1e-9 >= settings.adLength;
  EndFullScreen(complete);
}

void TestAdService::Core::BuildOverlay() {
  SceneObject* root = MakeCanvas("TestAdOverlay", kFullScreenSortOrder);
  SceneObject* backdrop = MakeWidget("Backdrop", &root->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* image = backdrop->AddComponent<Image>();
  image->color = Color(0.05f, 0.05f, 0.08f, 1.0f);
  image->raycastTarget = true;  // nothing of the game behind it can be pressed

  std::string title = showing->kind == "interstitial" ? "Test ad"
                      : showing->kind == "rewarded"   ? "Test rewarded video"
                                                      : "Test video";
  AddLabel(MakeWidget("AdTitleTxt", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80},
                      {900, 100}),
           title, 56);
  SceneObject* countdown =
      MakeWidget("AdCountdownTxt", &root->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {900, 60});
  showing->countdown = AddLabel(countdown, "", 32);

  // Weak, so that the buttons in the scene do not keep the Core alive; a press after it is gone
  // does nothing.
  std::weak_ptr<Core> weak = weak_from_this();
  MakeButton("CloseAdBtn", &root->transform(), {1, 1}, {-90, -50}, {150, 70}, "CLOSE", [weak] {
    if (auto c = weak.lock()) c->Close();
  });
  MakeButton("LearnMoreBtn", &root->transform(), {0.5f, 0}, {0, 90}, {320, 80}, "LEARN MORE", [weak] {
    if (auto c = weak.lock()) c->ClickThrough();
  });
  // EndFullScreen destroys this root, and with it the whole overlay.
  showing->overlay = root;
  UpdateCountdown();
}

// Interstitials have no countdown, so their label stays empty. It relies on Tick updating watched
// and paid first.
void TestAdService::Core::UpdateCountdown() {
  if (!showing || !showing->countdown) return;
  const bool video = showing->kind.rfind("video:", 0) == 0;
  if (!showing->pays && !video) return;
  double left = std::max(0.0, settings.adLength - showing->watched);
  std::string text;
  // Rounded up, so the count does not reach zero early: 0.8 s into a 5 s ad, 4.2 s are left and
  // the label says 5 s.
  if (showing->pays && showing->paid) text = "Reward earned";
  else if (left > 0) text = (showing->pays ? "Reward in " : "Ends in ") + std::to_string(static_cast<int>(std::ceil(left))) + " s";
  else text = "Finished";
  showing->countdown->text = text;
}

// A full-screen ad takes the click before any banner does. Its callback is copied, not moved,
// because the ad stays up and can be clicked again.
void TestAdService::Core::ClickThrough() {
  if (showing) {
    Post([left = showing->onLeft] {
      if (left) left();
    });
    return;
  }
  for (auto& w : banners)
    if (auto b = w.lock(); b && b->OnScreen()) {
      // Without a full-screen ad, only the first loaded banner in order of creation gets the
      // click.
      b->ClickThrough(*this);
      return;
    }
}

// The clocks move first, so loads and the ad on screen are judged by the same new time. AdServices
// drains the queue right after this, which delivers what is posted here in the same frame.
void TestAdService::Core::Tick(double realSeconds) {
  ++tick;
  now += realSeconds;

  // Loads; Finish may start nothing new, but iterate by index all the same.
  for (size_t i = 0; i < loading.size();) {
    auto ad = loading[i].lock();
    if (!ad || ad->state != TestLoadable::State::Loading) {
      loading.erase(loading.begin() + static_cast<long>(i));
      continue;
    }
    // The tick test keeps a load with no delay from completing in the frame that asked for it.
    // Requested at tick 10 with a delay of 0.5, a load finishes at tick 15 when frames last 0.1 s.
    if (tick > ad->requestTick && now + 1e-9 >= ad->readyAt) {
      // Removed before Finish changes the state, so a later load of the same ad adds a fresh entry
      // and is not tied to this one.
      loading.erase(loading.begin() + static_cast<long>(i));
      ad->Finish(ad->fill);
      continue;
    }
    ++i;
  }
  std::erase_if(banners, [](const std::weak_ptr<TestBanner>& w) { return w.expired(); });

  if (!showing) return;
  // An ad shown at tick 10 is still up through tick 11 and ends in tick 12, whatever adLength
  // says.
  if (!settings.interactive) {
    // Nobody is watching: up for one whole frame, then over, paid in full.
    if (tick >= showing->shownTick + 2) {
      // Posted ahead of the closing, so handlers receive the reward before they hear that the ad
      // has closed.
      if (showing->pays && showing->onPaid) Post(showing->onPaid);
      EndFullScreen(true);
    }
    return;
  }
  showing->watched += realSeconds;
  // Reaching the length pays but does not close: the overlay waits for its close button or the
  // back key.
  if (showing->pays && !showing->paid && showing->watched + 1e-9 >= settings.adLength) {
    showing->paid = true;
    if (showing->onPaid) Post(showing->onPaid);
  }
  UpdateCountdown();
}

// ---- the service ----

TestAdService::TestAdService(TestAdSettings settings) : core_(std::make_shared<Core>()) {
  core_->settings = settings;
  // Made here because it needs a weak reference to the finished Core. It lives as long as the
  // Core, which keeps the reference handed out by RewardBasedVideo valid.
  core_->rewarded = std::make_shared<TestRewardedVideo>(core_);
}

TestAdService::~TestAdService() = default;

void TestAdService::Bind(MainThreadQueue& queue) { core_->queue = &queue; }
void TestAdService::Tick(double realSeconds) { core_->Tick(realSeconds); }
bool TestAdService::HoldsApp() const { return core_->showing && core_->pauseApp; }
// Every test ad can be closed at any time (a rewarded one then does not pay).
void TestAdService::BackKey() { core_->Close(); }

void TestAdService::SetAppPauseDuringFullScreenAds(bool pause) {
  core_->Note(std::string("pause during full-screen ads ") + (pause ? "on" : "off"));
  core_->pauseApp = pause;
}

// Only records the call; loads do not depend on it.
void TestAdService::Initialize(const std::string& appId) {
  core_->Note("initialize " + appId);
  core_->sdkInitialized = true;
  core_->appId = appId;
}

std::shared_ptr<BannerView> TestAdService::CreateBannerView(const std::string& adUnitId, AdSize size,
                                                            AdPosition position) {
  // The unit identifier goes into the journal and nowhere else. A standard banner at the top ends
  // its line with "320x50 top".
  core_->Note("banner create " + adUnitId + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
              " " + PositionName(position));
  auto banner = std::make_shared<TestBanner>(core_, size, position);
  // The list only observes; the caller's handle is what keeps the banner alive.
  core_->banners.push_back(banner);
  return banner;
}

std::shared_ptr<InterstitialAd> TestAdService::CreateInterstitial(const std::string& adUnitId) {
  core_->Note("interstitial create " + adUnitId);
  return std::make_shared<TestInterstitial>(core_);
}

RewardBasedVideoAd& TestAdService::RewardBasedVideo() { return *core_->rewarded; }

bool TestAdService::IsInitialized() const { return core_->videoInitialized; }

void TestAdService::Initialize(const std::string& gameId, bool testMode) {
  core_->Note("video initialize " + gameId + (testMode ? " test" : ""));
  // The first call wins: a repeated one is noted in the journal but changes neither the game id
  // nor the readiness wait.
  if (core_->videoInitialized) return;
  core_->videoInitialized = true;
  core_->gameId = gameId;
  core_->videoTestMode = testMode;
  core_->videoReadyTick = core_->tick;
  core_->videoReadyAt = core_->now + core_->settings.loadDelay;
}

bool TestAdService::IsReady() const { return core_->VideoReady(); }
// Placements are not told apart: any name except the empty one is ready when the network is.
bool TestAdService::IsReady(const std::string& placementId) const { return !placementId.empty() && core_->VideoReady(); }

void TestAdService::Show() {
  if (!core_->VideoReady()) {
    core_->Note("video show ignored");
    return;
  }
  core_->Note("video show");
  Core::FullScreen show;
  // No callbacks are set, so this form reports neither the opening nor the result.
  show.kind = std::string("video:") + kDefaultPlacement;
  core_->BeginFullScreen(std::move(show));
}

void TestAdService::Show(const std::string& placementId, std::function<void(ShowResult)> onResult) {
  if (!IsReady(placementId)) {
    core_->Note("video show " + placementId + " failed");
    // Even an immediate failure goes through the queue, so the caller does not get its result
    // before Show has returned.
    if (onResult) core_->Post([onResult] { onResult(ShowResult::Failed); });
    return;
  }
  core_->Note("video show " + placementId);
  Core::FullScreen show;
  show.kind = "video:" + placementId;
  show.onClosed = [onResult](bool complete) {
    if (onResult) onResult(complete ? ShowResult::Finished : ShowResult::Skipped);
  };
  core_->BeginFullScreen(std::move(show));
}

const TestAdSettings& TestAdService::settings() const { return core_->settings; }
// Loads under way keep the deadline and fill they started with, while adLength is read each time
// it is needed and so also applies to an ad already on screen.
void TestAdService::SetSettings(const TestAdSettings& settings) { core_->settings = settings; }

const std::vector<std::string>& TestAdService::Journal() const { return core_->journal; }
void TestAdService::ClearJournal() { core_->journal.clear(); }
// Counts by prefix, so "rewarded show" also counts lines reading "rewarded show ignored".
size_t TestAdService::JournalCount(const std::string& prefix) const {
  size_t n = 0;
  for (const auto& line : core_->journal)
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}
// Null until the first load. The pointer leads into the Core, where the next load of any ad
// overwrites the request.
const AdRequest* TestAdService::LastRequest() const { return core_->lastRequest ? &*core_->lastRequest : nullptr; }

bool TestAdService::sdkInitialized() const { return core_->sdkInitialized; }
const std::string& TestAdService::sdkAppId() const { return core_->appId; }
bool TestAdService::pausesAppDuringFullScreenAds() const { return core_->pauseApp; }
const std::string& TestAdService::videoGameId() const { return core_->gameId; }
bool TestAdService::videoTestMode() const { return core_->videoTestMode; }

// Goes by load state and not by overlays, so it also counts banners in headless runs, where
// nothing is drawn.
int TestAdService::BannersShown() const {
  int n = 0;
  for (auto& w : core_->banners)
    if (auto b = w.lock(); b && b->OnScreen()) ++n;
  return n;
}

// Empty when nothing is up; a network video gives "video:" followed by its placement.
std::string TestAdService::FullScreenAd() const { return core_->showing ? core_->showing->kind : std::string(); }

void TestAdService::CloseFullScreenAd() { core_->Close(); }

void TestAdService::ClickThrough() { core_->ClickThrough(); }

}  // namespace fl
