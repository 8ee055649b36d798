#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace fl {

class SceneObject;
class Transform;
class Collider;
struct TypeInfo;
enum class GameCall;

namespace detail {
// dynamic_cast<T*> of a component, remembered per most-derived type: where
// a T part sits inside an object depends on the object's type alone, so
// the first cast of each type is asked of the run-time type information
// and later ones are a table look-up. Looking components up by type is
// what soldiers, colliders and the interface do all frame, and the full
// cast walks the class hierarchy every time. Each thread keeps its own table.
template <class T, class C>
T* ComponentCast(C* c) {
  if (!c) return nullptr;
  struct Seen {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;
    bool is = false;
  };
  static thread_local Seen seen[16];
  const std::type_info& type = typeid(*c);
  Seen& s = seen[(reinterpret_cast<std::uintptr_t>(&type) >> 4) & 15];
  if (s.type != &type) {
    T* t = dynamic_cast<T*>(c);
    s.type = &type;
    s.is = t != nullptr;
    s.offset = t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : 0;
    return t;
  }
  if (!s.is) return nullptr;
  using Bytes = std::conditional_t<std::is_const_v<C>, const char*, char*>;
  return reinterpret_cast<T*>(reinterpret_cast<Bytes>(c) + s.offset);
}
}  // namespace detail

// A behaviour attached to a scene object. Hooks run in a fixed order:
//   onCreate (once, first time the object is active) -> onEnable ->
//   onStart (once, before the first update) -> onFixedUpdate / onUpdate /
//   onLateUpdate / onGui each frame -> onDisable -> onDestroy.
// onEnable/onDisable follow "enabled and active in hierarchy".
class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& sceneObject() const { return *owner_; }
  Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Reflection type of the most derived registered type (null if unregistered).
  const TypeInfo* Type() const;

  template <class T>
  T* GetComponent() const;

  // Routines belong to this component: they end when its object is
  // deactivated or destroyed.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // A member function called once after `seconds` of game time. Calls go
  // on while the object is inactive (cancel them in onDisable if need be)
  // and never come once the component is destroyed.
  template <class T>
  void Schedule(void (T::*method)(), double seconds) {
    T* self = static_cast<T*>(this);
    ScheduleCall([self, method] { (self->*method)(); }, seconds, MethodKey(method));
  }
  void ScheduleCall(std::function<void()> call, double seconds);
  // Every call scheduled on this component, or those of one method.
  void CancelScheduled();
  template <class T>
  void CancelScheduled(void (T::*method)()) {
    CancelScheduledKey(MethodKey(method));
  }
  bool IsScheduled() const;
  template <class T>
  bool IsScheduled(void (T::*method)()) const {
    return IsScheduledKey(MethodKey(method));
  }

  // Identifies a member function among the calls scheduled on a component.
  struct ScheduleKey {
    unsigned char bytes[2 * sizeof(void*)] = {};
    bool set = false;
    bool operator==(const ScheduleKey& o) const {
      if (set != o.set) return false;
      for (size_t i = 0; i < sizeof(bytes); ++i)
        if (bytes[i] != o.bytes[i]) return false;
      return true;
    }
  };

  bool IsDestroyPending() const { return destroyPending_; }
  bool IsDestroyQueued() const { return destroyQueued_; }

  // Where this type's per-frame hooks (fixed update, update, late update,
  // gui) run among the others': lower first, equal orders in creation order.
  // A type that must run before its readers says so here, not through the
  // order of lines in a scene file. Read once, when the component is added.
  virtual int updateOrder() const { return 0; }

 protected:
  template <class M>
  static ScheduleKey MethodKey(M method) {
    static_assert(sizeof(M) <= sizeof(ScheduleKey{}.bytes));
    ScheduleKey k;
    std::memcpy(k.bytes, &method, sizeof(M));
    k.set = true;
    return k;
  }
  void ScheduleCall(std::function<void()> call, double seconds, ScheduleKey key);
  void CancelScheduledKey(const ScheduleKey& key);
  bool IsScheduledKey(const ScheduleKey& key) const;

  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  // The defaults mark the component so the frame loop stops calling them.
  virtual void onFixedUpdate() { wantsFixedUpdate_ = false; }
  virtual void onUpdate() { wantsUpdate_ = false; }
  virtual void onLateUpdate() { wantsLateUpdate_ = false; }
  virtual void onGui() { wantsGui_ = false; }
  virtual void onTriggerEnter(Collider& other) { (void)other; }
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class SceneObject;
  friend class World;
  friend class Engine;
  friend void ReportFailedCall(const Object*, GameCall, std::string_view, std::string_view);

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enableNotified_ = false;  // onEnable ran and onDisable has not yet
  bool destroyPending_ = false;
  bool destroyQueued_ = false;
  bool wantsFixedUpdate_ = true;
  bool wantsUpdate_ = true;
  bool wantsLateUpdate_ = true;
  bool wantsGui_ = true;
  bool listed_ = false;  // in the world's enabled lists
  bool joined_ = false;  // in the world's component and hook lists (no longer `joining`)
  uint8_t hookListed_ = 0;  // the per-frame hook lists it is in, a bit each
  uint64_t serial_ = 0;  // creation order in its world
  int updateOrder_ = 0;
  mutable const TypeInfo* type_ = nullptr;
};

}  // namespace fl
