#pragma once
// How the runner drives the particles: the room service they provide the world (elements of room
// layers made into systems, room start and end, the deferred depth moves), the step's particle
// phase, and the particle built-ins.
//
// Order at start-up: the Particles owner made after the world exists, InstallRoomParticles, the
// built-ins registered with their group, the chunk readers registered with the loader
// (RegisterParticleChunkReaders), ParticleShapesInit once the renderer exists; at shut-down
// RemoveRoomParticles and the Particles owner freed before the world and the renderer go.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/layer/Layer.h"
#include "runner/world/World.h"

namespace layer {

// The particle systems of room layers as the world's room flow calls them: elements of room
// layers made into systems, room start and end, the deferred depth moves. Each does nothing while
// no particles' owner lives.
class LayerParticleSystems final : public world::RoomParticles {
 public:
  void SetUpElement(world::CRoom* p_room, world::CLayer* p_layer,
                    world::CParticleSystemElement* p_element) override;
  void RoomStarting() override;
  void RoomStarted() override;
  void RoomEnding() override;
  void DeferredChanges() override;
};

}  // namespace layer
