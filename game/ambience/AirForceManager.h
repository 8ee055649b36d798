#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class ObjectTemplate;

class AirPlane;

// Airplanes circling over the battlefield. When the scene starts it launches
// between minPlanes and maxPlanes copies of planeTemplate inside an
// axis-aligned box of air and, whenever one of them reaches its target, gives
// it a new random target inside the same box. Planes live as long as the
// scene.
class AirForceManager : public Component {
 public:
  std::shared_ptr<ObjectTemplate> planeTemplate;
  // Planes in the sky at once; a file may ask for at most this many.
  static constexpr int32_t kMaxPlanes = 50;
  int32_t minPlanes = 0;
  int32_t maxPlanes = 0;
  Vector3 spawnAreaCenter{};
  Vector3 spawnAreaSize{};  // full edge lengths along world x, y, z
  // Drawing the box in an editor view; nothing at run time.
  bool debug = true;
  // Every plane launched, in launch order; never shrunk.
  std::vector<Ref<SceneObject>> planes;

  static void Reflect(Reflector<AirForceManager>& r);

  void LaunchPlane();
  void LaunchPlanes(int qty);
  // Deactivated planes hold still and keep their targets until reactivated.
  void SetActivePlanes(bool active);
  Vector3 GetRandomSpawnPoint();
  // A uniform point of the box; draws x, then y, then z.
  static Vector3 RandomPointInBox(Vector3 center, Vector3 size);

  void OnPlaneReachedTarget(AirPlane* sender, const EventArgs& args);

 protected:
  void onStart() override;
  void onDestroy() override;
};

}  // namespace fl
