#pragma once
// A small battlefield built from JSON: an engine with a fixed frame length
// and seed, templates made in code, helpers to run frames.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/World.h"
#include "support/TempDir.h"

namespace fl::test {

class AmbienceScene {
 public:
  explicit AmbienceScene(uint32_t seed = 5) : engine_(Options(seed)) {}

  // Objects are built and their fields set; hooks run on Awaken().
  void Build(const std::string& json) {
    std::string error;
    ASSERT_TRUE(SceneLoader::BuildSceneJson(Json::parse(json), "fixture.json", &roots_, &error)) << error;
  }
  void Awaken() { engine_.world().Awaken(roots_); }

  static std::shared_ptr<ObjectTemplate> Template(const std::string& json, const std::string& name) {
    auto t = std::make_shared<ObjectTemplate>();
    t->Set(Json::parse(json), name + ".json");
    return t;
  }

  static SceneObject& Object(const std::string& name) {
    SceneObject* o = SceneObject::Find(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  template <class T>
  static T& Get(const std::string& name) {
    T* c = Object(name).GetComponent<T>();
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
  // A component on an object that may be inactive, by the object's root name.
  template <class T>
  T* FindInRoots(const std::string& name) {
    for (SceneObject* r : roots_)
      if (r->name() == name) return r->GetComponent<T>();
    return nullptr;
  }

  Engine& engine() { return engine_; }
  void Frames(int n) { engine_.RunFrames(n); }
  bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      engine_.Frame();
      if (done()) return true;
    }
    return false;
  }

 private:
  static EngineOptions Options(uint32_t seed) {
    EngineOptions o;
    o.seed = seed;
    return o;
  }
  TempDir dir_;
  Engine engine_;
  std::vector<SceneObject*> roots_;
};

}  // namespace fl::test
