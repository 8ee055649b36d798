// Runs the built forwardline executable as a player's machine would, each
// time with a fresh data folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/prefs/PreferenceStore.h"
#include "AppRun.h"
#include "support/TempDir.h"

extern char** environ;

namespace fl {
namespace {

namespace fs = std::filesystem;

using RunResult = test::AppRun;

RunResult RunApp(const std::vector<std::string>& args, const fs::path& scratch) {
  return test::RunForwardline(args, scratch);
}

std::vector<std::string> Lines(const std::string& text) { return test::TextLines(text); }

// The dump as key -> "type<TAB>value", after checking that every line is one
// well-formed entry and that the keys come sorted.
std::map<std::string, std::string> ParseDump(const std::string& out) {
  std::map<std::string, std::string> entries;
  std::string previous;
  for (const std::string& line : Lines(out)) {
    size_t a = line.find('\t');
    size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    EXPECT_TRUE(b != std::string::npos && line.find('\t', b + 1) == std::string::npos) << line;
    if (b == std::string::npos) continue;
    std::string key = line.substr(0, a), type = line.substr(a + 1, b - a - 1);
    EXPECT_TRUE(type == "int" || type == "float" || type == "string") << line;
    EXPECT_LT(previous, key) << "out of order: " << line;
    previous = key;
    entries[key] = line.substr(a + 1);
  }
  return entries;
}

std::string LaunchCount(const RunResult& r) {
  auto entries = ParseDump(r.out);
  auto it = entries.find("LaunchCounter");
  return it == entries.end() ? "<absent>" : it->second;
}

class AppTest : public ::testing::Test {
 protected:
  fs::path Data() const { return dir_.Path() / "data"; }
  RunResult Run(std::vector<std::string> args) { return RunApp(args, dir_.Path()); }
  RunResult RunHeadless(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--headless", "--frames", "120", "--data-dir", Data().string(), "--dump-prefs"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

  test::TempDir dir_;
};

TEST_F(AppTest, EachRunCountsOneLaunch) {
  RunResult first = RunHeadless();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(LaunchCount(first), "int\t1");
  // The data folder is the player's own.
  EXPECT_EQ(fs::status(Data()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(Data() / "prefs.sqlite"));

  RunResult second = RunHeadless();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(LaunchCount(second), "int\t2");
}

TEST_F(AppTest, ACorruptStoreIsSetAsideAndTheGameStartsAfresh) {
  fs::create_directories(Data());
  fs::permissions(Data(), fs::perms::owner_all);
  {
    std::ofstream junk(Data() / "prefs.sqlite", std::ios::binary);
    for (int i = 0; i < 4096; ++i) junk.put(static_cast<char>((i * 131 + 7) & 0xff));
  }
  RunResult r = RunHeadless();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(LaunchCount(r), "int\t1");
  int setAside = 0;
  for (const auto& entry : fs::directory_iterator(Data()))
    if (entry.path().filename().string().rfind("prefs.sqlite.corrupt-", 0) == 0) ++setAside;
  EXPECT_EQ(setAside, 1);
}

TEST_F(AppTest, AFirstLaunchKilledWhileItsStoreSwitchedToWalStartsNextTime) {
  // The pair of files such a launch leaves (tests/fixtures/prefs): a hot
  // rollback journal that a read-only look cannot roll back.
  fs::create_directories(Data());
  fs::permissions(Data(), fs::perms::owner_all);
  const fs::path fixture = fs::path(FL_TEST_FIXTURES_DIR) / "prefs" / "hot_journal";
  for (const char* name : {"prefs.sqlite", "prefs.sqlite-journal"}) fs::copy_file(fixture / name, Data() / name);
  RunResult r = RunHeadless();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(LaunchCount(r), "int\t1");
  EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
  for (const auto& entry : fs::directory_iterator(Data()))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << "set aside as damage";
  RunResult again = RunHeadless();
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(LaunchCount(again), "int\t2");
}

TEST_F(AppTest, HelpListsTheOptions) {
  RunResult r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--headless", "--frames", "--data-dir", "--seed", "--dump-prefs", "--assets", "--help"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(AppTest, BadCommandLinesShowUsageAndExitTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--frames"},
      {"--frames", "many"},
      {"--frames", "-3"},
      {"--seed", "1.5"},
      {"--headless", "stray"},
      {"--headless=yes"},
      {"--campaign"},  // the bot plays a campaign
      {"--passive"},
      {"--autoplay", "--campaign", "--level", "2"},
      {"--weapon"},
      {"--window", "100000x100000"},
      {"--level", "99999999999"},
  };
  for (const auto& args : cases) {
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("usage: forwardline"), std::string::npos) << args[0] << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << args[0];
  }
  // Nothing was started, so nothing was stored.
  EXPECT_FALSE(fs::exists(Data()));
}

// Windowed where a display can be had, headless where not: either way the
// run boots, counts its launch and ends cleanly.
TEST_F(AppTest, ARunWithoutHeadlessStillEndsCleanly) {
  RunResult r = Run({"--frames", "5", "--data-dir", Data().string(), "--dump-prefs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(LaunchCount(r), "int\t1");
}

// A window asked for where there is no display: the game says why, once,
// and plays headless. The GL driver's loading, begun beside the window's
// start, neither adds a word of its own nor keeps the run from ending.
TEST_F(AppTest, WithoutADisplayTheGameSaysWhyOnceAndPlaysHeadless) {
  if (!fs::exists(fs::path(test::AppPath()).parent_path() / "forwardline-window.so"))
    GTEST_SKIP() << "a build without a window";
  // SDL held to X11 with no display named, whatever this machine offers.
  RunResult r = test::RunProgram("/usr/bin/env",
                                 {"-u", "WAYLAND_DISPLAY", "DISPLAY=", "SDL_VIDEODRIVER=x11", test::AppPath(),
                                  "--frames", "5", "--data-dir", Data().string(), "--dump-prefs"},
                                 dir_.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> said = Lines(r.err);
  ASSERT_EQ(said.size(), 1u) << r.err;
  EXPECT_EQ(said[0].rfind("forwardline: no display: ", 0), 0u) << said[0];
  EXPECT_NE(said[0].find("; running headless"), std::string::npos) << said[0];
  EXPECT_EQ(LaunchCount(r), "int\t1");
}

// The window's backends are a module the game loads only when it opens a
// window: neither the game's executable nor a test program needs a window,
// GL or sound library to start (a headless run maps none of them).
TEST_F(AppTest, NeitherTheGameNorTheTestProgramsNeedAWindowGlOrSoundLibrary) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  ASSERT_FALSE(ec) << ec.message();
  for (const std::string& program : {std::string(test::AppPath()), self.string()}) {
    RunResult r = test::RunProgram("/usr/bin/ldd", {program}, dir_.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.out.find("libc.so"), std::string::npos) << r.out;
    for (const char* lib : {"libSDL2", "libGLESv2", "libEGL", "libGLX", "libGL.", "libasound", "libpulse"})
      EXPECT_EQ(r.out.find(lib), std::string::npos) << program << " needs " << lib << ":\n" << r.out;
  }
}

// The sound backend is a module of its own, loaded by the thread that opens
// the sound device: the window's module, which the main thread loads before
// the first frame, maps no mixer, decoder or sound-server library.
TEST_F(AppTest, TheWindowModuleLeavesTheSoundLibrariesToTheSoundModule) {
  const fs::path folder = fs::path(test::AppPath()).parent_path();
  const fs::path window = folder / "forwardline-window.so", sound = folder / "forwardline-sound.so";
  if (!fs::exists(window)) GTEST_SKIP() << "a build without a window";
  ASSERT_TRUE(fs::exists(sound)) << "the sound module is built beside the window's";
  RunResult w = test::RunProgram("/usr/bin/ldd", {window.string()}, dir_.Path());
  ASSERT_EQ(w.status, 0) << w.err;
  ASSERT_NE(w.out.find("libSDL2-2.0"), std::string::npos) << w.out;
  for (const char* lib : {"libSDL2_mixer", "libfluidsynth", "libmodplug", "libopusfile"})
    EXPECT_EQ(w.out.find(lib), std::string::npos) << "the window module needs " << lib << ":\n" << w.out;
  RunResult s = test::RunProgram("/usr/bin/ldd", {sound.string()}, dir_.Path());
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find("libSDL2_mixer"), std::string::npos) << s.out;
}

// A fixture assets folder: a build list and scenes written by the test.
class AppAssetsTest : public AppTest {
 protected:
  void Write(const std::string& rel, const std::string& text) {
    fs::path file = Assets() / rel;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  fs::path Assets() const { return dir_.Path() / "assets"; }
  RunResult RunWithAssets() {
    return Run({"--headless", "--frames", "10", "--data-dir", Data().string(), "--assets", Assets().string()});
  }
};

TEST_F(AppAssetsTest, ABrokenFirstSceneIsReportedAndExitsTwo) {
  Write("build.json", R"({"scenes": ["Boot"]})");
  Write("scenes/Boot.json",
        R"({"objects": [{"name": "Prefs", "components": [{"type": "Prefs", "defaultSensi": "fast"}]}]})");
  RunResult r = RunWithAssets();
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Boot.json#/objects/0/components/0/defaultSensi: expected a number"), std::string::npos)
      << r.err;
}

TEST_F(AppAssetsTest, BadGameFilesExitTwoWithTheirLocation) {
  struct Case {
    const char* name;
    const char* build;
    const char* scene;  // null: no scene file at all
    const char* where;  // expected in the message
  };
  const std::string longPath = R"({"objects": [{"template": "Templates/)" + std::string(5000, 'x') + R"("}]})";
  const std::vector<Case> cases = {
      {"not JSON", R"({"scenes": ["Boot"]})", R"({"objects": [)", "Boot.json"},
      {"unknown component", R"({"scenes": ["Boot"]})",
       R"({"objects": [{"name": "X", "components": [{"type": "NoSuchThing"}]}]})", "#/objects/0/components/0"},
      {"missing scene", R"({"scenes": ["Boot"]})", nullptr, "Boot.json"},
      {"empty build list", R"({"scenes": []})", nullptr, "build.json"},
      {"bad build list", R"([1, 2])", nullptr, "build.json"},
      {"a number too large for any number type", R"({"scenes": ["Boot"]})",
       R"({"objects": [{"name": "X", "position": [0, 1e400, 0]}]})",
       "Boot.json: not valid JSON (at line 1, column 44: number overflow parsing '1e400')"},
      {"an enum value it does not have", R"({"scenes": ["Boot"]})",
       R"({"objects": [{"name": "X", "components": [{"type": "Light", "lightType": "Spot"}]}]})",
       "Boot.json#/objects/0/components/0/lightType: expected one of Directional, Point"},
      {"a count out of range", R"({"scenes": ["Boot"]})",
       R"({"objects": [{"name": "X", "components": [{"type": "ParticleEffect", "maxParticles": 2147483647}]}]})",
       "Boot.json#/objects/0/components/0/maxParticles: must be from 0 to 2048"},
      {"a build list without the levels", R"({"scenes": ["Boot"]})",
       R"({"objects": [{"name": "L", "components": [{"type": "LevelLoader", "totalLevels": 5, "firstLevelIndex": 1}]}]})",
       "Boot.json#/objects/0/components/0: 5 levels from build index 1 need 6 scenes in the build list, which has 1"},
      {"an asset path too long for the system", R"({"scenes": ["Boot"]})",
       longPath.c_str(),
       "Boot.json#/objects/0/template: no template"},
  };
  for (const Case& c : cases) {
    fs::remove_all(Assets());
    Write("build.json", c.build);
    if (c.scene) Write("scenes/Boot.json", c.scene);
    RunResult r = RunWithAssets();
    EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.where), std::string::npos) << c.name << ": " << r.err;
  }
}

TEST_F(AppAssetsTest, AStoreSchemeThatWouldRunOrReadSomethingIsRefusedAtLoad) {
  Write("build.json", R"({"scenes": ["Boot"]})");
  Write("scenes/Boot.json", R"({"objects": [{"name": "X"}]})");
  for (const char* scheme : {"file", "javascript"}) {
    Write("config.json", std::string(R"({"os": {"storeScheme": ")") + scheme + R"("}})");
    RunResult r = RunWithAssets();
    EXPECT_EQ(r.status, 2) << scheme << ": " << r.err;
    EXPECT_NE(r.err.find("config.json#/os/storeScheme: expected a store's scheme"), std::string::npos) << r.err;
  }
}

TEST_F(AppTest, LevelsPastTheEndAndScreenshotsThatCannotBeWrittenFail) {
  // The largest level number there is: refused, not summed past the end.
  RunResult r = RunHeadless({"--level", "2147483647"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("--level 2147483647: the game has "), std::string::npos) << r.err;

  for (const fs::path& target : {dir_.Path() / "no-such-folder" / "shot.png", dir_.Path()}) {
    r = RunHeadless({"--screenshot", target.string()});
    EXPECT_EQ(r.status, 1) << target;
    EXPECT_NE(r.err.find("cannot write the screenshot"), std::string::npos) << r.err;
  }
  r = RunHeadless({"--screenshot", (dir_.Path() / "shot.png").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir_.Path() / "shot.png"));
}

// A first scene with Prefs alone, so the dump holds exactly what was stored.
TEST_F(AppAssetsTest, DumpListsEveryKeySortedWithItsType) {
  Write("build.json", R"({"scenes": ["Start"]})");
  Write("scenes/Start.json",
        R"({"objects": [{"name": "Prefs", "components": [{"type": "Prefs", "defaultWeapon": "Carbine"}]}]})");
  fs::create_directories(Data());
  fs::permissions(Data(), fs::perms::owner_all);
  {
    // What earlier play left behind, written out of key order.
    auto store = PreferenceStore::Open(Data() / "prefs.sqlite");
    store->SetString("SelectedWeapon", "Sniper");
    store->SetInt("Cash", -40);
    store->SetFloat("AimSensitivity", 1.5f);
    store->SetInt("LaunchCounter", 6);
  }
  RunResult r = RunHeadless({"--seed", "99", "--assets", Assets().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "AimSensitivity\tfloat\t1.5",
                              "Cash\tint\t-40",
                              "LaunchCounter\tint\t7",
                              "SelectedWeapon\tstring\tSniper",
                          }));
}

TEST_F(AppTest, AStorePathThatIsAFolderIsReportedPlainly) {
  fs::create_directories(Data() / "prefs.sqlite");
  fs::permissions(Data(), fs::perms::owner_all);
  RunResult r = RunHeadless();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is a folder, not a file"), std::string::npos) << r.err;
}

TEST_F(AppTest, AnUnusableDataFolderIsReportedNotCrashedOn) {
  // A plain file where the folder should be.
  std::ofstream(Data()) << "not a folder";
  RunResult r = RunHeadless();
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
}  // namespace fl
