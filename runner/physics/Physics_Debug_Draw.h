#pragma once
// One body's debug outline: circles and polygons of its fixtures, then marks for its joints, in
// the current draw colour and in pixels.
//
// Threads: main thread only.

namespace physics {

struct InstancePhysicsBody;

void PhysicsBodyDrawDebug(const InstancePhysicsBody& p_record);

}  // namespace physics
