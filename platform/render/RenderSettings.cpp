/*
 * Exposes the scene's look to reflection and finds the settings in force, falling back to shared
 * defaults.
 */
#include "platform/render/RenderSettings.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"

namespace fl {

void RenderSettings::Reflect(Reflector<RenderSettings>& r) {
  r.Field("fog", &RenderSettings::fog);
  r.Field("fogColor", &RenderSettings::fogColor);
  r.Field("fogDensity", &RenderSettings::fogDensity);
  r.Field("skyTopColor", &RenderSettings::skyTopColor);
  r.Field("skyHorizonColor", &RenderSettings::skyHorizonColor);
  r.Field("groundColor", &RenderSettings::groundColor);
  r.Field("ambientColor", &RenderSettings::ambientColor);
}

const RenderSettings& RenderSettings::Active() {
  static const RenderSettings defaults;
  // Looked up on each call, so enabling or disabling a component takes effect at the next one;
  // callers should not keep the reference.
  RenderSettings* first = Enabled<RenderSettings>().first();
  return first ? *first : defaults;
}

FL_REGISTER_COMPONENT(RenderSettings)

}  // namespace fl
