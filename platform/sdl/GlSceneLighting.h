#pragma once
// The light of the scene for one frame, gathered once from the enabled
// lights and the render settings and read by every lit pass: the
// primitives (on the CPU and per pixel) and the models, rigid or skinned.
#include "platform/engine/Math.h"

namespace fl {

class Camera;

struct SceneLighting {
  static constexpr int kMaxPointLights = 8;

  Vector3 camPos{};
  Vector3 sunDir{0, -1, 0};  // the way the sunlight travels
  Color sunColor = Color::White();
  Color ambient = Color::Black();
  Color ground = Color::Black();
  Color fogColor = Color::Black();
  float fogDensitySq = 0;
  // The point lights that matter most to this view: bright and near.
  int pointCount = 0;
  float pointPosRange[kMaxPointLights * 4] = {};  // x, y, z, range
  float pointColor[kMaxPointLights * 3] = {};     // colour times intensity

  Vector3 PointPosition(int i) const { return {pointPosRange[i * 4], pointPosRange[i * 4 + 1], pointPosRange[i * 4 + 2]}; }
  float PointRange(int i) const { return pointPosRange[i * 4 + 3]; }
  Color PointColor(int i) const { return {pointColor[i * 3], pointColor[i * 3 + 1], pointColor[i * 3 + 2], 1}; }

  // The brightest directional light is the sun; without one, a default sun.
  static SceneLighting Gather(const Camera& camera);
};

}  // namespace fl
