#pragma once
// Small interface scenes built in code: a canvas and widgets placed on it
// with fixed-size rectangles, plus pointer events pushed like a touch screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectPlacement.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSystem.h"

namespace fl::test {

class UiFixture : public ::testing::Test {
 protected:
  explicit UiFixture(int screenWidth = 1280, int screenHeight = 720)
      : engine_(std::make_unique<Engine>(Options(screenWidth, screenHeight))) {}

  static EngineOptions Options(int w, int h) {
    EngineOptions o;
    o.screenWidth = w;
    o.screenHeight = h;
    o.seed = 7;
    return o;
  }

  Engine& engine() { return *engine_; }
  UiSystem& ui() { return UiSystem::Get(); }

  Canvas* MakeCanvas(const std::string& name, int sortOrder = 0) {
    SceneObject* o = SceneObject::Create(name);
    auto* c = o->AddComponent<Canvas>();
    c->sortOrder = sortOrder;
    return c;
  }

  // A widget whose lower-left corner is at (x, y) of its parent, in canvas units.
  SceneObject* MakeBox(const std::string& name, SceneObject& parent, float x, float y, float w, float h) {
    SceneObject* o = SceneObject::Create(name, &parent.transform());
    auto* p = o->AddComponent<RectPlacement>();
    p->anchorMin = p->anchorMax = {0, 0};
    p->pivot = {0, 0};
    p->anchoredPosition = {x, y};
    p->sizeDelta = {w, h};
    return o;
  }

  Button* MakeButton(const std::string& name, SceneObject& parent, float x, float y, float w, float h,
                     int* clicks = nullptr) {
    SceneObject* o = MakeBox(name, parent, x, y, w, h);
    o->AddComponent<Image>();
    auto* b = o->AddComponent<Button>();
    if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }

  static void Push(PointerEvent::Phase phase, Vector2 at, int id = 1) {
    Input::PushPointer({phase, id, at, false});
  }
  void Down(Vector2 at, int id = 1) { Push(PointerEvent::Phase::Down, at, id); }
  void Move(Vector2 at, int id = 1) { Push(PointerEvent::Phase::Move, at, id); }
  void Up(Vector2 at, int id = 1) { Push(PointerEvent::Phase::Up, at, id); }
  // A tap delivered in one frame.
  void Tap(Vector2 at, int id = 1) {
    Down(at, id);
    Up(at, id);
    engine().Frame();
  }

 private:
  std::unique_ptr<Engine> engine_;
};

}  // namespace fl::test
