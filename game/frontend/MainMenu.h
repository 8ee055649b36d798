#pragma once
// The hub of the front end: play, settings, quit, share, rate us and the
// privacy policy, and the back key, which closes an open dialog or asks
// whether to quit. The menu keeps no state of its own and leaves the time
// scale as it finds it (the level selection restores it).
#include <memory>
#include <string>

#include "platform/engine/ReflectionFwd.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Text.h"

namespace fl {

class ObjectTemplate;

class MainMenu : public Component {
 public:
  // Scene settings.
  std::string exitHeading;
  std::string exitMsg;
  // The settings panel; a fresh copy each time it is opened.
  std::shared_ptr<ObjectTemplate> settingsTemplate;
  // Where the player reads that the saved progress was found damaged at
  // this launch, and what of it was kept (hidden otherwise).
  Ref<Text> storeNoticeTxt;

  static void Reflect(Reflector<MainMenu>& r);

  void PlayBtn_OnClick();
  void SettingsBtn_OnClick();
  void ApplicationQuitBtn_OnClick();
  void ShareBtn_OnClick();
  void RateUsBtn_OnClick();
  void PrivacyPolicyBtn_OnClick();

  // The quit confirmation ("YES" quits, "NO" closes it; no close button).
  void ShowExitPopup();

  // What the notice says about a store that was found damaged or foreign.
  static std::string StoreNotice(const PreferenceStore::Recovery& recovery);

 protected:
  void onStart() override;
  // Reads the back key after this frame's interface delivery.
  void onUpdate() override;
};

}  // namespace fl
