#include "game/hud/Controls.h"

#include "platform/engine/SceneObject.h"

namespace fl {

void Controls::Reflect(Reflector<Controls>& r) {
  r.Method("FireBtn_OnPinterDown", &Controls::FireBtn_OnPinterDown);
  r.Method("FireBtn_OnPointerUp", &Controls::FireBtn_OnPointerUp);
  r.Method("ReloadBtn_OnPinterDown", &Controls::ReloadBtn_OnPinterDown);
  r.Method("ReloadBtn_OnPointerUp", &Controls::ReloadBtn_OnPointerUp);
  r.Method("ZoomBtn_OnPinterDown", &Controls::ZoomBtn_OnPinterDown);
  r.Method("ZoomBtn_OnPointerUp", &Controls::ZoomBtn_OnPointerUp);
  r.Method("SwitchBtn_OnPinterDown", &Controls::SwitchBtn_OnPinterDown);
  r.Method("SwitchBtn_OnPointerUp", &Controls::SwitchBtn_OnPointerUp);
}

void Controls::FireBtn_OnPinterDown() {
  fireBtnPressed = true;
  fireBtnHeld = true;
  StartRoutine(ResetFireBtnCo());
}
void Controls::FireBtn_OnPointerUp() { fireBtnHeld = false; }
Routine Controls::ResetFireBtnCo() {
  co_await EndOfFrame();
  fireBtnPressed = false;
}

void Controls::ReloadBtn_OnPinterDown() {
  reloadBtnPressed = true;
  reloadBtnHeld = true;
  StartRoutine(ResetReloadBtnCo());
}
void Controls::ReloadBtn_OnPointerUp() { reloadBtnHeld = false; }
Routine Controls::ResetReloadBtnCo() {
  co_await EndOfFrame();
  reloadBtnPressed = false;
}

void Controls::ZoomBtn_OnPinterDown() {
  zoomBtnPressed = true;
  zoomBtnHeld = true;
  StartRoutine(ResetZoomBtnCo());
}
void Controls::ZoomBtn_OnPointerUp() { zoomBtnHeld = false; }
Routine Controls::ResetZoomBtnCo() {
  co_await EndOfFrame();
  zoomBtnPressed = false;
}

void Controls::SwitchBtn_OnPinterDown() {
  switchBtnPressed = true;
  switchBtnHeld = true;
  StartRoutine(ResetSwitchBtnCo());
}
void Controls::SwitchBtn_OnPointerUp() { switchBtnHeld = false; }
Routine Controls::ResetSwitchBtnCo() {
  co_await EndOfFrame();
  switchBtnPressed = false;
}

void Controls::EnableButton(int btnNumber, bool enable) {
  Transform* button = transform().GetChild(btnNumber - 1);
  if (button) button->sceneObject().SetActive(enable);
}

FL_REGISTER_COMPONENT(Controls)

}  // namespace fl
