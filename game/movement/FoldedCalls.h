#pragma once

namespace fl {

// Calls to move on that come while a movement is still under way. They fold
// into the running movement instead of starting a second one beside it: two
// movements side by side would both count each arrival and skip points. The
// running movement takes them one at a time at its stops, each after the
// delay of the latest call.
class FoldedCalls {
 public:
  // True when a movement is under way and the call was folded into it.
  bool Fold(float delay) {
    if (running_ == 0) return false;
    ++folded_;
    delay_ = delay;
    return true;
  }
  void Began() { ++running_; }
  // With no movement left, nothing is there to take the folded calls.
  void Ended() {
    if (running_ > 0) --running_;
    if (running_ == 0) folded_ = 0;
  }
  // At a stop: takes one folded call and gives the delay to wait before going on.
  bool Take(float* delay) {
    if (folded_ == 0) return false;
    --folded_;
    *delay = delay_;
    return true;
  }
  // The engine has ended every movement (its object was switched off).
  void Clear() {
    running_ = 0;
    folded_ = 0;
  }

 private:
  int running_ = 0;
  int folded_ = 0;
  float delay_ = 0.0f;
};

}  // namespace fl
