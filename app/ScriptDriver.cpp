#include "app/ScriptDriver.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/engine/Input.h"
#include "platform/engine/NumberText.h"
#include "platform/engine/SceneManager.h"
#include "platform/render/RendererBackend.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace fl {

namespace {

AutoplayHook& Autoplay() {
  static AutoplayHook hook;
  return hook;
}

// ---- parsing ----

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Splits off the first word (or a double-quoted name); `rest` keeps what
// follows, less the one run of blanks after the word.
bool TakeWord(const std::string& s, std::string* word, std::string* rest, std::string* error) {
  size_t i = 0;
  if (!s.empty() && s[0] == '"') {
    size_t close = s.find('"', 1);
    if (close == std::string::npos) {
      *error = "a quoted name has no closing quote";
      return false;
    }
    *word = s.substr(1, close - 1);
    i = close + 1;
    if (i < s.size() && !IsSpace(s[i])) {
      *error = "expected a blank after the quoted name \"" + *word + "\"";
      return false;
    }
  } else {
    while (i < s.size() && !IsSpace(s[i])) ++i;
    *word = s.substr(0, i);
  }
  while (i < s.size() && IsSpace(s[i])) ++i;
  *rest = s.substr(i);
  return true;
}

// A whole-line name: quotes are optional around it.
bool TakeName(const std::string& s, std::string* name, std::string* error) {
  if (!s.empty() && s[0] == '"') {
    std::string rest;
    if (!TakeWord(s, name, &rest, error)) return false;
    if (!rest.empty()) {
      *error = "unexpected \"" + rest + "\" after the name";
      return false;
    }
    return true;
  }
  *name = s;
  return true;
}

bool ParseNumber(const std::string& s, double* out) {
  double v = 0;
  if (!ParseDecimal(s, &v) || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ParseCount(const std::string& s, double* out) {
  long long n = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, n);
  if (s.empty() || ec != std::errc() || ptr != end || n < 0) return false;
  *out = static_cast<double>(n);
  return true;
}

// "NAME [SECONDS]": a last word that reads as a number is the time limit.
bool SplitNameAndSeconds(const std::string& s, ScriptCommand* c, std::string* error) {
  size_t cut = s.find_last_of(" \t");
  double seconds = 0;
  if (cut != std::string::npos && ParseNumber(Trim(s.substr(cut + 1)), &seconds)) {
    if (seconds < 0) {
      *error = "expected a number of seconds, 0 or more, found \"" + Trim(s.substr(cut + 1)) + "\"";
      return false;
    }
    c->number = seconds;
    c->hasNumber = true;
    return TakeName(Trim(s.substr(0, cut)), &c->name, error);
  }
  return TakeName(s, &c->name, error);
}

bool ParseLine(const std::string& line, ScriptCommand* c, std::string* error) {
  std::string args;
  if (!TakeWord(line, &c->verb, &args, error)) return false;
  const std::string& v = c->verb;
  auto needArgs = [&](const char* what) {
    if (!args.empty()) return true;
    *error = v + " needs " + what;
    return false;
  };
  auto noArgs = [&] {
    if (args.empty()) return true;
    *error = v + " takes nothing after it, found \"" + args + "\"";
    return false;
  };

  if (v == "frames") {
    if (!needArgs("a number of frames")) return false;
    if (!ParseCount(args, &c->number)) {
      *error = "expected a whole number of frames, 0 or more, found \"" + args + "\"";
      return false;
    }
    c->hasNumber = true;
    return true;
  }
  if (v == "wait") {
    if (!needArgs("a number of seconds")) return false;
    if (!ParseNumber(args, &c->number) || c->number < 0) {
      *error = "expected a number of seconds, 0 or more, found \"" + args + "\"";
      return false;
    }
    c->hasNumber = true;
    return true;
  }
  if (v == "until-scene" || v == "until-active") {
    if (!needArgs("a name")) return false;
    return SplitNameAndSeconds(args, c, error);
  }
  if (v == "click" || v == "down" || v == "up" || v == "expect-scene" || v == "expect-active" ||
      v == "expect-inactive" || v == "print-text") {
    if (!needArgs("a name")) return false;
    return TakeName(args, &c->name, error);
  }
  if (v == "slide") {
    if (!needArgs("a slider's name and a value")) return false;
    size_t cut = args.find_last_of(" \t");
    if (cut == std::string::npos) {
      *error = "slide needs a slider's name and a value";
      return false;
    }
    std::string value = Trim(args.substr(cut + 1));
    if (!ParseNumber(value, &c->number)) {
      *error = "expected a number for the slider's value, found \"" + value + "\"";
      return false;
    }
    c->hasNumber = true;
    c->text = value;
    return TakeName(Trim(args.substr(0, cut)), &c->name, error);
  }
  if (v == "expect-text" || v == "expect-pref") {
    if (!needArgs(v == "expect-text" ? "a label's name and its text" : "a key and its value")) return false;
    if (!TakeWord(args, &c->name, &c->text, error)) return false;
    if (v == "expect-pref" && c->text.empty()) {
      *error = "expect-pref needs a value after the key";
      return false;
    }
    return true;
  }
  if (v == "expect-text-pref") {
    if (!needArgs("a label's name and a key")) return false;
    if (!TakeWord(args, &c->name, &c->text, error)) return false;
    if (c->text.empty() || c->text.find_first_of(" \t") != std::string::npos) {
      *error = "expect-text-pref needs one key after the label's name";
      return false;
    }
    return true;
  }
  if (v == "expect-timescale") {
    if (!needArgs("a value")) return false;
    if (!ParseNumber(args, &c->number)) {
      *error = "expected a number for the time scale, found \"" + args + "\"";
      return false;
    }
    c->hasNumber = true;
    c->text = args;
    return true;
  }
  if (v == "key") {
    if (args != "back") {
      *error = "expected \"key back\", found \"key " + args + "\"";
      return false;
    }
    c->name = args;
    return true;
  }
  if (v == "autoplay") {
    if (args != "on" && args != "off") {
      *error = "expected \"autoplay on\" or \"autoplay off\", found \"autoplay " + args + "\"";
      return false;
    }
    c->name = args;
    return true;
  }
  if (v == "screenshot") {
    if (!needArgs("a file name")) return false;
    c->text = args;
    return true;
  }
  if (v == "print-prefs" || v == "expect-quit") return noArgs();
  *error = "unknown command \"" + v + "\"";
  return false;
}

// ---- what the game shows ----

// An active object by name, or "Parent/Child" below an active parent.
SceneObject* FindActive(const std::string& name) {
  size_t slash = name.find('/');
  if (slash == std::string::npos) return SceneObject::Find(name);
  SceneObject* parent = SceneObject::Find(name.substr(0, slash));
  if (!parent) return nullptr;
  Transform* child = parent->transform().Find(name.substr(slash + 1));
  if (!child || !child->sceneObject().activeInHierarchy()) return nullptr;
  return &child->sceneObject();
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return out + "\"";
}

std::string Number(double v) { return ShortestText(v); }

// Why a control cannot take a finger, for a FAIL line.
std::string WhyNotReachable(const std::string& name, bool wantButton, bool wantSlider) {
  SceneObject* o = FindActive(name);
  if (!o) return "found no active object so named";
  if (wantButton) {
    Button* b = o->GetComponent<Button>();
    if (!b) return "found an object without a button";
    if (!b->enabled()) return "found a disabled button";
    if (!b->interactable) return "found a button that is not interactable";
  }
  if (wantSlider) {
    Slider* s = o->GetComponent<Slider>();
    if (!s) return "found an object without a slider";
    if (!s->enabled()) return "found a disabled slider";
    if (!s->interactable) return "found a slider that is not interactable";
  }
  if (!UiSystem::IsRaycastTarget(*o)) return "found an object that takes no pointer";
  return "found it off screen or covered by something else";
}

std::string DescribeStored(const PreferenceStore::Entry* e) {
  return e ? e->type + " " + Quote(e->value) : std::string("nothing stored");
}

}  // namespace

void SetAutoplayHook(AutoplayHook hook) { Autoplay() = std::move(hook); }

std::string EscapeControlBytes(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

bool ParseScript(const std::string& source, std::vector<ScriptCommand>* commands, std::string* error) {
  std::istringstream in(source);
  std::string raw;
  int number = 0;
  commands->clear();
  while (std::getline(in, raw)) {
    ++number;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    ScriptCommand c;
    c.line = number;
    std::string why;
    if (!ParseLine(line, &c, &why)) {
      *error = std::to_string(number) + ": " + why;
      return false;
    }
    commands->push_back(std::move(c));
  }
  return true;
}

// ---- running ----

bool ScriptDriver::Step(Engine& engine, std::string* why) {
  if (engine.quitRequested()) {
    *why = "the game has quit";
    return false;
  }
  const uint64_t loadsBefore = SceneManager::LoadCount();
  engine.Frame();
  sceneChanged_ = SceneManager::LoadCount() != loadsBefore;
  if (!engine.fatalError().empty()) {
    *why = "the game stopped: " + engine.fatalError();
    return false;
  }
  return true;
}

void ScriptDriver::RunUntil(double seconds, std::function<bool()> done, std::function<std::string()> describe,
                            std::function<std::string(const std::string&)> fail) {
  continuation_ = [this, seconds, done = std::move(done), describe = std::move(describe), fail = std::move(fail),
                   passed = 0.0, stepped = false](Engine& engine) mutable -> std::optional<std::string> {
    std::string why;
    if (done()) {
      // A scene that came in at the end of the last frame has not had a
      // frame of its own yet: nothing of it has started or been drawn, and
      // no player could press it.
      if (stepped && sceneChanged_ && !Step(engine, &why)) return fail(why + " (" + describe() + ")");
      return std::string();
    }
    if (passed + 1e-9 >= seconds) return fail("found " + describe() + " after " + Number(seconds) + " s");
    if (!Step(engine, &why)) return fail(why + " (" + describe() + ")");
    stepped = true;
    passed += Time::unscaledDeltaTime();
    return std::nullopt;
  };
}

int ScriptDriver::PointerIdFor(const std::string& name) {
  // One finger per control, so a held button stays held while others are
  // pressed; ids stay clear of real touches and of the click helper.
  for (size_t i = 0; i < pointerNames_.size(); ++i)
    if (pointerNames_[i] == name) return UiSystem::kScriptPointerId + 100 + static_cast<int>(i);
  pointerNames_.push_back(name);
  return UiSystem::kScriptPointerId + 100 + static_cast<int>(pointerNames_.size() - 1);
}

std::string ScriptDriver::Execute(Engine& engine, const ScriptCommand& c) {
  const std::string& v = c.verb;
  std::string reason;

  if (v == "frames") {
    continuation_ = [this, n = c.number, i = 0LL](Engine& e) mutable -> std::optional<std::string> {
      std::string why;
      if (i >= static_cast<long long>(n)) return std::string();
      if (!Step(e, &why)) return "expected " + Number(n) + " frames, " + why + " after " + std::to_string(i);
      ++i;
      return std::nullopt;
    };
    return {};
  }
  if (v == "wait") {
    continuation_ = [this, n = c.number, passed = 0.0](Engine& e) mutable -> std::optional<std::string> {
      std::string why;
      if (passed + 1e-9 >= n) return std::string();
      if (!Step(e, &why)) return "expected " + Number(n) + " s of frames, " + why;
      passed += Time::unscaledDeltaTime();
      return std::nullopt;
    };
    return {};
  }
  if (v == "until-scene") {
    double limit = c.hasNumber ? c.number : kDefaultUntilSeconds;
    RunUntil(
        limit, [name = c.name] { return SceneManager::ActiveSceneName() == name; },
        [] { return "scene " + Quote(SceneManager::ActiveSceneName()); },
        [name = c.name](const std::string& fail) { return "expected scene " + Quote(name) + ", " + fail; });
    return {};
  }
  if (v == "until-active") {
    double limit = c.hasNumber ? c.number : kDefaultUntilSeconds;
    RunUntil(
        limit, [name = c.name] { return FindActive(name) != nullptr; }, [] { return std::string("none"); },
        [name = c.name](const std::string& fail) { return "expected an active object " + Quote(name) + ", " + fail; });
    return {};
  }
  if (v == "click") {
    if (UiSystem::Get().ClickButton(c.name)) return {};
    return "expected an active, interactable button " + Quote(c.name) + " to click, " +
           WhyNotReachable(c.name, true, false);
  }
  if (v == "down") {
    int id = PointerIdFor(c.name);
    if (UiSystem::Get().IsCaptured(id)) return "expected " + Quote(c.name) + " to be up, found it already held";
    if (UiSystem::Get().PointerDownOn(c.name, id)) return {};
    return "expected an active control " + Quote(c.name) + " to press, " + WhyNotReachable(c.name, false, false);
  }
  if (v == "up") {
    if (UiSystem::Get().PointerUpOn(c.name, PointerIdFor(c.name))) return {};
    return "expected a pointer held down on " + Quote(c.name) + ", found none";
  }
  if (v == "slide") {
    if (UiSystem::Get().DragSlider(c.name, static_cast<float>(c.number))) return {};
    return "expected an active, interactable slider " + Quote(c.name) + ", " + WhyNotReachable(c.name, false, true);
  }
  if (v == "key") {
    Input::PushKey(Key::Back, true);
    Input::PushKey(Key::Back, false);
    if (!Step(engine, &reason)) return "expected the back key to be delivered, " + reason;
    return {};
  }
  if (v == "autoplay") {
    if (!Autoplay()) return "expected a bot to take over, found none in this build";
    if (!Autoplay()(c.name == "on", &reason))
      return "expected the bot to turn " + c.name + ", " + (reason.empty() ? std::string("it refused") : reason);
    return {};
  }
  if (v == "expect-scene") {
    const std::string& now = SceneManager::ActiveSceneName();
    if (now == c.name) return {};
    return "expected scene " + Quote(c.name) + ", found " + Quote(now);
  }
  if (v == "expect-text" || v == "print-text") {
    SceneObject* o = FindActive(c.name);
    Text* label = o ? o->GetComponent<Text>() : nullptr;
    if (!label) {
      std::string found = o ? "an object without a label" : "no active object so named";
      return v == "print-text" ? "expected a label " + Quote(c.name) + " to print, found " + found
                               : "expected label " + Quote(c.name) + " to read " + Quote(c.text) + ", found " + found;
    }
    if (v == "print-text") {
      std::printf("%s: %s\n", c.name.c_str(), label->text.c_str());
      return {};
    }
    if (label->text == c.text) return {};
    return "expected label " + Quote(c.name) + " to read " + Quote(c.text) + ", found " + Quote(label->text);
  }
  if (v == "expect-text-pref") {
    SceneObject* o = FindActive(c.name);
    Text* label = o ? o->GetComponent<Text>() : nullptr;
    PreferenceStore* store = PreferenceService::Current();
    const PreferenceStore::Entry* found = nullptr;
    std::vector<PreferenceStore::Entry> all;
    if (store) all = store->All();
    for (const auto& e : all)
      if (e.key == c.text) found = &e;
    if (!found) return "expected label " + Quote(c.name) + " to show the stored " + c.text + ", found nothing stored";
    if (!label)
      return "expected label " + Quote(c.name) + " to read " + Quote(found->value) + " (" + c.text + "), found " +
             (o ? "an object without a label" : "no active object so named");
    if (label->text == found->value) return {};
    return "expected label " + Quote(c.name) + " to read " + Quote(found->value) + " (" + c.text + "), found " +
           Quote(label->text);
  }
  if (v == "expect-active") {
    if (FindActive(c.name)) return {};
    return "expected an active object " + Quote(c.name) + ", found none";
  }
  if (v == "expect-inactive") {
    if (!FindActive(c.name)) return {};
    return "expected no active object " + Quote(c.name) + ", found one";
  }
  if (v == "expect-pref" || v == "print-prefs") {
    PreferenceStore* store = PreferenceService::Current();
    if (!store) return "expected the preference store, found none open";
    std::vector<PreferenceStore::Entry> all = store->All();
    if (v == "print-prefs") {
      for (const auto& e : all) std::printf("%s\n", FormatDumpLine(e).c_str());
      return {};
    }
    const PreferenceStore::Entry* found = nullptr;
    for (const auto& e : all)
      if (e.key == c.name) found = &e;
    bool same = found && found->value == c.text;
    // Floats compare by value: "1" and "1.0" are the same setting.
    double want = 0, have = 0;
    if (found && !same && found->type == "float" && ParseNumber(c.text, &want) && ParseNumber(found->value, &have))
      same = std::fabs(want - have) <= 1e-6 * std::max(1.0, std::fabs(want));
    if (same) return {};
    return "expected " + c.name + " = " + Quote(c.text) + ", found " + DescribeStored(found);
  }
  if (v == "expect-timescale") {
    float now = Time::timeScale();
    if (std::fabs(now - c.number) <= 1e-6) return {};
    return "expected time scale " + c.text + ", found " + Number(now);
  }
  if (v == "expect-quit") {
    if (engine.quitRequested()) return {};
    return "expected the game to have asked to quit, found it running";
  }
  if (v == "screenshot") {
    RendererBackend::Get().RequestScreenshot(c.text);
    if (!Step(engine, &reason)) return "expected a frame to capture, " + reason;
    std::error_code ec;
    if (std::filesystem::exists(c.text, ec)) return {};
    return "expected the screenshot " + Quote(c.text) + " written, found no file";
  }
  return "unknown command " + Quote(v);
}

std::optional<int> ScriptDriver::Advance(Engine& engine) {
  while (!status_) {
    std::string fail;
    if (continuation_) {
      std::optional<std::string> result = continuation_(engine);
      if (!result) return std::nullopt;
      continuation_ = nullptr;
      fail = std::move(*result);
    } else if (next_ < commands_.size()) {
      fail = Execute(engine, commands_[next_]);
      // A command that goes on over frames takes its first one at once.
      if (fail.empty() && continuation_) continue;
    } else {
      std::printf("ok\n");
      std::fflush(stdout);
      status_ = 0;
      break;
    }
    if (!fail.empty()) {
      std::printf("FAIL %d: %s\n", commands_[next_].line, EscapeControlBytes(fail).c_str());
      std::fflush(stdout);
      status_ = 1;
      break;
    }
    ++next_;
  }
  return status_;
}

int ScriptDriver::Run(Engine& engine) {
  for (;;)
    if (std::optional<int> status = Advance(engine)) return *status;
}

std::unique_ptr<ScriptDriver> LoadScriptFile(const std::filesystem::path& file) {
  // A folder opens as a stream that reads nothing, which would pass as an
  // empty script.
  std::error_code ec;
  const bool regular = std::filesystem::is_regular_file(file, ec);
  std::ifstream in;
  if (regular) in.open(file, std::ios::binary);
  if (!regular || !in) {
    std::printf("FAIL 0: expected a script at %s, found %s\n", EscapeControlBytes(file.string()).c_str(),
                std::filesystem::is_directory(file, ec) ? "a folder" : "none readable");
    std::fflush(stdout);
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<ScriptCommand> commands;
  std::string error;
  if (!ParseScript(text.str(), &commands, &error)) {
    std::printf("FAIL %s\n", EscapeControlBytes(error).c_str());
    std::fflush(stdout);
    return nullptr;
  }
  return std::make_unique<ScriptDriver>(std::move(commands));
}

int RunScriptFile(Engine& engine, const std::filesystem::path& file) {
  std::unique_ptr<ScriptDriver> driver = LoadScriptFile(file);
  return driver ? driver->Run(engine) : 1;
}

}  // namespace fl
