#include "game/data/LevelsInfo.h"

namespace fl {

FL_REGISTER_ASSET(LevelsInfo)

}  // namespace fl
