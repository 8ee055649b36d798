#pragma once

namespace fl {

// Implemented by the component on a dead-body template that plays the fall.
// The soldier's damage component finds it on the fresh copy (by dynamic_cast
// over the copy's components) and tells it, once, how the soldier died.
class DeathAnimReceiver {
 public:
  virtual ~DeathAnimReceiver() = default;
  virtual void SetDeathAnim(bool headshotReceived) = 0;
};

}  // namespace fl
