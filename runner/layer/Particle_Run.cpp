// The particles' hooks in the world's room flow.
#include "runner/layer/Particle_Run.h"

#include "runner/layer/Particle_Assets.h"
#include "runner/layer/Particle_System.h"
#include "runner/layer/Particle_Types.h"
#include "runner/world/World.h"

namespace layer {

namespace {

// A room layer's particle-system element naming an asset becomes a system of that asset on its
// layer (ended with the room), unless it already has one.
void SetUpElement(world::CRoom*, world::CLayer* p_layer, world::CParticleSystemElement* p_element) {
  if (!Particles::Exists() || !p_layer || p_element->system_asset < 0) return;
  if (ParticleSystemExists(p_element->system_instance)) return;
  (void)ParticleSystemCreateFromAsset(p_element->system_asset, p_layer->id, false, p_element);
}

void RoomStarting() {
  if (Particles::Exists()) EffectsClear();
}
void RoomStarted() {
  if (Particles::Exists()) ParticleSystemRoomStart();
}
void RoomEnding() {
  if (Particles::Exists()) ParticleSystemRoomEnd();
}
void DeferredChanges() {
  if (Particles::Exists()) ParticleSystemApplyDepth();
}

}  // namespace

void InstallParticleHooks() {
  world::RoomParticleHooks& hooks = world::GetWorldServices().particles;
  hooks.set_up_element = SetUpElement;
  hooks.room_starting = RoomStarting;
  hooks.room_started = RoomStarted;
  hooks.room_ending = RoomEnding;
  hooks.deferred_changes = DeferredChanges;
  hooks.system_counts = ParticleSystemCounts;
  hooks.type_counts = ParticleTypeCounts;
  hooks.emitter_count = ParticleEmitterLiveCount;
}

void RemoveParticleHooks() {
  world::GetWorldServices().particles = world::RoomParticleHooks{};
}

}  // namespace layer
