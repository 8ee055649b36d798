#include "platform/engine/Routine.h"

#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/engine/World.h"

namespace fl {

coro::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(coro::coroutine_handle<promise_type> h) noexcept {
  RoutineRecord* r = h.promise().record;
  if (!r) return coro::noop_coroutine();
  r->done = true;
  World& w = CurrentWorld();
  // Everyone waiting on this routine goes on at once, in the same frame: the
  // last by handing over to it, the others resumed from here (this frame is
  // suspended already, so that is safe).
  std::vector<uint64_t> waiters = std::move(r->awaitedBy);
  r->awaitedBy.clear();
  auto waiting = [&](RoutineRecord* x) {
    return x && !x->done && !x->killed && x->kind == WaitKind::Routine;
  };
  for (size_t i = 0; i + 1 < waiters.size(); ++i) {
    RoutineRecord* x = w.FindRoutine(waiters[i]);
    if (!waiting(x)) continue;
    if (x->nestedChild == r->id) x->nestedChild = 0;
    w.ResumeRecord(x);
  }
  if (!waiters.empty()) {
    RoutineRecord* x = w.FindRoutine(waiters.back());
    if (waiting(x)) {
      if (x->nestedChild == r->id) x->nestedChild = 0;
      x->kind = WaitKind::None;
      return x->handle;
    }
  }
  return coro::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  // The body is over; final_suspend hands on to whoever waits for it.
  const Component* host = record ? record->host.get() : nullptr;
  GuardedCall(host, GameCall::Routine, {}, [] { throw; });
}

bool Routine::NestedAwaiter::await_suspend(Handle caller) {
  RoutineRecord* parent = caller.promise().record;
  if (!parent) return false;
  // A routine that has been stopped (its object deactivated by its own
  // body, say) goes no further: it stays suspended until it is freed.
  if (parent->killed) return true;
  World& w = CurrentWorld();
  Component* host = parent->host.get();
  if (!host) return true;
  RoutineRecord* child = w.Launch(host, std::move(routine));
  if (parent->killed) return true;
  // Only after the child's first run may it hand control back to the caller:
  // the caller is not suspended until this returns.
  if (!child || child->done || child->killed) return false;
  childId = child->id;
  parent->kind = WaitKind::Routine;
  parent->stamp = ++w.waitStamp;
  parent->nestedChild = child->id;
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
  if (self && self->killed) return true;
  if (!target || target->done || target->killed || !self) return false;
  if (target == self) {
    LogError("a routine cannot wait for itself");
    return false;
  }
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
