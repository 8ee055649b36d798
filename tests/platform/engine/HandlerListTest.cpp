// A control's listeners: handlers bound in the scene file, then code's own.
#include <gtest/gtest.h>

#include "TestTypes.h"

namespace fl::test {
namespace {

// Checks whom a control's onClick calls, in what order and with what argument. Each test gets a
// fresh scene whose button has seven handlers bound by path, six on Menu and the last on PlayBtn
// itself. The handlers write to the shared Journal, so calls and arguments are read back as lines.
// SetUp clears the journal again after loading, because creating the components writes lines too.
class HandlerListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal().clear();
    LoadJson(R"({"objects": [
      {"name": "Menu", "components": [{"type": "HookRecorder"}]},
      {"name": "PlayBtn", "components": [{"type": "HookRecorder", "onClick": [
        {"target": "/Menu", "component": "HookRecorder", "method": "Click"},
        {"target": "/Menu", "component": "HookRecorder", "method": "ClickWith", "arg": 3},
        {"target": "/Menu", "component": "HookRecorder", "method": "Say", "arg": "hello"},
        {"target": "/Menu", "component": "HookRecorder", "method": "Take"},
        {"target": "/Menu", "component": "HookRecorder", "method": "Take", "arg": 0.5},
        {"target": "/Menu", "component": "HookRecorder", "method": "Pick", "arg": {"asset": "Data/Items/Sword"}},
        {"target": "/PlayBtn", "component": "HookRecorder", "method": "ClickWith"}]}]}]})");
    button = SceneObject::Find("PlayBtn")->GetComponent<HookRecorder>();
    Journal().clear();
  }
  void TearDown() override { Journal().clear(); }
  Engine engine{FixtureOptions()};
  HookRecorder* button = nullptr;
};

TEST_F(HandlerListTest, BoundHandlersTakeTheirOwnArgumentOrTheControlsValue) {
  EXPECT_EQ(button->onClick.ListenerCount(), 7u);
  // 2.5 reaches only the handlers with no arg of their own: the first Take gets all of it, the
  // last ClickWith gets 2 without the fraction.
  button->onClick.Invoke(Value{2.5f});
  EXPECT_EQ(Journal(), (Lines{"Menu.Click", "Menu.ClickWith 3", "Menu.Say hello", "Menu.Take 2.500000", "Menu.Take 0.500000",
                              "Menu.Pick Sword", "PlayBtn.ClickWith 2"}));
  Journal().clear();
  button->onClick.Invoke();
  EXPECT_EQ(Journal()[3], "Menu.Take 0.000000") << "no value: the handler's type's zero";
}

TEST_F(HandlerListTest, CodesListenersComeAfterTheBoundOnesAndLeaveByOwner) {
  int mine = 0, theirs = 0;
  float seen = 0;
  // The second argument is the owner, a bare address that RemoveListeners later matches; the
  // listener below that notes "last" has none.
  button->onClick.AddListener([&] { ++mine; }, &mine);
  button->onClick.AddListener([&](const Value& v) { seen = std::get<float>(v); ++theirs; }, &theirs);
  button->onClick.AddListener([&] { Note("last"); });
  button->onClick.Invoke(Value{1.5f});
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(theirs, 1);
  EXPECT_EQ(seen, 1.5f);
  EXPECT_EQ(Journal().back(), "last");
  button->onClick.RemoveListeners(&mine);
  button->onClick.Invoke(Value{1.0f});
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(theirs, 2);
  button->onClick.RemoveAllListeners();
  EXPECT_EQ(button->onClick.ListenerCount(), 7u) << "the file's bindings stay";
}

TEST_F(HandlerListTest, AHandlerWhoseTargetIsGoneIsSkipped) {
  Destroy(SceneObject::Find("Menu"));
  // Destroy takes effect at the end of a frame, so Menu is gone only after this one.
  engine.Frame();
  Journal().clear();
  button->onClick.Invoke(Value{1});
  EXPECT_EQ(Journal(), (Lines{"PlayBtn.ClickWith 1"}));
}

TEST_F(HandlerListTest, AListenerMayChangeTheListWhileItRuns) {
  // The listener removes itself while it is being called. Its replacement must wait for the next
  // Invoke, or "added later" would follow "changed" in the first.
  button->onClick.AddListener([&] {
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([] { Note("added later"); });
    Note("changed");
  });
  button->onClick.Invoke();
  EXPECT_EQ(Journal().back(), "changed");
  Journal().clear();
  button->onClick.Invoke();
  EXPECT_EQ(Journal().back(), "added later");
}

}  // namespace
}  // namespace fl::test
