// The physics_joint_* built-ins: the nine creators with their argument checks, motors, values and
// deletion.
#include "runner/physics/Physics_Builtin_Args.h"
#include "runner/physics/Physics_Instance.h"
#include "runner/physics/Physics_Joint.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/World.h"

namespace physics::builtins {

namespace {

using script::ArgumentToBool;
using script::ArgumentToInt32;

// The two instance arguments' bodies, in one world; false after the message.
bool JointBodiesOrReport(Call& r_call, JointBodies* out_bodies) {
  world::CInstance* instances[2] = {};
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t target = ArgumentToInt32(r_call.args, i);
    // Self and other go into the look-up along with the target, and only the first instance found
    // is used, so a target that names several instances joins just one of them.
    instances[i] = world::AsInstance(world::FindFirstInstance(r_call.self, r_call.other, target));
    if (!instances[i]) {
      script::ReportRuntimeError("Unable to find instance: %d", target);
      return false;
    }
  }
  InstancePhysicsBody* a = RecordOf(*instances[0]);
  InstancePhysicsBody* b = RecordOf(*instances[1]);
  if (!a || !b) {
    // A record can be null because its instance has no body or because the room has no world at
    // all; the second reason is reported in place of the first when it holds.
    if (CurrentWorld())
      script::ReportRuntimeError("%s: An instance does not have an associated physics representation",
                                 script::CurrentBuiltinName());
    else
      script::ReportRuntimeError("%s", kNoWorld);
    return false;
  }
  // Finding both records does not show that the current room has a world, so that is asked
  // separately. The output is written only after every test has passed.
  if (!CurrentWorld()) {
    script::ReportRuntimeError("%s", kNoWorld);
    return false;
  }
  *out_bodies = {a, b};
  return true;
}

// A creator row: the bodies, then the creator with them and the arguments from the third on.
template <int32_t (*kCreate)(Call&, JointBodies)>
void Creator(Call& r_call) {
  JointBodies bodies{};
  // When the bodies are refused nothing is written here, so the script receives the -1 that Entry
  // preset for the row.
  if (JointBodiesOrReport(r_call, &bodies)) SetReal(r_call, kCreate(r_call, bodies));
}

// Arguments 2 to 5: the two anchors.
struct Anchors {
  // The first anchor's x and y, then the second's. The temporary Anchors built in Distance and
  // Rope lives until the whole call expression ends, so a creator may read this array but must not
  // keep its address.
  float xy[4];
  explicit Anchors(const Call& p_call)
      : xy{Float(p_call, 2), Float(p_call, 3), Float(p_call, 4), Float(p_call, 5)} {}
};

int32_t Distance(Call& r_call, JointBodies p_bodies) {
  return CreateDistanceJoint(p_bodies, Anchors(r_call).xy, ArgumentToBool(r_call.args, 6));
}
int32_t Rope(Call& r_call, JointBodies p_bodies) {
  return CreateRopeJoint(p_bodies, Anchors(r_call).xy, Float(r_call, 6), ArgumentToBool(r_call.args, 7));
}
int32_t Revolute(Call& r_call, JointBodies p_bodies) {
  // The braces fill RevoluteArgs by position. Swapping two fields of the same type in that struct
  // would still compile and would quietly exchange two script arguments.
  const RevoluteArgs args{Float(r_call, 2),
                          Float(r_call, 3),
                          Float(r_call, 4),
                          Float(r_call, 5),
                          ArgumentToBool(r_call.args, 6),
                          Float(r_call, 7),
                          Float(r_call, 8),
                          ArgumentToBool(r_call.args, 9),
                          ArgumentToBool(r_call.args, 10)};
  return CreateRevoluteJoint(p_bodies, args);
}
int32_t Prismatic(Call& r_call, JointBodies p_bodies) {
  // Filled by position too. Index 12 is the highest one read, which the row's count of 13 covers.
  const PrismaticArgs args{Float(r_call, 2),
                           Float(r_call, 3),
                           Float(r_call, 4),
                           Float(r_call, 5),
                           Float(r_call, 6),
                           Float(r_call, 7),
                           ArgumentToBool(r_call.args, 8),
                           Float(r_call, 9),
                           Float(r_call, 10),
                           ArgumentToBool(r_call.args, 11),
                           ArgumentToBool(r_call.args, 12)};
  return CreatePrismaticJoint(p_bodies, args);
}
int32_t Pulley(Call& r_call, JointBodies p_bodies) {
  PulleyArgs args{};
  // Each pass takes one ground value and the local value four places later: i = 0 reads arguments
  // 2 and 6, i = 3 reads 5 and 9. The ratio therefore follows at 10.
  for (int32_t i = 0; i < 4; ++i) {
    args.ground[i] = Float(r_call, 2 + i);
    args.local[i] = Float(r_call, 6 + i);
  }
  args.ratio = Float(r_call, 10);
  args.collide = ArgumentToBool(r_call.args, 11);
  return CreatePulleyJoint(p_bodies, args);
}
int32_t Wheel(Call& r_call, JointBodies p_bodies) {
  const WheelArgs args{Float(r_call, 2),
                       Float(r_call, 3),
                       Float(r_call, 4),
                       Float(r_call, 5),
                       ArgumentToBool(r_call.args, 6),
                       Float(r_call, 7),
                       Float(r_call, 8),
                       Float(r_call, 9),
                       Float(r_call, 10),
                       ArgumentToBool(r_call.args, 11)};
  return CreateWheelJoint(p_bodies, args);
}
int32_t Weld(Call& r_call, JointBodies p_bodies) {
  return CreateWeldJoint(p_bodies, Float(r_call, 2), Float(r_call, 3), Float(r_call, 4), Float(r_call, 5),
                         Float(r_call, 6), ArgumentToBool(r_call.args, 7));
}
int32_t Friction(Call& r_call, JointBodies p_bodies) {
  return CreateFrictionJoint(p_bodies, Float(r_call, 2), Float(r_call, 3), Float(r_call, 4), Float(r_call, 5),
                             ArgumentToBool(r_call.args, 6));
}

// This is a row of its own and not a Creator, because arguments 2 and 3 name existing joints that
// must be found before anything is created. The bodies are tested first, so a bad instance is
// reported ahead of a bad joint.
void Gear(Call& r_call) {
  JointBodies bodies{};
  if (!JointBodiesOrReport(r_call, &bodies)) return;
  PhysicsJoint* first = FindJoint(ArgumentToInt32(r_call.args, 2));
  PhysicsJoint* second = FindJoint(ArgumentToInt32(r_call.args, 3));
  if (!first || !second) {
    script::ReportRuntimeError("%s", kNoJoint);
    return;
  }
  SetReal(r_call, CreateGearJoint(bodies, *first, *second, Float(r_call, 4)));
}

// Callers must test for null: the message has been given by then, but the script's call goes on.
PhysicsJoint* JointOrReport(const Call& p_call) {
  PhysicsJoint* joint = FindJoint(ArgumentToInt32(p_call.args, 0));
  if (!joint) script::ReportRuntimeError("%s", kNoJoint);
  return joint;
}

void Motor(Call& r_call) {
  if (PhysicsJoint* joint = JointOrReport(r_call)) EnableMotor(*joint, ArgumentToBool(r_call.args, 1));
}

// The row has no preset, so the 0 for a missing joint is written here. A call with fewer than two
// arguments is turned back by Entry and stays undefined.
void GetValue(Call& r_call) {
  if (PhysicsJoint* joint = JointOrReport(r_call))
    SetReal(r_call, GetJointValue(*joint, ArgumentToInt32(r_call.args, 1)));
  else
    SetReal(r_call, 0);
}

void SetValue(Call& r_call) {
  if (PhysicsJoint* joint = JointOrReport(r_call))
    SetJointValue(*joint, ArgumentToInt32(r_call.args, 1), Float(r_call, 2));
}

void Delete(Call& r_call) {
  // The result of DeleteJoint is dropped, so this row adds no kNoJoint message for an id that was
  // not found.
  if (WorldOrReport()) (void)DeleteJoint(ArgumentToInt32(r_call.args, 0));
}

// Each count is the highest argument index the function reads plus one, and Entry relies on it to
// keep short calls from reading past the arguments. Raise it together with any new argument.
constexpr PhysicsBuiltinRow kJointRows[] = {
    Row<Creator<Distance>, 7, Preset::MinusOne>("physics_joint_distance_create"),
    Row<Creator<Rope>, 8, Preset::MinusOne>("physics_joint_rope_create"),
    Row<Creator<Revolute>, 11, Preset::MinusOne>("physics_joint_revolute_create"),
    Row<Creator<Prismatic>, 13, Preset::MinusOne>("physics_joint_prismatic_create"),
    Row<Creator<Pulley>, 12, Preset::MinusOne>("physics_joint_pulley_create"),
    Row<Creator<Wheel>, 12, Preset::MinusOne>("physics_joint_wheel_create"),
    Row<Gear, 5, Preset::MinusOne>("physics_joint_gear_create"),
    Row<Creator<Weld>, 8, Preset::MinusOne>("physics_joint_weld_create"),
    Row<Creator<Friction>, 7, Preset::MinusOne>("physics_joint_friction_create"),
    Row<Motor, 2>("physics_joint_enable_motor"),
    Row<GetValue, 2>("physics_joint_get_value"),
    Row<SetValue, 3>("physics_joint_set_value"),
    Row<Delete, 1>("physics_joint_delete"),
};

}  // namespace

std::span<const PhysicsBuiltinRow> JointBuiltins() {
  return kJointRows;
}

}  // namespace physics::builtins
