#pragma once
// Leaves the first scene for the main menu. The first scene only holds the
// long-lived managers; on its first frame, once every manager has made its
// start-up calls, this moves on through the level loader.
//
// A dialog a manager opened at start-up (the rating request) belongs to the
// first scene and would vanish with it, so a dialog that is up when the
// first scene goes is carried over to the main menu, and from then on it is
// the main menu's: it goes with it and never reaches a level. It still
// closes the usual way, through the dialog manager.
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class MenuEntry : public Component {
 public:
  static void Reflect(Reflector<MenuEntry>& r);

 protected:
  // After every onStart of the first frame, so start-up dialogs exist.
  void onUpdate() override;

 private:
  bool left_ = false;
};

}  // namespace fl
