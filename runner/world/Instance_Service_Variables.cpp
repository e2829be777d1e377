// The instance group's variables whose values other subsystems keep: the map of the running
// gesture event (`event_data`; `async_load` is the data subsystem's own row), the display's anti-aliasing
// levels, and the physics view of an instance.
//
// Physics: an instance reads its physics values from its body in the room's physics world, through
// the physics service (World_Services.h); without a body a value reads undefined and writing one
// reports the missing body (or, first, a room without a physics world).
#include "runner/data/Data.h"
#include "runner/graphics/Graphics_Host.h"
#include "runner/input/Input.h"
#include "runner/script/Script.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Object_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

// A reference to the running event's data map (map -1 outside such an event).
bool GetEventData(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueFree(r_out);
  script::RValueInitRef(r_out, data::kTagDsMap, input::CurrentEventData());
  return true;
}

bool GetDisplayAa(VVObjectBase*, int32_t, RValue* r_out) {
  const graphics::Graphics* graphics = graphics::Graphics::Get();
  script::RValueSetReal(r_out, graphics ? double(graphics->display.AntialiasSupported()) : 0.0);
  return true;
}

// --- Physics -------------------------------------------------------------------------------------

bool RoomHasPhysicsWorld() {
  const CRoom* room = CurrentRoom();
  return room && room->physics;
}

// Body values read undefined without a body; world values also without a physics world.
template <PhysicsValue kValue, bool kNeedsWorld>
bool GetBodyValue(VVObjectBase* p_self, int32_t p_index, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  if (!instance->physics_body || (kNeedsWorld && !RoomHasPhysicsWorld())) {
    script::RValueSetUndefined(r_out);
    return true;
  }
  return Physics().ReadValue(*instance, kValue, p_index, r_out);
}

bool ReportNoBody(const CInstance& p_instance) {
  const CObjectDef* object = FindObjectByIndex(p_instance.object_index);
  script::ReportRuntimeError(
      "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
      object ? object->name : "<undefined>");
  return false;
}

template <PhysicsValue kValue>
bool SetBodyValue(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  if (!instance->physics_body) return ReportNoBody(*instance);
  Physics().WriteValue(*instance, kValue, *p_value);
  return true;
}

// World values: nothing happens without a room; a room without a physics world is reported
// before the missing body.
template <PhysicsValue kValue>
bool SetWorldValue(VVObjectBase* p_self, int32_t, const RValue* p_value) {
  CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  if (!CurrentRoom()) return true;
  if (!RoomHasPhysicsWorld()) {
    script::ReportRuntimeError("Can not set any physics properties as physics has not been in this room.");
    return false;
  }
  if (!instance->physics_body) return ReportNoBody(*instance);
  Physics().WriteValue(*instance, kValue, *p_value);
  return true;
}

// The number of points of the contact being handled for this instance (0 outside a physics
// Collision event); undefined without a world.
bool GetCollisionPoints(VVObjectBase* p_self, int32_t p_index, RValue* r_out) {
  CInstance* instance = AsInstance(p_self);
  if (!RoomHasPhysicsWorld() || !instance) {
    script::RValueSetUndefined(r_out);
    return true;
  }
  return Physics().ReadValue(*instance, PhysicsValue::CollisionPoints, p_index, r_out);
}

// A point or normal of the contact; a contact with no such entry leaves the value unset.
template <const char* kName, PhysicsValue kValue>
bool GetContactValue(VVObjectBase* p_self, int32_t p_index, RValue* r_out) {
  if (!CurrentRoom()) {
    script::RValueSetUndefined(r_out);
    return true;
  }
  const int32_t index = p_index == script::kNoElementIndex ? 0 : p_index;
  if (index < 0) {
    script::ReportRuntimeError("Invalid index passed to %s %d", kName, index);
    return false;
  }
  CInstance* instance = AsInstance(p_self);
  if (!RoomHasPhysicsWorld() || !instance) {
    script::RValueSetUndefined(r_out);
    return true;
  }
  return Physics().ReadValue(*instance, kValue, index, r_out);
}

constexpr char kCollisionX[] = "phy_collision_x";
constexpr char kCollisionY[] = "phy_collision_y";
constexpr char kNormalX[] = "phy_col_normal_x";
constexpr char kNormalY[] = "phy_col_normal_y";

using Phy = PhysicsValue;

constexpr script::BuiltinVariableRow kRows[] = {
    {"event_data", GetEventData, nullptr},
    {"phy_rotation", GetBodyValue<Phy::Rotation, false>, SetBodyValue<Phy::Rotation>},
    {"phy_position_x", GetBodyValue<Phy::PositionX, true>, SetWorldValue<Phy::PositionX>},
    {"phy_position_y", GetBodyValue<Phy::PositionY, true>, SetWorldValue<Phy::PositionY>},
    {"phy_angular_velocity", GetBodyValue<Phy::AngularVelocity, false>, SetBodyValue<Phy::AngularVelocity>},
    {"phy_linear_velocity_x", GetBodyValue<Phy::LinearVelocityX, true>, SetWorldValue<Phy::LinearVelocityX>},
    {"phy_linear_velocity_y", GetBodyValue<Phy::LinearVelocityY, true>, SetWorldValue<Phy::LinearVelocityY>},
    {"phy_speed_x", GetBodyValue<Phy::SpeedX, true>, SetWorldValue<Phy::SpeedX>},
    {"phy_speed_y", GetBodyValue<Phy::SpeedY, true>, SetWorldValue<Phy::SpeedY>},
    {"phy_angular_damping", GetBodyValue<Phy::AngularDamping, false>, SetBodyValue<Phy::AngularDamping>},
    {"phy_linear_damping", GetBodyValue<Phy::LinearDamping, false>, SetBodyValue<Phy::LinearDamping>},
    {"phy_bullet", GetBodyValue<Phy::Bullet, false>, SetBodyValue<Phy::Bullet>},
    {"phy_fixed_rotation", GetBodyValue<Phy::FixedRotation, false>, SetBodyValue<Phy::FixedRotation>},
    {"phy_active", GetBodyValue<Phy::Active, false>, SetBodyValue<Phy::Active>},
    {"phy_mass", GetBodyValue<Phy::Mass, false>, nullptr},
    {"phy_inertia", GetBodyValue<Phy::Inertia, false>, nullptr},
    {"phy_com_x", GetBodyValue<Phy::CentreOfMassX, true>, nullptr},
    {"phy_com_y", GetBodyValue<Phy::CentreOfMassY, true>, nullptr},
    {"phy_speed", GetBodyValue<Phy::Speed, true>, nullptr},
    {"phy_dynamic", GetBodyValue<Phy::Dynamic, false>, nullptr},
    {"phy_kinematic", GetBodyValue<Phy::Kinematic, false>, nullptr},
    {"phy_sleeping", GetBodyValue<Phy::Sleeping, false>, nullptr},
    {"phy_position_xprevious", GetBodyValue<Phy::PositionXPrevious, true>, nullptr},
    {"phy_position_yprevious", GetBodyValue<Phy::PositionYPrevious, true>, nullptr},
    {"phy_collision_points", GetCollisionPoints, nullptr},
    {"phy_collision_x", GetContactValue<kCollisionX, Phy::CollisionX>, nullptr},
    {"phy_collision_y", GetContactValue<kCollisionY, Phy::CollisionY>, nullptr},
    {"phy_col_normal_x", GetContactValue<kNormalX, Phy::NormalX>, nullptr},
    {"phy_col_normal_y", GetContactValue<kNormalY, Phy::NormalY>, nullptr},
    {"display_aa", GetDisplayAa, nullptr},
};

}  // namespace

std::span<const script::BuiltinVariableRow> InstanceServiceVariableRows() {
  return kRows;
}

}  // namespace world
