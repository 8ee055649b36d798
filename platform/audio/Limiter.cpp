#include "platform/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace fl {

Limiter::Limiter(float ceiling, float releaseSeconds, int sampleRate)
    : ceiling_(std::clamp(ceiling, 0.01f, 1.0f)),
      // The gain closes most of its gap (to 1 - e^-1) in `releaseSeconds`.
      recover_(1.0f - std::exp(-1.0f / (std::max(0.001f, releaseSeconds) * std::max(1, sampleRate)))) {}

void Limiter::Process(float* samples, size_t frames, int channels) {
  if (channels <= 0) return;
  for (size_t f = 0; f < frames; ++f) {
    float* frame = samples + f * static_cast<size_t>(channels);
    float peak = 0;
    for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(frame[c]));
    // Attack is immediate: the gain drops at the very sample that would go
    // over, so nothing leaves above the ceiling.
    gain_ += (1.0f - gain_) * recover_;
    if (peak * gain_ > ceiling_) gain_ = ceiling_ / peak;
    for (int c = 0; c < channels; ++c) frame[c] *= gain_;
  }
}

}  // namespace fl
