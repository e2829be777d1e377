#pragma once
// An instance's physics record, read inline from the instance's own field: for the physics
// sources that reach into instances (their bodies' write-backs, the built-ins that act on self or
// on the instances a target names). The rest of physics sees the instance only by reference,
// through Physics_World.h.
//
// Threads: main thread only.

#include "runner/physics/Physics_World.h"
#include "runner/world/World_Host.h"

namespace physics {

[[nodiscard]] inline InstancePhysicsBody* RecordOf(const world::CInstance& p_instance) {
  return static_cast<InstancePhysicsBody*>(p_instance.physics_body);
}

}  // namespace physics
