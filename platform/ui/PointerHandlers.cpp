/*
 * Asks the UiSystem how many pointers hold the control, and tells it when the control is disabled
 * so that those holds can end.
 */
#include "platform/ui/PointerHandlers.h"

#include "platform/engine/Reflection.h"
#include "platform/ui/UiSystem.h"

namespace fl {

void PointerHandlers::Reflect(Reflector<PointerHandlers>& r) {
  r.Field("onPointerDown", &PointerHandlers::onPointerDown);
  r.Field("onPointerUp", &PointerHandlers::onPointerUp);
}

int PointerHandlers::heldBy() const {
  // Null when no engine is current.
  const UiSystem* ui = UiSystem::Find();
  return ui ? ui->HeldCount(*this) : 0;
}

void PointerHandlers::onDisable() {
  if (UiSystem* ui = UiSystem::Find()) ui->ControlDisabled(this);
}

FL_REGISTER_COMPONENT(PointerHandlers)

}  // namespace fl
