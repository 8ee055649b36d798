#pragma once
// The view on the loading overlay's template: where the tip is written.
#include <string>

#include "platform/engine/ReflectionFwd.h"
#include "platform/ui/Text.h"

namespace fl {

class LoadingScreen : public Component {
 public:
  Ref<Text> tipsTxt;

  static void Reflect(Reflector<LoadingScreen>& r);

  void SetTipsTxt(const std::string& txt);
};

}  // namespace fl
