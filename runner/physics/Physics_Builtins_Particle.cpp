// The physics_particle_* built-ins.
#include "runner/physics/Physics_Builtin_Args.h"

namespace physics::builtins {

std::span<const PhysicsBuiltinRow> ParticleBuiltins() {
  return {};
}

}  // namespace physics::builtins
