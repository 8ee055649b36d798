#pragma once
// A horizontal slider from minValue (left) to maxValue (right). The value
// always lies in the range (rounded when wholeNumbers); onValueChanged runs
// with the new value (a float) whenever it changes, from code or a drag,
// and not when a set leaves it as it was.
#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/RectPlacement.h"

namespace fl {

class Slider : public Component {
 public:
  bool interactable = true;
  HandlerList onValueChanged;
  // Optional parts the slider keeps in step with its value: the fill grows
  // from the left edge (its anchorMax.x follows the value), the handle
  // rides along (both its anchors' x follow the value).
  Ref<RectPlacement> fillRect;
  Ref<RectPlacement> handleRect;

  static void Reflect(Reflector<Slider>& r);

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  float value() const { return Constrain(value_); }
  // Where the value sits in the range, 0..1 (0 for an empty range).
  float normalizedValue() const;

  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  void SetNormalizedValue(float t);
  // Changing the range pulls the value into it (notifying if it moved).
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool whole);

  // The value a pointer at this screen x would pick.
  float ValueAtScreenX(float screenX) const;
  // The screen point at which a pointer would pick this value.
  Vector2 ScreenPointFor(float v) const;

 protected:
  void onCreate() override;

 private:
  float Constrain(float v) const;
  void Set(float v, bool notify);
  // After the range changed: `before` is the value under the old range.
  void Reconstrain(float before);
  void UpdateParts();

  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  float value_ = 0.0f;
  bool wholeNumbers_ = false;
};

}  // namespace fl
