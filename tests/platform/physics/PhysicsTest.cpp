#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/engine/Time.h"
#include "platform/physics/Physics.h"

namespace fl {
namespace {

// Records every trigger entry its object hears.
class EntryLog : public Component {
 public:
  std::vector<std::string> entries;  // names of the other objects
  std::vector<uint64_t> frames;
  void onTriggerEnter(Collider& other) override {
    entries.push_back(other.sceneObject().name());
    frames.push_back(Time::frameCount());
  }
};

EngineOptions StepFrames() {
  EngineOptions o;
  o.frameLength = 0.02;  // one fixed step per frame
  return o;
}

// Layers of their own, so a mask can pick a body out or leave it out.
constexpr int kWalkerLayer = 8;
constexpr int kTargetLayer = 9;

BoxCollider* Box(const std::string& name, Vector3 pos, Vector3 size, int layer = Layers::Default) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetPosition(pos);
  o->SetLayer(layer);
  auto* b = o->AddComponent<BoxCollider>();
  b->size = size;
  return b;
}

CapsuleCollider* Walker(Vector3 feet, float radius = 0.4f, float height = 1.8f) {
  SceneObject* o = SceneObject::Create("Walker");
  o->SetLayer(kWalkerLayer);
  o->transform().SetPosition(feet);
  auto* c = o->AddComponent<CapsuleCollider>();
  c->radius = radius;
  c->height = height;
  c->center = {0, height / 2, 0};
  return c;
}

constexpr float kTol = 2e-3f;

TEST(PhysicsRay, HitsNearestBoxWithPointNormalAndDistance) {
  Engine e;
  BoxCollider* near = Box("Near", {0, 0, 5}, {1, 1, 1});
  Box("Far", {0, 0, 10}, {2, 2, 2});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 3}, 100, &hit));
  EXPECT_EQ(hit.collider, near);
  EXPECT_NEAR(hit.point.z, 4.5f, kTol);
  EXPECT_NEAR(hit.distance, 4.5f, kTol);
  EXPECT_NEAR(hit.normal.z, -1.0f, kTol);
  EXPECT_NEAR(hit.normal.x, 0.0f, kTol);
  EXPECT_EQ(hit.transform(), &near->transform());

  // From the side: the normal faces the ray.
  ASSERT_TRUE(Physics::Raycast({5, 0.2f, 5}, {-1, 0, 0}, 100, &hit));
  EXPECT_EQ(hit.collider, near);
  EXPECT_NEAR(hit.point.x, 0.5f, kTol);
  EXPECT_NEAR(hit.normal.x, 1.0f, kTol);
  EXPECT_NEAR(hit.distance, 4.5f, kTol);
}

TEST(PhysicsRay, MaskTriggersDistanceAndDisabledColliders) {
  Engine e;
  BoxCollider* ignored = Box("Ignored", {0, 0, 3}, {1, 1, 1}, Layers::IgnoreRaycast);
  BoxCollider* trigger = Box("Trigger", {0, 0, 5}, {1, 1, 1});
  trigger->isTrigger = true;
  BoxCollider* solid = Box("Solid", {0, 0, 8}, {1, 1, 1});
  BoxCollider* target = Box("Target", {0, 0, 11}, {1, 1, 1}, kTargetLayer);

  struct Case {
    const char* what;
    float maxDistance;
    uint32_t mask;
    QueryTriggers triggers;
    Collider* expected;
  };
  const Case cases[] = {
      {"default mask passes the ignored layer and triggers", 100, Layers::DefaultRaycastLayers, QueryTriggers::Ignore,
       solid},
      {"the ignored layer asked for explicitly", 100, Layers::AllLayers, QueryTriggers::Ignore, ignored},
      {"triggers asked for", 100, Layers::DefaultRaycastLayers, QueryTriggers::Collide, trigger},
      {"too short", 7.0f, Layers::DefaultRaycastLayers, QueryTriggers::Ignore, nullptr},
      {"only the target's layer", 100, Layers::Mask(kTargetLayer), QueryTriggers::Ignore, target},
      {"nothing in the mask", 100, Layers::Mask(kWalkerLayer), QueryTriggers::Collide, nullptr},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, &hit, c.mask, c.triggers);
    EXPECT_EQ(got, c.expected != nullptr) << c.what;
    if (got) {
      EXPECT_EQ(hit.collider, c.expected) << c.what;
    }
  }

  // A disabled collider, and one on an inactive object, are out of the world.
  solid->SetEnabled(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, &hit));
  EXPECT_EQ(hit.collider, target);
  target->sceneObject().SetActive(false);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100));
  solid->SetEnabled(true);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, &hit));
  EXPECT_EQ(hit.collider, solid);

  // Moved by code: the next query sees where it is now.
  solid->transform().SetPosition({0, 0, 20});
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, &hit));
  EXPECT_NEAR(hit.distance, 19.5f, kTol);
}

TEST(PhysicsRay, ScaledAndRotatedShapesAndRaycastAll) {
  Engine e;
  BoxCollider* wide = Box("Wide", {0, 0, 5}, {1, 1, 1});
  wide->transform().SetLocalScale({1, 1, 4});  // 4 deep: front face at 3
  SceneObject* ball = SceneObject::Create("Ball");
  ball->transform().SetPosition({0, 0, 12});
  ball->AddComponent<SphereCollider>()->radius = 1.0f;
  SceneObject* post = SceneObject::Create("Post");
  post->transform().SetPosition({0, 0, 20});
  post->transform().SetEulerAngles({90, 0, 0});  // lies along Z: near end at 20 - 1
  auto* cap = post->AddComponent<CapsuleCollider>();
  cap->radius = 0.5f;
  cap->height = 2.0f;

  auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, wide);
  EXPECT_NEAR(hits[0].distance, 3.0f, kTol);
  EXPECT_EQ(&hits[1].collider->sceneObject(), ball);
  EXPECT_NEAR(hits[1].distance, 11.0f, kTol);
  EXPECT_EQ(hits[2].collider, cap);
  EXPECT_NEAR(hits[2].distance, 19.0f, 0.01f);

  auto near = Physics::OverlapSphere({0, 0, 10.5f}, 0.6f);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(&near[0]->sceneObject(), ball);
  EXPECT_TRUE(Physics::OverlapSphere({0, 5, 10}, 0.5f).empty());
}

// Rays through points just inside turned, scaled and off-centre volumes
// hit them, from every side and along every axis, alone or behind a nearer
// volume of another kind: a ray that only grazes a volume's corner, cap or
// rim is still handed to the narrow test. Rays past the same volumes by a
// few centimetres miss.
TEST(PhysicsRay, RaysThroughTheRimsOfTurnedAndScaledVolumesHitThem) {
  Engine e;
  SceneObject* crate = SceneObject::Create("Crate");
  crate->transform().SetPosition({3, 1, -2});
  crate->transform().SetEulerAngles({20, 30, 0});
  crate->transform().SetLocalScale({1, 2, 0.5f});
  auto* box = crate->AddComponent<BoxCollider>();
  box->size = {2, 1, 3};
  box->center = {0.2f, 0, 0.1f};
  SceneObject* ball = SceneObject::Create("Ball");
  ball->transform().SetPosition({-4, 2, 1});
  ball->transform().SetLocalScale({2, 2, 2});
  auto* sphere = ball->AddComponent<SphereCollider>();
  sphere->radius = 0.5f;
  sphere->center = {0, 0.25f, 0};
  SceneObject* log = SceneObject::Create("Log");
  log->transform().SetPosition({0, 1, 6});
  log->transform().SetEulerAngles({90, 40, 0});
  auto* capsule = log->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 3.0f;
  capsule->center = {0, 0.2f, 0};

  struct Case {
    const char* what;
    Collider* collider;
    Vector3 local;  // in the collider's object, inside the volume by a few millimetres
  };
  const Case cases[] = {
      {"box corner", box, {0.2f + 0.995f, 0.495f, 0.1f + 1.495f}},
      {"box far corner", box, {0.2f - 0.995f, -0.495f, 0.1f - 1.495f}},
      {"box edge", box, {0.2f + 0.995f, 0, 0.1f - 1.495f}},
      {"sphere rim", sphere, {0.497f, 0.25f, 0}},
      {"sphere top", sphere, {0, 0.25f + 0.497f, 0}},
      {"capsule tip", capsule, {0, 0.2f + 1.497f, 0}},
      {"capsule foot", capsule, {0, 0.2f - 1.497f, 0}},
      {"capsule side", capsule, {0.297f, 0.2f + 0.9f, 0}},
      {"capsule cap rim", capsule, {0.2f, 0.2f + 1.2f + 0.22f, 0}},
  };
  const Vector3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0},  {0, -1, 0},
                                {0, 0, 1}, {0, 0, -1}, {1, 1, 1}, {-1, 0.3f, 0.7f}};
  for (const Case& c : cases) {
    const Vector3 point = c.collider->transform().TransformPoint(c.local);
    for (Vector3 dir : directions) {
      dir = dir.Normalized();
      const Vector3 from = point - dir * 20;
      RaycastHit hit;
      const bool hitIt = Physics::Raycast(from, dir, 40, &hit) && hit.collider == c.collider;
      EXPECT_TRUE(hitIt) << c.what << " along " << dir.x << "," << dir.y << "," << dir.z;
      if (hitIt) {
        EXPECT_LE(hit.distance, 20 + kTol) << c.what;
      }
      bool inAll = false;
      for (const RaycastHit& h : Physics::RaycastAll(from, dir, 40)) inAll |= h.collider == c.collider;
      EXPECT_TRUE(inAll) << c.what << " (all hits)";
    }
  }

  // Just past each volume, across the ray: nothing there.
  struct Miss {
    const char* what;
    Vector3 from, dir;
  };
  const Miss misses[] = {
      {"over the ball", {-4 - 10.0f, 2 + 0.5f + 1.0f + 0.04f, 1}, {1, 0, 0}},
      {"beside the ball", {-4 + 1.04f, 2.5f, 1 - 10.0f}, {0, 0, 1}},
      {"past the log's end", log->transform().TransformPoint({0, 0.2f + 1.5f + 0.04f, 0}) - Vector3{0, 10, 0}, {0, 1, 0}},
  };
  for (const Miss& m : misses) EXPECT_FALSE(Physics::Raycast(m.from, m.dir, 20)) << m.what;

  // A nearer volume in front of a farther one, whichever the world meets
  // first: the nearer one is the hit, at its own distance.
  SceneObject* shield = SceneObject::Create("Shield");
  shield->transform().SetPosition({-4, 2.5f, -1.5f});
  shield->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.1f};
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({-4, 2.5f, -10}, {0, 0, 1}, 40, &hit));
  EXPECT_EQ(&hit.collider->sceneObject(), shield);
  EXPECT_NEAR(hit.distance, 8.45f, kTol);
  ASSERT_TRUE(Physics::Raycast({-4, 2.5f, 10}, {0, 0, -1}, 40, &hit));
  EXPECT_EQ(hit.collider, sphere);
  EXPECT_NEAR(hit.distance, 8.0f, kTol);
}

// A capsule's segment is kept between asks; every change that moves it,
// to the capsule's own fields or to any transform up its chain, is seen
// at the next ask. Each answer is checked against a capsule made afresh.
TEST(PhysicsCapsule, SegmentFollowsEveryChangeToTheCapsuleAndItsParents) {
  Engine e;
  SceneObject* squad = SceneObject::Create("Squad");
  SceneObject* man = SceneObject::Create("Man");
  man->transform().SetParent(&squad->transform(), false);
  auto* cap = man->AddComponent<CapsuleCollider>();
  cap->radius = 0.4f;
  cap->height = 1.8f;
  cap->center = {0, 0.9f, 0};
  SceneObject* other = SceneObject::Create("Other");
  struct Case {
    const char* what;
    void (*change)(SceneObject& squad, SceneObject& man, CapsuleCollider& cap, SceneObject& other);
  };
  const Case cases[] = {
      {"nothing", [](SceneObject&, SceneObject&, CapsuleCollider&, SceneObject&) {}},
      {"man moves", [](SceneObject&, SceneObject& m, CapsuleCollider&, SceneObject&) { m.transform().SetPosition({1, 0, 2}); }},
      {"man leans", [](SceneObject&, SceneObject& m, CapsuleCollider&, SceneObject&) { m.transform().SetEulerAngles({30, 0, 0}); }},
      {"squad moves", [](SceneObject& s, SceneObject&, CapsuleCollider&, SceneObject&) { s.transform().SetPosition({0, 3, 0}); }},
      {"squad turns", [](SceneObject& s, SceneObject&, CapsuleCollider&, SceneObject&) { s.transform().SetEulerAngles({0, 0, 90}); }},
      {"squad grows", [](SceneObject& s, SceneObject&, CapsuleCollider&, SceneObject&) { s.transform().SetLocalScale({2, 3, 2}); }},
      {"radius", [](SceneObject&, SceneObject&, CapsuleCollider& c, SceneObject&) { c.radius = 0.5f; }},
      {"height", [](SceneObject&, SceneObject&, CapsuleCollider& c, SceneObject&) { c.height = 2.5f; }},
      {"centre", [](SceneObject&, SceneObject&, CapsuleCollider& c, SceneObject&) { c.center = {0.2f, 1, 0}; }},
      {"joins another", [](SceneObject&, SceneObject& m, CapsuleCollider&, SceneObject& o) { m.transform().SetParent(&o.transform(), false); }},
      {"the other moves", [](SceneObject&, SceneObject&, CapsuleCollider&, SceneObject& o) { o.transform().SetPosition({-5, 0, 0}); }},
  };
  for (const Case& c : cases) {
    Vector3 b0, t0;
    float r0;
    cap->WorldSegment(&b0, &t0, &r0);  // asked before the change: kept
    c.change(*squad, *man, *cap, *other);
    Vector3 b, t;
    float r;
    cap->WorldSegment(&b, &t, &r);
    // The same capsule, never asked before, at the same place.
    SceneObject* fresh = SceneObject::Create("Fresh");
    fresh->transform().SetParent(man->transform().parent(), false);
    fresh->transform().SetLocalPosition(man->transform().localPosition());
    fresh->transform().SetLocalRotation(man->transform().localRotation());
    fresh->transform().SetLocalScale(man->transform().localScale());
    auto* twin = fresh->AddComponent<CapsuleCollider>();
    twin->radius = cap->radius;
    twin->height = cap->height;
    twin->center = cap->center;
    Vector3 fb, ft;
    float fr;
    twin->WorldSegment(&fb, &ft, &fr);
    EXPECT_EQ(b, fb) << c.what;
    EXPECT_EQ(t, ft) << c.what;
    EXPECT_EQ(r, fr) << c.what;
    Destroy(fresh);
  }
}

// The sight query names the collider the closest-hit ray names, whatever
// the ray meets: rays across a cluttered yard of turned, scaled and
// tilted volumes, aimed at their centres, rims and the gaps between them,
// from outside and from within, some past the looker's own body.
TEST(PhysicsRay, NearestColliderIsTheOneTheClosestHitRayNames) {
  Engine e;
  Random::Seed(7);
  Box("Ground", {0, -0.5f, 0}, {60, 1, 60});
  std::vector<Transform*> things;
  for (int i = 0; i < 60; ++i) {
    SceneObject* o = SceneObject::Create("Thing");
    o->transform().SetPosition({Random::Range(-12.0f, 12.0f), Random::Range(0.0f, 3.0f), Random::Range(-12.0f, 12.0f)});
    o->transform().SetEulerAngles({Random::Range(0.0f, 60.0f), Random::Range(0.0f, 360.0f), Random::Range(0.0f, 30.0f)});
    if (i % 4 == 3) o->transform().SetLocalScale({Random::Range(0.5f, 2.0f), Random::Range(0.5f, 2.0f), Random::Range(0.5f, 2.0f)});
    switch (i % 3) {
      case 0:
        o->AddComponent<BoxCollider>()->size = {Random::Range(0.1f, 3.0f), Random::Range(0.1f, 3.0f), Random::Range(0.1f, 3.0f)};
        break;
      case 1:
        o->AddComponent<SphereCollider>()->radius = Random::Range(0.1f, 1.0f);
        break;
      default: {
        auto* c = o->AddComponent<CapsuleCollider>();
        c->radius = Random::Range(0.2f, 0.5f);
        c->height = Random::Range(1.0f, 2.5f);
        c->center = {0, c->height / 2, 0};
      }
    }
    things.push_back(&o->transform());
  }
  // The looker: a body and a head of its own that the rays look past.
  CapsuleCollider* body = Walker({0, 0, 0});
  SceneObject* head = SceneObject::Create("Head");
  head->transform().SetParent(&body->transform(), false);
  head->transform().SetLocalPosition({0, 1.7f, 0});
  head->AddComponent<SphereCollider>()->radius = 0.2f;

  int hits = 0, rays = 0;
  for (int i = 0; i < 3000; ++i) {
    Transform& target = *things[static_cast<size_t>(Random::Range(0, static_cast<int>(things.size())))];
    Vector3 from = i % 5 == 0 ? Vector3{0, 1.6f, 0}
                              : Vector3{Random::Range(-15.0f, 15.0f), Random::Range(0.1f, 4.0f), Random::Range(-15.0f, 15.0f)};
    if (i % 7 == 0) from = target.position();  // from within a volume
    Vector3 aim = target.position() + Vector3{Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
    Vector3 dir = aim - from;
    if (dir.SqrMagnitude() < 1e-6f) continue;
    const float reach = dir.Magnitude() + Random::Range(0.0f, 3.0f);
    RaycastHit hit;
    const bool any = Physics::RaycastIgnoring(body->transform(), from, dir, reach, &hit);
    Collider* nearest = Physics::NearestColliderIgnoring(body->transform(), from, dir, reach);
    ASSERT_EQ(nearest, any ? hit.collider : nullptr) << "ray " << i;
    ++rays;
    hits += any;
  }
  EXPECT_GT(hits, rays / 3);
  EXPECT_LT(hits, rays);
}

// Sight lines across a battle that moves between looks: two lines of
// soldiers (a body and a head each) among crates, turned walls, walls
// built end to end, a waypoint volume and a ground wider than any cell,
// while soldiers step, run across the field, fall and stand again, a
// crate is knocked away, a door turns into a passage and back, a crate
// grows and another is set down far beyond the rest. Every sight query
// names the collider Bullet's own closest-hit ray of the whole world
// names: along lines of sight, from inside volumes, straight down, far
// past everything, and along the faces and seams of walls where the two
// hang on a hair.
TEST(PhysicsRay, SightLinesAcrossAMovingBattleNameWhatBulletsRayNames) {
  Engine e(StepFrames());
  Random::Seed(23);
  PhysicsWorld& world = e.System<PhysicsWorld>();
  Box("Ground", {0, -0.5f, 0}, {300, 1, 300});
  std::vector<BoxCollider*> boxes;
  for (int i = 0; i < 40; ++i) {
    const Vector3 at{Random::Range(-40.0f, 40.0f), 0, Random::Range(-6.0f, 6.0f)};
    BoxCollider* b = i % 2 ? Box("Crate", at + Vector3{0, 0.6f, 0}, {1.2f, 1.2f, 1.2f})
                           : Box("Wall", at + Vector3{0, 1, 0}, {Random::Range(1.0f, 6.0f), 2, 0.4f});
    b->transform().SetEulerAngles({i % 5 == 0 ? Random::Range(0.0f, 20.0f) : 0.0f, Random::Range(0.0f, 180.0f), 0});
    boxes.push_back(b);
  }
  // End to end on a line between cells, and a trench wall's long face,
  // sized before they join the world as a level's scenery is (the
  // broadphase then holds their boxes with no room to spare).
  auto scenery = [](const char* name, Vector3 at, Vector3 size) {
    SceneObject* o = SceneObject::Create(name);
    o->SetActive(false);
    o->transform().SetPosition(at);
    auto* b = o->AddComponent<BoxCollider>();
    b->size = size;
    o->SetActive(true);
    return b;
  };
  std::vector<BoxCollider*> row;
  for (int i = 0; i < 6; ++i) row.push_back(scenery("Row", {-12.0f + 4.0f * static_cast<float>(i), 1, 8}, {4, 2, 0.5f}));
  BoxCollider* trench = scenery("Trench", {0, 0.5f, -9}, {90, 1, 0.6f});
  BoxCollider* waypoint = Box("Waypoint", {5, 1, 0}, {3, 2, 3});
  waypoint->isTrigger = true;
  struct Man {
    CapsuleCollider* body;
    Transform* head;
  };
  std::vector<Man> men;
  for (int i = 0; i < 40; ++i) {
    const float side = i % 2 ? 1.0f : -1.0f;
    CapsuleCollider* body = Walker({Random::Range(-40.0f, 40.0f), 0, side * Random::Range(10.0f, 20.0f)}, 0.35f, 1.5f);
    SceneObject* head = SceneObject::Create("Head");
    head->transform().SetParent(&body->transform(), false);
    head->transform().SetLocalPosition({0, 1.7f, 0});
    head->AddComponent<SphereCollider>()->radius = 0.2f;
    men.push_back({body, &head->transform()});
  }
  auto eye = [](const Man& m) { return m.head->position() + Vector3{0, 0.05f, 0}; };

  int rays = 0, hits = 0;
  auto look = [&](const Man& from, Vector3 origin, Vector3 dir, float reach, const std::string& what) {
    if (dir.SqrMagnitude() < 1e-8f) return;
    RaycastHit hit;
    const bool any = Physics::RaycastIgnoring(from.body->transform(), origin, dir, reach, &hit);
    Collider* nearest = Physics::NearestColliderIgnoring(from.body->transform(), origin, dir, reach);
    ++rays;
    hits += any;
    EXPECT_EQ(nearest, any ? hit.collider : nullptr)
        << what << " from " << origin.x << "," << origin.y << "," << origin.z << " along " << dir.x << "," << dir.y
        << "," << dir.z << " to " << reach;
  };
  auto looks = [&](const std::string& round) {
    for (int i = 0; i < 400; ++i) {
      const Man& m = men[static_cast<size_t>(Random::Range(0, static_cast<int>(men.size())))];
      const Man& other = men[static_cast<size_t>(Random::Range(0, static_cast<int>(men.size())))];
      if (!m.body->isActiveAndEnabled()) continue;
      const Vector3 from = eye(m);
      Vector3 aim = other.body->transform().position() + Vector3{0, 1.1f, 0};
      switch (i % 8) {
        case 0:  // at a crate or a wall, anywhere on it
          aim = boxes[static_cast<size_t>(Random::Range(0, static_cast<int>(boxes.size())))]->transform().position() +
                Vector3{Random::Range(-1.5f, 1.5f), Random::Range(-1.0f, 1.0f), Random::Range(-1.5f, 1.5f)};
          break;
        case 1:  // from inside another soldier
          look(m, other.body->transform().position() + Vector3{0, 0.8f, 0}, aim - from, 60, round + " from within");
          continue;
        case 2:
          look(m, from, {Random::Range(-0.1f, 0.1f), -1, Random::Range(-0.1f, 0.1f)}, 10, round + " down");
          continue;
        case 3:
          look(m, from, {Random::Range(-1.0f, 1.0f), Random::Range(-0.05f, 0.3f), Random::Range(-1.0f, 1.0f)}, 1e4f,
               round + " far");
          continue;
        case 4: {  // along a wall of the row, on its face, at its seams
          BoxCollider* w = row[static_cast<size_t>(Random::Range(0, static_cast<int>(row.size())))];
          const float off = Random::Range(0, 3) == 0 ? 0.0f : Random::Range(-0.02f, 0.02f);
          const Vector3 start{-20, Random::Range(0.2f, 1.8f), w->transform().position().z + 0.25f + off};
          look(m, start, {1, Random::Range(-0.001f, 0.001f), Random::Range(-0.001f, 0.001f)}, 40, round + " along the row");
          const Vector3 seam{w->transform().position().x + 2.0f + off, Random::Range(0.2f, 1.8f), 12};
          look(m, seam, {0, 0, -1}, 10, round + " at a seam");
          // Skimming the tops, a hair over them or on them.
          look(m, {-20, 2 + Random::Range(-0.0005f, 0.003f), w->transform().position().z + Random::Range(-0.2f, 0.2f)},
               {1, Random::Range(-0.0002f, 0.0002f), 0}, 40, round + " over the row");
          continue;
        }
        case 5:  // along the trench's face and over its top
          look(m, {-50, Random::Range(0.0f, 1.2f), trench->transform().position().z + 0.3f + Random::Range(-0.01f, 0.01f)},
               {1, 0, Random::Range(-0.0005f, 0.0005f)}, 100, round + " along the trench");
          look(m, {trench->transform().position().x + Random::Range(-40.0f, 40.0f), 1 + Random::Range(-0.0005f, 0.003f), -20},
               {0, Random::Range(-0.0002f, 0.0002f), 1}, 30, round + " over the trench");
          continue;
        default:
          break;
      }
      const Vector3 dir = aim - from;
      look(m, from, dir, dir.Magnitude() + Random::Range(0.0f, 0.6f), round + " sight");
    }
  };

  looks("standing");
  for (int round = 0; round < 5; ++round) {
    const std::string name = "round " + std::to_string(round);
    for (size_t i = 0; i < men.size(); ++i) {
      Transform& t = men[i].body->transform();
      if (i % 4 == 0) t.SetPosition(t.position() + Vector3{Random::Range(-0.6f, 0.6f), 0, Random::Range(-0.6f, 0.6f)});
      if (i % 13 == static_cast<size_t>(round)) t.SetPosition({Random::Range(-45.0f, 45.0f), 0, Random::Range(-25.0f, 25.0f)});
      if (i % 9 == 0) men[i].body->sceneObject().SetActive(round % 2 == 0);
    }
    switch (round) {
      case 0:
        Destroy(&boxes[3]->sceneObject());
        boxes.erase(boxes.begin() + 3);
        break;
      case 1:
        row[2]->isTrigger = true;
        break;
      case 2:
        row[2]->isTrigger = false;
        boxes[5]->size = {3, 3, 3};
        break;
      case 3:
        boxes.push_back(Box("Far", {700, 1, -650}, {2, 2, 2}));
        break;
      default:
        waypoint->isTrigger = false;
        break;
    }
    e.RunFrames(1);
    looks(name);
  }
  // The same rays asked of Bullet alone agree too (the reference is sound).
  world.SetQueryShortcuts(false);
  looks("Bullet alone");
  world.SetQueryShortcuts(true);
  EXPECT_GT(hits, rays / 2);
  EXPECT_LT(hits, rays);
}

// A yard of turned boxes, ramps, low steps, balls and standing capsules
// for walkers and sweeps to meet.
std::vector<Transform*> ClutteredYard() {
  Box("Ground", {0, -0.5f, 0}, {60, 1, 60});
  std::vector<Transform*> things;
  for (int i = 0; i < 70; ++i) {
    SceneObject* o = SceneObject::Create("Thing");
    const Vector3 at{Random::Range(-10.0f, 10.0f), 0, Random::Range(-10.0f, 10.0f)};
    switch (i % 5) {
      case 0:  // a crate, turned any way, on the ground or above it
        o->transform().SetPosition(at + Vector3{0, Random::Range(0.0f, 2.0f), 0});
        o->transform().SetEulerAngles({Random::Range(0.0f, 45.0f), Random::Range(0.0f, 360.0f), Random::Range(0.0f, 45.0f)});
        o->AddComponent<BoxCollider>()->size = {Random::Range(0.3f, 3.0f), Random::Range(0.3f, 2.0f), Random::Range(0.3f, 3.0f)};
        break;
      case 1:  // a ramp or a low step
        o->transform().SetPosition(at + Vector3{0, Random::Range(0.0f, 0.3f), 0});
        o->transform().SetEulerAngles({Random::Range(0.0f, 35.0f), Random::Range(0.0f, 360.0f), 0});
        o->AddComponent<BoxCollider>()->size = {Random::Range(1.0f, 4.0f), Random::Range(0.1f, 0.4f), Random::Range(1.0f, 4.0f)};
        break;
      case 2:
        o->transform().SetPosition(at + Vector3{0, Random::Range(0.2f, 2.0f), 0});
        o->AddComponent<SphereCollider>()->radius = Random::Range(0.2f, 1.0f);
        break;
      case 3: {  // another soldier
        o->transform().SetPosition(at);
        auto* c = o->AddComponent<CapsuleCollider>();
        c->radius = Random::Range(0.3f, 0.5f);
        c->height = Random::Range(1.5f, 2.0f);
        c->center = {0, c->height / 2, 0};
        break;
      }
      default:  // a wall
        o->transform().SetPosition(at + Vector3{0, 1, 0});
        o->transform().SetEulerAngles({0, Random::Range(0.0f, 360.0f), 0});
        o->AddComponent<BoxCollider>()->size = {Random::Range(2.0f, 6.0f), 2, 0.3f};
    }
    things.push_back(&o->transform());
  }
  return things;
}

// Distance from a point to the segment [a, b].
float PointSegmentDistance(Vector3 p, Vector3 a, Vector3 b) {
  const Vector3 ab = b - a;
  const float len2 = ab.SqrMagnitude();
  const float t = len2 > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / len2) : 0.0f;
  return (p - (a + ab * t)).Magnitude();
}

// Where the shortcuts are on, the world sweeps capsules against boxes
// itself and asks Bullet only about round volumes; Bullet's cast stops
// within a millimetre of what it meets. Bullet's sweep of the world (the
// shortcuts off) is the reference: the same hit or miss on the same
// collider, the distance to a millimetre, the normal to a hundredth, and a
// point on the capsule's surface where it stopped (where a side meets a
// face flat on, any point of the touch will do, so the two may differ).
void ExpectSweepsAgree(PhysicsWorld& world, Vector3 from, Vector3 top, float radius, Vector3 dir, float reach,
                       const std::string& what, bool* hitOut = nullptr) {
  RaycastHit full, quick;
  world.SetQueryShortcuts(false);
  const bool anyFull = Physics::CapsuleCast(from, top, radius, dir, reach, &full);
  world.SetQueryShortcuts(true);
  const bool anyQuick = Physics::CapsuleCast(from, top, radius, dir, reach, &quick);
  if (hitOut) *hitOut = anyQuick;
  ASSERT_EQ(anyFull, anyQuick) << what;
  if (!anyFull) return;
  EXPECT_EQ(full.collider, quick.collider) << what;
  EXPECT_NEAR(full.distance, quick.distance, 1e-3f) << what;
  EXPECT_LT((full.normal - quick.normal).Magnitude(), 0.01f) << what;
  if (full.distance == 0) return;  // started in touch or inside: where is moot
  for (const RaycastHit* h : {&full, &quick}) {
    const Vector3 way = dir.Normalized() * h->distance;
    EXPECT_NEAR(PointSegmentDistance(h->point, from + way, top + way), radius, 2e-3f) << what;
  }
}

// A walker's move and a capsule's sweep come out as Bullet's would, with
// the world settling what is plainly out of reach itself and sweeping
// against boxes itself: walkers among the yard's clutter, from inside
// things and out, and casts across it. A move is several sweeps, each
// within a millimetre, and comes out within one. The few moves in a
// thousand that differ more are Bullet's rounding calling a face the
// walker moves along a hit (see SlidingAlongATurnedWallComesBackDownOntoTheGround).
TEST(PhysicsCapsule, MovesAndSweepsMatchBulletsFullAnswer) {
  Engine e;
  Random::Seed(11);
  std::vector<Transform*> things = ClutteredYard();
  PhysicsWorld& world = e.System<PhysicsWorld>();
  std::vector<CapsuleCollider*> walkers;
  for (int i = 0; i < 8; ++i)
    walkers.push_back(Walker({Random::Range(-10.0f, 10.0f), Random::Range(0.0f, 0.6f), Random::Range(-10.0f, 10.0f)}));

  auto close = [](const CapsuleMove& a, const CapsuleMove& b) {
    return (a.position - b.position).Magnitude() < 1e-3f && a.grounded == b.grounded && a.blocked == b.blocked &&
           (a.groundNormal - b.groundNormal).Magnitude() < 0.01f;
  };
  int grounded = 0, blocked = 0, apart = 0;
  constexpr int kMoves = 4000;
  for (int i = 0; i < kMoves; ++i) {
    CapsuleCollider& w = *walkers[static_cast<size_t>(i) % walkers.size()];
    if (i % 400 == 399)  // now and then into the middle of something
      w.transform().SetPosition(things[static_cast<size_t>(Random::Range(0, static_cast<int>(things.size())))]->position());
    const float angle = Random::Range(0.0f, 6.2832f), speed = Random::Range(0.02f, 0.6f);
    // Always some way across: a move with none may be answered from the last.
    const Vector3 motion{std::cos(angle) * speed, i % 9 == 0 ? Random::Range(0.0f, 0.3f) : Random::Range(-0.3f, 0.0f),
                         std::sin(angle) * speed};
    const Vector3 before = w.transform().position();
    world.SetQueryShortcuts(false);
    const CapsuleMove full = Physics::MoveCapsule(w, motion);
    w.transform().SetPosition(before);
    world.SetQueryShortcuts(true);
    const CapsuleMove quick = Physics::MoveCapsule(w, motion);
    apart += !close(full, quick);
    grounded += quick.grounded;
    blocked += quick.blocked;
  }
  EXPECT_LE(apart, kMoves / 400);
  EXPECT_GT(grounded, 2000);
  EXPECT_GT(blocked, 100);

  int hits = 0;
  for (int i = 0; i < 2000; ++i) {
    const Vector3 from{Random::Range(-12.0f, 12.0f), Random::Range(0.3f, 3.0f), Random::Range(-12.0f, 12.0f)};
    const Vector3 dir{Random::Range(-1.0f, 1.0f), Random::Range(-0.5f, 0.2f), Random::Range(-1.0f, 1.0f)};
    const float radius = Random::Range(0.1f, 0.5f), reach = Random::Range(0.5f, 8.0f);
    const Vector3 top = from + Vector3{0, i % 2 ? Random::Range(0.0f, 1.2f) : 0.0f, 0};
    bool hit = false;
    ExpectSweepsAgree(world, from, top, radius, dir, reach, "sweep " + std::to_string(i), &hit);
    hits += hit;
  }
  EXPECT_GT(hits, 500);
}

// Sweeps at boxes of every size turned about any axis: balls, upright and
// tilted capsules, from far off, from touching and from inside the box's
// rounded rim, each checked against Bullet's own cast.
TEST(PhysicsCapsule, SweepsAtTurnedBoxesMatchBulletsCast) {
  Engine e;
  Random::Seed(5);
  PhysicsWorld& world = e.System<PhysicsWorld>();
  std::vector<BoxCollider*> boxes;
  for (int i = 0; i < 12; ++i) {
    BoxCollider* b = Box("Box", {Random::Range(-6.0f, 6.0f), Random::Range(-1.0f, 2.0f), Random::Range(-6.0f, 6.0f)},
                         {Random::Range(0.05f, 4.0f), Random::Range(0.05f, 3.0f), Random::Range(0.05f, 4.0f)});
    if (i % 3 != 0)
      b->transform().SetRotation(Quaternion::Euler(Random::Range(-180.0f, 180.0f), Random::Range(-180.0f, 180.0f),
                                                   Random::Range(-180.0f, 180.0f)));
    boxes.push_back(b);
  }
  int hits = 0, misses = 0;
  for (int i = 0; i < 6000; ++i) {
    const BoxCollider& target = *boxes[static_cast<size_t>(Random::Range(0, static_cast<int>(boxes.size())))];
    const Vector3 aim = target.transform().position() +
                        Vector3{Random::Range(-2.0f, 2.0f), Random::Range(-2.0f, 2.0f), Random::Range(-2.0f, 2.0f)};
    const Vector3 from = aim + Vector3{Random::Range(-4.0f, 4.0f), Random::Range(-4.0f, 4.0f), Random::Range(-4.0f, 4.0f)};
    const Vector3 axis = i % 3 == 0   ? Vector3{}
                         : i % 3 == 1 ? Vector3{0, Random::Range(0.2f, 1.2f), 0}
                                      : Vector3{Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
    Vector3 dir = aim - from;
    if (i % 4 == 0) dir = Vector3{Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
    if (dir.SqrMagnitude() < 1e-4f) continue;
    bool hit = false;
    ExpectSweepsAgree(world, from, from + axis, Random::Range(0.1f, 0.5f), dir, Random::Range(0.05f, 8.0f),
                      "sweep " + std::to_string(i), &hit);
    if (HasFatalFailure()) return;
    (hit ? hits : misses)++;
  }
  EXPECT_GT(hits, 1500);
  EXPECT_GT(misses, 1500);
}

// The places where a sweep's answer turns on a hair, at a box of 2 × 1 × 3
// (its rim rounded by 2 cm) turned each way: landing on its top from the
// centimetre a walker stands off it, starting in touch and moving in, away
// or along, starting inside the rounded rim or deep inside, passing an
// edge or a corner just inside and just outside Bullet's millimetre, and
// a move of no length.
TEST(PhysicsCapsule, SweepsAtABoxAgreeWithBulletWhereTheAnswerTurnsOnAHair) {
  Engine e;
  PhysicsWorld& world = e.System<PhysicsWorld>();
  BoxCollider* box = Box("Box", {1, 0.5f, -2}, {2, 1, 3});
  const Vector3 half{1, 0.5f, 1.5f};
  constexpr float kRim = 0.02f, r = 0.3f;
  const float diag = std::sqrt(0.5f);
  // Sweeps in the box's own frame: an upright capsule's lower end (or a
  // ball's centre), the capsule's axis, the way and the distance.
  struct Case {
    const char* what;
    Vector3 from, axis, dir;
    float reach;
    int hit;  // 1 hits, 0 misses, -1 either (as long as Bullet agrees)
  };
  // Gaps g beside a rounded vertical edge (x = half.x, z = half.z) passed
  // crosswise: the centre goes by the edge's core at r + rim + g.
  auto byEdge = [&](float g) {
    const float reachOut = r + kRim + g;
    const Vector3 closest = Vector3{half.x - kRim, 0, half.z - kRim} + Vector3{diag, 0, diag} * reachOut;
    const Vector3 way{diag, 0, -diag};
    return closest - way * 2.0f;
  };
  auto byCorner = [&](float g) {
    const float reachOut = r + kRim + g;
    const Vector3 out = Vector3{1, 1, 1}.Normalized();
    const Vector3 way = Vector3{1, -2, 1}.Normalized();  // square to out
    return Vector3{half.x - kRim, half.y - kRim, half.z - kRim} + out * reachOut - way * 2.0f;
  };
  const Case cases[] = {
      {"lands on the top from a centimetre", {0.3f, half.y + r + 0.01f, 0.2f}, {0, 1.2f, 0}, {0, -1, 0}, 0.35f, 1},
      {"lands on the top's rounded edge", {half.x + 0.2f, half.y + r + 0.05f, 0.2f}, {0, 1.2f, 0}, {0, -1, 0}, 0.35f, 1},
      {"misses past the top's edge", {half.x + r + 0.01f, half.y + r + 0.05f, 0.2f}, {0, 1.2f, 0}, {0, -1, 0}, 0.35f, 0},
      {"touching the top, moving in", {0, half.y + r + 0.0005f, 0}, {0, 1.2f, 0}, {0.3f, -1, 0}, 0.35f, 1},
      {"touching the top, moving away", {0, half.y + r + 0.0005f, 0}, {0, 1.2f, 0}, {0.3f, 1, 0}, 0.35f, 0},
      {"touching the top, moving along it", {0, half.y + r + 0.0005f, 0}, {0, 1.2f, 0}, {1, 0, 0.4f}, 0.5f, 0},
      {"inside the rounded rim, moving in", {half.x + r - 0.015f, 0, 0}, {0, 0.2f, 0}, {-1, 0, 0}, 0.5f, 1},
      {"inside the rounded rim, moving out", {half.x + r - 0.015f, 0, 0}, {0, 0.2f, 0}, {1, 0, 0}, 0.5f, 0},
      {"deep inside", {0.2f, -0.1f, 0.3f}, {0, 0.2f, 0}, {1, 0, 0}, 0.5f, -1},
      {"in at the side", {-half.x - r - 0.5f, 0, 0.4f}, {0, 0.4f, 0}, {1, 0, 0}, 2.0f, 1},
      {"side on at the face, tilted", {-half.x - r - 0.5f, 0, 0.4f}, {0, 0.3f, 0.3f}, {1, 0.1f, 0}, 2.0f, 1},
      {"passes an edge half a millimetre off", byEdge(0.0005f), {}, {diag, 0, -diag}, 4.0f, 1},
      {"passes an edge three millimetres off", byEdge(0.003f), {}, {diag, 0, -diag}, 4.0f, 0},
      {"passes a corner half a millimetre off", byCorner(0.0005f), {}, Vector3{1, -2, 1}.Normalized(), 4.0f, 1},
      {"passes a corner three millimetres off", byCorner(0.003f), {}, Vector3{1, -2, 1}.Normalized(), 4.0f, 0},
      {"straight at a corner", Vector3{2, 2, 2} + half, {0, 0.5f, 0}, {-1, -1, -1}, 4.0f, 1},
      {"no way to go", {0, half.y + r + 0.005f, 0}, {0, 1.2f, 0}, {0, -1, 0}, 1e-9f, 0},
  };
  const Vector3 turns[] = {{0, 0, 0}, {30, 0, 0}, {0, 40, 0}, {0, 0, 50}, {23, 71, -38}, {-100, 15, 140}};
  for (const Vector3& turn : turns) {
    const Quaternion q = Quaternion::Euler(turn);
    box->transform().SetRotation(q);
    const Vector3 at = box->transform().position();
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + " at a box turned (" + std::to_string(turn.x) + ", " +
                               std::to_string(turn.y) + ", " + std::to_string(turn.z) + ")";
      const Vector3 from = at + q * c.from;
      bool hit = false;
      ExpectSweepsAgree(world, from, from + q * c.axis, r, q * c.dir, c.reach, what, &hit);
      if (c.hit >= 0) {
        EXPECT_EQ(hit, c.hit == 1) << what;
      }
    }
  }
}

TEST(PhysicsTrigger, EntryReportedOncePerEntryOnBothSides) {
  Engine e(StepFrames());
  BoxCollider* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  auto* zoneLog = zone->sceneObject().AddComponent<EntryLog>();
  BoxCollider* body = Box("Body", {10, 0, 0}, {1, 1, 1});
  auto* bodyLog = body->sceneObject().AddComponent<EntryLog>();

  e.RunFrames(3);
  EXPECT_TRUE(zoneLog->entries.empty());

  body->transform().SetPosition({0.5f, 0, 0});
  e.RunFrames(5);  // inside for five steps
  ASSERT_EQ(zoneLog->entries, std::vector<std::string>{"Body"});
  ASSERT_EQ(bodyLog->entries, std::vector<std::string>{"Zone"});

  body->transform().SetPosition({10, 0, 0});
  e.RunFrames(2);
  body->transform().SetPosition({-0.5f, 0.5f, 0});
  e.RunFrames(2);
  EXPECT_EQ(zoneLog->entries, (std::vector<std::string>{"Body", "Body"}));
  EXPECT_EQ(bodyLog->entries, (std::vector<std::string>{"Zone", "Zone"}));

  // Switching the body's collider off and on while inside is a new entry.
  body->SetEnabled(false);
  e.RunFrames(1);
  body->SetEnabled(true);
  e.RunFrames(1);
  EXPECT_EQ(zoneLog->entries.size(), 3u);

  // Two triggers overlapping each other report nothing.
  BoxCollider* other = Box("OtherZone", {0, 0, 0}, {1, 1, 1});
  other->isTrigger = true;
  e.RunFrames(2);
  EXPECT_EQ(zoneLog->entries.size(), 3u);
}

// Writes every entry its object hears into one log shared by the scene, so
// that the order of entries across objects shows too.
class SharedEntryLog : public Component {
 public:
  std::vector<std::string>* log = nullptr;
  void onTriggerEnter(Collider& other) override {
    log->push_back(std::to_string(Time::frameCount()) + " " + sceneObject().name() + " < " + other.sceneObject().name());
  }
};

// Trigger volumes of every shape, turned and thin ones among them, and
// soldiers and balls put down all about them, step after step: deep inside,
// grazing an edge, just clear. The entries come out the same, in the same
// order, whether the world counts a mover plainly deep inside a volume as
// touching it itself or asks Bullet about every pair.
TEST(PhysicsTrigger, EntriesMatchBulletsFullAnswer) {
  auto play = [](bool shortcuts) {
    std::vector<std::string> log;
    Engine e(StepFrames());
    e.System<PhysicsWorld>().SetQueryShortcuts(shortcuts);
    Random::Seed(5);
    for (int i = 0; i < 12; ++i) {
      SceneObject* o = SceneObject::Create("T" + std::to_string(i));
      o->transform().SetPosition({Random::Range(-6.0f, 6.0f), Random::Range(0.0f, 2.0f), Random::Range(-6.0f, 6.0f)});
      o->transform().SetEulerAngles({Random::Range(0.0f, 40.0f), Random::Range(0.0f, 360.0f), 0});
      Collider* c = nullptr;
      switch (i % 4) {
        case 0:
          c = o->AddComponent<BoxCollider>();
          static_cast<BoxCollider*>(c)->size = {Random::Range(1.0f, 5.0f), Random::Range(1.0f, 3.0f), Random::Range(1.0f, 5.0f)};
          break;
        case 1:  // a thin gate, its margin thinner than the usual
          c = o->AddComponent<BoxCollider>();
          static_cast<BoxCollider*>(c)->size = {Random::Range(2.0f, 4.0f), 2, 0.05f};
          break;
        case 2:
          c = o->AddComponent<SphereCollider>();
          static_cast<SphereCollider*>(c)->radius = Random::Range(0.5f, 2.0f);
          break;
        default: {
          auto* cap = o->AddComponent<CapsuleCollider>();
          cap->radius = Random::Range(0.3f, 1.0f);
          cap->height = Random::Range(2.0f, 4.0f);
          c = cap;
        }
      }
      c->isTrigger = true;
      o->AddComponent<SharedEntryLog>()->log = &log;
    }
    std::vector<Transform*> movers;
    for (int i = 0; i < 10; ++i) {
      SceneObject* o = SceneObject::Create("M" + std::to_string(i));
      if (i % 3 == 2) {
        o->AddComponent<SphereCollider>()->radius = Random::Range(0.1f, 0.4f);
      } else {
        auto* cap = o->AddComponent<CapsuleCollider>();
        cap->radius = Random::Range(0.2f, 0.5f);
        cap->height = Random::Range(1.2f, 2.0f);
      }
      o->AddComponent<SharedEntryLog>()->log = &log;
      movers.push_back(&o->transform());
    }
    e.RunFrames(1);
    for (int step = 0; step < 400; ++step) {
      for (Transform* m : movers)
        if (Random::Range(0, 3) == 0)
          m->SetPosition({Random::Range(-8.0f, 8.0f), Random::Range(-0.5f, 3.0f), Random::Range(-8.0f, 8.0f)});
      e.RunFrames(1);
    }
    return log;
  };
  const std::vector<std::string> full = play(false), quick = play(true);
  EXPECT_GT(full.size(), 300u);
  EXPECT_EQ(full, quick);
}

// A still crate inside a still volume enters it the step it can move:
// when it is put under a body, or when a ghost crate in another volume
// turns solid after it has moved once. The world keeps its list of what
// moves from step to step; none of these may leave the list stale.
TEST(PhysicsTrigger, StillColliderThatComesToMoveEntersTheVolumeItStandsIn) {
  Engine e(StepFrames());
  BoxCollider* zone = Box("Zone", {0, 0, 0}, {4, 2, 4});
  zone->isTrigger = true;
  auto* zoneLog = zone->sceneObject().AddComponent<EntryLog>();
  BoxCollider* yard = Box("Yard", {10, 0, 0}, {4, 2, 4});
  yard->isTrigger = true;
  auto* yardLog = yard->sceneObject().AddComponent<EntryLog>();
  BoxCollider* crate = Box("Crate", {0.5f, 0, 0}, {1, 1, 1});
  SceneObject* cart = SceneObject::Create("Cart");
  cart->transform().SetPosition({20, 0, 0});
  auto* rb = cart->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  BoxCollider* ghost = Box("Ghost", {9, 0, 0}, {0.5f, 0.5f, 0.5f});
  ghost->isTrigger = true;
  e.RunFrames(3);
  EXPECT_TRUE(zoneLog->entries.empty());  // still things never enter still volumes

  // Under a body, in the very same place.
  crate->transform().SetParent(&cart->transform(), true);
  e.RunFrames(2);
  EXPECT_EQ(zoneLog->entries, std::vector<std::string>{"Crate"});

  // A trigger that has moved, switched to solid while inside.
  ghost->transform().SetPosition({9, 0.1f, 0});
  e.RunFrames(3);
  EXPECT_TRUE(yardLog->entries.empty());
  ghost->isTrigger = false;
  e.RunFrames(2);
  EXPECT_EQ(yardLog->entries, std::vector<std::string>{"Ghost"});
}

TEST(PhysicsTrigger, CapsuleMovedThroughAThinTriggerInOneMoveEntersIt) {
  Engine e(StepFrames());
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  BoxCollider* gate = Box("Gate", {0, 1, 5}, {4, 2, 0.2f});
  gate->isTrigger = true;
  auto* gateLog = gate->sceneObject().AddComponent<EntryLog>();
  CapsuleCollider* walker = Walker({0, 0, 0});
  auto* walkerLog = walker->sceneObject().AddComponent<EntryLog>();
  e.RunFrames(1);
  Physics::MoveCapsule(*walker, {0, 0, 10});
  EXPECT_GT(walker->transform().position().z, 9.9f);
  e.RunFrames(3);
  EXPECT_EQ(gateLog->entries, std::vector<std::string>{"Walker"});
  EXPECT_EQ(walkerLog->entries, std::vector<std::string>{"Gate"});
}

// A solid door made a trigger between two moves no longer stops a walker,
// and the walker's passage through it is an entry.
TEST(PhysicsTrigger, DoorSwitchedToATriggerLetsAWalkerThroughAndHearsIt) {
  Engine e(StepFrames());
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  BoxCollider* door = Box("Door", {0, 1, 5}, {4, 2, 0.2f});
  auto* doorLog = door->sceneObject().AddComponent<EntryLog>();
  CapsuleCollider* walker = Walker({0, 0, 0});
  e.RunFrames(1);
  Physics::MoveCapsule(*walker, {0, 0, 2});
  EXPECT_NEAR(walker->transform().position().z, 2, kTol);
  Physics::MoveCapsule(*walker, {0, 0, 3});
  EXPECT_LT(walker->transform().position().z, 4.6f);  // stopped at the door
  door->isTrigger = true;
  Physics::MoveCapsule(*walker, {0, 0, 6});
  EXPECT_GT(walker->transform().position().z, 9.9f);
  e.RunFrames(2);
  EXPECT_EQ(doorLog->entries, std::vector<std::string>{"Walker"});
}

TEST(PhysicsBody, FallsUnderGravityStepByStep) {
  Engine e(StepFrames());
  SceneObject* o = SceneObject::Create("Crate");
  o->transform().SetPosition({0, 100, 0});
  auto* rb = o->AddComponent<Rigidbody>();
  SceneObject* f = SceneObject::Create("Floating");
  f->transform().SetPosition({0, 50, 0});
  auto* floater = f->AddComponent<Rigidbody>();
  floater->useGravity = false;
  floater->velocity = {1, 0, 0};

  const int n = 50;  // one second
  e.RunFrames(n);
  const float dt = 0.02f, g = 9.81f;
  EXPECT_NEAR(rb->velocity.y, -g * dt * n, 1e-3f);
  // Velocity first, then position, every step.
  EXPECT_NEAR(o->transform().position().y, 100 - g * dt * dt * n * (n + 1) / 2, 1e-2f);
  EXPECT_NEAR(f->transform().position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(f->transform().position().y, 50.0f, 1e-6f);
}

TEST(PhysicsBody, LandsOnTheGroundAndPhysicsDrivenMoves) {
  Engine e(StepFrames());
  Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  SceneObject* crate = SceneObject::Create("Crate");
  crate->transform().SetPosition({0, 3, 0});
  crate->AddComponent<BoxCollider>()->size = {1, 1, 1};
  auto* rb = crate->AddComponent<Rigidbody>();
  e.RunFrames(150);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(rb->velocity.y, 0.0f, 0.5f);

  SceneObject* plane = SceneObject::Create("Plane");
  auto* prb = plane->AddComponent<Rigidbody>();
  prb->isKinematic = true;
  prb->velocity = {5, 0, 0};  // a kinematic body ignores its velocity
  Quaternion turned = Quaternion::Euler(0, 30, 0);
  prb->MoveRotation(turned);
  prb->MovePosition({1, 2, 3});
  EXPECT_EQ(plane->transform().position(), Vector3::Zero());  // not before the step
  e.RunFrames(1);
  EXPECT_NEAR(plane->transform().position().y, 2.0f, 1e-5f);
  EXPECT_NEAR(Quaternion::Angle(plane->transform().rotation(), turned), 0.0f, 0.01f);
  e.RunFrames(5);
  EXPECT_NEAR(plane->transform().position().x, 1.0f, 1e-5f);
}

TEST(PhysicsTime, NothingMovesOrEntersAtTimeScaleZero) {
  Engine e(StepFrames());
  BoxCollider* zone = Box("Zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  auto* log = zone->sceneObject().AddComponent<EntryLog>();
  SceneObject* o = SceneObject::Create("Crate");
  o->transform().SetPosition({0, 10, 0});
  auto* rb = o->AddComponent<Rigidbody>();
  rb->velocity = {3, 0, 0};
  BoxCollider* body = Box("Body", {10, 0, 0}, {1, 1, 1});
  auto& world = e.System<PhysicsWorld>();
  e.RunFrames(1);
  o->transform().SetPosition({0, 10, 0});
  rb->velocity = {3, 0, 0};

  Time::SetTimeScale(0);
  body->transform().SetPosition({0, 0, 0});
  uint64_t steps = world.stepCount();
  e.RunFrames(30);
  EXPECT_EQ(world.stepCount(), steps);
  EXPECT_EQ(o->transform().position(), (Vector3{0, 10, 0}));
  EXPECT_TRUE(log->entries.empty());

  Time::SetTimeScale(1);
  e.RunFrames(1);
  EXPECT_EQ(log->entries.size(), 1u);
  EXPECT_LT(o->transform().position().y, 10.0f);
}

TEST(PhysicsCapsule, StopsAtWallsSlidesAlongThemAndKeepsToTheGround) {
  Engine e(StepFrames());
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  Box("Wall", {0, 1.5f, 5}, {10, 3, 0.5f});  // face at z = 4.75
  CapsuleCollider* c = Walker({0, 0, 0}, 0.4f);

  // Straight at the wall in small steps and in one big move: stops at it.
  for (int i = 0; i < 100; ++i) Physics::MoveCapsule(*c, {0, -0.05f, 0.1f});
  Vector3 p = c->transform().position();
  EXPECT_NEAR(p.z, 4.75f - 0.4f, 0.03f);
  EXPECT_NEAR(p.y, 0.0f, 0.03f);
  c->transform().SetPosition({0, 0, 0});
  CapsuleMove m = Physics::MoveCapsule(*c, {0, 0, 50});
  EXPECT_TRUE(m.blocked);
  EXPECT_TRUE(m.grounded);
  EXPECT_LT(c->transform().position().z, 4.75f - 0.39f);

  // At a slant: slides along the face, never into it.
  for (int i = 0; i < 40; ++i) {
    Physics::MoveCapsule(*c, {0.1f, 0, 0.1f});
    EXPECT_LT(c->transform().position().z, 4.75f - 0.39f);
  }
  EXPECT_GT(c->transform().position().x, 3.0f);

  // Round the end of the wall it goes on freely; gravity-free moves stay on the ground.
  c->transform().SetPosition({6, 0, 0});
  Physics::MoveCapsule(*c, {0, 0, 10});
  EXPECT_NEAR(c->transform().position().z, 10.0f, 0.02f);
  EXPECT_NEAR(c->transform().position().y, 0.0f, 0.03f);
}

// A walker that runs into a turned wall at a shallow angle stops a
// centimetre short along its way, which leaves it a fraction of a
// millimetre off the face; it slides on along the wall and then comes down
// from the step height it rose by, past the face it is moving along, onto
// the ground. It must never hang at the step's height nor enter the wall.
TEST(PhysicsCapsule, SlidingAlongATurnedWallComesBackDownOntoTheGround) {
  Engine e(StepFrames());
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  BoxCollider* wall = Box("Wall", {0, 1.5f, 0}, {30, 3, 0.4f});
  CapsuleCollider* c = Walker({0, 0, 0});
  int hung = 0, moves = 0;
  for (float turn : {7.0f, 20.0f, 33.0f, 47.0f, 61.0f, 78.0f, 112.0f, 155.0f}) {
    wall->transform().SetRotation(Quaternion::Euler(0, turn, 0));
    const Vector3 along = Quaternion::Euler(0, turn, 0) * Vector3{1, 0, 0};
    const Vector3 out = Quaternion::Euler(0, turn, 0) * Vector3{0, 0, -1};  // the face the walker meets
    for (float graze : {0.5f, 1.0f, 2.0f, 3.5f, 6.0f}) {
      for (float speed : {0.1f, 0.25f, 0.5f}) {
        // Start 2 cm off the face's reach, so the first move meets it.
        c->transform().SetPosition(out * (0.2f + 0.4f + 0.02f) + Vector3{0, 0.01f, 0});
        const float a = graze * Mathf::Deg2Rad;
        const Vector3 heading = along * std::cos(a) - out * std::sin(a);
        for (int i = 0; i < 4; ++i) {
          const CapsuleMove m = Physics::MoveCapsule(*c, heading * speed + Vector3{0, -0.1f, 0});
          const Vector3 p = c->transform().position();
          ++moves;
          hung += !m.grounded || p.y > 0.03f;
          EXPECT_GT(Vector3::Dot(p, out), 0.2f + 0.4f - 0.002f) << "turn " << turn << " graze " << graze;
        }
      }
    }
  }
  EXPECT_EQ(hung, 0) << "of " << moves;
}

TEST(PhysicsCapsule, ClimbsStepsButNotWalls) {
  Engine e(StepFrames());
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  Box("Step", {0, 0.1f, 3}, {4, 0.2f, 2});    // 0.2 high, from z = 2 to 4
  Box("Ledge", {10, 0.5f, 3}, {4, 1.0f, 2});  // 1.0 high
  CapsuleCollider* c = Walker({0, 0, 0});
  for (int i = 0; i < 30; ++i) Physics::MoveCapsule(*c, {0, -0.1f, 0.1f});
  EXPECT_NEAR(c->transform().position().y, 0.2f, 0.03f);
  EXPECT_NEAR(c->transform().position().z, 3.0f, 0.02f);

  c->transform().SetPosition({10, 0, 0});
  for (int i = 0; i < 30; ++i) Physics::MoveCapsule(*c, {0, -0.1f, 0.1f});
  EXPECT_NEAR(c->transform().position().y, 0.0f, 0.03f);
  EXPECT_LT(c->transform().position().z, 2.0f - 0.39f);

  // Walking off the edge of the step comes down to the ground below.
  c->transform().SetPosition({0, 0.2f, 3});
  for (int i = 0; i < 20; ++i) Physics::MoveCapsule(*c, {0, -0.1f, 0.1f});
  EXPECT_NEAR(c->transform().position().y, 0.0f, 0.03f);
  EXPECT_NEAR(c->transform().position().z, 5.0f, 0.02f);
}

TEST(PhysicsCapsule, IgnoresItsOwnObjectAndChildrenAndGetsOutOfOverlaps) {
  Engine e(StepFrames());
  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  CapsuleCollider* c = Walker({0, 0, 0});
  SceneObject* head = SceneObject::Create("Head", &c->transform());
  head->transform().SetLocalPosition({0, 1.7f, 0.2f});
  head->AddComponent<SphereCollider>()->radius = 0.3f;
  Physics::MoveCapsule(*c, {0, 0, 2});
  EXPECT_NEAR(c->transform().position().z, 2.0f, 0.02f);

  // Placed half inside a crate: pushed clear of it.
  Box("Crate", {0, 0.5f, 2.6f}, {1, 1, 1});
  Physics::MoveCapsule(*c, {0, 0, 0});
  EXPECT_LT(c->transform().position().z, 2.1f - 0.39f + 0.02f);
}

// A soldier looking down past its own head and body: the closest hit
// beyond them, or nothing when they are all there is on the way.
TEST(PhysicsRay, RaycastIgnoringLooksPastItsOwnObjectAndChildren) {
  Engine e(StepFrames());
  CapsuleCollider* body = Walker({0, 0, 0});
  SceneObject* head = SceneObject::Create("Head", &body->transform());
  head->transform().SetLocalPosition({0, 1.6f, 0});
  head->AddComponent<SphereCollider>()->radius = 0.3f;
  const Vector3 eye{0, 2.2f, 0};
  const Vector3 down{0, -1, 0.2f};
  auto own = [&](const RaycastHit& h) {
    return &h.collider->transform() == &body->transform() || &h.collider->transform() == &head->transform();
  };
  RaycastHit hit;
  EXPECT_FALSE(Physics::RaycastIgnoring(body->transform(), eye, down, 20, &hit));
  // A plain ray stops at the soldier's own head.
  ASSERT_TRUE(Physics::Raycast(eye, down, 20, &hit));
  EXPECT_TRUE(own(hit));

  Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  ASSERT_TRUE(Physics::RaycastIgnoring(body->transform(), eye, down, 20, &hit));
  EXPECT_EQ(hit.collider->sceneObject().name(), "Ground");
  EXPECT_NEAR(hit.point.y, 0.0f, 0.02f);
  // Ignoring something else ignores nothing of the soldier.
  ASSERT_TRUE(Physics::RaycastIgnoring(hit.collider->transform(), eye, down, 20, &hit));
  EXPECT_TRUE(own(hit));
}

// A volume's own fields written while the world runs (its size, radius,
// height or centre) are in the world for the very next query, in the same
// frame and after it, while a write of the same value, or of 0 for -0,
// changes nothing it answers.
TEST(PhysicsRay, QueriesSeeAVolumeResizedOnItsObjectAtOnce) {
  struct Case {
    const char* what;
    ColliderShape shape;
    std::function<void(Collider&)> change;
    float before, after;  // distance of a ray down onto the volume from y = 10
  };
  const Case cases[] = {
      {"box grown", ColliderShape::Box, [](Collider& c) { static_cast<BoxCollider&>(c).size = {2, 4, 2}; }, 9, 8},
      {"box moved up on its object", ColliderShape::Box, [](Collider& c) { c.center = {0, 0.5f, 0}; }, 9, 8.5f},
      {"box written the same", ColliderShape::Box, [](Collider& c) { static_cast<BoxCollider&>(c).size = {2, 2, 2}; }, 9, 9},
      {"box centre to -0", ColliderShape::Box, [](Collider& c) { c.center = {-0.0f, -0.0f, -0.0f}; }, 9, 9},
      {"ball grown", ColliderShape::Sphere, [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2; }, 9, 8},
      {"ball moved up on its object", ColliderShape::Sphere, [](Collider& c) { c.center = {0, 1, 0}; }, 9, 8},
      {"capsule taller", ColliderShape::Capsule, [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 4; }, 9, 8},
      {"capsule wider", ColliderShape::Capsule, [](Collider& c) { static_cast<CapsuleCollider&>(c).radius = 1.5f; }, 9, 8.5f},
      {"capsule moved up on its object", ColliderShape::Capsule, [](Collider& c) { c.center = {0, 2, 0}; }, 9, 7},
  };
  for (const Case& c : cases) {
    Engine e(StepFrames());
    SceneObject* o = SceneObject::Create("Volume");
    Collider* col = nullptr;
    switch (c.shape) {
      case ColliderShape::Box:
        col = o->AddComponent<BoxCollider>();
        static_cast<BoxCollider*>(col)->size = {2, 2, 2};
        break;
      case ColliderShape::Sphere:
        col = o->AddComponent<SphereCollider>();
        static_cast<SphereCollider*>(col)->radius = 1;
        break;
      case ColliderShape::Capsule:
        col = o->AddComponent<CapsuleCollider>();
        static_cast<CapsuleCollider*>(col)->radius = 0.5f;
        static_cast<CapsuleCollider*>(col)->height = 2;
        break;
    }
    e.RunFrames(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, &hit)) << c.what;
    EXPECT_NEAR(hit.distance, c.before, kTol) << c.what;
    c.change(*col);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, &hit)) << c.what;
    EXPECT_NEAR(hit.distance, c.after, kTol) << c.what << " (same frame)";
    e.RunFrames(1);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, &hit)) << c.what;
    EXPECT_NEAR(hit.distance, c.after, kTol) << c.what;
  }
}

// Queries read back only the transforms written since the last one: a move
// of a parent, of a child and a collider switched in the same frame are all seen.
TEST(PhysicsRay, QueriesSeeEveryWriteSinceTheLastOne) {
  Engine e(StepFrames());
  SceneObject* rig = SceneObject::Create("Rig");
  BoxCollider* box = Box("Crate", {0, 1, 5}, {1, 2, 1});
  box->transform().SetParent(&rig->transform(), true);
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  rig->transform().SetPosition({10, 0, 0});  // the parent carries the crate away
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  box->transform().SetLocalPosition({-10, 1, 5});  // and the crate comes back under it
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  e.Frame();
  box->transform().SetLocalPosition({-10, 10, 5});
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  // A collider made and sized after its object was placed is hit at its size.
  BoxCollider* wide = Box("Wide", {3, 1, 8}, {1, 1, 1});
  wide->size = {8, 2, 1};
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  // Made a trigger, it no longer stops a solid ray, from the next query on.
  wide->isTrigger = true;
  EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20));
  EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 20, Layers::DefaultRaycastLayers, QueryTriggers::Collide));
}

// A capsule standing still asks for the same move frame after frame, and
// after the first the world is not asked again; any change to what its
// move could meet is seen at once.
TEST(PhysicsCapsule, StandingStillSeesEveryChangeToTheGroundUnderIt) {
  struct Case {
    const char* change;
    void (*apply)(BoxCollider& ground);
    bool grounded;
    float minY, maxY;
  } cases[] = {
      {"taken away", [](BoxCollider& g) { g.SetEnabled(false); }, false, -1.0f, -0.01f},
      {"put on a layer the walk leaves out", [](BoxCollider& g) { g.sceneObject().SetLayer(kTargetLayer); }, false,
       -1.0f, -0.01f},
      {"made a trigger volume", [](BoxCollider& g) { g.isTrigger = true; }, false, -1.0f, -0.01f},
      {"raised", [](BoxCollider& g) { g.transform().SetPosition({0, -0.4f, 0}); }, true, 0.08f, 0.14f},
      {"lowered", [](BoxCollider& g) { g.transform().SetPosition({0, -0.6f, 0}); }, true, -0.12f, -0.08f},
      {"left alone", [](BoxCollider&) {}, true, -0.02f, 0.02f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Engine e(StepFrames());
    auto& world = e.System<PhysicsWorld>();
    BoxCollider* ground = Box("Ground", {0, -0.5f, 0}, {100, 1, 100});
    CapsuleCollider* walker = Walker({0, 0.05f, 0});
    CapsuleMoveOptions options;
    options.mask = ~Layers::Mask(kTargetLayer);
    const Vector3 fall{0, -0.02f, 0};
    CapsuleMove m;
    for (int i = 0; i < 5; ++i) {
      e.RunFrames(1);
      m = Physics::MoveCapsule(*walker, fall, options);
    }
    ASSERT_TRUE(m.grounded);
    const Vector3 stood = walker->transform().position();
    EXPECT_NEAR(stood.y, 0.0f, 0.02f);
    std::vector<PhysicsQueryRecord> asked;
    world.SetQueryLog(&asked);
    e.RunFrames(1);
    CapsuleMove again = Physics::MoveCapsule(*walker, fall, options);
    EXPECT_TRUE(asked.empty()) << "a standing move asks Bullet again";
    EXPECT_EQ(walker->transform().position(), stood);
    EXPECT_TRUE(again.grounded);
    EXPECT_EQ(again.groundNormal, m.groundNormal);

    c.apply(*ground);
    e.RunFrames(1);
    m = Physics::MoveCapsule(*walker, fall, options);
    world.SetQueryLog(nullptr);
    EXPECT_EQ(m.grounded, c.grounded);
    EXPECT_GE(walker->transform().position().y, c.minY);
    EXPECT_LE(walker->transform().position().y, c.maxY);
  }
}

}  // namespace
}  // namespace fl
