#pragma once
#include <string>
#include <vector>

namespace fl {

// Frame lengths of a run, for the timing report.
class FrameTimes {
 public:
  void Add(double seconds) { samples_.push_back(seconds); }
  size_t count() const { return samples_.size(); }
  // Milliseconds at the given fraction (0.5 median, 0.99, 1 the longest).
  double PercentileMs(double fraction) const;
  // "frames 600  p50 7.9 ms  p99 14.2 ms  max 21.0 ms"
  std::string Report() const;

 private:
  std::vector<double> samples_;
};

}  // namespace fl
