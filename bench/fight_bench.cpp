// One frame of a full firefight, headless: the player firing on automatic
// and 30 soldiers (15 allies, 15 enemies) seeing, hearing, running and
// shooting at each other among cover. Nobody dies (hit points are endless),
// so every measured frame is the same busy battle.
// Goal: well under 2 ms per frame, leaving most of a 60 Hz frame on a phone
// for drawing.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/HeadZone.h"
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

SoldierBrain* Soldier(const std::string& name, int faction, Vector3 feet, float yaw) {
  SceneObject* o = SceneObject::Create(name);
  o->SetLayer(Layers::Soldier);
  o->transform().SetPosition(feet);
  o->transform().SetRotation(Quaternion::Euler(0, yaw, 0));
  auto* body = o->AddComponent<CapsuleCollider>();
  body->radius = 0.35f;
  body->height = 1.8f;
  body->center = {0, 0.9f, 0};
  SceneObject* head = SceneObject::Create("Head", &o->transform());
  head->SetLayer(Layers::Soldier);
  head->transform().SetLocalPosition({0, 1.65f, 0});
  head->AddComponent<SphereCollider>()->radius = 0.15f;
  head->AddComponent<HeadZone>();
  auto* brain = o->AddComponent<SoldierBrain>();
  brain->factionNum = faction;
  brain->shootRange = 25;
  brain->attackRange = 45;
  brain->listenRange = 60;
  o->AddComponent<SoldierDamage>()->hitPoints = 1e12f;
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
  if (!tmpl) {
    state.SkipWithError(err.c_str());
    return;
  }
  SceneObject* player = Instantiate(tmpl, {0, 0, 0}, Quaternion::Identity());
  auto* pc = player->GetComponent<PlayerCharacter>();
  pc->maxHitPoints = 1e12f;
  pc->SetHitPoints(1e12f);

  for (int i = 0; i < 15; ++i) {
    const float x = -28.0f + 4.0f * static_cast<float>(i);
    Soldier("Ally" + std::to_string(i), 1, {x, 0, 4.0f + static_cast<float>(i % 2)}, 0)
        ->GoToPosition({x, 0, 30}, true);
    Soldier("Enemy" + std::to_string(i), 2, {x + 1.0f, 0, 38.0f - static_cast<float>(i % 3)}, 180)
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
