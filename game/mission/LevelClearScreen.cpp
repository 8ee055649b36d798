/*
 * Presents the result of a won level: it counts up the completion reward, the headshot reward and
 * the new balance one after another, and offers three buttons to leave. SetRewards starts the
 * count, which runs on real time so that a frozen game does not stall it. The amounts passed in
 * are only displayed; no cash is credited here. Separately, the unsaved-data notice is refreshed
 * when the screen is enabled and on every update.
 */
#include "game/mission/LevelClearScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/frontend/LevelLoader.h"
#include "game/presentation/AudioManager.h"
#include "game/services/AdsManager.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PreferenceService.h"

namespace fl {

namespace {
void PlayButtonSound() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBtnSound(0.0f);
}

void SetLabel(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get()) t->text = text;
}
}  // namespace

void LevelClearScreen::Reflect(Reflector<LevelClearScreen>& r) {
  r.Field("totalCashTxt", &LevelClearScreen::totalCashTxt);
  r.Field("completionCashTxt", &LevelClearScreen::completionCashTxt);
  r.Field("headshotsCashTxt", &LevelClearScreen::headshotsCashTxt);
  r.Field("headshotsTxt", &LevelClearScreen::headshotsTxt);
  r.Field("saveNoticeTxt", &LevelClearScreen::saveNoticeTxt);
  r.Method("HomeBtn_OnClick", &LevelClearScreen::HomeBtn_OnClick);
  r.Method("RetryBtn_OnClick", &LevelClearScreen::RetryBtn_OnClick);
  r.Method("NextBtn_OnClick", &LevelClearScreen::NextBtn_OnClick);
}

void LevelClearScreen::onEnable() { ShowSaveNotice(); }

void LevelClearScreen::onStart() {
  if (AdsManager* ads = AdsManager::_instance()) {
    ads->HideBanner();
    ads->ShowVideoNetworkInterstitial();
  }
}

void LevelClearScreen::onUpdate() { ShowSaveNotice(); }

void LevelClearScreen::ShowSaveNotice() {
  Text* notice = saveNoticeTxt.get();
  if (!notice) return;
  const PreferenceStore* store = PreferenceService::Current();
  // Without a store nothing counts as unsaved, and the notice is hidden.
  const bool unsaved = store && store->HasPendingWrites();
  // Switches the object only on a change, since this runs every frame.
  if (notice->sceneObject().activeSelf() != unsaved) notice->sceneObject().SetActive(unsaved);
}

void LevelClearScreen::SetTotalCashTxt(const std::string& txt) { SetLabel(totalCashTxt, txt); }

// totalCash must already include both rewards; SetRewardsCo subtracts them to find where the last
// count begins.
void LevelClearScreen::SetRewards(int completionReward, int headshotsReward, int totalHeadshots, int totalCash) {
  SetLabel(headshotsTxt, "HEADSHOTS (" + std::to_string(totalHeadshots) + ")");
  StartRoutine(SetRewardsCo(completionReward, headshotsReward, totalCash));
}

Routine LevelClearScreen::SetRewardsCo(int completionReward, int headshotsReward, int totalCash) {
  co_await WaitRealSeconds(0.5);
  co_await IncrementCashCo(completionCashTxt, 0, completionReward, 1.0f);
  co_await WaitRealSeconds(0.5);
  co_await IncrementCashCo(headshotsCashTxt, 0, headshotsReward, 1.0f);
  co_await WaitRealSeconds(0.5);
  // Wide arithmetic: a balance near either end of the range must not wrap.
  const int64_t before = static_cast<int64_t>(totalCash) - completionReward - headshotsReward;
  // With a totalCash of 1500 and rewards of 300 and 200, the count starts at 1000.
  const int startingCash = static_cast<int>(
      std::clamp<int64_t>(before, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  co_await IncrementCashCo(totalCashTxt, startingCash, totalCash, 1.0f);
}

// Interpolates linearly, with timer/duration clamped to 0..1: from 100 to 200, 0.25 s into 1 s
// gives 125. A duration of 0 or less gives the final value. The difference is taken in double, so
// distant ends cannot overflow int.
int LevelClearScreen::CountUpValue(int startingCash, int finalCash, float timer, float duration) {
  double fraction = duration > 0 ? static_cast<double>(timer) / duration : 1.0;
  fraction = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  const double value = startingCash + (static_cast<double>(finalCash) - startingCash) * fraction;
  // The default rounding mode: to nearest, halves to even.
  return static_cast<int>(std::nearbyint(value));
}

Routine LevelClearScreen::IncrementCashCo(Ref<Text> cashTxt, int startingCash, int finalCash, float duration) {
  // Equal ends leave the label untouched, so a reward of 0 keeps whatever text the label had.
  if (startingCash == finalCash) co_return;
  float timer = 0;
  while (timer < duration) {
    SetLabel(cashTxt, std::to_string(CountUpValue(startingCash, finalCash, timer, duration)));
    timer += Time::unscaledDeltaTime();
    co_await EndOfFrame();
  }
  // The loop ends without drawing the full fraction, so the exact amount is written here.
  SetLabel(cashTxt, std::to_string(finalCash));
}

void LevelClearScreen::HomeBtn_OnClick() {
  PlayButtonSound();
  if (LevelLoader* loader = LevelLoader::Instance()) loader->GoToMainMenu();
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowInterstitial();
}

void LevelClearScreen::RetryBtn_OnClick() {
  PlayButtonSound();
  // Restarting shows no interstitial, unlike Home and Next.
  if (LevelLoader* loader = LevelLoader::Instance()) loader->RestartLevel();
}

void LevelClearScreen::NextBtn_OnClick() {
  // The level selection, where the newly unlocked level is waiting: Next
  // never loads the next level itself.
  PlayButtonSound();
  if (LevelLoader* loader = LevelLoader::Instance()) loader->GoToLevelSelection();
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowInterstitial();
}

FL_REGISTER_COMPONENT(LevelClearScreen)

}  // namespace fl
