#pragma once
// The demo's dive rooms, the three depth levels of each biome (rm_shallows_01 to rm_magma_03), all
// alike: their size and view and their placed instances (the level manager, the ocean scene, the
// camera, the dive-site submarine, and the markers of the jellyfish and resource areas).
//
// Invariant: the rooms place no instance with a pre-create code.

#include <cstdint>

#include "tools/wad/Wad_Assets.h"

namespace demo {

// The room's size, view and placed instances (ids from r_next_id on, in creation order); rooms
// other than the dive rooms are left as they are.
void ShapeDiveRoom(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id);

// How many ids from r_next_id the dive rooms take (their camera has its own).
[[nodiscard]] int32_t DiveInstanceCount();

// The sprite of an object that the dive rooms place, or -1.
[[nodiscard]] int32_t DiveObjectSprite(int32_t p_object);

}  // namespace demo
