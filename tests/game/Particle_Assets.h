#pragma once
// Particle-system assets for the game's in-process tests: systems without emitters, read into the
// particle module as the data file's chunks are, so that the game's code can make them.
//
// Threads: main thread only.

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runner/layer/Layer.h"
#include "tools/wad/Wad_Particles.h"

namespace game::testing_support {

// Loads p_systems (an empty slot is a gap) as the particle-system assets, with the emitters their
// emitter indices name. The file returned holds the bytes they were read from and must outlive
// them; a refused chunk fails the test.
inline wad::WadFile LoadParticleSystems(
    const std::vector<std::optional<wad::ParticleSystemDesc>>& p_systems,
    const std::vector<std::optional<wad::ParticleEmitterDesc>>& p_emitters = {}) {
  wad::WadWriter writer;
  wad::AddParticleEmitters(writer, p_emitters);
  wad::AddParticleSystems(writer, p_systems);
  wad::WadFile file = writer.Finish();
  EXPECT_TRUE(file.Ok()) << file.error;
  const std::span<const uint8_t> bytes(file.bytes);
  for (const wad::ChunkPlace& chunk : file.chunks) {
    const std::span<const uint8_t> payload = bytes.subspan(chunk.offset + 8, chunk.size);
    std::string error;
    if (chunk.tag == "PSEM") {
      EXPECT_TRUE(layer::ParticleEmitterAssetsLoad(payload, bytes, &error)) << error;
    }
    if (chunk.tag == "PSYS") {
      EXPECT_TRUE(layer::ParticleSystemAssetsLoad(payload, bytes, &error)) << error;
    }
  }
  return file;
}

// p_count empty systems, named by their index.
inline std::vector<std::optional<wad::ParticleSystemDesc>> EmptyParticleSystems(int32_t p_count) {
  std::vector<std::optional<wad::ParticleSystemDesc>> systems;
  for (int32_t i = 0; i < p_count; ++i) {
    wad::ParticleSystemDesc system;
    system.name = "ps_" + std::to_string(i);
    systems.emplace_back(system);
  }
  return systems;
}

}  // namespace game::testing_support
