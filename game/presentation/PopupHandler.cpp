/*
 * Fills in and switches one dialog: texts go to labels, actions to the buttons' click events, and
 * visibility to the scene objects. The small helpers test each reference first, so a template that
 * lacks a label or a button still works. SetupPopup only prepares the dialog; ShowPopup has to
 * follow to put it on screen.
 */
#include "game/presentation/PopupHandler.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/ui/RectPlacement.h"

namespace fl {

namespace {

void Write(const Ref<Text>& label, const std::string& text) {
  if (label) label->text = text;
}

// An empty std::function throws when it is called, so an empty action is never attached and the
// button's press stays harmless.
void AddAction(const Ref<Button>& button, PopupAction action) {
  if (button && action) button->onClick.AddListener(std::move(action));
}

void SetButtonActive(const Ref<Button>& button, bool active) {
  if (button) button->sceneObject().SetActive(active);
}

// The buttons are anchored at the dialog's horizontal middle, so x = 0 is
// the centre; the vertical place is kept.
void Centre(const Ref<Button>& button) {
  if (!button) return;
  // A button without a RectPlacement stays where it is.
  if (auto* place = button->GetComponent<RectPlacement>()) place->anchoredPosition.x = 0;
}

}  // namespace

// The methods that take a PopupAction are not registered here, so reflection does not offer them.
void PopupHandler::Reflect(Reflector<PopupHandler>& r) {
  r.Field("headingTxt", &PopupHandler::headingTxt);
  r.Field("msgTxt", &PopupHandler::msgTxt);
  r.Field("positiveBtn", &PopupHandler::positiveBtn);
  r.Field("positiveBtnTxt", &PopupHandler::positiveBtnTxt);
  r.Field("negativeBtn", &PopupHandler::negativeBtn);
  r.Field("negativeBtnTxt", &PopupHandler::negativeBtnTxt);
  r.Field("closeBtn", &PopupHandler::closeBtn);
  r.Method("SetHeading", &PopupHandler::SetHeading);
  r.Method("SetMessage", &PopupHandler::SetMessage);
  r.Method("SetPositiveBtnTxt", &PopupHandler::SetPositiveBtnTxt);
  r.Method("SetNegativeBtnTxt", &PopupHandler::SetNegativeBtnTxt);
  r.Method("HidePositiveBtn", &PopupHandler::HidePositiveBtn);
  r.Method("HideNegativeBtn", &PopupHandler::HideNegativeBtn);
  r.Method("HideCloseBtn", &PopupHandler::HideCloseBtn);
  r.Method("ShowPositiveBtn", &PopupHandler::ShowPositiveBtn);
  r.Method("ShowNegativeBtn", &PopupHandler::ShowNegativeBtn);
  r.Method("ShowCloseBtn", &PopupHandler::ShowCloseBtn);
  r.Method("ResetBtnActions", &PopupHandler::ResetBtnActions);
  r.Method("ShowPopup", &PopupHandler::ShowPopup);
  r.Method("HidePopup", &PopupHandler::HidePopup);
  r.Method("SetPopupVisibility", &PopupHandler::SetPopupVisibility);
  r.Method("DestroyPopup", &PopupHandler::DestroyPopup);
}

// Actions are added to those already attached, so reusing a dialog needs ResetBtnActions first, or
// the earlier actions run as well. A button hidden by an earlier set-up is not shown again, and
// the close button is not touched.
void PopupHandler::SetupPopup(const std::string& heading, const std::string& msg, PopupAction positiveAction,
                              PopupAction negativeAction) {
  SetHeading(heading);
  SetMessage(msg);
  if (positiveAction) SetPositiveBtnAction(std::move(positiveAction));
  else HidePositiveBtn();
  if (negativeAction) SetNegativeBtnAction(std::move(negativeAction));
  else HideNegativeBtn();
}

void PopupHandler::SetHeading(const std::string& heading) { Write(headingTxt, heading); }
void PopupHandler::SetMessage(const std::string& msg) { Write(msgTxt, msg); }
void PopupHandler::SetPositiveBtnTxt(const std::string& txt) { Write(positiveBtnTxt, txt); }
void PopupHandler::SetNegativeBtnTxt(const std::string& txt) { Write(negativeBtnTxt, txt); }

void PopupHandler::SetPositiveBtnAction(PopupAction action) { AddAction(positiveBtn, std::move(action)); }
void PopupHandler::SetNegativeBtnAction(PopupAction action) { AddAction(negativeBtn, std::move(action)); }
void PopupHandler::SetCloseBtnAction(PopupAction action) { AddAction(closeBtn, std::move(action)); }

// The other button is centred even if it is hidden itself, so with both hidden each one rests at x
// = 0.
void PopupHandler::HidePositiveBtn() {
  SetButtonActive(positiveBtn, false);
  Centre(negativeBtn);
}

void PopupHandler::HideNegativeBtn() {
  SetButtonActive(negativeBtn, false);
  Centre(positiveBtn);
}

// The close button is not one of the side-by-side pair, so nothing is centred.
void PopupHandler::HideCloseBtn() { SetButtonActive(closeBtn, false); }
void PopupHandler::ShowPositiveBtn() { SetButtonActive(positiveBtn, true); }
void PopupHandler::ShowNegativeBtn() { SetButtonActive(negativeBtn, true); }
void PopupHandler::ShowCloseBtn() { SetButtonActive(closeBtn, true); }

void PopupHandler::ResetBtnActions() {
  // The list holds pointers to the members, so the buttons' references are walked without copying
  // them.
  for (const Ref<Button>* b : {&positiveBtn, &negativeBtn, &closeBtn})
    if (*b) (*b)->onClick.RemoveAllListeners();
}

// The flag is kept by hand beside the object's active state, and PopupManager reads it to tell
// whether a dialog is up. Switching the object directly would leave the flag out of step.
void PopupHandler::ShowPopup() {
  sceneObject().SetActive(true);
  isVisible = true;
}

void PopupHandler::HidePopup() {
  sceneObject().SetActive(false);
  isVisible = false;
}

void PopupHandler::SetPopupVisibility(bool visible) {
  if (visible) ShowPopup();
  else HidePopup();
}

// Removes the whole dialog object, not just this component.
void PopupHandler::DestroyPopup() { Destroy(&sceneObject()); }

FL_REGISTER_COMPONENT(PopupHandler)

}  // namespace fl
