#pragma once
// Holds the level's waves in route order and brings them in one at a time,
// when the mission controller asks. Its waveCounter counts waves brought in
// so far (the next one to come has that index); the controller keeps its own
// count of the wave being fought.
#include <cstdint>
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class EnemyWave;

class EnemySpawner : public Component {
 public:
  // Rebuilt from "PlayerWaypoints" before the first frame; whatever the
  // scene file put here is dropped.
  std::vector<Ref<EnemyWave>> enemyWaves;
  int32_t waveCounter = 0;

  static void Reflect(Reflector<EnemySpawner>& r);

  // Brings in the next wave after `delay` seconds of game time. Each call is
  // its own wait; calls past the last wave do nothing.
  void SpawnNextWave(float delay);
  // The wave brought in last, or none before the first.
  EnemyWave* CurrentWave() const;
  int WaveCount() const { return static_cast<int>(enemyWaves.size()); }

  // Collects the waves of the route's points, by child index.
  void RebuildWaves();

 protected:
  void onStart() override;

 private:
  Routine SpawnNextWaveCo(float delay);
};

}  // namespace fl
