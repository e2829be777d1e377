// Tilemap cells: their storage, resizing and the mapping from room pixels to cells.
#include "runner/layer/Tilemap_Main.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runner/world/World.h"

namespace layer {

// Extra cells beyond width x height are accepted; only a shortage fails. TilemapResize relies on
// this check before it reads old rows.
bool TilemapHasCells(const world::CTilemapElement& p_tilemap) {
  if (p_tilemap.width <= 0 || p_tilemap.height <= 0) return false;
  // Widening each factor before multiplying keeps a large map's product from overflowing 32 bits.
  return p_tilemap.cells.size() >= size_t(p_tilemap.width) * size_t(p_tilemap.height);
}

void TilemapResize(world::CTilemapElement& r_tilemap, int32_t p_width, int32_t p_height) {
  // Compares the raw request, so a corrupted map asked for its current size stays corrupted.
  if (p_width == r_tilemap.width && p_height == r_tilemap.height) return;
  const int32_t width = std::max(p_width, 1);
  const int32_t height = std::max(p_height, 1);
  std::vector<uint32_t> cells(size_t(width) * size_t(height), 0);
  // Rows the old cells do not hold (a corrupted map) are left empty.
  const int32_t old_rows = TilemapHasCells(r_tilemap) ? r_tilemap.height : 0;
  const int32_t rows = std::min(height, old_rows);
  // May be negative for a bad old width, but rows is then 0 and nothing is copied.
  const int32_t columns = std::min(width, r_tilemap.width);
  // Each row is copied separately because the strides differ: going from 4 to 6 columns, row 1
  // moves from index 4 to index 6.
  for (int32_t row = 0; row < rows; ++row)
    std::copy_n(r_tilemap.cells.begin() + ptrdiff_t(row) * r_tilemap.width, columns,
                cells.begin() + ptrdiff_t(row) * width);
  r_tilemap.cells = std::move(cells);
  r_tilemap.width = width;
  r_tilemap.height = height;
}

// Uses only the map's dimensions, so a returned cell does not prove that its word is stored.
std::optional<TilemapCell> TilemapCellAtPixel(const world::CTilemapElement& p_tilemap,
                                              const world::CLayer& p_layer,
                                              const world::CBackground& p_tileset, float p_x, float p_y) {
  const float tile_width = float(p_tileset.tile_width);
  const float tile_height = float(p_tileset.tile_height);
  if (!(tile_width > 0) || !(tile_height > 0)) return std::nullopt;
  const float left = p_tilemap.x + p_layer.x_offset;
  const float top = p_tilemap.y + p_layer.y_offset;
  const float dx = p_x - left;
  const float dy = p_y - top;
  // The negated tests also reject NaN. Far edges are exclusive: with ten 16-pixel columns, dx 159
  // gives column 9 and dx 160 gives none.
  if (!(dx >= 0) || dx >= tile_width * float(p_tilemap.width) || !(dy >= 0) ||
      dy >= tile_height * float(p_tilemap.height))
    return std::nullopt;
  // The reciprocal first, then the product, each rounded to a float.
  const float column = std::floor((1.0f / tile_width) * dx);
  const float row = std::floor((1.0f / tile_height) * dy);
  // Float rounding could carry a point just inside the far edge to column == width; the clamp
  // keeps it in the last cell.
  return TilemapCell{std::clamp(int32_t(column), 0, std::max(p_tilemap.width - 1, 0)),
                     std::clamp(int32_t(row), 0, std::max(p_tilemap.height - 1, 0))};
}

}  // namespace layer
