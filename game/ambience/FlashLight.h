#pragma once
#include "platform/engine/ReflectionFwd.h"

namespace fl {

// Fades a light linearly from its authored intensity, anew each time its
// object is activated (each reuse of a pooled effect).
class FlashLight : public Component {
 public:
  float LightMult = 2.0f;  // intensity units per second
  float intensityTemp = 0.0f;

  static void Reflect(Reflector<FlashLight>& r);

 protected:
  void onCreate() override;
  void onEnable() override;
  void onUpdate() override;
};

}  // namespace fl
