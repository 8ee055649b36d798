// The shipped game at three screen shapes (16:9, 19.5:9 and 4:3): on every
// screen a player meets with something to press (tests/fixtures/layout
// walks them all, from the menus to the result screens and dialogs) no two
// controls a finger can press overlap.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AppRun.h"
#include "support/TempDir.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

struct Control {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  bool Overlaps(const Control& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  std::string Describe() const {
    return name + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
  }
};

// One print-rects: its header line and the controls under it.
struct Screen {
  std::string header;
  std::vector<Control> controls;
};

std::vector<Screen> ReadScreens(const std::string& out) {
  std::vector<Screen> screens;
  for (const std::string& line : test::TextLines(out)) {
    if (line.rfind("rects: ", 0) == 0) {
      screens.push_back({line, {}});
      continue;
    }
    if (screens.empty()) continue;
    // NAME x y w h, the name quoted when it has blanks; other output (the
    // bot's wave lines, "ok") is not of this shape.
    std::string name, rest;
    if (!line.empty() && line[0] == '"') {
      size_t close = line.find('"', 1);
      if (close == std::string::npos) continue;
      name = line.substr(1, close - 1);
      rest = line.substr(close + 1);
    } else {
      size_t blank = line.find(' ');
      if (blank == std::string::npos) continue;
      name = line.substr(0, blank);
      rest = line.substr(blank);
    }
    std::istringstream in(rest);
    Control c{name};
    std::string extra;
    if (in >> c.x >> c.y >> c.w >> c.h && !(in >> extra)) screens.back().controls.push_back(c);
  }
  return screens;
}

class LayoutTest : public ::testing::TestWithParam<const char*> {
 protected:
  test::TempDir dir_;
};

TEST_P(LayoutTest, NoTwoPressableControlsOverlapOnAnyScreen) {
  const fs::path script = fs::path(FL_TEST_FIXTURES_DIR) / "layout" / "every_screen.script";
  test::AppRun r = test::RunForwardline({"--headless", "--window", GetParam(), "--seed", "1", "--data-dir",
                                         (dir_.Path() / "data").string(), "--script", script.string()},
                                        dir_.Path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<Screen> screens = ReadScreens(r.out);
  ASSERT_FALSE(screens.empty()) << r.out;
  for (size_t s = 0; s < screens.size(); ++s) {
    const Screen& screen = screens[s];
    SCOPED_TRACE("screen " + std::to_string(s + 1) + ", " + screen.header);
    EXPECT_FALSE(screen.controls.empty()) << "nothing to press: the screen is covered or not there";
    for (size_t i = 0; i < screen.controls.size(); ++i)
      for (size_t j = i + 1; j < screen.controls.size(); ++j)
        EXPECT_FALSE(screen.controls[i].Overlaps(screen.controls[j]))
            << screen.controls[i].Describe() << " overlaps " << screen.controls[j].Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LayoutTest, ::testing::Values("1280x720", "2340x1080", "1024x768"),
                         [](const ::testing::TestParamInfo<const char*>& shape) {
                           std::string name = shape.param;
                           for (char& ch : name)
                             if (ch == 'x') ch = '_';
                           return "Screen" + name;
                         });

}  // namespace
}  // namespace fl
