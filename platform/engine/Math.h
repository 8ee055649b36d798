/*
 * Supplies small value types for vectors, rotations and colours, and the scalar helpers they
 * share. The plain Lerp functions bound t with Clamp01, while the Unclamped forms let it run past
 * the ends. Short operations are inline here and the longer ones are defined in Math.cpp.
 * Rotations are meant to be unit quaternions: products are not normalised again, so code that
 * chains many of them has to call Normalize itself.
 */
#pragma once
// Vectors, rotations and colours with the conventions the game's algorithms
// assume: Y up, +Z forward, +X right, left-handed, angles in degrees, Euler
// angles applied z, then x, then y.
#include <algorithm>
#include <cmath>
#include <limits>

namespace fl {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
inline constexpr float Epsilon = 1e-6f;

// A NaN fails both tests and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Equal ends would divide by 0, so they give 0. The ends may run downwards: InverseLerp(10, 0, 4)
// is 0.6.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }
inline float MoveTowards(float current, float target, float maxDelta) {
  // Returns target itself once within reach, so repeated steps end exactly on it: 2 towards 5 by 2
  // gives 4, then 5.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
// t wrapped into [0, length).
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
// Signed shortest difference from `current` to `target`, in (-180, 180].
inline float DeltaAngle(float current, float target) {
  // From 350 to 10 the difference of -340 wraps to 20; from 10 to 350 it is 340, which becomes -20
  // below.
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
  float d = DeltaAngle(current, target);
  // Arriving returns target as given. Before that the result runs on from current without
  // wrapping: 350 towards 20 by 15 gives 365.
  if (-maxDelta < d && d < maxDelta) return target;
  return MoveTowards(current, current + d, maxDelta);
}
// The result is not wrapped either: 350 to 10 at t = 0.5 gives 360.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
inline bool Approximately(float a, float b) {
  // The tolerance grows with the larger value, 0.001 at 1000, and does not fall below 1e-6, so
  // that values around 0 can still match.
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
// Zero counts as positive, so multiplying by the sign does not wipe out a value.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
// To the nearest integer, a value exactly halfway going to the even neighbour.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
// Ties go as in RoundToInt: 2.5 gives 2 and 3.5 gives 4. The result stays a float, so there is no
// int range to overflow.
inline float Round(float v) { return std::nearbyint(v); }
// floor comes before the cast, which alone cuts towards 0: -1.5 gives -2, not -1.
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
// t bounced between 0 and length.
inline float PingPong(float t, float length) { return length - std::fabs(Repeat(t, length * 2.0f) - length); }
// Smooth Hermite blend from a to b, t clamped to [0, 1].
inline float SmoothStep(float a, float b, float t) {
  t = Clamp01(t);
  // Flat at both ends and steepest in the middle: 0.25 becomes 0.0625 * 2.5, about 0.156, while
  // 0.5 stays 0.5.
  t = t * t * (3.0f - 2.0f * t);
  return a + (b - a) * t;
}
}  // namespace Mathf

struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  Vector2 operator-() const { return {-x, -y}; }
  Vector2 operator*(float s) const { return {x * s, y * s}; }
  Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Compares the components exactly, so two results computed in different ways may differ in the
  // last bit; compare a distance with a limit instead.
  bool operator==(const Vector2&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y); }
  // Saves the square root when lengths are only compared; the limit must then be squared too.
  float SqrMagnitude() const { return x * x + y * y; }
  Vector2 Normalized() const {
    float m = Magnitude();
    // A vector this short has no dependable direction, so the result is zero and callers cannot
    // count on length 1.
    return m > 1e-5f ? *this / m : Vector2{};
  }
  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
  static Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDelta);
};
inline Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vector3 operator-() const { return {-x, -y, -z}; }
  Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const Vector3&) const = default;
  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  float SqrMagnitude() const { return x * x + y * y + z * z; }
  Vector3 Normalized() const {
    float m = Magnitude();
    // AngleAxis and LookRotation test for this exact zero and fall back to the identity.
    return m > 1e-5f ? *this / m : Vector3{};
  }

  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Up() { return {0, 1, 0}; }
  static constexpr Vector3 Down() { return {0, -1, 0}; }
  static constexpr Vector3 Right() { return {1, 0, 0}; }
  static constexpr Vector3 Left() { return {-1, 0, 0}; }
  static constexpr Vector3 Forward() { return {0, 0, 1}; }
  static constexpr Vector3 Back() { return {0, 0, -1}; }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order sets the sign: Cross(Up, Forward) is Right, and Cross(Forward, Up) is Left.
  // LookRotation builds its right axis on this.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { t = Mathf::Clamp01(t); return a + (b - a) * t; }
  // t = 1.5 lands half the distance beyond b, and a negative t lands behind a.
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
  // Unsigned angle between two directions, in degrees.
  static float Angle(Vector3 from, Vector3 to);
  // Angle from `from` to `to` around `axis`, signed by the side of the axis.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 normal);
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  // normal must have length 1, as nothing here divides by it: (1, -1, 0) reflected off Up gives
  // (1, 1, 0).
  static Vector3 Reflect(Vector3 direction, Vector3 normal) { return direction - normal * (2.0f * Dot(direction, normal)); }
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  // Taken per component, so the result can be neither input: the Min of (1, 5, 0) and (3, 2, 0) is
  // (1, 2, 0).
  static Vector3 Min(Vector3 a, Vector3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
  static Vector3 Max(Vector3 a, Vector3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Quaternion {
  // x, y and z hold the axis times the sine of half the angle, and w the cosine of that half, so
  // the default is no rotation.
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  bool operator==(const Quaternion&) const = default;

  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
  static Quaternion AngleAxis(float degrees, Vector3 axis);
  // Rotation by z degrees about Z, then x about X, then y about Y.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
  // The rotation whose forward (+Z) is `forward` and whose up lies towards `up`.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());
  // The shortest turn from one direction to the other; the lengths of the two vectors do not
  // matter.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);
  // This is the conjugate, which equals the inverse only at unit length.
  static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
  // For unit quaternions this is the cosine of half the angle between them. A negative value means
  // one must be negated for a blend to go the short way.
  static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  // Angle in degrees between two rotations.
  static float Angle(Quaternion a, Quaternion b);
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
  // Normalised linear blend, taking the short way round.
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegrees);
  // Inline: transforms, turns and blends normalise several hundred
  // thousand times in a level, and a call costs a fifth of the work.
  static Quaternion Normalize(Quaternion q) {
    float m = std::sqrt(Dot(q, q));
    // With almost no length there is nothing to scale up, and the identity avoids a division by 0.
    if (m < 1e-12f) return Identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
  }

  // Euler angles in [0, 360) that Euler() turns back into this rotation.
  Vector3 EulerAngles() const;
  Quaternion Normalized() const { return Normalize(*this); }

  // a * b turns by b first and then by a, so swapping the operands gives a different rotation in
  // general.
  Quaternion operator*(Quaternion r) const {
    return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y + y * r.w + z * r.x - x * r.z,
            w * r.z + z * r.w + x * r.y - y * r.x, w * r.w - x * r.x - y * r.y - z * r.z};
  }
  // Needs a unit quaternion: the formula leaves out the division by the squared length.
  Vector3 operator*(Vector3 v) const;
};

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
  // Scales alpha too and does not clamp: White() * 0.5f is also half transparent, and a factor
  // above 1 can leave [0, 1].
  Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Yellow() { return {1, 0.92f, 0.016f, 1}; }
  static Color Lerp(Color a, Color b, float t) {
    t = Mathf::Clamp01(t);
    // Colour and alpha blend separately, so White to Clear at 0.5 gives 0.5 in all four: the
    // colour darkens as it fades.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  }
};

}  // namespace fl
