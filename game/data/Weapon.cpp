#include "game/data/Weapon.h"

namespace fl {

FL_REGISTER_ASSET(Weapon)

}  // namespace fl
