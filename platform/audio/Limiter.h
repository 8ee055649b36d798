#pragma once
// A peak limiter for the final mix: the loudest moments of a fight (a blast
// under a burst of fire under the music) are turned down just enough to stay
// below the ceiling instead of clipping, and the level comes back up slowly
// once they pass. The mix reaches it unclamped (in floating point), so no
// sample is lost before it.
#include <cstddef>

namespace fl {

class Limiter {
 public:
  // ceiling: the largest magnitude that leaves; release: seconds for the
  // gain to recover most of the way after a peak.
  Limiter(float ceiling = 0.94f, float releaseSeconds = 0.15f, int sampleRate = 44100);

  // Processes interleaved samples in place; `channels` share one gain, so a
  // peak on one side does not move the sound across.
  void Process(float* samples, size_t frames, int channels);

  float gain() const { return gain_; }
  float ceiling() const { return ceiling_; }

 private:
  float ceiling_;
  float recover_;  // per-sample step of the gain back towards 1
  float gain_ = 1.0f;
};

}  // namespace fl
