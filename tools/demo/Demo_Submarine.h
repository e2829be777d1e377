#pragma once
// The demo's look of the submarines, the travel screen and the hub's store chest: a yellow
// submarine with portholes, the white bubbles of its trail, the dialog's green tick and red cross
// panels, the selection frame, the sparks, the screen's dark blue panel (its origin at its
// top-left), the depth cards (a sea face, a gold frame, a solid silhouette; the frames carry a
// pip at their centre), the biome cards, the lock, the description bar, the guide arrow and the
// refill ring; the store chest and the safe opening and closing, and the safe's debris.

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// The pixel (red in the low byte) of frame p_frame of one of these sprites, or none when p_name
// is none of them.
[[nodiscard]] std::optional<uint32_t> SubmarineSpritePixel(std::string_view p_name, int32_t p_frame,
                                                           int32_t p_x, int32_t p_y);

// The side of the square a sprite's cell is shown at when larger than the cell, its origin at the
// square's centre: the submarines (s_submarine), which the diver boards and is seen inside, at
// twice the cell, so that the boat stands well over a diver's size.
[[nodiscard]] std::optional<int32_t> SubmarineArtSide(std::string_view p_name);

// Whether the sprite's origin is its top-left corner rather than its centre.
[[nodiscard]] bool SubmarineOriginAtTopLeft(std::string_view p_name);

}  // namespace demo
