#include <gtest/gtest.h>

#include "SoldierTestRig.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/Time.h"

namespace fl {
namespace {

using namespace soldiertest;

const bool kFakeRegistered [[maybe_unused]] =
    TypeRegistry::Get().RegisterComponent<FakeDeathAnim>("SoldierTestFakeDeathAnim");

struct DeathLog {
  std::vector<SoldierBrain*> died;
  void OnDied(SoldierBrain* sender, const EventArgs&) { died.push_back(sender); }
};

FakeDeathAnim* DeadBodyAnim(const Soldier& s) {
  SceneObject* body = s.damage->deadBody.get();
  return body ? body->GetComponent<FakeDeathAnim>() : nullptr;
}

TEST(SoldierDamage, DiesOnceAndTheDeadBodyLearnsHowItDied) {
  struct Case {
    const char* what;
    float hitPoints;
    std::vector<std::pair<float, bool>> hits;  // damage, headshot
    bool headshot;
  };
  const Case cases[] = {
      {"body shots wear it down", 30, {{10, false}, {10, false}, {15, false}, {10, false}, {5, true}}, false},
      {"a headshot kills outright", 1000, {{1, true}, {50, false}, {1, true}}, true},
      {"wounded, then a headshot", 100, {{40, false}, {1, true}}, true},
  };
  for (const Case& c : cases) {
    Engine e(SoldierEngineOptions());
    AddGround();
    SceneObject* parent = SceneObject::Create("Squad");
    parent->transform().SetPosition({5, 0, 0});
    Soldier s = MakeSoldier("Enemy", 2, {3, 0, 4}, 90, DeadBodyTemplate());
    s.object->transform().SetParent(&parent->transform());
    s.damage->hitPoints = c.hitPoints;
    DeathLog log;
    s.brain->Died.Add(&log, &DeathLog::OnDied);
    e.RunFrames(2);

    for (auto [damage, head] : c.hits) s.damage->ApplyDamage(damage, head, {3, 1.5f, 4}, {0, 0, 1});
    ASSERT_EQ(log.died.size(), 1u) << c.what;
    EXPECT_EQ(log.died[0], s.brain) << c.what;
    EXPECT_EQ(s.brain->headshotReceived, c.headshot) << c.what;
    EXPECT_TRUE(s.damage->dead()) << c.what;

    FakeDeathAnim* anim = DeadBodyAnim(s);
    ASSERT_NE(anim, nullptr) << c.what;
    EXPECT_EQ(anim->calls, std::vector<bool>{c.headshot}) << c.what;
    // In the soldier's place: same parent, same world placement.
    Transform& bt = anim->transform();
    EXPECT_EQ(bt.parent(), &parent->transform()) << c.what;
    EXPECT_NEAR(Vector3::Distance(bt.position(), {3, 0, 4}), 0.0f, 1e-4f) << c.what;
    EXPECT_NEAR(Quaternion::Angle(bt.rotation(), Quaternion::Euler(0, 90, 0)), 0.0f, 0.05f) << c.what;

    // The soldier is gone after the frame; later hits change nothing.
    Ref<SceneObject> soldier = s.object;
    Ref<SceneObject> body = s.damage->deadBody;
    e.Frame();
    EXPECT_FALSE(soldier) << c.what;
    EXPECT_TRUE(body) << c.what;
    EXPECT_EQ(log.died.size(), 1u) << c.what;
    EXPECT_EQ(anim->calls.size(), 1u) << c.what;
  }
}

TEST(SoldierDamage, WithoutADeadBodyTemplateTheSoldierStillDiesOnce) {
  Engine e(SoldierEngineOptions());
  Soldier s = MakeSoldier("Ally", 1, {0, 0, 0});
  DeathLog log;
  s.brain->Died.Add(&log, &DeathLog::OnDied);
  s.damage->ApplyDamage(500, false, {}, {1, 0, 0});
  s.damage->ApplyDamage(500, true, {}, {1, 0, 0});
  EXPECT_EQ(log.died.size(), 1u);
  EXPECT_FALSE(s.brain->headshotReceived);
  EXPECT_FALSE(s.damage->deadBody);
  Ref<SceneObject> soldier = s.object;
  e.Frame();
  EXPECT_FALSE(soldier);
}

TEST(SoldierDamage, TheHeadZoneLeadsToItsSoldier) {
  Engine e(SoldierEngineOptions());
  AddGround();
  Soldier s = MakeSoldier("Enemy", 2, {0, 0, 10});
  e.Frame();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1.65f, 0}, {0, 0, 1}, 50, &hit));
  EXPECT_NEAR(hit.distance, 10 - 0.2f, 0.01f);
  HeadZone* zone = hit.collider->sceneObject().GetComponent<HeadZone>();
  ASSERT_NE(zone, nullptr);
  EXPECT_EQ(zone->owner(), s.damage);
  ASSERT_TRUE(Physics::Raycast({0, 1.0f, 0}, {0, 0, 1}, 50, &hit));
  EXPECT_EQ(hit.collider->sceneObject().GetComponent<HeadZone>(), nullptr);
  EXPECT_EQ(hit.collider->sceneObject().GetComponentInParent<SoldierDamage>(), s.damage);
}

}  // namespace
}  // namespace fl
