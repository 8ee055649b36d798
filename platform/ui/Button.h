#pragma once
// A pressable control. A click is a pointer going down on the button and
// coming up over the same button while it is interactable; onClick then
// runs its listeners (scene bindings first, then those added in code).
#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/UiTypes.h"

namespace fl {

class Button : public Component {
 public:
  bool interactable = true;
  HandlerList onClick;
  // Tints the renderer applies to the button's own picture and label.
  Color pressedTint{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

  static void Reflect(Reflector<Button>& r);

  // A pointer is down on the button now (only while it can be clicked).
  bool pressed() const;
  // Clickable: interactable, enabled and on an active object.
  bool CanClick() const { return interactable && isActiveAndEnabled(); }
  // The tint to draw with: disabled, pressed or none (white).
  Color CurrentTint() const;

  // Runs onClick as a real click would, for scripts and automation. Does
  // nothing (and answers false) when the button cannot be clicked.
  bool Click();

 protected:
  void onDisable() override;
};

}  // namespace fl
