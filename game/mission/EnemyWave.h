#pragma once
// One wave of enemy soldiers, on a point of the player's route. The listed
// soldiers stand in the scene from the start (so the mission controller finds
// their brains when it is created) and are hidden before the first frame until
// the spawner brings the wave in.
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class EnemyWave : public Component {
 public:
  // The wave's soldiers. The mission controller completes the wave after as
  // many enemy deaths as there are entries, so every entry must be an enemy
  // soldier that can die.
  std::vector<Ref<SceneObject>> enemies;

  static void Reflect(Reflector<EnemyWave>& r);

  void SetActiveEnemies(bool active);
  // Gives every listed soldier the three ranges and, with runToPlayer, sends
  // it running to where the player stands at this moment.
  void SetWaveAttackRange(float shootRange, float attackRange, float listenRange, bool runToPlayer);
  void SpawnWave();

 protected:
  void onStart() override;
};

}  // namespace fl
