// The game killed with SIGKILL at random moments, a few hundred times, some
// of them during a first launch: every later launch must start, and no value
// a launch committed may go backwards (a cleared level stays cleared, an
// unlock stays, the cash and the launch counter never drop).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AppRun.h"
#include "support/TempDir.h"

extern char** environ;

namespace fl {
namespace {

namespace fs = std::filesystem;

// Starts the game with its output thrown away and returns its process id.
pid_t Spawn(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  std::vector<std::string> all = {test::AppPath()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, test::AppPath(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits up to `micros` for the process to end by itself, then kills it.
// Returns the exit status, or -1 when it was killed.
int KillAfter(pid_t pid, long micros) {
  int status = 0;
  const long step = 500;
  for (long waited = 0; waited < micros; waited += step) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    timespec ts{0, step * 1000};
    nanosleep(&ts, nullptr);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// key -> value of a --dump-prefs listing.
std::map<std::string, std::string> Values(const std::string& dump) {
  std::map<std::string, std::string> out;
  for (const std::string& line : test::TextLines(dump)) {
    const size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (b != std::string::npos) out[line.substr(0, a)] = line.substr(b + 1);
  }
  return out;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// What may only grow, key by key, between two launches.
void ExpectNothingWentBack(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after, int round) {
  for (const auto& [key, old] : before) {
    auto it = after.find(key);
    ASSERT_NE(it, after.end()) << "round " << round << ": " << key << " vanished";
    const std::string& now = it->second;
    if (key == "LaunchCounter" || key == "Cash" || StartsWith(key, "LevelStars")) {
      EXPECT_GE(std::stoll(now), std::stoll(old)) << "round " << round << ": " << key;
    } else if (StartsWith(key, "IsClearedLevelNumber") || StartsWith(key, "IsUnlockedLevelNumber") ||
               StartsWith(key, "HasWeaponNumber") || key == "StartPopupShown" || key == "GameEndPopupShown") {
      if (old == "1") {
        EXPECT_EQ(now, "1") << "round " << round << ": " << key;
      }
    }
  }
}

TEST(KillTest, KilledAtRandomMomentsTheGameAlwaysStartsAgainAndKeepsWhatItStored) {
  test::TempDir dir;
  const fs::path data = dir.Path() / "data";
  std::mt19937 rng(20261224);
  constexpr int kRounds = 200;
  std::map<std::string, std::string> known;
  int kills = 0, firstLaunchKills = 0;
  for (int round = 0; round < kRounds; ++round) {
    // One round in six starts from nothing and is killed while the first
    // launch makes its store.
    const bool firstLaunch = round % 6 == 0;
    if (firstLaunch) {
      fs::remove_all(data);
      known.clear();
    }
    std::vector<std::string> args = {"--headless", "--data-dir", data.string(), "--seed", std::to_string(round)};
    long micros;
    if (firstLaunch) {
      micros = std::uniform_int_distribution<long>(0, 40'000)(rng);
    } else {
      // Into the game with the bot, so clears, their cash and the shop's
      // purchases are being written when the kill comes. Most rounds play
      // the whole campaign, which lasts far longer than the kill window
      // however fast the game gets; a single level now ends by itself in
      // about the time the window used to give it. One round in ten plays
      // one level and lasts long enough for the bot to clear it.
      if (round % 10 == 5) {
        args.insert(args.end(), {"--autoplay", "--level", std::to_string(round % 2)});
        micros = std::uniform_int_distribution<long>(400'000, 800'000)(rng);
      } else {
        args.insert(args.end(), {"--autoplay", "--campaign"});
        micros = std::uniform_int_distribution<long>(0, 200'000)(rng);
      }
    }
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    const int status = KillAfter(pid, micros);
    if (status == -1) {
      ++kills;
      firstLaunchKills += firstLaunch ? 1 : 0;
    } else {
      EXPECT_EQ(status, 0) << "round " << round << " ended by itself with status " << status;
    }

    // The next launch starts, and shows nothing stored going backwards.
    test::AppRun next =
        test::RunForwardline({"--headless", "--frames", "1", "--data-dir", data.string(), "--dump-prefs"}, dir.Path());
    ASSERT_EQ(next.status, 0) << "round " << round << " (killed after " << micros << " us): " << next.err;
    auto values = Values(next.out);
    ExpectNothingWentBack(known, values, round);
    known = std::move(values);
  }
  // Most rounds were really killed, not finished.
  EXPECT_GE(kills, kRounds * 3 / 4);
  EXPECT_GE(firstLaunchKills, kRounds / 6 * 3 / 4);
  std::printf("kill test: %d of %d rounds killed, %d of them during a first launch\n", kills, kRounds,
              firstLaunchKills);
}

}  // namespace
}  // namespace fl
