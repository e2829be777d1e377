#pragma once
// Joints: the nine kinds scripts make between two instances' bodies, kept in the process's table
// by id (from 1, never reused), and their values read and written by a small numeric kind.
//
// Box2D 2.4 has no rope joint: a rope is a distance joint whose length may shrink to nothing and
// grow to the rope's maximum. Springs are given as frequency and damping ratio, kept in the record
// and turned into Box2D's stiffness and damping. A gear joint depends on the two joints it joins:
// deleting either deletes it first, so that Box2D never keeps a gear joint over a deleted joint.
//
// Threads: main thread only.

#include <box2d/box2d.h>

#include <cstdint>

namespace physics {

class PhysicsWorld;
struct InstancePhysicsBody;

// Box2D's joint kinds as scripts number them; a rope is ours.
inline constexpr int32_t kJointRevolute = 1;
inline constexpr int32_t kJointPrismatic = 2;
inline constexpr int32_t kJointDistance = 3;
inline constexpr int32_t kJointPulley = 4;
inline constexpr int32_t kJointGear = 6;
inline constexpr int32_t kJointWheel = 7;
inline constexpr int32_t kJointWeld = 8;
inline constexpr int32_t kJointFriction = 9;
inline constexpr int32_t kJointRope = 10;

struct PhysicsJoint {
  PhysicsWorld* world = nullptr;
  b2Joint* joint = nullptr;
  int32_t id = 0;
  int32_t kind = 0;     // one of the kinds above
  float frequency = 0;  // hertz, for distance, wheel and weld joints
  float damping_ratio = 0;
  int32_t gear_of[2] = {0, 0};  // a gear joint's two joints
};

// Creates the joint in p_world and enters it in the table; its record.
PhysicsJoint& RegisterJoint(PhysicsWorld& r_world, const b2JointDef& p_definition, int32_t p_kind);
// Deletes joint p_id (and first the gear joints over it); false for an unknown id.
bool DeleteJoint(int32_t p_id);
[[nodiscard]] PhysicsJoint* FindJoint(int32_t p_id);
[[nodiscard]] PhysicsJoint* FindJointByLibraryJoint(const b2Joint* p_joint);
// Every joint on the body's joint list, and every joint of the world.
void DeleteBodyJoints(b2Body* p_body);
void DeleteWorldJoints(PhysicsWorld& r_world);

void EnableMotor(PhysicsJoint& r_joint, bool p_enable);
// The spring of a distance, wheel or weld joint after its frequency, damping ratio or length moved.
void ApplyJointSpring(PhysicsJoint& r_joint);
[[nodiscard]] float GetJointValue(const PhysicsJoint& p_joint, int32_t p_kind);
void SetJointValue(PhysicsJoint& r_joint, int32_t p_kind, float p_value);

// The creators, for two bodies of one world. Anchors in pixels (scaled here), angles in degrees.
// Each returns the new joint's id, or -1 after a check failed.
struct JointBodies {
  InstancePhysicsBody* a;
  InstancePhysicsBody* b;
};
int32_t CreateDistanceJoint(JointBodies p_bodies, const float p_anchors[4], bool p_collide);
int32_t CreateRopeJoint(JointBodies p_bodies, const float p_anchors[4], float p_max_length, bool p_collide);
struct RevoluteArgs {
  float x, y, lower, upper;
  bool limit;
  float max_torque, speed;
  bool motor, collide;
};
int32_t CreateRevoluteJoint(JointBodies p_bodies, const RevoluteArgs& p_args);
struct PrismaticArgs {
  float x, y, axis_x, axis_y, lower, upper;
  bool limit;
  float max_force, speed;
  bool motor, collide;
};
int32_t CreatePrismaticJoint(JointBodies p_bodies, const PrismaticArgs& p_args);
struct PulleyArgs {
  float ground[4];
  float local[4];
  float ratio;
  bool collide;
};
int32_t CreatePulleyJoint(JointBodies p_bodies, const PulleyArgs& p_args);
struct WheelArgs {
  float x, y, axis_x, axis_y;
  bool motor;
  float max_torque, speed, frequency, damping_ratio;
  bool collide;
};
int32_t CreateWheelJoint(JointBodies p_bodies, const WheelArgs& p_args);
int32_t CreateWeldJoint(JointBodies p_bodies, float p_x, float p_y, float p_reference_angle,
                        float p_frequency, float p_damping_ratio, bool p_collide);
int32_t CreateFrictionJoint(JointBodies p_bodies, float p_x, float p_y, float p_max_force, float p_max_torque,
                            bool p_collide);
// -1 when either joint is neither revolute nor prismatic.
int32_t CreateGearJoint(JointBodies p_bodies, PhysicsJoint& r_first, PhysicsJoint& r_second, float p_ratio);

}  // namespace physics
