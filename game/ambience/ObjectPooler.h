#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"

namespace fl {

class ObjectTemplate;

// A pool of copies of one template, made once and recycled instead of made
// and destroyed each time. A member is free while it is inactive; the taker
// activates it and it comes back by being deactivated.
class ObjectPooler : public Component {
 public:
  std::shared_ptr<ObjectTemplate> objectTemplate;
  int32_t poolSize = 20;
  bool shouldGrow = true;
  // In creation order; never shrunk.
  std::vector<Ref<SceneObject>> pooledObjects;

  static void Reflect(Reflector<ObjectPooler>& r);

  // The first free member, still inactive. When every member is busy the
  // answer is none; a growing pool then adds one member, which the next call
  // finds free.
  SceneObject* GetObject();

 protected:
  void onStart() override;

 private:
  void AddMember();
};

}  // namespace fl
