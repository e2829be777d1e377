#pragma once
// The demo's island rooms (rm_main_island and its backup copy rm_main_island_bkup): their size,
// ground line and view, their placed instances (spawn markers, camera offset zones, trees, the
// turtles' walking strip and houses, the level manager and the ocean scene, platforms and blocks,
// the walls at the room's ends, the jetty, the stations, the camera and the player), the sprites
// of the objects placed there, and what the floor's surface is where.
//
// Invariant: the n-th placed instance that carries a pre-create code gets the room's code
// tsl_RoomCC_<room>_<n>_PreCreate from the name table, so the code's table of values and the
// instances it gives them to stay in the order the name table numbers them.

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/demo/Demo_Ground.h"
#include "tools/wad/Wad_Assets.h"

namespace demo {

// The room's size, view and placed instances (ids from r_next_id on, in creation order); rooms
// other than the island's are left as they are.
void ShapeIslandRoom(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id);

// The y of the island rooms' ground line (the top of their floor), or none for other rooms.
[[nodiscard]] std::optional<int32_t> IslandGroundLine(int32_t p_room);

// The surface of the island's floor in the 16-pixel column p_column: bare rock at the island's left
// end, the jetty's planks at the submarine's mooring, sand elsewhere (and everywhere in the backup
// room, which has no jetty).
[[nodiscard]] GroundSurface IslandSurface(int32_t p_room, int32_t p_column);

// How many ids from r_next_id the island rooms take (their camera has its own).
[[nodiscard]] int32_t IslandInstanceCount();

// The sprite of an object that the island places, or -1.
[[nodiscard]] int32_t IslandObjectSprite(int32_t p_object);

}  // namespace demo
