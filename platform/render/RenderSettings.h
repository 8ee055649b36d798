#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

// The look of a scene's air and light: fog, the sky's gradient and the
// ambient light. A scene carries at most one; without it the defaults apply.
class RenderSettings : public Component {
 public:
  bool fog = true;
  Color fogColor{0.62f, 0.64f, 0.62f, 1.0f};
  // Exponential-squared fog: visibility = exp(-(density * distance)^2).
  float fogDensity = 0.008f;
  Color skyTopColor{0.30f, 0.45f, 0.68f, 1.0f};
  Color skyHorizonColor{0.70f, 0.72f, 0.70f, 1.0f};
  Color groundColor{0.33f, 0.30f, 0.24f, 1.0f};
  Color ambientColor{0.45f, 0.45f, 0.48f, 1.0f};

  static void Reflect(Reflector<RenderSettings>& r);

  // The settings of the loaded scenes (first one found), or the defaults.
  static const RenderSettings& Active();
};

}  // namespace fl
