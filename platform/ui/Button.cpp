/*
 * Keeps no press state of its own: whether the button is held is asked of the UiSystem each time,
 * and the tint follows from that answer.
 */
#include "platform/ui/Button.h"

#include "platform/engine/Reflection.h"
#include "platform/ui/UiSystem.h"

namespace fl {

void Button::Reflect(Reflector<Button>& r) {
  r.Field("interactable", &Button::interactable);
  r.Field("onClick", &Button::onClick);
  r.Field("pressedTint", &Button::pressedTint);
  r.Field("disabledTint", &Button::disabledTint);
}

bool Button::pressed() const {
  const UiSystem* ui = UiSystem::Find();
  return CanClick() && ui && ui->IsPressed(*this);
}

// Only interactable picks the disabled tint; a button on an inactive object gets white, since
// pressed() is then false.
Color Button::CurrentTint() const {
  if (!interactable) return disabledTint;
  return pressed() ? pressedTint : Color::White();
}

bool Button::Click() {
  if (!CanClick()) return false;
  onClick.Invoke({}, this);
  return true;
}

void Button::onDisable() {
  // A press does not survive its button going away: no click on release.
  if (UiSystem* ui = UiSystem::Find()) ui->ControlDisabled(this);
}

FL_REGISTER_COMPONENT(Button)

}  // namespace fl
