#pragma once
// A picture (or a plain coloured rectangle when it has none) drawn over its
// object's rectangle, tinted by `color`. A filled image shows only the
// `fillAmount` fraction of itself: a bar (horizontal, vertical) or a pie
// slice (radial, starting at the top and running clockwise).
#include <memory>

#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiTypes.h"

namespace fl {

enum class FillMethod { None, Horizontal, Vertical, Radial };

FL_NAMED_ENUM_CODEC(FillMethod, "None", "Horizontal", "Vertical", "Radial")

class Image : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color = Color::White();
  FillMethod fillMethod = FillMethod::None;
  // Which end a bar grows from: 0 left or bottom, 1 right or top.
  int fillOrigin = 0;
  // Keep the picture's proportions, fitted and centred in the rectangle.
  bool preserveAspect = false;
  // Pictures let pointers through unless marked; mark the backdrop of a
  // dialog so the screen behind it cannot be pressed.
  bool raycastTarget = false;

  static void Reflect(Reflector<Image>& r);

  // 0..1; only seen when fillMethod is not None.
  float fillAmount() const { return Mathf::Clamp01(fillAmount_); }
  void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

  // The part of `rect` the picture covers once its proportions are kept
  // (the whole rect when preserveAspect is off or there is no picture).
  UiRect DrawRect(const UiRect& rect) const;

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace fl
