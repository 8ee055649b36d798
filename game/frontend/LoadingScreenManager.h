#pragma once
// The full-screen loading overlay with one gameplay tip. It covers two
// moments: the scene change into a level, and the first seconds of the new
// level while it is being set up. The manager survives scene loads, so the
// tip index drawn before a level load is still the one shown by the cover
// at the level's start.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/Singleton.h"

namespace fl {

class ObjectTemplate;

class LoadingScreenManager : public Component, public Singleton<LoadingScreenManager> {
 public:
  // Scene settings. `tips` must hold at least one entry.
  std::shared_ptr<ObjectTemplate> loadingScreenTemplate;
  std::vector<std::string> tips;

  // The copy made by the last timed showing, if it still exists.
  Ref<SceneObject> loadingScreen;
  int32_t randomTipIdx = 0;

  static void Reflect(Reflector<LoadingScreenManager>& r);

  void RandomizeTip();
  // The overlay for a scene change: it asks for a banner and an interstitial
  // first, and its copy belongs to the scene being left.
  void ShowLoadingScreen();
  // The overlay for `duration` seconds of game time; the ads are left alone.
  void ShowLoadingScreenFor(float duration);
  Routine HideLoadingScreenCo(float delay);

 protected:
  void onCreate() override;
  void onDestroy() override;

 private:
  SceneObject* MakeOverlay();
};

}  // namespace fl
