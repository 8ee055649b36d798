/*
 * Follows a touch on a combat button from the pointer event to the input state the player reads.
 * Controls keeps a pressed flag, cleared at the end of a frame, and a held flag that lasts until
 * release; InputLocks copies them during its update in the frame, subject to its locks. The early
 * tests call the button handlers at the delivery step through a small scripted system, while later
 * ones build the panel from JSON or from its template and use real pointers. The last two check
 * the button layout on several screens and the optional left fire button.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/data/Prefs.h"
#include "game/hud/Controls.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineSystem.h"
#include "platform/engine/Input.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/InputLocks.h"
#include "platform/prefs/PreferenceService.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/ui/RectPlacement.h"
#include "support/TempDir.h"

namespace fl {
namespace {

// Delivers scripted pointer events to the buttons at the frame's interface
// delivery step, where the real widgets deliver theirs.
class ScriptedDelivery : public EngineSystem {
 public:
  std::vector<std::function<void()>> next;
  void DeliverInput() override {
    // The list is taken out before it is run, so a function that queues another one does not
    // change the vector being walked, and the new one waits for the next frame. The clear gives
    // the moved-from vector a known, empty state.
    auto now = std::move(next);
    next.clear();
    for (auto& f : now) f();
  }
};

// The smallest scene in which buttons and player input meet: a panel with four plain children and
// a separate player object. The engine member must stay above the delivery member, because members
// are initialised in the order they are declared and the second is obtained from the first.
struct Rig {
  Engine engine{EngineOptions{.seed = 3}};
  ScriptedDelivery& delivery = engine.System<ScriptedDelivery>();
  Controls* controls = nullptr;
  InputLocks* input = nullptr;
  Rig() {
    SceneObject* panel = SceneObject::Create("Controls");
    // The order of the children matters to EnableButton, which counts positions: FireBtn is 1 and
    // SwitchBtn is 4.
    for (const char* n : {"FireBtn", "ReloadBtn", "ZoomBtn", "SwitchBtn"}) SceneObject::Create(n, &panel->transform());
    controls = panel->AddComponent<Controls>();
    input = SceneObject::Create("FPS Player")->AddComponent<InputLocks>();
    // One frame up front lets both components start, so a test's first own frame already passes
    // through running components.
    engine.Frame();
  }
  // Called without an argument it runs a plain frame. The check is needed because calling an empty
  // std::function throws.
  void Frame(std::function<void()> atDelivery = {}) {
    if (atDelivery) delivery.next.push_back(std::move(atDelivery));
    engine.Frame();
  }
};

TEST(Controls, HoldingFireIsOnePressAndAHoldUntilRelease) {
  Rig r;
  Controls* c = r.controls;
  r.Frame([c] { c->FireBtn_OnPinterDown(); });
  // InputLocks still shows the press after the frame, because it keeps what its last update read.
  // Controls has cleared its own flag by then, so the next update will read false.
  EXPECT_TRUE(r.input->firePress);
  EXPECT_TRUE(r.input->fireHold);
  // The pressed state was cleared at the end of that frame.
  EXPECT_FALSE(c->FireBtnPressed());
  EXPECT_TRUE(c->FireBtnHeld());
  // Several frames without events: the hold has to last on its own while the press must not come
  // back.
  for (int i = 0; i < 5; ++i) {
    r.Frame();
    EXPECT_FALSE(r.input->firePress);
    EXPECT_TRUE(r.input->fireHold);
  }
  r.Frame([c] { c->FireBtn_OnPointerUp(); });
  EXPECT_FALSE(r.input->fireHold);
  EXPECT_FALSE(c->FireBtnHeld());
}

TEST(Controls, EachButtonHasItsOwnPressedAndHeldStates) {
  // Pointers to member functions let the same steps run for each button, so handlers wired to the
  // wrong flag show up under the name of their case.
  struct Case {
    const char* name;
    void (Controls::*down)();
    void (Controls::*up)();
    bool (Controls::*pressed)() const;
    bool (Controls::*held)() const;
  };
  const Case cases[] = {
      {"fire", &Controls::FireBtn_OnPinterDown, &Controls::FireBtn_OnPointerUp, &Controls::FireBtnPressed,
       &Controls::FireBtnHeld},
      {"reload", &Controls::ReloadBtn_OnPinterDown, &Controls::ReloadBtn_OnPointerUp, &Controls::ReloadBtnPressed,
       &Controls::ReloadBtnHeld},
      {"zoom", &Controls::ZoomBtn_OnPinterDown, &Controls::ZoomBtn_OnPointerUp, &Controls::ZoomBtnPressed,
       &Controls::ZoomBtnHeld},
      {"switch", &Controls::SwitchBtn_OnPinterDown, &Controls::SwitchBtn_OnPointerUp, &Controls::SwitchBtnPressed,
       &Controls::SwitchBtnHeld},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Rig r;
    Controls* c = r.controls;
    bool pressedInFrame = false;
    // A reader in the same frame, after delivery, sees the press.
    r.Frame([&] {
      (c->*k.down)();
      // Sampled inside the delivery, since the pressed flag no longer exists once the frame has
      // ended.
      pressedInFrame = (c->*k.pressed)() && (c->*k.held)();
    });
    EXPECT_TRUE(pressedInFrame);
    EXPECT_FALSE((c->*k.pressed)());
    EXPECT_TRUE((c->*k.held)());
    r.Frame([&] { (c->*k.up)(); });
    EXPECT_FALSE((c->*k.held)());
    // The other buttons never moved.
    int others = c->FireBtnHeld() + c->ReloadBtnHeld() + c->ZoomBtnHeld() + c->SwitchBtnHeld();
    // Each bool adds 0 or 1, and the button under test has been released too, so a sum above 0
    // means some button was set by another one's handler.
    EXPECT_EQ(others, 0);
  }
}

TEST(Controls, ATapWithinOneFrameIsOneFrameOfPressAndNoHold) {
  Rig r;
  Controls* c = r.controls;
  // Both events arrive before the input update. The release clears only the held flag; if it
  // cleared the pressed flag too, a quick tap would be lost.
  r.Frame([c] {
    c->ReloadBtn_OnPinterDown();
    c->ReloadBtn_OnPointerUp();
  });
  EXPECT_TRUE(r.input->reloadPress);
  EXPECT_FALSE(c->ReloadBtnPressed());
  EXPECT_FALSE(c->ReloadBtnHeld());
  r.Frame();
  EXPECT_FALSE(r.input->reloadPress);
}

TEST(Controls, ADownBetweenFramesIsSeenByTheNextFrameOnly) {
  Rig r;
  // The flag has to survive until the next frame's update reads it, so it may be cleared at the
  // end of a frame but not at its start.
  r.controls->SwitchBtn_OnPinterDown();  // outside delivery, e.g. from a script
  EXPECT_TRUE(r.controls->SwitchBtnPressed());
  r.Frame();
  EXPECT_TRUE(r.input->selectNextPress);
  EXPECT_FALSE(r.controls->SwitchBtnPressed());
  r.Frame();
  EXPECT_FALSE(r.input->selectNextPress);
}

TEST(Controls, WhileCarriedAlongTheRouteFireAndZoomDoNothingButReloadAndSwitchDo) {
  Rig r;
  Controls* c = r.controls;
  // All four locks are set, but only the fire and zoom results are suppressed. Reload and switch
  // have no lock set here and pass through.
  r.input->LockLook();
  r.input->LockMovement();
  r.input->LockFire();
  r.input->LockZoom();
  r.Frame([c] {
    c->FireBtn_OnPinterDown();
    c->ZoomBtn_OnPinterDown();
    c->ReloadBtn_OnPinterDown();
    c->SwitchBtn_OnPinterDown();
  });
  // The locks act where the player reads the buttons. Controls still records the finger as held,
  // and that is what makes the hold below possible.
  EXPECT_FALSE(r.input->firePress);
  EXPECT_FALSE(r.input->fireHold);
  EXPECT_FALSE(r.input->zoomPress);
  EXPECT_FALSE(r.input->zoomHold);
  EXPECT_TRUE(r.input->reloadPress);
  EXPECT_TRUE(r.input->selectNextPress);

  // Fire still held when the leg ends: held from the next input update on,
  // without a press.
  r.input->UnlockLook();
  r.input->UnlockMovement();
  r.input->UnlockFire();
  r.input->UnlockZoom();
  // No new event is sent. The held flag was set under the lock and no release came, so this update
  // now lets it through, while the press was cleared frames ago.
  r.Frame();
  EXPECT_TRUE(r.input->fireHold);
  EXPECT_FALSE(r.input->firePress);
  EXPECT_TRUE(r.input->zoomHold);
}

TEST(Controls, EnableButtonCountsChildrenFromOne) {
  Rig r;
  Transform& panel = r.controls->transform();
  // Position 1 is child index 0, so FireBtn goes off and its neighbour must stay on.
  r.controls->EnableButton(1, false);
  EXPECT_FALSE(panel.GetChild(0)->sceneObject().activeSelf());
  EXPECT_TRUE(panel.GetChild(1)->sceneObject().activeSelf());
  panel.GetChild(3)->sceneObject().SetActive(false);
  // Position 4 is the last of the four children, the one switched off by hand just before.
  r.controls->EnableButton(4, true);
  EXPECT_TRUE(panel.GetChild(3)->sceneObject().activeSelf());
  // Positions that hold no button are left alone.
  r.controls->EnableButton(0, false);
  // There are four children, so 0 and 5 would be the indices -1 and 4. Both calls have to return
  // without touching a child.
  r.controls->EnableButton(5, false);
  EXPECT_TRUE(panel.GetChild(1)->sceneObject().activeSelf());
}

// A pressable stand-in for the interface's button, with its two handler lists.
class PressPad : public Component {
 public:
  HandlerList onPointerDown, onPointerUp;
  // The names given here are the keys under which the scene's JSON supplies the handler lists, so
  // they must match the text in the test below.
  static void Reflect(Reflector<PressPad>& r) {
    r.Field("onPointerDown", &PressPad::onPointerDown);
    r.Field("onPointerUp", &PressPad::onPointerUp);
  }
};
// Makes the type known by its name, so that "type": "PressPad" in the JSON can create it.
FL_REGISTER_COMPONENT(PressPad)

TEST(Controls, HandlersBindFromTheSceneFile) {
  Engine e;
  // Each pad names its target by object path, component and method. The method names must match
  // those Controls exposes letter for letter, including the "Pinter" spelling.
  Json doc = Json::parse(R"({"objects": [{"name": "Controls", "components": [{"type": "Controls"}], "children": [
    {"name": "FireBtn", "components": [{"type": "PressPad",
      "onPointerDown": [{"target": "/Controls", "component": "Controls", "method": "FireBtn_OnPinterDown"}],
      "onPointerUp": [{"target": "/Controls", "component": "Controls", "method": "FireBtn_OnPointerUp"}]}]},
    {"name": "ReloadBtn", "components": [{"type": "PressPad",
      "onPointerDown": [{"target": "/Controls", "component": "Controls", "method": "ReloadBtn_OnPinterDown"}],
      "onPointerUp": [{"target": "/Controls", "component": "Controls", "method": "ReloadBtn_OnPointerUp"}]}]},
    {"name": "ZoomBtn", "components": [{"type": "PressPad",
      "onPointerDown": [{"target": "/Controls", "component": "Controls", "method": "ZoomBtn_OnPinterDown"}],
      "onPointerUp": [{"target": "/Controls", "component": "Controls", "method": "ZoomBtn_OnPointerUp"}]}]},
    {"name": "SwitchBtn", "components": [{"type": "PressPad",
      "onPointerDown": [{"target": "/Controls", "component": "Controls", "method": "SwitchBtn_OnPinterDown"}],
      "onPointerUp": [{"target": "/Controls", "component": "Controls", "method": "SwitchBtn_OnPointerUp"}]}]}
  ]}]})");
  std::vector<SceneObject*> roots;
  std::string err;
  ASSERT_TRUE(SceneLoader::BuildSceneJson(doc, "controls.json", &roots, &err)) << err;
  // Building only creates the objects; waking them is a separate step that comes before the first
  // frame.
  SceneLoader::Awaken(roots);
  e.Frame();
  Controls* c = roots[0]->GetComponent<Controls>();
  auto pad = [&](int i) { return roots[0]->transform().GetChild(i)->sceneObject().GetComponent<PressPad>(); };
  // Invoked between frames on purpose. No frame ends before the checks, so the pressed flags are
  // still set along with the held ones.
  for (int i = 0; i < 4; ++i) pad(i)->onPointerDown.Invoke();
  EXPECT_TRUE(c->FireBtnHeld() && c->ReloadBtnHeld() && c->ZoomBtnHeld() && c->SwitchBtnHeld());
  EXPECT_TRUE(c->FireBtnPressed() && c->ReloadBtnPressed() && c->ZoomBtnPressed() && c->SwitchBtnPressed());
  for (int i = 0; i < 4; ++i) pad(i)->onPointerUp.Invoke();
  EXPECT_FALSE(c->FireBtnHeld() || c->ReloadBtnHeld() || c->ZoomBtnHeld() || c->SwitchBtnHeld());
}

// The shipped button panel, pressed with real pointers: the interface's
// delivery comes before the player's input update, so a press is seen in the
// frame it happens, and a finger on a button never turns the view.
TEST(Controls, TheShippedPanelTurnsFingersIntoButtonStates) {
  Engine e;
  std::string err;
  auto tmpl = SceneLoader::LoadTemplate("Templates/CombatControls", &err);
  ASSERT_TRUE(tmpl) << err;
  SceneObject* panel = Instantiate(tmpl);
  auto* input = SceneObject::Create("FPS Player")->AddComponent<InputLocks>();
  e.Frame();
  Controls* c = panel->GetComponent<Controls>();
  // Nothing in the test connects the two, so the input component found the panel by itself. The
  // cast to the base type makes both sides of the comparison the same kind of pointer.
  ASSERT_EQ(input->Buttons(), static_cast<TouchButtonSource*>(c));
  auto centre = [&](int child) {
    return panel->transform().GetChild(child)->sceneObject().GetComponent<RectPlacement>()->ScreenRect().center();
  };
  const char* names[] = {"FireBtn", "ReloadBtn", "ZoomBtn", "SwitchBtn"};
  // The indices passed to centre() and the positions EnableButton counts both rely on this order
  // of the children.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(panel->transform().GetChild(i)->sceneObject().name(), names[i]);

  // The finger goes down on FireBtn and slides 30 to the right within the same frame. The slide
  // belongs to the button that took the press, so the look value stays at zero.
  Input::PushPointer({PointerEvent::Phase::Down, 1, centre(0), false});
  Input::PushPointer({PointerEvent::Phase::Move, 1, centre(0) + Vector2(30, 0), false});
  e.Frame();
  EXPECT_TRUE(input->firePress);
  EXPECT_TRUE(input->fireHold);
  EXPECT_FLOAT_EQ(input->lookX, 0.0f);
  // A second finger on Switch while Fire stays held.
  Input::PushPointer({PointerEvent::Phase::Down, 2, centre(3), false});
  e.Frame();
  // The second finger has its own pointer number, so its press is handled by itself and the first
  // finger's hold goes on.
  EXPECT_TRUE(input->selectNextPress);
  EXPECT_FALSE(input->firePress);
  EXPECT_TRUE(input->fireHold);
  Input::PushPointer({PointerEvent::Phase::Up, 2, centre(3), false});
  Input::PushPointer({PointerEvent::Phase::Up, 1, centre(0), false});
  e.Frame();
  EXPECT_FALSE(input->fireHold);
  EXPECT_FALSE(c->SwitchBtnHeld());

  // A finger on open ground looks around.
  Input::PushPointer({PointerEvent::Phase::Down, 3, {300, 400}, false});
  // The same kind of slide, 40 to the right, but begun away from the buttons, so this time it
  // turns the view.
  Input::PushPointer({PointerEvent::Phase::Move, 3, {340, 400}, false});
  e.Frame();
  EXPECT_GT(input->lookX, 0.0f);
  EXPECT_FALSE(input->fireHold);
}

}  // namespace
}  // namespace fl

namespace fl {
namespace {

// The combat buttons on phones of three shapes: no two overlap, each is at
// least 9 mm across at the density such a screen has, and the middle of the
// battlefield (where the enemies are aimed at) stays clear.
TEST(Controls, TheShippedButtonsFitThumbsOnEveryScreenShape) {
  struct Screen {
    int width, height;
    float dpi;
  } screens[] = {{1280, 720, 267}, {2340, 1080, 400}, {1024, 768, 264}};
  for (const Screen& s : screens) {
    // A new engine for each shape, because the screen size is fixed when the engine is created.
    Engine e(EngineOptions{.screenWidth = s.width, .screenHeight = s.height});
    std::string err;
    auto tmpl = SceneLoader::LoadTemplate("Templates/CombatControls", &err);
    ASSERT_TRUE(tmpl) << err;
    SceneObject* panel = Instantiate(tmpl);
    // The frame comes before any rectangle is read, so that the panel has been through a full
    // update at this screen size.
    e.Frame();
    std::vector<std::pair<std::string, UiRect>> rects;
    for (int i = 0; i < panel->transform().childCount(); ++i) {
      SceneObject& b = panel->transform().GetChild(i)->sceneObject();
      // Children without a placement are skipped, but inactive ones are not: a button hidden by
      // default has to fit as well, since it may be turned on.
      if (auto* r = b.GetComponent<RectPlacement>()) rects.emplace_back(b.name(), r->ScreenRect());
    }
    ASSERT_GE(rects.size(), 4u);
    // An inch has 25.4 mm, so nine millimetres are 267 * 9 / 25.4, about 95 pixels, on the first
    // screen and about 142 on the second.
    const float nineMm = s.dpi * 9.0f / 25.4f;
    // The middle third both ways: on 1280x720 it runs from about 427 to 853 across and from 240 to
    // 480 down.
    const UiRect centre{s.width / 3.0f, s.height / 3.0f, s.width / 3.0f, s.height / 3.0f};
    auto overlap = [](const UiRect& a, const UiRect& b) {
      // Strict comparisons, so rectangles that only share an edge do not count as overlapping.
      return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
    };
    for (size_t i = 0; i < rects.size(); ++i) {
      const auto& [name, r] = rects[i];
      // The shorter side is measured, so a long but thin button cannot pass.
      EXPECT_GE(std::min(r.width, r.height), nineMm) << name << " at " << s.width << "x" << s.height;
      EXPECT_FALSE(overlap(r, centre)) << name << " covers the centre at " << s.width << "x" << s.height;
      EXPECT_GE(r.xMin(), 0.0f);
      EXPECT_LE(r.xMax(), static_cast<float>(s.width));
      // Starting at i + 1 compares each pair once and never a button with itself.
      for (size_t j = i + 1; j < rects.size(); ++j)
        EXPECT_FALSE(overlap(r, rects[j].second)) << name << " and " << rects[j].first << " at " << s.width << "x"
                                                  << s.height;
    }
  }
}

}  // namespace
}  // namespace fl

namespace fl {
namespace {

// The optional left-thumb FIRE: hidden unless the player turned it on, and
// when shown it fires as the right-hand button does, held while the other
// thumb looks around.
TEST(Controls, TheLeftFireButtonShowsOnlyWhenTurnedOnAndFiresLikeTheRightOne) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "turned on" : "left off");
    // Each pass gets its own directory and store, so the "left off" pass sees a player who has
    // stored nothing.
    test::TempDir dir;
    auto store = PreferenceStore::Open(dir.Path() / "prefs.sqlite");
    // Declared after the store and therefore destroyed before it, so the store is still alive when
    // the scope ends.
    ScopedPreferenceStore current(store.get());
    Engine e;
    SceneObject::Create("Prefs")->AddComponent<Prefs>();
    // Set before the panel is created and the first frame runs, so the stored choice is already
    // there when the panel starts.
    if (on) Prefs::Instance()->SetIsLeftFireButtonOn(true);
    std::string err;
    auto tmpl = SceneLoader::LoadTemplate("Templates/CombatControls", &err);
    ASSERT_TRUE(tmpl) << err;
    SceneObject* panel = Instantiate(tmpl);
    auto* input = SceneObject::Create("FPS Player")->AddComponent<InputLocks>();
    e.Frame();
    SceneObject* left = nullptr;
    for (int i = 0; i < panel->transform().childCount(); ++i)
      if (panel->transform().GetChild(i)->sceneObject().name() == "LeftFireBtn")
        left = &panel->transform().GetChild(i)->sceneObject();
    ASSERT_NE(left, nullptr);
    // Reads the effective state, parents included, which is what decides whether the player can
    // see and press the button.
    EXPECT_EQ(left->activeInHierarchy(), on);
    // The right-hand buttons keep their places in the panel's count.
    EXPECT_EQ(panel->transform().GetChild(0)->sceneObject().name(), "FireBtn");
    // A hidden button has nothing to press, so the rest applies only when it is turned on.
    if (!on) continue;

    const Vector2 at = left->GetComponent<RectPlacement>()->ScreenRect().center();
    Input::PushPointer({PointerEvent::Phase::Down, 1, at, false});
    e.Frame();
    EXPECT_TRUE(input->firePress);
    EXPECT_TRUE(input->fireHold);
    // The second finger lands away from the buttons and moves 40 to the right while the first
    // stays on the left button. Hold and look must both be reported in the same frame.
    Input::PushPointer({PointerEvent::Phase::Down, 2, {700, 300}, false});
    Input::PushPointer({PointerEvent::Phase::Move, 2, {740, 300}, false});
    e.Frame();
    EXPECT_TRUE(input->fireHold);
    EXPECT_GT(input->lookX, 0.0f);
    Input::PushPointer({PointerEvent::Phase::Up, 1, at, false});
    Input::PushPointer({PointerEvent::Phase::Up, 2, {740, 300}, false});
    e.Frame();
    EXPECT_FALSE(input->fireHold);
  }
}

}  // namespace
}  // namespace fl
