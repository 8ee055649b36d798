#include "platform/kit/WeaponViewAnimator.h"

#include <algorithm>

#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"
#include "platform/kit/AnimationPlayer.h"
#include "platform/kit/PlayerCharacter.h"
#include "platform/kit/PlayerWeaponRack.h"
#include "platform/kit/WeaponHandler.h"
#include "platform/render/ModelRenderer.h"

namespace fl {

void WeaponViewAnimator::Reflect(Reflector<WeaponViewAnimator>& r) {
  r.Field("muzzleFlash", &WeaponViewAnimator::muzzleFlash);
  r.Field("flashTime", &WeaponViewAnimator::flashTime);
  r.Field("fadeTime", &WeaponViewAnimator::fadeTime);
}

void WeaponViewAnimator::Find() {
  if (!player_) player_ = Ref<AnimationPlayer>(GetComponent<AnimationPlayer>());
  if (!weapon_) weapon_ = Ref<WeaponHandler>(GetComponent<WeaponHandler>());
  if (!rack_) rack_ = Ref<PlayerWeaponRack>(sceneObject().GetComponentInParent<PlayerWeaponRack>());
  if (!character_) character_ = Ref<PlayerCharacter>(sceneObject().GetComponentInParent<PlayerCharacter>());
}

void WeaponViewAnimator::onEnable() {
  // A weapon comes into the hands by being switched to: it rises.
  Find();
  if (weapon_) shots_ = weapon_->shotsFired();
  reloading_ = false;
  zoomed_ = false;
  lowering_ = false;
  // Switched to while the rack is still switching: this is the weapon coming
  // up, and that switch must not lower it again.
  incoming_ = rack_ && rack_->switching();
  float raise = rack_ ? rack_->switchTime * 0.5f : 0.25f;
  Play("raise", raise);
  busy_ = raise;
  if (muzzleFlash) muzzleFlash->SetActive(false);
}

void WeaponViewAnimator::onDisable() {
  if (muzzleFlash) muzzleFlash->SetActive(false);
}

void WeaponViewAnimator::Play(const char* clip, float seconds) {
  if (!player_ || !player_->Play(clip)) return;
  // The clip's own length is stretched to the time the game gives the action.
  if (AnimationState* s = player_->State(clip); s && seconds > 0 && s->length() > 0)
    s->speed = s->length() / seconds;
}

void WeaponViewAnimator::onUpdate() {
  float dt = Time::deltaTime();
  if (!weapon_ || !player_ || dt <= 0) return;
  if (flashLeft_ > 0) {
    flashLeft_ -= dt;
    if (flashLeft_ <= 0 && muzzleFlash) muzzleFlash->SetActive(false);
  }
  if (busy_ > 0) busy_ -= dt;

  // Lowering: the rack is switching away while this weapon is still in hand.
  if (incoming_ && !(rack_ && rack_->switching())) incoming_ = false;
  if (rack_ && rack_->switching() && !incoming_ && !lowering_) {
    lowering_ = true;
    Play("lower", rack_->switchTime * 0.5f);
    return;
  }
  if (lowering_) return;

  if (weapon_->reloading() && !reloading_) {
    reloading_ = true;
    Play("reload", weapon_->reloadTime);
    busy_ = weapon_->reloadTime;
  } else if (!weapon_->reloading() && reloading_) {
    reloading_ = false;
    busy_ = 0;
  }

  int shots = weapon_->shotsFired();
  if (shots != shots_) {
    shots_ = shots;
    Play("fire", 0);
    busy_ = std::max(busy_, 0.08f);
    if (muzzleFlash) {
      muzzleFlash->SetActive(true);
      flashLeft_ = flashTime;
    }
    return;
  }

  bool zoom = character_ && character_->zoomed;
  // Through a scope the gun is not seen at all.
  if (auto* model = GetComponent<ModelRenderer>()) model->visible = !(zoom && weapon_->scopeOverlay && !weapon_->reloading());
  if (busy_ <= 0 && (zoom != zoomed_ || (!player_->isPlaying() && !reloading_))) {
    zoomed_ = zoom;
    player_->CrossFade(zoom ? "aim" : "idle", fadeTime);
  }
}

FL_REGISTER_COMPONENT(WeaponViewAnimator)

}  // namespace fl
