/*
 * Bursts pooled explosions around the player. Creation finds the player and puts a shake component
 * on the view; start runs one endless routine per launcher, each of which waits, finds a point by
 * ray and calls ExplodeAt. Grenades enter through ExplodeAt too, so both kinds of blast share the
 * same pool, sounds and shaker.
 */
#include "game/ambience/WarExplosionsManager.h"

#include <cmath>

#include "game/ambience/CameraShake.h"
#include "game/ambience/ObjectPooler.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioPlayback.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/AimLook.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/render/Camera.h"

namespace fl {

namespace {
// In radians, as std::sin and std::cos take it.
constexpr float kFullTurn = 6.2831855f;
// How long an aiming ray stays on show.
constexpr double kDebugLineSeconds = 3600.0;
}  // namespace

void WarExplosionsManager::Reflect(Reflector<WarExplosionsManager>& r) {
  // Each launcher is a routine of its own.
  r.Field("totalLaunchers", &WarExplosionsManager::totalLaunchers).Range(0, 100);
  r.Field("explosionMinInterval", &WarExplosionsManager::explosionMinInterval);
  r.Field("explosionMaxInterval", &WarExplosionsManager::explosionMaxInterval);
  r.Field("minExplosionDistFromPlayer", &WarExplosionsManager::minExplosionDistFromPlayer);
  r.Field("maxExplosionDistFromPlayer", &WarExplosionsManager::maxExplosionDistFromPlayer);
  r.Field("minExplosionScale", &WarExplosionsManager::minExplosionScale);
  r.Field("maxExplosionScale", &WarExplosionsManager::maxExplosionScale);
  r.Field("shakeDuration", &WarExplosionsManager::shakeDuration);
  r.Field("maxShakeAmount", &WarExplosionsManager::maxShakeAmount);
  r.Field("minShakeDistance", &WarExplosionsManager::minShakeDistance);
  r.Field("explosionSounds", &WarExplosionsManager::explosionSounds);
  r.Field("explosionsPooler", &WarExplosionsManager::explosionsPooler);
  r.Field("debug", &WarExplosionsManager::debug);
}

Transform* WarExplosionsManager::Target() const {
  // Tried first at each call; when the reference gives nothing, the main camera stands in.
  if (Transform* p = player.get()) return p;
  Camera* camera = Camera::main();
  return camera ? &camera->transform() : nullptr;
}

// Chooses the object to shake: the one carrying the AimLook, else the player's body, else the main
// camera. With none of them cameraShaker stays empty, and blasts go off without a shake.
void WarExplosionsManager::onCreate() {
  SceneObject* host = nullptr;
  if (SceneObject* body = SceneObject::Find("FPS Player")) {
    player = &body->transform();
    playerCharacter = body->GetComponent<PlayerCharacter>();
    AimLook* look = nullptr;
    if (PlayerCharacter* pc = playerCharacter.get()) look = pc->aimLook.get();
    // The character fills in its parts when it is created, which may come
    // after this manager in the scene; the look is then found the same way.
    if (!look) look = body->GetComponentInChildren<AimLook>(true);
    if (look) host = &look->sceneObject();
  }
  if (!host)
    if (Transform* target = Target()) host = &target->sceneObject();
  if (host) cameraShaker = host->AddComponent<CameraShake>();
}

void WarExplosionsManager::onStart() {
  // Each routine draws its own waits, so the launchers do not fire in step.
  for (int i = 0; i < totalLaunchers; ++i) StartRoutine(RandomExplosionsCo());
}

Routine WarExplosionsManager::RandomExplosionsCo() {
  for (;;) {
    // Waiting comes first, so nothing bursts as the scene starts: by default a launcher's first
    // blast comes after 2 to 5 s. It also means that a pass without a target goes back to waiting
    // instead of spinning.
    co_await WaitSeconds(Random::Range(explosionMinInterval, explosionMaxInterval));
    Transform* target = Target();
    if (!target) continue;
    ExplodeAt(GetExplosionPoint(*target));
  }
}

void WarExplosionsManager::ExplodeAt(Vector3 point) {
  ObjectPooler* pool = explosionsPooler.get();
  SceneObject* effect = pool ? pool->GetObject() : nullptr;
  // With no free effect the whole blast is dropped, sound and shake included. A growing pool has
  // then added a member for a later call.
  if (!effect) return;

  Transform& t = effect->transform();
  t.SetPositionAndRotation(point, Random::Rotation());
  const float scale = Random::Range(minExplosionScale, maxExplosionScale);
  t.SetLocalScale({scale, scale, scale});
  // Activated only once placed and scaled, so hooks that run on activation find the effect where
  // it belongs.
  effect->SetActive(true);
  PlayExplosionSoundAt(point);
  // The effect's own hooks ran on activation; ask afresh where things stand.
  if (Transform* now = Target()) ShakeCamera(Vector3::Distance(effect->transform().position(), now->position()));
}

Vector3 WarExplosionsManager::GetExplosionPoint(Transform& target) {
  const float r = Random::Range(minExplosionDistFromPlayer, maxExplosionDistFromPlayer);
  const float theta = Random::Range(0.0f, kFullTurn);
  // A flat offset, so the candidate lies at the target's own height whatever the ground does
  // there.
  const Vector3 offset = Vector3(std::sin(theta), 0.0f, std::cos(theta)) * r;
  const Vector3 base = target.position();
  const Vector3 candidate = base + offset;
  // From high up on the far side, so the ray comes down at a slant over the
  // target and lands on the first surface on the way to the candidate.
  const Vector3 origin = base - offset * 10.0f + Vector3(0.0f, 40.0f, 0.0f);
  // For an offset of 20 the origin lies 200 behind the target and 40 up, which makes d about
  // 223.6. The extra 100 in the cast carries the ray past the candidate, to reach ground lying
  // lower than the target.
  const float d = Vector3::Distance(origin, candidate);
  if (debug) AddDebugLine(origin, candidate);
  if (Physics::Raycast(origin, candidate - origin, d + 100.0f, &explosionRaycast, Layers::DefaultRaycastLayers))
    return explosionRaycast.point;
  // Nothing was hit, so the blast goes off at the candidate itself.
  return candidate;
}

void WarExplosionsManager::PlayExplosionSoundAt(Vector3 position) {
  // Without clips the blast is silent, and the index below is never drawn from an empty range.
  if (explosionSounds.empty()) return;
  const int index = Random::Range(0, static_cast<int>(explosionSounds.size()));
  AudioPlayback::PlayClipAtPoint(explosionSounds[static_cast<size_t>(index)], position, 1.0f);
}

void WarExplosionsManager::ShakeCamera(float distanceFromTarget) {
  CameraShake* shaker = cameraShaker.get();
  if (!shaker) return;
  float t = 0.0f;
  // The test keeps the divisor positive; when it fails, t stays 0 and the shake has no strength.
  // With the defaults of 10 and 30, a blast 20 away gives t = 0.5 and so half of maxShakeAmount.
  if (minShakeDistance > minExplosionDistFromPlayer)
    t = 1.0f - Mathf::Clamp01((distanceFromTarget - minExplosionDistFromPlayer) /
                              (minShakeDistance - minExplosionDistFromPlayer));
  shaker->ShakeCamera(maxShakeAmount * t, shakeDuration, true, 5.0f);
}

void WarExplosionsManager::AddDebugLine(Vector3 from, Vector3 to) {
  const double now = Time::time();
  // Expired rays are dropped only here, when a new one is added.
  std::erase_if(debugLines_, [now](const DebugLine& l) { return l.until <= now; });
  debugLines_.push_back({from, to, Color::Red(), now + kDebugLineSeconds});
}

FL_REGISTER_COMPONENT(WarExplosionsManager)

}  // namespace fl
