#include "game/frontend/LoadingScreenManager.h"

#include "game/frontend/LoadingScreen.h"
#include "game/services/AdsManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl {

void LoadingScreenManager::Reflect(Reflector<LoadingScreenManager>& r) {
  r.Field("loadingScreenTemplate", &LoadingScreenManager::loadingScreenTemplate).Required();
  r.Field("tips", &LoadingScreenManager::tips);
  r.Method("RandomizeTip", &LoadingScreenManager::RandomizeTip);
  r.Method("ShowLoadingScreen", &LoadingScreenManager::ShowLoadingScreen);
  r.Method("ShowLoadingScreenFor", &LoadingScreenManager::ShowLoadingScreenFor);
}

void LoadingScreenManager::onCreate() {
  if (!ClaimInstance(this)) return;
}

void LoadingScreenManager::onDestroy() { ReleaseInstance(this); }

void LoadingScreenManager::RandomizeTip() { randomTipIdx = Random::Range(0, static_cast<int>(tips.size())); }

SceneObject* LoadingScreenManager::MakeOverlay() {
  // No parent: the copy goes to the root of the active scene, not under this
  // surviving object, so a scene change takes it away.
  SceneObject* overlay = Instantiate(loadingScreenTemplate);
  if (!overlay) return nullptr;
  // An empty tip list is a scene error; the overlay then keeps the label the
  // template gives it rather than reading past the list.
  auto* view = overlay->GetComponent<LoadingScreen>();
  if (view && view->tipsTxt && randomTipIdx >= 0 && randomTipIdx < static_cast<int>(tips.size()))
    view->tipsTxt->text = tips[static_cast<size_t>(randomTipIdx)];
  return overlay;
}

void LoadingScreenManager::ShowLoadingScreen() {
  if (AdsManager* ads = AdsManager::_instance()) {
    ads->Showbanner();
    ads->ShowInterstitial();
  }
  MakeOverlay();
}

void LoadingScreenManager::ShowLoadingScreenFor(float duration) {
  // An earlier timed copy is forgotten, not destroyed: it stays until its
  // scene goes.
  loadingScreen = MakeOverlay();
  StartRoutine(HideLoadingScreenCo(duration));
}

Routine LoadingScreenManager::HideLoadingScreenCo(float delay) {
  co_await WaitSeconds(delay);
  // Whatever copy is referenced now: a later showing may have replaced it,
  // and a scene change may already have taken it.
  if (loadingScreen) Destroy(loadingScreen.get());
}

FL_REGISTER_COMPONENT(LoadingScreenManager)

}  // namespace fl
