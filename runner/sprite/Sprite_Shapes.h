#pragma once
// Shapes made from frame pixels, inside the sprite subsystem: the collision mask of one frame
// (its opaque pixels, or an ellipse or diamond inscribed in the box) and the convex outline of
// a frame's opaque pixels.
//
// Masks cover the sprite's box in the layout of Sprite_Main.h. Bitmaps are frame-sized 32-bit
// pixels, alpha in the top byte.
//
// Threads: main thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "runner/sprite/Sprite_Main.h"

namespace graphics {
class CBitmap32;
}

namespace sprite {

enum class MaskShape : int32_t {
  Precise = 0,    // pixels whose alpha is above the tolerance
  Rectangle = 1,  // no bits: the box alone collides
  Ellipse = 2,    // inscribed in the box
  Diamond = 3,    // inscribed in the box
};

// Fills p_mask (sized for p_sprite's box) by p_shape; p_tolerance is the alpha threshold in the
// top byte (tolerance << 24). With p_other every byte is OR-ed with the same byte of it.
void FillFrameMask(const CSprite& p_sprite, std::span<const uint8_t> p_other, std::span<uint8_t> p_mask,
                   const graphics::CBitmap32* p_bitmap, MaskShape p_shape, uint32_t p_tolerance);

// The frame's own pixels when the sprite keeps them (a sprite made from bitmaps), else null.
[[nodiscard]] const graphics::CBitmap32* KeptFrameBitmap(const CSprite& p_sprite, int32_t p_frame);

// Frame p_frame of a bitmap sprite read back from its page into a frame-sized bitmap (the
// trimmed image at its offset, transparent black around it); invalid when the sprite is not a
// bitmap sprite, the frame is out of range, or the page cannot be read. A page not in 32-bit
// RGBA raises a script error.
[[nodiscard]] graphics::CBitmap32 GenerateBitmapDataForFrame(const CSprite& p_sprite, int32_t p_frame);

// The rectangle of texture page p_page as a bitmap (read back from the device); invalid when the
// page is missing or the rectangle leaves it.
[[nodiscard]] graphics::CBitmap32 ReadPageRegion(int32_t p_page, int32_t p_x, int32_t p_y, int32_t p_width,
                                                 int32_t p_height);

struct HullPoint {
  float x = 0;
  float y = 0;
};
// The convex outline of p_bitmap's opaque pixels inside p_box (pixel columns and rows), from
// the rightmost pixel of the lowest row, simplified to p_max_points by merging shortest edges
// when p_max_points is above 0. Empty when nothing is opaque.
[[nodiscard]] std::vector<HullPoint> ConvexHullOfBitmap(const graphics::CBitmap32& p_bitmap,
                                                        const RectF& p_box, int32_t p_max_points);

}  // namespace sprite
