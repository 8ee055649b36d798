/*
 * Watches the bot's list of results after each frame and takes a longer list to mean a mission has
 * ended. That updates the counts, prints a line when one is due and loads the next level. Once the
 * bot is gone, frames are still counted but the run never reports itself finished.
 */
#include "app/Soak.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include "app/AutoplayBot.h"
#include "game/frontend/LevelLoader.h"
#include "platform/engine/SceneObject.h"

namespace fl {

int64_t ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  // The line looks like "VmRSS:   182340 kB": stoll skips the blanks after the six-character label
  // and stops at the unit.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return 0;
}

SoakRun::SoakRun(int64_t missions, Ref<AutoplayBot> bot) : target_(missions), bot_(std::move(bot)) {}

bool SoakRun::AfterFrame(double seconds, bool builtAScene) {
  ++frames_;
  if (!builtAScene) window_.Add(seconds);
  AutoplayBot* bot = bot_.get();
  if (!bot || bot->results().size() == seen_) return false;
  seen_ = bot->results().size();
  ++missions_;
  if (bot->results().back().cleared) ++cleared_;
  // The target gets a line of its own: 250 missions report at 100, 200 and 250.
  if (missions_ % 100 == 0 || missions_ == target_) Report();
  if (missions_ >= target_) return true;
  // The next level straight away, round the campaign, as Retry or the
  // level selection would load it.
  if (LevelLoader* loader = LevelLoader::Instance(); loader && loader->TotalLevels() > 0)
    loader->LoadLevel(static_cast<int>(missions_ % loader->TotalLevels()));
  return false;
}

void SoakRun::Report() {
  std::printf("soak: %lld missions (%lld cleared), rss %lld kB, %lld frames, %s, %zu objects\n",
              static_cast<long long>(missions_), static_cast<long long>(cleared_),
              static_cast<long long>(ResidentKilobytes()), static_cast<long long>(frames_),
              window_.Report().c_str(), SceneObject::ObjectCount());
  std::fflush(stdout);
  // Only the frame times start afresh; the other figures run on from the start.
  window_ = FrameTimes{};
}

}  // namespace fl
