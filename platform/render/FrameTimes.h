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
  double TotalSeconds() const;
  // "frame p50 7.900 ms p99 14.200 ms max 21.000 ms": to the microsecond,
  // since a headless frame takes tens of them.
  std::string Report() const;

 private:
  std::vector<double> samples_;
};

}  // namespace fl
