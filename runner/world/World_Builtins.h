#pragma once
// The world's built-ins ("Game.." group): collision queries, instance commands and geometry
// tests, motion and paths; and the world's built-in variables. Each module keeps a table of rows;
// RegisterGameFunctions registers them in the group's fixed order, which decides their indices.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "runner/script/Script.h"
#include "runner/world/World_Builtin_Rows.h"

namespace world {

class CInstance;

// Sets a built-in's result to the instance's reference, or to noone for null.
void SetInstanceResult(script::RValue& r_result, const CInstance* p_instance);
// The instance_place test: what self placed at (p_x, p_y) meets of the target (a number, an
// instance, object or tilemap reference, or an array of them tried in order). On a hit, r_hit
// (uninitialised) becomes the instance's reference or the tilemap reference met, and the answer
// is true.
bool InstancePlaceHit(script::VVObjectBase* p_self, float p_x, float p_y, script::RValue& p_target,
                      script::RValue* r_hit);

std::span<const WorldBuiltinRow> CollisionBuiltins();
std::span<const WorldBuiltinRow> InstanceBuiltins();
std::span<const WorldBuiltinRow> MotionBuiltins();
std::span<const WorldBuiltinRow> ActivationBuiltins();
std::span<const WorldBuiltinRow> RoomBuiltins();
std::span<const WorldBuiltinRow> MotionPlanningBuiltins();
// The resource group's path and object built-ins (path_exists ... path_shift, object_exists ...
// object_set_persistent).
void RegisterPathBuiltins();
void RegisterObjectBuiltins();
// The resource group's room built-ins (room_exists ... room_set_camera).
void RegisterRoomAssetBuiltins();
// The skeleton-animation built-ins of the calling instance's own skeleton (Skeleton_Builtins.cpp).
void RegisterInstanceSkeletonBuiltins();
// ds_grid_to_mp_grid's work: a cell is blocked where the function (given the value, x and y)
// answers true, or, without one, where the value is not 0 (NaN counts as not 0).
void DsGridToMpGrid(const script::RValue& p_source, const script::RValue& p_grid, script::RValue* p_function,
                    script::VVObjectBase* p_self, script::VVObjectBase* p_other);

// Registers the group in its fixed order; names no module implements yet are left out.
void RegisterGameFunctions();
// Every name of the group's order, implemented or not.
std::span<const char* const> GameGroupNames();

// The world's built-in variables, each run in its group's fixed order (variables of subsystems
// not there yet left out): the instance group; then, of the game-wide group, the constants,
// room and view variables (before the input variables) and the game state and running event
// (after them).
void RegisterInstanceVariables();
void RegisterRoomVariables();
void RegisterGameStateVariables();
// The instance group's variables other subsystems keep or that need a physics body (the
// asynchronous-event and event-data maps, the physics view, the display's anti-aliasing).
std::span<const script::BuiltinVariableRow> InstanceServiceVariableRows();
// The game-wide variables the world keeps, for the runner's ordered registration: the room and
// view variables, the game state, and the running event (`argument_relative`, `event_*`).
std::span<const script::BuiltinVariableRow> RoomVariableRows();
std::span<const script::BuiltinVariableRow> GameStateVariableRows();
std::span<const script::BuiltinVariableRow> EventVariableRows();

}  // namespace world
