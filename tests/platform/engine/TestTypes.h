#pragma once
// Component and asset types the engine tests build scenes from, and a journal
// that every hook writes to, so a test can read back the order things ran in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Event.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"

namespace fl::test {

// Lines like "A.onCreate", in the order they were written.
std::vector<std::string>& Journal();
void Note(const std::string& line);
// Journal lines that start with `prefix` (e.g. "A.").
std::vector<std::string> JournalOf(const std::string& prefix);

// Vectors within `eps` per axis; rotations that turn every vector alike
// (q and -q are the same rotation).
::testing::AssertionResult Near(Vector3 a, Vector3 b, float eps = 1e-4f);
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float eps = 1e-4f);

// The engine's test asset root (tests/fixtures/engine).
std::string FixtureRoot();
EngineOptions FixtureOptions();

using Lines = std::vector<std::string>;

// Tests that read the journal: it starts empty and is left empty.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { Journal().clear(); }
  void TearDown() override { Journal().clear(); }
};

// The same with an engine on the fixture assets for the whole test; it is
// made before the journal is cleared, so its start leaves no lines behind.
class EngineJournalTest : public JournalTest {
 protected:
  Engine engine{FixtureOptions()};
};

// Builds a scene from JSON text and runs its hooks (as a scene load does).
std::vector<SceneObject*> LoadJson(const std::string& json, std::string* error = nullptr);

class TestItem;

enum class TestMode { Idle = 0, Patrol = 1, Attack = 2 };
}  // namespace fl::test
namespace fl {
FL_NAMED_ENUM_CODEC(test::TestMode, "Idle", "Patrol", "Attack")
}  // namespace fl
namespace fl::test {

// A plain struct a component holds by value (and in lists).
struct TestSpot {
  Ref<SceneObject> where;
  float weight = 1.0f;
  static void Reflect(Reflector<TestSpot>& r) {
    r.Field("where", &TestSpot::where);
    r.Field("weight", &TestSpot::weight);
  }
};

// Records every hook as "<object name>.<hook>".
class HookRecorder : public Component {
 public:
  int value = 0;
  float speed = 1.0f;
  bool flag = false;
  std::string label;
  Vector3 offset;
  Color tint;
  Ref<SceneObject> target;
  Ref<HookRecorder> peer;
  std::vector<Ref<SceneObject>> list;
  std::shared_ptr<ObjectTemplate> popup;
  std::shared_ptr<TestItem> item;
  HandlerList onClick;
  TestMode mode = TestMode::Idle;
  TestSpot spot;
  std::vector<TestSpot> spots;
  std::vector<bool> switches;

  // What the recorder saw in its hooks.
  int valueAtCreate = -1;
  bool peerAtCreate = false;

  static void Reflect(Reflector<HookRecorder>& r);

  void Click() { Note(name() + ".Click"); }
  void ClickWith(int n) { Note(name() + ".ClickWith " + std::to_string(n)); }
  void Say(std::string s) { Note(name() + ".Say " + s); }
  void Take(float f) { Note(name() + ".Take " + std::to_string(f)); }
  void Pick(std::shared_ptr<TestItem> i);

 protected:
  void onCreate() override;
  void onEnable() override;
  void onStart() override;
  void onUpdate() override;
  void onLateUpdate() override;
  void onFixedUpdate() override;
  void onGui() override;
  void onDisable() override;
  void onDestroy() override;
};

// Only the hooks that mark the frame's steps, without the per-object noise.
class StepProbe : public Component {
 protected:
  void onStart() override { Note("start"); }
  void onUpdate() override { Note("update"); }
  void onLateUpdate() override { Note("late"); }
  void onFixedUpdate() override { Note("fixed"); }
  void onGui() override { Note("gui"); }
  void onDestroy() override { Note("destroy"); }
};

// A component with no hooks of its own, to hold routines and fields.
class TestHolder : public Component {
 public:
  int number = 0;
  static void Reflect(Reflector<TestHolder>& r) { r.Field("number", &TestHolder::number); }
};

// Fields that carry rules on their values, and a rule over two of them.
class RuledHolder : public Component {
 public:
  int count = 1;
  float delay = 0;
  std::vector<float> weights;
  std::string tag = "t";
  int low = 0;
  int high = 0;
  std::shared_ptr<ObjectTemplate> spawn;
  static void Reflect(Reflector<RuledHolder>& r) {
    r.Field("count", &RuledHolder::count).Range(1, 100);
    r.Field("delay", &RuledHolder::delay).Min(0);
    r.Field("weights", &RuledHolder::weights).Range(0, 1).MaxCount(3);
    r.Field("tag", &RuledHolder::tag).Check([](const std::string& t) { return !t.empty(); }, "must not be empty");
    r.Field("low", &RuledHolder::low);
    r.Field("high", &RuledHolder::high);
    r.Field("spawn", &RuledHolder::spawn).Required();
    r.Validate([](const RuledHolder& h, std::string* why) {
      if (h.low <= h.high) return true;
      *why = "low must not be above high";
      return false;
    });
  }
};

// Builds on the recorder's fields with one of its own.
class DerivedRecorder : public HookRecorder {
 public:
  int extra = 0;
  static void Reflect(Reflector<DerivedRecorder>& r) {
    r.Base<HookRecorder>();
    r.Field("extra", &DerivedRecorder::extra);
  }
};

class TestItem : public Asset {
 public:
  std::string title;
  int cost = 0;
  std::shared_ptr<TestItem> next;
  static void Reflect(Reflector<TestItem>& r) {
    r.Field("title", &TestItem::title);
    r.Field("cost", &TestItem::cost);
    r.Field("next", &TestItem::next);
  }
};

class TestCatalogue : public Asset {
 public:
  std::vector<std::shared_ptr<TestItem>> items;
  std::shared_ptr<TestItem> featured;
  static void Reflect(Reflector<TestCatalogue>& r) {
    r.Field("items", &TestCatalogue::items);
    r.Field("featured", &TestCatalogue::featured);
  }
};

class TestOtherAsset : public Asset {
 public:
  int size = 0;
  static void Reflect(Reflector<TestOtherAsset>& r) { r.Field("size", &TestOtherAsset::size); }
};

}  // namespace fl::test
