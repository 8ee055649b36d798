#pragma once
// A small game for the platform-service tests: an assets folder in a fresh
// temporary directory with the shipped templates and sounds, a config.json
// (written before the engine starts) and scenes each test writes as tiny
// JSON. A fresh preference store, the null audio backend, a fixed seed and
// a data folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ads/AdServices.h"
#include "platform/ads/TestAdService.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/os/OsServices.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace fl::test {

class ServicesTest : public ::testing::Test {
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
    namespace fs = std::filesystem;
    const fs::path shipped = FL_ASSETS_DIR;
    fs::create_directories(assets_ / "scenes");
    fs::create_directory_symlink(shipped / "Templates", assets_ / "Templates");
    fs::create_directory_symlink(shipped / "sounds", assets_ / "sounds");
    fs::create_directories(data_);
  }

  void WriteConfig(const std::string& json) { std::ofstream(assets_ / "config.json") << json; }
  void WriteScene(const std::string& name, const std::string& json) {
    std::ofstream(assets_ / "scenes" / (name + ".json")) << json;
  }

  // The engine starts on the first call (tests may write config first).
  Engine& StartEngine() {
    if (!engine_) {
      if (!std::filesystem::exists(assets_ / "config.json")) WriteConfig(kDefaultConfig);
      EngineOptions o;
      o.assetsRoot = assets_;
      o.seed = 4321;
      engine_ = std::make_unique<Engine>(o);
      NullAudioBackend::Use(*engine_);
      OsServices::Get().SetDataFolder(data_);
    }
    return *engine_;
  }

  void Load(const std::string& scene) {
    StartEngine();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(scene, &error)) << error;
  }

  void Frames(int n) { engine_->RunFrames(n); }

  TestAdService& Ads() { return static_cast<TestAdService&>(AdServices::Get().platform()); }

  // The stored value as the dump writes it, or "absent".
  std::string Stored(const std::string& key) const {
    for (const auto& e : store_->All())
      if (e.key == key) return e.value;
    return "absent";
  }

  // Log lines that are exactly `line`.
  size_t LogCount(const std::string& line) const {
    size_t n = 0;
    for (const auto& l : log_.Lines())
      if (l == line) ++n;
    return n;
  }

  TempDir dir_;
  std::filesystem::path assets_ = dir_.Path() / "assets";
  std::filesystem::path data_ = dir_.Path() / "data";
  std::unique_ptr<PreferenceStore> store_ = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  ScopedPreferenceStore current_{store_.get()};
  LogCapture log_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace fl::test
