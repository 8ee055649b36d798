/*
 * Leads from a head's object up to its soldier's damage component, searched afresh on each call.
 */
#include "platform/kit/HeadZone.h"

#include "platform/engine/Reflection.h"
#include "platform/kit/SoldierDamage.h"

namespace fl {

SoldierDamage* HeadZone::owner() const { return sceneObject().GetComponentInParent<SoldierDamage>(); }

void HeadZone::Reflect(Reflector<HeadZone>&) {}

FL_REGISTER_COMPONENT(HeadZone)

}  // namespace fl
