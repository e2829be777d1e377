#pragma once
// What scripts do to a body: place it, turn it, set its velocities, push it, give it mass, and
// ask it about overlaps and rays. Positions in metres, angles in degrees where named so; every
// value is checked (Physics_Checks.h) and a refused one changes nothing.
//
// Threads: main thread only.

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "runner/physics/Physics_World.h"

namespace physics {

void PhysicsBodySetPosition(InstancePhysicsBody& r_record, float p_x, float p_y);
void PhysicsBodySetRotation(InstancePhysicsBody& r_record, float p_degrees);
// A static body given a non-zero velocity becomes kinematic first.
void PhysicsBodySetLinearVelocity(InstancePhysicsBody& r_record, float p_vx, float p_vy);
void PhysicsBodySetAngularVelocity(InstancePhysicsBody& r_record, float p_degrees_per_second);
// Forces and impulses act on dynamic bodies only; p_local: point and vector in the body's frame.
void PhysicsBodyApplyForce(InstancePhysicsBody& r_record, b2Vec2 p_point, b2Vec2 p_force, bool p_local);
void PhysicsBodyApplyImpulse(InstancePhysicsBody& r_record, b2Vec2 p_point, b2Vec2 p_impulse, bool p_local);
void PhysicsBodyApplyTorque(InstancePhysicsBody& r_record, float p_torque);
void PhysicsBodyApplyAngularImpulse(InstancePhysicsBody& r_record, float p_impulse);
void PhysicsBodySetMassData(InstancePhysicsBody& r_record, float p_mass, float p_x, float p_y,
                            float p_inertia);

// Whether a fixture of self's body, placed at (x, y, angle radians), overlaps one of other's.
[[nodiscard]] bool PhysicsBodyTestOverlap(const InstancePhysicsBody& p_self,
                                          const InstancePhysicsBody& p_other, float p_x, float p_y,
                                          float p_angle);
// The nearest hit of the segment (pixels) on the body's fixtures.
struct RayHit {
  float fraction;
  b2Vec2 normal;
};
[[nodiscard]] bool PhysicsBodyRayCast(const InstancePhysicsBody& p_record, float p_x1, float p_y1, float p_x2,
                                      float p_y2, float p_max_fraction, RayHit* out_hit);

// A shape and its density, as Box2D's mass reset of a body sums them.
struct MassPart {
  const b2Shape* shape;
  float density;
};
// Whether Box2D's mass reset of a turning dynamic body over these parts (in its fixture order)
// leaves an inertia about the centre clear of the sum's float error: its assert ends the process
// when it comes out at or below 0 (a tiny shape far from the body's origin).
[[nodiscard]] bool KeepsCentredInertia(const std::vector<MassPart>& p_parts);
// Appends the body's fixtures as mass parts, those of p_skip left out.
void AddBodyMassParts(const b2Body& p_body, const FixtureTag* p_skip, std::vector<MassPart>& r_parts);
// Whether the body's mass is reset with its inertia: dynamic, and free to turn unless p_freeing.
[[nodiscard]] bool ResetsInertia(const b2Body& p_body, bool p_freeing = false);

// The body's fixtures by id: removal, and the material values (0 for an unknown id).
bool RemoveFixture(InstancePhysicsBody& r_record, int32_t p_id);
[[nodiscard]] FixtureTag* FindBodyFixture(const InstancePhysicsBody& p_record, int32_t p_id);

}  // namespace physics
