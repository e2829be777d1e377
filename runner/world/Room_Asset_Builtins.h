#pragma once
// The room built-ins of the resource group, shared between their two files: the room argument's
// reading and room_get_info.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Script.h"

namespace world {

// How the room argument is checked: not at all, its kind only, or its kind and range.
enum class RoomCheck { Quiet, TypeOnly, Full };

// The room index of argument p_index (a room reference or a number).
[[nodiscard]] int32_t RoomAssetArgument(const script::RValue* p_args, int32_t p_index,
                                        RoomCheck p_check = RoomCheck::Full);

// room_get_info (room, [views], [instances], [layers], [layer elements], [tile data]).
void RoomGetInfo(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                 int p_argc, script::RValue* p_args);

}  // namespace world
