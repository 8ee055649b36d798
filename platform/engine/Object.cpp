#include "platform/engine/Object.h"

#include <cassert>

namespace fl {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

struct HandleTable {
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

Object::Object() {
  HandleTable& t = Table();
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  Slot& s = t.slots[slot_];
  s.object = this;
  generation_ = s.generation;
}

Object::~Object() {
  HandleTable& t = Table();
  Slot& s = t.slots[slot_];
  assert(s.object == this);
  s.object = nullptr;
  // Skip 0 when the counter wraps: 0 is the empty Ref.
  if (++s.generation == 0) s.generation = 1;
  t.freeSlots.push_back(slot_);
}

Object* Object::FromHandle(uint32_t slot, uint32_t generation) {
  HandleTable& t = Table();
  if (slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[slot];
  return s.generation == generation ? s.object : nullptr;
}

}  // namespace fl
