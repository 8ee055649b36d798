/*
 * Waits until a level loader exists, then leaves for the main menu once.
 */
#include "game/frontend/MenuEntry.h"

#include "game/frontend/LevelLoader.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneManager.h"

namespace fl {

void MenuEntry::Reflect(Reflector<MenuEntry>&) {}

void MenuEntry::onUpdate() {
  if (left_) return;
  LevelLoader* loader = LevelLoader::Instance();
  if (!loader) return;
  // Set only after a loader is found, so a frame without one is tried again on the next.
  left_ = true;
  if (PopupManager* popups = PopupManager::Instance(); popups && popups->IsPopupVisible())
    if (SceneObject* dialog = popups->popup.get()) SceneManager::CarryToNextScene(*dialog);
  loader->GoToMainMenu();
}

FL_REGISTER_COMPONENT(MenuEntry)

}  // namespace fl
