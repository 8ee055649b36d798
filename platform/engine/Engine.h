#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/EngineSystem.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class World;
class ObjectTemplate;
class Engine;

namespace detail {
// The running engine (null between engines). Read inline: every handle
// look-up and every per-engine state asks for it.
extern Engine* g_runningEngine;
// A number per system type, the same for every engine.
int NextEngineSystemSlot();
template <class S>
int EngineSystemSlot() {
  static const int slot = NextEngineSystemSlot();
  return slot;
}
}  // namespace detail

struct EngineOptions {
  // Frame length of a headless run or a test; ignored with the wall clock.
  double frameLength = 1.0 / 60.0;
  bool wallClock = false;
  uint32_t seed = 1;
  std::filesystem::path assetsRoot = FL_ASSETS_DIR;
  int screenWidth = 1280;
  int screenHeight = 720;
};

// The frame loop and everything that lives in it. One engine exists at a
// time; components reach it through the free functions below.
class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current() { return detail::g_runningEngine; }
  static Engine& Get();

  // One frame with the configured clock, or with an explicit real length.
  void Frame();
  void Frame(double realSeconds);
  void RunFrames(int count);

  const EngineOptions& options() const { return options_; }
  World& world() { return *world_; }

  // A system of type S, created on first use. Looked up by a number each
  // type draws once, not by hashing its name: components ask for their
  // systems every frame.
  template <class S>
  S& System() {
    if (S* s = FindSystem<S>()) return *s;
    auto s = std::make_unique<S>();
    S& ref = *s;
    AddSystem(std::type_index(typeid(S)), detail::EngineSystemSlot<S>(), std::move(s));
    return ref;
  }
  template <class S>
  S* FindSystem() {
    const size_t slot = static_cast<size_t>(detail::EngineSystemSlot<S>());
    return slot < systemSlots_.size() ? static_cast<S*>(systemSlots_[slot]) : nullptr;
  }
  // Installs a system under the key of its base type B (e.g. a backend).
  template <class B>
  B& InstallSystem(std::unique_ptr<B> system) {
    B& ref = *system;
    AddSystem(std::type_index(typeid(B)), detail::EngineSystemSlot<B>(), std::move(system));
    return ref;
  }

  // Quitting the application: the app's loop stops after this frame.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // A failure that stops the app (a scene file that does not load).
  void ReportFatal(std::string message);
  const std::string& fatalError() const { return fatalError_; }

  // Tells the systems that a scene has been replaced.
  void NotifySceneLoaded();

  // Destroys every object now (hooks run); used on teardown.
  void DestroyAll();

  // The holder of one kind of per-engine state (see PerEngine in EngineState.h).
  std::shared_ptr<void>& StateSlot(int slot) {
    if (slot >= static_cast<int>(states_.size())) states_.resize(slot + 1);
    return states_[slot];
  }

 private:
  void AddSystem(std::type_index key, int slot, std::unique_ptr<EngineSystem> system);
  const std::vector<EngineSystem*>& SortedSystems() const { return systemOrder_; }
  // By index: a system may create another (System<S>() on first use) while
  // the step runs, and a range loop would then read a reallocated vector.
  template <class F>
  void ForEachSystem(F&& f) {
    for (size_t i = 0; i < systemOrder_.size(); ++i) f(systemOrder_[i]);
  }
  void StartPending();
  // One per-frame hook over the components listed for it (step order and
  // checks as the frame order says); those that turned out not to override
  // it leave the list afterwards.
  template <bool Component::*Wants, class List>
  static void RunHook(World& w, List& list, void (Component::*hook)(), const char* hookName);

  EngineOptions options_;
  std::unique_ptr<World> world_;
  std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
  std::vector<EngineSystem*> systemOrder_;
  // Each installed system by its type's number (null where none is installed).
  std::vector<EngineSystem*> systemSlots_;
  std::vector<std::shared_ptr<void>> states_;
  bool quitRequested_ = false;
  std::string fatalError_;
  double lastWallSeconds_ = 0;
};

// Deferred: takes effect after the current frame's callbacks.
void Destroy(SceneObject* object);
void Destroy(Component* component);
// At once, hooks run (those that ran before): for objects built outside a
// frame only to be looked at and thrown away, such as a level the validator
// has checked. Asked for inside a frame, it is Destroy (at the frame's end).
void DestroyNow(const std::vector<SceneObject*>& roots);
// A copy of a template (under `parent`, or at the root of the active scene).
// Null when the template is missing or fails to build (the error is logged).
SceneObject* Instantiate(const std::shared_ptr<ObjectTemplate>& tmpl, Transform* parent = nullptr);
SceneObject* Instantiate(const std::shared_ptr<ObjectTemplate>& tmpl, Vector3 position, Quaternion rotation,
                         Transform* parent = nullptr);
// Copies built now for later Instantiates of `tmpl` to take (see
// SceneLoader::PrepareCopies): what a fight spawns, built behind the cover.
void PrepareCopies(const std::shared_ptr<ObjectTemplate>& tmpl, int count = 1);

// Components of type T on active objects of the loaded scenes, in creation order.
std::vector<Component*> FindAllComponents(bool (*match)(const Component*));
template <class T>
std::vector<T*> FindAll() {
  std::vector<T*> out;
  for (Component* c : FindAllComponents([](const Component* candidate) { return dynamic_cast<const T*>(candidate) != nullptr; }))
    out.push_back(static_cast<T*>(c));
  return out;
}
template <class T>
T* FindFirst() {
  auto all = FindAll<T>();
  return all.empty() ? nullptr : all.front();
}

}  // namespace fl
