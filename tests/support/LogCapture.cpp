/*
 * Records log messages through a sink bound to the object, so nested captures must end in reverse
 * order.
 */
#include "support/LogCapture.h"

namespace fl::test {

LogCapture::LogCapture() {
  previous_ = SetLogSink([this](LogLevel, std::string_view m) { lines_.emplace_back(m); });
}

LogCapture::~LogCapture() { SetLogSink(previous_); }

bool LogCapture::Contains(const std::string& fragment) const { return Count(fragment) > 0; }

size_t LogCapture::Count(const std::string& fragment) const {
  size_t n = 0;
  // A line with several matches counts once.
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace fl::test
