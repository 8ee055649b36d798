#pragma once
// Heap allocations made by the whole process so far, counted by the app's
// own replacement of the global operator new (every build, every thread).
// The timing report reads it around each frame to show what a frame
// allocates; the benchmarks link the same counter.
#include <cstdint>

namespace fl {

uint64_t AllocationCount();

}  // namespace fl
