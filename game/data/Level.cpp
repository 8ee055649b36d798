/*
 * Registers Level as an asset type; the header reflects its fields.
 */
#include "game/data/Level.h"

#include "platform/engine/Reflection.h"

namespace fl {

FL_REGISTER_ASSET(Level)

}  // namespace fl
