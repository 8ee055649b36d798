/*
 * Parses a script of one-line commands and plays it against the engine. ParseScript checks the
 * whole text through the table in Commands(), whose rows pair an argument parser with a run
 * function, before the first command runs. Advance then takes the commands in order: one either
 * finishes at once or leaves a continuation_ that is called once per Advance until it gives a
 * result. In run functions and continuations an empty string means success and other text is the
 * failure message. Frames go through Step, which also records whether a scene came in, and status_
 * holds the final outcome.
 */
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
#include "platform/kit/PlayerCharacter.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace fl {

namespace {

// A function-local static is built on first use, so the hook can be set during start-up whatever
// order files initialise in. It starts empty, which the autoplay command reports as no bot.
AutoplayHook& Autoplay() {
  static AutoplayHook hook;
  return hook;
}

// ---- parsing ----

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Script files are read in binary, so a line with Windows endings still carries its '\r' here;
// counting it as a blank removes it. Text made of blanks alone gives an empty string.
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
    // There is no escape inside quotes: the next quote ends the name. In "Play Btn" 5 the closing
    // quote is at index 9, the word is the 8 characters between, and the rest is 5.
    size_t close = s.find('"', 1);
    if (close == std::string::npos) {
      *error = "a quoted name has no closing quote";
      return false;
    }
    *word = s.substr(1, close - 1);
    i = close + 1;
    // Text stuck to the closing quote is an error, so a misplaced quote is reported and not read
    // as two arguments.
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
  // Without quotes the blanks inside belong to the name, so Play Btn works as it stands. With
  // quotes the name must be all there is.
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

// Infinity and NaN are refused because a limit of either would never be reached by the time
// comparisons. The output is written only on success.
bool ParseNumber(const std::string& s, double* out) {
  double v = 0;
  if (!ParseDecimal(s, &v) || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The whole text must be digits, so "3.5" and "3x" fail, as do a negative count, a leading plus
// and a number too large for long long.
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
  // The split is at the last blank. Level 2 5 means the name Level 2 with 5 seconds, but Level 2
  // alone means Level with 2 seconds; a name that ends in a number needs quotes, which make its
  // last word 2" and no number.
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

// ---- what the game shows ----

// An active object by name, or "Parent/Child" below an active parent.
SceneObject* FindActive(const std::string& name) {
  // Only the first slash divides parent from child; anything after it, further slashes included,
  // goes to Transform::Find as it is. The child's activity is tested here, so a child under an
  // inactive part of the tree counts as not found.
  size_t slash = name.find('/');
  if (slash == std::string::npos) return SceneObject::Find(name);
  SceneObject* parent = SceneObject::Find(name.substr(0, slash));
  if (!parent) return nullptr;
  Transform* child = parent->transform().Find(name.substr(slash + 1));
  if (!child || !child->sceneObject().activeInHierarchy()) return nullptr;
  return &child->sceneObject();
}

// Newlines, quotes and backslashes are written as escapes so that a quoted label stays on one line
// and its end is clear. Other control bytes are left to EscapeControlBytes.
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
  // Called after an action has already failed, to find the reason. The tests go from the most
  // basic to the least, each relying on those before it, and the last answer is what remains when
  // none of them applies.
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

// ---- the command table ----

// Each command's arguments are read by one of these; `needs` says what a
// command without its arguments lacks ("frames needs a number of frames").
using ArgsParser = bool (*)(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c,
                            std::string* error);

}  // namespace

// One row a command. Parsing, running and the help text read this table and
// nothing else, so a command is added in one place.
struct ScriptCommandRow {
  const char* name;
  // Must not be null, as ScriptHelp reads its first character; a command without arguments has an
  // empty string. For ChoiceArg rows this text is also the list of accepted words.
  const char* args;  // as the help shows them
  const char* help;  // continued lines start with '\n'
  // May be null only where the row's parser never builds a message from it, as with NoArgs and
  // ChoiceArg; NeedArgs would add a null pointer to a string.
  const char* needs;
  // Fills the command and returns true, or returns false with the error set. It gets its own row
  // so that one parser can serve several commands.
  ArgsParser parse;
  // Returns an empty string or the failure text. A command that lasts several frames sets the
  // driver's continuation_ and returns an empty string.
  std::string (*run)(ScriptDriver& driver, Engine& engine, const ScriptCommand& c);
};

namespace {

bool NeedArgs(const ScriptCommandRow& command, const std::string& args, std::string* error) {
  if (!args.empty()) return true;
  *error = std::string(command.name) + " needs " + command.needs;
  return false;
}

bool NoArgs(const ScriptCommandRow& command, const std::string& args, ScriptCommand*, std::string* error) {
  if (args.empty()) return true;
  *error = std::string(command.name) + " takes nothing after it, found \"" + args + "\"";
  return false;
}

bool CountArg(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  if (!NeedArgs(command, args, error)) return false;
  if (!ParseCount(args, &c->number)) {
    *error = "expected a whole number of frames, 0 or more, found \"" + args + "\"";
    return false;
  }
  c->hasNumber = true;
  return true;
}

bool SecondsArg(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  if (!NeedArgs(command, args, error)) return false;
  if (!ParseNumber(args, &c->number) || c->number < 0) {
    *error = "expected a number of seconds, 0 or more, found \"" + args + "\"";
    return false;
  }
  c->hasNumber = true;
  return true;
}

bool NameArg(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  return NeedArgs(command, args, error) && TakeName(args, &c->name, error);
}

bool NameAndSecondsArgs(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c,
                        std::string* error) {
  return NeedArgs(command, args, error) && SplitNameAndSeconds(args, c, error);
}

// NAME VALUE, the value a number: the last word.
bool NameAndNumberArgs(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c,
                       std::string* error) {
  if (!NeedArgs(command, args, error)) return false;
  // The name may hold blanks without quotes because the value is taken from the end: Music Volume
  // 0.5 gives the name Music Volume and 0.5.
  size_t cut = args.find_last_of(" \t");
  if (cut == std::string::npos) {
    *error = std::string(command.name) + " needs " + command.needs;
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

// NAME TEXT, the text the rest of the line (maybe empty: a label may be blank).
bool NameAndTextArgs(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  // The name comes from the front here, so one with blanks needs quotes. Quotes in the text are
  // not removed and are compared as part of it, while blanks at the line's end were already
  // trimmed by ParseScript.
  return NeedArgs(command, args, error) && TakeWord(args, &c->name, &c->text, error);
}

// KEY VALUE: a stored value is never empty in the dump.
bool KeyAndValueArgs(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  if (!NameAndTextArgs(command, args, c, error)) return false;
  if (!c->text.empty()) return true;
  *error = std::string(command.name) + " needs a value after the key";
  return false;
}

bool NameAndKeyArgs(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  if (!NameAndTextArgs(command, args, c, error)) return false;
  // A second word after the key is refused, since the run function would otherwise look up both
  // words as one key.
  if (!c->text.empty() && c->text.find_first_of(" \t") == std::string::npos) return true;
  *error = std::string(command.name) + " needs one key after the label's name";
  return false;
}

bool NumberArg(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  if (!NeedArgs(command, args, error)) return false;
  if (!ParseNumber(args, &c->number)) {
    *error = "expected a number for the time scale, found \"" + args + "\"";
    return false;
  }
  c->hasNumber = true;
  // The number is kept as typed too, so that a failure shows the script's own spelling.
  c->text = args;
  return true;
}

// One of the words of the row's `args`, written "on|off".
bool ChoiceArg(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  std::string choices = command.args, expected;
  // For "on|off" the first bar is at 2, giving "on"; the search then starts at 3, finds no bar and
  // is cut to the length 6, giving "off"; at 7 the loop ends. The minimum turns a missing bar into
  // the end of the text.
  for (size_t at = 0; at <= choices.size();) {
    size_t bar = std::min(choices.find('|', at), choices.size());
    std::string choice = choices.substr(at, bar - at);
    if (args == choice) {
      c->name = args;
      return true;
    }
    expected += (expected.empty() ? "" : " or ") + Quote(std::string(command.name) + " " + choice);
    at = bar + 1;
  }
  *error = "expected " + expected + ", found " + Quote(std::string(command.name) + " " + args);
  return false;
}

bool TextArg(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  if (!NeedArgs(command, args, error)) return false;
  c->text = args;
  return true;
}

// hit|headshot|hurt [SECONDS]
bool FeedbackArgs(const ScriptCommandRow& command, const std::string& args, ScriptCommand* c, std::string* error) {
  if (!NameAndSecondsArgs(command, args, c, error)) return false;
  // The word is checked after the optional time has been split off, so in until-feedback hit 5 it
  // is just "hit".
  if (c->name == "hit" || c->name == "headshot" || c->name == "hurt") return true;
  *error = "expected until-feedback hit, headshot or hurt, found " + Quote("until-feedback " + c->name);
  return false;
}

// Of a label's text or the dump, for the label and pref checks.
Text* LabelOf(SceneObject* o) { return o ? o->GetComponent<Text>() : nullptr; }
std::string NoLabel(SceneObject* o) { return o ? "an object without a label" : "no active object so named"; }

// The search runs to the end, so with equal keys the last entry wins. The result points into the
// caller's vector, which must outlive it.
const PreferenceStore::Entry* FindStored(const std::vector<PreferenceStore::Entry>& all, const std::string& key) {
  const PreferenceStore::Entry* found = nullptr;
  for (const auto& e : all)
    if (e.key == key) found = &e;
  return found;
}

}  // namespace

const std::vector<ScriptCommandRow>& ScriptDriver::Commands() {
  using D = ScriptDriver;
  // Built once and never changed, so the row addresses that ParseLine stores in commands stay
  // valid for the rest of the program.
  static const std::vector<ScriptCommandRow> table = {
      {"frames", "N", "run N frames", "a number of frames", CountArg,
       [](D& d, Engine&, const ScriptCommand& c) {
         d.continuation_ = [&d, n = c.number, i = 0LL](Engine& e) mutable -> std::optional<std::string> {
           std::string why;
           // Tested before the step, so frames 0 runs none. With frames 2, two calls each run a
           // frame and ask to be called again; the third runs none and lets the next command start
           // in the same Advance.
           if (i >= static_cast<long long>(n)) return std::string();
           if (!d.Step(e, &why)) return "expected " + Number(n) + " frames, " + why + " after " + std::to_string(i);
           ++i;
           return std::nullopt;
         };
         return std::string();
       }},
      {"wait", "SECONDS", "run frames until that much frame time has passed", "a number of seconds", SecondsArg,
       [](D& d, Engine&, const ScriptCommand& c) {
         d.continuation_ = [&d, n = c.number, passed = 0.0](Engine& e) mutable -> std::optional<std::string> {
           std::string why;
           // The small allowance absorbs rounding in the sum: adding 0.1 ten times gives
           // 0.9999999999999999, which would otherwise cost wait 1 an eleventh frame.
           if (passed + 1e-9 >= n) return std::string();
           if (!d.Step(e, &why)) return "expected " + Number(n) + " s of frames, " + why;
           // Unscaled time keeps the wait moving when the game has set its time scale to 0.
           passed += Time::unscaledDeltaTime();
           return std::nullopt;
         };
         return std::string();
       }},
      {"until-scene", "NAME [SECONDS]",
       "run frames until NAME is the active scene; fails once the time (30 s unless\n"
       "given) runs out; a scene that loads on the way gets its first frame first",
       "a name", NameAndSecondsArgs,
       [](D& d, Engine&, const ScriptCommand& c) {
         // The scene is described when the wait fails, not when it begins, so the message names
         // where the game ended up.
         d.RunUntil(
             c.hasNumber ? c.number : kDefaultUntilSeconds,
             [name = c.name] { return SceneManager::ActiveSceneName() == name; },
             [] { return "scene " + Quote(SceneManager::ActiveSceneName()); },
             [name = c.name](const std::string& fail) { return "expected scene " + Quote(name) + ", " + fail; });
         return std::string();
       }},
      {"until-active", "NAME [SECONDS]", "run frames until an active object is named NAME (time as until-scene)",
       "a name", NameAndSecondsArgs,
       [](D& d, Engine&, const ScriptCommand& c) {
         d.RunUntil(
             c.hasNumber ? c.number : kDefaultUntilSeconds, [name = c.name] { return FindActive(name) != nullptr; },
             [] { return std::string("none"); },
             [name = c.name](const std::string& fail) {
               return "expected an active object " + Quote(name) + ", " + fail;
             });
         return std::string();
       }},
      {"until-feedback", "hit|headshot|hurt [SECONDS]",
       "run frames until the player sees a hit marker, a headshot marker or the\n"
       "damage pointer shown anew (time as until-scene), so a picture can catch it",
       "hit, headshot or hurt", FeedbackArgs,
       [](D& d, Engine&, const ScriptCommand& c) -> std::string {
         // What the player last saw when the command began; the wait ends at
         // the next one, not at one already on screen.
         const PlayerCharacter* before = FindFirst<PlayerCharacter>();
         // With no player yet, the far past stands in, so the first marker a later player shows
         // counts as new.
         const double hitAt = before ? before->lastHitMarkerTime() : -1e9;
         const double hurtAt = before ? before->lastHurtTime() : -1e9;
         d.RunUntil(
             c.hasNumber ? c.number : kDefaultUntilSeconds,
             [kind = c.name, hitAt, hurtAt] {
               const PlayerCharacter* p = FindFirst<PlayerCharacter>();
               if (!p) return false;
               if (kind == "hurt") return p->lastHurtTime() > hurtAt;
               // A plain "hit" is also satisfied by a headshot marker, while "headshot" needs the
               // latest marker to be one. If the last marker was at 12.0 when the command began,
               // one at 12.3 ends the wait.
               return p->lastHitMarkerTime() > hitAt && (kind == "hit" || p->lastHitMarkerWasHeadshot());
             },
             [] { return std::string(FindFirst<PlayerCharacter>() ? "none" : "no player"); },
             [kind = c.name](const std::string& fail) { return "expected a " + kind + " feedback, " + fail; });
         return std::string();
       }},
      {"click", "NAME", "click the active, interactable button so named\n(the top-most of several)", "a name",
       NameArg,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         if (UiSystem::Get().ClickButton(c.name)) return {};
         return "expected an active, interactable button " + Quote(c.name) + " to click, " +
                WhyNotReachable(c.name, true, false);
       }},
      {"down", "NAME", "a pointer goes down on that control (one finger a control)", "a name", NameArg,
       [](D& d, Engine&, const ScriptCommand& c) -> std::string {
         int id = d.PointerIdFor(c.name);
         // Each control has a single finger, so a second down without an up between them is a
         // mistake in the script and fails here.
         if (UiSystem::Get().IsCaptured(id)) return "expected " + Quote(c.name) + " to be up, found it already held";
         if (UiSystem::Get().PointerDownOn(c.name, id)) return {};
         return "expected an active control " + Quote(c.name) + " to press, " + WhyNotReachable(c.name, false, false);
       }},
      {"up", "NAME", "the pointer held down on that control comes up", "a name", NameArg,
       [](D& d, Engine&, const ScriptCommand& c) -> std::string {
         // The same name gives the same pointer id as the earlier down, so this lifts that finger
         // and leaves others held.
         if (UiSystem::Get().PointerUpOn(c.name, d.PointerIdFor(c.name))) return {};
         return "expected a pointer held down on " + Quote(c.name) + ", found none";
       }},
      {"slide", "NAME VALUE", "drag that slider to VALUE", "a slider's name and a value", NameAndNumberArgs,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         if (UiSystem::Get().DragSlider(c.name, static_cast<float>(c.number))) return {};
         return "expected an active, interactable slider " + Quote(c.name) + ", " +
                WhyNotReachable(c.name, false, true);
       }},
      {"key", "back", "press and release the back key; runs the frame that sees it", nullptr, ChoiceArg,
       [](D& d, Engine& engine, const ScriptCommand&) -> std::string {
         // Press and release are both queued before the one frame below, so no key stays held and
         // the next command already sees the effect.
         Input::PushKey(Key::Back, true);
         Input::PushKey(Key::Back, false);
         std::string why;
         if (!d.Step(engine, &why)) return "expected the back key to be delivered, " + why;
         return {};
       }},
      {"autoplay", "on|off", "hand the level to the bot, or take it back", nullptr, ChoiceArg,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         if (!Autoplay()) return "expected a bot to take over, found none in this build";
         std::string why;
         // The hook may refuse without giving a reason, and the message then supplies one.
         if (!Autoplay()(c.name == "on", &why))
           return "expected the bot to turn " + c.name + ", " + (why.empty() ? std::string("it refused") : why);
         return {};
       }},
      {"expect-scene", "NAME", "the active scene is NAME", "a name", NameArg,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         const std::string& now = SceneManager::ActiveSceneName();
         if (now == c.name) return {};
         return "expected scene " + Quote(c.name) + ", found " + Quote(now);
       }},
      {"expect-text", "NAME TEXT", "the active label NAME reads exactly TEXT", "a label's name and its text",
       NameAndTextArgs,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         SceneObject* o = FindActive(c.name);
         Text* label = LabelOf(o);
         if (label && label->text == c.text) return {};
         return "expected label " + Quote(c.name) + " to read " + Quote(c.text) + ", found " +
                (label ? Quote(label->text) : NoLabel(o));
       }},
      {"expect-text-pref", "NAME KEY", "the active label NAME reads the value stored under KEY",
       "a label's name and a key", NameAndKeyArgs,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         SceneObject* o = FindActive(c.name);
         Text* label = LabelOf(o);
         PreferenceStore* store = PreferenceService::Current();
         // Declared outside the test because the entry found below points into it. Without an open
         // store it stays empty and the check reports nothing stored.
         std::vector<PreferenceStore::Entry> all;
         if (store) all = store->All();
         const PreferenceStore::Entry* found = FindStored(all, c.text);
         if (!found)
           return "expected label " + Quote(c.name) + " to show the stored " + c.text + ", found nothing stored";
         // The label is compared with the stored text character by character; the float allowance
         // of expect-pref does not apply here.
         if (label && label->text == found->value) return {};
         return "expected label " + Quote(c.name) + " to read " + Quote(found->value) + " (" + c.text + "), found " +
                (label ? Quote(label->text) : NoLabel(o));
       }},
      {"expect-active", "NAME", "an active object is named NAME", "a name", NameArg,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         if (FindActive(c.name)) return {};
         return "expected an active object " + Quote(c.name) + ", found none";
       }},
      {"expect-inactive", "NAME", "no active object is named NAME", "a name", NameArg,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         if (!FindActive(c.name)) return {};
         return "expected no active object " + Quote(c.name) + ", found one";
       }},
      {"expect-pref", "KEY VALUE", "the stored value, as the preference dump writes it\n(floats compare by value)",
       "a key and its value", KeyAndValueArgs,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         PreferenceStore* store = PreferenceService::Current();
         if (!store) return "expected the preference store, found none open";
         std::vector<PreferenceStore::Entry> all = store->All();
         const PreferenceStore::Entry* found = FindStored(all, c.name);
         bool same = found && found->value == c.text;
         // Floats compare by value: "1" and "1.0" are the same setting.
         double want = 0, have = 0;
         // Tried only when the texts differ. The allowance is a millionth, scaled up for large
         // values: 0.000001 when 0.5 is wanted, 0.002 when 2000 is. Types other than float must
         // match exactly.
         if (found && !same && found->type == "float" && ParseNumber(c.text, &want) &&
             ParseNumber(found->value, &have))
           same = std::fabs(want - have) <= 1e-6 * std::max(1.0, std::fabs(want));
         if (same) return {};
         return "expected " + c.name + " = " + Quote(c.text) + ", found " + DescribeStored(found);
       }},
      {"expect-timescale", "VALUE", "the time scale is VALUE", "a value", NumberArg,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         float now = Time::timeScale();
         // The scale is held as a float, so 0.1 comes back about 0.0000000015 off; an exact
         // comparison with the parsed double would fail.
         if (std::fabs(now - c.number) <= 1e-6) return {};
         return "expected time scale " + c.text + ", found " + Number(now);
       }},
      {"expect-quit", "", "the game has asked to quit", nullptr, NoArgs,
       [](D&, Engine& engine, const ScriptCommand&) -> std::string {
         // Reads the request without running a frame. After a quit request Step refuses to run, so
         // checks and prints can still follow but commands that need a frame fail.
         if (engine.quitRequested()) return {};
         return "expected the game to have asked to quit, found it running";
       }},
      {"print-text", "NAME", "prints \"NAME: TEXT\"", "a name", NameArg,
       [](D&, Engine&, const ScriptCommand& c) -> std::string {
         SceneObject* o = FindActive(c.name);
         Text* label = LabelOf(o);
         if (!label) return "expected a label " + Quote(c.name) + " to print, found " + NoLabel(o);
         std::printf("%s: %s\n", c.name.c_str(), label->text.c_str());
         return {};
       }},
      {"print-prefs", "", "prints the preference dump", nullptr, NoArgs,
       [](D&, Engine&, const ScriptCommand&) -> std::string {
         PreferenceStore* store = PreferenceService::Current();
         if (!store) return "expected the preference store, found none open";
         for (const auto& e : store->All()) std::printf("%s\n", FormatDumpLine(e).c_str());
         return {};
       }},
      {"print-rects", "",
       "prints \"rects: SCENE WxH\", then each active control a finger can press now as\n"
       "\"NAME x y w h\", the part on screen in window pixels from the top left",
       nullptr, NoArgs,
       [](D&, Engine&, const ScriptCommand&) -> std::string {
         const int height = Input::ScreenHeight();
         std::printf("rects: %s %dx%d\n", SceneManager::ActiveSceneName().c_str(), Input::ScreenWidth(), height);
         for (const PressableControl& c : UiSystem::Get().PressableControls()) {
           const std::string& name = c.object->name();
           // Names that are empty or hold a blank or a quote are printed quoted, so that a reader
           // can split the line at blanks and still tell the name from the four numbers.
           const bool plain = !name.empty() && name.find_first_of(" \t\"") == std::string::npos;
           // The rectangle's y grows upward while the printed one counts from the top: in a window
           // 720 high, a control whose yMax is 700 is printed with y 20.
           std::printf("%s %d %d %d %d\n", (plain ? name : Quote(name)).c_str(), static_cast<int>(std::lround(c.rect.x)),
                       static_cast<int>(std::lround(height - c.rect.yMax())), static_cast<int>(std::lround(c.rect.width)),
                       static_cast<int>(std::lround(c.rect.height)));
         }
         return {};
       }},
      {"screenshot", "FILE",
       "runs one frame and writes it to FILE as a PNG\n(the window's picture; a plain one headless)", "a file name",
       TextArg,
       [](D& d, Engine& engine, const ScriptCommand& c) -> std::string {
         // The request has to come before the step, because the picture is taken from the frame
         // that follows.
         RendererBackend::Get().RequestScreenshot(c.text);
         std::string why;
         if (!d.Step(engine, &why)) return "expected a frame to capture, " + why;
         std::error_code ec;
         // The error code overload keeps a bad path from throwing; it then counts as no file.
         if (std::filesystem::exists(c.text, ec)) return {};
         return "expected the screenshot " + Quote(c.text) + " written, found no file";
       }},
  };
  return table;
}

std::string ScriptHelp() {
  std::string text =
      "A script (--headless --script FILE) plays the game through its interface, one command a line;\n"
      "empty lines and lines starting with '#' are skipped.\n\n";
  auto usage = [](const ScriptCommandRow& s) { return std::string("  ") + s.name + (*s.args ? " " : "") + s.args; };
  size_t column = 0;
  // A first pass finds the width of the left column: the longest usage plus two blanks. The
  // longest row, until-feedback, takes 44 characters with its indent, so the help starts after 46.
  for (const ScriptCommandRow& s : ScriptDriver::Commands()) column = std::max(column, usage(s).size() + 2);
  for (const ScriptCommandRow& s : ScriptDriver::Commands()) {
    std::string left = usage(s);
    left.resize(column, ' ');
    std::string help = s.help;
    // Help with line breaks is written piece by piece. Only the first piece has the usage beside
    // it; after that the left side becomes blanks of the same width, and the last piece is added
    // after the loop.
    for (size_t nl; (nl = help.find('\n')) != std::string::npos;) {
      text += left + help.substr(0, nl) + "\n";
      left.assign(left.size(), ' ');
      help.erase(0, nl + 1);
    }
    text += left + help + "\n";
  }
  text +=
      "\nA TEXT or VALUE is the rest of the line, spaces included. A NAME with spaces is written in double\n"
      "quotes where more follows it; \"Parent/Child\" is the child Child of the active object Parent.\n"
      "The first failing command prints \"FAIL <line>: <what was expected, what was found>\" and ends the\n"
      "run with status 1; a bad line fails the same way before anything runs; a script that runs to its\n"
      "end prints \"ok\" and ends with status 0.\n";
  return text;
}

namespace {

bool ParseLine(const std::string& line, ScriptCommand* c, std::string* error) {
  std::string args;
  if (!TakeWord(line, &c->verb, &args, error)) return false;
  for (const ScriptCommandRow& s : ScriptDriver::Commands()) {
    if (c->verb != s.name) continue;
    // Kept with the command so that running it needs no second search by name.
    c->command = &s;
    return s.parse(s, args, c, error);
  }
  *error = "unknown command \"" + c->verb + "\"";
  return false;
}

}  // namespace

// Replaces any earlier hook. It has to be set before an autoplay command runs, not before the
// script is parsed.
void SetAutoplayHook(AutoplayHook hook) { Autoplay() = std::move(hook); }

// Keeps a printed line on one line whatever bytes it holds. Bytes from 0x80 up pass unchanged, so
// UTF-8 text stays readable.
std::string EscapeControlBytes(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, a byte of 0x80 or more would be negative and pass for a control byte
    // below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      // The high four bits pick the first digit and the low four the second: 0x1b gives 1 and 11,
      // written \x1b.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Stops at the first bad line and returns false, with commands holding just the lines before it;
// use the list only after true.
bool ParseScript(const std::string& source, std::vector<ScriptCommand>* commands, std::string* error) {
  std::istringstream in(source);
  std::string raw;
  int number = 0;
  commands->clear();
  while (std::getline(in, raw)) {
    // Skipped lines are counted too, so the number in a message matches what an editor shows.
    ++number;
    std::string line = Trim(raw);
    // A '#' starts a comment only as the first character after leading blanks; further along it
    // belongs to the arguments.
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
  // Checked before the frame, so the frame in which the game asks to quit still succeeds and it is
  // the next step that fails.
  if (engine.quitRequested()) {
    *why = "the game has quit";
    return false;
  }
  const uint64_t loadsBefore = SceneManager::LoadCount();
  engine.Frame();
  // Describes the latest frame only, and is set before the error check so that it is current on
  // both ways out. RunUntil reads it.
  sceneChanged_ = SceneManager::LoadCount() != loadsBefore;
  if (!engine.fatalError().empty()) {
    *why = "the game stopped: " + engine.fatalError();
    return false;
  }
  return true;
}

// Only stores the wait; Advance calls it. The stored function holds this driver's address, so the
// driver must stay in place while it waits.
void ScriptDriver::RunUntil(double seconds, std::function<bool()> done, std::function<std::string()> describe,
                            std::function<std::string(const std::string&)> fail) {
  continuation_ = [this, seconds, done = std::move(done), describe = std::move(describe), fail = std::move(fail),
                   passed = 0.0, stepped = false](Engine& engine) mutable -> std::optional<std::string> {
    std::string why;
    // The condition is tested before the time. One that already holds costs no frame, and one that
    // comes true on the last allowed frame still passes. With a limit of 0 it gets a single test
    // and no frame.
    if (done()) {
      // A scene that came in at the end of the last frame has not had a
      // frame of its own yet: nothing of it has started or been drawn, and
      // no player could press it.
      if (stepped && sceneChanged_ && !Step(engine, &why)) return fail(why + " (" + describe() + ")");
      return std::string();
    }
    if (passed + 1e-9 >= seconds) return fail("found " + describe() + " after " + Number(seconds) + " s");
    if (!Step(engine, &why)) return fail(why + " (" + describe() + ")");
    // Separates a scene that arrived during this wait from one already there when it began, for
    // which no extra frame is run.
    stepped = true;
    passed += Time::unscaledDeltaTime();
    // No value means not finished: Advance returns to its caller and calls this again next time.
    return std::nullopt;
  };
}

int ScriptDriver::PointerIdFor(const std::string& name) {
  // One finger per control, so a held button stays held while others are
  // pressed; ids stay clear of real touches and of the click helper.
  for (size_t i = 0; i < pointerNames_.size(); ++i)
    if (pointerNames_[i] == name) return UiSystem::kScriptPointerId + 100 + static_cast<int>(i);
  // Names are never removed, so an id stays with its control for the whole script: the first name
  // gets the base plus 100, the second plus 101.
  pointerNames_.push_back(name);
  return UiSystem::kScriptPointerId + 100 + static_cast<int>(pointerNames_.size() - 1);
}

std::string ScriptDriver::Execute(Engine& engine, const ScriptCommand& c) { return c.command->run(*this, engine, c); }

// Goes through commands until one needs another call, which returns no value, or until the script
// ends. Once status_ is set, later calls return it and do nothing more.
std::optional<int> ScriptDriver::Advance(Engine& engine) {
  while (!status_) {
    std::string fail;
    if (continuation_) {
      std::optional<std::string> result = continuation_(engine);
      if (!result) return std::nullopt;
      // Cleared before moving on, because a leftover continuation would be called in place of the
      // next command.
      continuation_ = nullptr;
      fail = std::move(*result);
    } else if (next_ < commands_.size()) {
      fail = Execute(engine, commands_[next_]);
      // A command that goes on over frames takes its first one at once.
      if (fail.empty() && continuation_) continue;
    } else {
      // Reached when no command is left, so a script with only blank lines and comments passes at
      // once.
      std::printf("ok\n");
      std::fflush(stdout);
      status_ = 0;
      break;
    }
    if (!fail.empty()) {
      // next_ still points at the failing command, also when it failed many frames after it
      // started, because it moves on only after success.
      std::printf("FAIL %d: %s\n", commands_[next_].line, EscapeControlBytes(fail).c_str());
      std::fflush(stdout);
      status_ = 1;
      break;
    }
    ++next_;
  }
  return status_;
}

// Keeps calling until there is a status. It runs no frames itself: those come from the commands,
// so a script without any that need one finishes with none run.
int ScriptDriver::Run(Engine& engine) {
  for (;;)
    if (std::optional<int> status = Advance(engine)) return *status;
}

// Returns null after printing a FAIL line, so callers need not report the problem again.
std::unique_ptr<ScriptDriver> LoadScriptFile(const std::filesystem::path& file) {
  // A folder opens as a stream that reads nothing, which would pass as an
  // empty script.
  std::error_code ec;
  // With an error code a missing path gives false here and does not throw.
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
    // The error already starts with its line number, which gives the same "FAIL 3: ..." form as a
    // command that fails while running.
    std::printf("FAIL %s\n", EscapeControlBytes(error).c_str());
    std::fflush(stdout);
    return nullptr;
  }
  return std::make_unique<ScriptDriver>(std::move(commands));
}

int RunScriptFile(Engine& engine, const std::filesystem::path& file) {
  std::unique_ptr<ScriptDriver> driver = LoadScriptFile(file);
  // A script that cannot be loaded gives the same status 1 as a failed command, and no frame is
  // run for it.
  return driver ? driver->Run(engine) : 1;
}

}  // namespace fl
