#include "platform/kit/SoldierDamage.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/DeathAnimReceiver.h"
#include "platform/kit/SoldierBrain.h"

namespace fl {

void SoldierDamage::Reflect(Reflector<SoldierDamage>& r) {
  r.Field("hitPoints", &SoldierDamage::hitPoints);
  r.Field("deadBodyTemplate", &SoldierDamage::deadBodyTemplate).Required();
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
    if (body) {
      for (Component* c : body->GetComponentsInChildren<Component>(true))
        if (auto* receiver = dynamic_cast<DeathAnimReceiver*>(c)) {
          receiver->SetDeathAnim(headshot);
          break;
        }
    }
  }
  Destroy(&soldier);
}

FL_REGISTER_COMPONENT(SoldierDamage)

}  // namespace fl
