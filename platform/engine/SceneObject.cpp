/*
 * Creates, switches on and off and finds scene objects, and keeps the transform tree with its
 * world placements. Setters change only local fields; each real change takes a new stamp from one
 * shared clock and lists the transform as written. World values are worked out when read and kept
 * until a stamp up the parent chain is newer. Objects belong to the current World, while parent
 * and child links are plain pointers, so both ends must be changed together. Changes of activity
 * or parent settle the flags of the whole subtree first and only then let the World run hooks.
 */
#include "platform/engine/SceneObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/GuardedCall.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/World.h"

namespace fl {

namespace {

// Nameable in files ({"ref": "/A", "component": "Transform"}); never made
// from one: every object has exactly its own.
const bool transformRegistered [[maybe_unused]] = [] {
  TypeRegistry::Get().RegisterComponent<Transform>("Transform");
  const_cast<TypeInfo*>(TypeRegistry::Get().Find("Transform"))->makeComponent = nullptr;
  return true;
}();

}  // namespace

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

// The transform sits at index 0, so popping from the back frees the others newest first and leaves
// it for last.
SceneObject::~SceneObject() {
  // Behaviours go before the transform they may still read.
  while (components_.size() > 1) components_.pop_back();
  components_.clear();
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
  return CurrentWorld().NewObject(std::move(name), parent);
}

// The owner is set before anything else because awakening reads it. While a build is under way
// (constructionDepth above 0) no hook runs here: the build awakens its components together later.
Component* SceneObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  World& w = CurrentWorld();
  w.Register(raw);
  // Added to an object that is going: it goes along, without hooks.
  if (destroyPending_) raw->destroyPending_ = true;
  else if (w.constructionDepth == 0) w.AwakenComponent(raw);
  return raw;
}

// Collects the objects whose effective state flips, parents before children, and calls no hook, so
// hooks never see a half-updated subtree. An object with its own flag off stays inactive whatever
// its parent does.
void SceneObject::UpdateActiveInHierarchy(bool parentActive, std::vector<SceneObject*>& changed) {
  bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    changed.push_back(this);
  }
  for (Transform* child : transform_->children_) child->sceneObject().UpdateActiveInHierarchy(now, changed);
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  bool parentActive = !transform_->parent_ || transform_->parent_->sceneObject().activeInHierarchy_;
  // A muzzle flash goes on and off with every shot: the list of objects
  // that changed keeps its room between calls, one list per depth of
  // activations made from the hooks of another.
  ScratchList<SceneObject*> changed;
  UpdateActiveInHierarchy(parentActive, *changed);
  // One flag serves the whole list: everything in it flipped the same way as this object. Under an
  // inactive parent nothing flips, so the list is empty and no hook runs.
  if (!changed->empty()) CurrentWorld().ActiveChanged(*changed, activeInHierarchy_);
}

// Returns the first match in the world's list. An object queued for destruction is still found
// until its destruction starts, unlike in FindAllNamed.
SceneObject* SceneObject::Find(std::string_view name) {
  for (auto& o : CurrentWorld().objects)
    if (o->activeInHierarchy_ && !o->destroyPending_ && o->name_ == name) return o.get();
  return nullptr;
}

std::vector<SceneObject*> SceneObject::FindAllNamed(std::string_view name) {
  std::vector<SceneObject*> out;
  for (auto& o : CurrentWorld().objects)
    if (!o->destroyPending_ && !o->destroyQueued_ && o->name_ == name) out.push_back(o.get());
  return out;
}

size_t SceneObject::ObjectCount() { return CurrentWorld().objects.size(); }

void SceneObject::DispatchTriggerEnter(Collider& other) {
  // A hook may add or remove components, which would upset a loop over components_ itself. The
  // refs are taken first and checked again before each call; a component added meanwhile is not
  // called this time.
  std::vector<Ref<Component>> comps;
  for (auto& c : components_)
    if (c.get() != transform_) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    Component* c = ref.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    GuardedCall(c, GameCall::Hook, "onTriggerEnter", [&] { c->onTriggerEnter(other); });
  }
}

std::vector<Component*> FindAllComponents(bool (*match)(const Component*)) {
  std::vector<Component*> out;
  for (auto& o : CurrentWorld().objects) {
    if (!o->activeInHierarchy() || o->IsDestroyPending()) continue;
    for (auto& c : o->Components())
      if (!c->IsDestroyPending() && match(c.get())) out.push_back(c.get());
  }
  return out;
}

// ---- Transform ----

std::vector<Transform*>& Transform::WrittenList() {
  // Never freed: transforms of a static engine may be freed after statics are.
  static auto* list = new std::vector<Transform*>();
  return *list;
}

// The slots are reset along with the list, since Touch lists a transform only when its slot is
// negative.
void Transform::ClearWritten() {
  for (Transform* t : WrittenList()) t->writtenSlot_ = -1;
  WrittenList().clear();
}

// Fills the gap with the last entry, so leaving the list takes constant time. With [A, B, C],
// freeing A moves C to slot 0 and leaves [C, B].
Transform::~Transform() {
  if (writtenSlot_ < 0) return;
  std::vector<Transform*>& list = WrittenList();
  Transform* last = list.back();
  list[static_cast<size_t>(writtenSlot_)] = last;
  last->writtenSlot_ = writtenSlot_;
  list.pop_back();
}

// Needs a parent. If the clock has not moved since the last calculation, nothing anywhere was
// written; otherwise the chain up to the root is checked. Kept at 10 with the clock at 12, the
// placement still holds if stamps 11 and 12 went to transforms outside the chain.
void Transform::UpdateWorld() const {
  if (worldKnown_ && worldAt_ != changeClock_) {
    for (const Transform* p = this; p; p = p->parent_)
      if (p->changeStamp_ > worldAt_) {
        worldKnown_ = false;
        break;
      }
  }
  if (worldKnown_) return;
  // The parent's world placement: its own fields at the root.
  Vector3 pp = parent_->localPosition_;
  Quaternion pr = parent_->localRotation_;
  Vector3 ps = parent_->localScale_;
  if (parent_->parent_) {
    parent_->UpdateWorld();
    pp = parent_->worldPosition_;
    pr = parent_->worldRotation_;
    ps = parent_->worldScale_;
  }
  worldRotation_ = (pr * localRotation_).Normalized();
  worldScale_ = Vector3::Scale(ps, localScale_);
  // The parent's scale applies to the offset before its rotation. An unrotated parent at (10, 0,
  // 0) with scale 2 puts a child at local (1, 0, 0) at (12, 0, 0).
  worldPosition_ = pp + (pr * Vector3::Scale(ps, localPosition_) + Vector3{});
  worldAt_ = changeClock_;
  worldKnown_ = true;
}

Vector3 Transform::position() const {
  if (!parent_) return localPosition_;
  UpdateWorld();
  return worldPosition_;
}

void Transform::SetPosition(Vector3 p) {
  Write(localPosition_, parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
  if (!parent_) return localRotation_;
  UpdateWorld();
  return worldRotation_;
}

void Transform::SetRotation(Quaternion q) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  Write(localRotation_, parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).Normalized() : q.Normalized());
}

Vector3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  UpdateWorld();
  return worldScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  if (!parent_) {
    Vector3 p = localRotation_ * Vector3::Scale(localScale_, local) + Vector3{};
    return localPosition_ + p;
  }
  UpdateWorld();
  Vector3 p = worldRotation_ * Vector3::Scale(worldScale_, local) + Vector3{};
  return worldPosition_ + p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 d = Quaternion::Inverse(rotation()) * (world - position());
  Vector3 s = lossyScale();
  // An axis scaled to zero cannot be undone and gives 0 instead of infinity: offset (4, 3, 5) with
  // scale (2, 0, 1) becomes (2, 0, 5).
  auto inv = [](float v) { return v == 0.0f ? 0.0f : 1.0f / v; };
  return {d.x * inv(s.x), d.y * inv(s.y), d.z * inv(s.z)};
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
  // A local delta is turned but not scaled, so its length holds under a scaled parent.
  SetPosition(position() + (worldSpace ? delta : TransformDirection(delta)));
}

void Transform::Rotate(Vector3 eulerDegrees, bool worldSpace) {
  Quaternion r = Quaternion::Euler(eulerDegrees);
  if (worldSpace)
    SetRotation(r * rotation());
  else {
    Write(localRotation_, (localRotation_ * r).Normalized());
  }
}

void Transform::LookAt(Vector3 target, Vector3 up) {
  Vector3 d = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
  if (d.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(d, up));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  // While a destruction runs its objects stay where they are: freeing relies
  // on the links between them.
  if (sceneObject().destroyPending_ || (parent && parent->sceneObject().destroyPending_)) return;
  // Read before relinking, while the old parent chain still gives the old world placement.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  // Needed even when the local fields stay as they are: the new stamp makes kept world placements
  // stale here and in everything below.
  Touch();
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::One();
    // World scale 4 under a parent of scale 2 becomes local 2; under a zero scale the world value
    // is kept as it is.
    auto div = [](float a, float b) { return b == 0.0f ? a : a / b; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    Touch();
  }
  // A child lives in its parent's scene (and survives with it).
  SceneObject& self = sceneObject();
  // An object that becomes a root keeps the handle it had.
  int handle = parent_ ? parent_->sceneObject().sceneHandle_ : self.sceneHandle_;
  std::vector<Transform*> stack{this};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->sceneObject().sceneHandle_ = handle;
    for (Transform* c : t->children_) stack.push_back(c);
  }
  bool parentActive = !parent_ || parent_->sceneObject().activeInHierarchy();
  std::vector<SceneObject*> changed;
  self.UpdateActiveInHierarchy(parentActive, changed);
  // Hooks come last, when links, placement, handles and flags all agree, since they may read or
  // change them.
  if (!changed.empty()) CurrentWorld().ActiveChanged(changed, self.activeInHierarchy());
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    // Roots are ordered by creation among the roots of the world.
    int i = 0;
    for (auto& o : CurrentWorld().objects) {
      if (o->transform().parent_) continue;
      if (&o->transform() == this) return i;
      ++i;
    }
    // Reached by a root that is not in the world's list, such as one in a copy still being
    // prepared.
    return 0;
  }
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// The index counts places after this child is taken out: in [A, B, C], moving A to 1 gives [B, A,
// C]. Roots are left alone, as their order is that of creation.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  std::erase(s, this);
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  // The count is one too high once this child is removed; SetSiblingIndex clamps it to the end.
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Takes the first child of each name and never goes back: if only the second of two "Arm" children
// has a "Hand", "Arm/Hand" gives null. Empty and "." parts are skipped, so an empty path returns
// this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    const Transform* next = nullptr;
    for (Transform* c : t->children_)
      if (c->sceneObject().name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

// True for the transform itself as well. SetParent relies on the walk to the root to refuse
// cycles.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

}  // namespace fl
