#include "game/ambience/FlashLight.h"

#include <algorithm>

#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/render/Light.h"
#include "platform/render/RendererBackend.h"

namespace fl {

void FlashLight::Reflect(Reflector<FlashLight>& r) { r.Field("LightMult", &FlashLight::LightMult); }

void FlashLight::onCreate() {
  if (Light* light = GetComponent<Light>()) intensityTemp = light->intensity;
}

void FlashLight::onEnable() {
  if (Light* light = GetComponent<Light>()) light->intensity = intensityTemp;
}

void FlashLight::onUpdate() {
  // Only a picture shows the fade; a headless run leaves the light as it is.
  if (!RendererBackend::DrawsFrames()) return;
  // A light gives no negative light: the fade ends at dark.
  if (Light* light = GetComponent<Light>())
    light->intensity = std::max(0.0f, light->intensity - LightMult * Time::deltaTime());
}

FL_REGISTER_COMPONENT(FlashLight)

}  // namespace fl
