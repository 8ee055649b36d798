#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/kit/TouchButtonSource.h"

namespace fl {

// The four on-screen combat buttons (Fire, Reload, Zoom, Switch), children of
// this component's object. Their pointer-down and pointer-up events, bound in
// the scene file, become a one-frame "pressed" state and a "held" state per
// button, which the player's input reads every frame.
class Controls : public Component, public TouchButtonSource {
 public:
  static void Reflect(Reflector<Controls>& r);

  bool FireBtnPressed() const override { return fire_.pressed; }
  bool FireBtnHeld() const override { return fire_.held; }
  bool ReloadBtnPressed() const override { return reload_.pressed; }
  bool ReloadBtnHeld() const override { return reload_.held; }
  bool ZoomBtnPressed() const override { return zoom_.pressed; }
  bool ZoomBtnHeld() const override { return zoom_.held; }
  bool SwitchBtnPressed() const override { return switch_.pressed; }
  bool SwitchBtnHeld() const override { return switch_.held; }

  void FireBtn_OnPinterDown() { Press(fire_); }
  void FireBtn_OnPointerUp() { fire_.held = false; }
  void ReloadBtn_OnPinterDown() { Press(reload_); }
  void ReloadBtn_OnPointerUp() { reload_.held = false; }
  void ZoomBtn_OnPinterDown() { Press(zoom_); }
  void ZoomBtn_OnPointerUp() { zoom_.held = false; }
  void SwitchBtn_OnPinterDown() { Press(switch_); }
  void SwitchBtn_OnPointerUp() { switch_.held = false; }

  // Shows (true) or hides (false) the button at position btnNumber among this
  // object's children, counted from 1.
  void EnableButton(int btnNumber, bool enable);

 private:
  struct ButtonState {
    bool pressed = false;
    bool held = false;
  };

  void Press(ButtonState& button);
  // Clears the pressed state after the frame in which the button went down,
  // once every update of that frame has seen it. The routine is this
  // component's, so it never outlives the state it clears.
  Routine ClearPressedCo(ButtonState* button);

  ButtonState fire_;
  ButtonState reload_;
  ButtonState zoom_;
  ButtonState switch_;
};

}  // namespace fl
