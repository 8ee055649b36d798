#pragma once
// The collision layers of the kit's bodies. Soldiers walk through each other
// and shots leave the shooter's own body out, so each body kind has a layer
// of its own that queries mask out.
#include "platform/physics/Physics.h"

namespace fl::Layers {
// The player's body capsule.
inline constexpr int Player = 8;
// Soldier bodies and their head zones.
inline constexpr int Soldier = 9;
}  // namespace fl::Layers
