/*
 * Checks which fall a dead body plays and at what speed, first on a hand-built body and then on
 * the shipped enemy. The first test sets the handler's clips and speeds itself and calls
 * SetDeathAnim directly; the second kills a soldier through ApplyDamage and inspects the body that
 * leaves behind. Both run on the fixture's engine, and each round destroys its body and runs a
 * frame before the next one starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/mission/DeadBodyAnimHandler.h"
#include "platform/engine/Asset.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneLoader.h"
#include "platform/kit/SoldierDamage.h"
#include "support/TempDir.h"

namespace fl {
namespace {

std::shared_ptr<AnimationClip> Clip(const std::string& name) {
  auto c = std::make_shared<AnimationClip>();
  c->clipName = name;
  AnimationTrack t;
  t.rotationKeys = {{0, {0, 0, 0}}, {1, {90, 0, 0}}};
  c->tracks.push_back(t);
  return c;
}

class DeathAnimationTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  Engine engine_;
};

TEST_F(DeathAnimationTest, TheFallIsChosenByTheHeadshotAndPlaysAtItsSpeed) {
  struct Case {
    const char* name;
    bool headshot, simpleClip, headshotClip;
    const char* plays;  // nullptr: nothing
    float speed;
  };
  // The fallback goes one way only: a headshot without its own clip takes the ordinary one, at the
  // ordinary 0.8 speed, but a body shot never borrows the headshot clip and plays nothing.
  const Case cases[] = {
      {"headshot, both clips", true, true, true, "Headshot", 1.6f},
      {"body shot, both clips", false, true, true, "Simple", 0.8f},
      {"headshot, no headshot clip", true, true, false, "Simple", 0.8f},
      {"body shot, no ordinary clip", false, false, true, nullptr, 0},
      {"headshot, no clip at all", true, false, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* body = SceneObject::Create("Dead Body");
    auto* anim = body->AddComponent<AnimationPlayer>();
    auto simple = Clip("Simple"), head = Clip("Headshot");
    anim->clips = {simple, head, Clip("Idle")};
    // Idle is both the default clip and the one playing, so a fall must replace both and a case
    // without a fall must leave both alone.
    anim->clip = anim->clips[2];
    auto* handler = body->AddComponent<DeadBodyAnimHandler>();
    handler->simpleDeathAnim = c.simpleClip ? simple : nullptr;
    handler->headshotDeathAnim = c.headshotClip ? head : nullptr;
    handler->simpleDeathAnimSpeed = 0.8f;
    handler->headshotDeathAnimSpeed = 1.6f;
    engine_.Frame();
    ASSERT_TRUE(anim->Play("Idle"));

    // No frame runs between this call and the checks, so the handler has to start the clip and set
    // its speed within the call.
    static_cast<DeathAnimReceiver*>(handler)->SetDeathAnim(c.headshot);
    if (!c.plays) {
      EXPECT_TRUE(anim->IsPlaying("Idle")) << "nothing else was asked to play";
      EXPECT_EQ(anim->clip->name(), "Idle");
    } else {
      EXPECT_TRUE(anim->IsPlaying(c.plays));
      EXPECT_FALSE(anim->IsPlaying("Idle")) << "the fall stops what played on its layer";
      EXPECT_EQ(anim->clip->name(), c.plays) << "the fall is the default clip";
      EXPECT_FLOAT_EQ(anim->State(c.plays)->speed, c.speed);
    }
    Destroy(body);
    engine_.Frame();
  }
}

TEST_F(DeathAnimationTest, ShippedDeadBodiesFallTheWayTheSoldierDied) {
  // The shipped enemy, killed in the head and in the body.
  for (bool headshot : {true, false}) {
    SCOPED_TRACE(headshot ? "headshot" : "body shot");
    std::string error;
    auto tmpl = SceneLoader::LoadTemplate("Templates/EnemySoldier", &error);
    ASSERT_TRUE(tmpl) << error;
    SceneObject* soldier = Instantiate(tmpl);
    ASSERT_NE(soldier, nullptr);
    engine_.Frame();
    auto* damage = soldier->GetComponent<SoldierDamage>();
    // One point of damage must kill when it is a headshot; the body shot gets 10000 instead. The
    // body is read straight afterwards, so it must exist when the call returns.
    damage->ApplyDamage(headshot ? 1.0f : 10000.0f, headshot, soldier->transform().position(), {0, 0, 1});
    SceneObject* body = damage->deadBody.get();
    ASSERT_NE(body, nullptr);
    auto* anim = body->GetComponent<AnimationPlayer>();
    ASSERT_NE(anim, nullptr);
    const char* fall = headshot ? "SoldierFallHeadshot" : "SoldierFallBack";
    EXPECT_TRUE(anim->IsPlaying(fall));
    auto* handler = body->GetComponent<DeadBodyAnimHandler>();
    ASSERT_NE(handler, nullptr);
    // Compared with the handler's own fields, so retuning the template's speeds does not break the
    // test, while renaming its fall clips does.
    EXPECT_FLOAT_EQ(anim->State(fall)->speed,
                    headshot ? handler->headshotDeathAnimSpeed : handler->simpleDeathAnimSpeed);
    engine_.RunFrames(5);
    Destroy(body);
    engine_.Frame();
  }
}

}  // namespace
}  // namespace fl
