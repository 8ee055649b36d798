#pragma once
// The mission-failed screen: why the mission failed, and the way home or to a
// retry.
#include <string>

#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/Text.h"

namespace fl {

class LevelFailScreen : public Component {
 public:
  Ref<Text> reasonTxt;

  static void Reflect(Reflector<LevelFailScreen>& r);

  void SetReasonTxt(const std::string& reason);
  void HomeBtn_OnClick();
  void RetryBtn_OnClick();

 protected:
  void onStart() override;
};

}  // namespace fl
