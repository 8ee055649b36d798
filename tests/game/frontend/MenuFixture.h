#pragma once
// The menus as the player meets them: the shipped menu scenes, templates,
// catalogues, pictures and sounds, behind the small first scene and the
// five stub levels of tests/fixtures/menus (each stub holds the shipped
// heads-up display with the shipped pause panel). A fresh preference
// store, the null audio backend, ads filled at once and a fixed seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "game/data/Prefs.h"
#include "platform/ads/AdServices.h"
#include "platform/ads/TestAdService.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "support/TempDir.h"

namespace fl::test {

inline std::filesystem::path BuildMenuAssets(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  const fs::path fixtures = fs::path(FL_TEST_FIXTURES_DIR) / "menus";
  const fs::path shipped = FL_ASSETS_DIR;
  const fs::path root = dir / "assets";
  fs::create_directories(root / "scenes");
  fs::create_directories(root / "Templates");
  fs::create_symlink(fixtures / "build.json", root / "build.json");
  for (const char* folder : {"Resources", "images", "sounds", "fonts"})
    if (fs::exists(shipped / folder)) fs::create_directory_symlink(shipped / folder, root / folder);
  // The fixture's scenes first, then the shipped menu scenes it lacks.
  for (const fs::path& from : {fixtures / "scenes", shipped / "scenes"})
    for (const auto& entry : fs::directory_iterator(from)) {
      const fs::path to = root / "scenes" / entry.path().filename();
      if (from == shipped / "scenes" && entry.path().stem().string().rfind("Level0", 0) == 0) continue;
      if (!fs::exists(to)) fs::create_symlink(entry.path(), to);
    }
  for (const fs::path& from : {fixtures / "Templates", shipped / "Templates"})
    for (const auto& entry : fs::directory_iterator(from)) {
      const fs::path to = root / "Templates" / entry.path().filename();
      if (fs::exists(to)) continue;
      if (entry.is_directory()) fs::create_directory_symlink(entry.path(), to);
      else fs::create_symlink(entry.path(), to);
    }
  return root;
}

class MenuTest : public ::testing::Test {
 protected:
  static constexpr const char* kClick = "sounds/button_click";
  // Build index of Level01 in the fixture's list.
  static constexpr int kFirstLevelScene = 4;

  static constexpr const char* kPrivacyPolicy = "https://menus.example.org/privacy";
  static constexpr const char* kStorePrefix = "https://store.example.org/details?id=";
  static constexpr const char* kPackage = "org.example.menus";

  MenuTest() {
    std::ofstream(assets_ / "config.json")
        << R"({"ads": {"testService": {"fill": true, "loadDelay": 0, "adLength": 5}},)"
        << R"( "os": {"packageId": ")" << kPackage << R"(", "storeListingPrefix": ")" << kStorePrefix
        << R"(", "privacyPolicyAddress": ")" << kPrivacyPolicy << R"("}})";
  }

  void StartEngine() {
    if (engine_) return;
    EngineOptions o;
    o.assetsRoot = assets_;
    o.seed = 2024;
    engine_ = std::make_unique<Engine>(o);
    audio_ = NullAudioBackend::Use(*engine_);
    std::string error;
    ASSERT_TRUE(SceneManager::ReadBuildList(&error)) << error;
  }

  // The first scene with the managers, and its first frame.
  void Boot() {
    StartEngine();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow("Boot", &error)) << error;
    Frames(1);
  }

  // Boots, then opens a scene of the build list and runs its first frame
  // (its start-up calls and ads have then happened).
  void Open(const std::string& scene) {
    if (!engine_) Boot();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(scene, &error)) << error;
    Frames(1);
  }

  void Frames(int n) { engine_->RunFrames(n); }

  // A real click, through the interface's hit testing; the handler runs at once.
  static bool Click(const std::string& name) { return UiSystem::Get().ClickButton(name); }
  static void PressBack() {
    Input::PushKey(Key::Back, true);
    Input::PushKey(Key::Back, false);
  }

  static Prefs& ThePrefs() { return *Prefs::Instance(); }
  static std::string TextOf(const std::string& name) {
    SceneObject* o = SceneObject::Find(name);
    Text* t = o ? o->GetComponent<Text>() : nullptr;
    return t ? t->text : "<no label " + name + ">";
  }
  static bool Active(const std::string& name) { return SceneObject::Find(name) != nullptr; }

  // Clicks heard from now on (each plays a frame after it is asked for).
  size_t ClicksHeard() const { return audio_->CountEvents(NullAudioBackend::EventKind::Start, kClick); }

  TestAdService& Ads() { return static_cast<TestAdService&>(AdServices::Get().platform()); }
  // Requests the test-ad service received that read exactly `line`.
  size_t AdRequests(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : Ads().Journal()) n += l == line ? 1 : 0;
    return n;
  }

  // Objects of the loaded scenes (active or not) with this name, not counting
  // those already on their way out.
  static int CountObjects(const std::string& name) {
    return static_cast<int>(SceneObject::FindAllNamed(name).size());
  }

  TempDir dir_;
  std::filesystem::path assets_ = BuildMenuAssets(dir_.Path());
  std::unique_ptr<PreferenceStore> store_ = PreferenceStore::Open(dir_.Path() / "prefs.sqlite");
  ScopedPreferenceStore current_{store_.get()};
  std::unique_ptr<Engine> engine_;
  NullAudioBackend* audio_ = nullptr;
};

}  // namespace fl::test
