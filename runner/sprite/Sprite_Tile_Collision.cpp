// The tile tests: a shape or an instance's mask against the pixels of one tile of a tile set
// whose sprite holds the tiles' masks. A room point (px, py) is taken into the tile set sprite's
// image through the cell's room quad Q and the tile's image quad P:
//   tu = (px - Q.x0) * du/dx + P.x0 + (py - Q.y0) * du/dy,
//   tv = (py - Q.y0) * dv/dy + P.y0 + (px - Q.x0) * dv/dx,
// with du/dx = (P.x1 - P.x0) / (Q.x1 - Q.x0), dv/dx = (P.y1 - P.y0) / (Q.x1 - Q.x0),
// du/dy = (P.x3 - P.x0) / (Q.y3 - Q.y0) and dv/dy = (P.y3 - P.y0) / (Q.y3 - Q.y0), so that a
// mirrored, flipped or turned tile is sampled as it is drawn. The tile covers the image area
// spanned by P's first three corners. Shapes are sampled at pixel centres; the line at whole
// room columns (or rows), its last sample on the tile's far edge taking the tile's last pixel.
// A point takes the tile pixel nearest its place in the cell, carried across P and held inside it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Mask_Walk.h"
#include "runner/sprite/Sprite_Math.h"

namespace sprite {

namespace {

// The tile's area in the tile set image, spanned by its image quad's first three corners.
struct TileArea {
  const TileQuad& source;
  float u_low, u_high, v_low, v_high;

  explicit TileArea(const TileQuad& p_source) : source(p_source) {
    u_low = std::min({p_source.x[0], p_source.x[1], p_source.x[2]});
    u_high = std::max({p_source.x[0], p_source.x[1], p_source.x[2]});
    v_low = std::min({p_source.y[0], p_source.y[1], p_source.y[2]});
    v_high = std::max({p_source.y[0], p_source.y[1], p_source.y[2]});
  }
  // Inside the tile's half-open area.
  [[nodiscard]] bool HasOpen(float p_u, float p_v) const {
    return p_u >= u_low && p_u < u_high && p_v >= v_low && p_v < v_high;
  }
};

// Room points mapped into the tile set image through the cell's room quad.
struct TileMap : TileArea {
  const TileQuad& cell;
  float du_dx, dv_dx, du_dy, dv_dy;

  TileMap(const TileQuad& p_cell, const TileQuad& p_source) : TileArea(p_source), cell(p_cell) {
    du_dx = (p_source.x[1] - p_source.x[0]) / (p_cell.x[1] - p_cell.x[0]);
    dv_dx = (p_source.y[1] - p_source.y[0]) / (p_cell.x[1] - p_cell.x[0]);
    du_dy = (p_source.x[3] - p_source.x[0]) / (p_cell.y[3] - p_cell.y[0]);
    dv_dy = (p_source.y[3] - p_source.y[0]) / (p_cell.y[3] - p_cell.y[0]);
  }
  [[nodiscard]] float U(float p_px, float p_py) const {
    return (p_px - cell.x[0]) * du_dx + source.x[0] + (p_py - cell.y[0]) * du_dy;
  }
  [[nodiscard]] float V(float p_px, float p_py) const {
    return (p_py - cell.y[0]) * dv_dy + source.y[0] + (p_px - cell.x[0]) * dv_dx;
  }
};

// The pixel centres of the part of the cell inside p_rect.
detail::SampleGrid CellGrid(const RectF& p_rect, const TileQuad& p_cell) {
  return detail::GridOver(p_rect, {p_cell.x[0], p_cell.y[0], p_cell.x[2], p_cell.y[2]});
}

// A tile as one side of the walk: a room point is inside when it maps into the tile's area,
// and then takes the tile set's mask (missing: solid). No column of the cell is left out.
struct TileSide {
  TileMap map;
  const CSprite& tileset;
  std::span<const uint8_t> mask;
  static constexpr bool rotated = false;  // a tile side is never turned

  void FirstColumn(float) {}
  void NextColumn() {}
  [[nodiscard]] bool ColumnInside(float) const { return true; }
  bool BeginColumn(float) { return true; }
  [[nodiscard]] bool Sample(float p_px, float p_py) const {
    const float u = map.U(p_px, p_py), v = map.V(p_px, p_py);
    return map.HasOpen(u, v) && detail::PixelAtTrunc(tileset, u, v, mask);
  }
};

// The pixel-centre walk over the part of the cell inside p_rect; p_keep filters samples.
template <typename Keep>
bool TileSamples(const CSprite& p_tileset, std::span<const uint8_t> p_mask, const TileQuad& p_cell,
                 const TileQuad& p_source, const RectF& p_rect, Keep&& p_keep) {
  const TileSide tile{TileMap(p_cell, p_source), p_tileset, p_mask};
  const auto [xs, xe, ys, ye] = CellGrid(p_rect, p_cell);
  for (float px = xs; px < xe; px += 1)
    for (float py = ys; py < ye; py += 1)
      if (p_keep(px, py) && tile.Sample(px, py)) return true;
  return false;
}

}  // namespace

bool CSprite::TileCollideRectangle(std::span<const uint8_t> p_mask, const TileQuad& p_cell,
                                   const TileQuad& p_source, const RectF& p_rect) const {
  return TileSamples(*this, p_mask, p_cell, p_source, p_rect, [](float, float) { return true; });
}

bool CSprite::TileCollideEllipse(std::span<const uint8_t> p_mask, const TileQuad& p_cell,
                                 const TileQuad& p_source, const RectF& p_rect) const {
  const float cx = (p_rect.left + p_rect.right) / 2, cy = (p_rect.top + p_rect.bottom) / 2;
  const float rx = (p_rect.right - p_rect.left) / 2, ry = (p_rect.bottom - p_rect.top) / 2;
  return TileSamples(*this, p_mask, p_cell, p_source, p_rect, [&](float p_px, float p_py) {
    const float ex = (p_px - cx) / rx, ey = (p_py - cy) / ry;
    return ex * ex + ey * ey <= 1;
  });
}

bool CSprite::TileCollideLine(std::span<const uint8_t> p_mask, const TileQuad& p_cell,
                              const TileQuad& p_source, float p_x1, float p_y1, float p_x2,
                              float p_y2) const {
  const TileMap map(p_cell, p_source);
  // The tile's closed area; a sample on its far edge takes the last pixel column (or row).
  auto sample = [&](float p_px, float p_py) {
    const float u = map.U(p_px, p_py), v = map.V(p_px, p_py);
    if (!(u >= map.u_low && u <= map.u_high && v >= map.v_low && v <= map.v_high)) return false;
    int64_t column = detail::Trunc(u), row = detail::Trunc(v);
    if (column == detail::Trunc(map.u_high)) column = detail::Trunc(map.u_high - 1);
    if (row == detail::Trunc(map.v_high)) row = detail::Trunc(map.v_high - 1);
    return MaskPixelSet(column, row, p_mask);
  };
  if (p_x1 == p_x2 && p_y1 == p_y2) return sample(p_x2, p_y2);
  if (std::fabs(p_x2 - p_x1) >= std::fabs(p_y2 - p_y1)) {
    const int64_t first = detail::Trunc(std::max(p_cell.x[0], p_x1)),
                  last = detail::Trunc(std::min(p_cell.x[1], p_x2));
    float y = ((float(first) - p_x1) / (p_x2 - p_x1)) * (p_y2 - p_y1) + p_y1;
    const float step = (p_y1 - p_y2) / (p_x1 - p_x2);
    for (int64_t i = first; i <= last; ++i, y += step)
      if (sample(float(i), y)) return true;
    return false;
  }
  if (p_y1 > p_y2) {
    std::swap(p_x1, p_x2);
    std::swap(p_y1, p_y2);
  }
  const float first = detail::ClipSample(std::max(p_cell.y[0], p_y1)),
              last = detail::ClipSample(std::min(p_cell.y[2], p_y2));
  const float step = (p_x2 - p_x1) / (p_y2 - p_y1);
  float x = ((first - p_y1) / (p_y2 - p_y1)) * (p_x2 - p_x1) + p_x1;
  return detail::WalkSamples(first, last, [&](float p_y) {
    const bool hit = sample(x, p_y);
    x += step;
    return hit;
  });
}

bool CSprite::TileCollidePoint(std::span<const uint8_t> p_mask, const TileQuad& p_source, float p_fu,
                               float p_fv) const {
  const TileArea tile(p_source);
  if (!(tile.u_high - 1 >= tile.u_low && tile.v_high - 1 >= tile.v_low) || !detail::IsFinite(p_fu) ||
      !detail::IsFinite(p_fv))
    return false;
  const float u = std::nearbyint(p_source.x[0] + (p_source.x[1] - p_source.x[0]) * p_fu +
                                 (p_source.x[3] - p_source.x[0]) * p_fv);
  const float v = std::nearbyint(p_source.y[0] + (p_source.y[1] - p_source.y[0]) * p_fu +
                                 (p_source.y[3] - p_source.y[0]) * p_fv);
  return MaskPixelSet(int64_t(std::clamp(u, tile.u_low, tile.u_high - 1)),
                      int64_t(std::clamp(v, tile.v_low, tile.v_high - 1)), p_mask);
}

bool CSprite::TileCollideInstance(const Placement& p_at, const TileQuad& p_cell, const TileQuad& p_source,
                                  std::span<const uint8_t> p_tile_mask, const CSprite& p_tileset) const {
  if (p_at.xscale == 0 || p_at.yscale == 0) return false;
  // The sprite's sample range: its mask box, within the image for a precise sprite.
  detail::SampleArea area = detail::MaskArea(*this);
  if (IsPrecise())
    area = {std::max(0.0f, area.u_low), std::min(float(width), area.u_high), std::max(0.0f, area.v_low),
            std::min(float(height), area.v_high)};
  detail::ExclusiveSide instance = detail::SideOf(*this, p_at, area, script::CompareEpsilon());
  TileSide tile{TileMap(p_cell, p_source), p_tileset, p_tile_mask};
  return detail::WalkSides(CellGrid(p_at.box, p_cell), instance, tile);
}

}  // namespace sprite
