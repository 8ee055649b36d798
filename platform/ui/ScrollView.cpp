/*
 * Turns normalized scroll positions into the content's anchoredPosition, and drags back into
 * positions. The setters and DragBy store a clamped position, then call ApplyContentPosition,
 * which measures both rectangles afresh and shifts the content by the difference. Repeating it
 * with nothing changed therefore leaves the content where it is.
 */
#include "platform/ui/ScrollView.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"

namespace fl {

void ScrollView::Reflect(Reflector<ScrollView>& r) {
  r.Field("content", &ScrollView::content);
  r.Field("viewport", &ScrollView::viewport);
  r.Field("horizontal", &ScrollView::horizontal);
  r.Field("vertical", &ScrollView::vertical);
  r.Field("verticalNormalizedPosition", &ScrollView::vertical_);
  r.Field("horizontalNormalizedPosition", &ScrollView::horizontal_);
}

UiRect ScrollView::ViewportRect() const {
  if (const RectPlacement* v = viewport.get()) return v->WorldRect();
  return ObjectWorldRect(sceneObject());
}

Vector2 ScrollView::HiddenSize() const {
  const RectPlacement* c = content.get();
  if (!c) return {0, 0};
  UiRect view = ViewportRect(), r = c->WorldRect();
  return {std::max(0.0f, r.width - view.width), std::max(0.0f, r.height - view.height)};
}

void ScrollView::SetVerticalNormalizedPosition(float v) {
  vertical_ = Mathf::Clamp01(v);
  ApplyContentPosition();
}

void ScrollView::SetHorizontalNormalizedPosition(float v) {
  horizontal_ = Mathf::Clamp01(v);
  ApplyContentPosition();
}

void ScrollView::DragBy(Vector2 delta) {
  // Dividing by the hidden size makes the drag a fraction: with 200 units hidden, a drag of 50
  // moves the position by 0.25. An axis with nothing hidden is skipped, which also avoids dividing
  // by zero.
  Vector2 hidden = HiddenSize();
  // The content follows the finger: pulling it up shows what lies below.
  if (vertical && hidden.y > 0) vertical_ = Mathf::Clamp01(verticalNormalizedPosition() - delta.y / hidden.y);
  if (horizontal && hidden.x > 0) horizontal_ = Mathf::Clamp01(horizontalNormalizedPosition() - delta.x / hidden.x);
  ApplyContentPosition();
}

void ScrollView::ApplyContentPosition() {
  RectPlacement* c = content.get();
  if (!c) return;
  UiRect view = ViewportRect(), r = c->WorldRect();
  Vector2 hidden{std::max(0.0f, r.width - view.width), std::max(0.0f, r.height - view.height)};
  if (vertical) {
    // With 200 units hidden, position 1 puts the content's top on the viewport's top; 0 puts it
    // 200 higher, so the bottoms meet.
    float top = view.yMax() + (1.0f - verticalNormalizedPosition()) * hidden.y;
    // The rectangle moves one for one with anchoredPosition, so adding the gap closes it whatever
    // the anchors and pivot are.
    c->anchoredPosition.y += top - r.yMax();
  }
  if (horizontal) {
    float left = view.xMin() - horizontalNormalizedPosition() * hidden.x;
    c->anchoredPosition.x += left - r.xMin();
  }
}

FL_REGISTER_COMPONENT(ScrollView)

}  // namespace fl
