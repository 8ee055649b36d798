#pragma once
// Plays the fall of a dead soldier's body: a headshot kill falls one way,
// any other kill another. It sits on the dead-body template next to the
// animation player that holds both clips under their own names; the soldier's
// damage component tells it once, on death, whether the head was hit.
#include <memory>

#include "platform/engine/ReflectionFwd.h"
#include "platform/kit/AnimationPlayer.h"
#include "platform/kit/DeathAnimReceiver.h"

namespace fl {

class DeadBodyAnimHandler : public Component, public DeathAnimReceiver {
 public:
  std::shared_ptr<AnimationClip> simpleDeathAnim;
  std::shared_ptr<AnimationClip> headshotDeathAnim;
  float simpleDeathAnimSpeed = 1.0f;
  float headshotDeathAnimSpeed = 1.0f;

  static void Reflect(Reflector<DeadBodyAnimHandler>& r);

  // A headshot without a headshot clip falls the ordinary way.
  void SetDeathAnim(bool isHeadshot) override;
  void SetSimpleDeathAnim();
  void SetHeadshotDeathAnim();

 private:
  void PlayFall(const std::shared_ptr<AnimationClip>& fall, float speed);
};

}  // namespace fl
