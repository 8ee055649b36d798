#include "app/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every form of the global operator new comes through here, so that nothing
// allocated from C++ escapes the count. Out of line, so the compiler does not
// pair an inlined malloc and free against its own idea of new and delete. Relaxed: the count is read between
// frames on the main thread, and the audio thread's allocations only need
// to be added, not ordered.
namespace {

// One count per thread, each on a line of its own: threads that allocate at
// once (a scene load's workers beside the main thread) would otherwise pass
// one cache line between their cores on every allocation. More threads than
// counts share them, still counted exactly.
constexpr int kCounts = 32;
struct alignas(64) Count {
  std::atomic<uint64_t> n{0};
};
Count g_counts[kCounts];
std::atomic<int> g_nextCount{0};
thread_local int t_count = -1;

inline void CountAllocation() {
  if (t_count < 0) t_count = g_nextCount.fetch_add(1, std::memory_order_relaxed) % kCounts;
  g_counts[t_count].n.fetch_add(1, std::memory_order_relaxed);
}

__attribute__((noinline)) void* Allocate(std::size_t size) {
  CountAllocation();
  for (;;) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

__attribute__((noinline)) void* AllocateAligned(std::size_t size, std::align_val_t align) {
  CountAllocation();
  std::size_t a = static_cast<std::size_t>(align);
  if (a < sizeof(void*)) a = sizeof(void*);
  // aligned_alloc wants a size that is a multiple of the alignment.
  std::size_t rounded = (size + a - 1) / a * a;
  for (;;) {
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

namespace fl {
uint64_t AllocationCount() {
  uint64_t total = 0;
  for (const Count& c : g_counts) total += c.n.load(std::memory_order_relaxed);
  return total;
}
}  // namespace fl

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
