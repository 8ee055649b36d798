#include "game/ambience/Explosion.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"

namespace fl {

void Explosion::Reflect(Reflector<Explosion>& r) { r.Field("lifeTime", &Explosion::lifeTime); }

void Explosion::onEnable() { Schedule(&Explosion::Destroy, lifeTime); }

// A member taken back early must not be switched off in its next use by the
// call its previous use scheduled.
void Explosion::onDisable() { CancelScheduled(); }

void Explosion::Destroy() { sceneObject().SetActive(false); }

FL_REGISTER_COMPONENT(Explosion)

}  // namespace fl
