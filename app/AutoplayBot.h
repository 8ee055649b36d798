#pragma once
// A bot that plays a level the way a player on a phone would: every action
// goes through the kit's input — pointer drags on the screen turn the view,
// fingers go down and up on the on-screen combat buttons, the briefing's
// "GOT IT" is pressed through the dialog's button. It reads the battlefield
// only to decide, like a player looking at the screen: which enemy is the
// nearest one in sight, how far the crosshair is from it, what the HUD's
// weapon has left.
//
// It lives on an object of its own that survives scene loads, so it can be
// switched on in the boot scene, a menu or mid-level (Attach), and off again
// (Detach), which lifts every finger it holds down. It plays each level scene
// it finds itself in and reports on the way: one line per cleared wave and
// one line when the mission ends, e.g.
//   wave 1/3: cleared at 24.6 s game time, 3 kills, 1 headshot, health 92
//   level 0: cleared, 94.2 s game time, 12 kills, 3 headshots, cash 0 -> 1030
//
// Input it sends is queued for the next frame, as a touch screen's would be:
// it decides in the late update, after the view has taken this frame's turn.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/SoldiersOnRay.h"
#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class LevelManager;
class PlayerCharacter;
class SoldierBrain;

struct AutoplayOptions {
  // Ask the app to quit once a level has ended and its result screen is up.
  bool quitWhenDone = true;
  // Seeds the bot's own choices (never the game's random numbers).
  uint32_t seed = 1;
  // Press the pause panel's resume when the game is found paused (the
  // window lost the focus); a script that pauses on purpose turns it off.
  bool resumeFromPause = true;
  // Presses the dialogs and never fights: a player who does nothing.
  bool passive = false;
  // Game seconds a level may take before the bot gives up on it.
  double timeLimit = 900.0;
  // Where the report lines go; stdout (flushed) when empty.
  std::function<void(const std::string&)> print;
};

struct AutoplayLevelResult {
  int level = -1;
  bool cleared = false;
  // "killed", "out of ammo", or why the bot stopped ("not concluded ...").
  std::string reason;
  bool stalled = false;  // the bot gave up: no conclusion within the limit
  double gameSeconds = 0;
  int waves = 0;
  int kills = 0;
  int headshots = 0;
  int cashBefore = 0;
  int cashAfter = 0;
};

class AutoplayBot : public Component {
 public:
  // Pointer ids of the bot's fingers, clear of real touches and of the
  // script helpers' ids.
  static constexpr int kLookPointer = 1100;
  static constexpr int kFirePointer = 1101;
  static constexpr int kTapPointer = 1102;

  // Puts the bot on a surviving object of its own (or returns the one there
  // is, with the new options).
  static AutoplayBot* Attach(AutoplayOptions options = {});
  // Takes it away at the end of this frame; its fingers come up first.
  static void Detach();
  static AutoplayBot* Find();

  // Every level that ended while the bot played, in order.
  const std::vector<AutoplayLevelResult>& results() const { return results_; }
  // A level ended and its report is out (with quitWhenDone the app quits).
  bool done() const { return !results_.empty(); }

  void SetOptions(AutoplayOptions options);

  void OnEnemyDied(SoldierBrain* sender, const EventArgs& args);
  void OnHeadshot(SoldierBrain* sender, const EventArgs& args);

 protected:
  void onLateUpdate() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  enum class Phase { Idle, Playing, Concluded, Reported };

  void BeginLevel(LevelManager& manager);
  void EndLevelSubscriptions();
  void PressDialogs();
  void Play(LevelManager& manager, PlayerCharacter& player);
  void ReportWaves(LevelManager& manager);
  void ReportLevel();
  void Print(const std::string& line);

  // Targeting and aiming.
  // What of a soldier was found in sight, and whether the head was asked for first.
  struct Sighting {
    Vector3 offset{};
    bool head = false;
  };
  // The enemy to fight, or null, and what of it is in sight.
  SoldierBrain* PickTarget(PlayerCharacter& player, Sighting* seen);
  bool InSight(const PlayerCharacter& player, const SoldierBrain& enemy, Vector3 aimPoint) const;
  Vector3 AimPoint(const SoldierBrain& enemy) const;
  // A point of the soldier (above its feet) in sight, the head first if asked.
  bool VisibleOffset(const PlayerCharacter& player, const SoldierBrain& enemy, bool preferHead, Vector3* offset) const;
  // Turns towards the target at a human pace; returns the aim error in degrees.
  float Aim(PlayerCharacter& player, Vector3 point);
  bool FriendInLine(const PlayerCharacter& player) const;

  // Fingers.
  void Drag(Vector2 delta);
  void LiftLook();
  void HoldFire(bool hold);
  void Tap(const char* control);
  void LiftAll();
  bool ControlCentre(const char* name, Vector2* at) const;

  float Uniform(float lo, float hi);

  // Answers "could this ray meet a friend at all" without casting it.
  mutable SoldiersOnRay soldiersOnRay_;

  AutoplayOptions options_;
  std::mt19937 rng_;
  Phase phase_ = Phase::Idle;
  Ref<LevelManager> manager_;
  Ref<PlayerCharacter> player_;
  std::vector<Ref<SoldierBrain>> watched_;

  // The level being played.
  AutoplayLevelResult current_;
  std::vector<AutoplayLevelResult> results_;
  double levelStart_ = 0;
  double levelStartReal_ = 0;  // unscaled: runs on while the game is frozen
  double concludedRealAt_ = 0;
  int reportedWaves_ = 0;
  int waveKills_ = 0, waveHeadshots_ = 0;
  double dialogSeenAt_ = -1;
  double pauseSeenAt_ = -1;

  // Fighting.
  Ref<SoldierBrain> target_;
  Vector3 targetOffset_{};
  Vector3 aimOffset_{0, 1.22f, 0};
  bool aimHead_ = false;
  double targetSince_ = 0;
  double reactionDelay_ = 0.3;
  double lastScan_ = -1;
  double lastSeenTarget_ = -1;
  // Enemies alive within sight range at the last look, seen or not: with
  // some near and none in view, every one of them is behind cover from the
  // player, or the player behind cover from them.
  bool enemiesNear_ = false;
  double nextBurstChange_ = 0;
  bool burstOn_ = false;
  double nextTapAt_ = 0;
  double nextSemiShot_ = 0;
  // Where the hand has wandered off the mark, in degrees, until nextAimError_.
  float aimErrorYaw_ = 0, aimErrorPitch_ = 0;
  double nextAimError_ = 0;

  // Finger state.
  bool lookDown_ = false;
  Vector2 lookAt_{};
  Vector2 lookOrigin_{};
  bool fireDown_ = false;
  bool tapDown_ = false;
  Vector2 tapAt_{};
};

}  // namespace fl
