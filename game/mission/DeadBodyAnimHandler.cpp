#include "game/mission/DeadBodyAnimHandler.h"

#include "platform/engine/Reflection.h"

namespace fl {

void DeadBodyAnimHandler::Reflect(Reflector<DeadBodyAnimHandler>& r) {
  r.Field("simpleDeathAnim", &DeadBodyAnimHandler::simpleDeathAnim);
  r.Field("headshotDeathAnim", &DeadBodyAnimHandler::headshotDeathAnim);
  r.Field("simpleDeathAnimSpeed", &DeadBodyAnimHandler::simpleDeathAnimSpeed);
  r.Field("headshotDeathAnimSpeed", &DeadBodyAnimHandler::headshotDeathAnimSpeed);
}

void DeadBodyAnimHandler::SetDeathAnim(bool isHeadshot) {
  if (isHeadshot && headshotDeathAnim) SetHeadshotDeathAnim();
  else SetSimpleDeathAnim();
}

void DeadBodyAnimHandler::SetSimpleDeathAnim() { PlayFall(simpleDeathAnim, simpleDeathAnimSpeed); }

void DeadBodyAnimHandler::SetHeadshotDeathAnim() { PlayFall(headshotDeathAnim, headshotDeathAnimSpeed); }

void DeadBodyAnimHandler::PlayFall(const std::shared_ptr<AnimationClip>& fall, float speed) {
  if (!fall) return;
  AnimationPlayer* player = GetComponent<AnimationPlayer>();
  if (!player) return;
  player->clip = fall;
  // The state is found by the clip's name; a default clip the player did not
  // list gets one on first use.
  if (AnimationState* state = player->State(fall->name())) state->speed = speed;
  // Play() starts the default clip and stops whatever else plays on its layer.
  player->Play();
}

FL_REGISTER_COMPONENT(DeadBodyAnimHandler)

}  // namespace fl
