#pragma once
// The engine's own bookkeeping of objects, components, routines and time.
// Internal to platform/engine: everything else goes through the public API.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/GuardedCall.h"
#include "platform/engine/Routine.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class ObjectTemplate;

// A copy of a template built ahead of its use, not yet in play: its objects
// are kept out of the world's list, its components are not registered (no
// serial, no hook lists) and no hook has run. Taking it into play registers
// and lists everything as the copy's own build would have at that moment.
struct PreparedCopy {
  std::shared_ptr<ObjectTemplate> tmpl;
  SceneObject* root = nullptr;
  std::vector<std::unique_ptr<SceneObject>> objects;  // creation order
  std::vector<Component*> components;                 // in the order they were added
  std::vector<Object*> handles;                       // construction order
};

struct RoutineRecord {
  uint64_t id = 0;
  Ref<Component> host;
  Routine::Handle handle;
  WaitKind kind = WaitKind::None;
  double until = 0;
  uint64_t sinceFrame = 0;
  uint64_t stamp = 0;          // when the current wait began
  std::vector<uint64_t> awaitedBy;
  uint64_t nestedChild = 0;    // the routine a `co_await SubCo()` is waiting for
  bool done = false;
  bool killed = false;
};

struct ScheduledCall {
  Ref<Component> host;
  std::function<void()> call;
  double due = 0;
  uint64_t stamp = 0;
  bool cancelled = false;
  Component::ScheduleKey key;
};

struct TimeState {
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  double time = 0;
  double unscaledTime = 0;
  float timeScale = 1;
  bool held = false;
  uint64_t frameCount = 0;
  double fixedAccumulator = 0;
};

// A list that keeps its room from one use to the next, for bookkeeping
// that runs often and may run again from inside itself (a hook activating
// another object): each depth of nesting has a list of its own.
template <class T>
class ScratchList {
 public:
  ScratchList() {
    if (Depth() == Lists().size()) Lists().emplace_back();
    list_ = &Lists()[Depth()++];
    list_->clear();
  }
  ~ScratchList() {
    list_->clear();
    --Depth();
  }
  ScratchList(const ScratchList&) = delete;
  ScratchList& operator=(const ScratchList&) = delete;
  std::vector<T>& operator*() { return *list_; }
  std::vector<T>* operator->() { return list_; }

 private:
  // A deque: lists added for deeper nesting leave the outer ones in place.
  static std::deque<std::vector<T>>& Lists() {
    static std::deque<std::vector<T>> lists;
    return lists;
  }
  static size_t& Depth() {
    static size_t depth = 0;
    return depth;
  }
  std::vector<T>* list_;
};

class World {
 public:
  World();
  ~World();

  // Objects in creation order; they own their components.
  std::vector<std::unique_ptr<SceneObject>> objects;
  // Behaviour components (not transforms) in update order: by their type's
  // updateOrder(), then creation order.
  std::vector<Component*> components;
  // The components that may still want each per-frame hook, in the order
  // of `components`, so a frame's loops walk the components that have work
  // rather than every component of the scene. A component that does not
  // override a hook says so at its first call and leaves that list for
  // good; one found asleep (disabled, or on an inactive object: a pooled
  // soldier, an effect between shots) leaves it until it wakes, when it
  // takes its place in the order again (Rejoin).
  struct HookList {
    HookList(bool Component::*w, uint8_t b) : wants(w), bit(b) {}
    std::vector<Component*> items;
    bool Component::*wants;
    uint8_t bit;           // this list's bit of Component::hookListed_
    bool dropped = false;  // some item no longer wants the hook, or sleeps
    // While the frame walks the list: the index of the item being called.
    bool running = false;
    size_t cursor = 0;
  };
  HookList fixedUpdaters{&Component::wantsFixedUpdate_, 1}, updaters{&Component::wantsUpdate_, 2},
      lateUpdaters{&Component::wantsLateUpdate_, 4}, guiUsers{&Component::wantsGui_, 8};
  // Grows whenever a component may have become ready to start (registered,
  // created, listed as enabled): while it stands still since the last
  // StartPending found nothing to start, the pending list need not be walked.
  uint64_t startEpoch = 1;
  uint64_t startEpochSeen = 0;
  // Added since the last per-frame loop; they join `components` before the
  // next, so a loop never sees its list shift under it.
  std::vector<Component*> joining;
  // Not yet started, in creation order (handles: a hook may free any of them).
  std::vector<Ref<Component>> pendingStart;
  std::vector<Ref<Component>> startScratch;
  std::vector<Ref<SceneObject>> destroyObjects;
  std::vector<Ref<Component>> destroyComponents;
  std::vector<Ref<SceneObject>> destroyObjectsScratch;
  std::vector<Ref<Component>> destroyComponentsScratch;

  // The enabled components of each queried type, by creation order. A list
  // is built the first time its type is asked for, then kept by SetNotified.
  struct EnabledSet {
    std::vector<Component*> items;
    bool built = false;
    // Counts every insertion and removal, for readers that keep something
    // built from the list (a grid of where soldiers stand).
    uint64_t changes = 0;
  };
  std::vector<EnabledSet> enabledSets;
  uint64_t nextComponentSerial = 1;

  // While > 0 new components get no hooks (a scene or template is being built).
  int constructionDepth = 0;
  int activeSceneHandle = 1;
  int nextSceneHandle = 2;
  uint64_t sceneLoads = 0;

  TimeState time;
  std::mt19937 rng;

  // Routines.
  std::vector<std::unique_ptr<RoutineRecord>> routines;
  // Records of routines that ended, kept for the next to start: a fight
  // starts routines every few frames (moves, shots, sounds).
  std::vector<std::unique_ptr<RoutineRecord>> spareRoutines;
  uint64_t nextRoutineId = 1;
  uint64_t waitStamp = 0;
  int resumeDepth = 0;
  std::vector<ScheduledCall> scheduled;

  // Scenes.
  std::vector<std::string> buildList;
  bool buildListRead = false;
  std::string activeSceneName;
  int activeSceneIndex = -1;
  std::string pendingLoad;
  bool loadPending = false;
  // Inside Engine::Frame's callbacks: replacing the scene now would free the
  // component whose hook is running.
  bool inFrame = false;

  // Copies ready to be taken by an Instantiate of their template, oldest
  // first; the one being built while `preparing` is set.
  std::vector<std::unique_ptr<PreparedCopy>> prepared;
  PreparedCopy* preparing = nullptr;
  // Room in every list a prepared copy joins when it is taken, so that
  // taking it does not allocate.
  void ReserveForPrepared(const PreparedCopy& copy);
  // The first prepared copy of `tmpl`, out of the list; null when none is left.
  std::unique_ptr<PreparedCopy> TakePrepared(const ObjectTemplate& tmpl);
  // Puts a taken copy into play as its own build would have left it (under
  // `parent`, in the active scene): handle slots, registration in creation
  // order, the world's list of objects. No hooks run; the caller awakens it.
  SceneObject* Adopt(PreparedCopy& copy, Transform* parent);

  SceneObject* NewObject(std::string name, Transform* parent);
  void Register(Component* c);
  void JoinComponents();
  // Puts a component that may have woken back into the hook lists it left
  // asleep, at its place in the order. Inside a list's walk, an item put
  // ahead of the current one waits for the next frame, as it would have
  // had it never left; one put after it is reached in this walk.
  void Rejoin(Component* c);
  // Whether a list walk should let `c` go: it does not want the hook or sleeps.
  static bool LeavesHookList(const Component* c, bool Component::*wants) {
    return !(c->*wants) || !c->isActiveAndEnabled();
  }
  // Runs onCreate/onEnable for components built while construction was on.
  void Awaken(std::span<SceneObject* const> roots);
  void Awaken(SceneObject* root) { Awaken(std::span<SceneObject* const>(&root, 1)); }
  void AwakenComponent(Component* c);
  void ActiveChanged(const std::vector<SceneObject*>& changed, bool nowActive);
  void EnableChanged(Component* c);
  // Moves a component between enabled and not: listed before onEnable runs,
  // unlisted before onDisable runs.
  void SetNotified(Component* c, bool enabled);
  // In or out of the enabled lists of every type it has.
  void SetListed(Component* c, bool listed);
  // Unlists one listed ahead of its hooks that is no longer to be enabled.
  void DropListing(Component* c);
  static bool ShouldBeEnabled(const Component* c);
  const std::vector<Component*>& EnabledOf(int slot);
  uint64_t EnabledChangesOf(int slot);
  // A hook that throws is reported and the frame goes on.
  void CallHook(Component* c, void (Component::*hook)(), const char* hookName, GameCall kind = GameCall::Hook);
  // The per-frame hooks that have failed once already: {component, hook}.
  std::set<std::pair<uint64_t, std::string>> reportedFailures;

  void QueueDestroy(SceneObject* o);
  void QueueDestroy(Component* c);

  // Immediate destruction (hooks run). Batches free memory once at the end.
  void DestroyObjectsNow(const std::vector<SceneObject*>& roots);
  void DestroyComponentNow(Component* c);
  void NotifyGone(Component* c);
  void ProcessDeferredDestroys();
  void DestroyAllNow();

  // Routines.
  RoutineRecord* FindRoutine(uint64_t id);
  RoutineRecord* Launch(Component* host, Routine routine);
  void ResumeRecord(RoutineRecord* r);
  void KillRoutinesOf(const Component* c);
  // Ends the routines whose component is gone, going, or on an inactive object.
  void KillOrphanedRoutines();
  void KillRoutine(RoutineRecord* r);
  void ResumeTimedRoutines();
  void ResumeEndOfFrameRoutines();
  void RunScheduledCalls();
  void CompactRoutines();

  RoutineRecord* current = nullptr;  // the record whose body is running
};

World& CurrentWorld();

}  // namespace fl
