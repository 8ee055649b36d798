#pragma once
// A small game for the platform-service tests: an assets folder in a fresh
// temporary directory with the shipped templates and sounds, a config.json
// (written before the engine starts) and scenes each test writes as tiny
// JSON. A fresh preference store, the null audio backend, a fixed seed and
// a data folder of its own.
#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/os/OsServices.h"
#include "support/GameHarness.h"
#include "support/LogCapture.h"

namespace fl::test {

class ServicesTest : public GameHarness {
 protected:
  // Loads complete one frame after they are asked for; headless ads.
  static constexpr const char* kDefaultConfig = R"({
    "ads": {
      "testService": {"fill": true, "loadDelay": 0, "adLength": 2},
      "appId": "cfg-app", "bannerUnit": "cfg-banner", "interstitialUnit": "cfg-interstitial",
      "rewardedUnit": "cfg-rewarded", "videoNetworkId": "cfg-game",
      "testAppId": "test-app", "testBannerUnit": "test-banner",
      "testInterstitialUnit": "test-interstitial", "testRewardedUnit": "test-rewarded"
    },
    "os": {
      "packageId": "org.example.shooter",
      "storeScheme": "market",
      "storeListingPrefix": "market://details?id=",
      "moreGamesAddress": "https://example.org/more",
      "privacyPolicyAddress": "https://example.org/privacy"
    }
  })";

  ServicesTest() {
    Link("Templates", Shipped() / "Templates");
    Link("sounds", Shipped() / "sounds");
    Link("images", Shipped() / "images");
    std::filesystem::create_directories(assets_ / "scenes");
    std::filesystem::create_directories(data_);
    defaultConfig_ = kDefaultConfig;
    seed_ = 4321;
  }

  void EngineStarted() override { OsServices::Get().SetDataFolder(data_); }

  // Log lines that are exactly `line`.
  size_t LogCount(const std::string& line) const {
    size_t n = 0;
    for (const auto& l : log_.Lines())
      if (l == line) ++n;
    return n;
  }

  std::filesystem::path data_ = dir_.Path() / "data";
  LogCapture log_;
};

}  // namespace fl::test
