#pragma once
// A small game for the front-end tests: an assets folder in a fresh
// temporary directory that takes the tiny scenes and build list of
// tests/fixtures/frontend, the shipped templates (plus the fixture's own)
// and the shipped sounds, and a config.json each test may write. A fresh
// preference store, the null audio backend and a fixed seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/AdServices.h"
#include "platform/ads/TestAdService.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/TempDir.h"

namespace fl::test {

inline std::filesystem::path BuildFrontendAssets(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path fixtures = fs::path(FL_TEST_FIXTURES_DIR) / "frontend";
  const fs::path shipped = FL_ASSETS_DIR;
  const fs::path root = dir / "assets";
  fs::create_directories(root / "Templates");
  fs::create_directory_symlink(fixtures / "scenes", root / "scenes");
  fs::create_symlink(fixtures / "build.json", root / "build.json");
  fs::create_directory_symlink(shipped / "sounds", root / "sounds");
  if (fs::exists(shipped / "Resources")) fs::create_directory_symlink(shipped / "Resources", root / "Resources");
  for (const fs::path& from : {shipped / "Templates", fixtures / "Templates"})
    for (const auto& entry : fs::directory_iterator(from)) {
      fs::path to = root / "Templates" / entry.path().filename();
      if (fs::exists(to)) continue;
      if (entry.is_directory()) fs::create_directory_symlink(entry.path(), to);
      else fs::create_symlink(entry.path(), to);
    }
  return root;
}

class FrontendTest : public ::testing::Test {
 protected:
  // Loads are filled at once and a full-screen ad lasts one frame.
  static constexpr const char* kDefaultConfig =
      R"({"ads": {"testService": {"fill": true, "loadDelay": 0, "adLength": 5}}})";

  // The engine starts on the first call (tests may write config first).
  Engine& StartEngine() {
    if (!engine_) {
      if (!std::filesystem::exists(assets_ / "config.json")) WriteConfig(kDefaultConfig);
      EngineOptions o;
      o.assetsRoot = assets_;
      o.seed = 1234;
      engine_ = std::make_unique<Engine>(o);
      audio_ = NullAudioBackend::Use(*engine_);
      std::string error;
      EXPECT_TRUE(SceneManager::ReadBuildList(&error)) << error;
    }
    return *engine_;
  }

  // The first scene, with the singletons, as the app starts it.
  void Boot() {
    StartEngine();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("Boot", &error)) << error;
  }

  void WriteConfig(const std::string& json) { std::ofstream(assets_ / "config.json") << json; }

  void Frames(int n) { engine_->RunFrames(n); }
  // Frames until `seconds` of frame time (real, 1/60 s each) have passed.
  void RunSeconds(double seconds) {
    int n = static_cast<int>(seconds * 60.0 + 0.5);
    engine_->RunFrames(n);
  }

  TestAdService& Ads() { return static_cast<TestAdService&>(AdServices::Get().platform()); }

  std::map<std::string, std::string> Stored() const {
    std::map<std::string, std::string> out;
    for (const auto& e : store_->All()) out[e.key] = e.value;
    return out;
  }

  // Objects of the loaded scenes (active or not) with this name, not counting
  // those already on their way out.
  static int CountObjects(const std::string& name) {
    return static_cast<int>(SceneObject::FindAllNamed(name).size());
  }

  TempDir dir_;
  std::filesystem::path assets_ = BuildFrontendAssets(dir_.Path());
  std::unique_ptr<PreferenceStore> store_ = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  ScopedPreferenceStore current_{store_.get()};
  std::unique_ptr<Engine> engine_;
  NullAudioBackend* audio_ = nullptr;
};

}  // namespace fl::test
