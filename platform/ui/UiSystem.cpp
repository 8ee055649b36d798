#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectPlacement.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace fl {
namespace {

template <class T>
T* EnabledOn(const SceneObject& o) {
  T* c = o.GetComponent<T>();
  return c && c->enabled() ? c : nullptr;
}

// The nearest enabled T at or above `from`, not looking past its root canvas.
template <class T>
T* Nearest(SceneObject* from) {
  const Canvas* root = RootCanvasOf(*from);
  for (Transform* t = &from->transform(); t; t = t->parent()) {
    if (T* c = EnabledOn<T>(t->sceneObject())) return c;
    if (root && &t->sceneObject() == &root->sceneObject()) break;
  }
  return nullptr;
}

// Children are clipped by a widget that asks for it, by a scroll view
// without a viewport, and by the viewport of the scroll view above them.
bool ClipsChildren(const SceneObject& o, const RectPlacement* viewportAbove) {
  const auto* placement = o.GetComponent<RectPlacement>();
  if (placement && (placement->clipChildren || placement == viewportAbove)) return true;
  auto* view = EnabledOn<ScrollView>(o);
  return view && (!view->viewport || view->viewport.get() == placement);
}

void Walk(SceneObject& o, const UiRect& parentRect, const UiRect& clip, const RectPlacement* viewportAbove,
          const Canvas* root, float scale, int depth, std::vector<UiNode>& out) {
  // Going this frame: it takes no more pointers (a dialog its own button closed).
  if (o.IsDestroyPending()) return;
  if (depth > 0) {
    if (!o.activeSelf()) return;
    if (const auto* c = o.GetComponent<Canvas>(); c && !c->enabled()) return;
  }
  UiRect rect = parentRect;
  if (depth == 0) rect = root->CanvasRect();
  else if (const auto* p = o.GetComponent<RectPlacement>()) rect = p->RectIn(parentRect);
  out.push_back({&o, rect, clip, root, scale, depth});
  UiRect childClip = ClipsChildren(o, viewportAbove) ? clip.Intersect(rect) : clip;
  if (auto* view = EnabledOn<ScrollView>(o); view && view->viewport) viewportAbove = view->viewport.get();
  for (Transform* child : o.transform().children())
    Walk(child->sceneObject(), rect, childClip, viewportAbove, root, scale, depth + 1, out);
}

}  // namespace

UiSystem& UiSystem::Get() { return Engine::Get().System<UiSystem>(); }

UiSystem* UiSystem::Find() {
  Engine* e = Engine::Current();
  return e ? e->FindSystem<UiSystem>() : nullptr;
}

void UiSystem::CollectDrawList(std::vector<UiNode>& out) const {
  out.clear();
  // Kept between calls, and sorted in place (a stable sort would take a
  // buffer): the renderer collects the list every frame.
  std::vector<Canvas*>& roots = rootsScratch_;
  roots.clear();
  for (Canvas* c : Enabled<Canvas>()) {
    if (!c->IsRoot()) continue;
    // Insertion keeps canvases of equal order in creation order.
    auto at = std::upper_bound(roots.begin(), roots.end(), c,
                               [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    roots.insert(at, c);
  }
  for (Canvas* c : roots) {
    UiRect all = c->CanvasRect();
    Walk(c->sceneObject(), all, all, nullptr, c, c->ScaleFactor(), 0, out);
  }
}

std::vector<UiNode> UiSystem::DrawList() const {
  std::vector<UiNode> out;
  CollectDrawList(out);
  return out;
}

bool UiSystem::IsRaycastTarget(const SceneObject& o) {
  if (EnabledOn<Button>(o) || EnabledOn<Slider>(o) || EnabledOn<ScrollView>(o) || EnabledOn<PointerHandlers>(o))
    return true;
  if (auto* image = EnabledOn<Image>(o); image && image->raycastTarget) return true;
  if (auto* text = EnabledOn<Text>(o); text && text->raycastTarget) return true;
  return false;
}

SceneObject* UiSystem::RaycastAt(Vector2 screenPoint) const {
  CollectDrawList(scratch_);
  for (size_t i = scratch_.size(); i-- > 0;) {
    const UiNode& n = scratch_[i];
    Vector2 p = screenPoint / n.scale;
    if (n.rect.Contains(p) && n.clip.Contains(p) && IsRaycastTarget(*n.object)) return n.object;
  }
  return nullptr;
}

bool UiSystem::IsPressed(const Button& button) const {
  for (const auto& [id, s] : pointers_)
    if (s.button.get() == &button) return true;
  return false;
}

int UiSystem::HeldCount(const PointerHandlers& handlers) const {
  int n = 0;
  for (const auto& [id, s] : pointers_)
    if (s.holder.get() == &handlers) ++n;
  return n;
}

void UiSystem::ControlDisabled(const Component* control) {
  for (auto& [id, s] : pointers_) {
    if (s.holder.get() == control) {
      // Not run here: this may be part of a teardown. The next delivery runs
      // it if the control (and so its bindings' owners) still exist.
      orphanedUps_.push_back(s.holder);
      s.holder.reset();
    }
    if (s.button.get() == control) s.button.reset();
    if (s.slider.get() == control) s.slider.reset();
    if (s.scroll.get() == control) s.scroll.reset();
  }
}

void UiSystem::DeliverInput() {
  if (!orphanedUps_.empty()) {
    auto ups = std::move(orphanedUps_);
    orphanedUps_.clear();
    for (auto& h : ups)
      if (PointerHandlers* p = h.get()) p->onPointerUp.Invoke({}, p);
  }
  // By index: a handler may read the list, and the vector stays put.
  for (size_t i = 0; i < Input::Pointers().size(); ++i) {
    PointerEvent& e = Input::Pointers()[i];
    switch (e.phase) {
      case PointerEvent::Phase::Down: HandleDown(e); break;
      case PointerEvent::Phase::Move: HandleMove(e); break;
      case PointerEvent::Phase::Up: HandleUp(e); break;
    }
  }
}

void UiSystem::ReleaseWithoutClick(PointerState& s) {
  if (PointerHandlers* h = s.holder.get()) {
    s.holder.reset();
    h->onPointerUp.Invoke({}, h);
  }
}

void UiSystem::HandleDown(PointerEvent& e) {
  if (auto it = pointers_.find(e.pointerId); it != pointers_.end()) {
    // A down without the up before it (a lost event): end the old press.
    PointerState old = it->second;
    pointers_.erase(it);
    ReleaseWithoutClick(old);
  }
  SceneObject* hit = RaycastAt(e.position);
  if (!hit) return;
  e.overUi = true;

  PointerState s;
  s.downAt = s.lastAt = e.position;
  s.scale = ObjectCanvasScale(*hit);
  s.holder = Nearest<PointerHandlers>(hit);
  if (Button* b = Nearest<Button>(hit); b && b->CanClick()) s.button = b;
  // The nearer of a slider and a scroll view takes the drags.
  const Canvas* root = RootCanvasOf(*hit);
  for (Transform* t = &hit->transform(); t; t = t->parent()) {
    if (Slider* sl = EnabledOn<Slider>(t->sceneObject())) {
      s.slider = sl;
      break;
    }
    if (ScrollView* sv = EnabledOn<ScrollView>(t->sceneObject())) {
      s.scroll = sv;
      break;
    }
    if (root && &t->sceneObject() == &root->sceneObject()) break;
  }
  // Kept before any handler runs: handlers may destroy what was hit.
  pointers_[e.pointerId] = s;

  if (PointerHandlers* h = s.holder.get()) h->onPointerDown.Invoke({}, h);
  if (Slider* sl = s.slider.get(); sl && sl->interactable && sl->isActiveAndEnabled())
    sl->SetValue(sl->ValueAtScreenX(e.position.x));
}

void UiSystem::Follow(PointerState& s, Vector2 position) {
  Vector2 delta = (position - s.lastAt) / s.scale;
  s.lastAt = position;
  if (Slider* sl = s.slider.get()) {
    if (sl->interactable && sl->isActiveAndEnabled()) sl->SetValue(sl->ValueAtScreenX(position.x));
    return;
  }
  ScrollView* view = s.scroll.get();
  if (!view || !view->isActiveAndEnabled()) return;
  if (!s.scrolling) {
    if (((position - s.downAt) / s.scale).Magnitude() < kDragThreshold) return;
    // From here on the finger scrolls; it no longer presses a button.
    s.scrolling = true;
    s.button.reset();
    return;
  }
  view->DragBy(delta);
}

void UiSystem::HandleMove(PointerEvent& e) {
  auto it = pointers_.find(e.pointerId);
  if (it == pointers_.end()) return;
  e.overUi = true;
  Follow(it->second, e.position);
}

bool UiSystem::HandleUp(PointerEvent& e) {
  auto it = pointers_.find(e.pointerId);
  if (it == pointers_.end()) return false;
  e.overUi = true;
  Follow(it->second, e.position);
  PointerState s = it->second;
  pointers_.erase(it);
  if (PointerHandlers* h = s.holder.get()) h->onPointerUp.Invoke({}, h);
  Button* b = s.button.get();
  if (!b || !b->CanClick()) return false;
  SceneObject* hit = RaycastAt(e.position);
  if (!hit || Nearest<Button>(hit) != b) return false;
  b->onClick.Invoke({}, b);
  return true;
}

// ---- script driver ----

bool UiSystem::FindNode(std::string_view name, bool (*accept)(const SceneObject&), UiNode* out) const {
  // The list keeps its room from one call to the next (the bot asks on
  // every tap); taken out while in use, so a call from `accept` gets its own.
  std::vector<UiNode> nodes = std::move(findScratch_);
  CollectDrawList(nodes);
  bool found = false;
  for (size_t i = nodes.size(); i-- > 0;)
    if (nodes[i].object->name() == name && accept(*nodes[i].object)) {
      *out = nodes[i];
      found = true;
      break;
    }
  findScratch_ = std::move(nodes);
  return found;
}

bool UiSystem::ReachablePoint(const UiNode& node, Vector2* screenPoint) const {
  UiRect visible = node.rect.Intersect(node.clip);
  if (visible.empty()) return false;
  Vector2 p = visible.center() * node.scale;
  SceneObject* hit = RaycastAt(p);
  if (!hit || (hit != node.object && !hit->transform().IsChildOf(node.object->transform()))) return false;
  *screenPoint = p;
  return true;
}

std::vector<PressableControl> UiSystem::PressableControls() const {
  std::vector<UiNode> nodes;
  CollectDrawList(nodes);
  std::vector<PressableControl> out;
  for (const UiNode& node : nodes) {
    const SceneObject& o = *node.object;
    const auto* button = EnabledOn<Button>(o);
    const auto* slider = EnabledOn<Slider>(o);
    if (!(button && button->interactable) && !(slider && slider->interactable) && !EnabledOn<PointerHandlers>(o))
      continue;
    const UiRect visible = node.rect.Intersect(node.clip).Scaled(node.scale);
    if (visible.empty()) continue;
    // A control under a dialog's backdrop takes no finger anywhere; one
    // that another control overlaps still takes it where it shows. A grid
    // of points finds either.
    constexpr int kSamples = 7;
    bool reachable = false;
    for (int i = 0; i < kSamples * kSamples && !reachable; ++i) {
      const Vector2 p{visible.x + visible.width * ((i % kSamples) + 0.5f) / kSamples,
                      visible.y + visible.height * ((i / kSamples) + 0.5f) / kSamples};
      SceneObject* hit = RaycastAt(p);
      reachable = hit && (hit == &o || hit->transform().IsChildOf(o.transform()));
    }
    if (reachable) out.push_back({node.object, visible});
  }
  return out;
}

Button* UiSystem::FindTopmostButton(std::string_view name) const {
  UiNode node;
  if (!FindNode(name, [](const SceneObject& o) { auto* b = EnabledOn<Button>(o); return b && b->interactable; }, &node))
    return nullptr;
  return node.object->GetComponent<Button>();
}

bool UiSystem::TouchPointOf(std::string_view name, Vector2* screenPoint) const {
  UiNode node;
  return FindNode(name, &UiSystem::IsRaycastTarget, &node) && ReachablePoint(node, screenPoint);
}

SceneObject* UiSystem::FindTopmostControl(std::string_view name) const {
  UiNode node;
  return FindNode(name, &UiSystem::IsRaycastTarget, &node) ? node.object : nullptr;
}

bool UiSystem::ClickButton(std::string_view name) {
  UiNode node;
  Vector2 p;
  if (!FindNode(name, [](const SceneObject& o) { auto* b = EnabledOn<Button>(o); return b && b->interactable; }, &node) ||
      !ReachablePoint(node, &p))
    return false;
  // A button nested inside this one would take the press.
  if (Nearest<Button>(RaycastAt(p)) != node.object->GetComponent<Button>()) return false;
  PointerEvent down{PointerEvent::Phase::Down, kScriptClickPointerId, p, false};
  HandleDown(down);
  PointerEvent up{PointerEvent::Phase::Up, kScriptClickPointerId, p, false};
  return HandleUp(up);
}

bool UiSystem::PointerDownOn(std::string_view name, int pointerId) {
  UiNode node;
  Vector2 p;
  if (!FindNode(name, &UiSystem::IsRaycastTarget, &node) || !ReachablePoint(node, &p)) return false;
  PointerEvent down{PointerEvent::Phase::Down, pointerId, p, false};
  HandleDown(down);
  return true;
}

bool UiSystem::PointerUpOn(std::string_view name, int pointerId) {
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return false;
  UiNode node;
  Vector2 p = it->second.lastAt;
  if (FindNode(name, &UiSystem::IsRaycastTarget, &node)) {
    UiRect visible = node.rect.Intersect(node.clip);
    if (!visible.empty()) p = visible.center() * node.scale;
  }
  PointerEvent up{PointerEvent::Phase::Up, pointerId, p, false};
  HandleUp(up);
  return true;
}

bool UiSystem::DragSlider(std::string_view name, float value) {
  UiNode node;
  Vector2 p;
  if (!FindNode(name, [](const SceneObject& o) { auto* s = EnabledOn<Slider>(o); return s && s->interactable; }, &node) ||
      !ReachablePoint(node, &p))
    return false;
  node.object->GetComponent<Slider>()->SetValue(value);
  return true;
}

}  // namespace fl
