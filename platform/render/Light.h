#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

enum class LightType { Directional, Point };
FL_NAMED_ENUM_CODEC(LightType, "Directional", "Point")

// A directional light shines along its object's forward (+Z); a point light
// lights what lies within `range` of its object, fading to nothing at the edge.
// The renderer uses the brightest directional light as the sun.
class Light : public Component {
 public:
  LightType lightType = LightType::Point;  // "type" names the component in a scene file
  Color color = Color::White();
  float intensity = 1.0f;
  float range = 10.0f;

  static void Reflect(Reflector<Light>& r);
};

}  // namespace fl
