#include "platform/render/FrameTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fl {

double FrameTimes::PercentileMs(double fraction) const {
  if (samples_.empty()) return 0;
  std::vector<double> s = samples_;
  std::sort(s.begin(), s.end());
  // Nearest rank: the smallest sample with at least `fraction` of them at or below it.
  size_t rank = static_cast<size_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(s.size())));
  return s[std::clamp<size_t>(rank, 1, s.size()) - 1] * 1000.0;
}

double FrameTimes::TotalSeconds() const {
  double total = 0;
  for (double s : samples_) total += s;
  return total;
}

std::string FrameTimes::Report() const {
  char line[160];
  std::snprintf(line, sizeof line, "frame p50 %.3f ms p99 %.3f ms max %.3f ms", PercentileMs(0.5), PercentileMs(0.99),
                PercentileMs(1.0));
  return line;
}

}  // namespace fl
