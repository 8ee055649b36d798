#pragma once
// A small game for a test: an assets folder in a fresh temporary directory,
// laid out from fixture folders and the shipped ones, a config.json written
// before the engine starts, a fresh preference store, the null audio backend
// and a fixed seed. The front-end, menu, service and mission tests build
// their games on it; each says only what its assets folder holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads/AdServices.h"
#include "platform/ads/TestAdService.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/TempDir.h"

namespace fl::test {

class GameHarness : public ::testing::Test {
 protected:
  using Path = std::filesystem::path;

  static Path Shipped() { return FL_ASSETS_DIR; }
  static Path Fixtures(const std::string& name) { return Path(FL_TEST_FIXTURES_DIR) / name; }

  // assets/<name> is a link to `from` (when `from` exists).
  void Link(const std::string& name, const Path& from) {
    if (!std::filesystem::exists(from)) return;
    std::filesystem::create_directories((assets_ / name).parent_path());
    if (std::filesystem::is_directory(from)) std::filesystem::create_directory_symlink(from, assets_ / name);
    else std::filesystem::create_symlink(from, assets_ / name);
  }

  // assets/<folder> holds a link to every entry of the `from` folders; where
  // two have an entry of one name, the earlier folder's wins. `skip` leaves
  // entries out.
  void Merge(const std::string& folder, std::initializer_list<Path> from,
             const std::function<bool(const Path&)>& skip = nullptr) {
    std::filesystem::create_directories(assets_ / folder);
    for (const Path& dir : from)
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const Path to = assets_ / folder / entry.path().filename();
        if (std::filesystem::exists(to) || (skip && skip(entry.path()))) continue;
        if (entry.is_directory()) std::filesystem::create_directory_symlink(entry.path(), to);
        else std::filesystem::create_symlink(entry.path(), to);
      }
  }

  void WriteConfig(const std::string& json) { std::ofstream(assets_ / "config.json") << json; }
  void WriteScene(const std::string& name, const std::string& json) {
    std::filesystem::create_directories(assets_ / "scenes");
    std::ofstream(assets_ / "scenes" / (name + ".json")) << json;
  }

  // The engine starts on the first call (tests may write config first): the
  // default config unless one was written, and the build list if there is one.
  Engine& StartEngine() {
    if (!engine_) {
      if (!std::filesystem::exists(assets_ / "config.json")) WriteConfig(defaultConfig_);
      EngineOptions o;
      o.assetsRoot = assets_;
      o.seed = seed_;
      engine_ = std::make_unique<Engine>(o);
      engineStore_.emplace(store_.get());
      audio_ = NullAudioBackend::Use(*engine_);
      if (std::filesystem::exists(assets_ / "build.json")) {
        std::string error;
        EXPECT_TRUE(SceneManager::ReadBuildList(&error)) << error;
      }
      EngineStarted();
    }
    return *engine_;
  }
  // What a game needs set up once its engine exists.
  virtual void EngineStarted() {}

  void Load(const std::string& scene) {
    StartEngine();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(scene, &error)) << error;
  }

  void Frames(int n) { engine_->RunFrames(n); }
  // Frames until `seconds` of frame time (real, 1/60 s each) have passed.
  void RunSeconds(double seconds) { engine_->RunFrames(static_cast<int>(seconds * 60.0 + 0.5)); }

  TestAdService& Ads() { return static_cast<TestAdService&>(AdServices::Get().platform()); }

  // Every stored value as the dump writes it.
  std::map<std::string, std::string> Stored() const {
    std::map<std::string, std::string> out;
    for (const auto& e : store_->All()) out[e.key] = e.value;
    return out;
  }
  // One stored value, or "absent".
  std::string Stored(const std::string& key) const {
    std::map<std::string, std::string> all = Stored();
    auto it = all.find(key);
    return it == all.end() ? "absent" : it->second;
  }

  // Objects of the loaded scenes (active or not) with this name, not counting
  // those already on their way out.
  static int CountObjects(const std::string& name) {
    return static_cast<int>(SceneObject::FindAllNamed(name).size());
  }

  // Loads are filled at once and a full-screen ad lasts a few frames.
  std::string defaultConfig_ = R"({"ads": {"testService": {"fill": true, "loadDelay": 0, "adLength": 5}}})";
  uint32_t seed_ = 1234;

  TempDir dir_;
  Path assets_ = dir_.Path() / "assets";
  std::unique_ptr<PreferenceStore> store_ = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  // Current before the engine starts (for tests that set values up first)
  // and in the engine once it runs.
  ScopedPreferenceStore current_{store_.get()};
  std::unique_ptr<Engine> engine_;
  std::optional<ScopedPreferenceStore> engineStore_;
  NullAudioBackend* audio_ = nullptr;
};

}  // namespace fl::test
