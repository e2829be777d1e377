// The world's particle system (Particle_System.h).
#include "runner/physics/Particle_System.h"

namespace physics {

void ParticleSystem::Clear() {}
void ParticleSystem::Step(PhysicsWorld&, float) {}

}  // namespace physics
