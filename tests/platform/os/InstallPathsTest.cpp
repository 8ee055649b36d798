/*
 * Tests how the program finds its assets and window module from the path of its own executable.
 * MakePrefix lays out small install trees in a TempDir for the assets cases, while the module
 * cases compare plain paths. An empty executable path stands for an unknown one and has its own
 * fallback in both lookups.
 */
#include "platform/os/InstallPaths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// A prefix as cmake --install leaves it: bin/forwardline, and the assets
// with their build list under share/forwardline (when `withBuildList`).
fs::path MakePrefix(const fs::path& prefix, bool withBuildList) {
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "forwardline");
  std::ofstream(prefix / "bin" / "forwardline") << "";
  // The build list is what marks a folder as the assets; the half prefix lacks it and must be
  // passed over.
  if (withBuildList) std::ofstream(prefix / "share" / "forwardline" / "build.json") << "{}";
  return prefix / "bin" / "forwardline";
}

TEST(InstallPaths, AssetsFolderIsTheOptionThenTheInstalledCopyThenTheSourceTree) {
  test::TempDir dir;
  const fs::path installed = MakePrefix(dir.Path() / "usr", true);
  const fs::path half = MakePrefix(dir.Path() / "half", false);
  struct Case {
    const char* what;
    std::optional<fs::path> option;
    fs::path executable;
    fs::path expected;
  } cases[] = {
      {"the option wins over an installed copy", fs::path("/srv/mod"), installed, "/srv/mod"},
      {"installed: share/forwardline beside bin", std::nullopt, installed, dir.Path() / "usr/share/forwardline"},
      {"a folder without the build list is not the assets", std::nullopt, half, FL_ASSETS_DIR},
      {"the build tree: the source tree's assets", std::nullopt, dir.Path() / "build" / "forwardline", FL_ASSETS_DIR},
      {"no known executable: the source tree's assets", std::nullopt, fs::path(), FL_ASSETS_DIR},
  };
  // FL_ASSETS_DIR, the source tree's folder, is the last resort when neither an option nor an
  // installed copy applies.
  for (const auto& c : cases) EXPECT_EQ(ResolveAssetsFolder(c.option, c.executable), c.expected) << c.what;
}

TEST(InstallPaths, WindowModuleIsLookedForBesideTheExecutableThenInTheInstalledFolder) {
  // The expected vector is in parentheses because the preprocessor would otherwise split the
  // macro's arguments at the comma inside the braces.
  EXPECT_EQ(WindowModulePlaces("/opt/fl/bin/forwardline", "window.so"),
            (std::vector<fs::path>{"/opt/fl/bin/window.so", "/opt/fl/lib/forwardline/window.so"}));
  EXPECT_EQ(WindowModulePlaces(fs::path(), "window.so"), std::vector<fs::path>{"window.so"});
}

TEST(InstallPaths, RunningExecutableIsThisTestProgram) {
  const fs::path exe = RunningExecutable();
  ASSERT_TRUE(exe.is_absolute());
  // Tied to the name of the test binary, so renaming that means changing this string.
  EXPECT_EQ(exe.filename(), "test_platform_os");
}

}  // namespace
}  // namespace fl
