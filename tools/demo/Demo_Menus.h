#pragma once
// The demo's menu rooms: the title screen's and the credits' instances, each room's own from the
// shared id counter on.

#include <cstdint>

#include "tools/wad/Wad_Assets.h"

namespace demo {

// The menu instances of room p_room (ids from r_next_id on, in creation order); other rooms are
// left as they are.
void PlaceMenuInstances(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id);

// How many ids from r_next_id the menu rooms take (their camera has its own).
[[nodiscard]] int32_t MenuInstanceCount();

}  // namespace demo
