#pragma once
// A text label drawn inside its object's rectangle.
#include <string>

#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/UiTypes.h"

namespace fl {

enum class TextAlignment {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

FL_NAMED_ENUM_CODEC(TextAlignment, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight")

class Text : public Component {
 public:
  std::string text;
  Color color = Color::White();
  // Canvas units (pixels of the reference layout).
  int fontSize = 24;
  TextAlignment alignment = TextAlignment::UpperLeft;
  bool bold = false;
  // Lines break at the rectangle's width; otherwise they run past it.
  bool wrap = true;
  // Whether the label takes pointers (and keeps them from what lies below).
  bool raycastTarget = false;

  static void Reflect(Reflector<Text>& r);
};

}  // namespace fl
