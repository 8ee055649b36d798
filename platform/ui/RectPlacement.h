#pragma once
// Where a widget sits: a rectangle placed relative to its parent's rectangle.
//
// The anchors pick two points of the parent rectangle (0..1 on each axis).
// With both anchors equal the widget has a fixed size (sizeDelta) and its
// pivot sits at anchoredPosition from that point; with anchors apart the
// widget stretches with the parent and sizeDelta is what it adds to the
// anchored span. All lengths are canvas units (the 1280x720 reference
// layout), origin at the lower left, y up.
//
// An object under a canvas without a RectPlacement takes its parent's
// rectangle whole. The transform's scale and rotation do not affect the
// interface layout.
#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/UiTypes.h"

namespace fl {

class Canvas;

class RectPlacement : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{0, 0};
  Vector2 sizeDelta{100, 100};
  // Children are drawn and hit only inside this rectangle.
  bool clipChildren = false;

  static void Reflect(Reflector<RectPlacement>& r);

  // This rectangle inside a parent rectangle given in the same units.
  UiRect RectIn(const UiRect& parent) const;
  // In canvas units of the canvas this widget belongs to.
  UiRect WorldRect() const;
  // In screen pixels (origin lower left), as pointers report positions.
  UiRect ScreenRect() const;
  // The parent's rectangle in canvas units (the canvas itself at the top).
  UiRect ParentRect() const;

  // Sets the anchors and offsets so the widget covers its parent exactly.
  void Stretch();
};

// The rectangle of any object under a canvas (in canvas units), whether
// or not it carries a RectPlacement. Off any canvas the screen is the
// parent, one unit per pixel.
UiRect ObjectWorldRect(const SceneObject& object);
// Screen pixels per canvas unit for an object (1 off any canvas).
float ObjectCanvasScale(const SceneObject& object);

}  // namespace fl
