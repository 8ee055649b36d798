#pragma once
// The mission-cleared screen: it counts up the clear's reward, the headshot
// reward and the player's new cash, and leads home, to a retry or on to the
// level selection. It comes up over a frozen game, so everything that moves
// on it runs on real time.
#include <string>

#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/Text.h"

namespace fl {

class LevelClearScreen : public Component {
 public:
  // Labels of the template.
  Ref<Text> totalCashTxt;
  Ref<Text> completionCashTxt;
  Ref<Text> headshotsCashTxt;
  Ref<Text> headshotsTxt;
  // Shown while the store holds progress it could not save yet (a full
  // disk); it goes once the store has taken it.
  Ref<Text> saveNoticeTxt;

  static void Reflect(Reflector<LevelClearScreen>& r);

  void SetTotalCashTxt(const std::string& txt);
  // Shows the headshot count and starts the count-up; totalCash is the cash
  // after the reward.
  void SetRewards(int completionReward, int headshotsReward, int totalHeadshots, int totalCash);

  void HomeBtn_OnClick();
  void RetryBtn_OnClick();
  void NextBtn_OnClick();

  Routine SetRewardsCo(int completionReward, int headshotsReward, int totalCash);
  // Counts the label from startingCash to finalCash over `duration` seconds of
  // real time, one value per frame; it always ends on finalCash exactly.
  Routine IncrementCashCo(Ref<Text> cashTxt, int startingCash, int finalCash, float duration);

  // The value a count-up shows after `timer` of `duration` seconds: the blend
  // rounded to the nearest integer, halves to the even neighbour.
  static int CountUpValue(int startingCash, int finalCash, float timer, float duration);

 protected:
  void onEnable() override;
  void onStart() override;
  void onUpdate() override;

 private:
  void ShowSaveNotice();
};

}  // namespace fl
