// Joints: the table, the nine creators, motors, the value table, and deletion.
#include "runner/physics/Physics_Joint.h"

#include <cmath>
#include <vector>

#include "runner/physics/Physics_Checks.h"
#include "runner/physics/Physics_State.h"
#include "runner/physics/Physics_World.h"
#include "runner/world/World.h"

namespace physics {

namespace {

PhysicsState& JointState() {
  return PhysicsSystem::State();
}

// Must agree with the switch in EnableMotor, whose default casts to a wheel joint: a kind added
// here needs its own case there.
bool HasMotor(int32_t p_kind) {
  return p_kind == kJointRevolute || p_kind == kJointPrismatic || p_kind == kJointWheel;
}

// Both bodies of one world, apart, the world not stepping; both woken.
bool Ready(JointBodies p_bodies) {
  // Box2D refuses to join a body to itself, and a joint across two worlds would be listed in only
  // one of them.
  if (p_bodies.a->world != p_bodies.b->world || p_bodies.a == p_bodies.b) {
    ReportCheck("A joint needs two bodies of one world");
    return false;
  }
  if (!CheckUnlocked(*p_bodies.a->world)) return false;
  // Waking comes last, once nothing here can refuse. A sleeping body would not respond to its new
  // joint.
  p_bodies.a->body->SetAwake(true);
  p_bodies.b->body->SetAwake(true);
  return true;
}

// A joint's axis must point somewhere: Box2D would normalise a zero axis into a singular solve.
bool HasDirection(const char* p_creator, float p_x, float p_y) {
  // Only an axis with both parts 0 is refused; (0, -3) is a valid direction.
  if (p_x != 0.0f || p_y != 0.0f) return true;
  ReportCheck("%s: the axis has no direction", p_creator);
  return false;
}

b2Vec2 Pixels(const PhysicsWorld& p_world, float p_x, float p_y) {
  return b2Vec2(p_world.Scale() * p_x, p_world.Scale() * p_y);
}

}  // namespace

// A spring of frequency and damping ratio as Box2D's stiffness and damping.
void ApplyJointSpring(PhysicsJoint& r_joint) {
  float stiffness = 0;
  float damping = 0;
  b2Body* a = r_joint.joint->GetBodyA();
  b2Body* b = r_joint.joint->GetBodyB();
  // At 0 or below both values stay 0, which makes distance and weld joints rigid and leaves a
  // wheel without suspension. For two bodies of mass 2, frequency 1 and ratio 0.5, the linear form
  // gives a stiffness of about 39.5 and a damping of about 6.28. The masses are read now, so a
  // later change of mass needs another call.
  if (r_joint.frequency > 0.0f) {
    // A weld's spring resists turning and is worked out from the rotational inertias; the others
    // use the masses.
    if (r_joint.kind == kJointWeld)
      b2AngularStiffness(stiffness, damping, r_joint.frequency, r_joint.damping_ratio, a, b);
    else
      b2LinearStiffness(stiffness, damping, r_joint.frequency, r_joint.damping_ratio, a, b);
  }
  switch (r_joint.kind) {
    case kJointDistance: {
      // A stiff joint holds its length exactly; a spring works between no length and any.
      auto* distance = static_cast<b2DistanceJoint*>(r_joint.joint);
      distance->SetStiffness(stiffness);
      distance->SetDamping(damping);
      // The joint's rest length, not the present distance between its anchors.
      const float length = distance->GetLength();
      // Opening the maximum first lets the minimum take its new value, and lowering the minimum
      // before the final maximum matters too, as Box2D will not set a maximum below the minimum.
      // For a rigid length of 5 the steps end with both at 5.
      distance->SetMaxLength(b2_maxFloat);  // Box2D clamps the minimum to the maximum in force
      distance->SetMinLength(stiffness > 0.0f ? 0.0f : length);
      distance->SetMaxLength(stiffness > 0.0f ? b2_maxFloat : length);
      break;
    }
    case kJointWheel:
      static_cast<b2WheelJoint*>(r_joint.joint)->SetStiffness(stiffness);
      static_cast<b2WheelJoint*>(r_joint.joint)->SetDamping(damping);
      break;
    case kJointWeld:
      static_cast<b2WeldJoint*>(r_joint.joint)->SetStiffness(stiffness);
      static_cast<b2WeldJoint*>(r_joint.joint)->SetDamping(damping);
      break;
    // The other kinds have no spring, so their frequency and damping ratio have no effect here.
    default:
      break;
  }
}

// --- The table ----------------------------------------------------------------------------------

PhysicsJoint& RegisterJoint(PhysicsWorld& r_world, const b2JointDef& p_definition, int32_t p_kind) {
  auto record = std::make_unique<PhysicsJoint>();
  record->world = &r_world;
  // Callers must have passed Ready first, because Box2D cannot create joints while the world
  // steps. It copies the definition, so the creators can keep theirs on the stack.
  record->joint = r_world.World().CreateJoint(&p_definition);
  record->id = ++JointState().last_joint_id;
  record->kind = p_kind;
  // The record stays at its heap address once moved into the table, so creators can go on filling
  // it in through this reference.
  PhysicsJoint& made = *record;
  JointState().joints[made.id] = std::move(record);
  return made;
}

PhysicsJoint* FindJoint(int32_t p_id) {
  auto found = JointState().joints.find(p_id);
  return found == JointState().joints.end() ? nullptr : found->second.get();
}

// Walks the whole table, as records are keyed by id and not by Box2D's pointer. Null means the
// joint was not made through RegisterJoint.
PhysicsJoint* FindJointByLibraryJoint(const b2Joint* p_joint) {
  for (auto& [id, joint] : JointState().joints)
    if (joint->joint == p_joint) return joint.get();
  return nullptr;
}

// False for an id that is unknown or already deleted, which lets callers work through a list of
// ids even when an earlier deletion took some of them along.
bool DeleteJoint(int32_t p_id) {
  auto found = JointState().joints.find(p_id);
  if (found == JointState().joints.end()) return false;
  // Gear joints over this one go first.
  std::vector<int32_t> gears;
  // Box2D's gear joint keeps pointers to the two joints it couples, so it must not outlive either.
  // The ids are collected first because deleting changes the table being walked.
  for (auto& [id, joint] : JointState().joints)
    if (joint->gear_of[0] == p_id || joint->gear_of[1] == p_id) gears.push_back(id);
  // The recursion goes one level deep: CreateGearJoint accepts only revolute and prismatic joints,
  // so no gear rests on another gear.
  for (const int32_t gear : gears) (void)DeleteJoint(gear);
  // Looked up afresh, since the calls above may have erased other entries.
  found = JointState().joints.find(p_id);
  // Taken out of the table before the entry is erased, to keep the record alive until its Box2D
  // joint is destroyed.
  std::unique_ptr<PhysicsJoint> record = std::move(found->second);
  JointState().joints.erase(found);
  record->world->World().DestroyJoint(record->joint);
  return true;
}

// To be called before Box2D destroys the body, which would take the joints with it and leave their
// records pointing at nothing.
void DeleteBodyJoints(b2Body* p_body) {
  // The head of the list is read anew on each pass, because one deletion can remove several of the
  // body's joints when gears go too.
  while (b2JointEdge* edge = p_body->GetJointList()) {
    PhysicsJoint* record = FindJointByLibraryJoint(edge->joint);
    if (record) {
      (void)DeleteJoint(record->id);
    } else {
      // Every joint is made through the table; one that is not cannot be left dangling either.
      b2Joint* joint = edge->joint;
      joint->GetBodyA()->GetWorld()->DestroyJoint(joint);
    }
  }
}

void DeleteWorldJoints(PhysicsWorld& r_world) {
  // Gathered before deleting, which would disturb the walk over the table. Joints of other worlds
  // are left alone.
  std::vector<int32_t> ids;
  for (auto& [id, joint] : JointState().joints)
    if (joint->world == &r_world) ids.push_back(id);
  // Later ids first: a gear joint is always made after the joints it joins.
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) (void)DeleteJoint(*id);
}

// --- Creators -----------------------------------------------------------------------------------

int32_t CreateDistanceJoint(JointBodies p_bodies, const float p_anchors[4], bool p_collide) {
  // The values are checked before Ready, so a call refused for a bad number wakes neither body.
  // The other creators keep this order.
  if (!CheckValues("physics_joint_distance_create",
                   {p_anchors[0], p_anchors[1], p_anchors[2], p_anchors[3]}) ||
      !Ready(p_bodies))
    return -1;
  PhysicsWorld& world = *p_bodies.a->world;
  b2DistanceJointDef definition;
  // Initialize takes world positions and measures the rest length between them: anchors 30 and 40
  // pixels apart in x and y, at scale 0.1, give a length of 5.
  definition.Initialize(p_bodies.a->body, p_bodies.b->body, Pixels(world, p_anchors[0], p_anchors[1]),
                        Pixels(world, p_anchors[2], p_anchors[3]));
  definition.collideConnected = p_collide;
  // An equal minimum and maximum make the joint a rigid rod until a spring is applied to it.
  definition.minLength = definition.maxLength = definition.length;
  return RegisterJoint(world, definition, kJointDistance).id;
}

int32_t CreateRopeJoint(JointBodies p_bodies, const float p_anchors[4], float p_max_length, bool p_collide) {
  if (!CheckValues("physics_joint_rope_create",
                   {p_anchors[0], p_anchors[1], p_anchors[2], p_anchors[3], p_max_length}) ||
      !Ready(p_bodies))
    return -1;
  PhysicsWorld& world = *p_bodies.a->world;
  const b2Vec2 anchor_a = Pixels(world, p_anchors[0], p_anchors[1]);
  const b2Vec2 anchor_b = Pixels(world, p_anchors[2], p_anchors[3]);
  // A rope is a distance joint with only an upper limit: slack below it, taut at it.
  b2DistanceJointDef definition;
  definition.bodyA = p_bodies.a->body;
  definition.bodyB = p_bodies.b->body;
  definition.localAnchorA = p_bodies.a->body->GetLocalPoint(anchor_a);
  definition.localAnchorB = p_bodies.b->body->GetLocalPoint(anchor_b);
  // The sign is dropped, so -200 pixels at scale 0.1 allow 20 metres.
  definition.maxLength = std::fabs(p_max_length) * world.Scale();
  definition.minLength = 0.0f;
  // Keeps the rest length within the limits even when the anchors start further apart than the
  // rope: 30 apart with a maximum of 20 gives 20.
  definition.length = std::min(b2Distance(anchor_a, anchor_b), definition.maxLength);
  definition.collideConnected = p_collide;
  return RegisterJoint(world, definition, kJointRope).id;
}

int32_t CreateRevoluteJoint(JointBodies p_bodies, const RevoluteArgs& p_args) {
  if (!CheckValues("physics_joint_revolute_create",
                   {p_args.x, p_args.y, p_args.lower, p_args.upper, p_args.max_torque, p_args.speed}) ||
      !Ready(p_bodies))
    return -1;
  PhysicsWorld& world = *p_bodies.a->world;
  b2RevoluteJointDef definition;
  // Initialize also records the bodies' present relative angle, so the limits below count from
  // their pose at creation.
  definition.Initialize(p_bodies.a->body, p_bodies.b->body, Pixels(world, p_args.x, p_args.y));
  // Limits out of order would trip Box2D's check when next set: they are put in order.
  definition.lowerAngle = std::min(p_args.lower, p_args.upper) * kDegreesToRadians;
  // Limits of 30 and -45 degrees become -0.785 to 0.524 radians. The motor speed is not converted
  // and goes to Box2D as radians per second.
  definition.upperAngle = std::max(p_args.lower, p_args.upper) * kDegreesToRadians;
  definition.enableLimit = p_args.limit;
  definition.maxMotorTorque = p_args.max_torque;
  definition.motorSpeed = p_args.speed;
  definition.enableMotor = p_args.motor;
  definition.collideConnected = p_args.collide;
  return RegisterJoint(world, definition, kJointRevolute).id;
}

int32_t CreatePrismaticJoint(JointBodies p_bodies, const PrismaticArgs& p_args) {
  if (!CheckValues("physics_joint_prismatic_create",
                   {p_args.x, p_args.y, p_args.axis_x, p_args.axis_y, p_args.lower, p_args.upper,
                    p_args.max_force, p_args.speed}))
    return -1;
  // The axis is tested before Ready so that a refusal leaves the bodies asleep.
  if (!HasDirection("physics_joint_prismatic_create", p_args.axis_x, p_args.axis_y) || !Ready(p_bodies))
    return -1;
  PhysicsWorld& world = *p_bodies.a->world;
  b2PrismaticJointDef definition;
  // The anchor is scaled to metres but the axis is not, as it serves only as a direction.
  definition.Initialize(p_bodies.a->body, p_bodies.b->body, Pixels(world, p_args.x, p_args.y),
                        b2Vec2(p_args.axis_x, p_args.axis_y));
  // Travel limits are pixels here: 50 and -50 at scale 0.1 become -5 to 5 metres. Force and speed
  // pass through in Box2D's units.
  definition.lowerTranslation = std::min(p_args.lower, p_args.upper) * world.Scale();
  definition.upperTranslation = std::max(p_args.lower, p_args.upper) * world.Scale();
  definition.enableLimit = p_args.limit;
  definition.maxMotorForce = p_args.max_force;
  definition.motorSpeed = p_args.speed;
  definition.enableMotor = p_args.motor;
  definition.collideConnected = p_args.collide;
  return RegisterJoint(world, definition, kJointPrismatic).id;
}

int32_t CreatePulleyJoint(JointBodies p_bodies, const PulleyArgs& p_args) {
  const float* g = p_args.ground;
  const float* l = p_args.local;
  if (!CheckValues("physics_joint_pulley_create",
                   {g[0], g[1], g[2], g[3], l[0], l[1], l[2], l[3], p_args.ratio}))
    return -1;
  // Box2D asserts that the ratio is above b2_epsilon. Written as a negation, the test also refuses
  // a NaN.
  if (!(p_args.ratio > b2_epsilon)) {
    ReportCheck("physics_joint_pulley_create: the ratio %g is not above 0", double(p_args.ratio));
    return -1;
  }
  if (!Ready(p_bodies)) return -1;
  PhysicsWorld& world = *p_bodies.a->world;
  b2PulleyJointDef definition;
  // The ground anchors are room pixels and are scaled, while the local ones are read as metres in
  // each body's own frame and turned into the world positions Initialize expects. The two rope
  // lengths are measured from these.
  definition.Initialize(p_bodies.a->body, p_bodies.b->body, Pixels(world, g[0], g[1]),
                        Pixels(world, g[2], g[3]),
                        b2Mul(p_bodies.a->body->GetTransform(), b2Vec2(l[0], l[1])),
                        b2Mul(p_bodies.b->body->GetTransform(), b2Vec2(l[2], l[3])), p_args.ratio);
  definition.collideConnected = p_args.collide;
  return RegisterJoint(world, definition, kJointPulley).id;
}

int32_t CreateWheelJoint(JointBodies p_bodies, const WheelArgs& p_args) {
  if (!CheckValues("physics_joint_wheel_create",
                   {p_args.x, p_args.y, p_args.axis_x, p_args.axis_y, p_args.max_torque, p_args.speed,
                    p_args.frequency, p_args.damping_ratio}))
    return -1;
  if (!HasDirection("physics_joint_wheel_create", p_args.axis_x, p_args.axis_y) || !Ready(p_bodies))
    return -1;
  PhysicsWorld& world = *p_bodies.a->world;
  b2WheelJointDef definition;
  definition.Initialize(p_bodies.a->body, p_bodies.b->body, Pixels(world, p_args.x, p_args.y),
                        b2Vec2(p_args.axis_x, p_args.axis_y));
  definition.enableMotor = p_args.motor;
  definition.maxMotorTorque = p_args.max_torque;
  definition.motorSpeed = p_args.speed;
  definition.collideConnected = p_args.collide;
  // The spring can be set only now, because ApplyJointSpring reads the bodies from the finished
  // joint. The frequency and ratio stay on the record so that it can be worked out again.
  PhysicsJoint& joint = RegisterJoint(world, definition, kJointWheel);
  joint.frequency = p_args.frequency;
  joint.damping_ratio = p_args.damping_ratio;
  ApplyJointSpring(joint);
  return joint.id;
}

int32_t CreateWeldJoint(JointBodies p_bodies, float p_x, float p_y, float p_reference_angle,
                        float p_frequency, float p_damping_ratio, bool p_collide) {
  if (!CheckValues("physics_joint_weld_create",
                   {p_x, p_y, p_reference_angle, p_frequency, p_damping_ratio}) ||
      !Ready(p_bodies))
    return -1;
  PhysicsWorld& world = *p_bodies.a->world;
  b2WeldJointDef definition;
  definition.Initialize(p_bodies.a->body, p_bodies.b->body, Pixels(world, p_x, p_y));
  // Must follow Initialize, which writes the bodies' present relative angle into this field.
  // Degrees become radians with the sign turned, as for body angles: 90 gives about -1.571.
  definition.referenceAngle = -p_reference_angle * kDegreesToRadians;
  definition.collideConnected = p_collide;
  PhysicsJoint& joint = RegisterJoint(world, definition, kJointWeld);
  joint.frequency = p_frequency;
  joint.damping_ratio = p_damping_ratio;
  ApplyJointSpring(joint);
  return joint.id;
}

int32_t CreateFrictionJoint(JointBodies p_bodies, float p_x, float p_y, float p_max_force, float p_max_torque,
                            bool p_collide) {
  if (!CheckValues("physics_joint_friction_create", {p_x, p_y, p_max_force, p_max_torque}) ||
      !Ready(p_bodies))
    return -1;
  PhysicsWorld& world = *p_bodies.a->world;
  b2FrictionJointDef definition;
  // One point serves as the anchor on both bodies; the joint resists sliding and turning there up
  // to the two maxima.
  definition.Initialize(p_bodies.a->body, p_bodies.b->body, Pixels(world, p_x, p_y));
  // Box2D refuses negative maxima.
  definition.maxForce = std::fabs(p_max_force);
  definition.maxTorque = std::fabs(p_max_torque);
  definition.collideConnected = p_collide;
  return RegisterJoint(world, definition, kJointFriction).id;
}

// Box2D's gear joint works on the joints' own bodies (the first body of each joint is the frame
// it turns in): those are the bodies it joins, whatever instances were named, so that it never
// holds a body it is not listed on.
int32_t CreateGearJoint(JointBodies p_bodies, PhysicsJoint& r_first, PhysicsJoint& r_second, float p_ratio) {
  auto gearable = [](const PhysicsJoint& p_joint) {
    return p_joint.kind == kJointRevolute || p_joint.kind == kJointPrismatic;
  };
  // Box2D couples only these two kinds. A wrong kind gives -1 without a report.
  if (!gearable(r_first) || !gearable(r_second)) return -1;
  if (!CheckValues("physics_joint_gear_create", {p_ratio})) return -1;
  // If wheels W1 and W2 each hang on a frame F as the second body of their joint, the gear joins
  // W1 and W2.
  b2Body* a = r_first.joint->GetBodyB();
  b2Body* b = r_second.joint->GetBodyB();
  // The bodies named by the caller serve for this world check and for Ready; the gear itself is
  // built on a and b. Two joints that move the same body are refused.
  if (r_first.world != r_second.world || r_first.world != p_bodies.a->world || a == b ||
      &r_first == &r_second) {
    ReportCheck("physics_joint_gear_create: the joints must join different bodies of one world");
    return -1;
  }
  if (!Ready(p_bodies)) return -1;
  b2GearJointDef definition;
  definition.bodyA = a;
  definition.bodyB = b;
  definition.joint1 = r_first.joint;
  definition.joint2 = r_second.joint;
  definition.ratio = p_ratio;
  PhysicsJoint& joint = RegisterJoint(*r_first.world, definition, kJointGear);
  // These ids are what DeleteJoint searches to find the gears that must go before a joint does.
  joint.gear_of[0] = r_first.id;
  joint.gear_of[1] = r_second.id;
  return joint.id;
}

// --- Motors and values --------------------------------------------------------------------------

void EnableMotor(PhysicsJoint& r_joint, bool p_enable) {
  // Other kinds are ignored, and their bodies are not woken.
  if (!HasMotor(r_joint.kind)) return;
  // Both bodies are woken even if the motor is already in the state asked for.
  r_joint.joint->GetBodyA()->SetAwake(true);
  r_joint.joint->GetBodyB()->SetAwake(true);
  switch (r_joint.kind) {
    case kJointRevolute:
      static_cast<b2RevoluteJoint*>(r_joint.joint)->EnableMotor(p_enable);
      break;
    case kJointPrismatic:
      static_cast<b2PrismaticJoint*>(r_joint.joint)->EnableMotor(p_enable);
      break;
    // Only a wheel joint gets this far, since HasMotor has let through just three kinds.
    default:
      static_cast<b2WheelJoint*>(r_joint.joint)->EnableMotor(p_enable);
      break;
  }
}

}  // namespace physics
