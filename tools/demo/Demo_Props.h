#pragma once
// The demo's props: where the island and every dive room of each biome place their plants,
// corals, bubble corals, island water and background layers (the backgrounds and the back water
// on the rooms' back instance layers), and their placeholder art: grass blades, a branching pink
// coral, an orange bubble coral, the back water's band, the seedling spots and planted seedlings,
// the island tree in three frames (whole, trunk, crown), and each biome's background silhouette,
// which each of its layers tints.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/wad/Wad_Assets.h"

namespace demo {

// An instance placed on a named instances layer rather than the room's first.
struct LayerPlacement {
  int32_t instance_id;
  std::string layer;
};

// Adds the props of room p_room (none for a room without) to r_room, with ids from r_next_id; those
// that go on a named layer are added to r_layers.
void PlaceProps(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id,
                std::vector<LayerPlacement>& r_layers);
// How many instances PlaceProps adds over all rooms.
[[nodiscard]] int32_t PropInstanceCount();
// Whether the prop sprite's origin is its top-left corner: the sea layers' silhouettes (magma,
// swamp), which their layers stretch down from their anchor to fill the view below it.
[[nodiscard]] bool PropOriginAtTopLeft(std::string_view p_name);
// The pixel (red in the low byte) of frame p_frame of a prop's sprite, or none when p_name is no
// prop's sprite.
[[nodiscard]] std::optional<uint32_t> PropSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x,
                                                      int32_t p_y);

}  // namespace demo
