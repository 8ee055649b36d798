#pragma once
// A diagnostic overlay for any scene: the smoothed frame time in
// milliseconds and the frame rate, in dark blue at the top left, at 2 % of
// the screen height. Nothing calls it.
//
// The average starts from 0, so the first frames read a very high rate that
// falls towards the real one; it follows game time, so a frozen game decays
// it towards 0.
#include <string>

#include "platform/engine/Reflection.h"

namespace fl {

class FPSDisplay : public Component {
 public:
  // Smoothed frame length in seconds (exponential average, factor 0.1).
  float deltaTime = 0.0f;

  static void Reflect(Reflector<FPSDisplay>& r);

  // "33.3 ms (30 fps)" for the current average.
  std::string Label() const;

 protected:
  void onUpdate() override;
  void onGui() override;
};

}  // namespace fl
