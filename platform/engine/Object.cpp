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
  size_t live = 0;
  // Its engine has gone; the last of its objects to go frees it.
  bool orphaned = false;
};

}  // namespace detail

namespace {

using detail::HandleTable;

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

}  // namespace

Object::Object() : table_(&Table()) {
  HandleTable& t = *table_;
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({nullptr, t.firstGeneration});
    // The slots may have moved; the inline look-up must see them where they are.
    if (&t == g_cachedTable) PublishView();
  }
  detail::Slot& s = t.slots[slot_];
  s.object = this;
  generation_ = Issue(s.generation);
  ++t.live;
}

Object::~Object() {
  HandleTable* t = table_;
  detail::Slot& s = t->slots[slot_];
  assert(s.object == this);
  s.object = nullptr;
  // Skip 0 when the counter wraps: 0 is the empty Ref.
  if (++s.generation == 0) s.generation = 1;
  t->freeSlots.push_back(slot_);
  if (--t->live == 0 && t->orphaned) delete t;
}

Object* Object::FromHandleLookingUp(uint32_t slot, uint32_t generation) {
  const HandleTable& t = Table();
  if (slot >= t.slots.size()) return nullptr;
  const detail::Slot& s = t.slots[slot];
  return s.generation == generation ? s.object : nullptr;
}

}  // namespace fl
