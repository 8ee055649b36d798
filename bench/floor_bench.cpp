// How close a headless frame of a level comes to the cost of its physics.
//
//   floor_bench LEVEL [ROUNDS]
//
// Plays the level with the bot, timing every play frame, while the physics
// world logs every query it puts to Bullet and the colliders are copied at
// the frame that had the most of them. Then, in the same process, a bare
// Bullet world is built of those shapes (still ones static, moving ones
// kinematic and nudged every step, trigger volumes as ghost objects),
// stepped for as many fixed steps as the game ran, and asked every logged
// query again. What the game spends beyond that is the engine and the game.
//
// A round is one play and its replay, back to back; the rounds (5 unless
// told) alternate, so that a busy moment of a shared machine falls on both
// sides alike, and the figures are the medians over the rounds.
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/engine/SceneManager.h"
#include "platform/engine/Time.h"
#include "platform/physics/Physics.h"

namespace {

using namespace fl;
using Clock = std::chrono::steady_clock;

btVector3 Bt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion Bt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }

std::unique_ptr<btConvexShape> MakeShape(ColliderShape kind, Vector3 dims) {
  switch (kind) {
    case ColliderShape::Box:
      return std::make_unique<btBoxShape>(
          btVector3(std::max(dims.x * 0.5f, 1e-4f), std::max(dims.y * 0.5f, 1e-4f), std::max(dims.z * 0.5f, 1e-4f)));
    case ColliderShape::Sphere:
      return std::make_unique<btSphereShape>(std::max(dims.x, 1e-4f));
    case ColliderShape::Capsule:
      return std::make_unique<btCapsuleShape>(std::max(dims.x, 1e-4f), std::max(dims.y - 2 * dims.x, 0.0f));
  }
  return nullptr;
}

// Collision groups of the bare world, so that each query meets what the
// game's own filter lets through.
constexpr int kStill = btBroadphaseProxy::StaticFilter;
constexpr int kMoving = btBroadphaseProxy::KinematicFilter;
constexpr int kTrigger = btBroadphaseProxy::SensorTrigger;

int MaskOf(PhysicsQueryRecord::Filter f) {
  switch (f) {
    case PhysicsQueryRecord::Filter::Everything:
      return kStill | kMoving | kTrigger;
    case PhysicsQueryRecord::Filter::Solid:
      return kStill | kMoving;
    case PhysicsQueryRecord::Filter::Moving:
      return kMoving;
    case PhysicsQueryRecord::Filter::Triggers:
      return kTrigger;
  }
  return btBroadphaseProxy::AllFilter;
}

template <class Callback>
void Filter(Callback& cb, PhysicsQueryRecord::Filter f) {
  cb.m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
  cb.m_collisionFilterMask = MaskOf(f);
}

// A collider testing itself: the game never meets its own volume, so the
// copy standing at the very same place is left out.
struct CountContacts : btCollisionWorld::ContactResultCallback {
  explicit CountContacts(const btVector3& at) : self(at) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ContactResultCallback::needsCollision(proxy)) return false;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return (o->getWorldTransform().getOrigin() - self).length2() > 1e-10;
  }
  btVector3 self;
  int points = 0;
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*,
                           int, int) override {
    ++points;
    return 0;
  }
};

struct Played {
  int64_t frames = 0;
  double seconds = 0;
  double gameSeconds = 0;
  uint64_t steps = 0;
  std::vector<PhysicsColliderState> peak;
  std::vector<PhysicsQueryRecord> queries;
};

bool InLevel() { return SceneManager::ActiveSceneName().rfind("Level", 0) == 0; }

bool Play(int level, Played* out) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("floor_bench_" + std::to_string(::getpid()));
  AppOptions options;
  options.headless = true;
  options.level = level;
  options.autoplay = true;
  options.dataDir = data.string();
  int status = kStillRunning;
  {
    App app(options);
    status = app.Begin();
    bool logging = false;
    uint64_t stepsAtStart = 0;
    while (status == kStillRunning) {
      PhysicsWorld* world = Engine::Current() ? Engine::Current()->FindSystem<PhysicsWorld>() : nullptr;
      const bool playing = world && InLevel();
      if (playing && !logging) {
        world->SetQueryLog(&out->queries);
        stepsAtStart = world->stepCount();
        logging = true;
      }
      const uint64_t loads = SceneManager::LoadCount();
      const double gameBefore = playing ? Time::time() : 0;
      const auto start = Clock::now();
      status = app.Turn();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      if (!playing || status != kStillRunning || SceneManager::LoadCount() != loads || !InLevel()) continue;
      out->frames++;
      out->seconds += seconds;
      out->gameSeconds += Time::time() - gameBefore;
      out->steps = world->stepCount() - stepsAtStart;
      if (world->colliderCount() > out->peak.size()) out->peak = world->ColliderStates();
      // A run without a level to play ends here too.
    }
    if (PhysicsWorld* world = Engine::Current() ? Engine::Current()->FindSystem<PhysicsWorld>() : nullptr)
      world->SetQueryLog(nullptr);
    status = app.End(status);
  }
  std::filesystem::remove_all(data);
  return status == kExitOk && out->frames > 0;
}

// Seconds for the bare world to take the same steps and answer the same queries.
double PhysicsAlone(const Played& played, size_t* bodies, double* stepSeconds) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  btGhostPairCallback ghostPairs;
  broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<btRigidBody*> moving;
  for (const PhysicsColliderState& c : played.peak) {
    shapes.push_back(MakeShape(c.shape, c.dims));
    btTransform at(Bt(c.rotation), Bt(c.position));
    if (c.trigger) {
      auto ghost = std::make_unique<btPairCachingGhostObject>();
      ghost->setCollisionShape(shapes.back().get());
      ghost->setWorldTransform(at);
      ghost->setCollisionFlags(ghost->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      world.addCollisionObject(ghost.get(), kTrigger, btBroadphaseProxy::AllFilter);
      objects.push_back(std::move(ghost));
      continue;
    }
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
    info.m_startWorldTransform = at;
    auto body = std::make_unique<btRigidBody>(info);
    if (c.moves) {
      body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      body->setActivationState(DISABLE_DEACTIVATION);
      moving.push_back(body.get());
    }
    world.addRigidBody(body.get(), c.moves ? kMoving : kStill, btBroadphaseProxy::AllFilter);
    objects.push_back(std::move(body));
  }
  *bodies = objects.size();

  const auto start = Clock::now();
  for (uint64_t i = 0; i < played.steps; ++i) {
    // Moving bodies move every step, as walkers and the player do.
    const float nudge = (i % 2 == 0) ? 0.01f : -0.01f;
    for (btRigidBody* b : moving) {
      btTransform t = b->getWorldTransform();
      t.setOrigin(t.getOrigin() + btVector3(nudge, 0, 0));
      b->setWorldTransform(t);
    }
    world.stepSimulation(Time::kFixedDeltaTime, 0);
  }
  const double stepped = std::chrono::duration<double>(Clock::now() - start).count();
  int hits = 0;
  for (const PhysicsQueryRecord& q : played.queries) {
    switch (q.kind) {
      case PhysicsQueryRecord::Kind::Ray: {
        btCollisionWorld::ClosestRayResultCallback cb(Bt(q.from), Bt(q.to));
        Filter(cb, q.filter);
        world.rayTest(Bt(q.from), Bt(q.to), cb);
        hits += cb.hasHit();
        break;
      }
      case PhysicsQueryRecord::Kind::RayAll: {
        btCollisionWorld::AllHitsRayResultCallback cb(Bt(q.from), Bt(q.to));
        Filter(cb, q.filter);
        world.rayTest(Bt(q.from), Bt(q.to), cb);
        hits += cb.m_collisionObjects.size();
        break;
      }
      case PhysicsQueryRecord::Kind::Sweep: {
        std::unique_ptr<btConvexShape> shape = MakeShape(q.shape, q.dims);
        btCollisionWorld::ClosestConvexResultCallback cb(Bt(q.from), Bt(q.to));
        Filter(cb, q.filter);
        world.convexSweepTest(shape.get(), btTransform(Bt(q.rotation), Bt(q.from)),
                              btTransform(Bt(q.rotation), Bt(q.to)), cb);
        hits += cb.hasHit();
        break;
      }
      case PhysicsQueryRecord::Kind::Contact: {
        std::unique_ptr<btConvexShape> shape = MakeShape(q.shape, q.dims);
        btCollisionObject probe;
        probe.setCollisionShape(shape.get());
        probe.setWorldTransform(btTransform(Bt(q.rotation), Bt(q.from)));
        CountContacts cb(Bt(q.from));
        Filter(cb, q.filter);
        world.contactTest(&probe, cb);
        hits += cb.points;
        break;
      }
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  *stepSeconds = stepped;
  for (auto& o : objects) world.removeCollisionObject(o.get());
  // Keeps the answers alive so that no query is optimised away.
  if (hits < 0) std::puts("");
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: floor_bench LEVEL [ROUNDS]   (0 is the first level; 5 rounds unless told)\n");
    return 2;
  }
  const int level = std::atoi(argv[1]);
  const int rounds = argc == 3 ? std::atoi(argv[2]) : 5;
  if (rounds < 1) {
    std::fprintf(stderr, "floor_bench: ROUNDS is at least 1\n");
    return 2;
  }
  std::vector<double> gameUs, aloneUs, stepUs, queryUs;
  Played played;
  size_t bodies = 0;
  for (int round = 0; round < rounds; ++round) {
    played = Played{};
    if (!Play(level, &played)) {
      std::fprintf(stderr, "floor_bench: level %d did not play through\n", level);
      return 1;
    }
    double stepSeconds = 0;
    const double alone = PhysicsAlone(played, &bodies, &stepSeconds);
    const double frames = static_cast<double>(played.frames);
    gameUs.push_back(played.seconds / frames * 1e6);
    aloneUs.push_back(alone / frames * 1e6);
    stepUs.push_back(stepSeconds / frames * 1e6);
    queryUs.push_back((alone - stepSeconds) / frames * 1e6);
  }
  const double game = Median(gameUs), alone = Median(aloneUs);
  std::printf("level %d: %lld play frames, %.1f s game time, %llu fixed steps, %zu colliders at the peak, %zu queries\n",
              level, static_cast<long long>(played.frames), played.gameSeconds,
              static_cast<unsigned long long>(played.steps), bodies, played.queries.size());
  std::printf("%d rounds: game %.1f to %.1f us/frame, physics alone %.1f to %.1f us/frame\n", rounds,
              *std::min_element(gameUs.begin(), gameUs.end()), *std::max_element(gameUs.begin(), gameUs.end()),
              *std::min_element(aloneUs.begin(), aloneUs.end()), *std::max_element(aloneUs.begin(), aloneUs.end()));
  std::printf("physics alone: steps %.1f us/frame, queries %.1f us/frame\n", Median(stepUs), Median(queryUs));
  std::printf("floor: game %.1f us/frame, physics alone %.1f us/frame, ratio %.2f\n", game, alone, game / alone);
  return 0;
}
