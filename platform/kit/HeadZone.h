#pragma once
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class SoldierDamage;

// Marks a soldier's head collider (a child of the soldier with its own
// collider). A shot whose ray hits a collider on an object carrying this is
// a headshot: callers check collider.sceneObject().GetComponent<HeadZone>().
class HeadZone : public Component {
 public:
  // The damage component of the soldier this head belongs to (the nearest
  // ancestor that has one), or null.
  SoldierDamage* owner() const;
  static void Reflect(Reflector<HeadZone>& r);
};

}  // namespace fl
