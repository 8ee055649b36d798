#pragma once
// Collision for the battlefield: colliders as components, rigid bodies, ray
// casts, overlap and sweep queries, a character capsule mover and trigger
// volumes. Bullet does the geometry; nothing of it shows in this header.
//
// Time: the world steps in fixed steps of 0.02 s of game time inside frame
// step 2 (after every onFixedUpdate of the step). At a time scale of 0 the
// engine runs no fixed steps, so nothing moves and no trigger fires.
//
// Transforms moved by code (SetPosition, Instantiate at a place, a parent
// moved) and colliders' fields written (size, radius, centre, trigger flag)
// are read back into the collision world before every query and every
// step, so a query always sees where things stand right now.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/EngineSystem.h"
#include "platform/engine/Math.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

class Rigidbody;
class PhysicsWorld;

// Layers are SceneObject::layer() (0..31). A layer mask has bit (1 << layer)
// set for every layer a query may hit. Physics names only the layers it
// treats specially; the layers of game bodies are named by their owners.
namespace Layers {
inline constexpr int Default = 0;
// Never hit by a query whose mask leaves it out; the default query mask does.
inline constexpr int IgnoreRaycast = 2;

inline constexpr uint32_t Mask(int layer) { return 1u << static_cast<uint32_t>(layer & 31); }
inline constexpr uint32_t AllLayers = 0xffffffffu;
// What queries hit unless told otherwise: everything but IgnoreRaycast.
inline constexpr uint32_t DefaultRaycastLayers = ~Mask(IgnoreRaycast);
}  // namespace Layers

// Whether a query reports trigger volumes. Shots and line-of-sight checks
// must not stop at waypoint volumes, so queries leave triggers out by default.
enum class QueryTriggers { Ignore, Collide };

class Collider;

// A field that shapes a collider's volume (its size, radius, centre, trigger
// flag). It reads as the value it holds; every write is counted. Fields are
// set when a collider is made or a volume is switched, almost never while a
// level runs, and the world compares the colliders' fields with the shapes
// it built only when some were written since it last looked: comparing every
// collider of a level at every step cost more than all of its triggers.
// One count for every world: a write anywhere has each of them look once.
struct ColliderFieldWrites {
  static uint64_t count() { return count_; }

 private:
  template <class T>
  friend class ColliderField;
  static inline uint64_t count_ = 0;
};

template <class T>
class ColliderField {
 public:
  ColliderField() = default;
  ColliderField(const T& value) : value_(value) {}  // NOLINT: reads and writes as a plain T
  // A copy is a new collider's field: it is compared when it joins a world.
  ColliderField(const ColliderField&) = default;
  ColliderField& operator=(const T& value) {
    value_ = value;
    ++ColliderFieldWrites::count_;
    return *this;
  }
  ColliderField& operator=(const ColliderField& other) { return *this = other.value_; }
  operator const T&() const { return value_; }  // NOLINT
  const T& get() const { return value_; }
  friend bool operator==(const ColliderField& a, const T& b) { return a.value_ == b; }
  friend bool operator==(const T& a, const ColliderField& b) { return a == b.value_; }
  friend bool operator==(const ColliderField& a, const ColliderField& b) { return a.value_ == b.value_; }

 private:
  T value_{};
};

struct RaycastHit {
  Vector3 point{};
  Vector3 normal{};
  float distance = 0;
  // Valid for the current frame; hold a Ref<Collider> to keep it longer.
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const;
  Transform* transform() const;
};

// Shape kinds the world knows how to build.
enum class ColliderShape { Box, Sphere, Capsule };

// A collision volume on a scene object. It takes part in the world while it
// is enabled and its object is active (registered in onEnable, removed in
// onDisable). `center` is in the object's local space; sizes scale with the
// object's world scale. A trigger is never solid: it only reports entries.
class Collider : public Component {
 public:
  ColliderField<bool> isTrigger = false;
  ColliderField<Vector3> center = Vector3{};

  // The Rigidbody on this object or the nearest ancestor that has one.
  Rigidbody* attachedRigidbody() const;
  // World-space centre of the volume.
  Vector3 WorldCenter() const;
  virtual ColliderShape shape() const = 0;

  static void Reflect(Reflector<Collider>& r);

 protected:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Physics;
  void* body_ = nullptr;  // the world's record of this collider, while registered
  // Has moved while the world was running: still level geometry and
  // waypoint volumes never enter each other.
  bool moved_ = false;
};

class BoxCollider : public Collider {
 public:
  ColliderField<Vector3> size = Vector3{1, 1, 1};
  ColliderShape shape() const override { return ColliderShape::Box; }
  static void Reflect(Reflector<BoxCollider>& r);
};

class SphereCollider : public Collider {
 public:
  ColliderField<float> radius = 0.5f;
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  static void Reflect(Reflector<SphereCollider>& r);
};

// Upright capsule along the object's local Y axis; `height` is the full
// height including both caps (never less than 2 × radius).
class CapsuleCollider : public Collider {
 public:
  ColliderField<float> radius = 0.5f;
  ColliderField<float> height = 2.0f;
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  static void Reflect(Reflector<CapsuleCollider>& r);
  // World-space centres of the two end spheres (bottom first) and radius.
  void WorldSegment(Vector3* bottom, Vector3* top, float* worldRadius) const;

 private:
  // The segment as last worked out, good while no transform up the chain
  // was written and the fields are the same: every soldier in range asks
  // where a standing soldier's chest is, many times a frame.
  struct Segment {
    bool known = false;
    uint64_t clock = 0;
    float radius = 0, height = 0;
    Vector3 center{};
    Vector3 bottom{}, top{};
    float worldRadius = 0;
  };
  mutable Segment segment_;
};

// Motion under physics. A non-kinematic body falls under gravity (when
// `useGravity`), moves by `velocity` each step and is pushed out of solid
// colliders it runs into (losing the speed that pointed into them). A
// kinematic body moves only by MovePosition/MoveRotation. The body moves its
// own object's transform; colliders on the object and its children go with it.
class Rigidbody : public Component {
 public:
  float mass = 1.0f;
  float drag = 0.0f;  // fraction of speed lost per second
  bool useGravity = true;
  bool isKinematic = false;
  Vector3 velocity{};

  // Physics-driven moves: take effect at the next fixed step (a later call
  // in the same step replaces an earlier one).
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);
  // A force over the next step (velocity += force / mass × dt), or an
  // impulse (velocity += impulse / mass) at once. Ignored when kinematic.
  void AddForce(Vector3 force);
  void AddImpulse(Vector3 impulse);

  Vector3 position() const;
  Quaternion rotation() const;

  static void Reflect(Reflector<Rigidbody>& r);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsWorld;
  bool hasMovePosition_ = false;
  bool hasMoveRotation_ = false;
  Vector3 movePosition_{};
  Quaternion moveRotation_{};
  Vector3 force_{};
};

// What a capsule move did.
struct CapsuleMove {
  Vector3 position{};     // where the capsule's object ended (its transform position)
  bool grounded = false;  // standing on something after the move
  bool blocked = false;   // a wall took away part of the horizontal motion
  Vector3 groundNormal{0, 1, 0};
};

struct CapsuleMoveOptions {
  // Solid layers the capsule runs into.
  uint32_t mask = Layers::DefaultRaycastLayers;
  // Height of a ledge the capsule climbs without stopping.
  float stepOffset = 0.35f;
  // Steepest ground (degrees from flat) the capsule stands on and walks up.
  float slopeLimit = 50.0f;
  // Distance below the capsule within which it snaps down onto the ground
  // (keeps it on the ground going down slopes and steps).
  float groundSnap = 0.35f;
};

// Queries against the running engine's collision world.
class Physics {
 public:
  static constexpr float kGravityY = -9.81f;

  // The nearest hit along the ray within maxDistance (direction need not be
  // unit length; distance is in world units along the normalised direction).
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit,
                      uint32_t layerMask = Layers::DefaultRaycastLayers,
                      QueryTriggers triggers = QueryTriggers::Ignore);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = 1e6f,
                      uint32_t layerMask = Layers::DefaultRaycastLayers,
                      QueryTriggers triggers = QueryTriggers::Ignore);
  // The nearest hit that is neither on `ignore`'s object nor below it: a
  // soldier looking out past its own body and head. One closest-hit ray,
  // where an all-hits ray would gather and sort everything behind.
  static bool RaycastIgnoring(const Transform& ignore, Vector3 origin, Vector3 direction, float maxDistance,
                              RaycastHit* hit, uint32_t layerMask = Layers::DefaultRaycastLayers,
                              QueryTriggers triggers = QueryTriggers::Ignore);
  // The collider RaycastIgnoring would report, or null: the same closest
  // hit with the same filter, for a caller that needs only who it is (a
  // soldier's line of sight). Where the nearest is beyond doubt it costs
  // no exact cast.
  static Collider* NearestColliderIgnoring(const Transform& ignore, Vector3 origin, Vector3 direction,
                                           float maxDistance, uint32_t layerMask = Layers::DefaultRaycastLayers,
                                           QueryTriggers triggers = QueryTriggers::Ignore);
  // Every hit along the ray, nearest first (one per collider).
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            uint32_t layerMask = Layers::DefaultRaycastLayers,
                                            QueryTriggers triggers = QueryTriggers::Ignore);
  // The same into `out` (cleared first), whose room a caller keeps between calls.
  static void RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, std::vector<RaycastHit>* out,
                         uint32_t layerMask = Layers::DefaultRaycastLayers,
                         QueryTriggers triggers = QueryTriggers::Ignore);
  // Colliders touching the sphere (valid for the current frame).
  static std::vector<Collider*> OverlapSphere(Vector3 center, float radius,
                                              uint32_t layerMask = Layers::AllLayers,
                                              QueryTriggers triggers = QueryTriggers::Collide);
  // Sweeps a sphere / a capsule (end-sphere centres p1, p2) along direction;
  // the nearest blocking hit within maxDistance.
  static bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance, RaycastHit* hit,
                         uint32_t layerMask = Layers::DefaultRaycastLayers,
                         QueryTriggers triggers = QueryTriggers::Ignore);
  static bool CapsuleCast(Vector3 p1, Vector3 p2, float radius, Vector3 direction, float maxDistance,
                          RaycastHit* hit, uint32_t layerMask = Layers::DefaultRaycastLayers,
                          QueryTriggers triggers = QueryTriggers::Ignore);

  // Walks a character: moves the capsule's object by `motion` without
  // passing through solid colliders of the mask, sliding along walls,
  // climbing steps up to stepOffset and keeping to the ground. The capsule's
  // own object and its children never block it. Trigger volumes it passes
  // through are reported as entered at the next fixed step, even when the
  // move started and ended outside them.
  static CapsuleMove MoveCapsule(CapsuleCollider& capsule, Vector3 motion, const CapsuleMoveOptions& options = {});

  // Reads every collider's transform into the world now (queries and steps
  // do this themselves).
  static void SyncTransforms();

  // A run of queries with no transform moved between them (a soldier
  // checking its line of sight to every enemy): while one is alive, only
  // the first query reads the transforms. Moving anything inside one is a
  // mistake; the queries after it would not see the move.
  class QueryBatch {
   public:
    QueryBatch();
    ~QueryBatch();
    QueryBatch(const QueryBatch&) = delete;
    QueryBatch& operator=(const QueryBatch&) = delete;
  };
};

// What the game asked of the collision library, one entry per Bullet query,
// and the colliders as the world holds them: the physics floor benchmark
// replays both against a bare Bullet world. Sizes as the shapes were built:
// a box's full size, a sphere's radius in x, a capsule's radius and full
// height in x and y.
struct PhysicsQueryRecord {
  enum class Kind : uint8_t { Ray, RayAll, Sweep, Contact };
  // What the query could hit: everything, solid colliders, solid ones that
  // move (trigger entries), or trigger volumes (a walker's passage).
  enum class Filter : uint8_t { Everything, Solid, Moving, Triggers };
  Kind kind = Kind::Ray;
  Filter filter = Filter::Solid;
  ColliderShape shape = ColliderShape::Sphere;  // of the swept or tested volume
  Vector3 dims{};
  Vector3 from{}, to{};  // ray ends, sweep start and end; a tested volume's centre in from
  Quaternion rotation{};
};
struct PhysicsColliderState {
  ColliderShape shape = ColliderShape::Box;
  Vector3 dims{};
  Vector3 position{};
  Quaternion rotation{};
  bool trigger = false;
  bool moves = false;  // has a rigid body or has been moved while the world ran
};

// The engine system that owns the collision world. Get it with
// Engine::Get().System<PhysicsWorld>(); colliders do so themselves.
class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // First among the systems of a fixed step: others see the step's results.
  int order() const override { return -100; }
  // Moves rigid bodies, then reports trigger entries: onTriggerEnter(other)
  // on the components of both objects (and of the attached rigid body's
  // object when it differs), once per entry; leaving and entering again is
  // a new entry. A trigger overlaps non-trigger colliders only, and only
  // when one of the two can move (has a rigid body, or has been moved while
  // the world was running): still scenery never enters still volumes.
  void FixedStep(float dt) override;
  // The level's volumes go into the sight-line grid as it loads, behind its
  // cover, not at the first ray of the fight.
  void SceneLoaded() override;

  Vector3 gravity{0, Physics::kGravityY, 0};

  // Registration; colliders and rigid bodies call these from their hooks.
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddRigidbody(Rigidbody* rb);
  void RemoveRigidbody(Rigidbody* rb);

  size_t colliderCount() const;
  // Number of fixed steps run so far.
  uint64_t stepCount() const;

  // Whether queries may settle what is plainly out of reach themselves, and
  // the step what plainly stands deep inside a trigger volume (on unless
  // told): off, every query and every trigger's contact test asks Bullet's
  // own search and casts.
  // The answers are the same either way; tests compare the two.
  void SetQueryShortcuts(bool on);

  // Every query from here on is appended to `log` (null stops).
  void SetQueryLog(std::vector<PhysicsQueryRecord>* log);
  std::vector<PhysicsColliderState> ColliderStates() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace fl
