#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace fl {

class Transform;

// A named object in a scene: an own active flag, a Transform (always its
// first component) and further components.
class SceneObject : public Object {
 public:
  ~SceneObject() override;

  // A new object in the active scene (or under `parent`, in its scene).
  static SceneObject* Create(std::string name, Transform* parent = nullptr);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  int layer() const { return layer_; }
  // Layers are 0..31 (one bit each in a ray cast's mask).
  void SetLayer(int layer) { layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer); }

  Transform& transform() const { return *transform_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // Adds a component made elsewhere (the scene loader uses this).
  Component* Attach(std::unique_ptr<Component> component);

  // A component destroyed this frame is still found until the end of the
  // frame (and by the hooks that run as it goes).
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = detail::ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = detail::ComponentCast<T>(c.get())) out.push_back(t);
    return out;
  }
  // Depth-first from this object; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // The scene this object belongs to (-1: survives scene loads).
  int sceneHandle() const { return sceneHandle_; }
  // True while its destruction runs (the hooks of the last frame step).
  bool IsDestroyPending() const { return destroyPending_; }
  // Destroy() was called on it this frame.
  bool IsDestroyQueued() const { return destroyQueued_; }

  // An active object of the loaded scenes with exactly this name.
  static SceneObject* Find(std::string_view name);
  // Every object with this name, active or not, that is not on its way out
  // (destroyed, or to be at the end of this frame); in creation order.
  static std::vector<SceneObject*> FindAllNamed(std::string_view name);
  // Objects that exist, active or not, those to go at this frame's end included.
  static size_t ObjectCount();

  // Calls onTriggerEnter on this object's enabled components.
  void DispatchTriggerEnter(Collider& other);

 private:
  friend class World;
  friend class Transform;
  friend class SceneManager;
  explicit SceneObject(std::string name);
  void UpdateActiveInHierarchy(bool parentActive, std::vector<SceneObject*>& changed);

  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool destroyQueued_ = false;
  int layer_ = 0;
  int sceneHandle_ = 0;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

class Transform : public Component {
 public:
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { Write(localPosition_, p); }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { Write(localRotation_, q.Normalized()); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { Write(localScale_, s); }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { Write(localRotation_, Quaternion::Euler(e)); }

  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
  }

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }

  void Translate(Vector3 delta, bool worldSpace = false);
  void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
  void LookAt(Vector3 target, Vector3 up = Vector3::Up());

  Transform* parent() const { return parent_; }
  // Keeps the world placement unless told otherwise.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // A descendant by a "/"-separated path of names ("Arm/Hand").
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;

  // Bumped by every write that changes this transform's own placement or
  // parent (not by a parent's move): a reader caching a world placement
  // compares the stamps along the parent chain with the clock it last read
  // at. A write of the very value already held (to the bit) changes
  // nothing and bumps nothing: a soldier facing its target sets the same
  // rotation every frame, and the collision world and the renderer would
  // place it again for nothing.
  uint64_t changeStamp() const { return changeStamp_; }
  // The latest stamp handed out to any transform.
  static uint64_t changeClock() { return changeClock_; }

  // Transforms written since the last ClearWritten, each listed once, so
  // that a reader keeping world placements (the collision world) visits
  // what moved instead of checking everything it keeps. One reader: it
  // clears the list once it has read it. A transform leaves the list when
  // it is freed.
  static const std::vector<Transform*>& Written() { return WrittenList(); }
  static void ClearWritten();

  ~Transform() override;

 private:
  friend class SceneObject;
  friend class World;
  template <class T>
  void Write(T& field, const T& value) {
    if (std::memcmp(&field, &value, sizeof(T)) == 0) return;
    field = value;
    Touch();
  }
  void Touch() {
    changeStamp_ = ++changeClock_;
    if (writtenSlot_ < 0) {
      writtenSlot_ = static_cast<int>(WrittenList().size());
      WrittenList().push_back(this);
    }
  }
  static std::vector<Transform*>& WrittenList();
  // Works out the world placement of a transform that has a parent, unless
  // the one kept is still good: nothing up the chain was written since.
  void UpdateWorld() const;
  static inline uint64_t changeClock_ = 0;
  uint64_t changeStamp_ = 0;
  // The world placement as last worked out, by the same sums as ever, and
  // the clock it was worked out at: soldiers, their bones and the guns in
  // their hands are read many times a frame and move only once.
  mutable bool worldKnown_ = false;
  mutable uint64_t worldAt_ = 0;
  mutable Vector3 worldPosition_{};
  mutable Quaternion worldRotation_{};
  mutable Vector3 worldScale_{1, 1, 1};
  int writtenSlot_ = -1;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
};

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children())
    if (T* t = child->sceneObject().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_->children()) {
    auto more = child->sceneObject().GetComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (T* c = t->sceneObject().GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

inline Transform& Component::transform() const { return owner_->transform(); }
inline const std::string& Component::name() const { return owner_->name(); }

}  // namespace fl
