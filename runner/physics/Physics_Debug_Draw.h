#pragma once
// One body's debug outline: circles and polygons of its fixtures, then marks for its joints, in
// the current draw colour and in pixels.
//
// Threads: main thread only.

#include <vector>

namespace physics {

struct InstancePhysicsBody;

void PhysicsBodyDrawDebug(const InstancePhysicsBody& p_record);

// One line of a body's debug drawing, in pixels.
struct DebugLine {
  float x1, y1, x2, y2;
};
// The marks of the body's joints, in its joint list's order: an X at anchor A of a revolute joint,
// a line from anchor A to the body's origin for a prismatic one, from anchor A to anchor B for a
// distance joint, and a pulley's rope to its ground anchor, then between its ground anchors. Other
// kinds (ropes among them) have none.
[[nodiscard]] std::vector<DebugLine> BodyJointLines(const InstancePhysicsBody& p_record);

}  // namespace physics
