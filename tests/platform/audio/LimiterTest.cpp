#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio/Limiter.h"

namespace fl {
namespace {

std::vector<float> Tone(float amplitude, size_t frames, int channels, float hz = 440) {
  std::vector<float> out(frames * channels);
  for (size_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      out[f * channels + c] = amplitude * std::sin(6.2831853f * hz * static_cast<float>(f) / 44100.0f);
  return out;
}

float Peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

TEST(Limiter, QuietSoundPassesUntouched) {
  Limiter lim;
  auto s = Tone(0.5f, 4410, 2);
  auto before = s;
  lim.Process(s.data(), 4410, 2);
  for (size_t i = 0; i < s.size(); ++i) ASSERT_FLOAT_EQ(s[i], before[i]);
}

// Three loud sounds summed to three times full scale never leave above the
// ceiling, and the level comes back once they stop.
TEST(Limiter, LoudMixStaysUnderTheCeilingAndRecovers) {
  Limiter lim(0.94f, 0.1f);
  auto loud = Tone(3.0f, 22050, 2, 97);
  lim.Process(loud.data(), 22050, 2);
  EXPECT_LE(Peak(loud), 0.94f + 1e-6f);
  EXPECT_GT(Peak(loud), 0.8f);  // turned down, not silenced
  auto after = Tone(0.5f, 44100, 2);
  lim.Process(after.data(), 44100, 2);
  EXPECT_GT(lim.gain(), 0.99f);
  EXPECT_NEAR(Peak(std::vector<float>(after.end() - 4410, after.end())), 0.5f, 0.01f);
}

// One gain for both sides: a blast on the left turns the right down with it.
TEST(Limiter, ChannelsShareTheGain) {
  Limiter lim;
  std::vector<float> frame = {2.0f, 0.5f};
  lim.Process(frame.data(), 1, 2);
  EXPECT_NEAR(frame[0] / frame[1], 4.0f, 1e-4f);
}

}  // namespace
}  // namespace fl
