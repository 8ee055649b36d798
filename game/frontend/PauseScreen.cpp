#include "game/frontend/PauseScreen.h"

#include "game/frontend/FrontendCalls.h"
#include "game/frontend/LevelLoader.h"
#include "game/presentation/PopupManager.h"
#include "game/services/AdsManager.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace fl {

namespace {

// The heads-up display that carries the pause button; while it is off (a
// result screen is up) the level cannot be paused.
constexpr const char* kHudObjectName = "GameUI";

void ShowVideoNetworkAd() {
  if (AdsManager* ads = AdsManager::_instance()) ads->ShowVideoNetworkAd();
}

}  // namespace

void PauseScreen::Reflect(Reflector<PauseScreen>& r) {
  r.Method("SetVisibility", &PauseScreen::SetVisibility);
  r.Method("ResumeBtn_OnClick", &PauseScreen::ResumeBtn_OnClick);
  r.Method("RestartBtn_OnClick", &PauseScreen::RestartBtn_OnClick);
  r.Method("HomeBtn_OnClick", &PauseScreen::HomeBtn_OnClick);
}

void PauseScreen::onCreate() { Window::FocusLost().Add(this, &PauseScreen::OnFocusLost); }

void PauseScreen::onDestroy() { Window::FocusLost().Remove(this, &PauseScreen::OnFocusLost); }

void PauseScreen::onStart() {
  frontend::HideBanner();
  ShowVideoNetworkAd();
}

void PauseScreen::SetVisibility(bool visible) { sceneObject().SetActive(visible); }

void PauseScreen::ResumeBtn_OnClick() {
  frontend::PlayBtnSound();
  Time::SetTimeScale(1);
  SetVisibility(false);
}

// Restart and home leave the time scale at 0: the level's player body and
// the level selection each set it back to 1 when they start.
void PauseScreen::RestartBtn_OnClick() {
  frontend::PlayBtnSound();
  if (LevelLoader* loader = LevelLoader::Instance()) loader->RestartLevel();
}

void PauseScreen::HomeBtn_OnClick() {
  frontend::PlayBtnSound();
  if (LevelLoader* loader = LevelLoader::Instance()) loader->GoToMainMenu();
}

void PauseScreen::OnFocusLost(Window*, const EventArgs&) {
  if (sceneObject().activeSelf() || IsDestroyQueued() || sceneObject().IsDestroyQueued()) return;
  if (Time::timeScale() == 0 || SceneManager::LoadPending()) return;
  if (PopupManager* popups = PopupManager::Instance(); popups && popups->IsPopupVisible()) return;
  if (!SceneObject::Find(kHudObjectName)) return;
  Time::SetTimeScale(0);
  SetVisibility(true);
}

FL_REGISTER_COMPONENT(PauseScreen)

}  // namespace fl
