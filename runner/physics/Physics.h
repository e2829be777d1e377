#pragma once
// The physics subsystem as the runner calls it: its owner, the room service it provides the world
// (rooms' physics worlds and instances' bodies), the motion phase's step, and the physics_*
// built-ins. Rigid bodies run on Box2D 2.4; particles are our own layer.
//
// Order at start-up: the owner made after the world's owner, InstallRoomPhysics, the built-ins
// registered with their group; at shut-down the rooms (and so their worlds) go first, then
// RemoveRoomPhysics and the owner.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/platform/Platform.h"

namespace physics {

struct PhysicsState;

// The owner: the fixture templates, the joints and the physics_debug switch, across rooms.
class PhysicsSystem : public platform::SubsystemOwner<PhysicsSystem, PhysicsState> {
 public:
  static constexpr const char kOwnerName[] = "the physics subsystem";
  PhysicsSystem();
  // Deletes every template still in the table. The rooms' worlds must have gone.
  ~PhysicsSystem();
};

// Installs the rooms' worlds and bodies into the live world's room flow; RemoveRoomPhysics takes
// them back (before the owner goes).
void InstallRoomPhysics();
void RemoveRoomPhysics();

// Whether the current room has a physics world, and its update for the frame at p_fps (the
// instances' own motion is not run then).
[[nodiscard]] bool RoomHasPhysicsWorld();
void PhysicsWorldStep(double p_fps);

// Adds the physics_* built-ins to the built-in table, in their fixed order.
void RegisterPhysicsBuiltins();

}  // namespace physics
