// The shipped scripts of tests/scripts, each played headless over the
// shipped game from a fresh data folder with a fixed seed. A script that
// cannot pass yet says so in a line "# pending: <reason>" and is skipped
// with that reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppRun.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

fs::path ScriptsFolder() { return fs::path(FL_TEST_FIXTURES_DIR).parent_path() / "scripts"; }

std::vector<std::string> ShippedScripts() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ScriptsFolder(), ec))
    if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string PendingReason(const std::string& script) {
  const std::string marker = "# pending:";
  for (const std::string& line : test::TextLines(script))
    if (line.rfind(marker, 0) == 0) {
      std::string reason = line.substr(marker.size());
      reason.erase(0, reason.find_first_not_of(' '));
      return reason.empty() ? "pending" : reason;
    }
  return {};
}

class ShippedScriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedScriptTest, PlaysToTheEnd) {
  const fs::path file = ScriptsFolder() / (GetParam() + ".script");
  const std::string pending = PendingReason(test::ReadWholeFile(file));
  if (!pending.empty()) GTEST_SKIP() << pending;
  test::TempDir dir;
  test::AppRun r = test::RunForwardline(
      {"--headless", "--seed", "1", "--data-dir", (dir.Path() / "data").string(), "--script", file.string()},
      dir.Path());
  std::vector<std::string> lines = test::TextLines(r.out);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) {
    EXPECT_EQ(lines.back(), "ok");
  }
  if (r.status != 0) {
    // The end of what the game reported, to see how it got there.
    std::vector<std::string> err = test::TextLines(r.err);
    std::string tail;
    for (size_t i = err.size() > 30 ? err.size() - 30 : 0; i < err.size(); ++i) tail += err[i] + "\n";
    ADD_FAILURE() << "stdout:\n" << r.out << "stderr (end):\n" << tail;
  }
}

TEST(ShippedScriptsTest, FindsTheShippedScripts) { EXPECT_FALSE(ShippedScripts().empty()) << ScriptsFolder(); }

INSTANTIATE_TEST_SUITE_P(Scripts, ShippedScriptTest, ::testing::ValuesIn(ShippedScripts()),
                         [](const ::testing::TestParamInfo<std::string>& script) {
                           std::string name = script.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace fl
