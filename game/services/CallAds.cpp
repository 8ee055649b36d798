/*
 * Lets scene-wired events drive advertising: each handler looks up the current ads manager at the
 * moment of the call and hands over to it, so a manager that replaced another is picked up by the
 * next press.
 */
#include "game/services/CallAds.h"

#include "game/services/AdsManager.h"
#include "platform/engine/Reflection.h"

namespace fl {

// Scene wiring refers to the methods by these strings.
void CallAds::Reflect(Reflector<CallAds>& r) {
  r.Method("ShowIntestetial", &CallAds::ShowIntestetial);
  r.Method("ShowBaner", &CallAds::ShowBaner);
  r.Method("HideBaner", &CallAds::HideBaner);
  r.Method("ShowVideoNetwork", &CallAds::ShowVideoNetwork);
}

// Without a manager the scene is set up wrongly; a press then does nothing.
void CallAds::ShowIntestetial() {
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowInterstitial();
}
void CallAds::ShowBaner() {
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowBanner();
}
void CallAds::HideBaner() {
  if (AdsManager* ads = AdsManager::_instance()) ads->HideBanner();
}
void CallAds::ShowVideoNetwork() {
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowVideoNetworkAd();
}

FL_REGISTER_COMPONENT(CallAds)

}  // namespace fl
