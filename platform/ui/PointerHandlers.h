#pragma once
// Pointer-down and pointer-up listeners for a control that reacts to being
// held rather than clicked (the combat buttons). The up goes to the control
// the pointer went down on, wherever the pointer is released; a control
// hidden or disabled while held gets its up at the next input delivery, so
// a hold never outlives its control.
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class PointerHandlers : public Component {
 public:
  HandlerList onPointerDown;
  HandlerList onPointerUp;

  static void Reflect(Reflector<PointerHandlers>& r);

  // How many pointers hold this control down now.
  int heldBy() const;

 protected:
  void onDisable() override;
};

}  // namespace fl
