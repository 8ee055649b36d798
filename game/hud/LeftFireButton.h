#pragma once
// The left thumb's FIRE button, for players who aim with the right thumb and
// want to shoot with the left. It presses the same FIRE as the right-hand
// button (its handlers are the panel's own), and it is shown only when the
// player turned it on in the settings: off, the left side of the battlefield
// stays free for looking.
#include "platform/engine/Reflection.h"

namespace fl {

class LeftFireButton : public Component {
 public:
  // Scene settings: the button object, a child of the combat panel.
  Ref<SceneObject> button;

  static void Reflect(Reflector<LeftFireButton>& r);

 protected:
  // The settings are changed only outside a level, so the choice made when
  // the level starts holds for the whole level.
  void onStart() override;
};

}  // namespace fl
