#pragma once
// The view on the dialog template: a heading, a message and up to three
// buttons. Pressing a button only runs what was attached to it; closing the
// dialog is the caller's business.
#include <functional>
#include <string>

#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace fl {

using PopupAction = std::function<void()>;

class PopupHandler : public Component {
 public:
  // Scene settings of the template.
  Ref<Text> headingTxt;
  Ref<Text> msgTxt;
  Ref<Button> positiveBtn;
  Ref<Text> positiveBtnTxt;
  Ref<Button> negativeBtn;
  Ref<Text> negativeBtnTxt;
  Ref<Button> closeBtn;

  bool isVisible = false;

  static void Reflect(Reflector<PopupHandler>& r);

  bool IsVisible() const { return isVisible; }

  // Heading, message and the two actions; an absent action hides its button.
  void SetupPopup(const std::string& heading, const std::string& msg, PopupAction positiveAction,
                  PopupAction negativeAction);
  void SetHeading(const std::string& heading);
  void SetMessage(const std::string& msg);
  void SetPositiveBtnTxt(const std::string& txt);
  void SetNegativeBtnTxt(const std::string& txt);
  // Each adds to the button's click callbacks; earlier ones stay.
  void SetPositiveBtnAction(PopupAction action);
  void SetNegativeBtnAction(PopupAction action);
  void SetCloseBtnAction(PopupAction action);

  // Hiding one of the side-by-side buttons moves the other to the middle.
  void HidePositiveBtn();
  void HideNegativeBtn();
  void HideCloseBtn();
  // Nothing is moved back.
  void ShowPositiveBtn();
  void ShowNegativeBtn();
  void ShowCloseBtn();
  void ResetBtnActions();

  void ShowPopup();
  void HidePopup();
  void SetPopupVisibility(bool visible);
  void DestroyPopup();
};

}  // namespace fl
