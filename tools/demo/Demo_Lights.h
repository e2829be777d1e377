#pragma once
// The demo's large soft sprites, drawn at their own size rather than in a 32-pixel cell: the light
// (a white disc fading smoothly to nothing at its rim, which lights tint and scale down, some to a
// tenth of its size) and the rarer jellyfish's rays (eight soft white spokes from a bright hub,
// fading outwards). Both are square, opaque at their centre and clear at their edge, and drawn
// from their centre.
//
// Threads: the demo writer's only.

#include <cstdint>
#include <optional>
#include <string_view>

namespace demo {

// The side of one of these sprites' images, or none for any other sprite.
[[nodiscard]] std::optional<int32_t> LightArtSide(std::string_view p_name);

// The pixel (red in the low byte) at (p_x, p_y) of one of these sprites' images, 0 <= p_x, p_y <
// its side; 0 for any other sprite.
[[nodiscard]] uint32_t LightArtPixel(std::string_view p_name, int32_t p_x, int32_t p_y);

}  // namespace demo
