#pragma once
// What the physics subsystem's owner holds across rooms: the fixture templates and the joints,
// each table with its id counter (ids from 1, never reused), the switch of physics_debug, and the
// provider of the world's room service.
//
// Threads: main thread only.

#include <map>
#include <memory>

#include "runner/physics/Physics.h"
#include "runner/physics/Physics_Fixture.h"
#include "runner/physics/Physics_Joint.h"
#include "runner/world/World.h"

namespace physics {

// The world's room service: rooms' worlds, instances' bodies and their physics view.
class RoomPhysicsProvider final : public world::RoomPhysics {
 public:
  std::unique_ptr<world::RoomPhysicsWorld> MakeWorld(const world::CRoom& p_source) override;
  void DestroyBody(world::CInstance& r_instance) override;
  void RebuildBody(world::CRoom& r_room, world::CInstance& r_instance) override;
  bool ReadValue(world::CInstance& r_instance, world::PhysicsValue p_value, int32_t p_index,
                 script::RValue* out_value) override;
  void WriteValue(world::CInstance& r_instance, world::PhysicsValue p_value,
                  const script::RValue& p_new) override;
  void InstanceMoved(world::CInstance& r_instance) override;
};

struct PhysicsState {
  // Ordered maps: lookups by id, and walks (a body's joints, shut-down) in id order.
  std::map<int32_t, std::unique_ptr<PhysicsFixture>> fixtures;
  int32_t last_fixture_id = 0;
  std::map<int32_t, std::unique_ptr<PhysicsJoint>> joints;
  int32_t last_joint_id = 0;
  bool debug_checks = false;  // physics_debug: refused arguments are raised as errors
  RoomPhysicsProvider provider;
};

}  // namespace physics
