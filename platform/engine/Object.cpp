#include "platform/engine/Object.h"

#include <cassert>

#include "platform/engine/EngineState.h"

namespace fl {

namespace detail {

HandleView g_handleView;

struct HandleTable {
  explicit HandleTable(uint32_t first) : firstGeneration(first) {}
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;
  uint32_t firstGeneration;
  // Stand-in slots (numbered from kStandIn) of objects prepared ahead of use.
  std::vector<Slot> standIns;
  std::vector<uint32_t> freeStandIns;
  std::vector<Object*>* preparing = nullptr;
  size_t live = 0;
  // Its engine has gone; the last of its objects to go frees it.
  bool orphaned = false;
};

}  // namespace detail

namespace {

using detail::HandleTable;

// Far past any table of real slots; a stand-in's number is this plus its index.
constexpr uint32_t kStandIn = 0x80000000u;

// One past every generation handed out in this process, so that a Ref kept
// from an engine that has gone never names an object of a later one.
uint32_t g_generationFloor = 1;

uint32_t Issue(uint32_t generation) {
  if (generation >= g_generationFloor) g_generationFloor = generation + 1;
  return generation;
}

// The table last looked up and the engine it belongs to: handles are read
// far more often than engines come and go. Its engine's state forgets it on
// the way out, so a later engine at the same address looks its own up.
const Engine* g_cachedEngine = nullptr;
HandleTable* g_cachedTable = nullptr;

// What the inline look-up reads: the cached table's slots as they are now.
void PublishView() {
  detail::HandleView& v = detail::g_handleView;
  if (!g_cachedTable) {
    v = {};
    return;
  }
  v.known = true;
  v.engine = g_cachedEngine;
  v.slots = g_cachedTable->slots.data();
  v.size = g_cachedTable->slots.size();
}

// The running engine's table. Objects made with no engine running (a tool,
// a test without frames) share the process's stand-in.
struct EngineHandles {
  HandleTable* table = new HandleTable(g_generationFloor);
  EngineHandles() = default;
  EngineHandles(const EngineHandles&) = delete;
  EngineHandles& operator=(const EngineHandles&) = delete;
  ~EngineHandles() {
    if (g_cachedTable == table) {
      g_cachedTable = nullptr;
      PublishView();
    }
    // An object may outlive its engine (held outside the scene); it still
    // gives its slot back on the way out.
    table->orphaned = true;
    if (table->live == 0) delete table;
  }
};

// Kept out of line, so that the common case below is a few loads and a
// compare that inlines into every handle look-up.
[[gnu::noinline]] HandleTable& LookUpTable(const Engine* engine) {
  HandleTable* table = PerEngine<EngineHandles>().table;
  g_cachedEngine = engine;
  g_cachedTable = table;
  PublishView();
  return *table;
}

inline HandleTable& Table() {
  const Engine* engine = Engine::Current();
  if (g_cachedTable && g_cachedEngine == engine) [[likely]]
    return *g_cachedTable;
  return LookUpTable(engine);
}

// The slot an object made now takes: the last one given back, else a new one.
uint32_t TakeSlot(HandleTable& t, Object* o, uint32_t* generation) {
  uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({nullptr, t.firstGeneration});
    // The slots may have moved; the inline look-up must see them where they are.
    if (&t == g_cachedTable) PublishView();
  }
  detail::Slot& s = t.slots[slot];
  s.object = o;
  *generation = Issue(s.generation);
  return slot;
}

uint32_t TakeStandIn(HandleTable& t, Object* o, uint32_t* generation) {
  uint32_t index;
  if (!t.freeStandIns.empty()) {
    index = t.freeStandIns.back();
    t.freeStandIns.pop_back();
  } else {
    index = static_cast<uint32_t>(t.standIns.size());
    t.standIns.push_back({nullptr, t.firstGeneration});
  }
  detail::Slot& s = t.standIns[index];
  s.object = o;
  *generation = Issue(s.generation);
  return kStandIn + index;
}

void GiveBack(HandleTable& t, const Object* o, uint32_t slot) {
  const bool standIn = slot >= kStandIn;
  detail::Slot& s = standIn ? t.standIns[slot - kStandIn] : t.slots[slot];
  assert(s.object == o);
  (void)o;
  s.object = nullptr;
  // Skip 0 when the counter wraps: 0 is the empty Ref.
  if (++s.generation == 0) s.generation = 1;
  if (standIn) t.freeStandIns.push_back(slot - kStandIn);
  else t.freeSlots.push_back(slot);
}

}  // namespace

std::vector<Object*>* detail::SwapPreparing(std::vector<Object*>* made) {
  HandleTable& t = Table();
  std::vector<Object*>* was = t.preparing;
  t.preparing = made;
  return was;
}

void detail::ReserveSlots(size_t more) {
  HandleTable& t = Table();
  const size_t free = t.freeSlots.size();
  if (more <= free) return;
  t.slots.reserve(t.slots.size() + (more - free));
  if (&t == g_cachedTable) PublishView();
}

Object::Object() : table_(&Table()) {
  HandleTable& t = *table_;
  if (t.preparing) {
    slot_ = TakeStandIn(t, this, &generation_);
    t.preparing->push_back(this);
  } else {
    slot_ = TakeSlot(t, this, &generation_);
  }
  ++t.live;
}

void Object::TakeOwnSlot() {
  if (slot_ < kStandIn) return;
  standInSlot_ = slot_;
  slot_ = TakeSlot(*table_, this, &generation_);
}

Object::~Object() {
  HandleTable* t = table_;
  GiveBack(*t, this, slot_);
  if (standInSlot_) GiveBack(*t, this, standInSlot_);
  if (--t->live == 0 && t->orphaned) delete t;
}

Object* Object::FromHandleLookingUp(uint32_t slot, uint32_t generation) {
  const HandleTable& t = Table();
  const bool standIn = slot >= kStandIn;
  const std::vector<detail::Slot>& slots = standIn ? t.standIns : t.slots;
  const size_t index = standIn ? slot - kStandIn : slot;
  if (index >= slots.size()) return nullptr;
  const detail::Slot& s = slots[index];
  return s.generation == generation ? s.object : nullptr;
}

}  // namespace fl
