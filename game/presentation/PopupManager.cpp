#include "game/presentation/PopupManager.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl {

void PopupManager::Reflect(Reflector<PopupManager>& r) {
  r.Field("popupTemplate", &PopupManager::popupTemplate).Required();
  r.Method("HidePopup", &PopupManager::HidePopup);
}

void PopupManager::onCreate() {
  if (!ClaimInstance(this)) return;
}

void PopupManager::onDestroy() { ReleaseInstance(this); }

void PopupManager::ShowPopup(const std::string& heading, const std::string& msg, const std::string& positiveBtnTxt,
                             const std::string& negativeBtnTxt, PopupAction positiveBtnAction,
                             PopupAction negativeBtnAction, PopupAction closeBtnAction) {
  HidePopup();

  // At the root of the active scene, not under this surviving object: the
  // dialog goes with the scene it was shown in.
  SceneObject* copy = Instantiate(popupTemplate);
  popup = copy;
  popupHandler = copy ? copy->GetComponent<PopupHandler>() : nullptr;
  if (!popupHandler) return;  // left as the template made it, and not visible

  PopupHandler& view = *popupHandler;
  view.SetHeading(heading);
  view.SetMessage(msg);
  // Captions are written for hidden buttons too.
  view.SetPositiveBtnTxt(positiveBtnTxt);
  view.SetNegativeBtnTxt(negativeBtnTxt);
  if (positiveBtnAction) view.SetPositiveBtnAction(std::move(positiveBtnAction));
  else view.HidePositiveBtn();
  if (negativeBtnAction) view.SetNegativeBtnAction(std::move(negativeBtnAction));
  else view.HideNegativeBtn();
  if (closeBtnAction) view.SetCloseBtnAction(std::move(closeBtnAction));
  else view.HideCloseBtn();
  view.ShowPopup();
}

void PopupManager::HidePopup() {
  if (popup) Destroy(popup.get());
}

bool PopupManager::IsPopupVisible() const { return popupHandler && popupHandler->isVisible; }

FL_REGISTER_COMPONENT(PopupManager)

}  // namespace fl
