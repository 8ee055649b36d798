#pragma once
// State that belongs to one run of the engine (the input queue, the asset
// cache, window notifications, ...): each engine starts with a fresh copy and
// frees it when it goes, after its objects and systems, so a test or a page
// that makes a new engine never sees the last one's. With no engine running,
// one process-wide copy stands in (a tool or a test that needs no frames).
// Public: any folder may include it.
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"

namespace fl {

namespace detail {
// A number per state type, the same for every engine.
int NextEngineStateSlot();
template <class T>
int EngineStateSlot() {
  static const int slot = NextEngineStateSlot();
  return slot;
}
}  // namespace detail

namespace detail {
template <class T>
const std::shared_ptr<T>& DetachedState() {
  static const std::shared_ptr<T> detached = std::make_shared<T>();
  return detached;
}
}  // namespace detail

template <class T>
T& PerEngine() {
  if (Engine* e = Engine::Current()) {
    std::shared_ptr<void>& held = e->StateSlot(detail::EngineStateSlot<T>());
    if (!held) held = std::make_shared<T>();
    return *static_cast<T*>(held.get());
  }
  return *detail::DetachedState<T>();
}

// The same state, shared: for whoever must know later whether the engine it
// was taken from is still there (hold it as a weak_ptr).
template <class T>
std::shared_ptr<T> PerEngineShared() {
  if (Engine* e = Engine::Current()) {
    std::shared_ptr<void>& held = e->StateSlot(detail::EngineStateSlot<T>());
    if (!held) held = std::make_shared<T>();
    return std::static_pointer_cast<T>(held);
  }
  return detail::DetachedState<T>();
}

}  // namespace fl
