// The bot playing shipped levels through the real executable, headless, from
// a fresh data folder with a fixed seed: what it reports and what the game
// stored afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "AppRun.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> DumpOf(const std::vector<std::string>& lines) {
  std::map<std::string, std::string> dump;
  for (const std::string& line : lines) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const size_t tab2 = line.find('\t', tab + 1);
    if (tab2 == std::string::npos) continue;
    dump[line.substr(0, tab)] = line.substr(tab2 + 1);
  }
  return dump;
}

const std::regex kWave(R"(^wave (\d+)/(\d+): cleared at ([0-9.]+) s game time, (\d+) kills?, (\d+) headshots?, health (\d+)(, (\w+) (\d+)/(\d+))?$)");
const std::regex kCleared(R"(^level (\d+): cleared, ([0-9.]+) s game time, (\d+) kills?, (\d+) headshots?, cash (\d+) -> (\d+)$)");
const std::regex kFailed(R"(^level (\d+): failed: ([a-z ]+), ([0-9.]+) s game time, (\d+) kills?, (\d+) headshots?, cash (\d+) -> (\d+)$)");

class AutoplayTest : public ::testing::Test {
 protected:
  fs::path Data() const { return dir_.Path() / "data"; }
  test::AppRun Play(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--data-dir", Data().string(), "--seed", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test::RunForwardline(args, dir_.Path());
  }
  // The lines the bot wrote, in order (the ad service's log lines aside).
  static std::vector<std::string> BotLines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& l : test::TextLines(out))
      if (l.rfind("wave ", 0) == 0 || l.rfind("level ", 0) == 0 || l.rfind("timing:", 0) == 0) lines.push_back(l);
    return lines;
  }
  test::TempDir dir_;
};

TEST_F(AutoplayTest, TheBotClearsTheFirstLevelAndTheGameRecordsIt) {
  test::AppRun r = Play({"--level", "0", "--autoplay", "--dump-prefs"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = BotLines(r.out);
  ASSERT_FALSE(lines.empty()) << r.out;

  // One line per wave, in order, then the level's line.
  int waves = 0;
  double lastAt = 0;
  int waveKills = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, kWave)) << lines[i];
    EXPECT_EQ(std::stoi(m[1]), static_cast<int>(i) + 1) << lines[i];
    waves = std::stoi(m[2]);
    EXPECT_GE(std::stod(m[3]), lastAt);
    lastAt = std::stod(m[3]);
    waveKills += std::stoi(m[4]);
  }
  EXPECT_EQ(static_cast<int>(lines.size()) - 1, waves) << "a line for every wave of the level";
  EXPECT_GE(waves, 3);

  std::smatch end;
  ASSERT_TRUE(std::regex_match(lines.back(), end, kCleared)) << lines.back();
  EXPECT_EQ(end[1], "0");
  EXPECT_NEAR(std::stod(end[2]), lastAt, 0.05) << "the last kill ends the mission";
  const int kills = std::stoi(end[3]);
  const int headshots = std::stoi(end[4]);
  EXPECT_EQ(kills, waveKills);
  EXPECT_LE(headshots, kills);
  // A fresh player: no cash before; the clear pays 1000 and 10 a headshot.
  EXPECT_EQ(std::stoi(end[5]), 0);
  EXPECT_EQ(std::stoi(end[6]), 1000 + 10 * headshots);

  const auto dump = DumpOf(test::TextLines(r.out));
  ASSERT_TRUE(dump.count("Cash")) << r.out;
  EXPECT_EQ(dump.at("Cash"), std::to_string(1000 + 10 * headshots));
  EXPECT_EQ(dump.count("IsClearedLevelNumber0") ? dump.at("IsClearedLevelNumber0") : "", "1");
  EXPECT_EQ(dump.count("IsUnlockedLevelNumber1") ? dump.at("IsUnlockedLevelNumber1") : "", "1");
  // The briefing was shown, and pressed away, on this first launch.
  EXPECT_EQ(dump.count("StartPopupShown") ? dump.at("StartPopupShown") : "", "1");
}

// The moments a picture of the fight is taken at: the bot's hits and
// headshots, and the enemy's hits on the player, each seen as it happens.
TEST_F(AutoplayTest, AScriptCanWaitForEachKindOfCombatFeedback) {
  const fs::path script = dir_.Path() / "feedback.script";
  std::ofstream(script) << "until-scene Level01 20\nuntil-active PositiveBtn 10\nclick PositiveBtn\nautoplay on\n"
                           "until-feedback hit 120\nuntil-feedback headshot 120\nuntil-feedback hurt 120\n";
  test::AppRun r = Play({"--level", "0", "--script", script.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(test::TextLines(r.out).back(), "ok") << r.out;
}

TEST_F(AutoplayTest, TheSameSeedPlaysTheSameGame) {
  test::AppRun first = Play({"--level", "0", "--autoplay"});
  fs::remove_all(Data());
  test::AppRun second = Play({"--level", "0", "--autoplay"});
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(second.status, 0);
  EXPECT_EQ(BotLines(first.out), BotLines(second.out));
}

TEST_F(AutoplayTest, TimingAddsOneLineAfterTheReport) {
  test::AppRun r = Play({"--level", "0", "--autoplay", "--timing"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = BotLines(r.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], kCleared)) << lines[lines.size() - 2];
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      lines.back(), m,
      std::regex(R"(^timing: \d+ frames, \d+\.\d s game time, \d+\.\d ms wall, \d+x real time, play frame p50 \d+\.\d{3} ms p99 \d+\.\d{3} ms max \d+\.\d{3} ms, allocs/frame p50 \d+ max \d+, load frames [1-9]\d* took \d+\.\d{3} ms, under the loading cover (\d+) frames max \d+\.\d{3} ms$)")))
      << lines.back();
  // The level opens under its cover for two seconds of game time, a
  // hundred and twenty fixed headless frames, kept apart from play.
  EXPECT_GE(std::stoi(m[1].str()), 115) << lines.back();
  EXPECT_LE(std::stoi(m[1].str()), 125) << lines.back();
}

// A copy of the shipped assets (links, except for the weapon catalogue)
// where the selected weapon holds five rounds and nothing in reserve.
fs::path AssetsWithAlmostEmptyCarbine(const fs::path& where) {
  const fs::path shipped = FL_ASSETS_DIR;
  fs::create_directories(where);
  for (const auto& e : fs::directory_iterator(shipped))
    if (e.path().filename() != "Resources") fs::create_directory_symlink(e.path(), where / e.path().filename());
  fs::create_directories(where / "Resources");
  for (const auto& e : fs::directory_iterator(shipped / "Resources"))
    if (e.path().filename() != "Data") fs::create_directory_symlink(e.path(), where / "Resources" / e.path().filename());
  fs::create_directories(where / "Resources" / "Data");
  fs::create_directory_symlink(shipped / "Resources" / "Data" / "Levels", where / "Resources" / "Data" / "Levels");
  fs::copy(shipped / "Resources" / "Data" / "Weapons", where / "Resources" / "Data" / "Weapons");
  const fs::path carbine = where / "Resources" / "Data" / "Weapons" / "Carbine.json";
  std::string text = test::ReadWholeFile(carbine);
  text = std::regex_replace(text, std::regex(R"("magazineSize":\s*\d+)"), "\"magazineSize\": 5");
  text = std::regex_replace(text, std::regex(R"("ammo":\s*\d+)"), "\"ammo\": 0");
  std::ofstream(carbine, std::ios::trunc) << text;
  return where;
}

TEST_F(AutoplayTest, WhenTheWeaponInHandRunsDryTheBotSwitchesToTheOther) {
  const fs::path assets = AssetsWithAlmostEmptyCarbine(dir_.Path() / "assets");
  test::AppRun r = Play({"--assets", assets.string(), "--level", "0", "--autoplay"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> lines = BotLines(r.out);
  ASSERT_FALSE(lines.empty()) << r.out;
  // Five carbine rounds cannot clear a wave: the fight goes on with the
  // pistol, or ends with both weapons dry.
  bool pistol = false;
  for (const std::string& l : lines) {
    std::smatch m;
    if (std::regex_match(l, m, kWave) && m[8] == "Pistol") pistol = true;
  }
  std::smatch end;
  if (std::regex_match(lines.back(), end, kFailed)) {
    EXPECT_EQ(end[2], "out of ammo") << lines.back();
  } else {
    ASSERT_TRUE(std::regex_match(lines.back(), end, kCleared)) << lines.back();
    EXPECT_TRUE(pistol) << r.out;
  }
}

}  // namespace
}  // namespace fl
