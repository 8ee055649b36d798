#include "platform/engine/Engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/engine/World.h"

namespace fl {
namespace {

Engine* g_current = nullptr;

double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Engine::Engine(EngineOptions options) : options_(std::move(options)), world_(std::make_unique<World>()) {
  assert(!g_current && "one engine at a time");
  g_current = this;
  world_->rng.seed(options_.seed);
  Input::Reset();
  Input::SetScreenSize(options_.screenWidth, options_.screenHeight);
  Assets::SetRoot(options_.assetsRoot);
}

Engine::~Engine() {
  DestroyAll();
  // Systems go after the objects, which may unregister from them on the way out.
  systemOrder_.clear();
  systems_.clear();
  Assets::ClearCache();
  g_current = nullptr;
}

Engine* Engine::Current() { return g_current; }

Engine& Engine::Get() {
  assert(g_current && "no engine running");
  return *g_current;
}

void Engine::NotifySceneLoaded() {
  for (EngineSystem* s : SortedSystems()) s->SceneLoaded();
}

void Engine::DestroyAll() { world_->DestroyAllNow(); }

void Engine::ReportFatal(std::string message) {
  LogError(message);
  if (fatalError_.empty()) fatalError_ = std::move(message);
  quitRequested_ = true;
}

void Engine::AddSystem(std::type_index key, std::unique_ptr<EngineSystem> system) {
  EngineSystem* raw = system.get();
  auto old = systems_.find(key);
  if (old != systems_.end()) std::erase(systemOrder_, old->second.get());
  systems_[key] = std::move(system);
  systemOrder_.push_back(raw);
  std::stable_sort(systemOrder_.begin(), systemOrder_.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}

std::vector<EngineSystem*> Engine::SortedSystems() const { return systemOrder_; }

void Engine::RunFrames(int count) {
  for (int i = 0; i < count && !quitRequested_; ++i) Frame();
}

void Engine::Frame() {
  static double last = 0;
  if (options_.wallClock) {
    double now = WallSeconds();
    double dt = last == 0 ? options_.frameLength : now - last;
    last = now;
    Frame(std::clamp(dt, 0.0, 0.25));
  } else {
    Frame(options_.frameLength);
  }
}

void Engine::Frame(double realSeconds) {
  World& w = *world_;
  TimeState& t = w.time;

  // 1. Time.
  t.frameCount++;
  t.unscaledDeltaTime = static_cast<float>(realSeconds);
  t.unscaledTime += realSeconds;
  t.deltaTime = std::min(static_cast<float>(realSeconds) * t.timeScale, Time::kMaximumDeltaTime);
  t.time += t.deltaTime;

  // 2. Fixed steps of game time.
  if (t.timeScale > 0) {
    t.fixedAccumulator += t.deltaTime;
    while (t.fixedAccumulator + 1e-9 >= Time::kFixedDeltaTime) {
      t.fixedAccumulator -= Time::kFixedDeltaTime;
      for (size_t i = 0; i < w.components.size(); ++i) {
        Component* c = w.components[i];
        if (c->started_ && c->wantsFixedUpdate_ && c->isActiveAndEnabled()) c->onFixedUpdate();
      }
      for (EngineSystem* s : SortedSystems()) s->FixedStep(Time::kFixedDeltaTime);
    }
  }

  // 3. Input: platform events, then interface delivery.
  for (EngineSystem* s : SortedSystems()) s->PollPlatform();
  Input::BeginFrame();
  for (EngineSystem* s : SortedSystems()) s->DeliverInput();

  // 4. Start whatever has not started, including what those starts create.
  // Components are only freed in step 10, so the pointers stay valid here.
  for (;;) {
    std::vector<Component*> pending = std::move(w.pendingStart);
    w.pendingStart.clear();
    std::vector<Component*> keep;
    bool progress = false;
    for (Component* c : pending) {
      if (c->started_) continue;
      if (c->created_ && c->isActiveAndEnabled()) {
        c->started_ = true;
        c->onStart();
        progress = true;
      } else {
        keep.push_back(c);
      }
    }
    keep.insert(keep.end(), w.pendingStart.begin(), w.pendingStart.end());
    w.pendingStart = std::move(keep);
    if (!progress) break;
  }

  // 5. Updates, in creation (description) order.
  for (size_t i = 0; i < w.components.size(); ++i) {
    Component* c = w.components[i];
    if (c->started_ && c->wantsUpdate_ && c->isActiveAndEnabled()) c->onUpdate();
  }

  // 6. Scheduled calls, then routines whose waits are over.
  w.RunScheduledCalls();
  w.ResumeTimedRoutines();

  // 7. Late updates.
  for (size_t i = 0; i < w.components.size(); ++i) {
    Component* c = w.components[i];
    if (c->started_ && c->wantsLateUpdate_ && c->isActiveAndEnabled()) c->onLateUpdate();
  }

  // 8. Render, then the immediate-mode pass, then present.
  for (EngineSystem* s : SortedSystems()) s->Render();
  for (size_t i = 0; i < w.components.size(); ++i) {
    Component* c = w.components[i];
    if (c->started_ && c->wantsGui_ && c->isActiveAndEnabled()) c->onGui();
  }
  for (EngineSystem* s : SortedSystems()) s->Present();

  // 9. End-of-frame waits.
  w.ResumeEndOfFrameRoutines();

  // 10. Deferred destroys, then a pending scene load.
  w.ProcessDeferredDestroys();
  if (w.loadPending) {
    w.loadPending = false;
    std::string name = std::move(w.pendingLoad);
    std::string error;
    if (!SceneManager::LoadSceneNow(name, &error)) ReportFatal(error);
  }
}

void Destroy(SceneObject* object) {
  if (!object || object->IsDestroyPending()) return;
  CurrentWorld().destroyObjects.emplace_back(object);
}

void Destroy(Component* component) {
  if (!component || component->IsDestroyPending()) return;
  if (component == &component->sceneObject().transform()) return;
  CurrentWorld().destroyComponents.emplace_back(component);
}

// ---- Time ----

float Time::deltaTime() { return CurrentWorld().time.deltaTime; }
float Time::unscaledDeltaTime() { return CurrentWorld().time.unscaledDeltaTime; }
double Time::time() { return CurrentWorld().time.time; }
double Time::unscaledTime() { return CurrentWorld().time.unscaledTime; }
float Time::timeScale() { return CurrentWorld().time.timeScale; }
void Time::SetTimeScale(float scale) { CurrentWorld().time.timeScale = std::max(0.0f, scale); }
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
