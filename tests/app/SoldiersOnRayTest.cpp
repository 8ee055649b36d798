// The bot's "could this ray meet a friend" answer against the collision
// world's own: a no must never hide a friend the cast would have met first.
#include <gtest/gtest.h>

#include <random>

#include "app/SoldiersOnRay.h"
#include "platform/kit/SoldierTestRig.h"

namespace fl {
namespace {

using namespace soldiertest;

constexpr int kFriends = 1;

// Whose soldier the nearest hit is on, as the bot reads a hit.
int FactionHit(Vector3 from, Vector3 along, float reach) {
  RaycastHit hit;
  if (!Physics::Raycast(from, along, reach, &hit)) return 0;
  SoldierBrain* brain = hit.collider->sceneObject().GetComponentInParent<SoldierBrain>();
  return brain ? brain->factionNum : 0;
}

TEST(SoldiersOnRay, NeverMissesAFriendTheCastMeetsFirst) {
  Engine e(SoldierEngineOptions());
  AddGround();
  AddBox("Wall", {4, 1, 10}, {3, 2, 0.4f});
  AddBox("Crate", {-3, 0.5f, 6}, {1, 1, 1});
  std::vector<Soldier> soldiers;
  soldiers.push_back(MakeSoldier("Friend", kFriends, {0, 0, 5}));
  soldiers.push_back(MakeSoldier("Friend", kFriends, {5, 0, 14}, 90));
  soldiers.push_back(MakeSoldier("Enemy", 2, {-2, 0, 12}, 180));
  soldiers.push_back(MakeSoldier("Enemy", 2, {1, 0, 20}, 200));
  // A friend lying down (turned on its side) and a big one: the shapes turn
  // and scale with their objects.
  soldiers.push_back(MakeSoldier("Friend", kFriends, {-6, 0.4f, 9}));
  soldiers.back().object->transform().SetRotation(Quaternion::Euler(0, 30, 90));
  soldiers.push_back(MakeSoldier("Friend", kFriends, {8, 0, 4}));
  soldiers.back().object->transform().SetLocalScale({1.6f, 1.6f, 1.6f});
  // A box carried by a friend (its pack) counts for that friend.
  SceneObject* pack = SceneObject::Create("Pack", &soldiers[1].object->transform());
  pack->transform().SetLocalPosition({0, 1.2f, -0.4f});
  pack->AddComponent<BoxCollider>()->size = {0.5f, 0.6f, 0.3f};
  e.RunFrames(2);

  SoldiersOnRay filter;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> across(-10, 10), height(0.2f, 2.5f), miss(-1.2f, 1.2f);
  std::uniform_int_distribution<size_t> who(0, soldiers.size() - 1);
  int friendsMet = 0, castsSaved = 0;
  for (int i = 0; i < 4000; ++i) {
    // From anywhere, at or just past someone: the grazing rays are the ones
    // that find a ball too small.
    const Vector3 from(across(rng), height(rng), across(rng) - 4);
    const Vector3 near = soldiers[who(rng)].object->transform().position() + Vector3(miss(rng), 1 + miss(rng), miss(rng));
    Vector3 along = near - from;
    if (along.Magnitude() < 1e-3f) continue;
    along = along.Normalized();
    const float reach = i % 3 == 0 ? 6.0f : 150.0f;
    const bool friendFirst = FactionHit(from, along, reach) == kFriends;
    const bool may = filter.MayMeet(kFriends, from, along, reach);
    if (friendFirst) {
      ++friendsMet;
      EXPECT_TRUE(may) << "ray " << i << " from " << from.x << "," << from.y << "," << from.z;
    }
    if (!may) ++castsSaved;
  }
  // Both answers came up often enough for the comparison to mean something.
  EXPECT_GT(friendsMet, 200);
  EXPECT_GT(castsSaved, 1000);
}

TEST(SoldiersOnRay, FollowsSoldiersThatComeGoMoveAndChangeSides) {
  Engine e(SoldierEngineOptions());
  AddGround();
  Soldier other = MakeSoldier("Enemy", 2, {0, 0, 10});
  e.RunFrames(1);
  SoldiersOnRay filter;
  const Vector3 eye(0, 1.5f, 0), ahead(0, 0, 1);
  EXPECT_FALSE(filter.MayMeet(kFriends, eye, ahead, 150));

  other.brain->factionNum = kFriends;  // read when asked, not when listed
  EXPECT_TRUE(filter.MayMeet(kFriends, eye, ahead, 150));
  EXPECT_FALSE(filter.MayMeet(kFriends, eye, ahead, 9.0f)) << "beyond the ray's reach";
  other.object->transform().SetPosition({6, 0, 10});
  EXPECT_FALSE(filter.MayMeet(kFriends, eye, ahead, 150)) << "stepped out of the line";

  Soldier joined = MakeSoldier("Friend", kFriends, {0, 0, 30});
  EXPECT_TRUE(filter.MayMeet(kFriends, eye, ahead, 150)) << "a soldier made after the first question";
  joined.object->SetActive(false);
  EXPECT_FALSE(filter.MayMeet(kFriends, eye, ahead, 150)) << "a soldier taken out of the world";
}

}  // namespace
}  // namespace fl
