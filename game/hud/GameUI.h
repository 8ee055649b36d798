#pragma once
// The heads-up display of a level, on the scene object named "GameUI". The
// mission switches it off (its whole object) when a result screen comes up.
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class GameUI : public Component {
 public:
  static void Reflect(Reflector<GameUI>& r);

  // Activates or deactivates the HUD's own object; its listeners follow the
  // object's active state.
  void EnableUI(bool enable);
};

}  // namespace fl
