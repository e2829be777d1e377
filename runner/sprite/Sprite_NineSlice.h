#pragma once
// Nine-slice drawing, inside the sprite subsystem: a bitmap frame cut by its four borders into a
// 3 x 3 grid, drawn at a signed size (negative mirrors). Corners keep their size; edges and the
// centre stretch, or, by their tile modes, repeat, mirror, appear once or hide.
//
// All-stretch grids are written straight into the batch (54 vertices); any other mode builds a
// triangle list that is kept per sprite and reused while size, frame and settings stay.
//
// Threads: main thread only.

#include <cstdint>
#include <utility>
#include <vector>

namespace sprite {

class CSprite;

// The triangle list of a tiled grid, positions relative to the frame's top-left, scaled and signed.
struct NineSliceCache {
  bool dirty = true;
  float width = 0, height = 0;
  int32_t sprite_index = -1;
  int32_t frame = -1;
  uint32_t changes = 0;  // the linked struct's change count the grid was built for
  float origin_x = 0, origin_y = 0;
  std::vector<std::pair<float, float>> positions;
  std::vector<std::pair<float, float>> uvs;
};

// Draws frame p_frame of p_sprite at (p_x, p_y) with the signed size; the origin (scaled to the
// size) is the anchor unless p_use_origin is off. Nothing for a sprite without frames or page.
void DrawNineSlice(const CSprite& p_sprite, int32_t p_frame, float p_x, float p_y, float p_width,
                   float p_height, float p_angle, uint32_t p_colour, float p_alpha, bool p_use_origin);
// The sprites' owner's tiled grids, by sprite index (empty in a new owner).
[[nodiscard]] std::vector<NineSliceCache>& NineSliceCaches();
// Marks the sprite's tiled grid for rebuilding (its borders or modes changed).
void InvalidateNineSliceCache(int32_t p_sprite_index);

}  // namespace sprite
