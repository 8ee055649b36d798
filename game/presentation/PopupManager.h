#pragma once
// The one modal dialog of the game. At most one dialog exists at a time:
// each ShowPopup destroys the previous copy and makes a fresh one from the
// template, so button positions, visibility and callbacks never carry over.
// Copies belong to the scene that is active when they are made.
#include <memory>
#include <string>

#include "game/presentation/PopupHandler.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/Singleton.h"

namespace fl {

class ObjectTemplate;

class PopupManager : public Component, public Singleton<PopupManager> {
 public:
  std::shared_ptr<ObjectTemplate> popupTemplate;

  Ref<SceneObject> popup;
  Ref<PopupHandler> popupHandler;

  static void Reflect(Reflector<PopupManager>& r);

  // An empty action hides its button. Button callbacks run whatever the time
  // scale: a dialog shown over a frozen game still answers.
  void ShowPopup(const std::string& heading, const std::string& msg, const std::string& positiveBtnTxt,
                 const std::string& negativeBtnTxt, PopupAction positiveBtnAction, PopupAction negativeBtnAction,
                 PopupAction closeBtnAction);
  void HidePopup();
  bool IsPopupVisible() const;

 protected:
  void onCreate() override;
  void onDestroy() override;
};

}  // namespace fl
