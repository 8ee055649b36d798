#include "game/mission/EnemyWave.h"

#include "platform/engine/Reflection.h"
#include "platform/kit/SoldierBrain.h"

namespace fl {

void EnemyWave::Reflect(Reflector<EnemyWave>& r) {
  r.Field("enemies", &EnemyWave::enemies);
  r.Method("SpawnWave", &EnemyWave::SpawnWave);
}

void EnemyWave::onStart() { SetActiveEnemies(false); }

void EnemyWave::SetActiveEnemies(bool active) {
  // A soldier already killed (its object gone) is simply passed over.
  for (const Ref<SceneObject>& enemy : enemies)
    if (SceneObject* o = enemy.get()) o->SetActive(active);
}

void EnemyWave::SpawnWave() { SetActiveEnemies(true); }

void EnemyWave::SetWaveAttackRange(float shootRange, float attackRange, float listenRange, bool runToPlayer) {
  for (const Ref<SceneObject>& enemy : enemies) {
    SceneObject* o = enemy.get();
    SoldierBrain* brain = o ? o->GetComponent<SoldierBrain>() : nullptr;
    if (!brain) continue;
    brain->shootRange = shootRange;
    brain->attackRange = attackRange;
    brain->listenRange = listenRange;
    if (!runToPlayer) continue;
    // Where the player stands now: the charge does not follow the player.
    if (SceneObject* target = brain->playerObj.get()) brain->GoToPosition(target->transform().position(), true);
  }
}

FL_REGISTER_COMPONENT(EnemyWave)

}  // namespace fl
