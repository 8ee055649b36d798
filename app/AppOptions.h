#pragma once
// The command line of the forwardline executable. Options live in one table
// (AppOptions.cpp) so that the usage text and the parser cannot disagree;
// a new option is one row there and one field here.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fl {

struct AppOptions {
  bool headless = false;
  // Frames to run before quitting; none runs until the game asks to quit.
  std::optional<int64_t> frames;
  std::optional<std::string> dataDir;
  uint32_t seed = 1;
  // --seed was given; otherwise a windowed run draws its seed from the clock,
  // so that two plays of a level do not unfold the same way.
  bool seedGiven = false;
  bool dumpPrefs = false;
  // Where the game's files are read from; none means the shipped assets/.
  std::optional<std::filesystem::path> assetsDir;
  bool help = false;
  bool scriptHelp = false;
  // The window (ignored headless): its size, full screen, a PNG of the
  // last frame when the run ends, frame-time figures when it ends.
  std::optional<std::pair<int, int>> windowSize;
  bool fullscreen = false;
  std::optional<std::string> screenshot;
  bool timing = false;
  // A scripted session instead of the frame loop (app/ScriptDriver.h).
  std::optional<std::filesystem::path> script;
  // Straight into level N (0-based) once the first scene is up, through the
  // level loader, as the level selection would.
  std::optional<int> level;
  // The bot plays every level the run gets into.
  bool autoplay = false;
  // With autoplay: the whole game through the menus, level after level.
  bool campaign = false;
  // With autoplay: the bot only presses the dialogs, a player who does nothing.
  bool passive = false;
  // Owned and equipped before --level goes in, as the shop would leave it.
  std::optional<std::string> weapon;
  // A soak run: the bot plays this many missions in one process, headless
  // (app/Soak.h).
  std::optional<int64_t> soak;
};

// Parses the arguments after the program name. False with a one-line
// message in `error` for an unknown option, a missing or malformed value or
// a stray argument.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions* options, std::string* error);

// The usage text, one line per option.
std::string AppUsage();

}  // namespace fl
