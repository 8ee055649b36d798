// One frame of a full firefight, headless: the player firing on automatic
// and 30 soldiers (15 allies, 15 enemies) seeing, hearing, running and
// shooting at each other among cover. Nobody dies (hit points are endless),
// so every measured frame is the same busy battle.
// Goal: well under 2 ms per frame, leaving most of a 60 Hz frame on a phone
// for drawing.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/physics/Physics.h"

namespace {

using namespace fl;

void Box(const char* name, Vector3 at, Vector3 size) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetPosition(at);
  o->AddComponent<BoxCollider>()->size = size;
}

SoldierBrain* Soldier(const std::shared_ptr<ObjectTemplate>& tmpl, const std::string& name, Vector3 feet,
                      float yaw) {
  SceneObject* o = Instantiate(tmpl, feet, Quaternion::Euler(0, yaw, 0));
  o->SetName(name);
  auto* brain = o->GetComponent<SoldierBrain>();
  brain->shootRange = 25;
  brain->attackRange = 45;
  brain->listenRange = 60;
  o->GetComponent<SoldierDamage>()->hitPoints = 1e12f;
  return brain;
}

void BM_FightFrame(benchmark::State& state) {
  EngineOptions options;
  options.seed = 42;
  Engine engine(options);
  Box("Ground", {0, -0.5f, 0}, {300, 1, 300});
  // Cover between the lines: walls and crates the soldiers must go round.
  for (int i = 0; i < 12; ++i) {
    const float x = -33.0f + 6.0f * static_cast<float>(i);
    Box("Crate", {x, 0.6f, 14.0f + static_cast<float>(i % 3)}, {1.2f, 1.2f, 1.2f});
    Box("Wall", {x + 3.0f, 1.0f, 22.0f - static_cast<float>(i % 2) * 3.0f}, {2.5f, 2.0f, 0.4f});
  }
  std::string err;
  auto tmpl = SceneLoader::LoadTemplate("Templates/Player", &err);
  auto allyTmpl = SceneLoader::LoadTemplate("Templates/AllySoldier", &err);
  auto enemyTmpl = SceneLoader::LoadTemplate("Templates/EnemySoldier", &err);
  if (!tmpl || !allyTmpl || !enemyTmpl) {
    state.SkipWithError(err.c_str());
    return;
  }
  // The player fires into a bank behind the lines: every shot is a real ray
  // cast and hit, and no soldier is killed by one.
  Box("Bank", {0, 1.5f, -8}, {20, 3, 1});
  SceneObject* player = Instantiate(tmpl, {0, 0, 0}, Quaternion::Euler(0, 180, 0));
  auto* pc = player->GetComponent<PlayerCharacter>();
  pc->maxHitPoints = 1e12f;
  pc->SetHitPoints(1e12f);

  for (int i = 0; i < 15; ++i) {
    const float x = -28.0f + 4.0f * static_cast<float>(i);
    Soldier(allyTmpl, "Ally" + std::to_string(i), {x, 0, 4.0f + static_cast<float>(i % 2)}, 0)
        ->GoToPosition({x, 0, 30}, true);
    Soldier(enemyTmpl, "Enemy" + std::to_string(i), {x + 1.0f, 0, 38.0f - static_cast<float>(i % 3)}, 180)
        ->GoToPosition({x, 0, 5}, true);
  }
  engine.Frame();
  // The player holds the trigger with a weapon that never runs dry.
  if (WeaponHandler* w = pc->weaponRack->CurrentWeapon()) {
    w->SetAmmo(1 << 30);
    w->bulletsPerClip = w->bulletsToReload = 1 << 20;
    w->SetBulletsLeft(1 << 20);
  }
  Input::PushMouseButton(MouseButton::Left, true);
  // Let the lines meet: from here on everyone is fighting.
  engine.RunFrames(240);

  for (auto _ : state) engine.Frame();

  int shots = 0;
  for (SoldierBrain* b : SoldierBrain::ActiveBrains()) shots += b->shotsFired();
  state.counters["soldiers"] = static_cast<double>(SoldierBrain::ActiveBrains().size());
  state.counters["soldier_shots"] = shots;
  state.counters["player_shots"] = pc->weaponRack->CurrentWeapon()->shotsFired();
}
BENCHMARK(BM_FightFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
