#pragma once
// A small game for the mission tests: a fresh assets folder in a temporary
// directory with the shipped templates, catalogues and sounds, a first scene
// with the long-lived singletons, empty menu scenes, and level scenes written
// from a LevelPlan (ground, the shipped player, one stop per wave with its
// enemies far ahead, allies with a route of their own). A fresh preference
// store, the null audio backend and a fixed seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/data/Prefs.h"
#include "game/mission/EnemySpawner.h"
#include "game/mission/EnemyWave.h"
#include "game/mission/LevelManager.h"
#include "game/movement/PlayerAutoMovement.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "support/GameHarness.h"

namespace fl::test {

struct LevelPlan {
  std::vector<int> waves{2};  // enemies per wave, each wave on its own stop
  int allies = 1;
  std::string heading = "Briefing";
  std::string message = "Hold the line";
};

inline std::string Vec3(float x, float y, float z) {
  return "[" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "]";
}

// Stop i of every route sits at z = kStopSpacing * (i + 1).
constexpr float kStopSpacing = 8.0f;

inline std::string EnemyName(size_t wave, int i) { return "Wave" + std::to_string(wave) + "Enemy" + std::to_string(i); }

inline std::string LevelJson(const LevelPlan& plan) {
  std::string objects;
  auto add = [&](const std::string& o) { objects += (objects.empty() ? "" : ",\n") + o; };
  add(R"({"name": "LevelManager", "components": [
      {"type": "LevelManager", "enemyShootRange": 0, "enemyAttackRange": 0, "enemyListenRange": 0,
       "startingInfoHeading": ")" + plan.heading + R"(", "startingInfoMsg": ")" + plan.message + R"(",
       "gameEndHeading": "Victory", "gameEndMsg": "Every level cleared", "inGameBGMusicVolume": 0.2,
       "levelClearScreenTemplate": {"template": "Templates/LevelClearScreen"},
       "levelFailScreenTemplate": {"template": "Templates/LevelFailScreen"}},
      {"type": "PlayerAutoMovement", "lookSpeed": 2.0},
      {"type": "EnemySpawner"}]})");
  add(R"({"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]})");
  add(R"({"template": "Templates/Player", "position": [0, 0, 0]})");
  add(R"({"name": "GameUI", "components": [{"type": "Canvas"}, {"type": "GameUI", "pauseScreenTemplate": {"template": "Templates/PausePanel"}}]})");

  std::string points;
  for (size_t w = 0; w < plan.waves.size(); ++w) {
    std::string enemies;
    for (int i = 0; i < plan.waves[w]; ++i)
      enemies += std::string(i ? ", " : "") + R"({"ref": "/)" + EnemyName(w, i) + R"("})";
    points += std::string(w ? ",\n" : "") + R"({"name": "Stop)" + std::to_string(w) + R"(", "position": )" +
              Vec3(0, 1, kStopSpacing * static_cast<float>(w + 1)) +
              R"(, "components": [{"type": "Waypoint", "pointType": "STOP"},
                 {"type": "BoxCollider", "isTrigger": true, "size": [4, 4, 1]},
                 {"type": "EnemyWave", "enemies": [)" + enemies + "]}]}";
  }
  add(R"({"name": "PlayerWaypoints", "components": [{"type": "RouteGroup"}], "children": [)" + points + "]}");

  for (size_t w = 0; w < plan.waves.size(); ++w)
    for (int i = 0; i < plan.waves[w]; ++i)
      add(R"({"template": "Templates/EnemySoldier", "name": ")" + EnemyName(w, i) + R"(", "position": )" +
          Vec3(-6.0f + 3.0f * static_cast<float>(i), 0, kStopSpacing * static_cast<float>(w + 1) + 40.0f) +
          R"(, "rotation": [0, 180, 0]})");

  for (int a = 0; a < plan.allies; ++a) {
    const std::string route = "AllyRoute" + std::to_string(a);
    std::string stops;
    for (size_t w = 0; w < plan.waves.size(); ++w)
      stops += std::string(w ? ", " : "") + R"({"name": "AllyStop)" + std::to_string(w) + R"(", "position": )" +
               Vec3(0, 0, kStopSpacing * static_cast<float>(w + 1)) +
               R"(, "components": [{"type": "Waypoint", "pointType": "STOP"}]})";
    add(R"({"name": ")" + route + R"(", "components": [{"type": "RouteGroup"}], "children": [)" + stops + "]}");
    // The allies hold their fire, so every kill in a test is the test's own.
    add(R"({"template": "Templates/AllySoldier", "name": "Ally)" + std::to_string(a) + R"(", "components": [
        {"type": "SoldierBrain", "shootRange": 0, "attackRange": 0, "listenRange": 0},
        {"type": "NPCAutoMovement", "routeGroup": {"ref": "/)" + route + R"(", "component": "RouteGroup"},
         "distanceFromPlayer": )" + "[" + std::to_string(2.5f * static_cast<float>(a + 1)) + R"(, -1.5]}]})");
  }
  return "{\"objects\": [\n" + objects + "\n]}";
}

inline const char* kBootJson = R"({"objects": [
  {"name": "Prefs", "components": [{"type": "Prefs", "defaultWeapon": "Carbine", "defaultSensi": 1.0}]},
  {"name": "LevelLoader", "components": [{"type": "LevelLoader", "totalLevels": 2, "firstLevelIndex": 4}]},
  {"name": "LoadingScreenManager",
   "components": [{"type": "LoadingScreenManager", "loadingScreenTemplate": {"template": "Templates/LoadingScreen"},
                   "tips": ["Tip zero", "Tip one"]}],
   "children": [{"name": "AdsManager", "components": [{"type": "AdsManager", "AdsAppID": "fixture-app",
      "BannerIDAndroid": "fixture-banner", "IntestetialIDAndroid": "fixture-interstitial",
      "RewardedvideoIDAndroid": "fixture-rewarded", "VideoNetworkID": "fixture-game", "AutoloadBanner": false,
      "AdsTestAds": false, "VideoNetworkTestAds": true}]}]},
  {"name": "PopupManager", "components": [{"type": "PopupManager", "popupTemplate": {"template": "Templates/Popup"}}]},
  {"name": "AudioManager",
   "components": [{"type": "AudioManager",
     "musicSource": {"ref": "/AudioManager/MusicSource", "component": "AudioSource"},
     "soundsSource": {"ref": "/AudioManager/SoundsSource", "component": "AudioSource"},
     "btnSound": {"asset": "sounds/button_click"}, "allyDieSound": {"asset": "sounds/ally_down"},
     "followMeSound": {"asset": "sounds/follow_me"}, "attackSound": {"asset": "sounds/attack"},
     "moveOutSound": {"asset": "sounds/move_out"}}],
   "children": [
     {"name": "MusicSource", "components": [{"type": "AudioSource", "clip": {"asset": "sounds/music_menu"},
                                             "loop": true, "playOnCreate": true}]},
     {"name": "SoundsSource", "components": [{"type": "AudioSource"}]}]},
  {"name": "AppStoreManager", "components": [{"type": "AppStoreManager", "ratePopupHeading": "Rate",
    "ratePopupMsg": "Rate us", "ratePopupPositiveBtnTxt": "RATE NOW", "ratePopupNegativeBtnTxt": "LATER",
    "showRatePopupAfterLaunches": 1000}]}
]})";

class MissionTest : public GameHarness {
 protected:
  // Build indices: the levels are 4 and 5, level index 0 and 1.
  static constexpr int kFirstLevelScene = 4;

  MissionTest() {
    // Everything shipped (templates, catalogues and what they name) but the
    // scenes, the build list and the configuration, which are the fixture's.
    Merge("", {Shipped()}, [](const Path& p) {
      const std::string name = p.filename().string();
      return name == "scenes" || name == "build.json" || name == "config.json";
    });
    std::filesystem::create_directories(assets_ / "scenes");
    seed_ = 4321;
    Write("build.json", R"({"scenes": ["Boot", "MainMenu", "LevelSelection", "WeaponSelection", "Level01", "Level02"]})");
    Write("scenes/Boot.json", kBootJson);
    for (const char* menu : {"MainMenu", "LevelSelection", "WeaponSelection"})
      Write(std::string("scenes/") + menu + ".json", std::string(R"({"objects": [{"name": ")") + menu + R"(Marker"}]})");
  }

  void Write(const std::string& relative, const std::string& text) { std::ofstream(assets_ / relative) << text; }

  void WriteLevels(const LevelPlan& plan) {
    Write("scenes/Level01.json", LevelJson(plan));
    Write("scenes/Level02.json", LevelJson(plan));
  }

  // The first scene with its singletons, as the app starts.
  void Boot() {
    Load("Boot");
    Frames(1);
  }

  // Loads level `levelIdx` at once and runs its first frame, in which the
  // start sequence begins (at game time start_).
  void StartLevel(const LevelPlan& plan, int levelIdx = 0) {
    WriteLevels(plan);
    if (!engine_) Boot();
    std::string error;
    ASSERT_TRUE(SceneManager::LoadSceneNow(levelIdx == 0 ? "Level01" : "Level02", &error)) << error;
    Frames(1);
    start_ = Time::time();
    AttachCounters();
  }

  // Counts the conclusions raised, from outside the controller.
  void AttachCounters() {
    cleared_.clear();
    failed_.clear();
    Manager().MissionCleared.AddListener(this, [this](LevelManager::LevelConclusion c, const EventArgs&) {
      cleared_.push_back(c);
    });
    Manager().MissionFailed.AddListener(this, [this](LevelManager::LevelConclusion c, const EventArgs&) {
      failed_.push_back(c);
    });
  }

  // Frames until game time reaches `t` (from the start sequence's start);
  // stops early if the game freezes, since game time would never get there.
  void RunUntilGameTime(double t) {
    for (int i = 0; i < 100000 && Time::time() + 1e-9 < start_ + t && Time::timeScale() > 0; ++i) engine_->Frame();
  }
  void RunGameSeconds(double s) {
    const double until = Time::time() + s;
    for (int i = 0; i < 100000 && Time::time() + 1e-9 < until && Time::timeScale() > 0; ++i) engine_->Frame();
  }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      engine_->Frame();
    }
    return done();
  }

  // The first launch's briefing is skipped unless a test wants it.
  void MarkBriefingSeen() { store_->SetInt("StartPopupShown", 1); }

  static LevelManager& Manager() { return *FindFirst<LevelManager>(); }
  static EnemySpawner& Spawner() { return *FindFirst<EnemySpawner>(); }
  static PlayerAutoMovement& Mover() { return *FindFirst<PlayerAutoMovement>(); }
  static PlayerCharacter& Player() { return *Manager().player; }
  static Prefs& ThePrefs() { return *Prefs::Instance(); }

  // Any object of the loaded scenes with this name, active or not (and not on
  // its way out).
  static SceneObject* AnyObject(const std::string& name) {
    auto found = SceneObject::FindAllNamed(name);
    return found.empty() ? nullptr : found.front();
  }
  static SoldierBrain* Brain(const std::string& name) {
    SceneObject* o = AnyObject(name);
    return o ? o->GetComponent<SoldierBrain>() : nullptr;
  }
  static bool Active(const std::string& name) {
    SceneObject* o = AnyObject(name);
    return o && o->activeInHierarchy();
  }
  // A body shot that kills (the soldier's object goes at the end of the frame).
  static void Kill(const std::string& name) {
    SceneObject* o = AnyObject(name);
    ASSERT_NE(o, nullptr) << name;
    o->GetComponent<SoldierDamage>()->ApplyDamage(10000.0f, false, o->transform().position(), {0, 0, -1});
  }
  void KillWave(size_t wave, int count) {
    for (int i = 0; i < count; ++i) Kill(EnemyName(wave, i));
    Frames(1);
  }
  // A shot of the player's hit this soldier's head (the kit raises this
  // before the damage).
  static void Headshot(const std::string& name) { Player().HeadshotDelivered.Invoke(Brain(name), EventArgs{}); }

  bool ArrivedAtStop(int count) const { return arrivals_ >= count; }
  void CountArrivals() {
    Mover().PlayerReachedDest.AddListener(this, [this](PlayerAutoMovement*, const EventArgs&) { ++arrivals_; });
  }

  double start_ = 0;
  std::vector<LevelManager::LevelConclusion> cleared_;
  std::vector<LevelManager::LevelConclusion> failed_;
  int arrivals_ = 0;
};

}  // namespace fl::test
