/*
 * Registers the light component and exposes its type, colour, intensity and range to reflection by
 * name.
 */
#include "platform/render/Light.h"

#include "platform/engine/Reflection.h"

namespace fl {

void Light::Reflect(Reflector<Light>& r) {
  r.Field("lightType", &Light::lightType);
  r.Field("color", &Light::color);
  r.Field("intensity", &Light::intensity);
  r.Field("range", &Light::range);
}

FL_REGISTER_COMPONENT(Light)

}  // namespace fl
