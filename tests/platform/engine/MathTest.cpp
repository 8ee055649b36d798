// Vectors, rotations and angle helpers against worked values: Y up, +Z
// forward, +X right, left-handed, degrees, Euler angles applied z, x, y.
#include <gtest/gtest.h>

#include <random>

#include "platform/engine/Math.h"
#include "TestTypes.h"

namespace fl::test {
namespace {

// Checks the vector, quaternion and angle functions against values worked out by hand, so the
// conventions for axes, signs and ranges are pinned down here. The three axes below are shared by
// the tests and stand for +X, +Y and +Z. Rotations are compared by SameRotation or by what they do
// to vectors, because a quaternion and its negative turn everything alike. Inputs where an axis,
// an angle or a length drops to zero are tested next to the ordinary ones.
const Vector3 kRight = Vector3::Right(), kUp = Vector3::Up(), kForward = Vector3::Forward();

TEST(MathTest, EulerTurnsVectorsTheWayTheGameExpects) {
  struct Case {
    const char* what;
    Vector3 euler, in, out;
  };
  // The combined turns fix the order. For "roll, then yaw", rolling 90 takes up to left and yawing
  // 90 takes left to forward; in the other order the yaw would leave up alone and the result would
  // be left.
  const Case cases[] = {
      {"yaw right", {0, 90, 0}, kForward, kRight},
      {"yaw right turns right to back", {0, 90, 0}, kRight, {0, 0, -1}},
      {"yaw left", {0, -90, 0}, kForward, {-1, 0, 0}},
      {"pitch down", {90, 0, 0}, kForward, {0, -1, 0}},
      {"pitch up", {-90, 0, 0}, kForward, kUp},
      {"roll left", {0, 0, 90}, kRight, kUp},
      {"pitch, then yaw", {90, 90, 0}, kForward, {0, -1, 0}},
      {"roll, then yaw", {0, 90, 90}, kUp, kForward},
      {"roll, then pitch", {90, 0, 90}, kRight, {0, 0, 1}},
      {"half turn", {0, 180, 0}, kForward, {0, 0, -1}},
      {"eighth turn", {0, 45, 0}, kForward, {0.70710678f, 0, 0.70710678f}},
      {"look down 45", {45, 0, 0}, kForward, {0, -0.70710678f, 0.70710678f}},
  };
  for (const Case& c : cases) EXPECT_TRUE(Near(Quaternion::Euler(c.euler) * c.in, c.out)) << c.what;

  // z first, then x, then y.
  Quaternion composed = Quaternion::AngleAxis(30, kUp) * Quaternion::AngleAxis(20, kRight) *
                        Quaternion::AngleAxis(10, kForward);
  // In a product the right-hand factor acts first, so the roll of 10 about forward stands last and
  // the yaw of 30 stands first.
  EXPECT_TRUE(SameRotation(Quaternion::Euler(20, 30, 10), composed));
}

TEST(MathTest, EulerAnglesComeBackInTheRangeZeroTo360) {
  struct Case {
    Vector3 in, out;
  };
  // Pitches within 90 degrees of level come back as the same triple, with each angle wrapped into
  // the range: -10 gives 350 and 450 gives 90.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},         {{10, 20, 30}, {10, 20, 30}},     {{-10, 0, 0}, {350, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},     {{0, 450, 0}, {0, 90, 0}},        {{45, 45, 45}, {45, 45, 45}},
      {{80, 200, 170}, {80, 200, 170}}, {{350, 10, 355}, {350, 10, 355}}, {{0, 180, 0}, {0, 180, 0}},
      {{0, 0, -45}, {0, 0, 315}},
  };
  for (const Case& c : cases) {
    Vector3 e = Quaternion::Euler(c.in).EulerAngles();
    EXPECT_TRUE(Near(e, c.out, 1e-3f)) << c.in.x << "," << c.in.y << "," << c.in.z;
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
  }
  // Straight up or down the angles are not unique; the rotation still is.
  for (Vector3 e : {Vector3{90, 30, 0}, Vector3{-90, 10, 20}, Vector3{90, 0, 45}}) {
    // At a pitch of 90, yaw and roll turn about the same line and only yaw minus roll counts: (90,
    // 30, 0) and (90, 0, -30) are one rotation.
    Quaternion q = Quaternion::Euler(e);
    Vector3 back = q.EulerAngles();
    EXPECT_TRUE(SameRotation(Quaternion::Euler(back), q)) << e.x << "," << e.y << "," << e.z;
    EXPECT_FALSE(std::isnan(back.x) || std::isnan(back.y) || std::isnan(back.z));
  }
}

TEST(MathTest, EveryRotationSurvivesARoundTripThroughEulerAngles) {
  // The fixed seed lets a failing run be repeated.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> u(-1, 1);
  int worst = 0;
  for (int i = 0; i < 5000; ++i) {
    Quaternion q = Quaternion{u(rng), u(rng), u(rng), u(rng)}.Normalized();
    // back may be the negative of q and still be right. Where forward and up land fixes the whole
    // rotation, so comparing those two vectors is enough.
    Quaternion back = Quaternion::Euler(q.EulerAngles());
    // Compare what they do to vectors: float error grows near straight up/down.
    float err = std::max(Vector3::Distance(q * kForward, back * kForward), Vector3::Distance(q * kUp, back * kUp));
    if (err > 2e-3f) ++worst;
  }
  EXPECT_EQ(worst, 0);
}

TEST(MathTest, LookRotationFacesTheDirectionWithUpKeptUp) {
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kRight), Quaternion::Euler(0, 90, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, 0, -1}), Quaternion::Euler(0, 180, 0)));
  // The direction need not have unit length: equal parts down and forward mean a pitch of 45.
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, -1, 1}), Quaternion::Euler(45, 0, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(kForward), Quaternion::Identity()));
  // Equal parts left and forward make a yaw of -45, which reads back as 315.
  EXPECT_NEAR(Quaternion::LookRotation({-3, 0, 3}).EulerAngles().y, 315.0f, 1e-3f);

  Vector3 dir{1, 2, 3};
  Quaternion q = Quaternion::LookRotation(dir);
  EXPECT_TRUE(Near(q * kForward, dir.Normalized()));
  EXPECT_NEAR(Vector3::Dot(q * kRight, kUp), 0.0f, 1e-5f) << "right stays level";
  // A level right axis alone would also fit a view turned upside down.
  EXPECT_GT((q * kUp).y, 0.0f);

  // Rolled: up given as +X.
  EXPECT_TRUE(Near(Quaternion::LookRotation(kForward, kRight) * kUp, kRight));
  // Straight up: still a rotation that looks there.
  Quaternion up = Quaternion::LookRotation(kUp);
  // Direction and up are parallel here, so their cross product is zero and yields no right axis.
  // The roll is left open; only the direction and the unit length are required.
  EXPECT_TRUE(Near(up * kForward, kUp));
  EXPECT_NEAR(Quaternion::Dot(up, up), 1.0f, 1e-5f);
  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity()));
}

TEST(MathTest, BlendsAndStepsBetweenRotations) {
  Quaternion a = Quaternion::Identity(), b = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(a, b), 90.0f, 1e-3f);
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 1.5f), b)) << "clamped";
  EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)));
  // A plain blend of the components falls short of unit length: its square here is 0.49 + 0.09 +
  // 0.42 * 0.707, about 0.88.
  Quaternion l = Quaternion::Lerp(a, b, 0.3f);
  EXPECT_NEAR(Quaternion::Dot(l, l), 1.0f, 1e-5f) << "normalised";
  // This is the same rotation as b, but its dot product with a is negative. Blending without
  // flipping the sign would go the 270 degree way and give -135 at the middle instead of 45.
  Quaternion negB{-b.x, -b.y, -b.z, -b.w};
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0))) << "the short way";
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, negB, 0.5f), Quaternion::Euler(0, 45, 0)));

  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(a, b, 200), b)) << "no overshoot";
  // The angle left to turn is zero, so a fraction formed as step over angle would divide by zero.
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(b, b, 5), b));

  EXPECT_TRUE(Near(Quaternion::FromToRotation(kRight, kForward) * kRight, kForward));
  EXPECT_TRUE(Near(Quaternion::FromToRotation(kUp, {0, -1, 0}) * kUp, {0, -1, 0}));
  // Opposite vectors have no cross product to serve as axis, and every perpendicular axis is a
  // right answer, so only the landing place is checked.
  for (Vector3 v : {kRight, kUp, kForward, Vector3{1, 1, 0}.Normalized()})
    EXPECT_TRUE(Near(Quaternion::FromToRotation(v, -v) * v, -v)) << "opposite directions";
  EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(kUp, kUp), Quaternion::Identity()));
  EXPECT_NEAR(Quaternion::Angle(a, Quaternion::Euler(0, 180, 0)), 180.0f, 1e-3f);
  // Yaws of 90 and -90 are equally short steps towards a half turn, so the angles to both ends are
  // checked and not the rotation itself.
  Quaternion half = Quaternion::RotateTowards(a, Quaternion::Euler(0, 180, 0), 90);  // either way round
  EXPECT_NEAR(Quaternion::Angle(a, half), 90.0f, 1e-2f);
  EXPECT_NEAR(Quaternion::Angle(half, Quaternion::Euler(0, 180, 0)), 90.0f, 1e-2f);
  // Equal ends make the sine of the angle between them zero, which the usual slerp formula divides
  // by.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(b, b, 0.5f), b));
  EXPECT_TRUE(SameRotation(Quaternion::Inverse(b) * b, Quaternion::Identity()));
  EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(90, {0, 5, 0}), b)) << "the axis is normalised";
}

TEST(MathTest, AngleHelpersTakeTheShortWayRound) {
  struct Case {
    float from, to, delta;
  };
  // Results lie above -180 and up to 180 inclusive, so a half turn is +180 in both directions,
  // while 0 to 181 becomes -179.
  const Case cases[] = {{350, 10, 20},  {10, 350, -20}, {0, 180, 180}, {180, 0, 180},  {0, 540, 180},
                        {-30, 30, 60},  {720, 0, 0},    {90, 89, -1},  {0, -179, -179}, {0, 181, -179}};
  for (const Case& c : cases) EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.delta, 1e-4f) << c.from << "->" << c.to;

  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355, 1e-4f);
  // A step larger than the 20 degrees left returns the target as given, 10 and not 370.
  EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 50), 10, 1e-4f);
  // The blend is not wrapped: 350 plus half of 20 stays 360.
  EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360, 1e-4f);
  // Negative input wraps upwards, unlike the remainder of fmod, which would be -1.
  EXPECT_NEAR(Mathf::Repeat(-1, 360), 359, 1e-4f);
  EXPECT_NEAR(Mathf::Repeat(725, 360), 5, 1e-4f);
  // The value climbs to 2 and comes back down, so 3 gives 4 - 3 = 1.
  EXPECT_NEAR(Mathf::PingPong(3, 2), 1, 1e-5f);
  EXPECT_NEAR(Vector3::Angle(kRight, kUp), 90, 1e-4f);
  EXPECT_NEAR(Vector3::Angle(kRight, kRight), 0, 1e-4f);
  EXPECT_NEAR(Vector3::SignedAngle(kRight, kForward, kUp), -90, 1e-4f);
  EXPECT_NEAR(Vector3::SignedAngle(kForward, kRight, kUp), 90, 1e-4f);
}

TEST(MathTest, StepsAndBlendsOfNumbersAndVectors) {
  EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3);
  EXPECT_EQ(Mathf::MoveTowards(0, 2, 3), 2) << "no overshoot";
  EXPECT_EQ(Mathf::MoveTowards(5, -5, 3), 2);
  EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0}));
  EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 3, 4}, 10), {0, 3, 4}));
  // Start and target coincide, so there is no direction to normalise.
  EXPECT_TRUE(Near(Vector3::MoveTowards({1, 1, 1}, {1, 1, 1}, 1), {1, 1, 1}));
  EXPECT_EQ(Vector2::MoveTowards({0, 0}, {0, 4}, 1), Vector2(0, 1));

  EXPECT_EQ(Mathf::Lerp(0, 10, 0.25f), 2.5f);
  EXPECT_EQ(Mathf::Lerp(0, 10, 2), 10) << "clamped";
  EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 2), 20);
  EXPECT_EQ(Mathf::InverseLerp(10, 20, 15), 0.5f);
  // An empty range gives 0 instead of a division by zero.
  EXPECT_EQ(Mathf::InverseLerp(10, 10, 15), 0.0f);
  EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Mathf::Clamp01(-1.0f), 0.0f);
  EXPECT_TRUE(Near(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 0.5f), {1, 2, 3}));
  EXPECT_EQ(Mathf::SmoothStep(0, 1, 0.5f), 0.5f);

  // Halfway goes to the even neighbour.
  EXPECT_EQ(Mathf::RoundToInt(2.5f), 2);
  EXPECT_EQ(Mathf::RoundToInt(3.5f), 4);
  // Rounding halves away from zero would give -3.
  EXPECT_EQ(Mathf::RoundToInt(-2.5f), -2);
  EXPECT_EQ(Mathf::RoundToInt(2.6f), 3);
  // Floor goes down where a cast to int would cut to 0.
  EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(Mathf::CeilToInt(0.2f), 1);
}

TEST(MathTest, VectorBasics) {
  EXPECT_TRUE(Near(Vector3::Cross(kRight, kUp), kForward));
  EXPECT_TRUE(Near(Vector3::Cross(kUp, kForward), kRight));
  EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
  EXPECT_EQ((Vector3{3, 0, 4}).Magnitude(), 5.0f);
  EXPECT_TRUE(Near((Vector3{0, 0, 9}).Normalized(), kForward));
  EXPECT_EQ(Vector3::Zero().Normalized(), Vector3::Zero());
  EXPECT_EQ(Vector3::Distance({1, 1, 1}, {1, 1, 3}), 2.0f);
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane({1, 2, 3}, kUp), {1, 0, 3}));
  // The vector projected on need not be normalised: the dot product 4 over its squared length 4
  // gives a factor of 1.
  EXPECT_TRUE(Near(Vector3::Project({1, 2, 3}, {0, 2, 0}), {0, 2, 0}));
  // Reflection subtracts twice the part along the normal: y goes from -1 to -1 + 2 = 1.
  EXPECT_TRUE(Near(Vector3::Reflect({1, -1, 0}, kUp), {1, 1, 0}));
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 0, 10}, 2), {0, 0, 2}));
  EXPECT_TRUE(Near(Vector3::Scale({1, 2, 3}, {2, 2, 2}), {2, 4, 6}));
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
}

}  // namespace
}  // namespace fl::test
