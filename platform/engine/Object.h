#pragma once
// Everything that lives in a scene (objects and their components) is an
// Object with a slot in its engine's handle table. A Ref<T> is {slot,
// generation}: once the target is destroyed the slot's generation moves on,
// so a stale Ref reads empty instead of reaching whatever reuses the slot.
// A Ref is read in the running engine's table; one kept from an engine that
// has gone reads empty too, because a new table's generations start past
// every generation handed out before it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fl {

class Engine;
class Object;

namespace detail {
struct HandleTable;
extern Engine* g_runningEngine;

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 0;
};
// The slots of the table last looked up and the engine it belongs to, read
// inline by every handle look-up: a battle reads thousands of handles a
// frame. Kept up to date by the table as it grows; cleared when it goes.
struct HandleView {
  bool known = false;
  const Engine* engine = nullptr;
  const Slot* slots = nullptr;
  size_t size = 0;
};
extern HandleView g_handleView;

// A copy prepared ahead of its use (behind a loading cover) must not move
// the slots of everything made after it: the slots are ids the game reads
// (collision pair order, effect seeds). While preparing, objects take
// stand-in slots of their own range, and `made` lists them in construction
// order; taken into play, each then takes the slot a copy built at that
// moment would have had (Object::TakeOwnSlot), keeping its stand-in for the
// handles made while it was prepared.
// Returns the list it replaces (null: none), for builds that must go
// straight into play from inside a preparation.
std::vector<Object*>* SwapPreparing(std::vector<Object*>* made);
// Room for `more` slots, so that taking them later does not allocate.
void ReserveSlots(size_t more);
}  // namespace detail

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t HandleSlot() const { return slot_; }
  uint32_t HandleGeneration() const { return generation_; }

  // Looks up a live object by handle; null when it has been destroyed.
  static Object* FromHandle(uint32_t slot, uint32_t generation) {
    const detail::HandleView& v = detail::g_handleView;
    if (v.known && v.engine == detail::g_runningEngine) [[likely]] {
      // Past the table: a stand-in slot, or nothing.
      if (slot >= v.size) [[unlikely]] return FromHandleLookingUp(slot, generation);
      const detail::Slot& s = v.slots[slot];
      return s.generation == generation ? s.object : nullptr;
    }
    return FromHandleLookingUp(slot, generation);
  }

 private:
  friend class World;
  static Object* FromHandleLookingUp(uint32_t slot, uint32_t generation);
  // A prepared object going into play: see detail::SwapPreparing.
  void TakeOwnSlot();

  // The table this object has its slot in: the one of the engine it was
  // made under, which may no longer be the running one when it goes.
  detail::HandleTable* table_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  // The stand-in slot it was prepared under, kept while it lives (0: none).
  uint32_t standInSlot_ = 0;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT: a Ref is made from a live pointer on purpose
    if (target) {
      slot_ = static_cast<const Object*>(target)->HandleSlot();
      generation_ = static_cast<const Object*>(target)->HandleGeneration();
    }
  }
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const {
    if (generation_ == 0) return nullptr;
    return static_cast<T*>(Object::FromHandle(slot_, generation_));
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { slot_ = generation_ = 0; }

 private:
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;  // 0 never names a live object
};

}  // namespace fl
