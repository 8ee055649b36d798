#pragma once
// A scripted session: `forwardline --headless --script FILE` plays the game
// through its own interface, one command a line, and checks what a player
// would see. Lines are trimmed; empty lines and lines starting with '#' are
// skipped.
//
// The commands, their arguments and what each checks are one table
// (ScriptDriver::Commands(), in ScriptDriver.cpp); `forwardline
// --script-help` prints it.
//
// A TEXT or VALUE is the rest of the line, spaces included. A NAME that has
// spaces in it is written in double quotes where more follows it; a NAME of
// the form "Parent/Child" (for labels and objects) is the child Child of the
// active object Parent. Clicks, pointers and slides act at once, between
// frames, as a finger would in the input step; their deferred effects
// (destroyed objects, scene loads) show after the next frame.
//
// The first failing command prints "FAIL <line>: <what was expected, what
// was found>" and ends the run with status 1; a bad line (an unknown
// command, a bad number) fails the same way before anything runs. A script
// that runs to its end prints "ok" and ends with status 0.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace fl {

// The bot's seam: whoever provides the bot installs this once. `on` hands
// the level being played to the bot, off takes it back; false, with the
// reason in `error`, when it cannot.
using AutoplayHook = std::function<bool(bool on, std::string* error)>;
void SetAutoplayHook(AutoplayHook hook);

// A row of the command table: name, arguments, help line, parser, handler.
struct ScriptCommandRow;

struct ScriptCommand {
  int line = 0;
  std::string verb;
  const ScriptCommandRow* command = nullptr;
  std::string name;     // the object, scene, key or switch the command is about
  std::string text;     // the TEXT or VALUE of the line
  double number = 0;    // N, SECONDS or VALUE
  bool hasNumber = false;
};

// A FAIL line stays one line of plain text whatever the game's texts or the
// script hold: control bytes are written as \xNN.
std::string EscapeControlBytes(const std::string& text);

// Parses a whole script. On a bad line returns false with the FAIL line's
// message ("<line>: <what>") in `error`.
bool ParseScript(const std::string& source, std::vector<ScriptCommand>* commands, std::string* error);

// The help text of the command table, for --script-help.
std::string ScriptHelp();

class ScriptDriver {
 public:
  static constexpr double kDefaultUntilSeconds = 30.0;

  // Every command a script may use, in the order the help lists them. The
  // handlers are the driver's own, so they may wait over frames.
  static const std::vector<ScriptCommandRow>& Commands();

  explicit ScriptDriver(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}

  // Plays the script on the running engine, printing its result to stdout;
  // returns the exit status (0 ok, 1 failed).
  int Run(Engine& engine);

  // One turn of a frame loop that someone else runs (the browser's): plays
  // commands up to the next frame a command waits for, and that frame.
  // Empty while the script goes on; the exit status once it has printed its
  // result. Run() is these turns back to back.
  std::optional<int> Advance(Engine& engine);

 private:
  // The rest of a command that lasts several frames: runs at most one frame
  // a call; empty while it goes on, then the command's result.
  using Continuation = std::function<std::optional<std::string>(Engine&)>;

  // Empty when the command passed (or goes on in continuation_); otherwise
  // what was expected and found.
  std::string Execute(Engine& engine, const ScriptCommand& c);
  // One frame; false (with `why`) once the game has quit or failed.
  bool Step(Engine& engine, std::string* why);
  // Frames until `done` holds or `seconds` of frame time have passed; a
  // failure's text goes through `fail`.
  void RunUntil(double seconds, std::function<bool()> done, std::function<std::string()> describe,
                std::function<std::string(const std::string&)> fail);
  int PointerIdFor(const std::string& name);

  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  Continuation continuation_;
  std::optional<int> status_;
  std::vector<std::string> pointerNames_;
  // The last frame ended with a scene load.
  bool sceneChanged_ = false;
};

// Reads and parses a script file; null, with its FAIL line printed, when
// it cannot be read or has a bad line.
std::unique_ptr<ScriptDriver> LoadScriptFile(const std::filesystem::path& file);

// Reads, parses and plays a script file; the exit status.
int RunScriptFile(Engine& engine, const std::filesystem::path& file);

}  // namespace fl
