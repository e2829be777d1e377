#pragma once
// The showcase's skeleton sprite (s_showcase_eel): an eel of three body bones and a head whose
// "swim" animation sends a wave down its body, written as a kind-2 sprite whose one atlas page is
// the sprite's own placeholder cell, on which the art draws the body's segment and the head.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/wad/Wad_Assets.h"
#include "tools/wad/Wad_Sprites.h"

namespace demo {

// Pixel (x, y) of the eel's cell (its atlas page); nullopt for every other sprite.
[[nodiscard]] std::optional<uint32_t> SkeletonSpritePixel(std::string_view p_name, int32_t p_x, int32_t p_y);
// The eel's sprite becomes the skeleton sprite over its cell (nothing for any other sprite); its
// frame, the cell's entry, is left to the writer.
void ShapeSkeletonSprite(int32_t p_sprite, wad::SpriteDesc& r_sprite);
// The eel's instance in the showcase room (nothing for any other room), its id from r_next_id.
void PlaceShowcaseSkeleton(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id);
// How many instances PlaceShowcaseSkeleton adds.
[[nodiscard]] int32_t ShowcaseSkeletonInstanceCount();

}  // namespace demo
