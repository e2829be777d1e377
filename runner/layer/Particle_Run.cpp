// The particle systems as the world's room flow calls them.
#include "runner/layer/Particle_Run.h"

#include "runner/layer/Particle_Assets.h"
#include "runner/layer/Particle_State.h"
#include "runner/layer/Particle_System.h"
#include "runner/layer/Particle_Types.h"
#include "runner/world/World.h"

namespace layer {

// A room layer's particle-system element naming an asset becomes a system of that asset on its
// layer (ended with the room), unless it already has one.
void LayerParticleSystems::SetUpElement(world::CRoom*, world::CLayer* p_layer,
                                        world::CParticleSystemElement* p_element) {
  if (!Particles::Exists() || !p_layer || p_element->system_asset < 0) return;
  if (ParticleSystemExists(p_element->system_instance)) return;
  (void)ParticleSystemCreateFromAsset(p_element->system_asset, p_layer->id, false, p_element);
}

void LayerParticleSystems::RoomStarting() {
  if (Particles::Exists()) EffectsClear();
}
void LayerParticleSystems::RoomStarted() {
  if (Particles::Exists()) ParticleSystemRoomStart();
}
void LayerParticleSystems::RoomEnding() {
  if (Particles::Exists()) ParticleSystemRoomEnd();
}
void LayerParticleSystems::DeferredChanges() {
  if (Particles::Exists()) ParticleSystemApplyDepth();
}

void InstallRoomParticles() {
  world::RoomParticlesService().Install(Particles::State().room_service);
}

void RemoveRoomParticles() {
  world::RoomParticlesService().Remove();
}

}  // namespace layer
