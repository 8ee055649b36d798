#pragma once
// The enabled components of a type, kept by the world as components are
// enabled and disabled, so a per-frame reader walks a list instead of
// searching the scene. Public: any folder may include it.
//
//   for (Camera* c : Enabled<Camera>()) ...
//
// "Enabled" is the state the hooks follow: enabled and active in hierarchy.
// A component is listed before its first onCreate (the components of a scene
// or template being built all at once, before the first onCreate of the
// batch, so hooks find each other whatever their order in the file), or
// before its onEnable, and unlisted before its onDisable. Order is creation
// order, the same in every run. T may be a component type or an interface a
// component implements.
//
// The list is live: a loop that may enable, disable, activate or deactivate
// something of type T copies it first (destroying is deferred, so that alone
// is safe).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"

namespace fl {

namespace detail {
using ComponentMatch = bool (*)(const Component*);
// A number for a queried type, the same in every world.
int EnabledTypeSlot(ComponentMatch match);
// The world's list for a slot (empty with no engine running).
const std::vector<Component*>& EnabledList(int slot);
// How many times that list has gained or lost a member.
uint64_t EnabledListChanges(int slot);

template <class T>
int EnabledSlotOf() {
  static const int slot =
      EnabledTypeSlot([](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
  return slot;
}

template <class T>
T* EnabledCast(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>) return static_cast<T*>(c);
  else return dynamic_cast<T*>(c);
}
}  // namespace detail

template <class T>
class EnabledComponents {
 public:
  explicit EnabledComponents(const std::vector<Component*>& list) : list_(&list) {}

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;
    iterator() = default;
    explicit iterator(std::vector<Component*>::const_iterator it) : it_(it) {}
    T* operator*() const { return detail::EnabledCast<T>(*it_); }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++it_;
      return old;
    }
    bool operator==(const iterator& o) const { return it_ == o.it_; }

   private:
    std::vector<Component*>::const_iterator it_;
  };

  iterator begin() const { return iterator(list_->begin()); }
  iterator end() const { return iterator(list_->end()); }
  size_t size() const { return list_->size(); }
  bool empty() const { return list_->empty(); }
  T* operator[](size_t i) const { return detail::EnabledCast<T>((*list_)[i]); }
  // The first in creation order, or null.
  T* first() const { return list_->empty() ? nullptr : detail::EnabledCast<T>(list_->front()); }

 private:
  const std::vector<Component*>* list_;
};

template <class T>
EnabledComponents<T> Enabled() {
  return EnabledComponents<T>(detail::EnabledList(detail::EnabledSlotOf<T>()));
}

// Grows each time a T joins or leaves the list: a reader that keeps
// something built from the list (a grid of where they stand) knows when to
// build it again. It may grow by more than one between two reads.
template <class T>
uint64_t EnabledChanges() {
  return detail::EnabledListChanges(detail::EnabledSlotOf<T>());
}

}  // namespace fl
