/*
 * Shows or hides the left fire button once, at scene start, from the player's setting; without a
 * Prefs instance it is hidden.
 */
#include "game/hud/LeftFireButton.h"

#include "game/data/Prefs.h"
#include "platform/engine/SceneObject.h"

namespace fl {

void LeftFireButton::Reflect(Reflector<LeftFireButton>& r) { r.Field("button", &LeftFireButton::button); }

void LeftFireButton::onStart() {
  if (!button) return;
  const Prefs* prefs = Prefs::Instance();
  button->SetActive(prefs && prefs->IsLeftFireButtonOn());
}

FL_REGISTER_COMPONENT(LeftFireButton)

}  // namespace fl
