// How the cost of a fight grows with the number of soldiers: 10, 30, 100
// and 300 soldiers, half allies and half enemies, meeting among cover with
// endless hit points, so every measured frame is the same busy battle.
// Goal: the cost per soldier roughly flat (no worse than 1.5 times from 30
// to 300) and 300 soldiers under 1 ms per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/AllocationCount.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/physics/Physics.h"

namespace {

using namespace fl;

void Box(const char* name, Vector3 at, Vector3 size) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetPosition(at);
  o->AddComponent<BoxCollider>()->size = size;
}

void Soldier(const std::shared_ptr<ObjectTemplate>& tmpl, const std::string& name, Vector3 feet, float yaw,
             Vector3 goal) {
  SceneObject* o = Instantiate(tmpl, feet, Quaternion::Euler(0, yaw, 0));
  o->SetName(name);
  auto* brain = o->GetComponent<SoldierBrain>();
  brain->shootRange = 25;
  brain->attackRange = 45;
  brain->listenRange = 60;
  o->GetComponent<SoldierDamage>()->hitPoints = 1e12f;
  brain->GoToPosition(goal, true);
}

// One measured frame, apart from the frames that set the battle up, so that
// a profiler can count only these (callgrind --toggle-collect=*MeasuredFrame*).
// The barrier after the frame keeps the call from becoming a jump, which
// the profiler could not see leave.
[[gnu::noinline]] void MeasuredFrame(Engine& engine) {
  engine.Frame();
  benchmark::ClobberMemory();
}

void BM_SoldierFight(benchmark::State& state) {
  const int soldiers = static_cast<int>(state.range(0));
  const int perSide = soldiers / 2;
  EngineOptions options;
  options.seed = 42;
  Engine engine(options);
  std::string err;
  auto allyTmpl = SceneLoader::LoadTemplate("Templates/AllySoldier", &err);
  auto enemyTmpl = SceneLoader::LoadTemplate("Templates/EnemySoldier", &err);
  if (!allyTmpl || !enemyTmpl) {
    state.SkipWithError(err.c_str());
    return;
  }
  // The lines are as wide as their soldiers need, two metres apart, with a
  // crate or a wall in front of every other pair.
  const float width = 2.0f * static_cast<float>(perSide);
  Box("Ground", {0, -0.5f, 0}, {width + 100, 1, 200});
  for (int i = 0; i < perSide; i += 2) {
    const float x = -width / 2 + 2.0f * static_cast<float>(i);
    Box("Crate", {x, 0.6f, 14.0f + static_cast<float>(i % 3)}, {1.2f, 1.2f, 1.2f});
    Box("Wall", {x + 1.0f, 1.0f, 22.0f - static_cast<float>(i % 4)}, {2.5f, 2.0f, 0.4f});
  }
  for (int i = 0; i < perSide; ++i) {
    const float x = -width / 2 + 2.0f * static_cast<float>(i);
    Soldier(allyTmpl, "Ally" + std::to_string(i), {x, 0, 4.0f + static_cast<float>(i % 2)}, 0, {x, 0, 30});
    Soldier(enemyTmpl, "Enemy" + std::to_string(i), {x + 1.0f, 0, 38.0f - static_cast<float>(i % 3)}, 180,
            {x, 0, 5});
  }
  // Let the lines meet: from here on everyone is fighting.
  engine.RunFrames(240);

  // Counted here, over the measured frames only: a profiler's call counts
  // cover the setting up as well.
  auto looks = [] {
    int64_t n = 0;
    for (SoldierBrain* b : SoldierBrain::ActiveBrains()) n += b->looksRound();
    return n;
  };
  const int64_t looksBefore = looks();
  const uint64_t allocsBefore = AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    MeasuredFrame(engine);
    ++frames;
  }
  const uint64_t allocs = AllocationCount() - allocsBefore;
  const int64_t looksMeasured = looks() - looksBefore;
  int shots = 0, attacking = 0;
  for (SoldierBrain* b : SoldierBrain::ActiveBrains()) {
    shots += b->shotsFired();
    attacking += b->isAttacking() ? 1 : 0;
  }
  state.counters["soldiers"] = soldiers;
  state.counters["attacking"] = attacking;
  state.counters["shots"] = shots;
  state.counters["us/soldier"] = benchmark::Counter(static_cast<double>(frames) * 1e-6 * soldiers,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Soldier-frames per look round: about 15 with looks every quarter of a
  // second at 60 frames a second.
  state.counters["frames/look"] =
      static_cast<double>(frames) * soldiers / static_cast<double>(std::max<int64_t>(looksMeasured, 1));
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(frames));
}
BENCHMARK(BM_SoldierFight)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
// The same fights over a fixed run of frames, for a profiler: a timed run
// measures as many frames as the time allows, so two builds under
// callgrind would count different stretches of the battle.
BENCHMARK(BM_SoldierFight)
    ->Name("BM_SoldierFightFrames")
    ->Arg(10)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
