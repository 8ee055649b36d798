#pragma once

namespace fl {

// The on-screen combat buttons as the player's input reads them. The game's
// button panel implements it; the kit only ever sees this interface, so the
// kit never depends on the game.
//
// "Pressed" is true only in the frame in which the finger went down (it is
// cleared at the very end of that frame); "held" lasts from down to up.
class TouchButtonSource {
 public:
  virtual ~TouchButtonSource() = default;
  virtual bool FireBtnPressed() const = 0;
  virtual bool FireBtnHeld() const = 0;
  virtual bool ReloadBtnPressed() const = 0;
  virtual bool ReloadBtnHeld() const = 0;
  virtual bool ZoomBtnPressed() const = 0;
  virtual bool ZoomBtnHeld() const = 0;
  virtual bool SwitchBtnPressed() const = 0;
  virtual bool SwitchBtnHeld() const = 0;
};

}  // namespace fl
