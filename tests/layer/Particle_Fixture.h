#pragma once
// Particles on the layer built-ins' room fixture: a particle owner per test, its room hooks in
// the world, the particle built-ins registered beside the layer ones, and the random generator
// seeded the same way for every test.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "runner/layer/Layer_Host.h"
#include "runner/layer/Particle_State.h"
#include "tests/layer/Layer_Fixture.h"

namespace layer::testing_support {

class ParticleTest : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    m_particle_owner.emplace();
    InstallRoomParticles();
    RegisterParticleBuiltins();
    world::RandomSetSeed(12345);
  }
  void TearDown() override {
    RemoveRoomParticles();
    m_particle_owner.reset();
    LayerTest::TearDown();
  }

  // A system on a runner-made layer at depth 0 of the fixture's room, with one emitter.
 public:
  struct Made {
    int32_t system;
    int32_t emitter;
  };
  static Made SystemWithEmitter() {
    const int32_t system = ParticleSystemCreate(-1, true);
    return {system, ParticleEmitterCreate(system)};
  }
  static CParticleEmitter& EmitterOf(Made p_made) {
    return *ParticleSystemGet(p_made.system)->emitters[size_t(p_made.emitter)];
  }
  static std::vector<CParticle> Live(Made p_made) {
    const CParticleEmitter& emitter = EmitterOf(p_made);
    return {emitter.particles.begin(), emitter.particles.begin() + emitter.count};
  }
  static void Steps(int32_t p_system, int32_t p_count) {
    for (int32_t i = 0; i < p_count; ++i) ParticleSystemUpdate(p_system);
  }

 protected:
  static RValue SystemRef(int32_t p_index) {
    return script::testing_support::Ref(kRefTagParticleSystem, p_index);
  }
  static RValue TypeRef(int32_t p_index) {
    return script::testing_support::Ref(kRefTagParticleType, p_index);
  }
  static RValue EmitterRef(int32_t p_index) {
    return script::testing_support::Ref(kRefTagParticleEmitter, p_index);
  }
  static RValue AssetRef(int32_t p_index) {
    return script::testing_support::Ref(kRefTagParticleAsset, p_index);
  }
  std::optional<layer::Particles> m_particle_owner;  // made in set-up, freed in tear-down
};

}  // namespace layer::testing_support
