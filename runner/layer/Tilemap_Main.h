#pragma once
// Tilemaps: the tile word, the tilemap's cell storage and resizing, the mapping from room pixels
// to cells, and the drawing of tilemaps and single tiles.
//
// A tile word is 32 bits: the tile index in bits 0-18 (0 = empty, never drawn), mirror (28),
// flip (29) and rotate (30); the other bits are carried unchanged. What a tilemap draws of a cell
// is its effective tile: the cell word AND the tilemap's mask AND the run-wide tilemap mask.
//
// Invariant: a tilemap whose cells hold fewer than width x height words (an empty one included)
// is treated as having no cells at all: the built-ins call it corrupted, drawing skips it.
//
// Threads: main thread only.

#include <cstdint>
#include <optional>

namespace graphics {
struct ViewBounds;
}
namespace world {
class CBackground;
struct CLayer;
struct CTilemapElement;
}  // namespace world

namespace layer {

// --- Tile words -----------------------------------------------------------------------------
inline constexpr uint32_t kTileIndexMask = 0x0007FFFFu;
inline constexpr uint32_t kTileMirror = 0x10000000u;  // drawn with its x scale negated
inline constexpr uint32_t kTileFlip = 0x20000000u;    // drawn with its y scale negated
inline constexpr uint32_t kTileRotate = 0x40000000u;  // turned a quarter clockwise, after the two above

[[nodiscard]] constexpr uint32_t TileIndex(uint32_t p_word) {
  return p_word & kTileIndexMask;
}
[[nodiscard]] constexpr bool TileIsEmpty(uint32_t p_word) {
  return TileIndex(p_word) == 0;
}
[[nodiscard]] constexpr uint32_t TileWithIndex(uint32_t p_word, uint32_t p_index) {
  return (p_word & ~kTileIndexMask) | p_index;  // the new index is not masked
}
[[nodiscard]] constexpr uint32_t TileWithFlag(uint32_t p_word, uint32_t p_flag, bool p_set) {
  return p_set ? (p_word | p_flag) : (p_word & ~p_flag);
}

// --- Cells ----------------------------------------------------------------------------------
// Whether the tilemap has its width x height cell words (and at least one).
[[nodiscard]] bool TilemapHasCells(const world::CTilemapElement& p_tilemap);
// The cells become p_width x p_height (values below 1 become 1): the overlapping words keep their
// cell coordinates, new cells are 0. Nothing happens when the size is already that.
void TilemapResize(world::CTilemapElement& r_tilemap, int32_t p_width, int32_t p_height);

struct TilemapCell {
  int32_t x = 0;
  int32_t y = 0;
};
// The cell under room pixel (p_x, p_y) of a tilemap on p_layer drawn from p_tileset, in 32-bit
// floats; nullopt when the point lies outside the map (or the tile size is not positive).
[[nodiscard]] std::optional<TilemapCell> TilemapCellAtPixel(const world::CTilemapElement& p_tilemap,
                                                            const world::CLayer& p_layer,
                                                            const world::CBackground& p_tileset, float p_x,
                                                            float p_y);

// --- Drawing (Tilemap_Draw.cpp) -------------------------------------------------------------
// Draws the tilemap's visible cells inside p_cull. With a layer it stands at the layer's offset
// plus its own position, at the current draw depth; without one (`draw_tilemap`) at (p_x, p_y)
// and p_depth. A tilemap without cells or tile set, or whose texture cannot be had, draws
// nothing.
void DrawTilemapElement(const graphics::ViewBounds& p_cull, const world::CLayer* p_layer,
                        const world::CTilemapElement& p_tilemap, float p_x, float p_y, float p_depth);
// Draws one tile word of the tile set (frame wrapped into its animation) at (p_x, p_y) in the
// draw colour and alpha (`draw_tile`); nothing without a record, for an empty tile or image.
void DrawTilesetTile(const world::CBackground* p_record, int32_t p_tileset, uint32_t p_word, int32_t p_frame,
                     float p_x, float p_y, float p_depth);

}  // namespace layer
