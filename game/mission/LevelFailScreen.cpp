/*
 * Fills in the mission-failed screen, which LevelManager instantiates over the frozen game, and
 * turns its two buttons into level loader calls, with ad requests when it starts and on the way
 * home.
 */
#include "game/mission/LevelFailScreen.h"

#include "game/frontend/LevelLoader.h"
#include "game/presentation/AudioManager.h"
#include "game/services/AdsManager.h"
#include "platform/engine/Reflection.h"

namespace fl {

void LevelFailScreen::Reflect(Reflector<LevelFailScreen>& r) {
  r.Field("reasonTxt", &LevelFailScreen::reasonTxt);
  r.Method("HomeBtn_OnClick", &LevelFailScreen::HomeBtn_OnClick);
  r.Method("RetryBtn_OnClick", &LevelFailScreen::RetryBtn_OnClick);
}

void LevelFailScreen::onStart() {
  // Every service is looked up at the moment of use and skipped when absent, so the screen works
  // without ads or audio.
  if (AdsManager* ads = AdsManager::_instance()) {
    ads->HideBanner();
    ads->ShowInterstitial();
  }
}

void LevelFailScreen::SetReasonTxt(const std::string& reason) {
  // An unset label drops the reason silently.
  if (Text* t = reasonTxt.get()) t->text = reason;
}

void LevelFailScreen::HomeBtn_OnClick() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBtnSound(0.0f);
  if (LevelLoader* loader = LevelLoader::Instance()) loader->GoToMainMenu();
  // Only the way home asks for another interstitial; a retry goes straight to the restart.
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowInterstitial();
}

void LevelFailScreen::RetryBtn_OnClick() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBtnSound(0.0f);
  if (LevelLoader* loader = LevelLoader::Instance()) loader->RestartLevel();
}

FL_REGISTER_COMPONENT(LevelFailScreen)

}  // namespace fl
