/*
 * Registers the level catalogue as an asset type for loading.
 */
#include "game/data/LevelsInfo.h"

#include "platform/engine/Reflection.h"

namespace fl {

FL_REGISTER_ASSET(LevelsInfo)

}  // namespace fl
