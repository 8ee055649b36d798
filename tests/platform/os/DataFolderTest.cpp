/*
 * Tests the two steps of setting up the data folder: choosing its path, then creating it.
 * ResolveDataFolder gets its environment through a lookup function, so the cases use made-up
 * variables and leave the process environment alone. EnsureDataFolder runs on real folders inside
 * a TempDir, where permissions and error texts are checked.
 */
#include "platform/os/DataFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

EnvLookup FakeEnv(std::map<std::string, std::string> vars) {
  // The closure owns the map, so the lookup outlives the call. An absent name gives nullopt while
  // a variable set to "" gives an empty string, which keeps unset and empty apart.
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

struct ResolveCase {
  const char* what;
  std::optional<std::string> option;
  std::map<std::string, std::string> env;
  std::string expected;
};

TEST(DataFolder, ResolvesOptionThenXdgThenHome) {
  const ResolveCase cases[] = {
      {"option wins over everything", "/srv/fl-data", {{"XDG_DATA_HOME", "/x"}, {"HOME", "/home/p"}}, "/srv/fl-data"},
      {"xdg when set", std::nullopt, {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/p"}}, "/x/data/forwardline"},
      {"empty xdg falls back to home", std::nullopt, {{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}},
       "/home/p/.local/share/forwardline"},
      {"relative xdg is ignored", std::nullopt, {{"XDG_DATA_HOME", "rel/data"}, {"HOME", "/home/p"}},
       "/home/p/.local/share/forwardline"},
      {"home when no xdg", std::nullopt, {{"HOME", "/home/p"}}, "/home/p/.local/share/forwardline"},
      {"no home: nothing", std::nullopt, {}, ""},
      {"relative home: nothing", std::nullopt, {{"HOME", "home/p"}}, ""},
      {"empty option: nothing", "", {{"HOME", "/home/p"}}, ""},
  };
  for (const auto& c : cases) {
    // An empty path means no folder was found. An option given as "" also ends there and does not
    // fall back to HOME.
    EXPECT_EQ(ResolveDataFolder(c.option, FakeEnv(c.env)), fs::path(c.expected)) << c.what;
  }
}

TEST(DataFolder, RelativeOptionIsAnchoredToTheWorkingFolder) {
  EXPECT_EQ(ResolveDataFolder(std::string("run/data"), FakeEnv({})), fs::current_path() / "run/data");
}

mode_t Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  // Drops the file type bits: 040700 becomes 0700. If stat fails, st is still zeroed and the
  // result is 0.
  return st.st_mode & 07777;
}

TEST(DataFolder, CreatesMissingFoldersForTheOwnerOnly) {
  test::TempDir dir;
  ::chmod(dir.Path().c_str(), 0755);
  const mode_t oldMask = ::umask(0);  // even a permissive umask must not widen them
  const fs::path folder = dir.Path() / "share" / "forwardline";
  std::string error;
  // The result is kept and asserted later, because a failing ASSERT returns at once and would
  // leave the process-wide umask at 0.
  const bool ok = EnsureDataFolder(folder, &error);
  ::umask(oldMask);
  ASSERT_TRUE(ok) << error;
  // The intermediate folder must be private too, not just the last one.
  EXPECT_EQ(Mode(dir.Path() / "share"), 0700u);
  EXPECT_EQ(Mode(folder), 0700u);
  EXPECT_EQ(Mode(dir.Path()), 0755u) << "an existing folder keeps its permissions";
  // Again on the existing folder: still fine, nothing changes.
  EXPECT_TRUE(EnsureDataFolder(folder, &error)) << error;
  EXPECT_EQ(Mode(folder), 0700u);
}

TEST(DataFolder, ReportsWhatItCannotUse) {
  test::TempDir dir;
  std::ofstream(dir.Path() / "file") << "x";
  struct Case {
    fs::path folder;
    std::string mentions;
  };
  const Case cases[] = {
      {dir.Path() / "file", "not a folder"},
      {dir.Path() / "file" / "below", "not a folder"},
      {fs::path(), "--data-dir"},
  };
  for (const auto& c : cases) {
    // Fresh for each case, so an earlier message cannot satisfy a later check.
    std::string error;
    EXPECT_FALSE(EnsureDataFolder(c.folder, &error)) << c.folder;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  // The error pointer is optional; the failure is still reported by the return value.
  EXPECT_FALSE(EnsureDataFolder(dir.Path() / "file", nullptr));
}

}  // namespace
}  // namespace fl
