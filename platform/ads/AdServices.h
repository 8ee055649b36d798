#pragma once
// The running engine's ad services: the mobile ads SDK and the video ads
// network behind one platform (the local test-ad service unless another is
// installed), and the one road by which their notifications reach the game.
//
// Services may finish work on threads of their own; whatever they report is
// posted here and delivered on the main thread at frame step 3, so handlers
// may touch scene objects and the preference store freely.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ads/AdsConfig.h"
#include "platform/ads/MobileAdsSdk.h"
#include "platform/ads/VideoAdsNetwork.h"
#include "platform/engine/EngineSystem.h"

namespace fl {

// Runs posted work on the main thread. Posting is safe from any thread;
// work posted while the queue drains waits for the next drain, so nothing
// posted by a call is ever run inside that call.
class MainThreadQueue {
 public:
  void Post(std::function<void()> work);
  void Drain();
  bool Empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
  std::vector<std::function<void()>> running_;
};

// A provider of both services.
class AdPlatform {
 public:
  virtual ~AdPlatform() = default;
  virtual MobileAdsSdk& Sdk() = 0;
  virtual VideoAdsNetwork& VideoNetwork() = 0;
  // Called once, before any other use: where notifications go.
  virtual void Bind(MainThreadQueue& queue) = 0;
  // Each frame on the main thread, before notifications are delivered, with
  // the frame's real length.
  virtual void Tick(double realSeconds) { (void)realSeconds; }
  // A full-screen ad covers the game and the game asked the SDK to hold it
  // while one does (SetAppPauseDuringFullScreenAds).
  virtual bool HoldsApp() const { return false; }
  // The back key while a full-screen ad is up: it closes the ad when the ad
  // can be closed.
  virtual void BackKey() {}
};

class AdServices : public EngineSystem {
 public:
  // The local test-ad service, configured from assets/config.json.
  AdServices();
  AdServices(std::unique_ptr<AdPlatform> platform, AdsConfig config);
  ~AdServices() override;

  // The running engine's services (made on first use).
  static AdServices& Get();

  MobileAdsSdk& Sdk() { return platform_->Sdk(); }
  VideoAdsNetwork& VideoNetwork() { return platform_->VideoNetwork(); }
  AdPlatform& platform() { return *platform_; }
  const AdsConfig& config() const { return config_; }

  void PostToMainThread(std::function<void()> work) { queue_.Post(std::move(work)); }

  void PollPlatform() override;

 private:
  AdsConfig config_;
  MainThreadQueue queue_;
  std::unique_ptr<AdPlatform> platform_;
};

}  // namespace fl
