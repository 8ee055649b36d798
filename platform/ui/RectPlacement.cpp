/*
 * Turns anchored placements into rectangles, from the root canvas down. RectIn does a single step,
 * placing a widget in a given parent rectangle; LayoutChain repeats it for each ancestor that has
 * a placement, and the rectangle queries are thin calls on that. Nothing is cached, so a query
 * walks the tree again and sees a changed placement at once.
 */
#include "platform/ui/RectPlacement.h"

#include <vector>

#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Canvas.h"

namespace fl {

void RectPlacement::Reflect(Reflector<RectPlacement>& r) {
  r.Field("anchorMin", &RectPlacement::anchorMin);
  r.Field("anchorMax", &RectPlacement::anchorMax);
  r.Field("pivot", &RectPlacement::pivot);
  r.Field("anchoredPosition", &RectPlacement::anchoredPosition);
  r.Field("sizeDelta", &RectPlacement::sizeDelta);
  r.Field("clipChildren", &RectPlacement::clipChildren);
}

UiRect RectPlacement::RectIn(const UiRect& parent) const {
  Vector2 lo{parent.x + parent.width * anchorMin.x, parent.y + parent.height * anchorMin.y};
  Vector2 hi{parent.x + parent.width * anchorMax.x, parent.y + parent.height * anchorMax.y};
  // Fixed and stretched widgets share this sum. In a 1280x720 parent, equal anchors with a
  // sizeDelta of 100 give 0 + 100 on each axis; anchors 0 and 1 with a sizeDelta of -20 give
  // 1260x700.
  Vector2 size = (hi - lo) + sizeDelta;
  // The pivot's reference point moves along the anchored span with the pivot.
  Vector2 pivotAt{lo.x + (hi.x - lo.x) * pivot.x + anchoredPosition.x,
                  lo.y + (hi.y - lo.y) * pivot.y + anchoredPosition.y};
  // A 100x100 widget centred in 1280x720 has its pivot at (640, 360), so its corner is (590, 310).
  return {pivotAt.x - size.x * pivot.x, pivotAt.y - size.y * pivot.y, size.x, size.y};
}

void RectPlacement::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

namespace {

// Lays out the chain from the root canvas (or the topmost ancestor) down
// to `object`; without `includeSelf` it stops at the parent.
UiRect LayoutChain(const SceneObject& object, bool includeSelf) {
  // Filled from the object upwards, so the layout loop reads it backwards.
  std::vector<const SceneObject*> chain;
  const Canvas* root = RootCanvasOf(object);
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    chain.push_back(&t->sceneObject());
    if (root && &t->sceneObject() == &root->sceneObject()) break;
  }
  UiRect rect;
  size_t start = chain.size();
  if (root) {
    rect = root->CanvasRect();
    --start;  // the root canvas is the whole canvas, whatever its placement says
  } else {
    rect = {0, 0, static_cast<float>(Input::ScreenWidth()), static_cast<float>(Input::ScreenHeight())};
  }
  // Index 0 is the object itself. For the parent of a root canvas the loop runs no step and the
  // canvas rectangle comes back.
  size_t end = includeSelf ? 0 : 1;
  for (size_t i = start; i-- > end;) {
    if (const auto* p = chain[i]->GetComponent<RectPlacement>()) rect = p->RectIn(rect);
  }
  return rect;
}

}  // namespace

UiRect ObjectWorldRect(const SceneObject& object) { return LayoutChain(object, true); }

float ObjectCanvasScale(const SceneObject& object) {
  const Canvas* root = RootCanvasOf(object);
  return root ? root->ScaleFactor() : 1.0f;
}

UiRect RectPlacement::WorldRect() const { return LayoutChain(sceneObject(), true); }

UiRect RectPlacement::ParentRect() const { return LayoutChain(sceneObject(), false); }

UiRect RectPlacement::ScreenRect() const { return WorldRect().Scaled(ObjectCanvasScale(sceneObject())); }

FL_REGISTER_COMPONENT(RectPlacement)

}  // namespace fl
