#pragma once
// Four ads operations for wiring in scene files (a button's onClick, say),
// each forwarded to the live ads manager. Keeps no state of its own.
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class CallAds : public Component {
 public:
  static void Reflect(Reflector<CallAds>& r);

  void ShowIntestetial();  // -> ShowInterstitial
  void ShowBaner();        // -> ShowBanner
  void HideBaner();        // -> HideBanner
  void ShowVideoNetwork();  // -> ShowVideoNetworkAd
};

}  // namespace fl
