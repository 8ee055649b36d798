#pragma once
// Spins a displayed weapon model (the shop's showcase) about its own
// downward axis. It runs on real time, so the model keeps turning while the
// game is frozen behind a menu. Nothing refers to it; scenes attach it.
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class WeaponPresenter : public Component {
 public:
  float rotationSpeed = 60.0f;  // degrees per second

  static void Reflect(Reflector<WeaponPresenter>& r);

 protected:
  void onUpdate() override;
};

}  // namespace fl
