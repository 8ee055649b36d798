/*
 * Steers a scenery plane in fixed physics steps. Each step reads the pose once, tests the flyby
 * sound against it, moves along the old heading, turns towards the target and reports arrival from
 * that same starting position. Creation caches the rigid body the steps drive, and start picks the
 * trail colour.
 */
#include "game/ambience/AirPlane.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/physics/Physics.h"
#include "platform/render/ParticleEffect.h"

namespace fl {

void AirPlane::Reflect(Reflector<AirPlane>& r) {
  r.Field("targetPos", &AirPlane::targetPos);
  r.Field("planeVelocity", &AirPlane::planeVelocity);
  r.Field("turn", &AirPlane::turn);
  r.Field("targetDistanceThresh", &AirPlane::targetDistanceThresh);
  r.Field("trailParticle", &AirPlane::trailParticle);
  r.Field("randomTrailColors", &AirPlane::randomTrailColors);
  r.Field("flybySound", &AirPlane::flybySound);
  r.Field("flybyDistance", &AirPlane::flybyDistance);
}

void AirPlane::CheckFlyby(Vector3 position) {
  if (!flybySound) return;
  AudioListener* ear = AudioListener::Current();
  if (!ear) return;
  const bool nearNow = Vector3::Distance(position, ear->transform().position()) < flybyDistance;
  // Plays only on the step that goes from outside to inside: at the default 80, distances of 85,
  // 79 and 60 sound it once, at 79. Leaving the radius rearms it.
  if (nearNow && !near_) AudioPlayback::PlayClipAtPoint(flybySound, position, 1.0f);
  near_ = nearNow;
}

void AirPlane::onCreate() { planeRigidbody = GetComponent<Rigidbody>(); }

void AirPlane::onStart() { RandomizeTrailClr(); }

void AirPlane::RandomizeTrailClr() {
  if (randomTrailColors.empty()) return;
  const int index = Random::Range(0, static_cast<int>(randomTrailColors.size()));
  if (ParticleEffect* trail = trailParticle.get()) trail->SetStartColor(randomTrailColors[static_cast<size_t>(index)]);
}

void AirPlane::onFixedUpdate() {
  Transform& t = transform();
  const Vector3 position = t.position();
  CheckFlyby(position);
  const Quaternion current = t.rotation();
  // This step's motion follows the heading the previous step left.
  const Vector3 velocity = t.forward() * planeVelocity;
  const Vector3 toTarget = targetPos - position;
  // A target at the plane's own position gives no direction to look along, so the present rotation
  // is kept.
  const Quaternion desired =
      toTarget.SqrMagnitude() > 1e-12f ? Quaternion::LookRotation(toTarget, Vector3::Up()) : current;
  // With turn at 1, a target 90 degrees off the nose takes about 90 steps to face.
  const Quaternion next = Quaternion::RotateTowards(current, desired, turn);

  if (Rigidbody* body = planeRigidbody.get()) {
    body->velocity = velocity;
    body->MoveRotation(next);
  } else {
    // A template without a rigid body still flies, by moving its transform.
    t.SetPositionAndRotation(position + velocity * Time::fixedDeltaTime(), next);
  }

  // Tested last, so a listener that changes targetPos affects the next step's steering, not this
  // one's.
  if (Vector3::Distance(position, targetPos) <= targetDistanceThresh && ReachedTarget.HasListeners())
    ReachedTarget.Invoke(this, EventArgs{});
}

FL_REGISTER_COMPONENT(AirPlane)

}  // namespace fl
