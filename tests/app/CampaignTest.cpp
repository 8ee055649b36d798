// --campaign --autoplay: the whole game through the menus, on a copy of the
// shipped game cut down to its first two levels so that it plays in a few
// seconds. The second level asks for the SMG, which the first level's pay
// buys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// Makes `to` a real folder and puts one symlink in it for each direct entry of `from`, apart from
// the names in `except`. Subfolders are linked whole, so a file written below one would land in
// the shipped assets: a folder with something to change must be excepted here and filled by a call
// of its own.
void LinkAllBut(const fs::path& from, const fs::path& to, const std::vector<std::string>& except) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    const std::string name = e.path().filename().string();
    if (std::find(except.begin(), except.end(), name) != except.end()) continue;
    fs::create_symlink(e.path(), to / name);
  }
}

// The shipped assets with only the first `levels` levels in the game.
fs::path ShortCampaign(const fs::path& where, int levels) {
  const fs::path shipped = FL_ASSETS_DIR;
  // The copy is built from the top down: a folder excepted by one call is made real by a later
  // one. The other excepted names are files written further down; opening one of those through a
  // link would overwrite the shipped file.
  LinkAllBut(shipped, where, {"build.json", "scenes", "Resources"});
  LinkAllBut(shipped / "scenes", where / "scenes", {"Boot.json"});
  LinkAllBut(shipped / "Resources", where / "Resources", {"Data"});
  LinkAllBut(shipped / "Resources" / "Data", where / "Resources" / "Data", {"Levels", "Weapons"});
  // The shop names the weapon the second level asks for otherwise than its
  // catalogue entry, as it does the assault rifle ("ASSAULT RIFLE").
  LinkAllBut(shipped / "Resources" / "Data" / "Weapons", where / "Resources" / "Data" / "Weapons", {"SMG.json"});
  std::string smg = test::ReadWholeFile(shipped / "Resources" / "Data" / "Weapons" / "SMG.json");
  smg = std::regex_replace(smg, std::regex(R"("displayName": "[^"]*")"), R"("displayName": "SUB MACHINE GUN")");
  // regex_replace gives the text back unchanged when nothing matches, so this catches a catalogue
  // entry whose layout no longer fits the pattern.
  EXPECT_NE(smg.find("SUB MACHINE GUN"), std::string::npos);
  std::ofstream(where / "Resources" / "Data" / "Weapons" / "SMG.json") << smg;
  LinkAllBut(shipped / "Resources" / "Data" / "Levels", where / "Resources" / "Data" / "Levels", {"LevelsInfo.json"});

  // The number of levels shows in three files that the copy keeps in step: totalLevels in
  // Boot.json, the entries of LevelsInfo.json and the list in build.json.
  std::string build = test::ReadWholeFile(shipped / "build.json");
  std::string boot = test::ReadWholeFile(shipped / "scenes" / "Boot.json");
  boot = std::regex_replace(boot, std::regex(R"("totalLevels": \d+)"), "\"totalLevels\": " + std::to_string(levels));
  std::ofstream(where / "scenes" / "Boot.json") << boot;
  std::string info = "{\"type\": \"LevelsInfo\", \"levels\": [";
  for (int i = 0; i < levels; ++i) {
    char name[16];
    // The asset names count from 1 with two digits while the bot's reports count from 0: i = 0
    // gives Level01.
    std::snprintf(name, sizeof name, "Level%02d", i + 1);
    info += std::string(i ? ", " : "") + "{\"asset\": \"Data/Levels/" + name + "\"}";
  }
  std::ofstream(where / "Resources" / "Data" / "Levels" / "LevelsInfo.json") << info << "]}";
  // The build list ends after the last level kept.
  char last[16];
  std::snprintf(last, sizeof last, "\"Level%02d\"", levels);
  // With two levels the text is kept up to and including the closing quote of "Level02"; the ]}
  // added below then closes the list and the object around it.
  const size_t cut = build.find(last);
  EXPECT_NE(cut, std::string::npos);
  std::ofstream(where / "build.json") << build.substr(0, cut + std::strlen(last)) << "]}\n";
  return where;
}

const std::regex kAttempt(R"(^campaign: level (\d+) attempt (\d+): (cleared|failed: [a-z ]+) with (\w+), [0-9.]+ s game time, (\d+) kills, (\d+) headshots, cash (\d+) -> (\d+)$)");
// The name group takes no blanks, so a purchase reported as SUB MACHINE GUN would not match, and
// the line would then fail as an attempt.
const std::regex kBought(R"(^campaign: bought (\w+) for (\d+), cash (\d+)$)");
const std::regex kSummary(R"(^campaign: (\d+) of (\d+) levels cleared in (\d+) attempts, [0-9.]+ s game time, (\d+) kills, (\d+) headshots, cash (\d+), bought (.*)$)");

TEST(Campaign, FromAFreshFolderTheBotPlaysEveryLevelInOrderAndBuysWhatTheNextOneAsksFor) {
  test::TempDir dir;
  const fs::path assets = ShortCampaign(dir.Path() / "assets", 2);
  test::AppRun r = test::RunForwardline({"--headless", "--data-dir", (dir.Path() / "data").string(), "--seed", "1",
                                         "--assets", assets.string(), "--autoplay", "--campaign", "--dump-prefs"},
                                        dir.Path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> lines;
  std::map<std::string, std::string> prefs;
  for (const std::string& l : test::TextLines(r.out)) {
    if (l.rfind("campaign: ", 0) == 0) lines.push_back(l);
    const size_t tab = l.find('\t');
    if (tab != std::string::npos && l.find('\t', tab + 1) != std::string::npos)
      prefs[l.substr(0, tab)] = l.substr(l.find('\t', tab + 1) + 1);
  }
  ASSERT_FALSE(lines.empty()) << r.out;

  // These follow the game from line to line. `level` is both the number of levels cleared so far
  // and the index of the one to play next, `attempt` starts again after a clear, and `cash` is
  // what the last line left.
  int level = 0, attempt = 0, attempts = 0, cash = 0;
  std::string weapon = "Carbine";
  std::vector<std::string> bought;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_match(lines[i], m, kBought)) {
      EXPECT_EQ(level, 1) << "bought before the level that asks for it";
      bought.push_back(m[1]);
      weapon = m[1];
      EXPECT_EQ(std::stoi(m[3]), cash - std::stoi(m[2]));
      cash = std::stoi(m[3]);
      continue;
    }
    ASSERT_TRUE(std::regex_match(lines[i], m, kAttempt)) << lines[i];
    ++attempts;
    EXPECT_EQ(std::stoi(m[1]), level) << lines[i];
    EXPECT_EQ(std::stoi(m[2]), ++attempt) << lines[i];
    EXPECT_LE(attempt, 4) << "three retries at most";
    EXPECT_EQ(m[4], weapon) << lines[i];
    EXPECT_EQ(std::stoi(m[7]), cash) << lines[i];
    cash = std::stoi(m[8]);
    if (m[3] == "cleared") {
      // `cash` already holds the amount after the attempt. From 0 with 12 headshots it must be 0 +
      // 1000 + 120 = 1120. What a failed attempt pays is not fixed here, but the next line must
      // start from it.
      EXPECT_EQ(cash, std::stoi(m[7]) + 1000 + 10 * std::stoi(m[6])) << lines[i];
      ++level;
      attempt = 0;
    }
  }
  EXPECT_EQ(level, 2) << r.out;
  EXPECT_EQ(bought, std::vector<std::string>{"SMG"}) << r.out;

  std::smatch end;
  ASSERT_TRUE(std::regex_match(lines.back(), end, kSummary)) << lines.back();
  EXPECT_EQ(end[1], "2");
  EXPECT_EQ(end[2], "2");
  EXPECT_EQ(std::stoi(end[3]), attempts);
  EXPECT_EQ(std::stoi(end[6]), cash);
  EXPECT_EQ(end[7], "SMG");

  // A missing key reads as an empty string here and fails the comparison. The stars below go
  // through stoi, which throws on an empty string, so their keys are checked first.
  EXPECT_EQ(prefs["Cash"], std::to_string(cash));
  EXPECT_EQ(prefs["SelectedWeapon"], "SMG");
  EXPECT_EQ(prefs["HasWeaponNumberSMG"], "1");
  EXPECT_EQ(prefs["IsClearedLevelNumber1"], "1");
  for (const char* key : {"LevelStars0", "LevelStars1"}) {
    ASSERT_TRUE(prefs.count(key)) << key;
    EXPECT_GE(std::stoi(prefs[key]), 1);
    EXPECT_LE(std::stoi(prefs[key]), 3);
  }
}

}  // namespace
}  // namespace fl
