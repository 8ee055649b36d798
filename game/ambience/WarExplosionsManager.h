#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics/Physics.h"

namespace fl {

class AudioClip;
class CameraShake;
class ObjectPooler;
class PlayerCharacter;

// Explosions bursting at random on the ground around the player, each with
// a random sound and a shake of the view that grows the nearer it is. They
// are scenery: no damage, no effect on the mission. totalLaunchers sequences
// run side by side, taking their effects from explosionsPooler.
class WarExplosionsManager : public Component {
 public:
  int32_t totalLaunchers = 1;
  float explosionMinInterval = 2.0f;
  float explosionMaxInterval = 5.0f;
  float minExplosionDistFromPlayer = 10.0f;  // also the distance of full shake
  float maxExplosionDistFromPlayer = 40.0f;
  float minExplosionScale = 1.0f;
  float maxExplosionScale = 1.0f;
  float shakeDuration = 0.5f;
  float maxShakeAmount = 1.0f;   // degrees
  float minShakeDistance = 30.0f;  // at and beyond it, no shake
  std::vector<std::shared_ptr<AudioClip>> explosionSounds;
  Ref<ObjectPooler> explosionsPooler;
  bool debug = false;

  Ref<Transform> player;
  Ref<PlayerCharacter> playerCharacter;
  RaycastHit explosionRaycast;
  Ref<CameraShake> cameraShaker;

  // An aiming ray drawn while `debug` is on, kept until `until` (game time).
  struct DebugLine {
    Vector3 from, to;
    Color color;
    double until = 0;
  };
  // The aiming rays still on show; the renderer's debug view reads them.
  const std::vector<DebugLine>& debugLines() const { return debugLines_; }

  static void Reflect(Reflector<WarExplosionsManager>& r);

  // The player's body, or the main camera when there is no player; none when
  // neither exists. Evaluated anew at each use.
  Transform* Target() const;

  Vector3 GetExplosionPoint(Transform& target);
  void PlayExplosionSoundAt(Vector3 position);
  void ShakeCamera(float distanceFromTarget);
  Routine RandomExplosionsCo();
  // One blast at `point`: a pooled effect, a random sound and the shake the
  // distance to the player calls for. The random explosions use it, and so
  // do grenades, whose damage is their own.
  void ExplodeAt(Vector3 point);

 protected:
  void onCreate() override;
  void onStart() override;

 private:
  void AddDebugLine(Vector3 from, Vector3 to);
  std::vector<DebugLine> debugLines_;
};

}  // namespace fl
