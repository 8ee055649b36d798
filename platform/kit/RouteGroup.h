#pragma once
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

// A route: the children of this object, in child order. wayPoints is built
// when the component is created (before any first frame of the scene), so
// a point's index in it equals its sibling index; route movers rely on that.
// Anything a scene file put in the list is replaced.
class RouteGroup : public Component {
 public:
  std::vector<Ref<Transform>> wayPoints;

  // Builds the list again from the children as they are now.
  void Rebuild();

  static void Reflect(Reflector<RouteGroup>& r);

 protected:
  void onCreate() override;
  // A group made in code gets its children after it was created; it takes
  // them before its first frame when it had none then.
  void onStart() override;
};

}  // namespace fl
