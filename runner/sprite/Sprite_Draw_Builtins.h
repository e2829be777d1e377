#pragma once
// The sprite drawing built-ins of the graphics group's drawing built-ins (`draw_sprite*`,
// `draw_self`) and their typed fast paths. Each converts its arguments, checks the sprite and its
// kind, and calls the sprite's drawing entry; the graphics group registers them at their place
// in its order through `RegisterSpriteDrawBuiltins`.
//
// Sprite arguments are sprite references or numbers checked against the sprite table (an index
// outside it is refused with the reference error); a negative sub-image given in an instance's
// code is that instance's image index.
//
// Threads: main thread only, inside a draw pass.

#include <cstdint>

namespace script {
class VVObjectBase;
}

namespace sprite {

// What draw_self draws of an instance.
struct SelfSprite {
  int32_t sprite = -1;
  float sub_image = 0;  // the image index plus the pending image wrap offset
  float x = 0;
  float y = 0;
  float xscale = 1;
  float yscale = 1;
  float angle = 0;
  uint32_t blend = 0xFFFFFF;
  float alpha = 1;
};

// `draw_sprite_ext` for compiled code: the colour masked to 24 bits.
void DrawSpriteExt(script::VVObjectBase* p_self, int32_t p_sprite, float p_sub_image, float p_x, float p_y,
                   float p_xscale, float p_yscale, float p_angle, uint32_t p_colour, float p_alpha);
// `draw_self` for compiled code: the instance's own sprite; nothing for other callers or when
// the instance's sprite index names no sprite.
void DrawSelf(script::VVObjectBase* p_self);

// Registers the eleven sprite drawing built-ins in the group's order.
void RegisterSpriteDrawBuiltins();

}  // namespace sprite
