#include "game/hud/WeaponPresenter.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

namespace fl {

void WeaponPresenter::Reflect(Reflector<WeaponPresenter>& r) {
  r.Field("rotationSpeed", &WeaponPresenter::rotationSpeed);
}

void WeaponPresenter::onUpdate() {
  // A turn about the object's own down axis is a negative turn about its up.
  transform().Rotate(Vector3(0.0f, -rotationSpeed * Time::unscaledDeltaTime(), 0.0f));
}

FL_REGISTER_COMPONENT(WeaponPresenter)

}  // namespace fl
