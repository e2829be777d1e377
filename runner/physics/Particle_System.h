#pragma once
// The particles of a physics world: our own particle layer beside Box2D (which has none), with
// LiquidFun's flag numbers. The world owns one and steps it after each of its own sub-steps.
//
// Threads: main thread only.

#include <cstdint>

namespace physics {

class PhysicsWorld;

class ParticleSystem {
 public:
  ParticleSystem() = default;
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;

  // Every particle and group goes.
  void Clear();
  // One sub-step of p_dt seconds against the world's fixtures.
  void Step(PhysicsWorld& r_world, float p_dt);
};

}  // namespace physics
