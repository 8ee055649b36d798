/*
 * Turns pointer events on the touch buttons into flags: going down sets both pressed and held, the
 * end of that frame clears pressed, and pointer-up clears held.
 */
#include "game/hud/Controls.h"

#include "platform/engine/Reflection.h"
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

void Controls::Press(ButtonState& button) {
  button.pressed = true;
  button.held = true;
  // A tap released within the same frame still reads as pressed, because release touches only held
  // and pressed waits for this routine.
  StartRoutine(ClearPressedCo(&button));
}

Routine Controls::ClearPressedCo(ButtonState* button) {
  co_await EndOfFrame();
  button->pressed = false;
}

void Controls::EnableButton(int btnNumber, bool enable) {
  // Button 1 is child 0; a number that yields no child changes nothing.
  Transform* button = transform().GetChild(btnNumber - 1);
  if (button) button->sceneObject().SetActive(enable);
}

FL_REGISTER_COMPONENT(Controls)

}  // namespace fl
