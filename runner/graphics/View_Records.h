#pragma once
// The renderer's records of what it draws through: the viewport and scissor rectangles, the view
// area and its bounds, the view frustum's planes and the cull planes that sprites are tested
// against. The renderer holds one of each (Graphics.h) and makes the planes again after a matrix
// change.
//
// Threads: main thread only.

#include <cstdint>

namespace graphics {

struct ViewportRecord {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

struct ViewArea {
  float x = 0, y = 0, width = 0, height = 0, angle = 0;
};

struct ViewBounds {
  float left = 0, top = 0, right = 0, bottom = 0;
};

// The view frustum's planes in world space, with the largest scale of the world matrix's axes
// (the square root of the largest squared axis length), both made again after a matrix change.
struct FrustumPlanes {
  float plane[6][4] = {};
  float world_scale = 1.0f;
};

// The frustum planes with the world matrix and one draw depth folded in, for the cull test of
// many sprites: a point (x, y) drawn at `depth` is outside plane i by a x + b y + c (negative
// outside). Planes that no point at that depth lies outside of are left out. Made again after a
// matrix change or at another depth.
struct CullPlanes {
  float plane[6][3] = {};
  int32_t count = 0;
  float world_scale = 1.0f;
  float depth = 0;
  bool valid = false;
};

}  // namespace graphics
