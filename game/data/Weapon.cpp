/*
 * Registers the Weapon asset type, whose fields and limits its header declares.
 */
#include "game/data/Weapon.h"

#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl {

FL_REGISTER_ASSET(Weapon)

}  // namespace fl
