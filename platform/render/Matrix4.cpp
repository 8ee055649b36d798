/*
 * Builds, combines, applies and inverts matrices that act on column vectors, so in A * B the
 * right-hand B reaches a point first. InverseRigid undoes a placement by way of TRS, and
 * Perspective puts view depth into w, which MultiplyPoint then divides by. The builders start from
 * the identity a default Matrix4 holds and rely on it for the cells they leave alone.
 */
#include "platform/render/Matrix4.h"

#include <cmath>

namespace fl {

Matrix4 Matrix4::operator*(const Matrix4& o) const {
  Matrix4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, c);
      r.At(row, c) = s;
    }
  return r;
}

Vector3 Matrix4::MultiplyPoint(Vector3 p) const {
  float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
  float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
  float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
  float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
  // Under a perspective matrix w is 0 for a point level with the eye. The small positive value
  // avoids dividing by zero, and it also replaces a tiny negative w.
  if (std::fabs(w) < 1e-12f) w = 1e-12f;
  return {x / w, y / w, z / w};
}

Vector3 Matrix4::MultiplyPoint3x4(Vector3 p) const {
  return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
          At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
          At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

Vector3 Matrix4::MultiplyVector(Vector3 v) const {
  // Column 3 is left out, so translation does not touch a direction; scale does, and the result is
  // not normalised.
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Matrix4 Matrix4::TRS(Vector3 p, Quaternion q, Vector3 s) {
  // The columns are the rotated axes, each stretched by its own factor, so scale acts along the
  // object's axes before the rotation.
  Vector3 xa = q * Vector3{1, 0, 0}, ya = q * Vector3{0, 1, 0}, za = q * Vector3{0, 0, 1};
  Matrix4 r;
  r.At(0, 0) = xa.x * s.x; r.At(1, 0) = xa.y * s.x; r.At(2, 0) = xa.z * s.x;
  r.At(0, 1) = ya.x * s.y; r.At(1, 1) = ya.y * s.y; r.At(2, 1) = ya.z * s.y;
  r.At(0, 2) = za.x * s.z; r.At(1, 2) = za.y * s.z; r.At(2, 2) = za.z * s.z;
  r.At(0, 3) = p.x; r.At(1, 3) = p.y; r.At(2, 3) = p.z;
  return r;
}

Matrix4 Matrix4::Perspective(float fov, float aspect, float n, float f) {
  float t = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
  Matrix4 r;
  // A zero-width screen makes ScreenAspect 0, which is treated here as an aspect of 1.
  r.At(0, 0) = t / (aspect > 1e-6f ? aspect : 1.0f);
  r.At(1, 1) = t;
  // With n = 1 and f = 3 the two depth terms are 2 and -3: z = 1 gives -1 / 1 = -1 and z = 3 gives
  // 3 / 3 = 1. The planes must differ.
  r.At(2, 2) = (f + n) / (f - n);
  r.At(2, 3) = -2.0f * f * n / (f - n);
  r.At(3, 2) = 1.0f;
  r.At(3, 3) = 0.0f;
  return r;
}

Matrix4 Matrix4::Ortho(float l, float rt, float b, float t, float n, float f) {
  Matrix4 r;
  r.At(0, 0) = 2.0f / (rt - l);
  r.At(1, 1) = 2.0f / (t - b);
  // Depth runs along -Z here, unlike in Perspective: z = -n lands on -1 and z = -f on 1.
  r.At(2, 2) = -2.0f / (f - n);
  r.At(0, 3) = -(rt + l) / (rt - l);
  r.At(1, 3) = -(t + b) / (t - b);
  r.At(2, 3) = -(f + n) / (f - n);
  return r;
}

Matrix4 Matrix4::InverseRigid(Vector3 p, Quaternion q) {
  Quaternion inv = Quaternion::Inverse(q.Normalized());
  // Undoing x = R * v + p gives v = R' * x - R' * p, with R' the inverse rotation, so the position
  // has to be rotated as well as negated.
  Vector3 t = inv * (-p);
  return TRS(t, inv, Vector3::One());
}

Matrix4 Matrix4::Inverse() const {
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The entries of inv are cofactors already transposed, so its first row times this matrix's
  // first column is the determinant.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4 r;
  // Returns the untouched identity. The limit is absolute, so a uniform scale of 1e-7, with
  // determinant 1e-21, already counts as singular.
  if (std::fabs(det) < 1e-20f) return r;
  float id = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * id;
  return r;
}

}  // namespace fl
