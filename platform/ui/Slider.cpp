/*
 * Keeps a number within a range, and the fill and handle in step with it. Setters go through Set
 * or Reconstrain, which constrain the value, move the parts and then notify, so listeners find the
 * parts already in place. Pointer positions are mapped to values and back through the slider's own
 * rectangle in screen pixels.
 */
#include "platform/ui/Slider.h"

#include <cmath>

#include "platform/engine/Reflection.h"
#include "platform/ui/UiSystem.h"

namespace fl {

void Slider::Reflect(Reflector<Slider>& r) {
  r.Field("interactable", &Slider::interactable);
  r.Field("minValue", &Slider::minValue_);
  r.Field("maxValue", &Slider::maxValue_);
  r.Field("wholeNumbers", &Slider::wholeNumbers_);
  r.Field("value", &Slider::value_);
  r.Field("onValueChanged", &Slider::onValueChanged);
  r.Field("fillRect", &Slider::fillRect);
  r.Field("handleRect", &Slider::handleRect);
}

// With whole numbers in a range of 0.4 to 3.7, a value of 3.7 rounds to 4 and is pulled back to 3,
// while 0.4 rounds to 0 and is raised to 1. A range of 0.4 to 0.6 holds no whole number, so the
// value stays unrounded.
float Slider::Constrain(float v) const {
  // A range given backwards still has its ends; the value lies between them.
  float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  v = Mathf::Clamp(v, lo, hi);
  // Whole numbers only where the range holds one.
  if (wholeNumbers_ && std::ceil(lo) <= std::floor(hi)) v = Mathf::Clamp(std::round(v), std::ceil(lo), std::floor(hi));
  return v;
}

float Slider::normalizedValue() const {
  if (minValue_ == maxValue_) return 0.0f;
  return Mathf::InverseLerp(minValue_, maxValue_, value());
}

void Slider::Set(float v, bool notify) {
  float before = value();
  value_ = Constrain(v);
  UpdateParts();
  if (notify && value_ != before) onValueChanged.Invoke(Value(value_), this);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
void Slider::SetNormalizedValue(float t) { SetValue(Mathf::LerpUnclamped(minValue_, maxValue_, Mathf::Clamp01(t))); }

// Callers must read `before` ahead of changing the range. Read afterwards, value() would already
// be constrained to the new range, the comparison would find no change and listeners would not be
// told.
void Slider::Reconstrain(float before) {
  value_ = Constrain(before);
  UpdateParts();
  if (value_ != before) onValueChanged.Invoke(Value(value_), this);
}

void Slider::SetMinValue(float v) {
  float before = value();
  minValue_ = v;
  Reconstrain(before);
}

void Slider::SetMaxValue(float v) {
  float before = value();
  maxValue_ = v;
  Reconstrain(before);
}

void Slider::SetWholeNumbers(bool whole) {
  float before = value();
  wholeNumbers_ = whole;
  Reconstrain(before);
}

// For a range of 0 to 10 on a slider 200 pixels wide starting at x = 100, a pointer at 150 gives
// 0.25 and so 2.5. Rounding to whole numbers is left to SetValue.
float Slider::ValueAtScreenX(float screenX) const {
  UiRect r = ObjectWorldRect(sceneObject()).Scaled(ObjectCanvasScale(sceneObject()));
  float t = r.width > 0 ? Mathf::Clamp01((screenX - r.x) / r.width) : 0.0f;
  return Mathf::LerpUnclamped(minValue_, maxValue_, t);
}

Vector2 Slider::ScreenPointFor(float v) const {
  UiRect r = ObjectWorldRect(sceneObject()).Scaled(ObjectCanvasScale(sceneObject()));
  float t = minValue_ == maxValue_ ? 0.0f : Mathf::InverseLerp(minValue_, maxValue_, Constrain(v));
  return {r.x + r.width * t, r.y + r.height * 0.5f};
}

void Slider::UpdateParts() {
  float t = normalizedValue();
  if (RectPlacement* fill = fillRect.get()) fill->anchorMax.x = t;
  // Moving both anchors together keeps the handle's width fixed; only its place changes.
  if (RectPlacement* handle = handleRect.get()) handle->anchorMin.x = handle->anchorMax.x = t;
}

void Slider::onCreate() {
  // A scene may give a value outside its range; it is pulled in silently.
  value_ = Constrain(value_);
  UpdateParts();
}

FL_REGISTER_COMPONENT(Slider)

}  // namespace fl
