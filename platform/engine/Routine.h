#pragma once
// Routines: C++20 coroutines that wait on game time without threads.
//
//   Routine BlinkCo(float s) { co_await WaitSeconds(s); ... }
//   StartRoutine(BlinkCo(0.5f));   // runs up to the first wait, then returns
//
// A routine belongs to the component that started it and ends when that
// component's object is deactivated or destroyed. Disabling the component
// alone does not stop it.
#include "platform/engine/Coroutine.h"
#include <cstdint>
#include <exception>
#include <utility>

namespace fl {

class Component;
struct RoutineRecord;

enum class WaitKind { None, NextFrame, GameTime, RealTime, EndOfFrame, Routine, Forever };

class Routine {
 public:
  struct promise_type {
    RoutineRecord* record = nullptr;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      coro::coroutine_handle<> await_suspend(coro::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

  struct NestedAwaiter;
  NestedAwaiter operator co_await() &&;

 private:
  Handle handle_;
};

// co_await SubCo(): runs the nested routine (owned by the same component)
// and resumes the caller when it ends. A nested routine that finishes
// without waiting does not suspend the caller at all.
struct Routine::NestedAwaiter {
  Routine routine;
  uint64_t childId = 0;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Handle caller);
  void await_resume() const noexcept {}
};
inline Routine::NestedAwaiter Routine::operator co_await() && { return NestedAwaiter{std::move(*this)}; }

// A running routine, as returned by StartRoutine; used to stop or wait on it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(uint64_t id) : id_(id) {}
  uint64_t Id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // True while the routine has not finished or been stopped.
  bool Running() const;

  struct Awaiter {
    uint64_t id;
    bool await_ready() const noexcept;
    bool await_suspend(Routine::Handle caller);
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const { return Awaiter{id_}; }

 private:
  uint64_t id_ = 0;
};

struct TimedWait {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};

// Game time; a wait of 0 (or less) still lasts until the next frame.
inline TimedWait WaitSeconds(double s) { return {WaitKind::GameTime, s}; }
inline TimedWait WaitRealSeconds(double s) { return {WaitKind::RealTime, s}; }
inline TimedWait NextFrame() { return {WaitKind::NextFrame, 0}; }
// Resumes after the frame has been drawn.
inline TimedWait EndOfFrame() { return {WaitKind::EndOfFrame, 0}; }
inline TimedWait WaitForever() { return {WaitKind::Forever, 0}; }

}  // namespace fl
