#pragma once
// Collision tests against tilemaps: a tilemap counts as met when one of its non-empty cells
// meets the queried shape (a point, a rectangle, the ellipse inside a rectangle, a line, or an
// instance placed somewhere).
//
// The tilemap is the tilemap element with that id in the layer built-ins' target room; its cells
// start at the element's position plus its layer's offsets. A cell is non-empty when its tile
// index, after the element's mask and the run-wide tilemap mask, is not 0 and the tile set shows
// an image for it at the element's animation frame (as the tilemap is drawn).
//
// A cell collides by its rectangle, or, when the tile set's sprite is precise, by the tile's
// pixels in that sprite's frame-0 mask, mirrored, flipped and turned as the cell's word says: the
// point test always, the other tests when p_precise asks, and the instance test also when the
// instance's own sprite is precise. A tile set without a sprite has solid cells (an instance with
// a precise mask then meets a cell where its mask meets the cell's rectangle); one whose sprite
// is missing or has no frames meets nothing.
//
// Every test is false, silently, for an element that is not a tilemap with cells on a layer; a
// tile set that is missing raises a runtime error (naming the test) and the test is false.
// Tests never leave the instance moved.
//
// Threads: main thread only.

#include <cstdint>

namespace world {

class CInstance;

[[nodiscard]] bool TilemapPointPlace(float p_x, float p_y, int32_t p_element);
[[nodiscard]] bool TilemapCollisionRect(float p_x1, float p_y1, float p_x2, float p_y2, int32_t p_element,
                                        bool p_precise);
[[nodiscard]] bool TilemapCollisionEllipse(float p_x1, float p_y1, float p_x2, float p_y2, int32_t p_element,
                                           bool p_precise);
[[nodiscard]] bool TilemapCollisionLine(float p_x1, float p_y1, float p_x2, float p_y2, int32_t p_element,
                                        bool p_precise);
// p_instance placed at (p_x, p_y); with p_precise and a precise mask (its own or the tiles'), by
// the masks.
[[nodiscard]] bool TilemapInstancePlace(CInstance& p_instance, float p_x, float p_y, int32_t p_element,
                                        bool p_precise);
// The tilemap element's position (x, y) when the target room holds it with its cells.
[[nodiscard]] bool TilemapPosition(int32_t p_element, float* out_x, float* out_y);

}  // namespace world
