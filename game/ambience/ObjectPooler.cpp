#include "game/ambience/ObjectPooler.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"

namespace fl {

void ObjectPooler::Reflect(Reflector<ObjectPooler>& r) {
  r.Field("objectTemplate", &ObjectPooler::objectTemplate).Required();
  // Members are made at once, and a growing pool adds one per miss.
  r.Field("poolSize", &ObjectPooler::poolSize).Range(0, 1000);
  r.Field("shouldGrow", &ObjectPooler::shouldGrow);
}

void ObjectPooler::onStart() {
  pooledObjects.clear();
  for (int i = 0; i < poolSize; ++i) AddMember();
}

void ObjectPooler::AddMember() {
  // At the template's own placement, at the scene's root.
  SceneObject* member = Instantiate(objectTemplate);
  if (!member) return;
  member->SetActive(false);
  pooledObjects.push_back(member);
}

SceneObject* ObjectPooler::GetObject() {
  for (const Ref<SceneObject>& member : pooledObjects)
    if (SceneObject* m = member.get(); m && !m->activeInHierarchy() && !m->IsDestroyQueued()) return m;
  if (shouldGrow) AddMember();
  return nullptr;
}

FL_REGISTER_COMPONENT(ObjectPooler)

}  // namespace fl
