// The instance group's variables whose values other subsystems keep: the map of the running
// gesture event (`event_data`; `async_load` is the data subsystem's own row), the display's anti-aliasing
// levels, and the physics view of an instance.
//
// Physics: an instance reads its physics values from its body, and a room's physics world
// holds the bodies. No instance has a body here, so every body value reads undefined, and
// writing one reports the missing body (or, first, a room without a physics world).
#include "runner/graphics/Graphics.h"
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

bool GetEventData(VVObjectBase*, int32_t, RValue* r_out) {
  script::RValueSetReal(r_out, input::CurrentEventData());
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
  return room && room->physics_world;
}

// Body values read undefined without a body; world values also without a physics world.
bool GetBodyValue(VVObjectBase* p_self, int32_t, RValue* r_out) {
  if (!AsInstance(p_self)) return false;
  script::RValueSetUndefined(r_out);
  return true;
}

bool ReportNoBody(const CInstance& p_instance) {
  const CObjectDef* object = FindObjectByIndex(p_instance.object_index);
  script::ReportRuntimeError(
      "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
      object ? object->name : "<undefined>");
  return false;
}

bool SetBodyValue(VVObjectBase* p_self, int32_t, const RValue*) {
  const CInstance* instance = AsInstance(p_self);
  return instance ? ReportNoBody(*instance) : false;
}

// World values: nothing happens without a room; a room without a physics world is reported
// before the missing body.
bool SetWorldValue(VVObjectBase* p_self, int32_t, const RValue*) {
  const CInstance* instance = AsInstance(p_self);
  if (!instance) return false;
  if (!CurrentRoom()) return true;
  if (!RoomHasPhysicsWorld()) {
    script::ReportRuntimeError("Can not set any physics properties as physics has not been in this room.");
    return false;
  }
  return ReportNoBody(*instance);
}

// The contact being handled: with no simulation there is none, so it has no points.
bool GetCollisionPoints(VVObjectBase*, int32_t, RValue* r_out) {
  if (RoomHasPhysicsWorld())
    script::RValueSetReal(r_out, 0);
  else
    script::RValueSetUndefined(r_out);
  return true;
}

// A point or normal of the contact; a contact with no such entry leaves the value unset.
template <const char* kName>
bool GetContactValue(VVObjectBase*, int32_t p_index, RValue* r_out) {
  if (!CurrentRoom()) {
    script::RValueSetUndefined(r_out);
    return true;
  }
  const int32_t index = p_index == script::kNoElementIndex ? 0 : p_index;
  if (index < 0) {
    script::ReportRuntimeError("Invalid index passed to %s %d", kName, index);
    return false;
  }
  if (!RoomHasPhysicsWorld()) script::RValueSetUndefined(r_out);
  return true;
}

constexpr char kCollisionX[] = "phy_collision_x";
constexpr char kCollisionY[] = "phy_collision_y";
constexpr char kNormalX[] = "phy_col_normal_x";
constexpr char kNormalY[] = "phy_col_normal_y";

constexpr script::BuiltinVariableRow kRows[] = {
    {"event_data", GetEventData, nullptr},
    {"phy_rotation", GetBodyValue, SetBodyValue},
    {"phy_position_x", GetBodyValue, SetWorldValue},
    {"phy_position_y", GetBodyValue, SetWorldValue},
    {"phy_angular_velocity", GetBodyValue, SetBodyValue},
    {"phy_linear_velocity_x", GetBodyValue, SetWorldValue},
    {"phy_linear_velocity_y", GetBodyValue, SetWorldValue},
    {"phy_speed_x", GetBodyValue, SetWorldValue},
    {"phy_speed_y", GetBodyValue, SetWorldValue},
    {"phy_angular_damping", GetBodyValue, SetBodyValue},
    {"phy_linear_damping", GetBodyValue, SetBodyValue},
    {"phy_bullet", GetBodyValue, SetBodyValue},
    {"phy_fixed_rotation", GetBodyValue, SetBodyValue},
    {"phy_active", GetBodyValue, SetBodyValue},
    {"phy_mass", GetBodyValue, nullptr},
    {"phy_inertia", GetBodyValue, nullptr},
    {"phy_com_x", GetBodyValue, nullptr},
    {"phy_com_y", GetBodyValue, nullptr},
    {"phy_speed", GetBodyValue, nullptr},
    {"phy_dynamic", GetBodyValue, nullptr},
    {"phy_kinematic", GetBodyValue, nullptr},
    {"phy_sleeping", GetBodyValue, nullptr},
    {"phy_position_xprevious", GetBodyValue, nullptr},
    {"phy_position_yprevious", GetBodyValue, nullptr},
    {"phy_collision_points", GetCollisionPoints, nullptr},
    {"phy_collision_x", GetContactValue<kCollisionX>, nullptr},
    {"phy_collision_y", GetContactValue<kCollisionY>, nullptr},
    {"phy_col_normal_x", GetContactValue<kNormalX>, nullptr},
    {"phy_col_normal_y", GetContactValue<kNormalY>, nullptr},
    {"display_aa", GetDisplayAa, nullptr},
};

}  // namespace

std::span<const script::BuiltinVariableRow> InstanceServiceVariableRows() {
  return kRows;
}

}  // namespace world
