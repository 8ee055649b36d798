#include "platform/ads/AdServices.h"

#include "platform/ads/TestAdService.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace fl {

void MainThreadQueue::Post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
}

void MainThreadQueue::Drain() {
  {
    std::lock_guard lock(mutex_);
    running_.swap(pending_);
  }
  // Outside the lock: the work may post more (for the next drain).
  for (auto& work : running_) work();
  running_.clear();
}

bool MainThreadQueue::Empty() const {
  std::lock_guard lock(mutex_);
  return pending_.empty();
}

namespace {

AdsConfig ReadShippedConfig() {
  std::string error;
  AdsConfig config = AdsConfig::Read(Assets::Root() / "config.json", &error);
  if (!error.empty()) LogError(error);
  return config;
}

}  // namespace

AdServices::AdServices() : AdServices(nullptr, ReadShippedConfig()) {}

AdServices::AdServices(std::unique_ptr<AdPlatform> platform, AdsConfig config) : config_(std::move(config)) {
  platform_ = platform ? std::move(platform) : std::make_unique<TestAdService>(config_.testService);
  platform_->Bind(queue_);
}

AdServices::~AdServices() = default;

AdServices& AdServices::Get() { return Engine::Get().System<AdServices>(); }

void AdServices::PollPlatform() {
  platform_->Tick(Time::unscaledDeltaTime());
  // Under a full-screen ad the back key is the ad's; the game never sees
  // that press.
  if (platform_->HoldsApp() && Input::TakeQueuedBackPress()) platform_->BackKey();
  queue_.Drain();
  // Game time stands still under the ad from the next frame on and goes on
  // as it was, time scale and all, once the ad has closed.
  Time::SetHeld(platform_->HoldsApp());
}

}  // namespace fl
