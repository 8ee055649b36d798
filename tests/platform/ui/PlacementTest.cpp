/*
 * Checks the arithmetic that turns anchors, pivots and offsets into rectangles, with y growing
 * upwards from the bottom left. The plain tests take the formulas alone; those on WidePhone build
 * real objects and follow a rect from its parent down to screen pixels. Layout units and pixels
 * differ by the root canvas's scale, 1.5 in these tests, so WorldRect and ScreenRect give
 * different numbers for the same widget.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"

namespace fl::test {
namespace {

void ExpectRect(const UiRect& got, const UiRect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-3) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3) << what;
  EXPECT_NEAR(got.width, want.width, 1e-3) << what;
  EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

struct PlacementCase {
  const char* what;
  UiRect parent;
  Vector2 anchorMin, anchorMax, pivot, position, size;
  UiRect want;
};

TEST(RectPlacementMath, AnchorsPivotAndOffsetsPlaceTheRectInItsParent) {
  const UiRect screen{0, 0, 1280, 720};
  // The first case by hand: the anchor point is (640, 360), the offset moves it to (650, 380), and
  // half the size is taken off for the pivot, giving (600, 355). Where the anchors are apart,
  // their span is added to the size: 1280 - 20 = 1260 in the second.
  const PlacementCase cases[] = {
      {"fixed size, centred, moved", screen, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {10, 20}, {100, 50},
       {600, 355, 100, 50}},
      {"stretched with a 10/20 inset", screen, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}, {10, 20, 1260, 680}},
      {"top-left corner, pivot at its own top left", screen, {0, 1}, {0, 1}, {0, 1}, {15, -25}, {200, 80},
       {15, 615, 200, 80}},
      {"bar along the bottom", screen, {0, 0}, {1, 0}, {.5f, 0}, {0, 5}, {-100, 60}, {50, 5, 1180, 60}},
      {"right-bottom corner of an offset parent", {100, 50, 400, 300}, {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50},
       {440, 60, 50, 50}},
      {"stretched span, pivot off-centre shifts only by the offset", {0, 0, 200, 100}, {.25f, 0}, {.75f, 1},
       {0, 0}, {4, 0}, {0, 0}, {54, 0, 100, 100}},
  };
  for (const auto& c : cases) {
    RectPlacement p;
    p.anchorMin = c.anchorMin;
    p.anchorMax = c.anchorMax;
    p.pivot = c.pivot;
    p.anchoredPosition = c.position;
    p.sizeDelta = c.size;
    ExpectRect(p.RectIn(c.parent), c.want, c.what);
  }
}

TEST(CanvasScaling, TheReferenceLayoutFollowsTheScreen) {
  struct Case {
    int w, h;
    // 0 takes the width ratio and 1 the height ratio; 0.5 gives their geometric mean, sqrt(1.25 *
    // 1) = 1.118 for 1600 x 720.
    float match;
    float scale;
  } cases[] = {
      {1280, 720, 0.5f, 1.0f},    {2560, 1440, 0.5f, 2.0f},  {2560, 1440, 0.0f, 2.0f},
      {1280, 1024, 0.0f, 1.0f},   {1280, 1024, 1.0f, 1024.0f / 720.0f},
      {1600, 720, 0.5f, 1.1180340f},  // geometric halfway between 1.25 and 1
      {0, 0, 0.5f, 1.0f},         // no screen yet: no scaling rather than a division by zero
  };
  for (const auto& c : cases)
    EXPECT_NEAR(Canvas::ScaleFor({1280, 720}, c.match, c.w, c.h), c.scale, 1e-5) << c.w << "x" << c.h << " " << c.match;
}

class WidePhone : public UiFixture {
 protected:
  // 1.5 times the 1280 x 720 layout on both axes, so matching width or height gives the same
  // scale.
  WidePhone() : UiFixture(1920, 1080) {}
};

TEST_F(WidePhone, NestedRectsAreLaidOutFromTheCanvasDownAndScaledToPixels) {
  Canvas* canvas = MakeCanvas("Canvas");
  canvas->matchHeight = 1.0f;
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.5f);
  ExpectRect(canvas->CanvasRect(), {0, 0, 1280, 720}, "canvas");

  // A panel inset by 40 units all round, a plain holder without a placement
  // inside it, and a badge hung from the holder's top-right corner.
  SceneObject* panel = SceneObject::Create("Panel", &canvas->transform());
  auto* pp = panel->AddComponent<RectPlacement>();
  pp->Stretch();
  pp->sizeDelta = {-80, -80};
  SceneObject* holder = SceneObject::Create("Holder", &panel->transform());
  SceneObject* badge = SceneObject::Create("Badge", &holder->transform());
  auto* bp = badge->AddComponent<RectPlacement>();
  bp->anchorMin = bp->anchorMax = {1, 1};
  bp->pivot = {1, 1};
  bp->anchoredPosition = {-10, -10};
  bp->sizeDelta = {64, 32};

  ExpectRect(pp->WorldRect(), {40, 40, 1200, 640}, "panel");
  ExpectRect(ObjectWorldRect(*holder), {40, 40, 1200, 640}, "holder takes its parent's rect");
  // The holder's top-right corner is (1240, 680). The offset brings it to (1230, 670), and a pivot
  // of (1, 1) puts the badge's own top-right corner there, so 64 and 32 come off. In pixels all of
  // it is times 1.5.
  ExpectRect(bp->WorldRect(), {1166, 638, 64, 32}, "badge");
  ExpectRect(bp->ParentRect(), {40, 40, 1200, 640}, "badge's parent");
  ExpectRect(bp->ScreenRect(), {1749, 957, 96, 48}, "badge in pixels");

  // The layout is live: moving the panel moves what it holds.
  pp->anchoredPosition = {100, 0};
  ExpectRect(bp->WorldRect(), {1266, 638, 64, 32}, "badge after the panel moved");
}

TEST_F(WidePhone, ANestedCanvasIsPlacedLikeAnyWidgetAndScaledByItsRoot) {
  Canvas* root = MakeCanvas("Root");
  root->matchHeight = 0.0f;
  SceneObject* inner = MakeBox("Inner", root->sceneObject(), 100, 100, 200, 200);
  auto* nested = inner->AddComponent<Canvas>();
  nested->referenceResolution = {100, 100};  // ignored: only the root scales
  EXPECT_EQ(nested->RootCanvas(), root);
  EXPECT_FALSE(nested->IsRoot());
  EXPECT_FLOAT_EQ(nested->ScaleFactor(), 1.5f);
  ExpectRect(inner->GetComponent<RectPlacement>()->ScreenRect(), {150, 150, 300, 300}, "nested canvas");
}

TEST_F(WidePhone, AWidgetOffAnyCanvasIsPlacedOnTheScreenInPixels) {
  SceneObject* o = SceneObject::Create("Loose");
  auto* p = o->AddComponent<RectPlacement>();
  p->Stretch();
  p->sizeDelta = {-20, -20};
  // With no canvas the parent is the 1920 x 1080 screen at scale 1, less 10 on each side.
  ExpectRect(p->ScreenRect(), {10, 10, 1900, 1060}, "loose widget");
}

TEST(ImageDrawRect, PreserveAspectFitsAndCentresThePicture) {
  Image img;
  img.sprite = Sprite::Create("wide", 200, 100);
  EXPECT_EQ(img.DrawRect({0, 0, 100, 100}), (UiRect{0, 0, 100, 100})) << "off: the whole rect";
  img.preserveAspect = true;
  EXPECT_EQ(img.DrawRect({0, 0, 100, 100}), (UiRect{0, 25, 100, 50}));
  // Height is the tighter side here: the picture keeps its 200 x 100 and the spare 200 of width is
  // split, so x is 10 + 100.
  EXPECT_EQ(img.DrawRect({10, 0, 400, 100}), (UiRect{110, 0, 200, 100}));
  img.SetFillAmount(1.7f);
  // Values outside 0 to 1 are clamped, not refused.
  EXPECT_EQ(img.fillAmount(), 1.0f);
  img.SetFillAmount(-0.2f);
  EXPECT_EQ(img.fillAmount(), 0.0f);
}

}  // namespace
}  // namespace fl::test
