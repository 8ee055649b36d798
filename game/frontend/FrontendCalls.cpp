/*
 * Looks each manager up afresh on every call and keeps no pointer, so a call made while its
 * manager is absent simply does nothing.
 */
#include "game/frontend/FrontendCalls.h"

#include "game/presentation/AudioManager.h"
#include "game/services/AdsManager.h"

namespace fl::frontend {

void PlayBtnSound() {
  if (AudioManager* audio = AudioManager::Instance()) audio->PlayBtnSound(0);
}

void ShowInterstitial() {
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowInterstitial();
}

void HideBanner() {
  if (AdsManager* ads = AdsManager::_instance()) ads->HideBanner();
}

}  // namespace fl::frontend
