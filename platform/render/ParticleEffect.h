#pragma once
#include <cstdint>
#include <vector>

#include "platform/engine/ReflectionFwd.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/ReflectionFwd.h"

namespace fl {

enum class EmitShape { Sphere, Cone };
FL_NAMED_ENUM_CODEC(EmitShape, "Sphere", "Cone")

struct Particle {
  Vector3 position;  // world space, or the effect's local space when !worldSpace
  Vector3 velocity;
  float age = 0;
  float lifetime = 1;
  float size = 1;
  Color color;
};

// Particles simulated on the CPU in game time (they stand still at time scale
// 0) and drawn by the renderer as camera-facing billboards: explosions, the
// planes' trails, muzzle flashes.
//
// The particles themselves exist only where a renderer draws them: in a
// headless run an effect keeps its timeline (isPlaying) and nothing else.
//
// An effect plays for `duration` seconds (for ever when `looping`), emitting
// `burstCount` particles at once when it starts and `emissionRate` per second
// while it plays. Each particle lives `lifetime` seconds, leaves at
// `startSpeed` along the shape's direction and falls with `gravity`. An
// effect with `playOnCreate` starts each time its object becomes active, so a
// pooled explosion plays again on every reuse.
class ParticleEffect : public Component {
 public:
  Color startColor = Color::White();
  // Colour a particle fades to by the end of its life (alpha 0 fades it out).
  Color endColor{1, 1, 1, 0};
  float startSize = 1.0f;
  float endSize = 1.0f;
  float startSpeed = 5.0f;
  float speedVariation = 0.0f;  // +- fraction of startSpeed
  float emissionRate = 10.0f;   // particles per second while playing
  int burstCount = 0;           // particles at the start of each play
  float lifetime = 1.0f;        // of one particle, seconds
  float lifetimeVariation = 0.0f;
  float duration = 1.0f;        // of emission, seconds
  bool looping = false;
  bool playOnCreate = true;
  float gravity = 0.0f;  // units per second squared, downwards
  float drag = 0.0f;     // fraction of velocity lost per second
  EmitShape shape = EmitShape::Sphere;
  float shapeRadius = 0.0f;  // particles start within this distance of the emitter
  float coneAngle = 25.0f;   // half-angle about the object's forward, degrees
  // World-space particles stay where they were emitted (a plane's trail);
  // local ones move with the object.
  bool worldSpace = true;
  bool additive = false;  // glowing fire and flashes blend additively
  int maxParticles = 256;

  static void Reflect(Reflector<ParticleEffect>& r);

  // The start colour, as the air raid's trail colours are set.
  void SetStartColor(Color c) { startColor = c; }

  // Starts from the beginning (a new burst); particles already alive carry on.
  void Play();
  // Stops emitting; live particles finish their lives unless cleared.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  // Playing, or with particles still alive.
  bool IsAlive() const { return playing_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  // Advances the simulation; onUpdate calls it with the game-time step.
  void Simulate(float dt);

  // Every effect's particles are capped by this, whatever maxParticles says.
  static constexpr int kHardParticleCap = 2048;

 protected:
  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  void Emit(int count);
  float Rand01();

  std::vector<Particle> particles_;
  bool playing_ = false;
  float playTime_ = 0;
  float emitCarry_ = 0;
  uint32_t rng_ = 0;
  bool drawn_ = false;  // read from the renderer when enabled
};

}  // namespace fl
