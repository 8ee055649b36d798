#pragma once
// Small battlefields for the soldier tests: flat ground, soldiers built the
// way the soldier templates build them, an optional player body.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/DeathAnimReceiver.h"
#include "platform/kit/HeadZone.h"
#include "platform/kit/KitLayers.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/SoldierBrain.h"
#include "platform/kit/SoldierDamage.h"
#include "platform/physics/Physics.h"

namespace fl::soldiertest {

// The death-animation side of a dead body, as the game's handler sees it.
class FakeDeathAnim : public Component, public DeathAnimReceiver {
 public:
  std::vector<bool> calls;
  void SetDeathAnim(bool headshotReceived) override { calls.push_back(headshotReceived); }
};

inline EngineOptions SoldierEngineOptions() {
  EngineOptions o;
  o.seed = 1234;
  return o;
}

inline BoxCollider* AddBox(const std::string& name, Vector3 center, Vector3 size) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetPosition(center);
  o->AddComponent<BoxCollider>()->size = size;
  return o->GetComponent<BoxCollider>();
}

inline void AddGround() { AddBox("Ground", {0, -0.5f, 0}, {400, 1, 400}); }

// Handles, not pointers: a soldier that dies is replaced by its dead body,
// and a test that looks at it afterwards must find it gone, not read freed
// memory.
struct Soldier {
  Ref<SceneObject> object;
  Ref<SoldierBrain> brain;
  Ref<SoldierDamage> damage;
  Ref<Collider> head;
};

// Faces +Z unless turned; feet at `feet`.
inline Soldier MakeSoldier(const std::string& name, int faction, Vector3 feet, float yaw = 0,
                           std::shared_ptr<ObjectTemplate> deadBody = nullptr) {
  Soldier s;
  s.object = SceneObject::Create(name);
  s.object->SetLayer(Layers::Soldier);
  s.object->transform().SetPosition(feet);
  s.object->transform().SetRotation(Quaternion::Euler(0, yaw, 0));
  // The body stops at the neck so that the head sphere is what a shot at
  // head height meets.
  auto* body = s.object->AddComponent<CapsuleCollider>();
  body->radius = 0.35f;
  body->height = 1.5f;
  body->center = {0, 0.75f, 0};
  SceneObject* head = SceneObject::Create("Head", &s.object->transform());
  head->SetLayer(Layers::Soldier);
  head->transform().SetLocalPosition({0, 1.62f, 0});
  auto* sphere = head->AddComponent<SphereCollider>();
  sphere->radius = 0.2f;
  head->AddComponent<HeadZone>();
  s.head = sphere;
  s.brain = s.object->AddComponent<SoldierBrain>();
  s.brain->factionNum = faction;
  s.damage = s.object->AddComponent<SoldierDamage>();
  s.damage->deadBodyTemplate = std::move(deadBody);
  return s;
}

inline void SetRanges(Ref<SoldierBrain> b, float shoot, float attack, float listen) {
  b->shootRange = shoot;
  b->attackRange = attack;
  b->listenRange = listen;
}

inline PlayerCharacter* MakePlayer(Vector3 feet) {
  SceneObject* p = SceneObject::Create("FPS Player");
  p->SetLayer(Layers::Player);
  p->transform().SetPosition(feet);
  auto* cap = p->AddComponent<CapsuleCollider>();
  cap->radius = 0.35f;
  cap->height = 1.8f;
  cap->center = {0, 0.9f, 0};
  return p->AddComponent<PlayerCharacter>();
}

inline std::shared_ptr<ObjectTemplate> DeadBodyTemplate() {
  auto t = std::make_shared<ObjectTemplate>();
  t->Set(Json::parse(R"({"name": "DeadBody", "components": [{"type": "SoldierTestFakeDeathAnim"}]})"),
         "DeadBody.json");
  return t;
}

// Runs frames until `done` or `seconds` of game time have passed.
template <class F>
inline bool RunUntil(Engine& e, float seconds, F&& done) {
  int frames = static_cast<int>(seconds * 60.0f) + 1;
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    e.Frame();
  }
  return done();
}

}  // namespace fl::soldiertest
