#pragma once
// The level selection: every level as a button in a vertically scrolling
// grid of five per row, the selected level highlighted, locked levels
// greyed out, the selected level's rewards and the player's cash. Start
// compares the equipped weapon with the level's recommended weapon (by
// price) and warns when it is weaker, without ever blocking the player.
//
// The scene opens on the current level (the end of the unbroken run of
// unlocked levels from level 0), so after a clear it preselects the level
// just unlocked. It also gives game time back: the pause panel and the
// result screens leave the time scale at 0 when they navigate away.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/LevelsInfo.h"
#include "game/data/WeaponsInfo.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

namespace fl {

class LevelSelection : public Component {
 public:
  static constexpr int kLevelsPerRow = 5;

  // Scene settings.
  Ref<Text> cashTxt;
  Ref<ScrollView> levelsScrollRect;
  // By level index; at least as many as the game has levels.
  std::vector<Ref<Image>> levelBGImgs;
  std::vector<Ref<Text>> levelNumberTxts;
  // Optional: each level's best result as stars, the selected level's name
  // and objective.
  std::vector<Ref<Text>> levelStarsTxts;
  Ref<Text> levelNameTxt;
  Ref<Text> levelObjectiveTxt;
  std::shared_ptr<Sprite> normalLvlBG;
  std::shared_ptr<Sprite> selectedLvlBG;
  std::shared_ptr<Sprite> lockedLvlBG;
  Ref<Text> completionRewardTxt;
  Ref<Text> headshotRewardTxt;
  std::string levelLockedHeading;
  std::string levelLockedMsg;
  std::string weaponWarningHeading;
  std::string weaponWarningMsg;

  // Loaded when the scene starts.
  std::shared_ptr<LevelsInfo> levelsInfo;
  std::shared_ptr<WeaponsInfo> weaponsInfo;
  // Always an unlocked level once set; -1 until then.
  int32_t selectedLvlIdx = -1;

  static void Reflect(Reflector<LevelSelection>& r);

  void Level_OnClick(int levelNumber);
  void StartBtn_OnClick();
  void WeaponsBtn_OnClick();
  void BackBtn_OnClick();

  // A locked level only shows the locked-level notice.
  void SelectLevel(int levelIdx);
  void UpdateLvlInfo(int levelNumber);
  // Row r of the last row R: position 1 - r / R (1 shows the top row).
  void ScrollToCurrentLevel();
  void ScrollTo(ScrollView* view, float value);
  void SetCashTxt(const std::string& txt);
  // "★★☆" for two stars of three; empty for none.
  static std::string StarsText(int stars);

 protected:
  void onStart() override;

 private:
  void LoadSelectedLevel();
  std::shared_ptr<Level> LevelAt(int levelIdx) const;
};

}  // namespace fl
