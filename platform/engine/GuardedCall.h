#pragma once
// What a failed game call means, the same on every path the engine calls the
// game from: lifecycle hooks, routines, interface handlers and scheduled
// calls, event listeners. A call that throws goes no further; the failure is logged as an
// error naming the object, the component type and the call; the frame and
// every other call in it go on. A routine that throws ends (whoever waits on
// it goes on); a hook or handler is called again next time as usual. A
// per-frame hook (fixed, update, late update, gui) that fails is logged on
// its first failure only, so one broken component does not flood the log.
// Public: any folder may include it.
#include <exception>
#include <string_view>

namespace fl {

class Object;

enum class GameCall {
  Hook,          // onCreate, onStart, onEnable, ... (`member` is the hook)
  PerFrameHook,  // onFixedUpdate, onUpdate, onLateUpdate, onGui
  Handler,       // an interface handler (`member` is the method)
  Listener,      // an event's listener
  Routine,
  Scheduled,
};

// Logs one failed call. `who` (the component called, or the control or
// listener it was called for) may be null.
void ReportFailedCall(const Object* who, GameCall kind, std::string_view member, std::string_view what);

// Runs `f` as a game call; false when it threw (and the failure was reported).
template <class F>
bool GuardedCall(const Object* who, GameCall kind, std::string_view member, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    ReportFailedCall(who, kind, member, e.what());
  } catch (...) {
    ReportFailedCall(who, kind, member, "an unknown error");
  }
  return false;
}

}  // namespace fl
