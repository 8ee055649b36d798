#pragma once
// A viewport over a larger content rectangle. The scroll positions are
// normalized: vertically 1 shows the top of the content and 0 its bottom,
// horizontally 0 shows the left edge and 1 the right. The view moves the
// content's anchoredPosition to match, on every change and once a frame
// (so content that grew keeps its place). Content that fits the viewport
// sits at its top left whatever the position says. Dragging the view moves
// the content with the finger; the view clips what it shows (and what can
// be pressed) to the viewport.
#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/RectPlacement.h"

namespace fl {

class ScrollView : public Component {
 public:
  Ref<RectPlacement> content;
  // The visible area; empty means the view's own rectangle.
  Ref<RectPlacement> viewport;
  bool horizontal = false;
  bool vertical = true;

  static void Reflect(Reflector<ScrollView>& r);

  float verticalNormalizedPosition() const { return Mathf::Clamp01(vertical_); }
  float horizontalNormalizedPosition() const { return Mathf::Clamp01(horizontal_); }
  void SetVerticalNormalizedPosition(float v);
  void SetHorizontalNormalizedPosition(float v);

  // In canvas units.
  UiRect ViewportRect() const;
  // How far the content reaches past the viewport on each axis (>= 0).
  Vector2 HiddenSize() const;
  // Moves the content by a drag of `delta` canvas units.
  void DragBy(Vector2 delta);
  // Places the content to match the positions.
  void ApplyContentPosition();

 protected:
  void onEnable() override { ApplyContentPosition(); }
  void onLateUpdate() override { ApplyContentPosition(); }

 private:
  float vertical_ = 1.0f;
  float horizontal_ = 0.0f;
};

}  // namespace fl
