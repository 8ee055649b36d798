#include <gtest/gtest.h>

#include "platform/render/FrameTimes.h"

namespace fl {
namespace {

TEST(FrameTimes, PercentilesTakeTheNearestRank) {
  FrameTimes t;
  EXPECT_EQ(t.PercentileMs(0.5), 0);  // nothing measured yet
  // 1..100 ms in a scrambled order: rank k holds k ms.
  for (int i = 0; i < 100; ++i) t.Add(((i * 37) % 100 + 1) / 1000.0);
  struct Case {
    double fraction, ms;
  };
  for (Case c : {Case{0.5, 50}, Case{0.99, 99}, Case{1.0, 100}, Case{0.0, 1}, Case{0.001, 1}, Case{0.991, 100}})
    EXPECT_NEAR(t.PercentileMs(c.fraction), c.ms, 1e-9) << c.fraction;
  EXPECT_EQ(t.Report(), "frame p50 50.000 ms p99 99.000 ms max 100.000 ms");
  EXPECT_NEAR(t.TotalSeconds(), 5.050, 1e-9);
}

}  // namespace
}  // namespace fl
