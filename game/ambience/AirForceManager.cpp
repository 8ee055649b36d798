#include "game/ambience/AirForceManager.h"

#include <limits>

#include "game/ambience/AirPlane.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl {

void AirForceManager::Reflect(Reflector<AirForceManager>& r) {
  r.Field("planeTemplate", &AirForceManager::planeTemplate).Required();
  r.Field("minPlanes", &AirForceManager::minPlanes).Range(0, kMaxPlanes);
  r.Field("maxPlanes", &AirForceManager::maxPlanes).Range(0, kMaxPlanes);
  r.Validate([](const AirForceManager& m, std::string* why) {
    if (m.minPlanes <= m.maxPlanes) return true;
    *why = "minPlanes must not be above maxPlanes";
    return false;
  });
  r.Field("spawnAreaCenter", &AirForceManager::spawnAreaCenter);
  r.Field("spawnAreaSize", &AirForceManager::spawnAreaSize);
  r.Field("debug", &AirForceManager::debug);
}

Vector3 AirForceManager::RandomPointInBox(Vector3 center, Vector3 size) {
  // One draw per statement: the order x, y, z is part of what a seed replays.
  const float u1 = Random::Value();
  const float u2 = Random::Value();
  const float u3 = Random::Value();
  return {center.x + size.x * (u1 - 0.5f), center.y + size.y * (u2 - 0.5f), center.z + size.z * (u3 - 0.5f)};
}

Vector3 AirForceManager::GetRandomSpawnPoint() { return RandomPointInBox(spawnAreaCenter, spawnAreaSize); }

void AirForceManager::onStart() {
  planes.clear();
  // The end is exclusive; a count set from code must not overflow it.
  const int end = maxPlanes < std::numeric_limits<int32_t>::max() ? maxPlanes + 1 : maxPlanes;
  const int count = Random::Range(minPlanes, end);
  LaunchPlanes(count);
}

void AirForceManager::LaunchPlanes(int qty) {
  for (int i = 0; i < qty; ++i) LaunchPlane();
}

void AirForceManager::LaunchPlane() {
  const Vector3 spawn = RandomPointInBox(spawnAreaCenter, spawnAreaSize);
  SceneObject* plane = Instantiate(planeTemplate, spawn, Quaternion::Identity());
  // Instantiate has logged why a copy could not be made; there is nothing to list.
  if (!plane) return;
  if (AirPlane* air = plane->GetComponent<AirPlane>()) {
    air->targetPos = RandomPointInBox(spawnAreaCenter, spawnAreaSize);
    air->ReachedTarget.Add(this, &AirForceManager::OnPlaneReachedTarget);
  }
  planes.push_back(plane);
}

void AirForceManager::SetActivePlanes(bool active) {
  for (const Ref<SceneObject>& plane : planes)
    if (SceneObject* p = plane.get()) p->SetActive(active);
}

void AirForceManager::OnPlaneReachedTarget(AirPlane* sender, const EventArgs&) {
  // The plane raises this from its own physics step, so a sender that is
  // there at all is alive; a destroyed one never raises.
  if (!sender || sender->IsDestroyPending()) return;
  sender->targetPos = RandomPointInBox(spawnAreaCenter, spawnAreaSize);
}

void AirForceManager::onDestroy() {
  // A plane that outlives this manager must not call back into it.
  for (const Ref<SceneObject>& plane : planes)
    if (SceneObject* p = plane.get())
      if (AirPlane* air = p->GetComponent<AirPlane>()) air->ReachedTarget.Remove(this, &AirForceManager::OnPlaneReachedTarget);
}

FL_REGISTER_COMPONENT(AirForceManager)

}  // namespace fl
