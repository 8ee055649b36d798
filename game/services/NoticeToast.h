#pragma once
// A short notice in passing, across the upper middle of the screen and over
// everything else: what the platform tells the player without asking
// anything of them ("copied" once a share has put its text on the
// clipboard). One notice at a time, a newer one replacing it. It counts real
// time, so a notice shown over a frozen game (a dialog, the pause panel)
// goes away all the same.
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Singleton.h"

namespace fl {

class NoticeToast : public Component, public Singleton<NoticeToast> {
 public:
  float shownFor = 2.0f;         // seconds
  float heightFraction = 0.07f;  // the box's height, of the screen height
  Color boxColor{0.0f, 0.0f, 0.0f, 0.8f};
  Color textColor = Color::White();

  static void Reflect(Reflector<NoticeToast>& r);

  void Show(const std::string& text);
  bool IsShowing() const { return left_ > 0.0f; }
  const std::string& ShownText() const { return text_; }

 protected:
  void onCreate() override;
  void onDestroy() override;
  void onUpdate() override;
  void onGui() override;

 private:
  std::string text_;
  float left_ = 0.0f;
};

}  // namespace fl
