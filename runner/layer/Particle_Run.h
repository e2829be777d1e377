#pragma once
// How the runner drives the particles: the services it lends them, the room hooks it installs in
// the world (elements of room layers made into systems, room start and end, the deferred depth
// moves), the step's particle phase, and the particle built-ins.
//
// Order at start-up: the Particles owner made after the world exists, InstallParticleHooks, the
// built-ins registered with their group, the chunk readers registered with the loader
// (RegisterParticleChunkReaders), ParticleShapesInit once the renderer exists; at shut-down
// RemoveParticleHooks and the Particles owner freed before the world and the renderer go.
//
// Threads: main thread only.

#include <cstdint>

namespace layer {

// What the particles need from the runner, installed by its owner. Null: the fallback beside it.
struct ParticleServices {
  // The frames counted in the last whole second (the `fps` variable). Null: the target rate.
  int32_t (*counted_fps)() = nullptr;
};
// The services of the current owner (there must be one).
ParticleServices& GetParticleServices();

// Gives the world's room flow its particle hooks; RemoveParticleHooks takes them back.
void InstallParticleHooks();
void RemoveParticleHooks();

// Adds the particle group of built-ins to the built-in table, in the group's fixed order.
void RegisterParticleBuiltins();

}  // namespace layer
