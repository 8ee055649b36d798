#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "platform/engine/EngineState.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace fl {

Engine* detail::g_runningEngine = nullptr;

namespace {

Engine*& g_current = detail::g_runningEngine;

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)), world_(std::make_unique<World>()) {
  assert(!g_current && "one engine at a time");
  g_current = this;
  world_->rng.seed(options_.seed);
  Input::SetScreenSize(options_.screenWidth, options_.screenHeight);
  Assets::SetRoot(options_.assetsRoot);
}

Engine::~Engine() {
  DestroyAll();
  // Systems go after the objects, which may unregister from them on the way out.
  systemOrder_.clear();
  systemSlots_.clear();
  systems_.clear();
  // Last: the hooks and systems above may still read input or assets. In
  // reverse order of first use, so later state may lean on earlier.
  while (!states_.empty()) states_.pop_back();
  g_current = nullptr;
}


int detail::NextEngineStateSlot() {
  static int next = 0;
  return next++;
}

Engine& Engine::Get() {
  assert(g_current && "no engine running");
  return *g_current;
}

void Engine::NotifySceneLoaded() {
  ForEachSystem([](EngineSystem* s) { s->SceneLoaded(); });
}

void Engine::DestroyAll() { world_->DestroyAllNow(); }

void Engine::ReportFatal(std::string message) {
  LogError(message);
  if (fatalError_.empty()) fatalError_ = std::move(message);
  quitRequested_ = true;
}

int detail::NextEngineSystemSlot() {
  static int next = 0;
  return next++;
}

void Engine::AddSystem(std::type_index key, int slot, std::unique_ptr<EngineSystem> system) {
  EngineSystem* raw = system.get();
  if (static_cast<size_t>(slot) >= systemSlots_.size()) systemSlots_.resize(static_cast<size_t>(slot) + 1, nullptr);
  systemSlots_[static_cast<size_t>(slot)] = raw;
  auto old = systems_.find(key);
  if (old != systems_.end()) std::erase(systemOrder_, old->second.get());
  systems_[key] = std::move(system);
  systemOrder_.push_back(raw);
  std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count && !quitRequested_; ++i) Frame();
}

void Engine::Frame() {
  if (options_.wallClock) {
    double now = WallSeconds();
    double dt = lastWallSeconds_ == 0 ? options_.frameLength : now - lastWallSeconds_;
    lastWallSeconds_ = now;
    Frame(std::clamp(dt, 0.0, 0.25));
  } else {
    Frame(options_.frameLength);
  }
}

template <bool Component::*Wants, class List>
void Engine::RunHook(World& w, List& list, void (Component::*hook)(), const char* hookName) {
  // By index, as a hook may add components (they wait in `joining`) or wake
  // sleeping ones (World::Rejoin moves the cursor past those it puts ahead),
  // but never removes any from here while the loop runs.
  list.running = true;
  for (list.cursor = 0; list.cursor < list.items.size(); ++list.cursor) {
    Component* c = list.items[list.cursor];
    if (!(c->*Wants)) {
      list.dropped = true;
      continue;
    }
    if (!c->isActiveAndEnabled()) {
      list.dropped = true;  // asleep: it leaves the list until it wakes
      continue;
    }
    if (c->started_) {
      w.CallHook(c, hook, hookName, GameCall::PerFrameHook);
      if (!(c->*Wants)) list.dropped = true;
    }
  }
  list.running = false;
  if (list.dropped) {
    // Judged now, not when passed: one that woke later in the walk stays.
    std::erase_if(list.items, [&list](Component* c) {
      if (!World::LeavesHookList(c, Wants)) return false;
      c->hookListed_ &= static_cast<uint8_t>(~list.bit);
      return true;
    });
    list.dropped = false;
  }
}

void Engine::StartPending() {
  World& w = *world_;
  // Nothing registered, created or enabled since the last walk that found
  // nothing to start: the pending ones are still waiting.
  if (w.startEpoch == w.startEpochSeen) return;
  // Whatever an onStart creates starts in the same step. Both buffers keep
  // their capacity, so a steady frame allocates nothing here.
  for (;;) {
    std::swap(w.startScratch, w.pendingStart);
    bool progress = false;
    size_t keep = 0;
    for (size_t i = 0; i < w.startScratch.size(); ++i) {
      Ref<Component> ref = w.startScratch[i];
      Component* c = ref.get();
      if (!c || c->started_) continue;
      if (c->created_ && c->isActiveAndEnabled()) {
        c->started_ = true;
        w.CallHook(c, &Component::onStart, "onStart");
        progress = true;
      } else {
        w.startScratch[keep++] = ref;
      }
    }
    w.startScratch.resize(keep);
    // Those still waiting keep their place ahead of the ones made meanwhile.
    w.startScratch.insert(w.startScratch.end(), w.pendingStart.begin(), w.pendingStart.end());
    std::swap(w.startScratch, w.pendingStart);
    w.startScratch.clear();
    if (!progress) break;
  }
  w.startEpochSeen = w.startEpoch;
}

void Engine::Frame(double realSeconds) {
  World& w = *world_;
  TimeState& t = w.time;
  struct InFrame {
    World& w;
    explicit InFrame(World& world) : w(world) { w.inFrame = true; }
    ~InFrame() { w.inFrame = false; }
  } inFrame(w);

  // 1. Time.
  t.frameCount++;
  t.unscaledDeltaTime = static_cast<float>(realSeconds);
  t.unscaledTime += realSeconds;
  t.deltaTime = t.held ? 0.0f : std::min(static_cast<float>(realSeconds) * t.timeScale, Time::kMaximumDeltaTime);
  t.time += t.deltaTime;

  // 2. Fixed steps of game time. Inside them deltaTime reads the step length,
  // so movement written against deltaTime works in either hook.
  if (t.timeScale > 0 && !t.held) {
    t.fixedAccumulator += t.deltaTime;
    const float frameDelta = t.deltaTime;
    while (t.fixedAccumulator + 1e-9 >= Time::kFixedDeltaTime) {
      t.fixedAccumulator -= Time::kFixedDeltaTime;
      t.deltaTime = Time::kFixedDeltaTime;
      w.JoinComponents();
      RunHook<&Component::wantsFixedUpdate_>(w, w.fixedUpdaters, &Component::onFixedUpdate, "onFixedUpdate");
      ForEachSystem([](EngineSystem* s) { s->FixedStep(Time::kFixedDeltaTime); });
    }
    t.deltaTime = frameDelta;
  }

  // 3. Input: platform events, then interface delivery.
  ForEachSystem([](EngineSystem* s) { s->PollPlatform(); });
  Input::BeginFrame();
  ForEachSystem([](EngineSystem* s) { s->DeliverInput(); });

  // 4. Start whatever has not started.
  StartPending();

  // 5. Updates, in update order. Components are freed only in step 10 and
  // those added meanwhile wait in `joining`, so the list holds still.
  w.JoinComponents();
  RunHook<&Component::wantsUpdate_>(w, w.updaters, &Component::onUpdate, "onUpdate");

  // 6. Scheduled calls, then routines whose waits are over.
  w.RunScheduledCalls();
  w.ResumeTimedRoutines();

  // 7. Late updates.
  w.JoinComponents();
  RunHook<&Component::wantsLateUpdate_>(w, w.lateUpdaters, &Component::onLateUpdate, "onLateUpdate");

  // 8. Render, then the immediate-mode pass, then present.
  ForEachSystem([](EngineSystem* s) { s->Render(); });
  w.JoinComponents();
  RunHook<&Component::wantsGui_>(w, w.guiUsers, &Component::onGui, "onGui");
  ForEachSystem([](EngineSystem* s) { s->Present(); });

  // 9. End-of-frame waits.
  w.ResumeEndOfFrameRoutines();

  // 10. Deferred destroys, then a pending scene load.
  w.ProcessDeferredDestroys();
  w.inFrame = false;
  if (w.loadPending) {
    w.loadPending = false;
    std::string name = std::move(w.pendingLoad);
    std::string error;
    if (!SceneManager::LoadSceneNow(name, &error)) ReportFatal(error);
  }
}

void Destroy(SceneObject* object) {
  if (object) CurrentWorld().QueueDestroy(object);
}

void Destroy(Component* component) {
  if (component) CurrentWorld().QueueDestroy(component);
}

void DestroyNow(const std::vector<SceneObject*>& roots) {
  World& w = CurrentWorld();
  if (!w.inFrame) {
    w.DestroyObjectsNow(roots);
    w.CompactRoutines();
    return;
  }
  for (SceneObject* o : roots)
    if (o) w.QueueDestroy(o);
}

// ---- Time ----

float Time::deltaTime() { return CurrentWorld().time.deltaTime; }
float Time::unscaledDeltaTime() { return CurrentWorld().time.unscaledDeltaTime; }
double Time::time() { return CurrentWorld().time.time; }
double Time::unscaledTime() { return CurrentWorld().time.unscaledTime; }
float Time::timeScale() { return CurrentWorld().time.timeScale; }
void Time::SetTimeScale(float scale) { CurrentWorld().time.timeScale = std::max(0.0f, scale); }
bool Time::held() { return CurrentWorld().time.held; }
void Time::SetHeld(bool held) { CurrentWorld().time.held = held; }
float Time::fixedDeltaTime() { return kFixedDeltaTime; }
uint64_t Time::frameCount() { return CurrentWorld().time.frameCount; }

// ---- Random ----

void Random::Seed(uint32_t seed) { CurrentWorld().rng.seed(seed); }

float Random::Value() {
  std::uniform_real_distribution<float> d(0.0f, 1.0f);
  return d(CurrentWorld().rng);
}

float Random::Range(float lo, float hi) {
  if (hi <= lo) return lo;
  return lo + (hi - lo) * Value();
}

int Random::Range(int lo, int hi) {
  if (hi <= lo) return lo;
  std::uniform_int_distribution<int> d(lo, hi - 1);
  return d(CurrentWorld().rng);
}

Vector3 Random::InsideUnitSphere() {
  for (;;) {
    Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.SqrMagnitude() <= 1.0f) return p;
  }
}

Vector2 Random::InsideUnitCircle() {
  for (;;) {
    Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.SqrMagnitude() <= 1.0f) return p;
  }
}

Vector3 Random::OnUnitSphere() {
  for (;;) {
    Vector3 p = InsideUnitSphere();
    if (p.SqrMagnitude() > 1e-4f) return p.Normalized();
  }
}

Quaternion Random::Rotation() {
  // Shoemake's uniform rotation from three uniform numbers.
  float u1 = Value(), u2 = Value() * 2 * Mathf::PI, u3 = Value() * 2 * Mathf::PI;
  float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  return Quaternion{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.Normalized();
}

}  // namespace fl
