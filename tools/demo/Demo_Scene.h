#pragma once
// The demo's look of the ocean scene's sprites: the foreground (white, clear in the middle and
// thickening towards the edges, which the scene tints by the biome's colours), the border frame
// (a white rim that the scene tints), the red vignette's mask (white, clear inside an ellipse), the
// god rays (soft white beams, narrow and wide) and the colour ramps (dark to light in each biome's
// hue). The foreground, the border, the vignette and the rays are drawn from their top-left
// corner, over the room or the screen; the others from their centre.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/demo/Demo_Art.h"

namespace demo {

// The pixel (red in the low byte) of one of these sprites, or none when p_name is none of them.
[[nodiscard]] std::optional<uint32_t> SceneSpritePixel(std::string_view p_name, int32_t p_x, int32_t p_y);

// The size the border shows its cell at (none for the other sprites): the skill-tree screen
// stretches it over its area and draws a copy fixed to the screen's corner, whose rim, at this
// size, reaches a few pixels into the screen's top and left edges.
[[nodiscard]] std::optional<ArtSize> SceneArtSize(std::string_view p_name);

// Whether the sprite is one of these whose origin is its top-left corner.
[[nodiscard]] bool SceneArtOriginAtTopLeft(std::string_view p_name);

}  // namespace demo
