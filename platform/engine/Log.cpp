/*
 * Passes each message to one sink shared by the whole process, stderr until SetLogSink puts in
 * another.
 */
#include "platform/engine/Log.h"

#include <cstdio>
#include <utility>

namespace fl {
namespace {

void StderrSink(LogLevel level, std::string_view message) {
  const char* tag = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  // A string_view need not end in a zero, so its length goes in as the precision.
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(message.size()), message.data());
}

LogSink& Sink() {
  static LogSink sink = StderrSink;
  return sink;
}

}  // namespace

LogSink SetLogSink(LogSink sink) {
  // An empty std::function throws when called, so an empty sink means stderr again.
  if (!sink) sink = StderrSink;
  return std::exchange(Sink(), std::move(sink));
}

void Log(LogLevel level, std::string_view message) { Sink()(level, message); }

}  // namespace fl
