#pragma once
// The menus as the player meets them: the shipped menu scenes, templates,
// catalogues, pictures and sounds, behind the small first scene and the
// five stub levels of tests/fixtures/menus (each stub holds the shipped
// heads-up display with the shipped pause panel). A fresh preference
// store, the null audio backend, ads filled at once and a fixed seed.
#include <string>

#include "game/data/Prefs.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "support/GameHarness.h"

namespace fl::test {

class MenuTest : public GameHarness {
 protected:
  static constexpr const char* kClick = "sounds/button_click";
  // Build index of Level01 in the fixture's list.
  static constexpr int kFirstLevelScene = 4;

  static constexpr const char* kPrivacyPolicy = "https://menus.example.org/privacy";
  static constexpr const char* kStorePrefix = "https://store.example.org/details?id=";
  static constexpr const char* kPackage = "org.example.menus";

  MenuTest() {
    // The fixture's scenes first, then the shipped menu scenes it lacks.
    Merge("scenes", {Fixtures("menus") / "scenes", Shipped() / "scenes"}, [](const Path& p) {
      return p.parent_path() == Shipped() / "scenes" && p.stem().string().rfind("Level0", 0) == 0;
    });
    Merge("Templates", {Fixtures("menus") / "Templates", Shipped() / "Templates"});
    Link("build.json", Fixtures("menus") / "build.json");
    for (const char* folder : {"Resources", "images", "sounds", "fonts"}) Link(folder, Shipped() / folder);
    seed_ = 2024;
    WriteConfig(std::string(R"({"ads": {"testService": {"fill": true, "loadDelay": 0, "adLength": 5}},)") +
                R"( "os": {"packageId": ")" + kPackage + R"(", "storeListingPrefix": ")" + kStorePrefix +
                R"(", "privacyPolicyAddress": ")" + kPrivacyPolicy + R"("}})");
  }

  // The first scene with the managers, and its first frame.
  void Boot() {
    Load("Boot");
    Frames(1);
  }

  // Boots, then opens a scene of the build list and runs its first frame
  // (its start-up calls and ads have then happened).
  void Open(const std::string& scene) {
    if (!engine_) Boot();
    Load(scene);
    Frames(1);
  }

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

  // Requests the test-ad service received that read exactly `line`.
  size_t AdRequests(const std::string& line) {
    size_t n = 0;
    for (const std::string& l : Ads().Journal()) n += l == line ? 1 : 0;
    return n;
  }
};

}  // namespace fl::test
