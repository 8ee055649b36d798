// One replaceable log sink.
#include <gtest/gtest.h>

#include "platform/engine/Log.h"
#include "TestTypes.h"

namespace fl::test {
namespace {

// Swaps the process-wide log sink and checks that messages reach whichever sink is set at that
// moment. SetLogSink hands back the sink it replaces, so each test keeps that value and sets it
// again before its own lists go out of scope.
TEST(LogTest, TheSinkIsReplacedAndRestored) {
  std::vector<std::pair<LogLevel, std::string>> mine;
  LogSink previous = SetLogSink([&](LogLevel l, std::string_view m) { mine.emplace_back(l, std::string(m)); });
  LogInfo("hello");
  LogWarning("careful");
  LogError("broken");
  std::vector<std::string> other;
  // back is the sink that fills mine, so "again" becomes its fourth entry and "elsewhere" does
  // not.
  LogSink back = SetLogSink([&](LogLevel, std::string_view m) { other.emplace_back(m); });
  LogError("elsewhere");
  SetLogSink(back);  // the first sink again
  LogInfo("again");
  SetLogSink(previous);
  ASSERT_EQ(mine.size(), 4u);
  EXPECT_EQ(mine[0], std::make_pair(LogLevel::Info, std::string("hello")));
  EXPECT_EQ(mine[1], std::make_pair(LogLevel::Warning, std::string("careful")));
  EXPECT_EQ(mine[2], std::make_pair(LogLevel::Error, std::string("broken")));
  EXPECT_EQ(mine[3].second, "again");
  EXPECT_EQ(other, std::vector<std::string>{"elsewhere"});
}

TEST(LogTest, AnEmptySinkFallsBackToTheDefault) {
  LogSink previous = SetLogSink(nullptr);
  LogInfo("to standard error");  // must not throw for want of a sink
  LogSink restored = SetLogSink(previous);
  // With no sink set, the default one stands in, and it is what the next SetLogSink returns.
  EXPECT_TRUE(static_cast<bool>(restored));
}

TEST(LogTest, TheEngineReportsThroughTheSink) {
  Engine engine{FixtureOptions()};
  std::vector<std::string> lines;
  LogSink previous = SetLogSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
  EXPECT_EQ(Resources::Load<TestItem>("Data/Nothing/Here"), nullptr);
  // The same path fails twice, yet one line is expected.
  EXPECT_EQ(Resources::Load<TestItem>("Data/Nothing/Here"), nullptr);
  SetLogSink(previous);
  ASSERT_EQ(lines.size(), 1u) << "a missing asset is reported once";
  EXPECT_NE(lines[0].find("Data/Nothing/Here"), std::string::npos);
}

}  // namespace
}  // namespace fl::test
