// The engine's one random source.
#include <gtest/gtest.h>

#include "platform/engine/Random.h"
#include "TestTypes.h"

namespace fl::test {
namespace {

// Draws from the engine's shared random source and checks its sequence, its bounds and its spread.
// The source is static and is seeded when an engine is built, so each test builds one before
// drawing and the order of draws decides the values. The spread tests use thousands of draws with
// tolerances wide enough for sampling noise.
std::vector<float> Draw(int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::Value());
  return out;
}

TEST(RandomTest, TheSameSeedGivesTheSameNumbers) {
  std::vector<float> first, again, other;
  {
    Engine engine{FixtureOptions()};  // seed 7
    first = Draw(20);
    Random::Seed(7);
    again = Draw(20);
    Random::Seed(8);
    other = Draw(20);
  }
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  Engine engine{FixtureOptions()};
  EXPECT_EQ(Draw(20), first) << "a new engine with the same seed starts the same sequence";
}

TEST(RandomTest, RangesHoldTheirBounds) {
  Engine engine{FixtureOptions()};
  bool sawLo = false, sawTop = false;
  float minF = 10, maxF = -10;
  for (int i = 0; i < 5000; ++i) {
    float v = Random::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    float f = Random::Range(-2.0f, 3.0f);
    ASSERT_GE(f, -2.0f);
    ASSERT_LE(f, 3.0f);
    minF = std::min(minF, f);
    maxF = std::max(maxF, f);
    // Each of 3 to 6 should come up about once in four draws, so 5000 are ample to meet both ends.
    int k = Random::Range(3, 7);
    ASSERT_GE(k, 3);
    ASSERT_LT(k, 7) << "the top of an integer range is never drawn";
    sawLo |= k == 3;
    sawTop |= k == 6;
  }
  EXPECT_TRUE(sawLo && sawTop);
  EXPECT_LT(minF, -1.9f);
  EXPECT_GT(maxF, 2.9f);
  EXPECT_EQ(Random::Range(5, 5), 5);
  // A top below the bottom gives the bottom, as an empty range does.
  EXPECT_EQ(Random::Range(5, 2), 5);
  EXPECT_EQ(Random::Range(1.5f, 1.5f), 1.5f);
}

TEST(RandomTest, PointsInTheUnitSphereFillIt) {
  Engine engine{FixtureOptions()};
  int octants[8] = {};
  int outer = 0;
  Vector3 sum;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    Vector3 p = Random::InsideUnitSphere();
    ASSERT_LE(p.Magnitude(), 1.0f + 1e-6f);
    // Each positive coordinate sets one bit of the index: (0.5, -0.5, 0.5) counts in octant 1 + 4
    // = 5.
    octants[(p.x > 0) + 2 * (p.y > 0) + 4 * (p.z > 0)]++;
    outer += p.Magnitude() > 0.8f;
    sum += p;
  }
  for (int c : octants) EXPECT_NEAR(c, n / 8, n / 40);
  // Uniform in volume: about half the points lie beyond 0.8 of the radius.
  EXPECT_NEAR(outer / static_cast<float>(n), 1 - 0.512f, 0.04f);
  EXPECT_TRUE(Near(sum / static_cast<float>(n), Vector3::Zero(), 0.05f));
  EXPECT_NEAR(Random::OnUnitSphere().Magnitude(), 1.0f, 1e-5f);
}

TEST(RandomTest, RandomRotationsAreNormalisedAndPointEverywhere) {
  Engine engine{FixtureOptions()};
  Vector3 sum;
  const int n = 4000;
  for (int i = 0; i < n; ++i) {
    Quaternion q = Random::Rotation();
    ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    sum += q * Vector3::Forward();
  }
  // The mean of 4000 evenly spread unit vectors has a length of about 0.016.
  EXPECT_TRUE(Near(sum / static_cast<float>(n), Vector3::Zero(), 0.05f));
}

}  // namespace
}  // namespace fl::test
