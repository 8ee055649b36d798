// The engine's own costs: an idle frame of a full scene, a scene load and a
// template copy. Allocations are counted so a steady frame shows it makes none.
#include <benchmark/benchmark.h>

#include <string>

#include "app/AllocationCount.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl {
namespace bench {
namespace {

// Two small behaviours with per-frame work, as a soldier or a widget has.
class Mover : public Component {
 public:
  float speed = 1.0f;
  Vector3 velocity{0, 0, 1};
  // These names are the keys that the JSON documents below use to set the fields.
  static void Reflect(Reflector<Mover>& r) {
    r.Field("speed", &Mover::speed);
    r.Field("velocity", &Mover::velocity);
  }

 protected:
  void onUpdate() override { distance_ += speed * 0.016f; }

 private:
  float distance_ = 0;
};

class Watcher : public Component {
 public:
  Ref<SceneObject> target;
  int counter = 0;
  static void Reflect(Reflector<Watcher>& r) {
    r.Field("target", &Watcher::target);
    r.Field("counter", &Watcher::counter);
  }

 protected:
  void onUpdate() override {
    if (target) ++counter;
  }
};

FL_REGISTER_COMPONENT(Mover)
FL_REGISTER_COMPONENT(Watcher)

Routine Sleeper() {
  // Each wait is far longer than a frame, so the routine stays asleep while frames are measured,
  // and goes back to sleep if it ever wakes.
  for (;;) co_await WaitSeconds(1000.0);
}

EngineOptions Options() {
  EngineOptions o;
  o.seed = 1;
  return o;
}

// Each frame updates 2000 components, with 100 sleeping routines beside them.
void BM_IdleFrame1000Objects(benchmark::State& state) {
  Engine engine{Options()};
  SceneObject* first = nullptr;
  for (int i = 0; i < 1000; ++i) {
    SceneObject* o = SceneObject::Create("Object " + std::to_string(i));
    if (!first) first = o;
    o->AddComponent<Mover>();
    auto* w = o->AddComponent<Watcher>();
    // All watchers share the first object, the first one's own watcher included, so each has a
    // target and counts on every update.
    w->target = first;
    if (i < 100) w->StartRoutine(Sleeper());
  }
  engine.RunFrames(3);  // everything started, buffers at their steady size
  // Read after the warm-up frames, so that building the scene does not count as allocation by a
  // steady frame.
  uint64_t before = AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    engine.Frame();
    ++frames;
  }
  // An average over the measured frames: 50 allocations in 1000 frames show as 0.05, so even a
  // rare one keeps the figure above zero.
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(frames));
}
BENCHMARK(BM_IdleFrame1000Objects)->Unit(benchmark::kMicrosecond);

// Objects stand half a unit apart and turn one degree more each, wrapping at 360: object 365 is at
// x 182.5 with a y rotation of 5. Every watcher refers to object 0.
Json SceneOf(int count) {
  Json objects = Json::array();
  for (int i = 0; i < count; ++i) {
    Json o = {{"name", "Object " + std::to_string(i)},
              {"position", {i * 0.5, 0, 2}},
              {"rotation", {0, i % 360, 0}},
              {"components",
               {{{"type", "Mover"}, {"speed", 1.5}, {"velocity", {0, 0, 1}}},
                {{"type", "Watcher"}, {"target", {{"ref", "/Object 0"}}}, {"counter", i}}}}};
    objects.push_back(std::move(o));
  }
  // A braced list of pairs that start with a string becomes a JSON object, so this is one object
  // with the key "objects", not an array.
  return {{"objects", std::move(objects)}};
}

void BM_SceneLoad1000Objects(benchmark::State& state) {
  Engine engine{Options()};
  // Made once outside the loop, so the time covers building and awakening the objects but not
  // making the JSON.
  Json doc = SceneOf(1000);
  for (auto _ : state) {
    std::vector<SceneObject*> roots;
    std::string error;
    if (!SceneLoader::BuildSceneJson(doc, "bench.json", &roots, &error)) state.SkipWithError(error.c_str());
    SceneLoader::Awaken(roots);
    // Clearing the scene is not timed, but it has to happen on each pass, or the next one would
    // add another 1000 objects to those already there.
    state.PauseTiming();
    engine.DestroyAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SceneLoad1000Objects)->Unit(benchmark::kMillisecond);

void BM_SceneParseAndLoad1000Objects(benchmark::State& state) {
  Engine engine{Options()};
  std::string text = SceneOf(1000).dump();
  for (auto _ : state) {
    std::vector<SceneObject*> roots;
    std::string error;
    // Parsing is inside the timed part here, so the difference from BM_SceneLoad1000Objects is
    // roughly the cost of reading the text.
    Json doc = Json::parse(text);
    if (!SceneLoader::BuildSceneJson(doc, "bench.json", &roots, &error)) state.SkipWithError(error.c_str());
    SceneLoader::Awaken(roots);
    state.PauseTiming();
    engine.DestroyAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SceneParseAndLoad1000Objects)->Unit(benchmark::kMillisecond);

void BM_InstantiateSmallTemplate(benchmark::State& state) {
  Engine engine{Options()};
  // The template is parsed and set once, and the loop only copies it: four objects on three levels
  // with four components, two of them watchers whose references are written as paths.
  auto tmpl = std::make_shared<ObjectTemplate>();
  tmpl->Set(Json::parse(R"({"name": "Popup", "components": [{"type": "Watcher", "target": {"ref": "Body/Ok"}}],
    "children": [{"name": "Body", "children": [
      {"name": "Ok", "components": [{"type": "Mover", "speed": 2}, {"type": "Watcher", "target": {"ref": "."}}]},
      {"name": "Cancel", "components": [{"type": "Mover"}]}]}]})"),
            "bench-popup.json");
  for (auto _ : state) {
    SceneObject* copy = Instantiate(tmpl);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    engine.DestroyAll();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InstantiateSmallTemplate)->Unit(benchmark::kMicrosecond);

void BM_InstantiateAndDestroyEachFrame(benchmark::State& state) {
  Engine engine{Options()};
  auto tmpl = std::make_shared<ObjectTemplate>();
  tmpl->Set(Json::parse(R"({"name": "Shot", "components": [{"type": "Mover"}, {"type": "Watcher", "target": {"ref": "."}}]})"),
            "bench-shot.json");
  // A standing crowd, so that each pass pays for a full frame of updates as well as for the one
  // short-lived copy.
  for (int i = 0; i < 1000; ++i) SceneObject::Create("Scenery")->AddComponent<Mover>();
  engine.RunFrames(3);
  for (auto _ : state) {
    // Destruction is deferred, so the frame that follows is what removes the copy; the number of
    // objects stays level from pass to pass without a DestroyAll.
    Destroy(Instantiate(tmpl));
    engine.Frame();
  }
}
BENCHMARK(BM_InstantiateAndDestroyEachFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
}  // namespace fl

BENCHMARK_MAIN();
