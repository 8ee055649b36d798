// Scripted sessions: the built forwardline executable plays small scripts
// over the fixture scenes of tests/fixtures/script, each run with a fresh
// data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppRun.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;
using test::TextLines;

// Every test starts the real executable as a process of its own and judges it by exit status and
// output. Play numbers its script file and data folder with runs_, so several sessions in one test
// share the temporary folder but no stored values: LaunchCounter is 1 in each of them.
class ScriptDriverTest : public ::testing::Test {
 protected:
  // Writes `script` and plays it headless over the fixture scenes.
  test::AppRun Play(const std::string& script, std::vector<std::string> extra = {}) {
    // runs_ goes up here, before the data folder's name is made below, so the first call pairs
    // session1.script with data1.
    fs::path file = dir_.Path() / ("session" + std::to_string(++runs_) + ".script");
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before the game starts. Binary mode keeps its bytes as written, control bytes included.
    std::ofstream(file, std::ios::binary) << script;
    std::vector<std::string> args = {"--headless", "--assets", Fixture().string(), "--data-dir",
                                     (dir_.Path() / ("data" + std::to_string(runs_))).string(),
                                     "--script", file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

  // For runs that need their own arguments, such as a script path with no usable script behind it;
  // Play comes through here too.
  test::AppRun Run(const std::vector<std::string>& args) { return test::RunForwardline(args, dir_.Path()); }

  static fs::path Fixture() { return fs::path(FL_TEST_FIXTURES_DIR) / "script"; }

  test::TempDir dir_;
  int runs_ = 0;
};

TEST_F(ScriptDriverTest, PlaysEveryCommandAndEndsWithOk) {
  // The order matters to the checks below: print-text is the first command that prints, which
  // makes its text the first line of output, and print-prefs runs after the clicks whose stored
  // keys are looked up in the dump.
  test::AppRun r = Play(R"(# comments and blank lines are skipped

   expect-scene Start
expect-timescale 1
expect-pref LaunchCounter 1
expect-text TitleTxt Hello, scripted world
expect-text NextBtn/Caption NEXT
# A label showing what the store holds: the first launch.
expect-text-pref CountTxt LaunchCounter
print-text TitleTxt
expect-active NextBtn
expect-active "NextBtn"
expect-inactive Hidden
expect-inactive NoSuchThing
click UnlockBtn
expect-pref IsUnlockedLevelNumber3 1
# Two buttons share the name; the later one lies on top and takes the click.
click DupBtn
down HeldBtn
frames 2
expect-inactive NoSuchThing
up HeldBtn
expect-pref IsUnlockedLevelNumber4 1
slide VolumeSlider 0.25
click RateBtn
# The bot waits for a level; handing over and back is all there is here.
autoplay on
frames 2
autoplay off
key back
wait 0.5
print-prefs
click NextBtn
until-scene Second 2
until-active SecondTxt
expect-text SecondTxt Second scene
expect-scene Second
)");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> lines = TextLines(r.out);
  ASSERT_FALSE(lines.empty()) << r.err;
  EXPECT_EQ(lines.back(), "ok");
  EXPECT_EQ(lines.front(), "TitleTxt: Hello, scripted world");
  // The dump as it stood: the top-most DupBtn unlocked level 2, not level 1.
  EXPECT_NE(r.out.find("IsUnlockedLevelNumber2\tint\t1\n"), std::string::npos) << r.out;
  // The tab ends the key, so a longer one such as IsUnlockedLevelNumber10 would not be taken for
  // level 1.
  EXPECT_EQ(r.out.find("IsUnlockedLevelNumber1\t"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("LaunchCounter\tint\t1\n"), std::string::npos) << r.out;
  // No command in the script checks that an address was asked for; the request shows only as this
  // line on the error stream.
  EXPECT_NE(r.err.find("open-address: market://details?id=org.forwardline.game"), std::string::npos) << r.err;
}

TEST_F(ScriptDriverTest, APointerHeldDownDoesNotClickUntilItComesUp) {
  // The script is meant to fail at its third line: three frames after the press the button's key
  // is still not stored. The session above checks the other half, where `up` follows and the same
  // key reads 1.
  test::AppRun r = Play("down HeldBtn\nframes 3\nexpect-pref IsUnlockedLevelNumber4 1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(TextLines(r.out).back(), "FAIL 3: expected IsUnlockedLevelNumber4 = \"1\", found nothing stored") << r.out;
}

TEST_F(ScriptDriverTest, TheFirstFailingCommandEndsTheRunWithItsLine) {
  // `failLine` is the whole last line of output, compared exactly, so a reworded message in the
  // driver needs the same change here. The number after FAIL is the script line, counted from 1.
  struct Case {
    const char* script;
    const char* failLine;
  };
  const Case cases[] = {
      {"frames 2\nexpect-text TitleTxt Goodbye\nclick UnlockBtn\n",
       "FAIL 2: expected label \"TitleTxt\" to read \"Goodbye\", found \"Hello, scripted world\""},
      {"expect-text Hidden secret\n", "FAIL 1: expected label \"Hidden\" to read \"secret\", found no active object so named"},
      {"until-active SecondTxt 0.5\n", "FAIL 1: expected an active object \"SecondTxt\", found none after 0.5 s"},
      {"until-scene Second 0.25\n", "FAIL 1: expected scene \"Second\", found scene \"Start\" after 0.25 s"},
      {"click LockedBtn\n", "FAIL 1: expected an active, interactable button \"LockedBtn\" to click, found a button that is not interactable"},
      {"click Missing\n", "FAIL 1: expected an active, interactable button \"Missing\" to click, found no active object so named"},
      {"click TitleTxt\n", "FAIL 1: expected an active, interactable button \"TitleTxt\" to click, found an object without a button"},
      {"up HeldBtn\n", "FAIL 1: expected a pointer held down on \"HeldBtn\", found none"},
      {"down HeldBtn\ndown HeldBtn\n", "FAIL 2: expected \"HeldBtn\" to be up, found it already held"},
      {"slide TitleTxt 3\n", "FAIL 1: expected an active, interactable slider \"TitleTxt\", found an object without a slider"},
      {"expect-pref LaunchCounter 7\n", "FAIL 1: expected LaunchCounter = \"7\", found int \"1\""},
      {"expect-pref Cash 0\n", "FAIL 1: expected Cash = \"0\", found nothing stored"},
      {"expect-text-pref TitleTxt LaunchCounter\n",
       "FAIL 1: expected label \"TitleTxt\" to read \"1\" (LaunchCounter), found \"Hello, scripted world\""},
      {"expect-text-pref CountTxt Cash\n", "FAIL 1: expected label \"CountTxt\" to show the stored Cash, found nothing stored"},
      {"expect-active Hidden\n", "FAIL 1: expected an active object \"Hidden\", found none"},
      {"expect-inactive TitleTxt\n", "FAIL 1: expected no active object \"TitleTxt\", found one"},
      {"expect-scene Second\n", "FAIL 1: expected scene \"Second\", found \"Start\""},
      {"expect-timescale 0\n", "FAIL 1: expected time scale 0, found 1"},
      {"expect-quit\n", "FAIL 1: expected the game to have asked to quit, found it running"},
      {"print-text NoSuchThing\n", "FAIL 1: expected a label \"NoSuchThing\" to print, found no active object so named"},
      {"until-feedback hit 0.25\n", "FAIL 1: expected a hit feedback, found no player after 0.25 s"},
  };
  // Each case gets a new process and data folder, so a case can be added, moved or dropped without
  // touching what the others find.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    test::AppRun r = Play(c.script);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::vector<std::string> lines = TextLines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.failLine);
    // Looked for in the whole output, not just at the end, so a run that reported success before
    // its failure is caught as well.
    EXPECT_EQ(r.out.find("ok\n"), std::string::npos);
  }
}

TEST_F(ScriptDriverTest, PrintRectsListsWhatAFingerCanPressInWindowPixelsFromTheTopLeft) {
  // The interface is laid out for the window's size, headless too; the
  // fixture's canvas is made for 1280x720, so the two sizes differ in scale.
  struct Case {
    const char* window;
    const char* header;
    const char* next;
  } cases[] = {
      {"1280x720", "rects: Start 1280x720", "NextBtn 490 120 300 80"},
      {"1000x500", "rects: Start 1000x500", "NextBtn 390 73 221 59"},
  };
  // The second case's numbers fit one scale for both directions, the geometric mean of 1000/1280
  // and 500/720, about 0.737: 300 x 80 becomes 221 x 59. The button keeps its place relative to
  // the middle of the window. Its centre was at x = 640 and 200 above the middle; now it is at x =
  // 500 and about 147 above, which puts the top left corner at 390, 73.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    test::AppRun r = Play("print-rects\n", {"--window", c.window});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = TextLines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), c.header);
    // Searched for anywhere in the list, so the test does not depend on the order in which
    // controls are printed.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.next), lines.end()) << r.out;
    // Counts the lines that begin with the name and a blank; the blank keeps a longer name with
    // the same beginning from being counted.
    auto named = [&](const std::string& name) {
      return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(name + " ", 0) == 0; });
    };
    EXPECT_EQ(named("DupBtn"), 1) << "the twin drawn under the other takes no finger\n" << r.out;
    EXPECT_EQ(named("LockedBtn"), 0) << "a button that is not interactable cannot be pressed\n" << r.out;
    EXPECT_EQ(named("Hidden"), 0) << r.out;
    EXPECT_EQ(named("VolumeSlider"), 1) << "a slider is pressed too\n" << r.out;
    EXPECT_EQ(lines.back(), "ok");
  }
}

// The whole script is read before its first command is carried out, so a mistake on a late line
// leaves the game's store as it was.
TEST_F(ScriptDriverTest, ABadLineFailsBeforeAnythingRuns) {
  struct Case {
    const char* badLine;
    const char* what;
  };
  // The cases cover unknown commands, missing or surplus arguments, and values of the wrong kind
  // or range. Each message quotes what was found, so a new rule in the parser belongs here with
  // its exact wording.
  const Case cases[] = {
      {"jump 3", "unknown command \"jump\""},
      {"frames", "frames needs a number of frames"},
      {"frames -1", "expected a whole number of frames, 0 or more, found \"-1\""},
      {"frames 2.5", "expected a whole number of frames, 0 or more, found \"2.5\""},
      {"wait soon", "expected a number of seconds, 0 or more, found \"soon\""},
      {"until-scene Second -1", "expected a number of seconds, 0 or more, found \"-1\""},
      {"key home", "expected \"key back\", found \"key home\""},
      {"until-feedback boom", "expected until-feedback hit, headshot or hurt, found \"until-feedback boom\""},
      {"autoplay maybe", "expected \"autoplay on\" or \"autoplay off\", found \"autoplay maybe\""},
      {"expect-timescale fast", "expected a number for the time scale, found \"fast\""},
      {"slide VolumeSlider", "slide needs a slider's name and a value"},
      {"slide VolumeSlider loud", "expected a number for the slider's value, found \"loud\""},
      {"expect-pref Cash", "expect-pref needs a value after the key"},
      {"expect-text-pref CashTxt", "expect-text-pref needs one key after the label's name"},
      {"print-prefs now", "print-prefs takes nothing after it, found \"now\""},
      {"click \"Unclosed", "a quoted name has no closing quote"},
      // A control byte in the script reaches the FAIL line as text, so the
      // line stays one line and cannot drive a terminal.
      {"jump\x1b[2J\x07", "unknown command \"jump\\x1b[2J\\x07\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.badLine);
    // The click on line 1 would store a key if anything ran.
    test::AppRun r = Play(std::string("click UnlockBtn\n# fine so far\n") + c.badLine + "\n", {"--dump-prefs"});
    // The bad line is always the third: the comment before it is skipped but still counted.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("FAIL 3: ") + c.what + "\n"), std::string::npos) << r.out;
    // This relies on --dump-prefs above: without a dump the key would be absent from the output
    // even if the click had run.
    EXPECT_EQ(r.out.find("IsUnlockedLevelNumber3"), std::string::npos) << r.out;
  }
}

TEST_F(ScriptDriverTest, TheHelpListsTheCommandsTheParserKnows) {
  test::AppRun help = Run({"--script-help"});
  ASSERT_EQ(help.status, 0) << help.err;
  std::vector<std::string> commands;
  // A command stands after exactly two blanks; lines indented further are passed over. The name
  // runs to the next blank, and when there is none the count given to substr is large enough to
  // take the rest of the line.
  for (const std::string& line : TextLines(help.out))
    if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ')
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  // Also guards the loop below, which would check nothing at all if the help's layout changed and
  // the list came out empty.
  for (const char* used : {"frames", "until-scene", "click", "slide", "key", "expect-pref", "print-prefs", "screenshot"})
    EXPECT_NE(std::find(commands.begin(), commands.end(), used), commands.end()) << used << "\n" << help.out;
  // Each listed command, given nothing, is read by its own rule: it may want
  // arguments or fail at its check, but it is never unknown.
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    test::AppRun r = Play(command + "\n");
    // The exit status is left out on purpose of the check: print-prefs alone is a complete script,
    // while frames alone fails for want of its number.
    EXPECT_EQ(r.out.find("unknown command"), std::string::npos) << r.out;
  }
}

TEST_F(ScriptDriverTest, AMissingScriptFileFails) {
  test::AppRun r = Run({"--headless", "--assets", Fixture().string(), "--data-dir", (dir_.Path() / "data").string(),
                     "--script", (dir_.Path() / "absent.script").string()});
  EXPECT_EQ(r.status, 1);
  // Only the beginning is compared here, as a search that may start at position 0 alone; the
  // folder case below compares the full output, which also rules out a closing "ok".
  EXPECT_EQ(r.out.rfind("FAIL 0: expected a script at ", 0), 0u) << r.out;

  // A folder reads as nothing at all, which is no passing script.
  r = Run({"--headless", "--assets", Fixture().string(), "--data-dir", (dir_.Path() / "data").string(), "--script",
           dir_.Path().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "FAIL 0: expected a script at " + dir_.Path().string() + ", found a folder\n");
}

}  // namespace
}  // namespace fl
