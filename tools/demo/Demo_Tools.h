#pragma once
// The demo's look of the player's tools: the default sprites of the guns, their shots and the
// delayed explosion; the shape of the tools' placeholder sprites (the beams' origin at their left
// end and their thin box; the beam glow's length); and the pictures of the guns, the bubbles and
// the beams (their effects are Demo_Effects.h's).

#include <cstdint>
#include <string_view>

namespace demo {

// The default sprite of a tool's object, or -1.
[[nodiscard]] int32_t ToolObjectSprite(int32_t p_object);

// A placeholder sprite's origin and collision box rows within its cell, and the width its cell is
// stretched to.
struct ToolSpriteShape {
  bool origin_at_left = false;
  int32_t box_top = 0;
  int32_t box_bottom = -1;  // -1: the cell's last row
  int32_t width = 0;        // 0: the cell's own
};
[[nodiscard]] ToolSpriteShape ToolSpriteShapeOf(std::string_view p_name);

// The picture of a tool's sprite: the pixel function (red in the low byte), or null when the
// sprite is none of the tools'.
using PixelFunction = uint32_t (*)(int32_t p_x, int32_t p_y);
[[nodiscard]] PixelFunction ToolSpritePixel(std::string_view p_name);

}  // namespace demo
