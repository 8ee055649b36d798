#pragma once
#include <cstdint>

namespace fl {

// Frame timing of the running engine. Game time is real time scaled by
// timeScale; at a time scale of 0 game time stands still (and so do fixed
// steps and game-time waits) while real time goes on.
class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static double time();
  static double unscaledTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float fixedDeltaTime();
  // Set while the platform holds the application (a full-screen ad covers
  // it): game time stands still, fixed steps and game-time waits with it,
  // whatever the time scale, which is left as it is for when the hold ends.
  static bool held();
  static void SetHeld(bool held);
  static uint64_t frameCount();
  // Longest game-time step of one frame.
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;
  static constexpr float kFixedDeltaTime = 0.02f;
};

}  // namespace fl
