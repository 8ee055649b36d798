#pragma once
#include <memory>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class AudioClip;
class ParticleEffect;
class Rigidbody;

// A scenery airplane: every physics step it flies forward at planeVelocity
// and turns towards targetPos by at most `turn` degrees. While it is within
// targetDistanceThresh of the target it raises ReachedTarget each step; the
// air force answers with a new target.
class AirPlane : public Component {
 public:
  Vector3 targetPos{};
  float planeVelocity = 20.0f;        // world units per second
  float turn = 1.0f;                  // degrees per physics step, whatever its length
  float targetDistanceThresh = 10.0f;
  Ref<ParticleEffect> trailParticle;
  std::vector<Color> randomTrailColors;

  Event<AirPlane*> ReachedTarget;
  // Heard once each time the plane comes within flybyDistance of the
  // listener (the engine's roar passing overhead, over its steady drone).
  std::shared_ptr<AudioClip> flybySound;
  float flybyDistance = 80.0f;

  // All motion goes through it; found on the plane's own object.
  Ref<Rigidbody> planeRigidbody;

  static void Reflect(Reflector<AirPlane>& r);

  // Gives the trail one colour drawn from randomTrailColors (the trail keeps
  // its own colour when the list is empty).
  void RandomizeTrailClr();

 protected:
  void onCreate() override;
  void onStart() override;
  void onFixedUpdate() override;

 private:
  void CheckFlyby(Vector3 position);
  bool near_ = false;
};

}  // namespace fl
