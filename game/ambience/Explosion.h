#pragma once
#include "platform/engine/ReflectionFwd.h"

namespace fl {

// On a pooled explosion effect: each activation lasts lifeTime seconds of
// game time, after which the effect deactivates itself and so returns to
// its pool.
class Explosion : public Component {
 public:
  float lifeTime = 3.0f;

  static void Reflect(Reflector<Explosion>& r);

  // Deactivates the effect's object; nothing is destroyed.
  void Destroy();

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace fl
