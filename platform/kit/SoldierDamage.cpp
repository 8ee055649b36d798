#include "platform/kit/SoldierDamage.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/DeathAnimReceiver.h"
#include "platform/kit/SoldierBrain.h"

namespace fl {

namespace {

// The body's first death-animation receiver, depth first over it and its
// children (inactive ones too), found without listing every component.
DeathAnimReceiver* FindDeathAnimReceiver(const SceneObject& o) {
  for (const auto& c : o.Components())
    if (auto* receiver = dynamic_cast<DeathAnimReceiver*>(c.get())) return receiver;
  for (const Transform* child : o.transform().children())
    if (DeathAnimReceiver* receiver = FindDeathAnimReceiver(child->sceneObject())) return receiver;
  return nullptr;
}

}  // namespace

void SoldierDamage::Reflect(Reflector<SoldierDamage>& r) {
  r.Field("hitPoints", &SoldierDamage::hitPoints);
  r.Field("deadBodyTemplate", &SoldierDamage::deadBodyTemplate).Required();
}

void SoldierDamage::onCreate() {
  // The body is built while the level loads; a death then only puts it
  // into play.
  if (deadBodyTemplate) PrepareCopies(deadBodyTemplate);
}

void SoldierDamage::ApplyDamage(float damage, bool headshot, Vector3 hitPoint, Vector3 direction) {
  (void)hitPoint;
  if (dead_) return;
  SoldierBrain* brain = sceneObject().GetComponentInParent<SoldierBrain>();
  if (headshot) {
    if (brain) brain->headshotReceived = true;
    hitPoints = 0;
  } else if (damage > 0) {
    hitPoints -= damage;
  }
  if (hitPoints <= 0) {
    Die(direction);
    return;
  }
  if (brain) brain->OnHit(direction);
}

void SoldierDamage::Die(Vector3 direction) {
  (void)direction;
  dead_ = true;
  hitPoints = 0;
  SoldierBrain* brain = sceneObject().GetComponentInParent<SoldierBrain>();
  bool headshot = brain && brain->headshotReceived;
  // Listeners of Died see the soldier still standing: the object goes at
  // the end of the frame.
  if (brain) brain->OnDeath();
  SceneObject& soldier = brain ? brain->sceneObject() : sceneObject();
  if (deadBodyTemplate) {
    Transform& t = soldier.transform();
    SceneObject* body = Instantiate(deadBodyTemplate, t.position(), t.rotation(), t.parent());
    deadBody = body;
    if (body)
      if (DeathAnimReceiver* receiver = FindDeathAnimReceiver(*body)) receiver->SetDeathAnim(headshot);
  }
  Destroy(&soldier);
}

FL_REGISTER_COMPONENT(SoldierDamage)

}  // namespace fl
