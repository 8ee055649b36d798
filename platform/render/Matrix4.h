#pragma once
// A 4x4 matrix for placing things in space and projecting them. Column-major
// (m[column * 4 + row]) so that GL takes it as it stands.
#include "platform/engine/Math.h"

namespace fl {

struct Matrix4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4 Identity() { return {}; }
  float& At(int row, int col) { return m[col * 4 + row]; }
  float At(int row, int col) const { return m[col * 4 + row]; }

  Matrix4 operator*(const Matrix4& o) const;
  Vector3 MultiplyPoint(Vector3 p) const;      // with the perspective divide
  Vector3 MultiplyPoint3x4(Vector3 p) const;   // affine part only
  Vector3 MultiplyVector(Vector3 v) const;

  // Translation, then rotation, then scale applied to a point (T * R * S).
  static Matrix4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
  // Left-handed perspective: camera looks along +Z, depth maps near..far to -1..1.
  static Matrix4 Perspective(float verticalFovDegrees, float aspect, float nearPlane, float farPlane);
  // Pixels with the origin at the bottom left to -1..1.
  static Matrix4 Ortho(float left, float right, float bottom, float top, float nearPlane, float farPlane);
  // Inverse of a rigid placement (rotation + translation, no scale): the view matrix.
  static Matrix4 InverseRigid(Vector3 position, Quaternion rotation);
  // General inverse; the identity when singular.
  Matrix4 Inverse() const;
};

}  // namespace fl
