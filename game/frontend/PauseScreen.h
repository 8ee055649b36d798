#pragma once
// The pause panel of a level. The heads-up display makes it when the level
// starts and hides it at once; its pause button stops game time and shows
// it. The panel offers resume, restart and home.
//
// The panel also pauses the level when the window loses the focus, as the
// pause button would. It listens for that from its creation to its
// destruction rather than while enabled, because it is hidden (inactive)
// exactly when it has to react.
#include "platform/engine/ReflectionFwd.h"
#include "platform/render/Window.h"

namespace fl {

class PauseScreen : public Component {
 public:
  static void Reflect(Reflector<PauseScreen>& r);

  // Activates or deactivates the panel's own object.
  void SetVisibility(bool visible);

  void ResumeBtn_OnClick();
  void RestartBtn_OnClick();
  void HomeBtn_OnClick();

  // The window lost the focus: pause unless the game is already stopped
  // (paused, a briefing or a result screen up) or the level is on its way out.
  void OnFocusLost(Window* sender, const EventArgs& args);

 protected:
  void onCreate() override;
  // The first showing in a level; later pauses show no ad.
  void onStart() override;
  void onDestroy() override;
};

}  // namespace fl
