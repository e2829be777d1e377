#pragma once
// The demo's look of the player's heads-up display: the oxygen and tool dials (a black
// silhouette, a dark blue backing, a light rim around a bubble), the dials' icons (a bubble, a
// bolt), the new-catch speech bubble, the tool slot and its selection ring, the reload bar and its
// marker, the aim guide's arrow, the sparkles (the title banner's, and the title logo's burst
// particles, which the stations, the store and the skill cards also throw), the mobile
// interaction glyph, the skill tree's counter bar, the inventory panels' plates (the player's blue, the
// storage's green), slots and guide key, and the player's air bubble (its outline, mask and texture). Every
// one is opaque at its centre, as every named sprite is, but the bubble's outline: a ring, clear
// inside so that the player shows through it.

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// The pixel (red in the low byte) of frame p_frame of one of these sprites, or none when p_name
// is none of them.
[[nodiscard]] std::optional<uint32_t> HudSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x,
                                                     int32_t p_y);

// Whether the sprite's origin is at the middle of its left edge: the reload bar, which the player
// draws from its left end.
[[nodiscard]] bool HudOriginAtLeft(std::string_view p_name);

// The side of the square a sprite's cell is shown stretched to, its origin at the middle, when not
// the cell's own: the bubble's texture, large enough to fill the bubble wherever it drifts, and the
// dials, each large enough to frame the ring drawn in it.
[[nodiscard]] std::optional<int32_t> HudArtSide(std::string_view p_name);

}  // namespace demo
