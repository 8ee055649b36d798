#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl::test {
namespace {

TEST(SliderValue, TheValueAlwaysLiesInTheRange) {
  struct Case {
    float min, max;
    bool whole;
    float set, want;
  } cases[] = {
      {0, 10, false, -5, 0},    {0, 10, false, 15, 10},  {0, 10, false, 3.3f, 3.3f},
      {0, 10, true, 3.3f, 3},   {0, 10, true, 3.5f, 4},  {0, 10, true, 9.7f, 10},
      {0.5f, 2.5f, true, 0.2f, 1},  // whole numbers stay inside a range with fractional ends
      {0.2f, 0.8f, true, 0.9f, 0.8f},  // a range without a whole number keeps plain clamping
      {10, 0, false, 12, 10},   // a range given backwards still bounds the value
  };
  for (const auto& c : cases) {
    Slider s;
    s.SetMinValue(c.min);
    s.SetMaxValue(c.max);
    s.SetWholeNumbers(c.whole);
    s.SetValue(c.set);
    EXPECT_FLOAT_EQ(s.value(), c.want) << c.min << ".." << c.max << (c.whole ? " whole" : "") << " set " << c.set;
  }
}

TEST(SliderValue, ValueChangedRunsOnlyWhenTheValueMoves) {
  Slider s;
  s.SetMaxValue(10);
  std::vector<float> seen;
  s.onValueChanged.AddListener([&](const Value& v) { seen.push_back(std::get<float>(v)); });
  s.SetValue(4);
  s.SetValue(4);
  s.SetValue(20);
  s.SetValue(30);  // still clamped to 10
  s.SetValueWithoutNotify(2);
  EXPECT_FLOAT_EQ(s.value(), 2);
  s.SetMinValue(5);  // pulls the value in: that is a change
  s.SetMaxValue(8);  // 5 stays 5
  EXPECT_EQ(seen, (std::vector<float>{4, 10, 5}));
}

class SliderDrag : public UiFixture {
 protected:
  void SetUp() override {
    Canvas* canvas = MakeCanvas("Canvas");
    SceneObject* o = MakeBox("AimSensiSlider", canvas->sceneObject(), 100, 100, 400, 40);
    slider = o->AddComponent<Slider>();
    slider->SetMaxValue(10);
    slider->onValueChanged.AddListener([this](const Value& v) { seen.push_back(std::get<float>(v)); });
  }
  Slider* slider = nullptr;
  std::vector<float> seen;
};

TEST_F(SliderDrag, TheValueFollowsThePointerAcrossTheTrack) {
  Down({200, 120});  // a quarter of the way along
  engine().Frame();
  Move({300, 130});
  Move({300, 110});  // up and down do not matter, only x
  engine().Frame();
  Move({1000, 120});  // past the end
  Up({1000, 120});
  engine().Frame();
  EXPECT_EQ(seen, (std::vector<float>{2.5f, 5.0f, 10.0f}));

  slider->interactable = false;
  Down({100, 120});
  Up({100, 120});
  engine().Frame();
  EXPECT_FLOAT_EQ(slider->value(), 10.0f);
  EXPECT_EQ(seen.size(), 3u);
}

TEST(SliderScene, AValueOutsideTheRangeIsPulledInSilentlyAndThePartsFollow) {
  Engine e;
  std::vector<SceneObject*> roots;
  std::string err;
  Json doc = Json::parse(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "S", "components": [
      {"type": "RectPlacement", "sizeDelta": [400, 40]},
      {"type": "Slider", "minValue": 1, "maxValue": 3, "value": 7, "wholeNumbers": false,
       "fillRect": {"ref": "/Canvas/S/Fill", "component": "RectPlacement"},
       "handleRect": {"ref": "/Canvas/S/Handle", "component": "RectPlacement"}}],
     "children": [
      {"name": "Fill", "components": [{"type": "RectPlacement", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}]},
      {"name": "Handle", "components": [{"type": "RectPlacement", "sizeDelta": [20, 40]}]}]}]}]})");
  ASSERT_TRUE(SceneLoader::BuildSceneJson(doc, "s.json", &roots, &err)) << err;
  SceneLoader::Awaken(roots);
  Slider* s = SceneObject::Find("S")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(s->value(), 3.0f);
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 1.0f);
  s->SetValue(1.5f);
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax.x, 0.25f);
  EXPECT_FLOAT_EQ(s->handleRect->anchorMin.x, 0.25f);
  EXPECT_FLOAT_EQ(s->handleRect->anchorMax.x, 0.25f);
}

// A 400x400 view at (100, 100) over a 1000-unit tall list, top-anchored.
class ScrollFixture : public UiFixture {
 protected:
  void SetUp() override {
    Canvas* canvas = MakeCanvas("Canvas");
    SceneObject* levels = MakeBox("Levels", canvas->sceneObject(), 100, 100, 400, 400);
    view = levels->AddComponent<ScrollView>();
    SceneObject* viewport = SceneObject::Create("Viewport", &levels->transform());
    auto* vp = viewport->AddComponent<RectPlacement>();
    vp->Stretch();
    SceneObject* c = SceneObject::Create("Content", &viewport->transform());
    content = c->AddComponent<RectPlacement>();
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, 1000};
    view->viewport = vp;
    view->content = content;
    // 450 units below the content's top edge.
    SceneObject* b = SceneObject::Create("Level9", &c->transform());
    auto* bp = b->AddComponent<RectPlacement>();
    bp->anchorMin = bp->anchorMax = {0, 1};
    bp->pivot = {0, 1};
    bp->anchoredPosition = {10, -450};
    bp->sizeDelta = {100, 40};
    b->AddComponent<Button>()->onClick.AddListener([this] { ++clicks; });
    view->SetVerticalNormalizedPosition(1);
  }
  float ContentTop() const { return content->WorldRect().yMax(); }
  ScrollView* view = nullptr;
  RectPlacement* content = nullptr;
  int clicks = 0;
};

TEST_F(ScrollFixture, ThePositionIsClampedAndPlacesTheContent) {
  struct Case {
    float set, position, top;
  } cases[] = {
      {1, 1, 500}, {0, 0, 1100}, {0.25f, 0.25f, 950}, {-0.5f, 0, 1100}, {1.7f, 1, 500},
  };
  for (const auto& c : cases) {
    view->SetVerticalNormalizedPosition(c.set);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), c.position) << c.set;
    EXPECT_NEAR(ContentTop(), c.top, 1e-3) << c.set;
  }
  // Content that fits sits at the top whatever the position.
  content->sizeDelta.y = 300;
  view->SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(ContentTop(), 500, 1e-3);
  // Sideways: 0 shows the left edge, 1 the right one.
  view->horizontal = true;
  content->sizeDelta.x = 600;  // 1000 wide in a 400-wide view
  view->SetHorizontalNormalizedPosition(0);
  EXPECT_NEAR(content->WorldRect().xMin(), 100, 1e-3);
  view->SetHorizontalNormalizedPosition(3);
  EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 1.0f);
  EXPECT_NEAR(content->WorldRect().xMax(), 500, 1e-3);
  view->horizontal = false;
  content->sizeDelta.x = 0;
  // Content that grows keeps the position once the frame has run.
  content->sizeDelta.y = 1000;
  view->SetVerticalNormalizedPosition(0.5f);
  content->sizeDelta.y = 1400;
  engine().Frame();
  EXPECT_NEAR(ContentTop(), 500 + 0.5f * 1000, 1e-3);
}

TEST_F(ScrollFixture, DraggingMovesTheContentWithTheFingerAfterASmallDeadZone) {
  Down({300, 300});
  Move({300, 305});  // inside the dead zone: nothing moves
  engine().Frame();
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1.0f);
  Move({300, 420});  // the drag starts here
  Move({300, 540});  // 120 units up of 600 hidden
  engine().Frame();
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0.8f, 1e-5);
  Move({300, 2000});  // far past the end
  Up({300, 2000});
  engine().Frame();
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.0f);
}

TEST_F(ScrollFixture, ContentOutsideTheViewportCannotBePressedAndADragIsNoClick) {
  // At the top the button lies below the viewport (y 10..50), still on screen.
  EXPECT_EQ(ui().RaycastAt({150, 30}), nullptr);
  Tap({150, 30});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(ui().ClickButton("Level9"));

  view->SetVerticalNormalizedPosition(0.5f);  // now at y 310..350
  Vector2 at{150, 330};
  Down(at);
  Move({152, 334});  // a jittery tap is still a tap
  Up({152, 334});
  engine().Frame();
  EXPECT_EQ(clicks, 1);

  Down(at);
  Move({150, 360});
  Move({150, 330});  // back over the button, but it has become a scroll
  Up({150, 330});
  engine().Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(ui().ClickButton("Level9"));
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace fl::test
