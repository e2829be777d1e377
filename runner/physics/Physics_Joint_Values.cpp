// The joint value table: what each numeric kind reads and writes of each joint kind. Lengths and
// positions in pixels, the revolute limits in degrees, reactions and motor queries with the time
// factor 1 / update speed of the current room's world.
#include <algorithm>

#include "runner/physics/Physics_Checks.h"
#include "runner/physics/Physics_Joint.h"
#include "runner/physics/Physics_World.h"
#include "runner/world/World.h"

namespace physics {

namespace {

// Box2D multiplies the impulse it stored for a joint by this factor to give a force or torque. An
// update speed of 60 gives about 0.0167. With no current world, or an update speed of 0, the
// factor is 0 and so are the reaction and motor queries that use it.
float InverseStep() {
  const PhysicsWorld* world = CurrentWorld();
  return world && world->update_speed > 0 ? 1.0f / float(world->update_speed) : 0.0f;
}

// The cast is unchecked, so the caller must have matched the record's kind to Joint first. A rope
// record holds a b2DistanceJoint, so both kinds kJointDistance and kJointRope go through that
// type.
template <typename Joint>
const Joint& As(const PhysicsJoint& p_joint) {
  return *static_cast<const Joint*>(p_joint.joint);
}
template <typename Joint>
Joint& As(PhysicsJoint& r_joint) {
  return *static_cast<Joint*>(r_joint.joint);
}

// Tests the record's kind rather than Box2D's own joint type, which is the same for a rope and a
// distance joint and could not tell them apart.
bool Is(const PhysicsJoint& p_joint, std::initializer_list<int32_t> p_kinds) {
  return std::find(p_kinds.begin(), p_kinds.end(), p_joint.kind) != p_kinds.end();
}

// Anything not revolute or prismatic is cast to a wheel joint, so callers filter the kind first.
// The speed is Box2D's own, not scaled to pixels.
float MotorSpeed(const PhysicsJoint& p_joint) {
  switch (p_joint.kind) {
    case kJointRevolute:
      return As<b2RevoluteJoint>(p_joint).GetMotorSpeed();
    case kJointPrismatic:
      return As<b2PrismaticJoint>(p_joint).GetMotorSpeed();
    default:
      return As<b2WheelJoint>(p_joint).GetMotorSpeed();
  }
}

// Kinds 7 to 24, each for the joint kinds it applies to; 0 for the others.
float KindValue(const PhysicsJoint& p_joint, int32_t p_kind, float p_scale) {
  const int32_t k = p_joint.kind;
  switch (p_kind) {
    case 7:
      return Is(p_joint, {kJointRevolute, kJointPrismatic, kJointWheel}) ? MotorSpeed(p_joint) : 0.0f;
    case 8:
      // Both angles come straight from Box2D in radians; only the limits of kinds 19 and 20 are
      // turned into degrees.
      if (k == kJointRevolute) return As<b2RevoluteJoint>(p_joint).GetJointAngle();
      return k == kJointWeld ? As<b2WeldJoint>(p_joint).GetReferenceAngle() : 0.0f;
    case 9:
      if (k == kJointRevolute) return As<b2RevoluteJoint>(p_joint).GetMotorTorque(InverseStep());
      return k == kJointWheel ? As<b2WheelJoint>(p_joint).GetMotorTorque(InverseStep()) : 0.0f;
    case 10:
      if (k == kJointRevolute) return As<b2RevoluteJoint>(p_joint).GetMaxMotorTorque();
      return k == kJointWheel ? As<b2WheelJoint>(p_joint).GetMaxMotorTorque() : 0.0f;
    case 11:
      // Dividing metres by the world's scale gives pixels: at a scale of 0.1 a translation of 2
      // reads as 20.
      if (k == kJointPrismatic) return As<b2PrismaticJoint>(p_joint).GetJointTranslation() / p_scale;
      return k == kJointWheel ? As<b2WheelJoint>(p_joint).GetJointTranslation() / p_scale : 0.0f;
    case 12:
      if (k == kJointPrismatic) return As<b2PrismaticJoint>(p_joint).GetJointSpeed();
      return k == kJointWheel ? As<b2WheelJoint>(p_joint).GetJointLinearSpeed() : 0.0f;
    case 13:
      return k == kJointPrismatic ? As<b2PrismaticJoint>(p_joint).GetMotorForce(InverseStep()) : 0.0f;
    case 14:
      return k == kJointPrismatic ? As<b2PrismaticJoint>(p_joint).GetMaxMotorForce() : 0.0f;
    case 15:
      // For a distance joint this is the rest length, not how far apart the anchors are now. A
      // rope reads 0 here; its maximum is kind 22.
      if (k == kJointDistance) return As<b2DistanceJoint>(p_joint).GetLength() / p_scale;
      return k == kJointPulley ? As<b2PulleyJoint>(p_joint).GetLengthA() / p_scale : 0.0f;
    case 16:
      return k == kJointPulley ? As<b2PulleyJoint>(p_joint).GetLengthB() / p_scale : 0.0f;
    case 17:
      // Read from the record, because Box2D keeps only the stiffness and damping worked out from
      // these two.
      return Is(p_joint, {kJointDistance, kJointWheel, kJointWeld}) ? p_joint.damping_ratio : 0.0f;
    case 18:
      return Is(p_joint, {kJointDistance, kJointWheel, kJointWeld}) ? p_joint.frequency : 0.0f;
    case 19:
      return k == kJointRevolute ? As<b2RevoluteJoint>(p_joint).GetLowerLimit() * kRadiansToDegrees : 0.0f;
    case 20:
      return k == kJointRevolute ? As<b2RevoluteJoint>(p_joint).GetUpperLimit() * kRadiansToDegrees : 0.0f;
    case 21:
      return k == kJointRevolute && As<b2RevoluteJoint>(p_joint).IsLimitEnabled() ? 1.0f : 0.0f;
    case 22:
      return k == kJointRope ? As<b2DistanceJoint>(p_joint).GetMaxLength() / p_scale : 0.0f;
    case 23:
      return k == kJointFriction ? As<b2FrictionJoint>(p_joint).GetMaxTorque() : 0.0f;
    case 24:
      return k == kJointFriction ? As<b2FrictionJoint>(p_joint).GetMaxForce() : 0.0f;
    default:
      return 0.0f;
  }
}

// Has the same precondition as MotorSpeed: the default case assumes a wheel joint. Both bodies are
// woken even if the speed is unchanged, since Box2D does not move a sleeping pair.
void SetMotorSpeed(PhysicsJoint& r_joint, float p_value) {
  r_joint.joint->GetBodyA()->SetAwake(true);
  r_joint.joint->GetBodyB()->SetAwake(true);
  switch (r_joint.kind) {
    case kJointRevolute:
      As<b2RevoluteJoint>(r_joint).SetMotorSpeed(p_value);
      break;
    case kJointPrismatic:
      As<b2PrismaticJoint>(r_joint).SetMotorSpeed(p_value);
      break;
    default:
      As<b2WheelJoint>(r_joint).SetMotorSpeed(p_value);
      break;
  }
}

// New revolute limits, kept in order (Box2D refuses a lower limit above the upper).
void SetRevoluteLimits(b2RevoluteJoint& r_joint, float p_lower, float p_upper) {
  // Each setter moves one limit and passes the other as it stands, so the two can cross. With
  // limits 10 and 45, a new lower limit of 60 is reported and the joint gets 45 to 60.
  if (p_lower > p_upper) {
    ReportCheck("physics_joint_set_value: the lower angle limit is above the upper");
    std::swap(p_lower, p_upper);
  }
  r_joint.SetLimits(p_lower, p_upper);
}

}  // namespace

// Kinds 0 to 6 use only b2Joint's common interface and so work for every joint kind. The rest
// depend on the kind and go to KindValue, which gives 0 where they don't apply.
float GetJointValue(const PhysicsJoint& p_joint, int32_t p_kind) {
  const float s = p_joint.world->Scale();
  const b2Joint& joint = *p_joint.joint;
  switch (p_kind) {
    case 0:
      return joint.GetAnchorA().x / s;
    case 1:
      return joint.GetAnchorA().y / s;
    case 2:
      return joint.GetAnchorB().x / s;
    case 3:
      return joint.GetAnchorB().y / s;
    case 4:
      return joint.GetReactionForce(InverseStep()).x;
    case 5:
      return joint.GetReactionForce(InverseStep()).y;
    case 6:
      return joint.GetReactionTorque(InverseStep());
    default:
      return KindValue(p_joint, p_kind, s);
  }
}

void SetJointValue(PhysicsJoint& r_joint, int32_t p_kind, float p_value) {
  // Checked before the switch, so a refused value changes neither the record nor the Box2D joint.
  if (!CheckValues("physics_joint_set_value", {p_value})) return;
  const float s = r_joint.world->Scale();
  const int32_t k = r_joint.kind;
  switch (p_kind) {
    case 7:
      if (Is(r_joint, {kJointRevolute, kJointPrismatic, kJointWheel})) SetMotorSpeed(r_joint, p_value);
      break;
    case 10:
      if (k == kJointRevolute) As<b2RevoluteJoint>(r_joint).SetMaxMotorTorque(p_value);
      if (k == kJointWheel) As<b2WheelJoint>(r_joint).SetMaxMotorTorque(p_value);
      break;
    case 14:
      if (k == kJointPrismatic) As<b2PrismaticJoint>(r_joint).SetMaxMotorForce(p_value);
      break;
    case 15:
      // A pulley's lengths can be read by kinds 15 and 16 but not set. The spring is applied again
      // after the new length: 100 pixels at a scale of 0.1 become 10 metres.
      if (k == kJointDistance) {
        As<b2DistanceJoint>(r_joint).SetLength(p_value * s);
        ApplyJointSpring(r_joint);
      }
      break;
    case 17:
    case 18:
      // Without this test a joint with no spring would store the value and be handed to
      // ApplyJointSpring. The new number reaches Box2D only through that call.
      if (!Is(r_joint, {kJointDistance, kJointWheel, kJointWeld})) break;
      (p_kind == 17 ? r_joint.damping_ratio : r_joint.frequency) = p_value;
      ApplyJointSpring(r_joint);
      break;
    case 19:
      // Only the new limit is converted; the other is read back from the joint and is in radians
      // already.
      if (k == kJointRevolute)
        SetRevoluteLimits(As<b2RevoluteJoint>(r_joint), p_value * kDegreesToRadians,
                          As<b2RevoluteJoint>(r_joint).GetUpperLimit());
      break;
    case 20:
      if (k == kJointRevolute)
        SetRevoluteLimits(As<b2RevoluteJoint>(r_joint), As<b2RevoluteJoint>(r_joint).GetLowerLimit(),
                          p_value * kDegreesToRadians);
      break;
    case 21:
      // The flag arrives as a number: 1 turns the limit on, 0 and 0.5 turn it off.
      if (k == kJointRevolute) As<b2RevoluteJoint>(r_joint).EnableLimit(p_value > 0.5f);
      break;
    case 22:
      // The sign is dropped, so -200 sets the same maximum as 200.
      if (k == kJointRope) As<b2DistanceJoint>(r_joint).SetMaxLength(std::fabs(p_value) * s);
      break;
    case 23:
      // Box2D asserts that a friction joint's maximum torque and force are not negative, hence the
      // absolute value here and for kind 24.
      if (k == kJointFriction) As<b2FrictionJoint>(r_joint).SetMaxTorque(std::fabs(p_value));
      break;
    case 24:
      if (k == kJointFriction) As<b2FrictionJoint>(r_joint).SetMaxForce(std::fabs(p_value));
      break;
    // Kinds that can only be read, such as anchors, reactions and joint angles, end here and
    // change nothing.
    default:
      break;
  }
}

}  // namespace physics
