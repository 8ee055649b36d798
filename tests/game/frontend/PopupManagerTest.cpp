/*
 * Exercises the modal dialog in a booted frontend, from the call that opens it to its removal.
 * Each test asks the manager for a popup, reads the buttons and texts through the handler the
 * manager holds, and presses buttons either directly or with queued pointer events. Frames are run
 * wherever a press has to be delivered or a removed dialog has to be gone. The handler belongs to
 * one dialog, so it is fetched again after another dialog has been shown.
 */
#include <gtest/gtest.h>

#include "FrontendFixture.h"
#include "game/frontend/LevelLoader.h"
#include "game/presentation/PopupManager.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/RectPlacement.h"
#include "platform/ui/UiSystem.h"

namespace fl {
namespace {

class PopupManagerTest : public test::FrontendTest {
 protected:
  // Manager() dereferences the instance without a check, so the boot has to come before any test
  // body.
  void SetUp() override {
    Boot();
    Frames(1);
  }
  PopupManager& Manager() { return *PopupManager::Instance(); }
  PopupHandler& View() { return *Manager().popupHandler; }

  // An empty reference counts as inactive. Only the button's own flag is read, so a hidden parent
  // would not show here.
  static bool Active(const Ref<Button>& b) { return b && b->sceneObject().activeSelf(); }
  static float X(const Ref<Button>& b) { return b->GetComponent<RectPlacement>()->anchoredPosition.x; }
  static float Y(const Ref<Button>& b) { return b->GetComponent<RectPlacement>()->anchoredPosition.y; }

  // A finger goes down and up on the control; the next frame delivers it.
  static void Tap(const Component& control) {
    // The point is computed at the moment of the call, so the control must already stand in its
    // final place. Both events carry the same pointer number and position, which makes them one
    // finger's press and release.
    Vector2 at = control.GetComponent<RectPlacement>()->ScreenRect().center();
    Input::PushPointer({PointerEvent::Phase::Down, 1, at});
    Input::PushPointer({PointerEvent::Phase::Up, 1, at});
  }
};

TEST_F(PopupManagerTest, AMissingActionHidesItsButtonAndCentresTheOther) {
  struct Case {
    bool positive, negative, close;
    bool positiveShown, negativeShown, closeShown;
    float positiveX, negativeX;
  };
  // The template places the two side by side at x -170 and +170.
  const Case cases[] = {
      {true, true, true, true, true, true, -170, 170},
      {true, false, false, true, false, false, 0, 170},   // the briefing: "GOT IT" alone, in the middle
      {false, true, true, false, true, true, -170, 0},
      {false, false, false, false, false, false, 0, 0},   // each hide moves the other
  };
  // No case hides its dialog, so each later case opens over the one before, and a position left
  // over from that one would fail the X checks. In the second case hiding the negative button
  // moves the positive one from -170 to 0, while the hidden one keeps its 170.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.positive << c.negative << c.close);
    auto act = [] {};
    // A null action is what hides a button; the caption plays no part. PopupAction around the
    // lambda gives both branches of the conditional one type.
    Manager().ShowPopup("Heading", "Message", "YES", "NO", c.positive ? PopupAction(act) : nullptr,
                        c.negative ? PopupAction(act) : nullptr, c.close ? PopupAction(act) : nullptr);
    PopupHandler& view = View();
    EXPECT_EQ(Active(view.positiveBtn), c.positiveShown);
    EXPECT_EQ(Active(view.negativeBtn), c.negativeShown);
    EXPECT_EQ(Active(view.closeBtn), c.closeShown);
    EXPECT_EQ(X(view.positiveBtn), c.positiveX);
    EXPECT_EQ(X(view.negativeBtn), c.negativeX);
    EXPECT_EQ(Y(view.positiveBtn), 75) << "only the horizontal place moves";
    EXPECT_EQ(Y(view.negativeBtn), 75);
    // Captions are written for hidden buttons too.
    EXPECT_EQ(view.headingTxt->text, "Heading");
    EXPECT_EQ(view.msgTxt->text, "Message");
    EXPECT_EQ(view.positiveBtnTxt->text, "YES");
    EXPECT_EQ(view.negativeBtnTxt->text, "NO");
    EXPECT_TRUE(Manager().IsPopupVisible());
    Frames(1);
  }
}

TEST_F(PopupManagerTest, ANewDialogReplacesTheOldOneAndStartsFresh) {
  int firstClicks = 0, secondClicks = 0;
  Manager().ShowPopup("First", "", "OK", "", [&] { ++firstClicks; }, nullptr, nullptr);
  // Held as a Ref because it turns false once the object is destroyed, which a plain pointer could
  // not tell.
  Ref<SceneObject> first = Manager().popup;
  Manager().ShowPopup("Second", "", "OK", "NO", [&] { ++secondClicks; }, [] {}, nullptr);
  Frames(1);
  EXPECT_FALSE(first);
  EXPECT_EQ(CountObjects("Popup"), 1);
  PopupHandler& view = View();
  EXPECT_EQ(view.headingTxt->text, "Second");
  // Nothing carried over: the negative button is back in its place and
  // the first dialog's callback is not on the new button.
  EXPECT_TRUE(Active(view.negativeBtn));
  EXPECT_EQ(X(view.positiveBtn), -170);
  // The click reaches the second dialog's button, so firstClicks would rise only if the old
  // handler had been carried over.
  EXPECT_TRUE(view.positiveBtn->Click());
  EXPECT_EQ(firstClicks, 0);
  EXPECT_EQ(secondClicks, 1);
}

TEST_F(PopupManagerTest, ButtonsAnswerWhileTheGameIsFrozen) {
  // The level start briefing: the game freezes and "GOT IT" thaws it.
  Time::SetTimeScale(0);
  int presses = 0;
  // HidePopup is called from inside the dialog's own button callback, and the line after it must
  // still run to thaw the game. The captured counter is a local, which outlives the dialog here.
  Manager().ShowPopup("Briefing", "Hold the line", "GOT IT", "", [&] {
    ++presses;
    PopupManager::Instance()->HidePopup();
    Time::SetTimeScale(1);
  }, nullptr, nullptr);
  Frames(3);
  ASSERT_TRUE(Manager().IsPopupVisible());
  // Taken after three frames at scale 0, as the baseline for the check after the press.
  const double gameTime = Time::time();

  Tap(*View().positiveBtn);
  Frames(1);
  EXPECT_EQ(presses, 1);
  // The callback sets the scale back to 1 during this frame, yet the clock must not have moved:
  // the frame's share of game time was settled while the scale was still 0.
  EXPECT_EQ(Time::time(), gameTime) << "no game time passed before the press";
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(Manager().IsPopupVisible());
  EXPECT_EQ(CountObjects("Popup"), 0);
}

TEST_F(PopupManagerTest, PressingAButtonOnlyRunsItsCallback) {
  int quits = 0;
  Manager().ShowPopup("Quit", "Leave the battle?", "YES", "NO", [&] { ++quits; }, [] {}, nullptr);
  Frames(1);
  ASSERT_TRUE(UiSystem::Get().ClickButton("PositiveBtn"));
  // Two frames, so that a close that took effect only later would be noticed as well.
  Frames(2);
  EXPECT_EQ(quits, 1);
  EXPECT_TRUE(Manager().IsPopupVisible()) << "the dialog never closes by itself";
  EXPECT_EQ(CountObjects("Popup"), 1);
}

TEST_F(PopupManagerTest, AnAddedActionKeepsTheEarlierOnesAndResetRemovesThemAll) {
  std::vector<std::string> calls;
  Manager().ShowPopup("", "", "A", "B", [&] { calls.push_back("first"); }, [&] { calls.push_back("neg"); },
                      [&] { calls.push_back("close"); });
  PopupHandler& view = View();
  // The setter appends and does not replace, so one click runs "first" and then "second", in the
  // order they were added.
  view.SetPositiveBtnAction([&] { calls.push_back("second"); });
  view.positiveBtn->Click();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

  // Clears the handlers of all three buttons, including the one appended above. The buttons stay
  // clickable and the clicks simply record nothing.
  view.ResetBtnActions();
  calls.clear();
  view.positiveBtn->Click();
  view.negativeBtn->Click();
  view.closeBtn->Click();
  EXPECT_TRUE(calls.empty());

  // Showing a hidden button again does not move anything back.
  view.HideNegativeBtn();
  view.ShowNegativeBtn();
  EXPECT_TRUE(Active(view.negativeBtn));
  // Hiding the negative button moved this one from -170 to 0, and showing it again does not undo
  // that. Only a new dialog brings back the template's places.
  EXPECT_EQ(X(view.positiveBtn), 0);
}

TEST_F(PopupManagerTest, TheDialogGoesWithItsScene) {
  Manager().ShowPopup("Locked", "Clear the level before", "OK", "", [] {}, nullptr, nullptr);
  ASSERT_TRUE(Manager().IsPopupVisible());
  LevelLoader::Instance()->GoToMainMenu();
  Frames(1);
  EXPECT_FALSE(Manager().IsPopupVisible());
  // The manager outlives the scene change but its dialog does not, so its reference has to read as
  // empty and HidePopup has to accept that.
  EXPECT_FALSE(Manager().popup);
  Manager().HidePopup();  // nothing left to hide
  Frames(1);
}

TEST_F(PopupManagerTest, HidingAndVisibilityFollowTheHandler) {
  EXPECT_FALSE(Manager().IsPopupVisible()) << "no dialog yet";
  Manager().ShowPopup("", "", "OK", "", [] {}, nullptr, nullptr);
  // This only switches the object off and keeps it alive, so it can be shown again below.
  // HidePopup, in contrast, removes it: the count is 0 a frame later.
  View().SetPopupVisibility(false);
  EXPECT_FALSE(Manager().IsPopupVisible());
  EXPECT_FALSE(Manager().popup->activeSelf());
  View().SetPopupVisibility(true);
  EXPECT_TRUE(Manager().IsPopupVisible());
  Manager().HidePopup();
  Frames(1);
  EXPECT_FALSE(Manager().IsPopupVisible());
  EXPECT_EQ(CountObjects("Popup"), 0);
}

TEST_F(PopupManagerTest, ATemplateWithoutItsViewGivesACopyThatIsNotFilledNorVisible) {
  std::string error;
  // Replaces the template the manager copies from with one that lacks the handler component.
  Manager().popupTemplate = SceneLoader::LoadTemplate("Templates/BarePopup", &error);
  ASSERT_TRUE(Manager().popupTemplate) << error;
  Manager().ShowPopup("Heading", "Message", "OK", "", [] {}, nullptr, nullptr);
  // Looked up by name, since without a handler there is no view to reach the copy through.
  SceneObject* copy = SceneObject::Find("BarePopup");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().Find("HeadingTxt")->sceneObject().GetComponent<Text>()->text, "as the template has it");
  EXPECT_FALSE(Manager().IsPopupVisible());
  // IsPopupVisible is already false here, so hiding must not depend on it, or the copy would stay
  // in the scene.
  Manager().HidePopup();
  Frames(1);
  EXPECT_EQ(CountObjects("BarePopup"), 0);
}

}  // namespace
}  // namespace fl
