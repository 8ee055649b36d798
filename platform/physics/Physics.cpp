#include "platform/physics/Physics.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/engine/Engine.h"
#include "platform/engine/Reflection.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics/RayGrid.h"

namespace fl {

// A collider's field reads from a file as the plain value it holds, and
// counts as written.
template <class T>
struct Codec<ColliderField<T>> {
  static bool Read(ColliderField<T>& out, const Json& j, LoadContext& ctx) {
    T value = out;
    if (!Codec<T>::Read(value, j, ctx)) return false;
    out = value;
    return true;
  }
};

namespace {

// How many records of colliders that left are kept for those that come.
constexpr size_t kSpareRecords = 256;

btVector3 ToBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
Vector3 FromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
btQuaternion ToBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }

struct Pose {
  Vector3 position{};
  Quaternion rotation{};
  Vector3 scale{1, 1, 1};
};

// The world placement of a transform, walking its parent chain once (the
// engine's accessors walk it again for every level).
// Runs for every collider before every query, so it is kept lean: a root
// object's pose is its local one, and the rotation is normalised once.
Pose WorldPose(const Transform& t) {
  if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
  const Transform* chain[64];
  int n = 0;
  for (const Transform* p = &t; p && n < 64; p = p->parent()) chain[n++] = p;
  Pose w{chain[n - 1]->localPosition(), chain[n - 1]->localRotation(), chain[n - 1]->localScale()};
  for (int i = n - 2; i >= 0; --i) {
    const Transform* c = chain[i];
    w.position = w.position + w.rotation * Vector3::Scale(w.scale, c->localPosition());
    w.rotation = w.rotation * c->localRotation();
    w.scale = Vector3::Scale(w.scale, c->localScale());
  }
  w.rotation = w.rotation.Normalized();
  return w;
}

uint64_t HandleKey(const Object* o) {
  return (static_cast<uint64_t>(o->HandleSlot()) << 32) | o->HandleGeneration();
}

struct PairKey {
  uint64_t a, b;
  bool operator==(const PairKey&) const = default;
  bool operator<(const PairKey& o) const { return a != o.a ? a < o.a : b < o.b; }
};

bool Holds(const std::vector<PairKey>& sorted, const PairKey& k) {
  return std::binary_search(sorted.begin(), sorted.end(), k);
}

PhysicsWorld* CurrentPhysics() {
  Engine* e = Engine::Current();
  return e ? &e->System<PhysicsWorld>() : nullptr;
}

PhysicsWorld* ExistingPhysics() {
  Engine* e = Engine::Current();
  return e ? e->FindSystem<PhysicsWorld>() : nullptr;
}

constexpr float kSkin = 0.01f;

// The collider's own fields that shape its volume, as last built.
struct ShapeParams {
  ColliderShape kind = ColliderShape::Box;
  Vector3 size{};
  Vector3 center{};
  // No NaN among them: the very same bits are then the very same numbers.
  bool plain = false;
  bool operator==(const ShapeParams&) const = default;
};

ShapeParams ParamsOf(const Collider& c) {
  ShapeParams p;
  p.kind = c.shape();
  p.center = c.center;
  switch (p.kind) {
    case ColliderShape::Box:
      p.size = static_cast<const BoxCollider&>(c).size;
      break;
    case ColliderShape::Sphere:
      p.size = {static_cast<const SphereCollider&>(c).radius, 0, 0};
      break;
    case ColliderShape::Capsule: {
      auto& cp = static_cast<const CapsuleCollider&>(c);
      p.size = {cp.radius, cp.height, 0};
      break;
    }
  }
  auto number = [](Vector3 v) { return v.x == v.x && v.y == v.y && v.z == v.z; };
  p.plain = number(p.size) && number(p.center);
  return p;
}

[[gnu::always_inline]] inline bool SameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The collider's fields still match what its shape was built from. The
// kind of a collider never changes, so only its own fields are compared.
// Every collider is compared once a frame, so the common answer, the very
// bits kept, is found by comparing bits; only where they differ (0 and -0
// are the same number) or a NaN was kept are they compared as numbers.
[[gnu::always_inline]] inline bool SameParams(const Collider& c, const ShapeParams& p) {
  if (p.plain) [[likely]] {
    bool same = SameBits(&c.center.get(), &p.center, sizeof(Vector3));
    switch (p.kind) {
      case ColliderShape::Box:
        same = same && SameBits(&static_cast<const BoxCollider&>(c).size.get(), &p.size, sizeof(Vector3));
        break;
      case ColliderShape::Sphere:
        same = same && SameBits(&static_cast<const SphereCollider&>(c).radius.get(), &p.size.x, sizeof(float));
        break;
      case ColliderShape::Capsule: {
        auto& cp = static_cast<const CapsuleCollider&>(c);
        same = same && SameBits(&cp.radius.get(), &p.size.x, sizeof(float)) &&
               SameBits(&cp.height.get(), &p.size.y, sizeof(float));
        break;
      }
    }
    if (same) [[likely]]
      return true;
  }
  if (!(c.center == p.center)) return false;
  switch (p.kind) {
    case ColliderShape::Box:
      return static_cast<const BoxCollider&>(c).size == p.size;
    case ColliderShape::Sphere:
      return static_cast<const SphereCollider&>(c).radius == p.size.x;
    case ColliderShape::Capsule: {
      auto& cp = static_cast<const CapsuleCollider&>(c);
      return cp.radius == p.size.x && cp.height == p.size.y;
    }
  }
  return false;
}

// No transform from t up to its root was written since `clock`.
bool ChainUnchangedSince(const Transform& t, uint64_t clock) {
  for (const Transform* p = &t; p; p = p->parent())
    if (p->changeStamp() > clock) return false;
  return true;
}

}  // namespace

struct ColliderRecord;

// What a standing capsule's move met: every collider its queries could
// hit whose broadphase box reached into the room they search, as it stood.
// The same capsule asking the same move again among the very same
// colliders gets the very same answer from Bullet, so it is not asked again.
struct StandingMove {
  struct Near {
    const ColliderRecord* record;
    uint64_t handle;
    Vector3 position;
    Quaternion rotation;
    Vector3 dims;
    ColliderShape kind;
    bool operator==(const Near&) const = default;
  };
  bool valid = false;
  Vector3 start{}, p1{}, p2{}, motion{};
  float radius = 0;
  CapsuleMoveOptions options;
  CapsuleMove result;
  std::vector<Near> near;
  std::vector<Near> scratch;
};

// One collider as the collision world knows it.
struct ColliderRecord {
  Collider* collider = nullptr;
  size_t index = 0;
  // Its number in the grid of volumes rays walk (see PhysicsWorld::Impl::rays).
  uint32_t raySlot = 0;
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  ColliderShape kind = ColliderShape::Box;
  Vector3 dims{-1, -1, -1};  // world-scaled size the shape was built for
  Vector3 position{};
  Quaternion rotation{};
  bool placed = false;
  bool trigger = false;
  uint64_t joinedStep = 0;
  // What the last full read saw: the collider's fields and the transform
  // clock. Most colliders are scenery that never moves; while neither the
  // fields nor any transform up the chain changed, a read has nothing to do.
  ShapeParams params{};
  uint64_t syncedClock = 0;
  // Whether the collider hangs under a rigid body, as last looked up: good
  // while no collider or body joined or left and no transform up its chain
  // was written (a move or a new parent).
  mutable int8_t hasBody = -1;
  mutable uint64_t hasBodyRegistrations = 0;
  mutable uint64_t hasBodyClock = 0;
  // A capsule's last move that stood still (see Physics::MoveCapsule).
  std::unique_ptr<StandingMove> standing;
};

// Bullet's default pools hold 4096 contact manifolds and as many pair
// algorithms: some 4 MB written through when a world is made, most of the
// memory a level's load touches and, in page faults, a tenth of its time.
// The queries here hold a handful at once and hand them back; past the
// pools Bullet would allocate, which the per-frame allocation count shows.
static btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

// What a ray needs of a volume to tell whether it comes near: the record's
// placement and size as last read, side by side with the others in arrays,
// so that a ray passing dozens of volumes reads a few lines of memory
// instead of a record, its collider and its object for each. Most volumes
// a ray passes are ruled out by a ball round them, kept apart four to a line.
struct RayBound {
  Vector3 position{};
  // The radius round `position` that holds the volume grown by a ray's reach.
  float bound = 0;
};
struct RayVolume {
  Quaternion rotation{};
  Vector3 dims{};
  // The collider's object and transform, for the layer and the objects a
  // ray looks past: a ray gets to them without the record and the collider.
  const SceneObject* object = nullptr;
  const Transform* transform = nullptr;
  ColliderShape kind = ColliderShape::Box;
  bool trigger = false;
  // Read since it was last put in the grid (see PhysicsWorld::Impl::PlaceRays).
  bool pending = false;
  ColliderRecord* record = nullptr;
};

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config{SmallPools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};

  // Nothing here reads the broadphase's list of overlapping pairs (queries
  // walk its trees), so moving a collider need not search the trees for new
  // pairs every time; the pairs would be gathered by a collision pass that
  // never runs.
  // A walker moves a few centimetres a frame, and the broadphase tree takes
  // a volume out and puts it in again whenever it leaves its tree box,
  // which is its own box grown by 5 cm: every frame or two. Grown also by
  // its half size ahead along its last move, the box holds a walker for
  // several frames. Queries test the volumes' own boxes after the tree's.
  Impl() {
    spareRecords.reserve(kSpareRecords);
    broadphase.m_deferedcollide = true;
    broadphase.setVelocityPrediction(1);
  }

  std::vector<std::unique_ptr<ColliderRecord>> records;
  // Records of colliders that left, each made new again in its own room:
  // a wave of soldiers stepping out of hiding adds its colliders again, and
  // that frame should not allocate for each one.
  std::vector<std::unique_ptr<ColliderRecord>> spareRecords;
  std::vector<Rigidbody*> bodies;
  // A moving body's own colliders, found by type checks over its subtree.
  // Reused while the subtree holds the same transforms and components and
  // no collider or body joined or left the world (that also renumbers
  // records, which the list's order follows).
  struct OwnColliders {
    uint64_t registrations = 0;
    std::vector<const void*> layout;
    std::vector<ColliderRecord*> records;
  };
  std::unordered_map<const Rigidbody*, OwnColliders> ownColliders;
  uint64_t registrations = 0;
  // Trigger entries in force: (trigger, other) by handle, sorted. A sorted
  // list rebuilt in place each step, where a hash set would allocate a node
  // for every entry every step.
  std::vector<PairKey> inside;
  // Scratch of one step, kept for its capacity.
  std::vector<PairKey> insideNow;
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> entered;
  // The solid colliders that move (see ReportTriggers), as last gathered,
  // and what they were gathered from: the registrations and the count of
  // changes that could add to them or take from them (a collider's first
  // move, a trigger flag switched, a still collider read again, which it is
  // when anything up its chain was written).
  std::vector<const ColliderRecord*> movingScratch;
  uint64_t movingVersion = 0;
  uint64_t movingGathered = ~0ull, movingGatheredRegistrations = 0;
  std::vector<Rigidbody*> stepBodies;
  std::vector<const void*> layoutScratch;
  std::vector<const Transform*> stackScratch;
  // The colliders a capsule move could meet (see Physics::MoveCapsule).
  std::vector<ColliderRecord*> moveNear;
  // The colliders a sweep without such a list could meet.
  std::vector<ColliderRecord*> sweepNear;
  bool shortcuts = true;
  // Triggers a moved capsule passed through since the last step.
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> swept;
  uint64_t steps = 0;
  std::vector<PhysicsQueryRecord>* queryLog = nullptr;

  // The volumes as rays see them, by their records' raySlot, and the grid
  // that places them across the ground (numbers of records that left are
  // handed to the next ones to join).
  RayGrid rays;
  std::vector<RayBound> rayBounds;
  std::vector<RayVolume> rayVolumes;
  std::vector<uint32_t> freeRaySlots;
  // Volumes read since the grid was last brought up to date. A walker is
  // read several times a frame (its move, the step, its parent's move),
  // and rays are cast a few times a frame: the grid is brought up to date
  // when a ray is cast, once for all the reads before it.
  std::vector<uint32_t> raysPending;
  void NoteForRays(ColliderRecord& r) {
    RayVolume& v = rayVolumes[r.raySlot];
    if (v.pending) return;
    v.pending = true;
    raysPending.push_back(r.raySlot);
  }
  void PlaceRays() {
    for (uint32_t slot : raysPending) {
      RayVolume& v = rayVolumes[slot];
      if (!v.pending) continue;  // left the world since
      v.pending = false;
      PlaceForRays(*v.record);
    }
    raysPending.clear();
  }
  // Copies a record's placement, size and trigger flag as last read to its
  // volume and puts it where it now stands.
  void PlaceForRays(ColliderRecord& r);

  void LogQuery(PhysicsQueryRecord::Kind kind, PhysicsQueryRecord::Filter filter, ColliderShape shape, Vector3 dims,
                Vector3 from, Vector3 to, Quaternion rotation) {
    if (queryLog) queryLog->push_back({kind, filter, shape, dims, from, to, rotation});
  }
  void LogContact(const ColliderRecord& r, PhysicsQueryRecord::Filter filter) {
    if (queryLog)
      LogQuery(PhysicsQueryRecord::Kind::Contact, filter, r.kind, r.dims, r.position, r.position, r.rotation);
  }

  ~Impl() {
    for (auto& r : records) {
      world.removeCollisionObject(&r->object);
      r->collider->body_ = nullptr;
    }
  }

  static ColliderRecord* RecordOf(const btCollisionObject* o) {
    return static_cast<ColliderRecord*>(o->getUserPointer());
  }

  // Rebuilds the shape when the collider's world size changed, and moves
  // the collision object when its placement did.
  // `stillSince`: no transform anywhere was written since every record was
  // last read, so the parent chains need no walk.
  // The common case, nothing to do, is kept small enough to inline into
  // the loops over every record; the read itself is out of line.
  void Sync(ColliderRecord& r, bool stillSince = false) {
    Collider& c = *r.collider;
    if (r.trigger != c.isTrigger) [[unlikely]] {
      r.trigger = c.isTrigger;
      rayVolumes[r.raySlot].trigger = r.trigger;
      ++movingVersion;
      ++triggerFlips;
    }
    if (r.placed && r.shape && (stillSince || ChainUnchangedSince(c.transform(), r.syncedClock)) &&
        SameParams(c, r.params)) [[likely]]
      return;
    Read(r);
  }
  [[gnu::noinline]] void Read(ColliderRecord& r) {
    Collider& c = *r.collider;
    const Transform& t = c.transform();
    r.params = ParamsOf(c);
    r.syncedClock = Transform::changeClock();
    Pose p = WorldPose(t);
    Vector3 s{std::fabs(p.scale.x), std::fabs(p.scale.y), std::fabs(p.scale.z)};
    Vector3 dims;
    switch (c.shape()) {
      case ColliderShape::Box: {
        const Vector3 size = static_cast<BoxCollider&>(c).size;
        dims = {std::fabs(size.x) * s.x, std::fabs(size.y) * s.y, std::fabs(size.z) * s.z};
        break;
      }
      case ColliderShape::Sphere: {
        auto& sp = static_cast<SphereCollider&>(c);
        dims = {std::fabs(sp.radius) * std::max({s.x, s.y, s.z}), 0, 0};
        break;
      }
      case ColliderShape::Capsule: {
        auto& cp = static_cast<CapsuleCollider&>(c);
        float radius = std::fabs(cp.radius) * std::max(s.x, s.z);
        float height = std::max(std::fabs(cp.height) * s.y, 2 * radius);
        dims = {radius, height, 0};
        break;
      }
    }
    bool moved = !r.placed;
    if (!r.shape || dims != r.dims || c.shape() != r.kind) {
      r.kind = c.shape();
      r.dims = dims;
      switch (r.kind) {
        case ColliderShape::Box:
          r.shape = std::make_unique<btBoxShape>(
              btVector3(std::max(dims.x * 0.5f, 1e-4f), std::max(dims.y * 0.5f, 1e-4f), std::max(dims.z * 0.5f, 1e-4f)));
          // A margin thicker than the box would swell it.
          r.shape->setMargin(std::min<btScalar>(0.02, std::max(1e-4f, std::min({dims.x, dims.y, dims.z}) * 0.25f)));
          break;
        case ColliderShape::Sphere:
          r.shape = std::make_unique<btSphereShape>(std::max(dims.x, 1e-4f));
          break;
        case ColliderShape::Capsule:
          r.shape = std::make_unique<btCapsuleShape>(std::max(dims.x, 1e-4f), std::max(dims.y - 2 * dims.x, 0.0f));
          break;
      }
      r.object.setCollisionShape(r.shape.get());
      moved = true;
    }
    Vector3 worldCenter = c.center == Vector3{} ? p.position : p.position + p.rotation * Vector3::Scale(p.scale, c.center);
    if (worldCenter != r.position || !(p.rotation == r.rotation)) {
      moved = true;
      // Placing something before the world has stepped is setting up, not moving.
      if (r.placed && steps > r.joinedStep && !c.moved_) {
        c.moved_ = true;
        ++movingVersion;
      }
    }
    // A still collider read again may have come under a body or out of one.
    if (!c.moved_) ++movingVersion;
    if (moved) {
      r.position = worldCenter;
      r.rotation = p.rotation;
      r.placed = true;
      r.object.setWorldTransform(btTransform(ToBt(p.rotation), ToBt(worldCenter)));
      if (r.object.getBroadphaseHandle()) world.updateSingleAabb(&r.object);
      NoteForRays(r);
    }
  }

  // Placements are read for the colliders at and below every transform
  // written since the last read, so a query costs what moved, not what the
  // world holds. The colliders' own fields (size, radius, centre, trigger
  // flag) are compared for every collider after any of them was written
  // (see ColliderField) and after any collider joined or left.
  void SyncAll() {
    if (batchDepth > 0 && batchSynced) return;
    const std::vector<Transform*>& written = Transform::Written();
    for (size_t i = 0; i < written.size(); ++i) SyncBelow(*written[i]);
    // Reading never writes a transform, so the list is the one just read.
    Transform::ClearWritten();
    const uint64_t writes = ColliderFieldWrites::count();
    if (fieldsReadWrites != writes || fieldsReadRegistrations != registrations) {
      for (auto& r : records) Sync(*r, true);
      fieldsReadWrites = writes;
      fieldsReadRegistrations = registrations;
    }
    if (batchDepth > 0) batchSynced = true;
  }
  void SyncBelow(const Transform& top) {
    std::vector<const Transform*>& stack = syncStack;
    stack.assign(1, &top);
    while (!stack.empty()) {
      const Transform* t = stack.back();
      stack.pop_back();
      if (auto it = byTransform.find(t); it != byTransform.end())
        for (ColliderRecord* r : it->second) Sync(*r);
      for (const Transform* child : t->children()) stack.push_back(child);
    }
  }
  // The records of each collider's transform, to find what a written
  // transform carries. A transform keeps its entry, empty, while its
  // colliders are only disabled; it goes with the last of them.
  std::unordered_map<const Transform*, std::vector<ColliderRecord*>> byTransform;
  std::vector<const Transform*> syncStack;
  // The trigger volumes in the order of `records`, as last gathered, and
  // what they were gathered from: the registrations (a collider joining or
  // leaving also renumbers records) and the count of trigger flags switched.
  // A step and every walker's move look for volumes; most colliders are not.
  std::vector<ColliderRecord*> triggerList;
  uint64_t triggerFlips = 0;
  uint64_t triggersGatheredFlips = ~0ull, triggersGatheredRegistrations = 0;
  const std::vector<ColliderRecord*>& Triggers() {
    if (triggersGatheredFlips != triggerFlips || triggersGatheredRegistrations != registrations) {
      triggerList.clear();
      for (auto& r : records)
        if (r->trigger) triggerList.push_back(r.get());
      triggersGatheredFlips = triggerFlips;
      triggersGatheredRegistrations = registrations;
    }
    return triggerList;
  }
  // Field writes counted and registrations when the fields were last compared.
  uint64_t fieldsReadWrites = ~0ull;
  uint64_t fieldsReadRegistrations = 0;
  int batchDepth = 0;
  bool batchSynced = false;

  // A walker crossing the same volume frame after frame while the clock
  // stands still is one passage.
  void NoteSwept(Collider* trigger, Collider* mover) {
    for (auto& [t, m] : swept)
      if (t == trigger && m == mover) return;
    swept.emplace_back(trigger, mover);
  }

  void ApplyStep(float dt, Vector3 gravity);
  void Depenetrate(Rigidbody& rb);
  void ReportTriggers();
};

// ---- filters shared by the queries ----

namespace {

PhysicsQueryRecord::Filter FilterOf(QueryTriggers triggers) {
  return triggers == QueryTriggers::Ignore ? PhysicsQueryRecord::Filter::Solid : PhysicsQueryRecord::Filter::Everything;
}

bool Passes(const ColliderRecord* r, uint32_t mask, QueryTriggers triggers) {
  if (!r || !r->collider) return false;
  if (r->trigger && triggers == QueryTriggers::Ignore) return false;
  // The layer is read from the object here rather than kept by every read
  // of the collider: only broadphase candidates get this far, and every
  // query has just read the colliders, so it is the layer they would have kept.
  return (Layers::Mask(r->collider->sceneObject().layer()) & mask) != 0;
}

// Objects that never block a query: the mover's own object and its children.
struct Exclude {
  const Transform* root = nullptr;
  bool operator()(const ColliderRecord* r) const { return Excludes(r->collider->transform()); }
  bool Excludes(const Transform& t) const { return root && (&t == root || t.IsChildOf(*root)); }
};

// How far from a volume a ray may pass and still be handed to Bullet's
// narrow test. Bullet's ray cast calls a pass within about a centimetre a
// hit, so a volume grown by this much holds every point it could report.
constexpr float kRayReach = 0.05f;

// v turned by q, or by its inverse; q need not be of unit length (a root
// object's rotation is kept as it was set; Bullet scales it the same way).
Vector3 RotateBy(Quaternion q, Vector3 v) {
  const float len2 = Quaternion::Dot(q, q);
  if (len2 < 1e-12f) return v;
  const Vector3 u{q.x, q.y, q.z};
  const Vector3 uv = Vector3::Cross(u, v);
  return v + (uv * q.w + Vector3::Cross(u, uv)) * (2.0f / len2);
}
Vector3 RotateBack(Quaternion q, Vector3 v) { return RotateBy({-q.x, -q.y, -q.z, q.w}, v); }

// Squared distance between segments [p0, p1] and [q0, q1].
float SegmentSegmentDistance2(Vector3 p0, Vector3 p1, Vector3 q0, Vector3 q1) {
  const Vector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-12f && e <= 1e-12f) return Vector3::Dot(r, r);
  if (a <= 1e-12f) {
    t = Mathf::Clamp01(f / e);
  } else {
    const float c = Vector3::Dot(d1, r);
    if (e <= 1e-12f) {
      s = Mathf::Clamp01(-c / a);
    } else {
      const float b = Vector3::Dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-12f ? Mathf::Clamp01((b * f - c * e) / denom) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = Mathf::Clamp01(-c / a);
      } else if (t > 1) {
        t = 1;
        s = Mathf::Clamp01((b - c) / a);
      }
    }
  }
  const Vector3 gap = (p0 + d1 * s) - (q0 + d2 * t);
  return Vector3::Dot(gap, gap);
}

// How far apart a query volume and a collider must provably be for the
// query to skip Bullet's narrow test of the pair. A sweep meets a volume
// where their gap closes to a millimetre and a contact test reports one
// within a tenth of that; Bullet's float arithmetic is off by far less than
// the two millimetres to spare. (A walker stands a centimetre's skin off
// the ground, so the margin must stay well under that to be of use.)
constexpr float kClear = 0.003f;

// Squared distance from the segment [q0, q1] to the parallelogram
// a + s·e + t·d (s, t in [0, 1]), which may be flat (a segment or a point).
float SegmentParallelogramDistance2(Vector3 q0, Vector3 q1, Vector3 a, Vector3 e, Vector3 d) {
  float best = std::min(std::min(SegmentSegmentDistance2(q0, q1, a, a + e), SegmentSegmentDistance2(q0, q1, a + d, a + e + d)),
                        std::min(SegmentSegmentDistance2(q0, q1, a, a + d), SegmentSegmentDistance2(q0, q1, a + e, a + e + d)));
  const Vector3 n = Vector3::Cross(e, d);
  const float nn = Vector3::Dot(n, n);
  const float ee = Vector3::Dot(e, e), dd = Vector3::Dot(d, d), ed = Vector3::Dot(e, d);
  if (!(nn > 1e-6f * ee * dd) || nn < 1e-20f) return best;  // flat: its edges are all of it
  // Where a point over the parallelogram's plane lies in it.
  auto over = [&](Vector3 x) {
    const Vector3 rx = x - a;
    const float re = Vector3::Dot(rx, e), rd = Vector3::Dot(rx, d);
    const float s = (re * dd - rd * ed) / nn, t = (rd * ee - re * ed) / nn;
    return s >= 0 && s <= 1 && t >= 0 && t <= 1;
  };
  const float h0 = Vector3::Dot(n, q0 - a), h1 = Vector3::Dot(n, q1 - a);
  if (over(q0)) best = std::min(best, h0 * h0 / nn);
  if (over(q1)) best = std::min(best, h1 * h1 / nn);
  if (h0 * h1 <= 0 && h0 != h1 && over(q0 + (q1 - q0) * (h0 / (h0 - h1)))) return 0;
  return best;
}

// The first and cheapest part of SweptClear: the swept capsule's box
// misses the collider's broadphase box, which holds the volume.
bool SweptBoxClear(const ColliderRecord& r, Vector3 a, Vector3 e, Vector3 d, float radius) {
  const btBroadphaseProxy* h = r.object.getBroadphaseHandle();
  if (!h) return false;
  const float pad = radius + kClear;
  const Vector3 lo = Vector3::Min(Vector3::Min(a, a + e), Vector3::Min(a + d, a + e + d)) - Vector3{pad, pad, pad};
  const Vector3 hi = Vector3::Max(Vector3::Max(a, a + e), Vector3::Max(a + d, a + e + d)) + Vector3{pad, pad, pad};
  return lo.x > h->m_aabbMax.x() || hi.x < h->m_aabbMin.x() || lo.y > h->m_aabbMax.y() || hi.y < h->m_aabbMin.y() ||
         lo.z > h->m_aabbMax.z() || hi.z < h->m_aabbMin.z();
}

// Whether a collider's volume stays more than kClear away from a capsule
// (end centres a, a + e, radius `radius`) swept by d, for sure: Bullet's
// cast of the capsule would find no hit on it, and a contact test (d zero)
// no contact. Worked out in the collider's own frame; a box by axes that
// part it from the swept core, round volumes by the distance of their axis.
bool SweptClear(const ColliderRecord& r, Vector3 a, Vector3 e, Vector3 d, float radius) {
  // First the broadphase box: most are plainly apart.
  if (SweptBoxClear(r, a, e, d, radius)) return true;
  a = RotateBack(r.rotation, a - r.position);
  e = RotateBack(r.rotation, e);
  d = RotateBack(r.rotation, d);
  const float need = radius + kClear;
  switch (r.kind) {
    case ColliderShape::Box: {
      const Vector3 h{std::max(r.dims.x * 0.5f, 1e-4f), std::max(r.dims.y * 0.5f, 1e-4f), std::max(r.dims.z * 0.5f, 1e-4f)};
      const Vector3 corner[4] = {a, a + e, a + d, a + e + d};
      // The swept core and the box, projected on u, lie farther apart than `need`.
      auto apart = [&](Vector3 u) {
        const float len2 = Vector3::Dot(u, u);
        if (len2 < 1e-12f) return false;
        float lo = Vector3::Dot(u, corner[0]), hi = lo;
        for (int i = 1; i < 4; ++i) {
          const float p = Vector3::Dot(u, corner[i]);
          lo = std::min(lo, p);
          hi = std::max(hi, p);
        }
        const float w = std::fabs(u.x) * h.x + std::fabs(u.y) * h.y + std::fabs(u.z) * h.z;
        const float gap = std::max(lo - w, -w - hi);
        return gap > 0 && gap * gap > need * need * len2;
      };
      // The box's faces first: the ground under a walker and a wall beside it.
      const Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
      if (apart(axes[1]) || apart(axes[0]) || apart(axes[2]) || apart(Vector3::Cross(e, d))) return true;
      for (const Vector3& x : axes)
        if (apart(Vector3::Cross(e, x)) || apart(Vector3::Cross(d, x))) return true;
      return false;
    }
    case ColliderShape::Sphere: {
      const float reach = std::max(r.dims.x, 1e-4f) + need;
      return SegmentParallelogramDistance2({}, {}, a, e, d) > reach * reach;
    }
    case ColliderShape::Capsule: {
      const float reach = std::max(r.dims.x, 1e-4f) + need;
      const float half = std::max(r.dims.y - 2 * r.dims.x, 0.0f) * 0.5f;
      return SegmentParallelogramDistance2({0, -half, 0}, {0, half, 0}, a, e, d) > reach * reach;
    }
  }
  return false;
}

// The core of a round volume: the segment (a point for a sphere) its
// surface lies `radius` round. False for a box.
bool RoundCore(const ColliderRecord& r, Vector3* p0, Vector3* p1, float* radius) {
  if (r.kind == ColliderShape::Box) return false;
  *radius = std::max(r.dims.x, 1e-4f);
  const float half = r.kind == ColliderShape::Capsule ? std::max(r.dims.y - 2 * r.dims.x, 0.0f) * 0.5f : 0.0f;
  const Vector3 up = RotateBy(r.rotation, {0, half, 0});
  *p0 = r.position - up;
  *p1 = r.position + up;
  return true;
}

// Whether two volumes overlap deeper than kClear for sure, as Bullet holds
// them: its contact test of the two would report a touching point. Round
// volumes by the distance of their cores. A round volume and a box by the
// distance of a few points of the round one's core (its ends, its middle,
// the point nearest the box's centre) from the box's own core, which Bullet
// rounds by the box's margin. Two boxes are left to Bullet.
bool SurelyOverlap(const ColliderRecord& a, const ColliderRecord& b) {
  Vector3 a0, a1, b0, b1;
  float ra = 0, rb = 0;
  const bool aRound = RoundCore(a, &a0, &a1, &ra), bRound = RoundCore(b, &b0, &b1, &rb);
  if (aRound && bRound) {
    const float reach = ra + rb - kClear;
    return reach > 0 && SegmentSegmentDistance2(a0, a1, b0, b1) < reach * reach;
  }
  if (!aRound && !bRound) return false;
  const ColliderRecord& box = aRound ? b : a;
  if (!box.shape) return false;
  const float margin = static_cast<float>(box.shape->getMargin());
  const Vector3 core{box.dims.x * 0.5f - margin, box.dims.y * 0.5f - margin, box.dims.z * 0.5f - margin};
  if (!(core.x >= 0 && core.y >= 0 && core.z >= 0)) return false;
  const float reach = (aRound ? ra : rb) + margin - kClear;
  if (!(reach > 0)) return false;
  const Vector3 p0 = RotateBack(box.rotation, (aRound ? a0 : b0) - box.position);
  const Vector3 p1 = RotateBack(box.rotation, (aRound ? a1 : b1) - box.position);
  auto within = [&](Vector3 q) {
    const float dx = std::max(std::fabs(q.x) - core.x, 0.0f), dy = std::max(std::fabs(q.y) - core.y, 0.0f),
                dz = std::max(std::fabs(q.z) - core.z, 0.0f);
    return dx * dx + dy * dy + dz * dz < reach * reach;
  };
  const Vector3 d = p1 - p0;
  const float dd = Vector3::Dot(d, d);
  const float t = dd > 1e-12f ? Mathf::Clamp01(-Vector3::Dot(p0, d) / dd) : 0.0f;
  return within(p0 + d * t) || within(p0) || within(p1) || within((p0 + p1) * 0.5f);
}

// Whether the segment from `from` to `to` passes within kRayReach of the
// record's volume, as the collision world holds it. A ray crosses the
// broadphase boxes of many volumes it never touches (a sight line across a
// battle passes the boxes round every soldier near it), and Bullet's cast
// against each costs far more than this.
bool SegmentReaches(const ColliderRecord& r, Vector3 from, Vector3 to) {
  const Vector3 a = RotateBack(r.rotation, from - r.position);
  const Vector3 b = RotateBack(r.rotation, to - r.position);
  switch (r.kind) {
    case ColliderShape::Box: {
      // The segment clipped to the box's slabs, grown by the reach.
      const float half[3] = {std::max(r.dims.x * 0.5f, 1e-4f) + kRayReach, std::max(r.dims.y * 0.5f, 1e-4f) + kRayReach,
                             std::max(r.dims.z * 0.5f, 1e-4f) + kRayReach};
      const float start[3] = {a.x, a.y, a.z};
      const float dir[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
      float lo = 0, hi = 1;
      for (int i = 0; i < 3; ++i) {
        if (std::fabs(dir[i]) < 1e-12f) {
          if (std::fabs(start[i]) > half[i]) return false;
          continue;
        }
        float t0 = (-half[i] - start[i]) / dir[i], t1 = (half[i] - start[i]) / dir[i];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return false;
      }
      return true;
    }
    case ColliderShape::Sphere: {
      const float reach = std::max(r.dims.x, 1e-4f) + kRayReach;
      return SegmentSegmentDistance2(a, b, {}, {}) <= reach * reach;
    }
    case ColliderShape::Capsule: {
      const float radius = std::max(r.dims.x, 1e-4f);
      const float half = std::max(r.dims.y - 2 * r.dims.x, 0.0f) * 0.5f;
      const float reach = radius + kRayReach;
      return SegmentSegmentDistance2(a, b, {0, -half, 0}, {0, half, 0}) <= reach * reach;
    }
  }
  return true;
}

// The part of a ray a hit could still come from: up to the nearest hit so far.
bool RayReaches(const ColliderRecord& r, const btVector3& from, const btVector3& to, btScalar upTo) {
  const Vector3 a = FromBt(from);
  return SegmentReaches(r, a, a + (FromBt(to) - a) * static_cast<float>(upTo));
}

struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
  RayFilter(const btVector3& a, const btVector3& b, uint32_t m, QueryTriggers t, Exclude ex = {})
      : ClosestRayResultCallback(a, b), mask(m), triggers(t), exclude(ex) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    ColliderRecord* r = PhysicsWorld::Impl::RecordOf(o);
    // A volume met no nearer than the nearest hit so far cannot be the
    // nearest: Bullet would cast against it only to throw the answer away.
    return Passes(r, mask, triggers) && !exclude(r) && RayReaches(*r, m_rayFromWorld, m_rayToWorld, m_closestHitFraction);
  }
  uint32_t mask;
  QueryTriggers triggers;
  Exclude exclude;
};

struct RayAll : btCollisionWorld::AllHitsRayResultCallback {
  RayAll(const btVector3& a, const btVector3& b, uint32_t m, QueryTriggers t)
      : AllHitsRayResultCallback(a, b), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    ColliderRecord* r = PhysicsWorld::Impl::RecordOf(o);
    return Passes(r, mask, triggers) && RayReaches(*r, m_rayFromWorld, m_rayToWorld, 1);
  }
  uint32_t mask;
  QueryTriggers triggers;
};

// The nearest hit of a sweep that moves into the surface (a shape that
// starts touching a wall may slide away from it).
struct SweepFilter : btCollisionWorld::ConvexResultCallback {
  SweepFilter(Vector3 dir, uint32_t m, QueryTriggers t, Exclude ex) : direction(dir), mask(m), triggers(t), exclude(ex) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    ColliderRecord* r = PhysicsWorld::Impl::RecordOf(o);
    if (!Passes(r, mask, triggers) || exclude(r)) return false;
    if (rising && r->shape) {
      // Wholly below a shape that moves straight up: it only draws away, so
      // the sweep could not meet it (the ground under a walker's step).
      btVector3 lo, hi;
      r->shape->getAabb(o->getWorldTransform(), lo, hi);
      if (hi.y() < lowestY) return false;
    }
    // Out of the swept capsule's reach for sure: Bullet's cast would find no hit.
    if (!(sweepRadius > 0)) return true;
    // A box the sweep is worked out against here costs little more to sweep
    // against than to prove apart.
    if (sweptHere && r->kind == ColliderShape::Box) return !SweptBoxClear(*r, sweepFrom, sweepAxis, sweepBy, sweepRadius);
    return !SweptClear(*r, sweepFrom, sweepAxis, sweepBy, sweepRadius);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& res, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? res.m_hitNormalLocal
                                     : res.m_hitCollisionObject->getWorldTransform().getBasis() * res.m_hitNormalLocal;
    Vector3 normal = FromBt(n);
    if (Vector3::Dot(normal, direction) >= 0) return m_closestHitFraction;
    if (res.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = res.m_hitFraction;
      hitNormal = normal;
      hitPoint = FromBt(res.m_hitPointLocal);
      hit = PhysicsWorld::Impl::RecordOf(res.m_hitCollisionObject);
    }
    return m_closestHitFraction;
  }
  Vector3 direction;
  uint32_t mask;
  QueryTriggers triggers;
  Exclude exclude;
  Vector3 hitNormal{}, hitPoint{};
  ColliderRecord* hit = nullptr;
  // A sweep straight up from a shape whose lowest point is lowestY.
  bool rising = false;
  float lowestY = 0;
  // The sweep: a capsule with end centres sweepFrom and sweepFrom +
  // sweepAxis moved by sweepBy (set by SweepCapsuleShape).
  Vector3 sweepFrom{}, sweepAxis{}, sweepBy{};
  float sweepRadius = 0;
  // Boxes are swept against without Bullet (see SweepCapsuleShape).
  bool sweptHere = false;
};

// Every trigger a sweep passes.
struct TriggerSweep : btCollisionWorld::ConvexResultCallback {
  explicit TriggerSweep(Exclude ex) : exclude(ex) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    ColliderRecord* r = PhysicsWorld::Impl::RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return r && r->collider && r->trigger && !exclude(r);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& res, bool) override {
    found.push_back(PhysicsWorld::Impl::RecordOf(res.m_hitCollisionObject));
    return m_closestHitFraction;
  }
  Exclude exclude;
  std::vector<ColliderRecord*> found;
};

struct ContactHit {
  ColliderRecord* record;
  Vector3 normal;
  float depth;
};

// The hits of the contact test running now. Contact tests never nest (no
// game code runs inside one), so one list serves them all and keeps its
// capacity: a steady step allocates nothing for them.
std::vector<ContactHit>& ContactScratch() {
  static std::vector<ContactHit> hits;
  return hits;
}

// Penetrations of a query object: for each other record, the deepest
// contact as a push (direction and depth) that moves the query object out.
// The filter is a template argument so that asking it costs no call
// through a std::function and building it no allocation.
template <class Accept>
struct ContactCollect : btCollisionWorld::ContactResultCallback {
  ContactCollect(const btCollisionObject* self, Accept accept)
      : hits(ContactScratch()), self_(self), accept_(std::move(accept)) {
    hits.clear();
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o == self_) return false;
    return accept_(PhysicsWorld::Impl::RecordOf(o));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (cp.getDistance() > 1e-4) return 0;
    bool selfIsA = a->getCollisionObject() == self_;
    const btCollisionObject* other = selfIsA ? b->getCollisionObject() : a->getCollisionObject();
    ColliderRecord* r = PhysicsWorld::Impl::RecordOf(other);
    if (!r) return 0;
    // m_normalWorldOnB points from B towards A.
    Vector3 n = FromBt(cp.m_normalWorldOnB);
    if (!selfIsA) n = -n;
    float depth = static_cast<float>(-cp.getDistance());
    auto it = std::find_if(hits.begin(), hits.end(), [&](const ContactHit& h) { return h.record == r; });
    if (it == hits.end()) hits.push_back({r, n, depth});
    else if (depth > it->depth) *it = {r, n, depth};
    return 0;
  }
  std::vector<ContactHit>& hits;

 private:
  const btCollisionObject* self_;
  Accept accept_;
};

// A trigger volume's contact test. A mover plainly deep inside the volume
// is counted as touching it without Bullet's narrow test: a soldier
// standing in a waypoint's volume is asked about every step, and only the
// fact of the touch is read. The rest go to Bullet as before, and the hits
// keep the order of Bullet's walk of its broadphase either way.
template <class Collect>
struct TriggerContacts : btCollisionWorld::ContactResultCallback {
  TriggerContacts(Collect& collect, const ColliderRecord& trigger, bool shortcuts)
      : collect_(collect), trigger_(trigger), shortcuts_(shortcuts) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!collect_.needsCollision(proxy)) return false;
    if (!shortcuts_) return true;
    ColliderRecord* o = PhysicsWorld::Impl::RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (!o) return true;
    if (!SurelyOverlap(trigger_, *o)) {
      // A soldier plainly outside the volume: Bullet's test would find no touch.
      Vector3 p0, p1;
      float radius = 0;
      return !(RoundCore(*o, &p0, &p1, &radius) && SweptClear(trigger_, p0, p1 - p0, {}, radius));
    }
    auto& hits = collect_.hits;
    if (std::none_of(hits.begin(), hits.end(), [o](const ContactHit& h) { return h.record == o; }))
      hits.push_back({o, {}, kClear});
    return false;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int partA, int indexA,
                           const btCollisionObjectWrapper* b, int partB, int indexB) override {
    return collect_.addSingleResult(cp, a, partA, indexA, b, partB, indexB);
  }

 private:
  Collect& collect_;
  const ColliderRecord& trigger_;
  bool shortcuts_;
};

// Calls visit(record, proxy) for every collider whose broadphase tree box
// meets [lo, hi] (the tree's boxes hold the proxies' own with room to spare).
template <class Visit>
void ForEachInBox(btBroadphaseInterface& broadphase, const btVector3& lo, const btVector3& hi, Visit visit) {
  struct Callback : btBroadphaseAabbCallback {
    explicit Callback(Visit& v) : visit(v) {}
    bool process(const btBroadphaseProxy* proxy) override {
      visit(PhysicsWorld::Impl::RecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)), *proxy);
      return true;
    }
    Visit& visit;
  } callback(visit);
  broadphase.aabbTest(lo, hi, callback);
}

RaycastHit MakeHit(ColliderRecord* r, Vector3 point, Vector3 normal, float distance) {
  RaycastHit h;
  h.point = point;
  h.normal = normal.Normalized();
  h.distance = distance;
  h.collider = r ? r->collider : nullptr;
  return h;
}

}  // namespace

void PhysicsWorld::Impl::PlaceForRays(ColliderRecord& r) {
  RayVolume& v = rayVolumes[r.raySlot];
  RayBound& b = rayBounds[r.raySlot];
  b.position = r.position;
  v.rotation = r.rotation;
  v.dims = r.dims;
  v.kind = r.kind;
  v.trigger = r.trigger;
  v.record = &r;
  // The box across the world that holds the volume grown by a ray's reach.
  Vector3 extent;
  switch (r.kind) {
    case ColliderShape::Box: {
      const Vector3 h{std::max(r.dims.x * 0.5f, 1e-4f) + kRayReach, std::max(r.dims.y * 0.5f, 1e-4f) + kRayReach,
                      std::max(r.dims.z * 0.5f, 1e-4f) + kRayReach};
      const Vector3 ax = RotateBy(r.rotation, {h.x, 0, 0}), ay = RotateBy(r.rotation, {0, h.y, 0}),
                    az = RotateBy(r.rotation, {0, 0, h.z});
      extent = {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x), std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
                std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
      b.bound = h.Magnitude();
      break;
    }
    case ColliderShape::Sphere: {
      const float radius = std::max(r.dims.x, 1e-4f) + kRayReach;
      extent = {radius, radius, radius};
      b.bound = radius;
      break;
    }
    case ColliderShape::Capsule: {
      const float radius = std::max(r.dims.x, 1e-4f) + kRayReach;
      const float half = std::max(r.dims.y - 2 * r.dims.x, 0.0f) * 0.5f;
      // A soldier only ever turns about the vertical, which leaves the
      // axis as it is (as the turn would work it out, to the bit).
      const Vector3 up = r.rotation.x == 0 && r.rotation.z == 0 ? Vector3{0, half, 0} : RotateBy(r.rotation, {0, half, 0});
      extent = {std::fabs(up.x) + radius, std::fabs(up.y) + radius, std::fabs(up.z) + radius};
      b.bound = half + radius;
      break;
    }
  }
  // Rounding of the turns above is far below a millimetre; the bound is
  // only ever used to rule a volume out.
  b.bound = b.bound * 1.001f + 1e-3f;
  extent = extent * 1.001f + Vector3{1e-3f, 1e-3f, 1e-3f};
  rays.Place(r.raySlot, r.position - extent, r.position + extent);
}

// ---- RaycastHit ----

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

// ---- Collider ----

Rigidbody* Collider::attachedRigidbody() const {
  Rigidbody* rb = sceneObject().GetComponentInParent<Rigidbody>();
  return rb;
}

Vector3 Collider::WorldCenter() const {
  Pose p = WorldPose(transform());
  return p.position + p.rotation * Vector3::Scale(p.scale, center);
}

void Collider::Reflect(Reflector<Collider>& r) {
  r.Field("isTrigger", &Collider::isTrigger);
  r.Field("center", &Collider::center);
}

void Collider::onEnable() {
  if (PhysicsWorld* w = CurrentPhysics()) w->AddCollider(this);
}

void Collider::onDisable() {
  if (PhysicsWorld* w = ExistingPhysics()) w->RemoveCollider(this);
}

void Collider::onDestroy() {
  if (PhysicsWorld* w = ExistingPhysics()) w->RemoveCollider(this);
}

void BoxCollider::Reflect(Reflector<BoxCollider>& r) {
  r.Base<Collider>();
  r.Field("size", &BoxCollider::size);
}

void SphereCollider::Reflect(Reflector<SphereCollider>& r) {
  r.Base<Collider>();
  r.Field("radius", &SphereCollider::radius);
}

void CapsuleCollider::Reflect(Reflector<CapsuleCollider>& r) {
  r.Base<Collider>();
  r.Field("radius", &CapsuleCollider::radius);
  r.Field("height", &CapsuleCollider::height);
}

void CapsuleCollider::WorldSegment(Vector3* bottom, Vector3* top, float* worldRadius) const {
  Segment& k = segment_;
  if (!k.known || k.radius != radius || k.height != height || !(k.center == center) ||
      !ChainUnchangedSince(transform(), k.clock)) {
    k.clock = Transform::changeClock();
    k.radius = radius;
    k.height = height;
    k.center = center;
    Pose p = WorldPose(transform());
    Vector3 s{std::fabs(p.scale.x), std::fabs(p.scale.y), std::fabs(p.scale.z)};
    float r = std::fabs(radius) * std::max(s.x, s.z);
    float h = std::max(std::fabs(height) * s.y, 2 * r);
    Vector3 c = p.position + p.rotation * Vector3::Scale(p.scale, center);
    Vector3 up = p.rotation * Vector3::Up();
    float half = h * 0.5f - r;
    k.bottom = c - up * half;
    k.top = c + up * half;
    k.worldRadius = r;
    k.known = true;
  }
  if (bottom) *bottom = k.bottom;
  if (top) *top = k.top;
  if (worldRadius) *worldRadius = k.worldRadius;
}

FL_REGISTER_COMPONENT(Collider)
FL_REGISTER_COMPONENT(BoxCollider)
FL_REGISTER_COMPONENT(SphereCollider)
FL_REGISTER_COMPONENT(CapsuleCollider)

// ---- Rigidbody ----

void Rigidbody::MovePosition(Vector3 position) {
  movePosition_ = position;
  hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
  moveRotation_ = rotation.Normalized();
  hasMoveRotation_ = true;
}

void Rigidbody::AddForce(Vector3 force) {
  if (!isKinematic) force_ += force;
}

void Rigidbody::AddImpulse(Vector3 impulse) {
  if (!isKinematic && mass > 0) velocity += impulse / mass;
}

Vector3 Rigidbody::position() const { return transform().position(); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::Reflect(Reflector<Rigidbody>& r) {
  r.Field("mass", &Rigidbody::mass);
  r.Field("drag", &Rigidbody::drag);
  r.Field("useGravity", &Rigidbody::useGravity);
  r.Field("isKinematic", &Rigidbody::isKinematic);
  r.Field("velocity", &Rigidbody::velocity);
}

void Rigidbody::onEnable() {
  if (PhysicsWorld* w = CurrentPhysics()) w->AddRigidbody(this);
}

void Rigidbody::onDisable() {
  if (PhysicsWorld* w = ExistingPhysics()) w->RemoveRigidbody(this);
  hasMovePosition_ = hasMoveRotation_ = false;
  force_ = {};
}

FL_REGISTER_COMPONENT(Rigidbody)

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

size_t PhysicsWorld::colliderCount() const { return impl_->records.size(); }

void PhysicsWorld::SetQueryLog(std::vector<PhysicsQueryRecord>* log) { impl_->queryLog = log; }
void PhysicsWorld::SetQueryShortcuts(bool on) { impl_->shortcuts = on; }

std::vector<PhysicsColliderState> PhysicsWorld::ColliderStates() const {
  std::vector<PhysicsColliderState> out;
  for (const auto& r : impl_->records)
    out.push_back({r->kind, r->dims, r->position, r->rotation, r->trigger,
                   r->collider->moved_ || r->collider->attachedRigidbody() != nullptr});
  return out;
}
uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }

void PhysicsWorld::AddCollider(Collider* c) {
  if (c->body_) return;
  impl_->registrations++;
  std::unique_ptr<ColliderRecord> rec;
  if (impl_->spareRecords.empty()) {
    rec = std::make_unique<ColliderRecord>();
  } else {
    rec = std::move(impl_->spareRecords.back());
    impl_->spareRecords.pop_back();
  }
  rec->collider = c;
  rec->index = impl_->records.size();
  rec->object.setUserPointer(rec.get());
  rec->joinedStep = impl_->steps;
  if (impl_->freeRaySlots.empty()) {
    rec->raySlot = static_cast<uint32_t>(impl_->rayVolumes.size());
    impl_->rayVolumes.emplace_back();
    impl_->rayBounds.emplace_back();
  } else {
    rec->raySlot = impl_->freeRaySlots.back();
    impl_->freeRaySlots.pop_back();
  }
  impl_->rayVolumes[rec->raySlot] = RayVolume{};
  impl_->rayVolumes[rec->raySlot].record = rec.get();
  impl_->rayVolumes[rec->raySlot].object = &c->sceneObject();
  impl_->rayVolumes[rec->raySlot].transform = &c->transform();
  c->body_ = rec.get();
  impl_->byTransform[&c->transform()].push_back(rec.get());
  impl_->Sync(*rec);
  impl_->world.addCollisionObject(&rec->object);
  impl_->records.push_back(std::move(rec));
}

void PhysicsWorld::RemoveCollider(Collider* c) {
  auto* rec = static_cast<ColliderRecord*>(c->body_);
  auto entry = impl_->byTransform.find(&c->transform());
  if (entry != impl_->byTransform.end()) {
    if (rec) std::erase(entry->second, rec);
    if (entry->second.empty() && c->IsDestroyPending()) impl_->byTransform.erase(entry);
  }
  if (!rec) return;
  impl_->registrations++;
  c->body_ = nullptr;
  impl_->world.removeCollisionObject(&rec->object);
  impl_->rays.Remove(rec->raySlot);
  impl_->rayVolumes[rec->raySlot] = RayVolume{};
  impl_->freeRaySlots.push_back(rec->raySlot);
  // Entries with this collider end; being enabled again is a new entry.
  uint64_t key = HandleKey(c);
  std::erase_if(impl_->inside, [key](const PairKey& k) { return k.a == key || k.b == key; });
  size_t i = rec->index;
  auto& v = impl_->records;
  if (i + 1 != v.size()) {
    std::swap(v[i], v.back());
    v[i]->index = i;
  }
  std::unique_ptr<ColliderRecord> gone = std::move(v.back());
  v.pop_back();
  // Kept as a new record would start (its shape and caches go now), up to a
  // fight's worth.
  if (impl_->spareRecords.size() >= kSpareRecords) return;
  gone->~ColliderRecord();
  new (gone.get()) ColliderRecord();
  impl_->spareRecords.push_back(std::move(gone));
}

void PhysicsWorld::AddRigidbody(Rigidbody* rb) {
  impl_->registrations++;
  if (std::find(impl_->bodies.begin(), impl_->bodies.end(), rb) == impl_->bodies.end()) impl_->bodies.push_back(rb);
}

void PhysicsWorld::RemoveRigidbody(Rigidbody* rb) {
  impl_->registrations++;
  impl_->ownColliders.erase(rb);
  std::erase(impl_->bodies, rb);
}

void PhysicsWorld::SceneLoaded() { impl_->PlaceRays(); }

void PhysicsWorld::FixedStep(float dt) {
  impl_->SyncAll();
  impl_->ApplyStep(dt, gravity);
  impl_->ReportTriggers();
  impl_->steps++;
}

void PhysicsWorld::Impl::ApplyStep(float dt, Vector3 g) {
  // Copied: nothing here runs game code, but a body may be removed by a
  // transform write reaching a destroyed object in the future.
  std::vector<Rigidbody*>& list = stepBodies;
  list.assign(bodies.begin(), bodies.end());
  for (Rigidbody* rb : list) {
    Transform& t = rb->transform();
    bool moved = false;
    if (!rb->isKinematic) {
      if (rb->useGravity) rb->velocity += g * dt;
      if (rb->mass > 0) rb->velocity += rb->force_ / rb->mass * dt;
      if (rb->drag > 0) rb->velocity *= std::max(0.0f, 1.0f - rb->drag * dt);
    }
    rb->force_ = {};
    if (rb->hasMovePosition_) {
      t.SetPosition(rb->movePosition_);
      moved = true;
    } else if (!rb->isKinematic && rb->velocity.SqrMagnitude() > 0) {
      t.SetPosition(t.position() + rb->velocity * dt);
      moved = true;
    }
    if (rb->hasMoveRotation_) {
      t.SetRotation(rb->moveRotation_);
      moved = true;
    }
    rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
    if (moved && !rb->isKinematic) Depenetrate(*rb);
  }
  if (!list.empty()) SyncAll();
}

// Pushes a moving body out of the solid colliders it ran into and takes
// away the part of its velocity that pointed into them.
void PhysicsWorld::Impl::Depenetrate(Rigidbody& rb) {
  // The body's own colliders: registered ones on its object and below it,
  // short of objects that carry a rigid body of their own (those colliders
  // belong to that body). Taken from the body's subtree rather than by
  // asking every collider in the world for its body; kept in the world's
  // order so ties between equal pushes resolve as they always have.
  std::vector<const void*>& layout = layoutScratch;
  std::vector<const Transform*>& stack = stackScratch;
  layout.clear();
  stack.assign(1, &rb.transform());
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    layout.push_back(t);
    for (const auto& comp : t->sceneObject().Components()) layout.push_back(comp.get());
    layout.push_back(nullptr);
    for (const Transform* child : t->children()) stack.push_back(child);
  }
  OwnColliders& cache = ownColliders[&rb];
  if (cache.registrations != registrations || cache.layout != layout) {
    cache.registrations = registrations;
    cache.layout.assign(layout.begin(), layout.end());
    std::vector<ColliderRecord*>& own = cache.records;
    own.clear();
    if (rb.sceneObject().GetComponent<Rigidbody>() == &rb) {
      stack.assign(1, &rb.transform());
      while (!stack.empty()) {
        const Transform* t = stack.back();
        stack.pop_back();
        const SceneObject& obj = t->sceneObject();
        if (t != &rb.transform() && obj.GetComponent<Rigidbody>()) continue;
        for (const auto& comp : obj.Components())
          if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->body_)
            own.push_back(static_cast<ColliderRecord*>(c->body_));
        for (const Transform* child : t->children()) stack.push_back(child);
      }
      std::sort(own.begin(), own.end(),
                [](const ColliderRecord* a, const ColliderRecord* b) { return a->index < b->index; });
    }
  }
  // Nothing in here changes the list: no game code runs and no collider
  // joins or leaves.
  const std::vector<ColliderRecord*>& own = cache.records;
  // A body without colliders of its own has nothing to push out.
  if (own.empty()) return;
  for (int iter = 0; iter < 4; ++iter) {
    Vector3 bestPush{};
    float bestDepth = 0;
    for (ColliderRecord* r : own) {
      if (r->trigger) continue;
      Sync(*r);
      ContactCollect cc(&r->object, [&rb](const ColliderRecord* o) {
        return o && !o->trigger && o->collider->attachedRigidbody() != &rb;
      });
      LogContact(*r, PhysicsQueryRecord::Filter::Solid);
      world.contactTest(&r->object, cc);
      for (auto& h : cc.hits)
        if (h.depth > bestDepth) {
          bestDepth = h.depth;
          bestPush = h.normal;
        }
    }
    if (bestDepth <= 1e-4f) return;
    Transform& t = rb.transform();
    t.SetPosition(t.position() + bestPush * bestDepth);
    float into = Vector3::Dot(rb.velocity, bestPush);
    if (into < 0) rb.velocity -= bestPush * into;
  }
}

void PhysicsWorld::Impl::ReportTriggers() {
  std::vector<PairKey>& now = insideNow;
  now.clear();
  entered.clear();
  // Whether a collider hangs under a rigid body, kept on its record from
  // step to step (see ColliderRecord): still scenery is asked once, not
  // every step.
  // Every record has just been read in (at the start of the step and after
  // the bodies moved; inside a query batch the reads may have been put
  // off), and a write anywhere up a record's chain has it read again, so a
  // record not read since its answer was kept stands under the same parents
  // as it did then: no walk up the chain is needed to know.
  auto hasBody = [this](const ColliderRecord* o) {
    if (o->hasBody < 0 || o->hasBodyRegistrations != registrations || o->syncedClock > o->hasBodyClock ||
        (batchDepth > 0 && !ChainUnchangedSince(o->collider->transform(), o->hasBodyClock))) {
      o->hasBody = o->collider->attachedRigidbody() ? 1 : 0;
      o->hasBodyRegistrations = registrations;
      o->hasBodyClock = Transform::changeClock();
    }
    return o->hasBody == 1;
  };
  // A still volume meets only what moves, so it needs a contact test only
  // where a moving solid's box overlaps its own: most steps, in most
  // volumes, nothing is near. The boxes are the broadphase's, which hold
  // every shape with room to spare, so no entry is missed.
  std::vector<const ColliderRecord*>& moving = movingScratch;
  if (batchDepth > 0 || movingGathered != movingVersion || movingGatheredRegistrations != registrations) {
    moving.clear();
    for (auto& r : records)
      if (!r->trigger && r->object.getBroadphaseHandle() && (r->collider->moved_ || hasBody(r.get())))
        moving.push_back(r.get());
    movingGathered = movingVersion;
    movingGatheredRegistrations = registrations;
  }
  auto nearMoving = [&moving](const ColliderRecord& trig) {
    const btBroadphaseProxy* a = trig.object.getBroadphaseHandle();
    if (!a) return true;  // let the contact test decide
    for (const ColliderRecord* o : moving) {
      const btBroadphaseProxy* b = o->object.getBroadphaseHandle();
      if (TestAabbAgainstAabb2(a->m_aabbMin, a->m_aabbMax, b->m_aabbMin, b->m_aabbMax)) return true;
    }
    return false;
  };
  for (ColliderRecord* trig : Triggers()) {
    bool trigMoves = trig->collider->moved_ || hasBody(trig);
    if (!trigMoves && !nearMoving(*trig)) continue;
    ContactCollect cc(&trig->object, [trig, trigMoves, &hasBody](const ColliderRecord* o) {
      if (!o || o->trigger || &o->collider->sceneObject() == &trig->collider->sceneObject()) return false;
      return trigMoves || o->collider->moved_ || hasBody(o);
    });
    LogContact(*trig, PhysicsQueryRecord::Filter::Moving);
    TriggerContacts<decltype(cc)> tc(cc, *trig, shortcuts);
    world.contactTest(&trig->object, tc);
    for (auto& h : cc.hits) {
      // One record per collider and one hit per record: no pair twice.
      PairKey k{HandleKey(trig->collider), HandleKey(h.record->collider)};
      now.push_back(k);
      if (!Holds(inside, k)) entered.emplace_back(trig->collider, h.record->collider);
    }
  }
  std::sort(now.begin(), now.end());
  // Passed through between steps without being inside at the step.
  for (auto& pair : swept) {
    // Named references, not a structured binding: the lambda below captures
    // them, which not every compiler the game is built with accepts.
    auto& trig = pair.first;
    auto& other = pair.second;
    if (!trig || !other) continue;
    PairKey k{HandleKey(trig.get()), HandleKey(other.get())};
    if (Holds(now, k) || Holds(inside, k)) continue;
    bool dup = std::any_of(entered.begin(), entered.end(),
                           [&](const auto& e) { return e.first == trig && e.second == other; });
    if (!dup) entered.emplace_back(trig, other);
  }
  swept.clear();
  std::swap(inside, now);

  // Game code runs from here on and may disable or destroy colliders.
  auto deliver = [](Collider& at, Collider& other) {
    SceneObject& obj = at.sceneObject();
    obj.DispatchTriggerEnter(other);
    if (Rigidbody* rb = at.attachedRigidbody(); rb && &rb->sceneObject() != &obj)
      rb->sceneObject().DispatchTriggerEnter(other);
  };
  for (auto& [trig, other] : entered) {
    if (!trig || !other) continue;
    deliver(*trig, *other);
    if (!trig || !other) continue;
    deliver(*other, *trig);
  }
}

// ---- queries ----

Physics::QueryBatch::QueryBatch() {
  if (PhysicsWorld* w = ExistingPhysics()) {
    auto& impl = w->impl();
    if (impl.batchDepth++ == 0) impl.batchSynced = false;
  }
}

Physics::QueryBatch::~QueryBatch() {
  if (PhysicsWorld* w = ExistingPhysics()) {
    auto& impl = w->impl();
    if (impl.batchDepth > 0) --impl.batchDepth;
  }
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* w = ExistingPhysics()) w->impl().SyncAll();
}

namespace {

// What every ray query starts with: the world, its transforms read in, the
// segment (the direction normalised, the length held to what Bullet
// handles) and the query logged for the floor benchmark. Empty when there is
// nothing to cast: no world, no direction or no length.
struct RaySegment {
  PhysicsWorld::Impl& impl;
  float len;
  btVector3 from, to;
};

std::optional<RaySegment> BeginRay(PhysicsQueryRecord::Kind kind, Vector3 origin, Vector3 direction, float maxDistance,
                                   QueryTriggers triggers) {
  PhysicsWorld* w = CurrentPhysics();
  Vector3 dir = direction.Normalized();
  if (!w || dir.SqrMagnitude() == 0 || !(maxDistance > 0)) return std::nullopt;
  auto& impl = w->impl();
  impl.SyncAll();
  float len = std::min(maxDistance, 1e6f);
  const Vector3 end = origin + dir * len;
  impl.LogQuery(kind, FilterOf(triggers), ColliderShape::Sphere, {}, origin, end, {});
  return RaySegment{impl, len, ToBt(origin), ToBt(end)};
}

bool ClosestRay(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit, uint32_t layerMask,
                QueryTriggers triggers, Exclude exclude) {
  auto ray = BeginRay(PhysicsQueryRecord::Kind::Ray, origin, direction, maxDistance, triggers);
  if (!ray) return false;
  RayFilter cb(ray->from, ray->to, layerMask, triggers, exclude);
  ray->impl.world.rayTest(ray->from, ray->to, cb);
  if (!cb.hasHit()) return false;
  if (hit)
    *hit = MakeHit(PhysicsWorld::Impl::RecordOf(cb.m_collisionObject), FromBt(cb.m_hitPointWorld),
                   FromBt(cb.m_hitNormalWorld), static_cast<float>(cb.m_closestHitFraction) * ray->len);
  return true;
}

// Where the segment a + t·d (t in [0, 1]) first meets a volume centred on
// the origin of its own frame, grown by `grow` (shrunk when negative): t, 0
// when a is already inside, or -1 when it never does. A grown box keeps its
// corners sharp, so it holds the rounded one; a shrunk one lies inside it.
float SphereEntry(Vector3 a, Vector3 d, float radius) {
  if (radius <= 0) return -1;
  const float c = Vector3::Dot(a, a) - radius * radius;
  if (c <= 0) return 0;
  const float dd = Vector3::Dot(d, d), ad = Vector3::Dot(a, d);
  if (dd < 1e-12f || ad >= 0) return -1;
  const float disc = ad * ad - dd * c;
  if (disc < 0) return -1;
  const float t = (-ad - std::sqrt(disc)) / dd;
  return t <= 1 ? std::max(t, 0.0f) : -1;
}

float VolumeEntry(ColliderShape kind, Vector3 dims, Vector3 a, Vector3 d, float grow) {
  switch (kind) {
    case ColliderShape::Box: {
      const float half[3] = {std::max(dims.x * 0.5f, 1e-4f) + grow, std::max(dims.y * 0.5f, 1e-4f) + grow,
                             std::max(dims.z * 0.5f, 1e-4f) + grow};
      const float start[3] = {a.x, a.y, a.z};
      const float dir[3] = {d.x, d.y, d.z};
      float lo = 0, hi = 1;
      for (int i = 0; i < 3; ++i) {
        if (half[i] <= 0) return -1;
        if (std::fabs(dir[i]) < 1e-12f) {
          if (std::fabs(start[i]) > half[i]) return -1;
          continue;
        }
        float t0 = (-half[i] - start[i]) / dir[i], t1 = (half[i] - start[i]) / dir[i];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        if (lo > hi) return -1;
      }
      return lo;
    }
    case ColliderShape::Sphere:
      return SphereEntry(a, d, std::max(dims.x, 1e-4f) + grow);
    case ColliderShape::Capsule: {
      const float radius = std::max(dims.x, 1e-4f) + grow;
      const float half = std::max(dims.y - 2 * dims.x, 0.0f) * 0.5f;
      if (radius <= 0) return -1;
      // Inside: within the radius of the axis segment.
      const float ay = Mathf::Clamp(a.y, -half, half);
      const Vector3 off{a.x, a.y - ay, a.z};
      if (Vector3::Dot(off, off) <= radius * radius) return 0;
      float best = -1;
      auto take = [&best](float t) {
        if (t >= 0 && (best < 0 || t < best)) best = t;
      };
      take(SphereEntry(a - Vector3{0, half, 0}, d, radius));
      take(SphereEntry(a + Vector3{0, half, 0}, d, radius));
      // The side: the infinite cylinder, where it lies between the caps.
      const float qa = d.x * d.x + d.z * d.z, qb = a.x * d.x + a.z * d.z, qc = a.x * a.x + a.z * a.z - radius * radius;
      if (qa > 1e-12f) {
        const float disc = qb * qb - qa * qc;
        if (disc >= 0) {
          const float t = (-qb - std::sqrt(disc)) / qa;
          if (t >= 0 && t <= 1 && std::fabs(a.y + d.y * t) <= half) take(t);
        }
      }
      return best;
    }
  }
  return -1;
}

// Whether Bullet's ray of the world would look at a collider at all: its
// broadphase hands over only those whose box in its tree the ray crosses,
// by its own test with its own numbers. (A box just under a ray can be hit
// by the narrow test alone, which is looser than the box by a hair.)
struct TreeRay {
  TreeRay(const btVector3& from, const btVector3& to) : from_(from) {
    btVector3 dir = to - from;
    dir.normalize();
    for (int i = 0; i < 3; ++i) {
      inverse_[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      signs_[i] = inverse_[i] < 0 ? 1 : 0;
    }
    lambdaMax_ = dir.dot(to - from);
  }
  bool Crosses(const btCollisionObject& o) const {
    const auto* proxy = static_cast<const btDbvtProxy*>(o.getBroadphaseHandle());
    if (!proxy || !proxy->leaf) return false;
    const btVector3 bounds[2] = {proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs()};
    btScalar tmin = 1;
    return btRayAabb2(from_, inverse_, signs_, bounds, tmin, 0, lambdaMax_);
  }

 private:
  btVector3 from_, inverse_;
  unsigned int signs_[3];
  btScalar lambdaMax_;
};

// The collider a closest-hit ray meets first, worked out without Bullet's
// cast where the answer is beyond doubt. Every volume the ray comes near
// gets a span of where Bullet's cast could place its hit: from the entry
// into the volume grown by kRayReach (Bullet places a hit no earlier)
// to the entry into the volume shrunk by as much (a ray that gets that far
// in is a hit, placed no later). One volume whose span ends before every
// other's begins is the answer. Where a ray starts in or near a volume or
// grazes one ahead of that, or spans overlap, Bullet's narrow test settles
// it among the few that could come first (see Resolve).
// The answer does not hang on the order the volumes come in.
struct FirstVolume {
  // What the ray came near: a volume it gets into when grown, and from
  // what fraction along it.
  struct Near {
    ColliderRecord* record;
    float earliest;
  };
  FirstVolume(Vector3 a, Vector3 b, uint32_t m, QueryTriggers t, Exclude ex, std::vector<Near>& n)
      : mask(m), triggers(t), exclude(ex), from(a), to(b), near(n) {
    near.clear();
  }
  void Consider(const RayBound& b, const RayVolume& v) {
    // Plainly clear of the ray: the segment passes farther from the
    // volume's centre than its bound.
    const Vector3 seg = to - from, off = b.position - from;
    const float ss = Vector3::Dot(seg, seg);
    const float along = ss > 0 ? Mathf::Clamp01(Vector3::Dot(off, seg) / ss) : 0.0f;
    const Vector3 gap = off - seg * along;
    if (Vector3::Dot(gap, gap) > b.bound * b.bound) return;
    if (v.trigger && triggers == QueryTriggers::Ignore) return;
    const Vector3 a = RotateBack(v.rotation, from - b.position);
    const Vector3 d = RotateBack(v.rotation, to - b.position) - a;
    const float earliest = VolumeEntry(v.kind, v.dims, a, d, kRayReach);
    if (earliest < 0) return;  // out of reach: never a hit
    // As Passes and Exclude ask (the trigger flag is asked above).
    if ((Layers::Mask(v.object->layer()) & mask) == 0 || exclude.Excludes(*v.transform)) return;
    ColliderRecord* r = v.record;
    near.push_back({r, earliest});
    // Starting in or near it, or only grazing it: maybe a hit, no earlier
    // than `earliest`.
    const float latest = earliest > 0 ? VolumeEntry(v.kind, v.dims, a, d, -kRayReach) : -1;
    if (latest >= 0 && (!best || latest < bestLatest)) {
      if (best) earliestOfRest = std::min(earliestOfRest, bestEarliest);
      best = r;
      bestEarliest = earliest;
      bestLatest = latest;
    } else {
      earliestOfRest = std::min(earliestOfRest, earliest);
      maybe |= latest < 0;
    }
  }
  // Nothing not considered yet could come into a ray before `t` (a
  // fraction along it), and the best so far is in before that: the rest
  // cannot change the answer.
  bool DecidedBefore(float t) const { return best && bestLatest < t; }
  // Settled: `best` (null for none) is the collider Bullet's ray would report.
  bool Settled() const { return best ? bestLatest < earliestOfRest : !maybe; }
  // Where it is not: Bullet's narrow test of each volume that could come
  // in before the best one is sure to and that Bullet's ray would look at,
  // the nearest hit taking it, as Bullet's ray of the world would. False
  // when two are hit at the very same fraction: which Bullet names then
  // hangs on the order of its own walk, and the caller asks it.
  bool Resolve(ColliderRecord** out) const {
    const float upTo = best ? bestLatest : 2;
    btTransform rayFrom = btTransform::getIdentity(), rayTo = btTransform::getIdentity();
    rayFrom.setOrigin(ToBt(from));
    rayTo.setOrigin(ToBt(to));
    const TreeRay tree(rayFrom.getOrigin(), rayTo.getOrigin());
    btScalar nearest = 2;
    ColliderRecord* found = nullptr;
    bool tie = false;
    for (const Near& n : near) {
      if (n.earliest > upTo) continue;
      btCollisionObject& o = n.record->object;
      if (!tree.Crosses(o)) continue;
      btCollisionWorld::ClosestRayResultCallback cb(rayFrom.getOrigin(), rayTo.getOrigin());
      btCollisionWorld::rayTestSingle(rayFrom, rayTo, &o, o.getCollisionShape(), o.getWorldTransform(), cb);
      if (!cb.hasHit()) continue;
      if (cb.m_closestHitFraction < nearest) {
        nearest = cb.m_closestHitFraction;
        found = n.record;
        tie = false;
      } else if (cb.m_closestHitFraction == nearest) {
        tie = true;
      }
    }
    *out = found;
    return !tie;
  }
  uint32_t mask;
  QueryTriggers triggers;
  Exclude exclude;
  Vector3 from, to;
  std::vector<Near>& near;
  ColliderRecord* best = nullptr;
  float bestEarliest = 0, bestLatest = 0;
  float earliestOfRest = 2;  // past the ray's end
  bool maybe = false;
};

}  // namespace

Collider* Physics::NearestColliderIgnoring(const Transform& ignore, Vector3 origin, Vector3 direction,
                                           float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  auto ray = BeginRay(PhysicsQueryRecord::Kind::Ray, origin, direction, maxDistance, triggers);
  if (!ray) return nullptr;
  PhysicsWorld::Impl& impl = ray->impl;
  if (impl.shortcuts) {
    // The volumes along the ray, nearest first by the cells they stand in,
    // until the nearest found is in before the next cell.
    impl.PlaceRays();
    static std::vector<FirstVolume::Near> near;  // no query runs inside another
    FirstVolume first(FromBt(ray->from), FromBt(ray->to), layerMask, triggers, Exclude{&ignore}, near);
    impl.rays.Walk(
        first.from, first.to, [&first](float t) { return first.DecidedBefore(t); },
        [&first, &impl](uint32_t slot) { first.Consider(impl.rayBounds[slot], impl.rayVolumes[slot]); });
    if (first.Settled()) return first.best ? first.best->collider : nullptr;
    ColliderRecord* found = nullptr;
    if (first.Resolve(&found)) return found ? found->collider : nullptr;
  }
  RayFilter cb(ray->from, ray->to, layerMask, triggers, Exclude{&ignore});
  ray->impl.world.rayTest(ray->from, ray->to, cb);
  return cb.hasHit() ? PhysicsWorld::Impl::RecordOf(cb.m_collisionObject)->collider : nullptr;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit, uint32_t layerMask,
                      QueryTriggers triggers) {
  return ClosestRay(origin, direction, maxDistance, hit, layerMask, triggers, {});
}

bool Physics::RaycastIgnoring(const Transform& ignore, Vector3 origin, Vector3 direction, float maxDistance,
                              RaycastHit* hit, uint32_t layerMask, QueryTriggers triggers) {
  return ClosestRay(origin, direction, maxDistance, hit, layerMask, triggers, Exclude{&ignore});
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
  return Raycast(origin, direction, maxDistance, nullptr, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  RaycastAll(origin, direction, maxDistance, &out, layerMask, triggers);
  return out;
}

void Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, std::vector<RaycastHit>* hits,
                         uint32_t layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit>& out = *hits;
  out.clear();
  auto ray = BeginRay(PhysicsQueryRecord::Kind::RayAll, origin, direction, maxDistance, triggers);
  if (!ray) return;
  const float len = ray->len;
  RayAll cb(ray->from, ray->to, layerMask, triggers);
  ray->impl.world.rayTest(ray->from, ray->to, cb);
  for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
    ColliderRecord* r = PhysicsWorld::Impl::RecordOf(cb.m_collisionObjects[i]);
    float d = static_cast<float>(cb.m_hitFractions[i]) * len;
    auto it = std::find_if(out.begin(), out.end(), [&](const RaycastHit& h) { return h.collider == r->collider; });
    RaycastHit h = MakeHit(r, FromBt(cb.m_hitPointWorld[i]), FromBt(cb.m_hitNormalWorld[i]), d);
    if (it == out.end()) out.push_back(h);
    else if (d < it->distance) *it = h;
  }
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
  std::vector<Collider*> out;
  PhysicsWorld* w = CurrentPhysics();
  if (!w || !(radius > 0)) return out;
  auto& impl = w->impl();
  impl.SyncAll();
  btSphereShape sphere(radius);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  ContactCollect cc(&probe, [&](const ColliderRecord* r) { return Passes(r, layerMask, triggers); });
  impl.LogQuery(PhysicsQueryRecord::Kind::Contact, FilterOf(triggers), ColliderShape::Sphere, {radius, 0, 0}, center, center, {});
  impl.world.contactTest(&probe, cc);
  for (auto& h : cc.hits) out.push_back(h.record->collider);
  return out;
}

namespace {

// ---- a capsule swept against a box, worked out here ----
//
// Bullet holds a box as a smaller core box rounded by its margin, and a
// capsule as its segment rounded by its radius. Its cast of one against the
// other (conservative advancement) steps the capsule forward by the gap
// between the two over the speed at which the gap closes along the line
// between the nearest points of the cores, until the gap is down to a
// millimetre. The gap between a segment and a box has a short exact
// answer, where Bullet's general search for it costs a hundred times more,
// so the same steps are taken here with the exact gap. Walkers' sweeps meet
// boxes all the time (the ground under every step); everything else is left
// to Bullet.

struct Vec3d {
  double x, y, z;
};
inline Vec3d operator+(Vec3d a, Vec3d b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3d operator-(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3d operator*(Vec3d a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d ToD(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 ToF(Vec3d v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

// The point of the segment p + s·u (s in [0, 1]) nearest the box of half
// sizes h round the origin, and the box's point nearest it. The squared
// gap is a sum over the axes of a quadratic in s that changes where the
// segment crosses a face's plane; it is convex, so the first piece whose
// own lowest point lies inside it holds the lowest point of all.
void NearestSegmentBox(Vec3d p, Vec3d u, Vec3d h, Vec3d* onSegment, Vec3d* onBox) {
  const double pp[3] = {p.x, p.y, p.z}, uu[3] = {u.x, u.y, u.z}, hh[3] = {h.x, h.y, h.z};
  double cut[8];
  int cuts = 0;
  for (int i = 0; i < 3; ++i) {
    if (uu[i] == 0) continue;
    const double a = (-hh[i] - pp[i]) / uu[i], b = (hh[i] - pp[i]) / uu[i];
    if (a > 0 && a < 1) cut[cuts++] = a;
    if (b > 0 && b < 1) cut[cuts++] = b;
  }
  for (int i = 1; i < cuts; ++i)  // at most six: an insertion sort
    for (int j = i; j > 0 && cut[j] < cut[j - 1]; --j) std::swap(cut[j], cut[j - 1]);
  cut[cuts] = 1;
  double s = 1, lo = 0;
  for (int k = 0; k <= cuts; ++k) {
    const double hi = cut[k], mid = 0.5 * (lo + hi);
    // The piece's quadratic A·s² + B·s + C (C is not needed).
    double A = 0, B = 0;
    for (int i = 0; i < 3; ++i) {
      const double x = pp[i] + mid * uu[i];
      const double face = x > hh[i] ? hh[i] : x < -hh[i] ? -hh[i] : x;
      if (face == x) continue;
      A += uu[i] * uu[i];
      B += 2 * uu[i] * (pp[i] - face);
    }
    double best;
    if (A > 0) best = std::clamp(-B / (2 * A), lo, hi);
    else best = B > 0 ? lo : hi;
    if (best < hi || k == cuts) {
      s = best;
      break;
    }
    lo = hi;
  }
  const Vec3d q = p + u * s;
  *onSegment = q;
  *onBox = {std::clamp(q.x, -h.x, h.x), std::clamp(q.y, -h.y, h.y), std::clamp(q.z, -h.z, h.z)};
}

enum class SweepAnswer { Miss, Hit, Inside, Unsure };
struct SweepContact {
  float fraction = 1;
  Vector3 normal{}, point{};  // in the world; the point on the box's surface
};

// A capsule (end centres p1, p2) swept by `motion` against one box, stepped
// as Bullet's cast steps it and stopped where it stops: a millimetre short,
// or not at all when the capsule draws away from the box. Inside where the
// cores themselves meet at the start (Bullet answers that with its
// penetration search), unsure where they meet later or the steps do not
// settle; the caller then may ask Bullet.
SweepAnswer SweepCapsuleBox(const ColliderRecord& box, Vector3 p1, Vector3 p2, float radius, Vector3 motion,
                            SweepContact* out) {
  const auto& shape = static_cast<const btBoxShape&>(*box.shape);
  const btVector3& core = shape.getImplicitShapeDimensions();
  const double margin = shape.getMargin();
  const Vec3d h{core.x(), core.y(), core.z()};
  if (!(h.x >= 0 && h.y >= 0 && h.z >= 0)) return SweepAnswer::Unsure;
  const Vec3d a = ToD(RotateBack(box.rotation, p1 - box.position));
  const Vec3d u = ToD(RotateBack(box.rotation, p2 - p1));
  const Vec3d d = ToD(RotateBack(box.rotation, motion));
  const double reach = static_cast<double>(radius) + margin;
  if (Dot(d, d) == 0) return SweepAnswer::Miss;
  // Bullet's own thresholds: the gap it calls touching and the most steps
  // it takes. A capsule that closes on the box by less than this share of
  // its move draws no nearer than a hundredth of a millimetre a metre: it
  // moves along the face. Bullet's own bar is a fixed 1.2e-7, which the
  // rounding of its normal crosses at random: a walker one millimetre off a
  // wall it slid along would be stopped dead going down past it.
  constexpr double kTouch = 0.001, kAlongFace = 1e-5;
  constexpr int kMostSteps = 64;
  double t = 0;
  Vec3d onSegment, onBox, n;
  double gap = 0;
  auto measure = [&] {
    NearestSegmentBox(a + d * t, u, h, &onSegment, &onBox);
    const Vec3d between = onSegment - onBox;
    const double dist = std::sqrt(Dot(between, between));
    if (!(dist > 1e-6)) return false;
    n = between * (1 / dist);
    gap = dist - reach;
    return true;
  };
  const double leastClosing = std::max(1.1920929e-7, kAlongFace * std::sqrt(Dot(d, d)));
  if (!measure()) return SweepAnswer::Inside;
  if (-Dot(d, n) <= leastClosing) return SweepAnswer::Miss;
  for (int step = 0; gap > kTouch; ++step) {
    const double closing = -Dot(d, n);
    if (closing <= leastClosing) return SweepAnswer::Miss;
    const double next = t + gap / closing;
    if (next > 1 || next <= t) return SweepAnswer::Miss;
    t = next;
    if (!measure() || step >= kMostSteps) return SweepAnswer::Unsure;
  }
  out->fraction = static_cast<float>(t);
  out->normal = RotateBy(box.rotation, ToF(n));
  out->point = box.position + RotateBy(box.rotation, ToF(onBox + n * margin));
  return SweepAnswer::Hit;
}

// Every collider whose broadphase box meets the box round a capsule's
// sweep (end centres p1, p2, moved by `motion`), into `found`.
void GatherSwept(PhysicsWorld::Impl& impl, Vector3 p1, Vector3 p2, float radius, Vector3 motion,
                 std::vector<ColliderRecord*>* found) {
  found->clear();
  const float pad = radius + 0.05f;
  const btVector3 lo =
      ToBt(Vector3::Min(Vector3::Min(p1, p2), Vector3::Min(p1 + motion, p2 + motion)) - Vector3{pad, pad, pad});
  const btVector3 hi =
      ToBt(Vector3::Max(Vector3::Max(p1, p2), Vector3::Max(p1 + motion, p2 + motion)) + Vector3{pad, pad, pad});
  ForEachInBox(impl.broadphase, lo, hi, [&](ColliderRecord* r, const btBroadphaseProxy&) {
    if (r) found->push_back(r);
  });
}

// A capsule's sweep (end centres p1, p2, moved by `motion`) as Bullet
// takes it: its shape and placements, made when first needed (most sweeps
// never ask Bullet).
struct BulletSweep {
  BulletSweep(Vector3 a, Vector3 b, float r, Vector3 m) : p1(a), p2(b), radius(r), motion(m) {}
  Vector3 p1, p2;
  float radius;
  Vector3 motion;
  // Where the capsule's middle starts and how it is turned.
  void Place() {
    if (placed) return;
    placed = true;
    const Vector3 axis = p2 - p1;
    segment = axis.Magnitude();
    rot = segment > 1e-6f ? Quaternion::FromToRotation(Vector3::Up(), axis / segment) : Quaternion::Identity();
    mid = (p1 + p2) * 0.5f;
  }
  const btCapsuleShape& Shape() {
    if (!shape) {
      Place();
      shape.emplace(radius, segment);
      from = btTransform(ToBt(rot), ToBt(mid));
      to = btTransform(ToBt(rot), ToBt(mid + motion));
    }
    return *shape;
  }
  bool placed = false;
  float segment = 0;
  Quaternion rot{};
  Vector3 mid{};
  std::optional<btCapsuleShape> shape;
  btTransform from, to;
};

// The sweep against one collider, the hit handed to `cb` as Bullet's sweep
// would hand it: a box here, anything else by Bullet.
// `insideHits`: a capsule that starts deep inside a box meets it at once
// (all a trigger volume's passage needs to know), where Bullet would be
// asked which way out is shortest and call it no hit when the move goes that way.
void SweepOne(ColliderRecord& r, BulletSweep& sweep, btCollisionWorld::ConvexResultCallback& cb,
              bool insideHits = false) {
  SweepContact contact;
  const SweepAnswer answer = r.kind == ColliderShape::Box && r.shape
                                 ? SweepCapsuleBox(r, sweep.p1, sweep.p2, sweep.radius, sweep.motion, &contact)
                                 : SweepAnswer::Unsure;
  if (answer == SweepAnswer::Inside && insideHits) {
    btVector3 normal = ToBt(-sweep.motion.Normalized()), point = ToBt(sweep.p1);
    btCollisionWorld::LocalConvexResult result(&r.object, nullptr, normal, point, 0);
    cb.addSingleResult(result, true);
  } else if (answer == SweepAnswer::Unsure || answer == SweepAnswer::Inside) {
    const btCapsuleShape& shape = sweep.Shape();
    btCollisionWorld::objectQuerySingle(&shape, sweep.from, sweep.to, &r.object, r.object.getCollisionShape(),
                                        r.object.getWorldTransform(), cb, 0);
  } else if (answer == SweepAnswer::Hit && contact.fraction < cb.m_closestHitFraction) {
    btVector3 normal = ToBt(contact.normal), point = ToBt(contact.point);
    btCollisionWorld::LocalConvexResult result(&r.object, nullptr, normal, point, contact.fraction);
    cb.addSingleResult(result, true);
  }
}

// A sweep of a capsule (end-sphere centres p1, p2) by `motion`.
// `near`, when given, holds every collider the sweep could hit: all others
// are out of its reach for sure (without it, the broadphase is asked for
// them). Of those the filter lets through and that are not plainly out of
// reach, boxes are swept against here and the rest by Bullet one by one,
// each as Bullet's sweep of the world would sweep it, and the nearest hit
// wins. With the shortcuts off, Bullet's sweep of the world answers it all.
bool SweepCapsuleShape(PhysicsWorld::Impl& impl, Vector3 p1, Vector3 p2, float radius, Vector3 motion,
                       SweepFilter* out, const std::vector<ColliderRecord*>* near = nullptr) {
  float len = motion.Magnitude();
  if (len < 1e-7f) return false;
  BulletSweep sweep(p1, p2, radius, motion);
  // Logged as a question for the collision library where it could hit anything.
  auto log = [&] {
    if (!impl.queryLog) return;
    sweep.Place();
    impl.LogQuery(PhysicsQueryRecord::Kind::Sweep, FilterOf(out->triggers), ColliderShape::Capsule,
                  {radius, sweep.segment + 2 * radius, 0}, sweep.mid, sweep.mid + motion, sweep.rot);
  };
  if (!impl.shortcuts) {
    log();
    const btCapsuleShape& shape = sweep.Shape();
    impl.world.convexSweepTest(&shape, sweep.from, sweep.to, *out);
    return out->hit != nullptr;
  }
  out->sweepFrom = p1;
  out->sweepAxis = p2 - p1;
  out->sweepBy = motion;
  out->sweepRadius = radius;
  out->sweptHere = true;
  if (!near) {
    GatherSwept(impl, p1, p2, radius, motion, &impl.sweepNear);
    near = &impl.sweepNear;
  }
  bool logged = false;
  for (ColliderRecord* r : *near) {
    if (!out->needsCollision(r->object.getBroadphaseHandle())) continue;
    if (!logged) log();
    logged = true;
    SweepOne(*r, sweep, *out);
  }
  return out->hit != nullptr;
}

}  // namespace

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, RaycastHit* hit,
                         uint32_t layerMask, QueryTriggers triggers) {
  return CapsuleCast(origin, origin, radius, direction, maxDistance, hit, layerMask, triggers);
}

bool Physics::CapsuleCast(Vector3 p1, Vector3 p2, float radius, Vector3 direction, float maxDistance, RaycastHit* hit,
                          uint32_t layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = CurrentPhysics();
  Vector3 dir = direction.Normalized();
  if (!w || dir.SqrMagnitude() == 0 || !(maxDistance > 0) || !(radius > 0)) return false;
  auto& impl = w->impl();
  impl.SyncAll();
  float len = std::min(maxDistance, 1e6f);
  SweepFilter cb(dir, layerMask, triggers, {});
  if (!SweepCapsuleShape(impl, p1, p2, radius, dir * len, &cb)) return false;
  if (hit) *hit = MakeHit(cb.hit, cb.hitPoint, cb.hitNormal, static_cast<float>(cb.m_closestHitFraction) * len);
  return true;
}

CapsuleMove Physics::MoveCapsule(CapsuleCollider& capsule, Vector3 motion, const CapsuleMoveOptions& opt) {
  CapsuleMove result;
  Transform& t = capsule.transform();
  PhysicsWorld* w = CurrentPhysics();
  if (!w) {
    t.SetPosition(t.position() + motion);
    result.position = t.position();
    return result;
  }
  auto& impl = w->impl();
  impl.SyncAll();
  Exclude exclude{&t};
  Vector3 p1, p2;
  float radius;
  capsule.WorldSegment(&p1, &p2, &radius);
  const Vector3 start = t.position();
  Vector3 offset{};  // how far the capsule has gone so far
  float minGroundY = std::cos(opt.slopeLimit * Mathf::Deg2Rad);

  // A capsule standing on the ground asks, frame after frame, for a move
  // with no way across: out of nothing, down onto the same ground. Where
  // nothing in reach of its queries changed since the last such move, the
  // answer is that move's, and Bullet is not asked again.
  auto* self = static_cast<ColliderRecord*>(capsule.body_);
  const bool standingMove = self && motion.x == 0 && motion.z == 0 && motion.y <= 0;
  StandingMove* standing = nullptr;
  if (standingMove) {
    if (!self->standing) self->standing = std::make_unique<StandingMove>();
    standing = self->standing.get();
    // The room both queries search: the capsule where it stands and swept
    // down by the whole of the move, with room to spare.
    const float down = -motion.y + opt.groundSnap;
    const float pad = radius + 0.1f;
    Vector3 lo = Vector3::Min(p1, p2) - Vector3{pad, pad + std::max(0.0f, down), pad};
    Vector3 hi = Vector3::Max(p1, p2) + Vector3{pad, pad, pad};
    const btVector3 blo = ToBt(lo), bhi = ToBt(hi);
    std::vector<StandingMove::Near>& near = standing->scratch;
    near.clear();
    // Only what the queries' filter lets through can change their answer:
    // the capsule's own colliders, triggers and layers outside the mask are
    // never asked about. Something that starts or stops passing the filter
    // comes or goes from the list, which then differs.
    // Found through the broadphase's tree, whose boxes hold the colliders'
    // own: the list is the same as a pass over every collider would make.
    ForEachInBox(impl.broadphase, blo, bhi, [&](ColliderRecord* r, const btBroadphaseProxy& h) {
      if (TestAabbAgainstAabb2(blo, bhi, h.m_aabbMin, h.m_aabbMax) && Passes(r, opt.mask, QueryTriggers::Ignore) &&
          !exclude(r))
        near.push_back({r, HandleKey(r->collider), r->position, r->rotation, r->dims, r->kind});
    });
    std::sort(near.begin(), near.end(), [](const StandingMove::Near& a, const StandingMove::Near& b) {
      return a.handle < b.handle;
    });
    const CapsuleMoveOptions& was = standing->options;
    if (standing->valid && standing->start == start && standing->p1 == p1 && standing->p2 == p2 &&
        standing->radius == radius && standing->motion == motion && was.mask == opt.mask &&
        was.stepOffset == opt.stepOffset && was.slopeLimit == opt.slopeLimit && was.groundSnap == opt.groundSnap &&
        standing->near == near) {
      t.SetPosition(start);
      impl.Sync(*self);
      result = standing->result;
      result.position = t.position();
      return result;
    }
    standing->valid = false;
  }

  // What the move's queries could meet: every collider their filter lets
  // through whose broadphase box reaches into the room round the whole move
  // (up by the step or the jump, across by the most the slides can go, down
  // by the fall and the snap), with kRoom to spare for the push out of
  // overlaps. While the push stays short of that, a collider left off is
  // out of reach of every query below, and they look only at the list.
  constexpr float kRoom = 0.5f;
  std::vector<ColliderRecord*>& near = impl.moveNear;
  near.clear();
  {
    const float across = 4 * std::sqrt(motion.x * motion.x + motion.z * motion.z);
    const float rise = std::max({motion.y, opt.stepOffset, 0.0f});
    const float drop = std::max(-motion.y, 0.0f) + std::max(opt.groundSnap, 0.0f);
    const float pad = radius + kRoom;
    const btVector3 blo = ToBt(Vector3::Min(p1, p2) - Vector3{pad + across, pad + drop, pad + across});
    const btVector3 bhi = ToBt(Vector3::Max(p1, p2) + Vector3{pad + across, pad + rise, pad + across});
    ForEachInBox(impl.broadphase, blo, bhi, [&](ColliderRecord* r, const btBroadphaseProxy&) {
      if (Passes(r, opt.mask, QueryTriggers::Ignore) && !exclude(r)) near.push_back(r);
    });
  }
  // The list holds while the push out of overlaps is well inside the room.
  auto nearList = [&]() -> const std::vector<ColliderRecord*>* {
    return impl.shortcuts && offset.SqrMagnitude() < (kRoom - 0.05f) * (kRoom - 0.05f) ? &near : nullptr;
  };

  auto filter = [&](Vector3 delta) { return SweepFilter(delta.Normalized(), opt.mask, QueryTriggers::Ignore, exclude); };
  auto sweep = [&](Vector3 delta, SweepFilter* cb) {
    return SweepCapsuleShape(impl, p1 + offset, p2 + offset, radius, delta, cb, nearList());
  };
  // Moves as far along `delta` as the world allows; returns the hit filter.
  auto moveBy = [&](Vector3 delta, SweepFilter* cb) -> bool {
    float len = delta.Magnitude();
    if (len < 1e-7f) return false;
    if (!sweep(delta, cb)) {
      offset += delta;
      return false;
    }
    float travel = std::max(0.0f, static_cast<float>(cb->m_closestHitFraction) * len - kSkin);
    offset += delta * (travel / len);
    return true;
  };

  // Out of anything the capsule already overlaps (spawned inside, pushed).
  {
    btCapsuleShape shape(radius, (p2 - p1).Magnitude());
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    for (int iter = 0; iter < 3; ++iter) {
      // Nothing on the list within reach: no overlap to get out of.
      if (const auto* list = nearList();
          list && std::all_of(list->begin(), list->end(), [&](const ColliderRecord* r) {
            return SweptClear(*r, p1 + offset, p2 - p1, {}, radius);
          }))
        break;
      Vector3 mid = (p1 + p2) * 0.5f + offset;
      Vector3 axis = p2 - p1;
      Quaternion rot = axis.Magnitude() > 1e-6f ? Quaternion::FromToRotation(Vector3::Up(), axis.Normalized())
                                                : Quaternion::Identity();
      probe.setWorldTransform(btTransform(ToBt(rot), ToBt(mid)));
      ContactCollect cc(&probe, [&](const ColliderRecord* r) {
        return Passes(r, opt.mask, QueryTriggers::Ignore) && !exclude(r);
      });
      impl.LogQuery(PhysicsQueryRecord::Kind::Contact, PhysicsQueryRecord::Filter::Solid, ColliderShape::Capsule,
                    {radius, (p2 - p1).Magnitude() + 2 * radius, 0}, mid, mid, rot);
      impl.world.contactTest(&probe, cc);
      float best = 0;
      Vector3 push{};
      for (auto& h : cc.hits)
        if (h.depth > best) {
          best = h.depth;
          push = h.normal;
        }
      if (best <= 1e-4f) break;
      offset += push * (best + kSkin * 0.5f);
    }
  }

  Vector3 horizontal{motion.x, 0, motion.z};
  float vertical = motion.y;
  bool wantsStep = horizontal.SqrMagnitude() > 1e-10f && opt.stepOffset > 0 && vertical <= 0;

  // 1. Up: a jump's own rise, or the step height to climb ledges.
  float raised = 0;
  if (vertical > 0 || wantsStep) {
    float up = vertical > 0 ? vertical : opt.stepOffset;
    SweepFilter cb = filter({0, 1, 0});
    cb.rising = true;
    cb.lowestY = std::min(p1.y, p2.y) + offset.y - radius;
    Vector3 before = offset;
    moveBy({0, up, 0}, &cb);
    raised = vertical > 0 ? 0 : offset.y - before.y;
  }

  // 2. Across, sliding along what it runs into.
  Vector3 remaining = horizontal;
  for (int iter = 0; iter < 4 && remaining.SqrMagnitude() > 1e-10f; ++iter) {
    SweepFilter cb = filter(remaining);
    Vector3 before = offset;
    if (!moveBy(remaining, &cb)) break;
    Vector3 done = offset - before;
    remaining -= Vector3{done.x, 0, done.z};
    Vector3 n = cb.hitNormal;
    // Walls slide in the horizontal plane; walking up a slope is left to
    // the step and the ground snap.
    Vector3 wall{n.x, 0, n.z};
    if (wall.SqrMagnitude() < 1e-8f) break;
    wall = wall.Normalized();
    if (n.y < minGroundY) result.blocked = true;
    remaining -= wall * Vector3::Dot(remaining, wall);
  }

  // 3. Down: back over the step, the fall of this move, and a snap onto
  // ground just below.
  if (vertical <= 0) {
    float fall = -vertical;
    float down = raised + fall + opt.groundSnap;
    SweepFilter cb = filter({0, -1, 0});
    if (down > 0 && sweep({0, -down, 0}, &cb)) {
      float hitDist = static_cast<float>(cb.m_closestHitFraction) * down;
      if (cb.hitNormal.y >= minGroundY) {
        offset.y -= std::max(0.0f, hitDist - kSkin);
        result.grounded = true;
        result.groundNormal = cb.hitNormal;
      } else {
        // Too steep to stand on: come down no further than the move asks.
        offset.y -= std::min(std::max(0.0f, hitDist - kSkin), raised + fall);
      }
    } else {
      offset.y -= raised + fall;
    }
  }

  // Triggers passed on the way count as entered. The sweep is asked only
  // when the box round the whole move meets a volume's broadphase box
  // (which holds the volume with room to spare); a walk mostly passes none.
  auto nearTrigger = [&] {
    const float pad = radius + 0.05f;
    Vector3 lo = Vector3::Min(Vector3::Min(p1, p2), Vector3::Min(p1 + offset, p2 + offset)) - Vector3{pad, pad, pad};
    Vector3 hi = Vector3::Max(Vector3::Max(p1, p2), Vector3::Max(p1 + offset, p2 + offset)) + Vector3{pad, pad, pad};
    const btVector3 blo = ToBt(lo), bhi = ToBt(hi);
    for (const ColliderRecord* r : impl.Triggers()) {
      const btBroadphaseProxy* h = r->object.getBroadphaseHandle();
      if (!h || TestAabbAgainstAabb2(blo, bhi, h->m_aabbMin, h->m_aabbMax)) return true;
    }
    return false;
  };
  if (offset.SqrMagnitude() > 1e-12f && nearTrigger()) {
    TriggerSweep ts(exclude);
    BulletSweep passage(p1, p2, radius, offset);
    if (impl.queryLog) {
      passage.Place();
      impl.LogQuery(PhysicsQueryRecord::Kind::Sweep, PhysicsQueryRecord::Filter::Triggers, ColliderShape::Capsule,
                    {radius, passage.segment + 2 * radius, 0}, passage.mid, passage.mid + offset, passage.rot);
    }
    if (impl.shortcuts) {
      // Each volume in reach swept against alone, as Bullet's sweep would;
      // one the capsule starts deep inside is passed through for sure.
      GatherSwept(impl, p1, p2, radius, offset, &impl.sweepNear);
      for (ColliderRecord* r : impl.sweepNear)
        if (ts.needsCollision(r->object.getBroadphaseHandle()) && !SweptClear(*r, p1, p2 - p1, offset, radius))
          SweepOne(*r, passage, ts, true);
    } else {
      const btCapsuleShape& shape = passage.Shape();
      impl.world.convexSweepTest(&shape, passage.from, passage.to, ts);
    }
    for (ColliderRecord* r : ts.found)
      if (r && r->collider) impl.NoteSwept(r->collider, &capsule);
  }

  t.SetPosition(start + offset);
  if (offset.SqrMagnitude() > 0 && !capsule.moved_) {
    capsule.moved_ = true;
    impl.movingVersion++;
  }
  if (auto* rec = static_cast<ColliderRecord*>(capsule.body_)) impl.Sync(*rec);
  result.position = t.position();
  // Only a move that left the capsule where it was can be answered again:
  // the next one starts from the same place.
  if (standing && offset == Vector3{}) {
    standing->valid = true;
    standing->start = start;
    standing->p1 = p1;
    standing->p2 = p2;
    standing->radius = radius;
    standing->motion = motion;
    standing->options = opt;
    standing->result = result;
    std::swap(standing->near, standing->scratch);
  }
  return result;
}

}  // namespace fl
