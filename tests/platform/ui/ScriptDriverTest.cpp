/*
 * Drives the interface by object name and checks the effect on the widgets themselves. The tests
 * build canvases and widgets through UiFixture, call ui() to find, click, hold or drag, then read
 * return values, listener counts and widget state. Finding and pressing are separate matters here:
 * a button can be found by name and still refuse a click.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace fl::test {
namespace {

class ScriptDriver : public UiFixture {};

TEST_F(ScriptDriver, FindsTheTopmostUsableButtonByName) {
  Canvas* menu = MakeCanvas("Menu", 0);
  Canvas* dialog = MakeCanvas("Dialog", 10);
  Button* low = MakeButton("OkBtn", menu->sceneObject(), 0, 0, 100, 100);
  Button* high = MakeButton("OkBtn", dialog->sceneObject(), 500, 0, 100, 100);
  // The two buttons lie side by side, so sort order 10 against 0 decides, not overlap.
  EXPECT_EQ(ui().FindTopmostButton("OkBtn"), high);
  high->interactable = false;
  EXPECT_EQ(ui().FindTopmostButton("OkBtn"), low);
  low->sceneObject().SetActive(false);
  EXPECT_EQ(ui().FindTopmostButton("OkBtn"), nullptr);
  EXPECT_EQ(ui().FindTopmostButton("NoSuchBtn"), nullptr);
}

TEST_F(ScriptDriver, AClickGoesThroughHitTestingLikeAFinger) {
  Canvas* menu = MakeCanvas("Menu", 0);
  int clicks = 0;
  MakeButton("PlayBtn", menu->sceneObject(), 100, 100, 200, 100, &clicks);
  EXPECT_TRUE(ui().ClickButton("PlayBtn"));
  EXPECT_EQ(clicks, 1);

  // A dialog's backdrop over the menu: a finger could not press it, nor can a script.
  Canvas* dialog = MakeCanvas("Dialog", 10);
  // Spans the fixture's whole 1280x720 screen, so it covers the button at x 100..300, y 100..200.
  SceneObject* backdrop = MakeBox("Backdrop", dialog->sceneObject(), 0, 0, 1280, 720);
  backdrop->AddComponent<Image>()->raycastTarget = true;
  EXPECT_FALSE(ui().ClickButton("PlayBtn"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui().FindTopmostButton("PlayBtn")->name(), "PlayBtn") << "it exists, it is only covered";
}

TEST_F(ScriptDriver, HoldsAndReleasesAPointerControl) {
  Canvas* hud = MakeCanvas("HUD");
  SceneObject* fire = MakeBox("FireBtn", hud->sceneObject(), 1000, 20, 160, 160);
  auto* handlers = fire->AddComponent<PointerHandlers>();
  int downs = 0, ups = 0;
  handlers->onPointerDown.AddListener([&] { ++downs; });
  handlers->onPointerUp.AddListener([&] { ++ups; });

  EXPECT_FALSE(ui().PointerUpOn("FireBtn")) << "nothing is down yet";
  ASSERT_TRUE(ui().PointerDownOn("FireBtn"));
  EXPECT_EQ(handlers->heldBy(), 1);
  // Frames pass with the pointer still down: holding must neither repeat the press nor release it.
  engine().RunFrames(5);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 0);
  EXPECT_TRUE(ui().PointerUpOn("FireBtn"));
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(handlers->heldBy(), 0);
  EXPECT_FALSE(ui().PointerDownOn("ReloadBtn"));
}

TEST_F(ScriptDriver, DragsASliderToAValue) {
  Canvas* c = MakeCanvas("Settings");
  SceneObject* o = MakeBox("AimSensiSlider", c->sceneObject(), 100, 100, 400, 40);
  auto* s = o->AddComponent<Slider>();
  s->SetMinValue(1);
  s->SetMaxValue(10);
  std::vector<float> seen;
  s->onValueChanged.AddListener([&](const Value& v) { seen.push_back(std::get<float>(v)); });
  EXPECT_TRUE(ui().DragSlider("AimSensiSlider", 7.5f));
  EXPECT_TRUE(ui().DragSlider("AimSensiSlider", 42));
  // The comparison is exact and counts calls: one notification per drag, with 42 clamped to the
  // maximum of 10.
  EXPECT_EQ(seen, (std::vector<float>{7.5f, 10}));
  s->interactable = false;
  EXPECT_FALSE(ui().DragSlider("AimSensiSlider", 2));
  // A refused drag leaves the last value in place.
  EXPECT_FLOAT_EQ(s->value(), 10);
}

}  // namespace
}  // namespace fl::test
