#pragma once
// The long-lived singletons of the first scene: the first copy becomes the
// instance and survives scene loads; a copy arriving with a later scene
// destroys its own object. The instance is held as a Ref so it can never be
// read after its object is gone.
#include "platform/engine/Engine.h"
#include "platform/engine/SceneManager.h"

namespace fl {

template <class T>
class Singleton {
 public:
  static T* Instance() { return instance_.get(); }

 protected:
  // Call from onCreate. False when another instance exists: this object is
  // then deactivated at once (so none of its components gets another hook
  // but onDisable/onDestroy) and destroyed at the end of the frame; the
  // caller must do nothing else.
  bool ClaimInstance(T* self, bool surviveSceneLoads = true) {
    if (T* existing = instance_.get(); existing && existing != self) {
      SceneObject& object = self->sceneObject();
      object.SetActive(false);
      Destroy(&object);
      return false;
    }
    instance_ = self;
    if (surviveSceneLoads) SceneManager::SurviveSceneLoads(self->sceneObject());
    return true;
  }
  // Call from onDestroy.
  void ReleaseInstance(T* self) {
    if (instance_.get() == self) instance_.reset();
  }

 private:
  static inline Ref<T> instance_;
};

}  // namespace fl
