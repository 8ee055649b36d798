#include "platform/engine/World.h"

#include <algorithm>
#include <unordered_set>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace fl {

World::World() : rng(1) {}
World::~World() = default;

World& CurrentWorld() { return Engine::Get().world(); }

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
  objects.push_back(std::move(obj));
  if (parent) raw->transform_->SetParent(parent, false);
  return raw;
}

void World::Register(Component* c) {
  components.push_back(c);
  pendingStart.push_back(c);
}

void World::AwakenComponent(Component* c) {
  if (c->destroyPending_) return;
  if (!c->owner_->activeInHierarchy_) return;
  if (!c->created_) {
    c->created_ = true;
    c->onCreate();
  }
  // onCreate may have disabled, deactivated or destroyed it.
  if (c->enabled_ && c->owner_->activeInHierarchy_ && !c->enableNotified_ && !c->destroyPending_) {
    c->enableNotified_ = true;
    c->onEnable();
  }
}

void World::Awaken(const std::vector<SceneObject*>& roots) {
  // Description order: pre-order over each root's subtree.
  std::vector<Ref<Component>> order;
  std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
    for (auto& c : o->components_)
      if (c.get() != o->transform_) order.emplace_back(c.get());
    for (Transform* child : o->transform_->children_) walk(&child->sceneObject());
  };
  for (SceneObject* r : roots) walk(r);
  for (auto& ref : order)
    if (Component* c = ref.get()) AwakenComponent(c);
}

void World::ActiveChanged(const std::vector<SceneObject*>& changed, bool nowActive) {
  std::vector<Ref<Component>> comps;
  for (SceneObject* o : changed)
    for (auto& c : o->components_)
      if (c.get() != o->transform_) comps.emplace_back(c.get());
  for (auto& ref : comps) {
    Component* c = ref.get();
    if (!c) continue;
    if (nowActive) {
      if (constructionDepth == 0) AwakenComponent(c);
    } else {
      if (c->enableNotified_ && !(c->enabled_ && c->owner_->activeInHierarchy_)) {
        c->enableNotified_ = false;
        c->onDisable();
      }
      KillRoutinesOf(c);
    }
  }
}

void World::EnableChanged(Component* c) {
  if (constructionDepth > 0 || !c->created_) {
    if (constructionDepth == 0) AwakenComponent(c);
    return;
  }
  bool should = c->enabled_ && c->owner_->activeInHierarchy_ && !c->destroyPending_;
  if (should && !c->enableNotified_) {
    c->enableNotified_ = true;
    c->onEnable();
  } else if (!should && c->enableNotified_) {
    c->enableNotified_ = false;
    c->onDisable();
  }
}

namespace {

void CollectSubtree(SceneObject* o, std::vector<SceneObject*>& out) {
  out.push_back(o);
  for (Transform* child : o->transform().children()) CollectSubtree(&child->sceneObject(), out);
}

}  // namespace

void World::NotifyGone(Component* c) {
  if (c->enableNotified_) {
    c->enableNotified_ = false;
    c->onDisable();
  }
  if (c->created_) c->onDestroy();
}

void World::DestroyObjectsNow(const std::vector<SceneObject*>& roots) {
  std::vector<SceneObject*> all;
  for (SceneObject* r : roots) {
    if (!r) continue;
    CollectSubtree(r, all);
  }
  if (all.empty()) return;
  for (SceneObject* o : all) {
    o->destroyPending_ = true;
    for (auto& c : o->components_) c->destroyPending_ = true;
  }
  for (SceneObject* o : all)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c == o->transform_) continue;
      NotifyGone(c);
      KillRoutinesOf(c);
    }
  std::unordered_set<const void*> dead;
  for (SceneObject* o : all) {
    dead.insert(o);
    for (auto& c : o->components_) dead.insert(c.get());
  }
  for (SceneObject* r : roots)
    if (r && r->transform_->parent_ && !dead.count(r->transform_->parent_)) {
      auto& siblings = r->transform_->parent_->children_;
      std::erase(siblings, r->transform_);
      r->transform_->parent_ = nullptr;
    }
  std::erase_if(components, [&](Component* c) { return dead.count(c) > 0; });
  std::erase_if(pendingStart, [&](Component* c) { return dead.count(c) > 0; });
  // Children are owned by the world too, so the links between dead objects
  // are dropped before any of them is freed.
  for (SceneObject* o : all) o->transform_->children_.clear();
  std::erase_if(objects, [&](const std::unique_ptr<SceneObject>& o) { return dead.count(o.get()) > 0; });
}

void World::DestroyComponentNow(Component* c) {
  if (!c || c == c->owner_->transform_) return;
  c->destroyPending_ = true;
  NotifyGone(c);
  KillRoutinesOf(c);
  std::erase(components, c);
  std::erase(pendingStart, c);
  auto& list = c->owner_->components_;
  std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
}

void World::ProcessDeferredDestroys() {
  // onDestroy may destroy more; keep going until nothing is left.
  while (!destroyObjects.empty() || !destroyComponents.empty()) {
    auto objs = std::move(destroyObjects);
    auto comps = std::move(destroyComponents);
    destroyObjects.clear();
    destroyComponents.clear();
    for (auto& ref : comps)
      if (Component* c = ref.get()) DestroyComponentNow(c);
    std::vector<SceneObject*> roots;
    for (auto& ref : objs)
      if (SceneObject* o = ref.get()) {
        // Skip an object whose ancestor is also going: the ancestor takes it along.
        bool ancestorGoing = false;
        for (Transform* p = o->transform().parent(); p; p = p->parent())
          for (auto& other : objs)
            if (other.get() == &p->sceneObject()) ancestorGoing = true;
        if (!ancestorGoing && std::find(roots.begin(), roots.end(), o) == roots.end()) roots.push_back(o);
      }
    DestroyObjectsNow(roots);
  }
  CompactRoutines();
}

void World::DestroyAllNow() {
  std::vector<SceneObject*> roots;
  for (auto& o : objects)
    if (!o->transform_->parent_) roots.push_back(o.get());
  DestroyObjectsNow(roots);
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
  auto rec = std::make_unique<RoutineRecord>();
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
  // Someone waiting on a stopped routine of another component goes on.
  for (uint64_t w : r->awaitedBy)
    if (RoutineRecord* waiter = FindRoutine(w); waiter && !waiter->killed && waiter->kind == WaitKind::Routine) {
      waiter->kind = WaitKind::NextFrame;
      waiter->sinceFrame = time.frameCount - 1;
      waiter->stamp = 0;
    }
  r->awaitedBy.clear();
}

void World::KillRoutinesOf(const Component* c) {
  for (size_t i = 0; i < routines.size(); ++i) {
    RoutineRecord* r = routines[i].get();
    if (!r->done && !r->killed) {
      Component* h = r->host.get();
      if (!h || h == c) KillRoutine(r);
    }
  }
  for (auto& s : scheduled)
    if (c->destroyPending_ && s.host.get() == c) s.cancelled = true;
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
    auto call = std::move(scheduled[i].call);
    call();
  }
  std::erase_if(scheduled, [](const ScheduledCall& s) { return s.cancelled; });
}

void World::CompactRoutines() {
  if (resumeDepth > 0) return;  // a frame on the stack must not be freed
  std::erase_if(routines, [](const std::unique_ptr<RoutineRecord>& r) {
    if (!r->done && !r->killed) return false;
    r->handle.destroy();
    return true;
  });
}

}  // namespace fl
