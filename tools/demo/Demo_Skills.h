#pragma once
// The demo's skill-tree layout: every node of the skill catalogue placed at its row's place in the
// room the start-up goes to first, an arrow from each node's parent to it, and the tree's set-up,
// which turns them into the game's skill list before any other room runs.

#include <cstdint>

#include "tools/demo/Demo_Art.h"
#include "tools/wad/Wad_Assets.h"

namespace demo {

// The layout's instances in room p_room when it is the start-up's first room (ids from
// r_next_id on); other rooms are left as they are.
void PlaceSkillTree(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id);

// The layout room's size, of which the skill-tree screen's area is three quarters.
[[nodiscard]] ArtSize SkillTreeRoomSize();

// How many instances the layout places.
[[nodiscard]] int32_t SkillTreeInstanceCount();

}  // namespace demo
