#pragma once
// The whole game played as a player would, through the menus, beside the
// bot that fights each level (--campaign with --autoplay): from the main
// menu into the level selection, to the shop when the next level calls for a
// weapon (the level's recommended one when it can be afforded, else the
// dearest upgrade that can), Start, the level itself, then Next after a
// clear or Retry after a failure, up to kRetries retries of one level.
// One line per attempt and a summary at the end, e.g.
//   campaign: level 3 attempt 1: cleared with SMG, 52.3 s game time, 17 kills, 7 headshots, cash 1240 -> 2310
//   campaign: 20 of 20 levels cleared in 23 attempts, 1834.2 s game time, ... bought SMG, AssaultRifle, LMG
// Menus are pressed through their buttons, each after a moment's look.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class AutoplayBot;

struct CampaignOptions {
  std::function<void(const std::string&)> print;  // stdout (flushed) when empty
  // Real seconds in one scene before the run gives up (a level the bot
  // plays to its own time limit stays longer than any menu).
  double stuckAfter = 1000.0;
};

class CampaignPlayer : public Component {
 public:
  static constexpr int kRetries = 3;

  static CampaignPlayer* Attach(CampaignOptions options = {});

  bool finished() const { return finished_; }
  // Every level of the game cleared, in order.
  bool won() const { return won_; }
  int attempts() const { return attempts_; }

 protected:
  void onLateUpdate() override;

 private:
  void InMainMenu();
  void InLevelSelection();
  void InShop();
  void InLevel(AutoplayBot& bot);
  // Presses a button once it can be pressed and a moment has passed.
  bool Press(const char* button);
  std::string ChooseWeapon() const;
  void Finish(bool won);
  void Print(const std::string& line);

  CampaignOptions options_;
  std::string scene_;
  double sceneSince_ = 0;
  double lastPress_ = -1;
  int level_ = 0;      // the level being fought
  int attempt_ = 1;    // of that level
  int attempts_ = 0;
  size_t resultsSeen_ = 0;
  bool shopped_ = false;  // the shop was visited for level_
  bool levelOver_ = false;
  bool levelCleared_ = false;
  std::string weaponInHand_;
  std::vector<std::string> bought_;
  double gameSeconds_ = 0;
  int kills_ = 0, headshots_ = 0, cleared_ = 0;
  bool finished_ = false;
  bool won_ = false;
};

}  // namespace fl
