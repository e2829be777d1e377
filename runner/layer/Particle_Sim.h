#pragma once
// Particles brought to life and drawn: spawning at a point and inside an emitter's region (its
// shapes, the three random distributions, relative and chance numbers), the step of a system in
// its fixed order (ageing with death and step spawning, motion with gravity and wiggle, size,
// colour and alpha over life, sprite animation, then the emitter's timers), and the drawing of a
// system's particles as sprites, embedded images or quads of the built-in shapes.
//
// Every random number comes from the runner's one generator (world::RandomReal and RandomInt),
// in a fixed order of draws: the same seed gives the same particles.
//
// Drawing goes through the vertex batch as sprites do: consecutive shape particles share one
// reservation, and only a change of texture or blend starts a new batch.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/graphics/Graphics.h"
#include "runner/layer/Layer.h"
#include "runner/world/World.h"

namespace layer {

// --- Spawning ----------------------------------------------------------------------------------
// Adds p_count particles of p_type at (p_x, p_y) to the emitter; with p_use_colour they take
// p_colour (colour mode one colour). A type that does not exist makes none.
void ParticleSpawnAt(int32_t p_system, int32_t p_emitter, float p_x, float p_y, int32_t p_type,
                     int32_t p_count, bool p_use_colour, uint32_t p_colour);
// Adds p_number particles (relative and chance numbers as the emitter says) at positions drawn
// inside the region from the corner with the given size, shape and distribution.
void ParticleEmitterSpawnInRegion(int32_t p_system, int32_t p_emitter, float p_corner_x, float p_corner_y,
                                  float p_width, float p_height, int32_t p_shape, int32_t p_distribution,
                                  int32_t p_type, float p_number);
// part_particles_create: into the system's first enabled existing emitter (a new one when it has
// none). A bad system or type is said on the debug console and makes nothing.
void ParticlesCreate(int32_t p_system, float p_x, float p_y, int32_t p_type, int32_t p_number,
                     bool p_use_colour, uint32_t p_colour);
// part_particles_burst: every enabled emitter of the asset emits once into the system, its region
// moved by (p_x, p_y).
void ParticlesBurstAsset(int32_t p_system, float p_x, float p_y, int32_t p_asset);

// --- Stepping ----------------------------------------------------------------------------------
// The particles of every emitter (existing, draining or disabled); 0 for a bad system.
[[nodiscard]] int32_t ParticleSystemCountParticles(int32_t p_system);
// Frees every particle record of every emitter.
void ParticleSystemClearParticles(int32_t p_system);

// The most particles the step and death settings may spawn in one life pass of one emitter:
// beyond it spawning stops until the next step, so that a cycle of types spawning each other ends.
inline constexpr int32_t kMaxSpawnsPerLifePass = 100000;

// --- Drawing -----------------------------------------------------------------------------------
// Draws the system's enabled emitters, tinted by p_colour and p_alpha as well as by the system's
// own colour and alpha; a global-space system draws with the identity world matrix.
void ParticleSystemDraw(int32_t p_system, uint32_t p_colour, float p_alpha);
// part_system_drawit: rotated by the system's angle about its position, white, alpha 1.
void ParticleSystemDrawIt(int32_t p_system);
// A layer's particle-system element: its system (when it exists and draws automatically) drawn
// with the element's rotation, scale and offset, colour and alpha, under the layer's offsets.
void DrawParticleSystemElement(const world::CLayer& p_layer, const world::CParticleSystemElement& p_element);

// --- Shapes ------------------------------------------------------------------------------------
// Makes the 14 shape textures on the current renderer (once per renderer; nothing without one).
void ParticleShapesInit();
// The 64 x 64 RGBA image (white on transparent, red lowest) of built-in shape p_shape.
void ParticleShapeImage(int32_t p_shape, uint32_t* out_pixels);

}  // namespace layer
