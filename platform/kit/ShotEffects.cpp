#include "platform/kit/ShotEffects.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneLoader.h"
#include "platform/engine/Time.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/kit/WeaponViewAnimator.h"
#include "platform/render/ParticleEffect.h"

namespace fl {

void ShotEffects::Reflect(Reflector<ShotEffects>& r) {
  r.Field("bloodPuffTemplate", &ShotEffects::bloodPuffTemplate);
  r.Field("dustPuffTemplate", &ShotEffects::dustPuffTemplate);
  r.Field("tracerTemplate", &ShotEffects::tracerTemplate);
  r.Field("poolSize", &ShotEffects::poolSize);
  r.Field("tracerTime", &ShotEffects::tracerTime);
  r.Field("tracerEvery", &ShotEffects::tracerEvery);
}

SceneObject* ShotEffects::Pool::Take() {
  if (items.empty()) return nullptr;
  // The oldest goes first: by the time it comes round again it has finished.
  SceneObject* o = items[next % items.size()].get();
  next = (next + 1) % items.size();
  return o;
}

void ShotEffects::Fill(Pool& pool, const std::shared_ptr<ObjectTemplate>& tmpl) {
  if (!tmpl) return;
  for (int i = 0; i < std::clamp(poolSize, 1, 32); ++i)
    if (SceneObject* o = Instantiate(tmpl)) {
      o->SetActive(false);
      pool.items.emplace_back(o);
    }
}

void ShotEffects::onStart() {
  Fill(blood_, bloodPuffTemplate);
  Fill(dust_, dustPuffTemplate);
  Fill(tracers_, tracerTemplate);
  tracerLeft_.assign(tracers_.items.size(), 0.0f);
}

void ShotEffects::Subscribe(bool on) {
  for (auto& w : weapons_)
    if (w) w->ShotHit.Remove(this, &ShotEffects::OnShotHit);
  weapons_.clear();
  if (!on) return;
  character_ = Ref<PlayerCharacter>(sceneObject().GetComponentInParent<PlayerCharacter>());
  for (WeaponHandler* w : sceneObject().GetComponentsInChildren<WeaponHandler>(true)) {
    w->ShotHit.Add(this, &ShotEffects::OnShotHit);
    weapons_.emplace_back(w);
  }
}

void ShotEffects::onEnable() { Subscribe(true); }
void ShotEffects::onDisable() { Subscribe(false); }

void ShotEffects::OnShotHit(WeaponHandler* weapon, const ShotHitArgs& hit) {
  if (hit.soldier && character_) character_->ShowHitMarker(hit.headshot);
  if (SceneObject* puff = (hit.soldier ? blood_ : dust_).Take()) {
    puff->SetActive(false);
    puff->transform().SetPosition(hit.point + hit.normal * 0.05f);
    Vector3 out = hit.soldier ? -hit.direction : hit.normal;
    if (out.SqrMagnitude() > 1e-6f) puff->transform().SetRotation(Quaternion::LookRotation(out));
    // Activation replays the burst (the effect plays on being shown).
    puff->SetActive(true);
  }
  // A tracer runs from the muzzle to where the round struck.
  // Every n-th shot, counted here: the game's random numbers decide the
  // fight and must not change with what is drawn.
  if (tracers_.items.empty() || tracerEvery <= 0 || ++shotCount_ % tracerEvery != 0) return;
  Vector3 from = weapon->transform().position();
  if (auto* view = weapon->GetComponent<WeaponViewAnimator>(); view && view->muzzleFlash)
    from = view->muzzleFlash->transform().position();
  Vector3 span = hit.point - from;
  float length = span.Magnitude();
  if (length < 1.0f) return;
  size_t slot = tracers_.next % tracers_.items.size();
  SceneObject* tracer = tracers_.Take();
  if (!tracer) return;
  // A streak a few metres long, part way along the path: a round is seen
  // going, not as a line that joins both ends.
  float streak = std::min(6.0f, length * 0.5f);
  Vector3 dir = span / length;
  tracer->transform().SetPosition(from + dir * (length * 0.35f + streak * 0.5f));
  tracer->transform().SetRotation(Quaternion::LookRotation(dir));
  tracer->transform().SetLocalScale({1, 1, streak});
  tracer->SetActive(true);
  tracerLeft_[slot] = tracerTime;
}

void ShotEffects::onUpdate() {
  float dt = Time::deltaTime();
  for (size_t i = 0; i < tracerLeft_.size(); ++i) {
    if (tracerLeft_[i] <= 0) continue;
    tracerLeft_[i] -= dt;
    if (tracerLeft_[i] <= 0)
      if (SceneObject* t = tracers_.items[i].get()) t->SetActive(false);
  }
}

FL_REGISTER_COMPONENT(ShotEffects)

}  // namespace fl
