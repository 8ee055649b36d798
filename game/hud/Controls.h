#pragma once
#include "platform/engine/Reflection.h"
#include "platform/kit/TouchButtonSource.h"

namespace fl {

// The four on-screen combat buttons (Fire, Reload, Zoom, Switch), children of
// this component's object. Their pointer-down and pointer-up events, bound in
// the scene file, become a one-frame "pressed" state and a "held" state per
// button, which the player's input reads every frame.
class Controls : public Component, public TouchButtonSource {
 public:
  static void Reflect(Reflector<Controls>& r);

  bool FireBtnPressed() const override { return fireBtnPressed; }
  bool FireBtnHeld() const override { return fireBtnHeld; }
  bool ReloadBtnPressed() const override { return reloadBtnPressed; }
  bool ReloadBtnHeld() const override { return reloadBtnHeld; }
  bool ZoomBtnPressed() const override { return zoomBtnPressed; }
  bool ZoomBtnHeld() const override { return zoomBtnHeld; }
  bool SwitchBtnPressed() const override { return switchBtnPressed; }
  bool SwitchBtnHeld() const override { return switchBtnHeld; }

  void FireBtn_OnPinterDown();
  void FireBtn_OnPointerUp();
  void ReloadBtn_OnPinterDown();
  void ReloadBtn_OnPointerUp();
  void ZoomBtn_OnPinterDown();
  void ZoomBtn_OnPointerUp();
  void SwitchBtn_OnPinterDown();
  void SwitchBtn_OnPointerUp();

  // Shows (true) or hides (false) the button at position btnNumber among this
  // object's children, counted from 1.
  void EnableButton(int btnNumber, bool enable);

 private:
  // Each clears its button's pressed state after the frame in which it went
  // down, once every update of that frame has seen it.
  Routine ResetFireBtnCo();
  Routine ResetReloadBtnCo();
  Routine ResetZoomBtnCo();
  Routine ResetSwitchBtnCo();

  bool fireBtnPressed = false;
  bool fireBtnHeld = false;
  bool reloadBtnPressed = false;
  bool reloadBtnHeld = false;
  bool zoomBtnPressed = false;
  bool zoomBtnHeld = false;
  bool switchBtnPressed = false;
  bool switchBtnHeld = false;
};

}  // namespace fl
