#include "platform/engine/Routine.h"

#include <string>

#include "platform/engine/Log.h"
#include "platform/engine/World.h"

namespace fl {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  RoutineRecord* r = h.promise().record;
  if (!r) return std::noop_coroutine();
  r->done = true;
  World& w = CurrentWorld();
  std::coroutine_handle<> next = std::noop_coroutine();
  bool transferred = false;
  for (uint64_t id : r->awaitedBy) {
    RoutineRecord* waiter = w.FindRoutine(id);
    if (!waiter || waiter->done || waiter->killed || waiter->kind != WaitKind::Routine) continue;
    if (!transferred) {
      // The caller of a nested routine goes on at once, in the same frame.
      waiter->kind = WaitKind::None;
      next = waiter->handle;
      transferred = true;
    } else {
      waiter->kind = WaitKind::NextFrame;
      waiter->sinceFrame = w.time.frameCount - 1;
      waiter->stamp = 0;
    }
  }
  r->awaitedBy.clear();
  return next;
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    LogError(std::string("routine ended by an error: ") + e.what());
  } catch (...) {
    LogError("routine ended by an unknown error");
  }
}

bool Routine::NestedAwaiter::await_suspend(Handle caller) {
  RoutineRecord* parent = caller.promise().record;
  World& w = CurrentWorld();
  Component* host = parent ? parent->host.get() : nullptr;
  if (!host) return false;
  RoutineRecord* child = w.Launch(host, std::move(routine));
  // Only after the child's first run may it hand control back to the caller:
  // the caller is not suspended until this returns.
  if (!child || child->done || child->killed) return false;
  childId = child->id;
  parent->kind = WaitKind::Routine;
  parent->stamp = ++w.waitStamp;
  child->awaitedBy.push_back(parent->id);
  return true;
}

bool RoutineHandle::Running() const {
  RoutineRecord* r = CurrentWorld().FindRoutine(id_);
  return r && !r->done && !r->killed;
}

bool RoutineHandle::Awaiter::await_ready() const noexcept {
  RoutineRecord* r = CurrentWorld().FindRoutine(id);
  return !r || r->done || r->killed;
}

bool RoutineHandle::Awaiter::await_suspend(Routine::Handle caller) {
  World& w = CurrentWorld();
  RoutineRecord* target = w.FindRoutine(id);
  RoutineRecord* self = caller.promise().record;
  if (!target || target->done || target->killed || !self) return false;
  self->kind = WaitKind::Routine;
  self->stamp = ++w.waitStamp;
  target->awaitedBy.push_back(self->id);
  return true;
}

void TimedWait::await_suspend(Routine::Handle h) {
  RoutineRecord* r = h.promise().record;
  if (!r) return;
  World& w = CurrentWorld();
  r->kind = kind;
  r->sinceFrame = w.time.frameCount;
  r->stamp = ++w.waitStamp;
  if (kind == WaitKind::GameTime) r->until = w.time.time + seconds;
  if (kind == WaitKind::RealTime) r->until = w.time.unscaledTime + seconds;
}

}  // namespace fl
