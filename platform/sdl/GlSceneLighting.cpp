/*
 * Boils the enabled lights and the render settings down to one flat value for a camera. A single
 * pass over the lights picks the sun and keeps the heaviest point lights in a small sorted array;
 * a second loop packs those into the float arrays that PointPosition(), PointRange() and
 * PointColor() index. The defaults are written first, so a scene without lights still gets a
 * usable result.
 */
#include "platform/sdl/GlSceneLighting.h"

#include <algorithm>

#include "platform/engine/EnabledComponents.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/RenderSettings.h"

namespace fl {

SceneLighting SceneLighting::Gather(const Camera& camera) {
  SceneLighting l;
  const RenderSettings& rs = RenderSettings::Active();
  l.camPos = camera.transform().position();
  l.sunDir = Vector3{0.35f, -0.8f, 0.45f}.Normalized();
  l.sunColor = {0.8f, 0.78f, 0.72f, 1};
  l.ambient = rs.ambientColor;
  l.ground = rs.groundColor * 0.6f;
  l.fogColor = rs.fogColor;
  l.fogDensitySq = rs.fog ? rs.fogDensity * rs.fogDensity : 0.0f;

  struct Candidate {
    const Light* light;
    float weight;
  };
  Candidate best[kMaxPointLights];
  int count = 0;
  // Below zero, so that a directional light of intensity 0 still replaces the default sun; on a
  // tie the first one found stays.
  float sunIntensity = -1;
  for (const Light* light : Enabled<Light>()) {
    if (light->lightType == LightType::Directional) {
      if (light->intensity > sunIntensity) {
        sunIntensity = light->intensity;
        l.sunDir = light->transform().forward();
        l.sunColor = light->color * light->intensity;
      }
      continue;
    }
    if (light->intensity <= 0 || light->range <= 0) continue;
    // Brightness near the view: a far light lights little of what is seen.
    const float d = std::max(0.0f, Vector3::Distance(light->transform().position(), l.camPos) - light->range);
    // Intensity 2 and range 10 at 30 units from the camera give d = 20 and a weight of 2 / (1 + 4)
    // = 0.4; within its range a light weighs its full intensity.
    const float weight = light->intensity / (1.0f + d * d * 0.01f);
    // Kept sorted, brightest first; the ninth and later fall off the end.
    int at = count;
    while (at > 0 && best[at - 1].weight < weight) --at;
    if (at >= kMaxPointLights) continue;
    if (count < kMaxPointLights) ++count;
    // With weights 5, 3, 1 and a new 4, `at` is 1 and the 3 and 1 move up a place. Once the array
    // is full, count stays put and the last entry is overwritten.
    for (int i = count - 1; i > at; --i) best[i] = best[i - 1];
    best[at] = {light, weight};
  }
  l.pointCount = count;
  for (int i = 0; i < count; ++i) {
    const Light& light = *best[i].light;
    const Vector3 p = light.transform().position();
    const Color c = light.color * light.intensity;
    l.pointPosRange[i * 4] = p.x;
    l.pointPosRange[i * 4 + 1] = p.y;
    l.pointPosRange[i * 4 + 2] = p.z;
    l.pointPosRange[i * 4 + 3] = light.range;
    l.pointColor[i * 3] = c.r;
    l.pointColor[i * 3 + 1] = c.g;
    l.pointColor[i * 3 + 2] = c.b;
  }
  return l;
}

}  // namespace fl
