#pragma once
// The coroutine library under one name, fl::coro. Standard libraries that
// predate C++20's <coroutine> (the browser toolchain's) carry the same types
// in <experimental/coroutine>; the routines are written once against either.
#if __has_include(<coroutine>)
#include <coroutine>
namespace fl::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace fl::coro
#else
#include <experimental/coroutine>
namespace fl::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace fl::coro
#endif
