// The registration of the physics_* built-ins, table by table in their fixed order.
#include "runner/physics/Physics.h"
#include "runner/physics/Physics_Builtin_Args.h"
#include "runner/world/World.h"

namespace physics {

void RegisterPhysicsBuiltins() {
  for (auto table : {builtins::WorldBuiltins(), builtins::JointBuiltins(), builtins::ParticleBuiltins()})
    for (const builtins::PhysicsBuiltinRow& row : table)
      script::RegisterBuiltinFunction(row.name, row.function, row.argument_count);
}

}  // namespace physics
