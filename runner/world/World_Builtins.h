#pragma once
// The world's built-ins ("Game.." group): collision queries, instance commands and geometry
// tests, motion and paths; and the world's built-in variables. Each module keeps a table of rows; RegisterGameFunctions registers
// them in the group's fixed order, which decides their indices.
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

std::span<const WorldBuiltinRow> CollisionBuiltins();
std::span<const WorldBuiltinRow> InstanceBuiltins();
std::span<const WorldBuiltinRow> MotionBuiltins();
std::span<const WorldBuiltinRow> ActivationBuiltins();
std::span<const WorldBuiltinRow> RoomBuiltins();

// Registers the group in its fixed order; names no module implements yet are left out.
void RegisterGameFunctions();

// The world's built-in variables, each run in its group's fixed order (variables of subsystems
// not there yet left out): the instance group; then, of the game-wide group, the constants,
// room and view variables (before the input variables) and the game state and running event
// (after them).
void RegisterInstanceVariables();
void RegisterRoomVariables();
void RegisterGameStateVariables();

}  // namespace world
