/*
 * Collects the route's waves and activates them one by one, in order. The list must be built
 * before a delayed spawn comes due, because the routine reads list and counter only after its
 * wait.
 */
#include "game/mission/EnemySpawner.h"

#include "game/mission/EnemyWave.h"
#include "platform/engine/Reflection.h"

namespace fl {

void EnemySpawner::Reflect(Reflector<EnemySpawner>& r) {
  r.Field("enemyWaves", &EnemySpawner::enemyWaves);
  r.Method("SpawnNextWave", &EnemySpawner::SpawnNextWave);
}

void EnemySpawner::onStart() { RebuildWaves(); }

void EnemySpawner::RebuildWaves() {
  enemyWaves.clear();
  SceneObject* route = SceneObject::Find("PlayerWaypoints");
  if (!route) return;
  const Transform& t = route->transform();
  // Points without an EnemyWave are skipped, so wave and child indices can differ: with waves on
  // children 0 and 2, the second is wave 1.
  for (int i = 0; i < t.childCount(); ++i)
    if (EnemyWave* wave = t.GetChild(i)->sceneObject().GetComponent<EnemyWave>()) enemyWaves.emplace_back(wave);
}

void EnemySpawner::SpawnNextWave(float delay) { StartRoutine(SpawnNextWaveCo(delay)); }

Routine EnemySpawner::SpawnNextWaveCo(float delay) {
  co_await WaitSeconds(delay);
  if (waveCounter < 0 || waveCounter >= WaveCount()) co_return;
  // The counter moves on even for a wave whose object has gone, so later
  // waves keep their indices.
  if (EnemyWave* wave = enemyWaves[static_cast<size_t>(waveCounter)].get()) wave->SetActiveEnemies(true);
  ++waveCounter;
}

EnemyWave* EnemySpawner::CurrentWave() const {
  // The counter is one ahead of the last wave: at 2, element 1 is returned.
  if (waveCounter <= 0 || waveCounter > WaveCount()) return nullptr;
  return enemyWaves[static_cast<size_t>(waveCounter - 1)].get();
}

FL_REGISTER_COMPONENT(EnemySpawner)

}  // namespace fl
