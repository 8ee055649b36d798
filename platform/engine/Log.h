#pragma once
// One replaceable sink for everything the game reports. Tests install their
// own sink to see what was reported; the app writes to stderr.
#include <functional>
#include <string>
#include <string_view>

namespace fl {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Replaces the sink and returns the previous one (so a scope can restore it).
LogSink SetLogSink(LogSink sink);

void Log(LogLevel level, std::string_view message);
inline void LogInfo(std::string_view m) { Log(LogLevel::Info, m); }
inline void LogWarning(std::string_view m) { Log(LogLevel::Warning, m); }
inline void LogError(std::string_view m) { Log(LogLevel::Error, m); }

}  // namespace fl
