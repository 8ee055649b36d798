#include "platform/engine/World.h"

#include <algorithm>
#include <unordered_set>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Reflection.h"

namespace fl {

namespace {
// How many ended routines' records are kept for those that start.
constexpr size_t kSpareRoutines = 64;
}  // namespace

World::World() : rng(1) {
  // A level's opening starts a routine for every soldier's first move in
  // one frame, before any routine has ended to leave its record.
  routines.reserve(kSpareRoutines);
  spareRoutines.reserve(kSpareRoutines);
  for (size_t i = 0; i < kSpareRoutines / 2; ++i) spareRoutines.push_back(std::make_unique<RoutineRecord>());
}
World::~World() = default;

World& CurrentWorld() { return Engine::Get().world(); }

namespace {

// Which components each slot takes; a table of types, the same for every world.
std::vector<detail::ComponentMatch>& SlotMatches() {
  static std::vector<detail::ComponentMatch> matches;
  return matches;
}

}  // namespace

int detail::EnabledTypeSlot(ComponentMatch match) {
  SlotMatches().push_back(match);
  return static_cast<int>(SlotMatches().size() - 1);
}

const std::vector<Component*>& detail::EnabledList(int slot) {
  static const std::vector<Component*> none;
  Engine* e = Engine::Current();
  return e ? e->world().EnabledOf(slot) : none;
}

uint64_t detail::EnabledListChanges(int slot) {
  Engine* e = Engine::Current();
  return e ? e->world().EnabledChangesOf(slot) : 0;
}

uint64_t World::EnabledChangesOf(int slot) {
  EnabledOf(slot);
  return enabledSets[slot].changes;
}

const std::vector<Component*>& World::EnabledOf(int slot) {
  if (slot >= static_cast<int>(enabledSets.size())) enabledSets.resize(slot + 1);
  EnabledSet& set = enabledSets[slot];
  if (!set.built) {
    set.built = true;
    const detail::ComponentMatch match = SlotMatches()[slot];
    for (auto* list : {&components, &joining})
      for (Component* c : *list)
        if (c->listed_ && match(c)) set.items.push_back(c);
    std::sort(set.items.begin(), set.items.end(),
              [](const Component* a, const Component* b) { return a->serial_ < b->serial_; });
  }
  return set.items;
}

void World::SetNotified(Component* c, bool enabled) {
  c->enableNotified_ = enabled;
  SetListed(c, enabled);
}

void World::SetListed(Component* c, bool enabled) {
  if (c->listed_ == enabled) return;
  c->listed_ = enabled;
  if (enabled) ++startEpoch;
  const auto& matches = SlotMatches();
  for (size_t slot = 0; slot < enabledSets.size(); ++slot) {
    EnabledSet& set = enabledSets[slot];
    if (!set.built) continue;
    auto at = std::lower_bound(set.items.begin(), set.items.end(), c->serial_,
                               [](const Component* a, uint64_t serial) { return a->serial_ < serial; });
    const bool listed = at != set.items.end() && *at == c;
    if (enabled && !listed && matches[slot](c)) {
      set.items.insert(at, c);
      ++set.changes;
    } else if (!enabled && listed) {
      set.items.erase(at);
      ++set.changes;
    }
  }
}

SceneObject* World::NewObject(std::string name, Transform* parent) {
  auto obj = std::unique_ptr<SceneObject>(new SceneObject(std::move(name)));
  SceneObject* raw = obj.get();
  auto t = std::make_unique<Transform>();
  raw->transform_ = t.get();
  t->owner_ = raw;
  t->created_ = true;
  t->started_ = true;
  raw->components_.push_back(std::move(t));
  raw->sceneHandle_ = activeSceneHandle;
  if (preparing) preparing->objects.push_back(std::move(obj));
  else objects.push_back(std::move(obj));
  if (parent) raw->transform_->SetParent(parent, false);
  return raw;
}

void World::ReserveForPrepared(const PreparedCopy& copy) {
  // Every copy waiting may be taken before any of them goes again.
  size_t objectCount = 0, componentCount = 0;
  for (const auto& p : prepared) {
    objectCount += p->objects.size();
    componentCount += p->components.size();
  }
  objectCount += copy.objects.size();
  componentCount += copy.components.size();
  auto room = [](auto& list, size_t more) { list.reserve(list.size() + more); };
  room(objects, objectCount);
  room(components, componentCount);
  room(joining, componentCount);
  room(pendingStart, componentCount);
  for (HookList* h : {&fixedUpdaters, &updaters, &lateUpdaters, &guiUsers}) room(h->items, componentCount);
  for (EnabledSet& set : enabledSets) room(set.items, componentCount);
  detail::ReserveSlots(copy.handles.size());
}

std::unique_ptr<PreparedCopy> World::TakePrepared(const ObjectTemplate& tmpl) {
  for (auto it = prepared.begin(); it != prepared.end(); ++it)
    if ((*it)->tmpl.get() == &tmpl) {
      std::unique_ptr<PreparedCopy> copy = std::move(*it);
      prepared.erase(it);
      return copy;
    }
  return nullptr;
}

SceneObject* World::Adopt(PreparedCopy& copy, Transform* parent) {
  // In the order the copy's own build would have made them: slots by
  // construction, serials by addition, the world's list by creation.
  for (Object* h : copy.handles) h->TakeOwnSlot();
  for (Component* c : copy.components) Register(c);
  for (auto& o : copy.objects) {
    o->sceneHandle_ = activeSceneHandle;
    // Written as a build writes them, for readers of what moved.
    o->transform_->Touch();
    objects.push_back(std::move(o));
  }
  copy.objects.clear();
  if (parent) copy.root->transform_->SetParent(parent, false);
  return copy.root;
}

void World::Register(Component* c) {
  // A prepared copy's components are registered when it is taken.
  if (preparing) {
    preparing->components.push_back(c);
    return;
  }
  c->serial_ = nextComponentSerial++;
  c->updateOrder_ = c->updateOrder();
  joining.push_back(c);
  pendingStart.emplace_back(c);
  ++startEpoch;
}

void World::JoinComponents() {
  // The newest come last among equals, so creation order holds within an order.
  auto insert = [](std::vector<Component*>& list, Component* c) {
    auto at = std::upper_bound(list.begin(), list.end(), c->updateOrder_,
                               [](int order, const Component* x) { return order < x->updateOrder_; });
    list.insert(at, c);
  };
  for (Component* c : joining) {
    insert(components, c);
    for (HookList* h : {&fixedUpdaters, &updaters, &lateUpdaters, &guiUsers}) {
      insert(h->items, c);
      c->hookListed_ |= h->bit;
    }
    c->joined_ = true;
  }
  joining.clear();
}

void World::Rejoin(Component* c) {
  // Still joining: it takes every list's place then. Going: never again.
  if (!c->joined_ || c->destroyPending_) return;
  for (HookList* h : {&fixedUpdaters, &updaters, &lateUpdaters, &guiUsers}) {
    if ((c->hookListed_ & h->bit) || !(c->*(h->wants))) continue;
    // The lists are in update order, then creation order (serials grow
    // with creation), as JoinComponents made them.
    auto at = std::lower_bound(h->items.begin(), h->items.end(), c, [](const Component* x, const Component* y) {
      return x->updateOrder_ != y->updateOrder_ ? x->updateOrder_ < y->updateOrder_ : x->serial_ < y->serial_;
    });
    const size_t index = static_cast<size_t>(at - h->items.begin());
    h->items.insert(at, c);
    c->hookListed_ |= h->bit;
    if (h->running && index <= h->cursor) ++h->cursor;
  }
}

void World::CallHook(Component* c, void (Component::*hook)(), const char* hookName, GameCall kind) {
  // Spelled out rather than through GuardedCall: this runs for every
  // component every frame, and the name is wanted only when it fails.
  try {
    (c->*hook)();
  } catch (const std::exception& e) {
    ReportFailedCall(c, kind, hookName, e.what());
  } catch (...) {
    ReportFailedCall(c, kind, hookName, "an unknown error");
  }
}

void ReportFailedCall(const Object* whoObject, GameCall kind, std::string_view member, std::string_view what) {
  const auto* who = dynamic_cast<const Component*>(whoObject);
  Engine* engine = Engine::Current();
  if (kind == GameCall::PerFrameHook && who && engine) {
    auto key = std::make_pair(who->serial_, std::string(member));
    if (!engine->world().reportedFailures.insert(std::move(key)).second) return;
  }
  std::string line = who ? who->name() + ": " : std::string();
  const TypeInfo* type = who ? who->Type() : nullptr;
  std::string typeName = type ? type->name : std::string();
  switch (kind) {
    case GameCall::Hook:
    case GameCall::PerFrameHook:
    case GameCall::Handler:
      line += typeName.empty() ? std::string(member) : typeName + "." + std::string(member);
      break;
    case GameCall::Routine:
      line += typeName.empty() ? "routine" : typeName + " routine";
      break;
    case GameCall::Listener:
      line += typeName.empty() ? "event listener" : typeName + " event listener";
      break;
    case GameCall::Scheduled:
      line += typeName.empty() ? "scheduled call" : typeName + " scheduled call";
      break;
  }
  line += " failed: ";
  line += what;
  if (kind == GameCall::Routine) line += " (the routine ends)";
  else if (kind == GameCall::PerFrameHook) line += " (reported once)";
  LogError(line);
}

bool World::ShouldBeEnabled(const Component* c) {
  return c->enabled_ && c->owner_->activeInHierarchy_ && !c->destroyPending_;
}

void World::AwakenComponent(Component* c) {
  if (c->destroyPending_) return;
  if (!c->owner_->activeInHierarchy_) return;
  if (!c->created_) {
    // Listed from before its onCreate, so what it makes there can find it.
    if (ShouldBeEnabled(c)) SetListed(c, true);
    c->created_ = true;
    ++startEpoch;
    CallHook(c, &Component::onCreate, "onCreate");
  }
  // onCreate may have disabled, deactivated or destroyed it.
  if (ShouldBeEnabled(c) && !c->enableNotified_) {
    SetNotified(c, true);
    CallHook(c, &Component::onEnable, "onEnable");
  }
  DropListing(c);
}

void World::DropListing(Component* c) {
  if (c->listed_ && !c->enableNotified_ && !ShouldBeEnabled(c)) SetListed(c, false);
}

void World::Awaken(std::span<SceneObject* const> roots) {
  // Description order: pre-order over each root's subtree. The list keeps
  // its room: a copy taken into play mid-fight should not allocate here.
  ScratchList<Ref<Component>> scratch;
  std::vector<Ref<Component>>& order = *scratch;
  std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
    for (auto& c : o->components_)
      if (c.get() != o->transform_) order.emplace_back(c.get());
    for (Transform* child : o->transform_->children_) walk(&child->sceneObject());
  };
  for (SceneObject* r : roots)
    if (r) walk(r);
  // The whole batch is listed before the first onCreate: a component of a
  // scene finds the others of its scene (the camera, the canvas) in its
  // hooks whatever their order in the file.
  for (auto& ref : order)
    if (Component* c = ref.get(); c && !c->created_ && ShouldBeEnabled(c)) SetListed(c, true);
  for (auto& ref : order)
    if (Component* c = ref.get()) AwakenComponent(c);
  // Those an earlier hook disabled or hid before their turn.
  for (auto& ref : order)
    if (Component* c = ref.get()) DropListing(c);
}

void World::ActiveChanged(const std::vector<SceneObject*>& changed, bool nowActive) {
  if (nowActive)
    for (SceneObject* o : changed)
      for (auto& c : o->components_)
        if (c.get() != o->transform_ && c->enabled_) Rejoin(c.get());
  if (nowActive && constructionDepth > 0) return;  // the build's awakening runs the hooks
  ScratchList<Ref<Component>> comps;
  for (SceneObject* o : changed)
    for (auto& c : o->components_)
      if (c.get() != o->transform_) comps->emplace_back(c.get());
  for (auto& ref : *comps) {
    Component* c = ref.get();
    if (!c) continue;
    if (nowActive) {
      AwakenComponent(c);
    } else if (c->enableNotified_ && !(c->enabled_ && c->owner_->activeInHierarchy_)) {
      SetNotified(c, false);
      CallHook(c, &Component::onDisable, "onDisable");
    } else {
      DropListing(c);
    }
  }
  if (!nowActive) KillOrphanedRoutines();
}

void World::EnableChanged(Component* c) {
  if (c->enabled_ && c->owner_->activeInHierarchy_) Rejoin(c);
  DropListing(c);
  // Not yet created: its awakening (now pending, or on activation) looks at the flag.
  if (constructionDepth > 0 || !c->created_) return;
  bool should = c->enabled_ && c->owner_->activeInHierarchy_ && !c->destroyPending_;
  if (should && !c->enableNotified_) {
    SetNotified(c, true);
    CallHook(c, &Component::onEnable, "onEnable");
  } else if (!should && c->enableNotified_) {
    SetNotified(c, false);
    CallHook(c, &Component::onDisable, "onDisable");
  }
}

void World::QueueDestroy(SceneObject* o) {
  if (o->destroyPending_ || o->destroyQueued_) return;
  o->destroyQueued_ = true;
  destroyObjects.emplace_back(o);
}

void World::QueueDestroy(Component* c) {
  if (c->destroyPending_ || c->destroyQueued_) return;
  // A transform goes only with its object.
  if (c == c->owner_->transform_) return;
  c->destroyQueued_ = true;
  destroyComponents.emplace_back(c);
}

void World::NotifyGone(Component* c) {
  if (c->enableNotified_) {
    SetNotified(c, false);
    CallHook(c, &Component::onDisable, "onDisable");
  }
  SetListed(c, false);
  if (c->created_) CallHook(c, &Component::onDestroy, "onDestroy");
}

void World::DestroyObjectsNow(const std::vector<SceneObject*>& roots) {
  // Marked as they are collected, so a subtree named twice (or inside
  // another root) is taken once. The lists keep their room: a soldier
  // killed mid-fight goes without allocating.
  ScratchList<SceneObject*> allList, stackList;
  std::vector<SceneObject*>& all = *allList;
  std::vector<SceneObject*>& stack = *stackList;
  for (SceneObject* r : roots) {
    if (!r || r->destroyPending_) continue;
    stack.push_back(r);
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      if (o->destroyPending_) continue;
      o->destroyPending_ = true;
      all.push_back(o);
      auto& kids = o->transform_->children_;
      for (size_t i = kids.size(); i-- > 0;) stack.push_back(&kids[i]->sceneObject());
    }
  }
  if (all.empty()) return;
  for (SceneObject* o : all)
    for (auto& c : o->components_) c->destroyPending_ = true;
  // Hooks see the whole batch still in place (references still resolve).
  for (SceneObject* o : all)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c != o->transform_) NotifyGone(c);
    }
  KillOrphanedRoutines();
  for (SceneObject* o : all) {
    Transform* t = o->transform_;
    if (t->parent_ && !t->parent_->sceneObject().destroyPending_) {
      std::erase(t->parent_->children_, t);
      t->parent_ = nullptr;
      // A new chain: world placements kept below it are stale.
      t->changeStamp_ = ++Transform::changeClock_;
    }
  }
  std::erase_if(components, [](Component* c) { return c->destroyPending_; });
  for (HookList* h : {&fixedUpdaters, &updaters, &lateUpdaters, &guiUsers})
    std::erase_if(h->items, [](Component* c) { return c->destroyPending_; });
  std::erase_if(joining, [](Component* c) { return c->destroyPending_; });
  std::erase_if(pendingStart, [](const Ref<Component>& r) {
    Component* c = r.get();
    return !c || c->destroyPending_;
  });
  // Children are owned by the world too, so the links between dead objects
  // are dropped before any of them is freed; and the world's list is whole
  // again before the first destructor runs.
  for (SceneObject* o : all) o->transform_->children_.clear();
  ScratchList<std::unique_ptr<SceneObject>> doomedList;
  std::vector<std::unique_ptr<SceneObject>>& doomed = *doomedList;
  doomed.reserve(all.size());
  size_t kept = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i]->destroyPending_)
      doomed.push_back(std::move(objects[i]));
    else if (kept != i)
      objects[kept++] = std::move(objects[i]);
    else
      ++kept;
  }
  objects.resize(kept);
  doomed.clear();
}

void World::DestroyComponentNow(Component* c) {
  if (!c || c == c->owner_->transform_ || c->destroyPending_) return;
  c->destroyPending_ = true;
  NotifyGone(c);
  KillOrphanedRoutines();
  std::erase(components, c);
  for (HookList* h : {&fixedUpdaters, &updaters, &lateUpdaters, &guiUsers}) std::erase(h->items, c);
  std::erase(joining, c);
  std::erase_if(pendingStart, [c](const Ref<Component>& r) { return r.get() == c || !r; });
  auto& list = c->owner_->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  if (it == list.end()) return;
  std::unique_ptr<Component> doomed = std::move(*it);
  list.erase(it);
}

void World::ProcessDeferredDestroys() {
  // onDestroy may destroy more; keep going until nothing is left. The
  // scratch buffers keep their capacity from frame to frame.
  while (!destroyObjects.empty() || !destroyComponents.empty()) {
    std::swap(destroyObjectsScratch, destroyObjects);
    std::swap(destroyComponentsScratch, destroyComponents);
    for (auto& ref : destroyComponentsScratch)
      if (Component* c = ref.get()) DestroyComponentNow(c);
    ScratchList<SceneObject*> roots;
    for (auto& ref : destroyObjectsScratch)
      if (SceneObject* o = ref.get()) roots->push_back(o);
    destroyObjectsScratch.clear();
    destroyComponentsScratch.clear();
    DestroyObjectsNow(*roots);
  }
  CompactRoutines();
}

void World::DestroyAllNow() {
  // Never in play: no hook of theirs ever ran, and none runs now.
  prepared.clear();
  // onDestroy hooks may make new objects; those go too.
  for (int round = 0; round < 8 && !objects.empty(); ++round) {
    std::vector<SceneObject*> roots;
    for (auto& o : objects)
      if (!o->transform_->parent_) roots.push_back(o.get());
    DestroyObjectsNow(roots);
  }
  destroyObjects.clear();
  destroyComponents.clear();
  for (auto& r : routines) r->killed = true;
  CompactRoutines();
  scheduled.clear();
}

// ---- routines ----

RoutineRecord* World::FindRoutine(uint64_t id) {
  if (id == 0) return nullptr;
  for (auto& r : routines)
    if (r->id == id) return r.get();
  return nullptr;
}

RoutineRecord* World::Launch(Component* host, Routine routine) {
  if (!routine) return nullptr;
  if (!host->owner_->activeInHierarchy_ || host->destroyPending_) {
    LogWarning("routine not started: object '" + host->name() + "' is inactive");
    return nullptr;
  }
  std::unique_ptr<RoutineRecord> rec;
  if (spareRoutines.empty()) {
    rec = std::make_unique<RoutineRecord>();
  } else {
    rec = std::move(spareRoutines.back());
    spareRoutines.pop_back();
  }
  rec->id = nextRoutineId++;
  rec->host = host;
  rec->handle = routine.Release();
  rec->handle.promise().record = rec.get();
  RoutineRecord* raw = rec.get();
  routines.push_back(std::move(rec));
  ResumeRecord(raw);
  return raw;
}

void World::ResumeRecord(RoutineRecord* r) {
  if (r->done || r->killed) return;
  r->kind = WaitKind::None;
  ++resumeDepth;
  r->handle.resume();
  --resumeDepth;
}

void World::KillRoutine(RoutineRecord* r) {
  if (r->done || r->killed) return;
  r->killed = true;
  // What a routine is running nested (co_await SubCo()) is part of it.
  if (RoutineRecord* child = FindRoutine(r->nestedChild)) KillRoutine(child);
  r->nestedChild = 0;
  // Someone waiting on a stopped routine of another component goes on at
  // the next routine step (this frame's, if it is still to come).
  for (uint64_t w : r->awaitedBy)
    if (RoutineRecord* waiter = FindRoutine(w); waiter && !waiter->killed && waiter->kind == WaitKind::Routine) {
      waiter->kind = WaitKind::NextFrame;
      waiter->sinceFrame = time.frameCount > 0 ? time.frameCount - 1 : 0;
      waiter->stamp = 0;
      if (waiter->nestedChild == r->id) waiter->nestedChild = 0;
    }
  r->awaitedBy.clear();
}

void World::KillRoutinesOf(const Component* c) {
  for (size_t i = 0; i < routines.size(); ++i) {
    RoutineRecord* r = routines[i].get();
    if (!r->done && !r->killed && r->host.get() == c) KillRoutine(r);
  }
  if (c->destroyPending_)
    for (auto& s : scheduled)
      if (s.host.get() == c) s.cancelled = true;
}

void World::KillOrphanedRoutines() {
  for (size_t i = 0; i < routines.size(); ++i) {
    RoutineRecord* r = routines[i].get();
    if (r->done || r->killed) continue;
    Component* h = r->host.get();
    if (!h || h->destroyPending_ || !h->owner_->activeInHierarchy_) KillRoutine(r);
  }
  for (auto& s : scheduled) {
    Component* h = s.host.get();
    if (!h || h->destroyPending_) s.cancelled = true;
  }
}

void World::ResumeTimedRoutines() {
  const uint64_t passStamp = waitStamp;
  for (size_t i = 0; i < routines.size(); ++i) {
    RoutineRecord* r = routines[i].get();
    if (r->done || r->killed || r->stamp > passStamp) continue;
    bool due = false;
    switch (r->kind) {
      case WaitKind::NextFrame: due = time.frameCount > r->sinceFrame; break;
      case WaitKind::GameTime: due = time.frameCount > r->sinceFrame && time.time + 1e-6 >= r->until; break;
      case WaitKind::RealTime: due = time.frameCount > r->sinceFrame && time.unscaledTime + 1e-6 >= r->until; break;
      default: break;
    }
    if (due) ResumeRecord(r);
  }
  CompactRoutines();
}

void World::ResumeEndOfFrameRoutines() {
  const uint64_t passStamp = waitStamp;
  for (size_t i = 0; i < routines.size(); ++i) {
    RoutineRecord* r = routines[i].get();
    if (r->done || r->killed || r->stamp > passStamp) continue;
    if (r->kind == WaitKind::EndOfFrame) ResumeRecord(r);
  }
  CompactRoutines();
}

void World::RunScheduledCalls() {
  const uint64_t passStamp = waitStamp;
  for (size_t i = 0; i < scheduled.size(); ++i) {
    if (scheduled[i].cancelled || scheduled[i].stamp > passStamp) continue;
    if (time.time + 1e-6 < scheduled[i].due) continue;
    Component* host = scheduled[i].host.get();
    scheduled[i].cancelled = true;
    if (!host || host->destroyPending_) continue;
    // Out of the list first: the call may schedule more and grow it.
    auto call = std::move(scheduled[i].call);
    GuardedCall(host, GameCall::Scheduled, {}, call);
  }
  std::erase_if(scheduled, [](const ScheduledCall& s) { return s.cancelled; });
}

void World::CompactRoutines() {
  if (resumeDepth > 0) return;  // a frame on the stack must not be freed
  bool any = false;
  for (auto& r : routines)
    if (r->done || r->killed) {
      any = true;
      break;
    }
  if (!any) return;
  // Out of the list before any frame is freed: the locals of a frame may
  // run code of their own as they go.
  ScratchList<std::unique_ptr<RoutineRecord>> finishedList;
  std::vector<std::unique_ptr<RoutineRecord>>& finished = *finishedList;
  size_t kept = 0;
  for (size_t i = 0; i < routines.size(); ++i) {
    if (routines[i]->done || routines[i]->killed)
      finished.push_back(std::move(routines[i]));
    else if (kept != i)
      routines[kept++] = std::move(routines[i]);
    else
      ++kept;
  }
  routines.resize(kept);
  ++resumeDepth;
  for (auto& r : finished)
    if (r->handle) r->handle.destroy();
  --resumeDepth;
  // Kept as a new record starts, their waiters' lists keeping their room.
  for (auto& r : finished) {
    if (spareRoutines.size() >= kSpareRoutines) break;
    std::vector<uint64_t> awaitedBy = std::move(r->awaitedBy);
    awaitedBy.clear();
    *r = RoutineRecord{};
    r->awaitedBy = std::move(awaitedBy);
    spareRoutines.push_back(std::move(r));
  }
}

}  // namespace fl
