/*
 * Checks how pointer events reach buttons and handlers: which target takes a press, what counts as
 * a click, and how handlers bound in a scene file are called. Tests queue events with Down, Move,
 * Up or Push, and engine().Frame() delivers them before the components update, so results are read
 * after a frame. A press on a control captures its pointer, and the release goes to that control
 * wherever the pointer is by then. The later tests load kControlsScene, where TouchProbe records
 * what the bindings call.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>

#include "UiFixture.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/ui/Text.h"
#include "support/LogCapture.h"

namespace fl::test {
namespace {

class PointerDelivery : public UiFixture {};

// Two side-by-side buttons, A and B, on one canvas.
struct TwoButtons {
  // The buttons count through pointers given to MakeButton, so the struct has to outlive the
  // clicks.
  int clicksA = 0, clicksB = 0;
  Button* a = nullptr;
  Button* b = nullptr;
  static constexpr Vector2 kA{200, 150}, kB{500, 150}, kOutside{900, 600};
};

TEST_F(PointerDelivery, AClickIsADownAndAnUpOverTheSameButton) {
  // Steps: d/m/u = down/move/up, then A, B or O (outside), then the pointer
  // id; "|" ends a frame.
  struct Case {
    const char* steps;
    int clicksA, clicksB;
  } cases[] = {
      {"dA1 uA1 |", 1, 0},                // a tap inside one frame
      {"dA1 | uA1 |", 1, 0},              // held across frames
      {"dA1 | uB1 |", 0, 0},              // released over the other button
      {"dA1 | mB1 | mA1 | uA1 |", 1, 0},  // wandered off and came back
      {"dA1 | uO1 |", 0, 0},              // released outside any widget
      {"dO1 | mA1 | uA1 |", 0, 0},        // went down outside
      {"dA1 dB2 | uB2 | uA1 |", 1, 1},    // two fingers, one button each
      {"dA1 dA2 | uA1 | uA2 |", 2, 0},    // two fingers on one button
      {"dA1 | dB1 | uB1 |", 0, 1},        // a lost up: the new down replaces the old press
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    // The cases share the fixture's engine, so the last case's buttons have to go before new ones
    // stand in the same place.
    Engine::Get().DestroyAll();
    TwoButtons t;
    Canvas* canvas = MakeCanvas("Canvas");
    t.a = MakeButton("A", canvas->sceneObject(), 100, 100, 200, 100, &t.clicksA);
    t.b = MakeButton("B", canvas->sceneObject(), 400, 100, 200, 100, &t.clicksB);
    std::istringstream in(c.steps);
    std::string step;
    while (in >> step) {
      // Steps up to here have been queued and arrive together in this frame: in "dA1 dB2 |" the
      // presses of pointers 1 and 2 come in one frame.
      if (step == "|") {
        engine().Frame();
        continue;
      }
      // Reads a step by position: "dB2" is a Down at kB by pointer 2. A letter other than A or B
      // falls to kOutside, and ids are one digit.
      Vector2 at = step[1] == 'A' ? TwoButtons::kA : step[1] == 'B' ? TwoButtons::kB : TwoButtons::kOutside;
      int id = step[2] - '0';
      auto phase = step[0] == 'd' ? PointerEvent::Phase::Down
                   : step[0] == 'm' ? PointerEvent::Phase::Move
                                    : PointerEvent::Phase::Up;
      Push(phase, at, id);
    }
    EXPECT_EQ(t.clicksA, c.clicksA);
    EXPECT_EQ(t.clicksB, c.clicksB);
  }
}

TEST_F(PointerDelivery, PressedStateAndOverUiFollowTheFinger) {
  Canvas* canvas = MakeCanvas("Canvas");
  int clicks = 0;
  Button* a = MakeButton("A", canvas->sceneObject(), 100, 100, 200, 100, &clicks);
  // A picture not marked as a target lets pointers through to the game.
  SceneObject* deco = MakeBox("Decoration", canvas->sceneObject(), 700, 100, 200, 200);
  deco->AddComponent<Image>();

  Down({200, 150});
  Down({800, 200}, 2);
  engine().Frame();
  ASSERT_EQ(Input::Pointers().size(), 2u);
  EXPECT_TRUE(Input::Pointers()[0].overUi) << "down on a button";
  EXPECT_FALSE(Input::Pointers()[1].overUi) << "down on a picture that is no target";
  EXPECT_TRUE(a->pressed());
  EXPECT_EQ(a->CurrentTint(), a->pressedTint);
  EXPECT_TRUE(ui().IsCaptured(1));
  EXPECT_FALSE(ui().IsCaptured(2));

  Move({900, 700});
  Move({850, 250}, 2);
  engine().Frame();
  // The pointer is now over empty screen; its capture alone keeps overUi set, through the release
  // too.
  EXPECT_TRUE(Input::Pointers()[0].overUi) << "moves of a captured pointer belong to the interface";
  EXPECT_FALSE(Input::Pointers()[1].overUi);

  Up({900, 700});
  engine().Frame();
  EXPECT_TRUE(Input::Pointers()[0].overUi);
  EXPECT_FALSE(a->pressed());
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(a->CurrentTint(), Color::White());
}

TEST_F(PointerDelivery, AButtonThatCannotBeClickedStillTakesThePointer) {
  Canvas* canvas = MakeCanvas("Canvas");
  int clicks = 0;
  Button* a = MakeButton("A", canvas->sceneObject(), 100, 100, 200, 100, &clicks);
  a->interactable = false;
  Tap({200, 150});
  // overUi is true although no click comes of it, so the game can tell that this tap was not meant
  // for it.
  EXPECT_TRUE(Input::Pointers()[0].overUi);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(a->Click()) << "scripts cannot click it either";
  EXPECT_EQ(a->CurrentTint(), a->disabledTint);

  // Made non-interactable, or hidden, while held: the release clicks nothing,
  // even if the button is back by then.
  a->interactable = true;
  Down({200, 150});
  engine().Frame();
  // Turned off between press and release, and on again after the release was delivered.
  a->interactable = false;
  Up({200, 150});
  engine().Frame();
  a->interactable = true;
  Down({200, 150});
  engine().Frame();
  // Hiding drops the press at once: the button is back and active when the release arrives over
  // it, and still no click counts.
  a->sceneObject().SetActive(false);
  a->sceneObject().SetActive(true);
  Up({200, 150});
  engine().Frame();
  EXPECT_EQ(clicks, 0);

  EXPECT_TRUE(a->Click());
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerDelivery, TheTopmostTargetTakesThePointer) {
  // Canvas "Low" is made after "High" but sorts below it.
  Canvas* high = MakeCanvas("High", 5);
  Canvas* low = MakeCanvas("Low", 0);
  // MakeButton is given the address of a counter in here; std::map does not move its values when
  // more names are added.
  std::map<std::string, int> clicks;
  auto button = [&](const char* name, SceneObject& parent, float x, float y) {
    return MakeButton(name, parent, x, y, 200, 100, &clicks[name]);
  };
  button("Back", low->sceneObject(), 0, 0);
  button("Front", low->sceneObject(), 100, 0);  // later sibling: on top where they overlap
  // Child places count from the panel's corner, so InPanel spans y 200 to 300 and UnderHidden 450
  // to 550 on the canvas.
  SceneObject* panel = MakeBox("Panel", low->sceneObject(), 0, 200, 400, 400);
  button("InPanel", *panel, 0, 0);
  button("AfterPanel", low->sceneObject(), 150, 250);  // over the panel's button
  button("Covered", low->sceneObject(), 600, 0);
  button("OnHigh", high->sceneObject(), 650, 0);
  SceneObject* hidden = MakeBox("HiddenCover", low->sceneObject(), 0, 400, 400, 200);
  hidden->AddComponent<Image>()->raycastTarget = true;
  hidden->SetActive(false);
  button("UnderHidden", *panel, 0, 250);

  Tap({150, 50});   // Back and Front overlap
  Tap({50, 50});    // Back alone
  Tap({160, 260});  // InPanel and AfterPanel overlap
  Tap({700, 50});   // Covered and OnHigh overlap
  Tap({100, 500});  // the inactive cover does not hide UnderHidden
  EXPECT_EQ(clicks["Front"], 1);
  EXPECT_EQ(clicks["Back"], 1);
  EXPECT_EQ(clicks["AfterPanel"], 1);
  // One target takes the tap and nothing passes through to the button below. AfterPanel wins
  // because it follows the whole panel, however deep InPanel lies in it.
  EXPECT_EQ(clicks["InPanel"], 0);
  EXPECT_EQ(clicks["OnHigh"], 1);
  EXPECT_EQ(clicks["Covered"], 0);
  EXPECT_EQ(clicks["UnderHidden"], 1);

  // A dialog's backdrop marked as a target keeps the screen below unpressed.
  SceneObject* backdrop = MakeBox("Backdrop", high->sceneObject(), 0, 0, 1280, 720);
  backdrop->AddComponent<Image>()->raycastTarget = true;
  Tap({50, 50});
  EXPECT_TRUE(Input::Pointers()[0].overUi);
  // Still the count from before: the backdrop on the higher canvas took this tap.
  EXPECT_EQ(clicks["Back"], 1);
  // Turning the canvas off hides all of it, backdrop included.
  high->SetEnabled(false);
  Tap({50, 50});
  EXPECT_EQ(clicks["Back"], 2);
  // With High off, this point belongs to Covered, which OnHigh hid before. The ASSERT guards the
  // use of the result in the next line.
  ASSERT_NE(ui().RaycastAt({700, 50}), nullptr);
  EXPECT_EQ(ui().RaycastAt({700, 50})->name(), "Covered");
}

TEST_F(PointerDelivery, ALabelOrPictureInsideAButtonPressesTheButton) {
  Canvas* canvas = MakeCanvas("Canvas");
  int clicks = 0;
  Button* b = MakeButton("PlayBtn", canvas->sceneObject(), 100, 100, 300, 100, &clicks);
  SceneObject* label = MakeBox("Label", b->sceneObject(), 10, 10, 280, 80);
  label->AddComponent<Text>()->raycastTarget = true;
  // The hit is the label itself; the press then goes up to the button that holds it.
  EXPECT_EQ(ui().RaycastAt({200, 150}), label);
  Tap({200, 150});
  EXPECT_EQ(clicks, 1);
}

// ---- bindings from a scene file ----

class TouchProbe : public Component {
 public:
  int downs = 0, ups = 0;
  bool fireHeld = false;
  // fireHeld as it stood when onUpdate last ran, which shows whether a press or release came
  // before the frame's updates.
  bool heldSeenInUpdate = false;
  std::vector<int> levels;
  // Scene files bind by these strings, so a change here has to be made in kControlsScene too.
  static void Reflect(Reflector<TouchProbe>& r) {
    r.Method("FireBtn_OnPinterDown", &TouchProbe::FireBtn_OnPinterDown);
    r.Method("FireBtn_OnPointerUp", &TouchProbe::FireBtn_OnPointerUp);
    r.Method("Level_OnClick", &TouchProbe::Level_OnClick);
  }
  void FireBtn_OnPinterDown() {
    ++downs;
    fireHeld = true;
  }
  void FireBtn_OnPointerUp() {
    ++ups;
    fireHeld = false;
  }
  void Level_OnClick(int level) { levels.push_back(level); }

 protected:
  void onUpdate() override { heldSeenInUpdate = fireHeld; }
};
// Lets the scene loader make the component from the type name "TouchProbe".
FL_REGISTER_COMPONENT(TouchProbe)

constexpr const char* kControlsScene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "sortOrder": 2}], "children": [
    {"name": "Controls", "components": [
       {"type": "RectPlacement", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
       {"type": "TouchProbe"}],
     "children": [
       {"name": "FireBtn", "components": [
          {"type": "RectPlacement", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
           "anchoredPosition": [-20, 20], "sizeDelta": [160, 160]},
          {"type": "Image", "color": "#ff000080", "fillMethod": "Radial", "fillAmount": 0.25},
          {"type": "PointerHandlers",
           "onPointerDown": [{"target": "/Canvas/Controls", "component": "TouchProbe", "method": "FireBtn_OnPinterDown"}],
           "onPointerUp": [{"target": "/Canvas/Controls", "component": "TouchProbe", "method": "FireBtn_OnPointerUp"}]}]},
       {"name": "Level3", "components": [
          {"type": "RectPlacement", "sizeDelta": [100, 60]},
          {"type": "Button", "onClick": [{"target": "/Canvas/Controls", "component": "TouchProbe",
                                          "method": "Level_OnClick", "arg": 3}]},
          {"type": "Text", "text": "3", "alignment": "MiddleCenter", "fontSize": 30, "bold": true}]}]}]}]})";

class SceneBindings : public UiFixture {
 protected:
  void SetUp() override {
    std::vector<SceneObject*> roots;
    std::string err;
    // A failed build ends SetUp here, and gtest then skips the test body, so probe is not used
    // while null.
    ASSERT_TRUE(SceneLoader::BuildSceneJson(Json::parse(kControlsScene), "controls.json", &roots, &err)) << err;
    SceneLoader::Awaken(roots);
    probe = SceneObject::Find("Controls")->GetComponent<TouchProbe>();
  }
  TouchProbe* probe = nullptr;
  // kFire is the middle of FireBtn: its anchor (1280, 0) plus (-20, 20) is its bottom-right corner
  // (1260, 20), and 160 x 160 from there spans 1100 to 1260 and 20 to 180. Level3 sits at the
  // middle of the screen.
  static constexpr Vector2 kFire{1180, 100}, kLevel3{640, 360};
};

TEST_F(SceneBindings, WidgetFieldsComeFromTheSceneFile) {
  SceneObject* fire = SceneObject::Find("FireBtn");
  auto* img = fire->GetComponent<Image>();
  EXPECT_EQ(img->fillMethod, FillMethod::Radial);
  EXPECT_FLOAT_EQ(img->fillAmount(), 0.25f);
  // "#ff000080" ends in the alpha byte: 0x80 is 128 of 255.
  EXPECT_NEAR(img->color.a, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(fire->GetComponent<RectPlacement>()->WorldRect(), (UiRect{1100, 20, 160, 160}));
  auto* label = SceneObject::Find("Level3")->GetComponent<Text>();
  EXPECT_EQ(label->alignment, TextAlignment::MiddleCenter);
  EXPECT_EQ(label->fontSize, 30);
  EXPECT_TRUE(label->bold);
  EXPECT_EQ(label->text, "3");
}

TEST_F(SceneBindings, PointerDownIsDeliveredBeforeTheFramesUpdatesAndUpGoesToTheHeldControl) {
  Down(kFire);
  engine().Frame();
  EXPECT_EQ(probe->downs, 1);
  EXPECT_TRUE(probe->heldSeenInUpdate) << "updates of the same frame see the press";
  // Holds the id of the pressing pointer, which is 1 when Down is given none.
  EXPECT_EQ(SceneObject::Find("FireBtn")->GetComponent<PointerHandlers>()->heldBy(), 1);
  engine().RunFrames(3);
  EXPECT_EQ(probe->ups, 0);
  // Slid off the button before letting go: the up still reaches it.
  Move({640, 600});
  Up({640, 600});
  engine().Frame();
  // x 640 is well left of the button's edge at 1100, so position did not choose the receiver; the
  // earlier press did.
  EXPECT_EQ(probe->ups, 1);
  EXPECT_FALSE(probe->heldSeenInUpdate);
}

TEST_F(SceneBindings, AControlHiddenWhileHeldIsReleasedAtTheNextDelivery) {
  Down(kFire);
  engine().Frame();
  SceneObject::Find("FireBtn")->SetActive(false);
  EXPECT_EQ(probe->ups, 0) << "not from inside the deactivation";
  // No pointer event is queued for this frame; the delivery itself notices the hidden control and
  // sends its up before the updates run.
  engine().Frame();
  EXPECT_EQ(probe->ups, 1);
  EXPECT_FALSE(probe->heldSeenInUpdate);
  // The finger's own up later finds nothing more to release.
  Up(kFire);
  engine().Frame();
  EXPECT_EQ(probe->ups, 1);
}

TEST_F(SceneBindings, AClickRunsTheBoundHandlerWithItsArgument) {
  Tap(kLevel3);
  Tap(kLevel3);
  EXPECT_EQ(probe->levels, (std::vector<int>{3, 3}));
}

TEST_F(SceneBindings, AHandlerThatThrowsIsReportedAndTheFrameAndTheOtherHandlersGoOn) {
  LogCapture log;
  auto* button = SceneObject::Find("Level3")->GetComponent<Button>();
  int after = 0;
  // Added before the counting listener, so a throw that ended the chain would leave after at 0.
  button->onClick.AddListener([] { throw std::runtime_error("the store refused the write"); });
  button->onClick.AddListener([&] { ++after; });
  EXPECT_NO_THROW(Tap(kLevel3));
  EXPECT_NO_THROW(Tap(kLevel3));
  EXPECT_EQ(probe->levels, (std::vector<int>{3, 3}));
  EXPECT_EQ(after, 2);
  EXPECT_EQ(log.Count("Level3: Button.handler failed: the store refused the write"), 2u);
  // Pressing the fire button in the same frames still works.
  Down(kFire);
  engine().Frame();
  EXPECT_TRUE(probe->heldSeenInUpdate);
}

TEST(WidgetSceneErrors, BadWidgetValuesNameTheirPlace) {
  Engine e;
  struct Case {
    const char* components;
    const char* error;
  } cases[] = {
      {R"([{"type": "Text", "alignment": "Middle"}])",
       "w.json#/objects/0/components/0/alignment: expected one of UpperLeft, UpperCenter, UpperRight, MiddleLeft, "
       "MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight"},
      {R"([{"type": "Image", "fillMethod": 7}])", "w.json#/objects/0/components/0/fillMethod: expected a value from 0 to 3"},
      {R"([{"type": "RectPlacement", "anchorMin": [0.5]}])",
       "w.json#/objects/0/components/0/anchorMin: expected an array of 2 numbers"},
      {R"([{"type": "Button", "onClick": [{"target": "/Nope", "component": "Button", "method": "Click"}]}])",
       "w.json#/objects/0/components/0/onClick/0: Button has no bindable method 'Click'"},
  };
  for (const auto& c : cases) {
    std::vector<SceneObject*> roots;
    std::string err;
    // Wraps the components in one object, so the places start at #/objects/0/components/0.
    Json doc = Json::parse(std::string(R"({"objects": [{"name": "W", "components": )") + c.components + "}]}");
    // The last case also has a target that does not exist, yet the error is about the method:
    // Click is not open to binding on Button, and that is found first.
    EXPECT_FALSE(SceneLoader::BuildSceneJson(doc, "w.json", &roots, &err));
    // The whole message is compared, so a change of wording in the loader or of an enum's names
    // shows up here.
    EXPECT_EQ(err, c.error);
  }
}

}  // namespace
}  // namespace fl::test
