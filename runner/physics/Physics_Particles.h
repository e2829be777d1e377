#pragma once
// The world's side of the particle built-ins: particles and groups in pixels, degrees and colour
// words, their data written into buffers, and their drawing with a sprite.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/physics/Physics_World.h"

namespace data {
class IBuffer;
}

namespace physics {

// Data flags of a particle export, each field written in this order.
inline constexpr uint32_t kParticleDataFlags = 1;
inline constexpr uint32_t kParticleDataPosition = 2;
inline constexpr uint32_t kParticleDataVelocity = 4;
inline constexpr uint32_t kParticleDataColour = 8;
inline constexpr uint32_t kParticleDataCategory = 16;

// A colour word (red lowest) and an alpha 0 to 1 as a particle's colour.
[[nodiscard]] ParticleColour ParticleColourOf(uint32_t p_colour, float p_alpha);

// Particles first to end - 1 into the buffer at its position, which is put back after; nothing
// for a range outside the particles.
void WriteParticleData(const PhysicsWorld& p_world, data::IBuffer& r_buffer, uint32_t p_data_flags,
                       int32_t p_first, int32_t p_end);

// The particles of the type mask and category drawn as the sprite's frame. With p_ext, scaled and
// turned (radians, counter-clockwise on screen) and in the given colour instead of their own.
struct ParticleLook {
  float xscale = 1, yscale = 1, angle = 0;
  uint32_t colour = 0xFFFFFF;
  float alpha = 1;
};
void DrawParticles(const PhysicsWorld& p_world, uint32_t p_type_mask, int32_t p_category, int32_t p_sprite,
                   int32_t p_frame, const ParticleLook* p_ext);

}  // namespace physics
