#include "game/hud/GameUI.h"

namespace fl {

void GameUI::Reflect(Reflector<GameUI>& r) { r.Method("EnableUI", &GameUI::EnableUI); }

void GameUI::EnableUI(bool enable) { sceneObject().SetActive(enable); }

FL_REGISTER_COMPONENT(GameUI)

}  // namespace fl
