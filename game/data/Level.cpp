#include "game/data/Level.h"

namespace fl {

FL_REGISTER_ASSET(Level)

}  // namespace fl
