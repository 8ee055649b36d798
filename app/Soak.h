#pragma once
// A soak run (--soak N): the bot plays N missions one after the other in one
// process, level after level, and every hundred missions a line tells how
// the process holds up:
//   soak: 100 missions (41 cleared), rss 182340 kB, 612004 frames,
//         frame p50 0.101 ms p99 0.433 ms max 3.120 ms, 1893 objects
// Frame times are those of the hundred missions since the last line, scene
// loads apart; memory is the resident set of the process. It is a tool for
// a person reading the figures, not a test.
#include <cstdint>

#include "platform/engine/SceneObject.h"
#include "platform/render/FrameTimes.h"

namespace fl {

class AutoplayBot;

class SoakRun {
 public:
  SoakRun(int64_t missions, Ref<AutoplayBot> bot);

  // After each frame, with its wall time; true once every mission is played.
  bool AfterFrame(double seconds, bool builtAScene);

 private:
  void Report();

  int64_t target_;
  Ref<AutoplayBot> bot_;
  size_t seen_ = 0;
  int64_t missions_ = 0;
  int64_t cleared_ = 0;
  int64_t frames_ = 0;
  FrameTimes window_;
};

// The resident set of this process in kB (0 where it cannot be read).
int64_t ResidentKilobytes();

}  // namespace fl
