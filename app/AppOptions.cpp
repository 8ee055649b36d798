/*
 * Turns the program's arguments into an AppOptions and builds the usage text, both from the table
 * that Options() returns. Each row carries the function that checks its value and stores it, so
 * the parser itself knows nothing about single options. ParseAppOptions splits an argument into
 * name and value, finds the row, calls its function on a local AppOptions, and checks combinations
 * once all arguments are read. The caller's struct is written only when everything has passed.
 * Numeric rows share ParseInt for their strictness.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <functional>
#include <limits>
#include <string_view>

namespace fl {
namespace {

// The whole text must be one decimal number of at least min: "12x" fails because parsing stops
// before the end, and a value too large for Int fails through ec. A leading plus sign or space is
// refused as well, and so is a minus sign when Int is unsigned. On failure *out keeps its old
// value.
template <class Int>
bool ParseInt(const std::string& text, Int min, Int* out) {
  Int value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty() || value < min) return false;
  *out = value;
  return true;
}

// The help text of --window spells out this limit and the minimum of 64 by hand, so a change here
// needs one there too.
constexpr int kMaxWindowSide = 16384;

// For a switch, apply is called with an empty value, which it ignores.
struct OptionSpec {
  const char* name;
  const char* valueName;  // null for a switch
  const char* help;
  // Applies the option; false when the value does not fit.
  std::function<bool(AppOptions&, const std::string& value)> apply;
};

// Built on the first call and kept until the program ends, so pointers to rows stay valid. The
// order of the rows is the order of the usage text.
const std::vector<OptionSpec>& Options() {
  static const std::vector<OptionSpec> table = {
      {"--headless", nullptr, "no window and no sound device; fixed frame length, as fast as the CPU allows",
       [](AppOptions& o, const std::string&) {
         o.headless = true;
         return true;
       }},
      {"--frames", "N", "run N frames, then quit cleanly",
       [](AppOptions& o, const std::string& v) {
         // Zero is accepted: the frame loop then ends before its first play frame.
         int64_t n = 0;
         if (!ParseInt<int64_t>(v, 0, &n)) return false;
         o.frames = n;
         return true;
       }},
      {"--data-dir", "DIR", "where progress is stored (default $XDG_DATA_HOME/forwardline, else ~/.local/share/forwardline)",
       [](AppOptions& o, const std::string& v) {
         o.dataDir = v;
         return !v.empty();
       }},
      {"--seed", "N", "seed of the game's random numbers (headless default 1; a window takes one from the clock)",
       [](AppOptions& o, const std::string& v) {
         // Set even if the number turns out bad, which does no harm because a failed parse throws
         // the whole struct away.
         o.seedGiven = true;
         return ParseInt<uint32_t>(v, 0, &o.seed);
       }},
      {"--dump-prefs", nullptr, "after the run, print every stored preference as key<TAB>type<TAB>value, sorted by key",
       [](AppOptions& o, const std::string&) {
         o.dumpPrefs = true;
         return true;
       }},
      {"--assets", "DIR", "read the game's files from DIR instead of the shipped assets/",
       [](AppOptions& o, const std::string& v) {
         if (v.empty()) return false;
         // Made absolute at once, so a later change of working directory does not move it.
         o.assetsDir = std::filesystem::absolute(v);
         return true;
       }},
      {"--window", "WxH", "open the window at this size in pixels, 64 to 16384 a side, fitted to the display (default 1280x720); headless, lay the interface out for a screen this size",
       [](AppOptions& o, const std::string& v) {
         // "800x600" splits at index 3 into 800 and 600. In "800x600x2" the second part is
         // "600x2", which ParseInt refuses.
         size_t x = v.find('x');
         int w = 0, h = 0;
         if (x == std::string::npos || !ParseInt<int>(v.substr(0, x), 64, &w) || !ParseInt<int>(v.substr(x + 1), 64, &h))
           return false;
         // Past any display; a size that merely exceeds this one is fitted to it.
         if (w > kMaxWindowSide || h > kMaxWindowSide) return false;
         o.windowSize = std::make_pair(w, h);
         return true;
       }},
      {"--fullscreen", nullptr, "start in full screen (F11 switches)",
       [](AppOptions& o, const std::string&) {
         o.fullscreen = true;
         return true;
       }},
      {"--screenshot", "FILE", "when the run ends, write the last frame to FILE as a PNG",
       [](AppOptions& o, const std::string& v) {
         o.screenshot = v;
         return !v.empty();
       }},
      {"--timing", nullptr, "when the run ends, print wall time, play frame times and allocations per frame apart from scene loads",
       [](AppOptions& o, const std::string&) {
         o.timing = true;
         return true;
       }},
      {"--script", "FILE", "play the scripted session in FILE, then quit: status 0 when it passes, 1 at its first failure",
       [](AppOptions& o, const std::string& v) {
         if (v.empty()) return false;
         o.script = std::filesystem::absolute(v);
         return true;
       }},
      {"--soak", "N", "headless, the bot plays N missions in one process, level after level, printing memory and frame times every hundred",
       [](AppOptions& o, const std::string& v) {
         int64_t n = 0;
         if (!ParseInt<int64_t>(v, 1, &n)) return false;
         o.soak = n;
         o.headless = true;
         o.autoplay = true;
         // Only a default: --level wins whether it comes before or after, since its own row
         // assigns unconditionally. Having a level set also makes --soak clash with --campaign in
         // the final checks.
         if (!o.level) o.level = 0;
         return true;
       }},
      {"--level", "N", "go straight into level N (0 is the first) once the game has started up",
       [](AppOptions& o, const std::string& v) {
         int n = 0;
         if (!ParseInt<int>(v, 0, &n)) return false;
         o.level = n;
         return true;
       }},
      {"--autoplay", nullptr, "a bot plays each level the run gets into through the touch controls, reporting each wave and the end",
       [](AppOptions& o, const std::string&) {
         o.autoplay = true;
         return true;
       }},
      {"--campaign", nullptr, "with --autoplay: play the whole game from the main menu, buying weapons between levels and retrying a failed level up to three times",
       [](AppOptions& o, const std::string&) {
         o.campaign = true;
         return true;
       }},
      {"--passive", nullptr, "with --autoplay: the bot presses the dialogs and nothing else, a player who does nothing",
       [](AppOptions& o, const std::string&) {
         o.passive = true;
         return true;
       }},
      {"--weapon", "NAME", "with --level: own and equip the catalogue weapon NAME first, as the shop would",
       [](AppOptions& o, const std::string& v) {
         o.weapon = v;
         return !v.empty();
       }},
      {"--script-help", nullptr, "print the commands a --script file may use and exit",
       [](AppOptions& o, const std::string&) {
         o.scriptHelp = true;
         return true;
       }},
      {"--help", nullptr, "print this text and exit",
       [](AppOptions& o, const std::string&) {
         // Parsing goes on after this, so a bad option elsewhere on the line still fails.
         o.help = true;
         return true;
       }},
  };
  return table;
}

}  // namespace

bool ParseAppOptions(const std::vector<std::string>& args, AppOptions* options, std::string* error) {
  AppOptions parsed;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Only the first equals sign splits, so "--data-dir=a=b" gives the value "a=b". An optional
    // keeps "--timing=", an empty value that a switch must refuse, apart from plain "--timing".
    if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    const OptionSpec* option = nullptr;
    for (const OptionSpec& s : Options())
      if (name == s.name) option = &s;
    if (!option) {
      *error = arg.rfind("-", 0) == 0 ? "unknown option '" + arg + "'" : "unexpected argument '" + arg + "'";
      return false;
    }
    std::string value;
    if (option->valueName) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        // Takes the next argument whatever it looks like, even one starting with dashes, and steps
        // past it so the loop does not read it as an option.
        value = args[++i];
      } else {
        *error = std::string(option->name) + " needs a value " + option->valueName;
        return false;
      }
    } else if (inlineValue) {
      *error = std::string(option->name) + " takes no value";
      return false;
    }
    if (!option->apply(parsed, value)) {
      *error = "bad value '" + value + "' for " + option->name + (option->valueName ? std::string(" ") + option->valueName : "");
      return false;
    }
  }
  // Checked after the loop so that the order of the options does not matter; --soak counts as
  // --autoplay because its row sets that too.
  if ((parsed.campaign || parsed.passive) && !parsed.autoplay) {
    *error = std::string(parsed.campaign ? "--campaign" : "--passive") + " needs --autoplay";
    return false;
  }
  if (parsed.campaign && (parsed.level || parsed.script)) {
    *error = "--campaign plays from the main menu: not with --level or --script";
    return false;
  }
  *options = std::move(parsed);
  return true;
}

std::string AppUsage() {
  std::string text = "usage: forwardline [options]\n\noptions:\n";
  for (const OptionSpec& s : Options()) {
    std::string left = std::string("  ") + s.name + (s.valueName ? std::string(" ") + s.valueName : "");
    // Help starts at column 18 where the left part is shorter: "  --data-dir DIR" has 16
    // characters and gets two spaces. "  --screenshot FILE" has 19, so its help simply follows
    // after two spaces.
    if (left.size() < 18) left.resize(18, ' ');
    else left += "  ";
    text += left + s.help + "\n";
  }
  text +=
      "\nexit status: 0 after a clean run, 2 for bad options or a game file that does not load,\n"
      "1 when the data folder or the preference store cannot be used.\n";
  return text;
}

}  // namespace fl
