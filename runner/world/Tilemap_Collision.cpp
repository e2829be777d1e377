#include "runner/world/Tilemap_Collision.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Background_Table.h"
#include "runner/world/Collision_Query.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Room_Layers.h"
#include "runner/world/Room_Main.h"

namespace world {

namespace {

// The tile index bits of a tile word, then its mirror, flip and quarter-turn bits.
constexpr uint32_t kTileIndexBits = 0x0007FFFFu;
constexpr uint32_t kTileMirror = 0x10000000u;
constexpr uint32_t kTileFlip = 0x20000000u;
constexpr uint32_t kTileTransformBits = 0x70000000u;  // the turns count only with one of these set
constexpr int32_t kTileTurnShift = 30;

// One cell of a tilemap, its word read once: the word after the masks and the tile image it
// shows (0 for an empty cell).
struct Cell {
  int32_t column, row;
  uint32_t word;
  int32_t image;
};

// A tilemap ready to be tested: its element, its tile set and where its cells start.
struct PreparedTilemap {
  const CTilemapElement* element = nullptr;
  const CBackground* tileset = nullptr;
  const sprite::CSprite* tiles = nullptr;  // the tile set's sprite, when it has one
  std::span<const uint8_t> tile_mask;      // its frame-0 mask
  int32_t tiles_per_row = 1;               // of that sprite's image
  float ox = 0, oy = 0;                    // the top-left of cell (0, 0)
  float tw = 0, th = 0;                    // a cell's size
  int32_t frame = 0;                       // the tile set's animation frame the cells show

  [[nodiscard]] Cell At(int32_t p_column, int32_t p_row) const {
    const uint32_t word = element->cells[size_t(p_row) * size_t(element->width) + size_t(p_column)] &
                          element->mask & GlobalTilemapMask();
    const uint32_t index = word & kTileIndexBits;
    return {p_column, p_row, word, index == 0 ? 0 : tileset->FrameImage(int32_t(index), frame)};
  }
  // Whether the cells collide by the tiles' pixels when the query asks for precision.
  [[nodiscard]] bool TilesPrecise() const { return tiles && tiles->IsPrecise(); }
  [[nodiscard]] float CellLeft(const Cell& p_cell) const { return float(p_cell.column) * tw + ox; }
  [[nodiscard]] float CellTop(const Cell& p_cell) const { return float(p_cell.row) * th + oy; }
  [[nodiscard]] sprite::TileQuad CellQuad(const Cell& p_cell) const {
    const float left = CellLeft(p_cell), top = CellTop(p_cell), right = left + tw, bottom = top + th;
    return {{left, right, right, left}, {top, top, bottom, bottom}};
  }
  // The tile's corners in the sprite's image (top-left first), mirrored, flipped, then turned a
  // quarter per turn, each turn moving the corners one place on.
  [[nodiscard]] sprite::TileQuad SourceQuad(const Cell& p_cell) const {
    const float x0 = float(p_cell.image % tiles_per_row) * tw, y0 = float(p_cell.image / tiles_per_row) * th;
    sprite::TileQuad quad{{x0, x0 + tw, x0 + tw, x0}, {y0, y0, y0 + th, y0 + th}};
    if ((p_cell.word & kTileTransformBits) == 0) return quad;
    if (p_cell.word & kTileMirror)
      for (int32_t i = 0; i < 4; ++i) quad.x[i] = quad.x[i] == x0 ? x0 + tw : x0;
    if (p_cell.word & kTileFlip)
      for (int32_t i = 0; i < 4; ++i) quad.y[i] = quad.y[i] == y0 ? y0 + th : y0;
    const int32_t turns = int32_t(p_cell.word >> kTileTurnShift);
    sprite::TileQuad turned;
    for (int32_t i = 0; i < 4; ++i) {
      turned.x[i] = quad.x[(i + 4 - turns) % 4];
      turned.y[i] = quad.y[(i + 4 - turns) % 4];
    }
    return turned;
  }
};

// The element as a tilemap with cells on a layer of the target room, or none. A missing tile
// set is reported under p_test.
bool Prepare(int32_t p_element, const char* p_test, PreparedTilemap* out_map) {
  CLayer* layer = nullptr;
  CLayerElement* element = CRoom::FindElementById(LayerTargetRoom(), p_element, &layer);
  if (!element || element->kind != LayerElementKind::kTilemap || !layer) return false;
  const auto* tilemap = static_cast<const CTilemapElement*>(element);
  if (tilemap->cells.empty() || tilemap->width <= 0 || tilemap->height <= 0) return false;
  const CBackground* tileset = FindBackgroundByIndex(tilemap->tileset_index);
  if (!tileset) {
    script::ReportRuntimeError("%s() - could not find tileset for this map", p_test);
    return false;
  }
  if (tileset->tile_width <= 0 || tileset->tile_height <= 0) return false;
  PreparedTilemap& map = *out_map;
  if (tileset->sprite_index >= 0) {
    // A tile set that names a sprite collides only through it.
    map.tiles = sprite::FindSpriteByIndex(tileset->sprite_index);
    if (!map.tiles || map.tiles->frame_count <= 0) return false;
    map.tile_mask = map.tiles->GetMaskData(0);
    map.tiles_per_row = std::max(map.tiles->width / tileset->tile_width, 1);
  }
  map.element = tilemap;
  map.tileset = tileset;
  map.ox = tilemap->x + layer->x_offset;
  map.oy = tilemap->y + layer->y_offset;
  map.tw = float(tileset->tile_width);
  map.th = float(tileset->tile_height);
  // The frame wraps into the tile set's frames, as the drawing does.
  const int32_t frames = std::max(tileset->frames_per_tile, 1);
  map.frame = ((int32_t(tilemap->frame) % frames) + frames) % frames;
  return true;
}

struct CellRange {
  int32_t first_column, last_column, first_row, last_row;
};

// The cells under [p_x1, p_x2] x [p_y1, p_y2] (normalised); false when none.
bool RangeOf(const PreparedTilemap& p_map, float p_x1, float p_y1, float p_x2, float p_y2,
             CellRange* out_range) {
  const float low_x = std::fmax((std::fmin(p_x1, p_x2) - p_map.ox) / p_map.tw, 0.0f);
  const float high_x =
      std::fmin((std::fmax(p_x1, p_x2) - p_map.ox) / p_map.tw, float(p_map.element->width - 1));
  const float low_y = std::fmax((std::fmin(p_y1, p_y2) - p_map.oy) / p_map.th, 0.0f);
  const float high_y =
      std::fmin((std::fmax(p_y1, p_y2) - p_map.oy) / p_map.th, float(p_map.element->height - 1));
  if (!(low_x <= high_x) || !(low_y <= high_y)) return false;
  *out_range = {int32_t(low_x), int32_t(std::floor(high_x)), int32_t(low_y), int32_t(std::floor(high_y))};
  return out_range->first_column <= out_range->last_column && out_range->first_row <= out_range->last_row;
}

// The first solid cell of the range (column by column, top to bottom in each) that p_hits.
template <typename Hits>
bool AnyCell(const PreparedTilemap& p_map, const CellRange& p_range, Hits&& p_hits) {
  for (int32_t column = p_range.first_column; column <= p_range.last_column; ++column)
    for (int32_t row = p_range.first_row; row <= p_range.last_row; ++row) {
      const Cell cell = p_map.At(column, row);
      if (cell.image != 0 && p_hits(cell)) return true;
    }
  return false;
}

// Whether the ellipse inside the box meets the axis-aligned rectangle.
bool EllipseMeetsRect(float p_x1, float p_y1, float p_x2, float p_y2, float p_left, float p_top,
                      float p_right, float p_bottom) {
  const float cx = (p_x1 + p_x2) / 2, cy = (p_y1 + p_y2) / 2;
  const float rx = std::fabs(p_x2 - p_x1) / 2, ry = std::fabs(p_y2 - p_y1) / 2;
  const float nx = std::fmin(std::fmax(cx, p_left), p_right), ny = std::fmin(std::fmax(cy, p_top), p_bottom);
  const float dx = nx - cx, dy = ny - cy;
  // A flat ellipse is a segment: the nearest point must lie on it.
  const float ex = rx > 0 ? dx / rx : (dx == 0 ? 0 : 2), ey = ry > 0 ? dy / ry : (dy == 0 ? 0 : 2);
  return ex * ex + ey * ey <= 1;
}

// Whether the segment meets the axis-aligned rectangle (clipped against each edge in turn).
bool LineMeetsRect(float p_x1, float p_y1, float p_x2, float p_y2, float p_left, float p_top, float p_right,
                   float p_bottom) {
  float t0 = 0, t1 = 1;
  const float dx = p_x2 - p_x1, dy = p_y2 - p_y1;
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {p_x1 - p_left, p_right - p_x1, p_y1 - p_top, p_bottom - p_y1};
  for (int32_t i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const float t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::fmax(t0, t);
    else
      t1 = std::fmin(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Box and cell overlap by whole pixels, as instance boxes meet.
bool BoxMeetsCell(const CInstance& p_instance, float p_left, float p_top, float p_right, float p_bottom) {
  return std::floor(std::fmax(p_instance.bbox_left, p_left) + 0.49999f) !=
             std::floor(std::fmin(p_instance.bbox_right, p_right) + 0.5f) &&
         std::floor(std::fmax(p_instance.bbox_top, p_top) + 0.49999f) !=
             std::floor(std::fmin(p_instance.bbox_bottom, p_bottom) + 0.5f);
}

// The normalised rectangle against a cell before its pixels are tested: the cell's right and
// bottom edges must pass the rectangle's low edges, its left and top reach the high ones.
bool CellOverlaps(const sprite::TileQuad& p_cell, const sprite::RectF& p_rect) {
  return p_cell.x[1] > p_rect.left && p_cell.x[0] <= p_rect.right && p_cell.y[2] > p_rect.top &&
         p_cell.y[0] <= p_rect.bottom;
}

// The query's corners as a rectangle, min before max.
sprite::RectF QueryRect(float p_x1, float p_y1, float p_x2, float p_y2) {
  return {std::fmin(p_x1, p_x2), std::fmin(p_y1, p_y2), std::fmax(p_x1, p_x2), std::fmax(p_y1, p_y2)};
}

}  // namespace

bool TilemapPointPlace(float p_x, float p_y, int32_t p_element) {
  PreparedTilemap map;
  if (!Prepare(p_element, "Tilemap_PointPlace", &map)) return false;
  const float u = (p_x - map.ox) / map.tw, v = (p_y - map.oy) / map.th;
  if (!(u >= 0) || !(v >= 0) || u >= float(map.element->width) || v >= float(map.element->height))
    return false;
  const Cell cell = map.At(int32_t(u), int32_t(v));
  if (cell.image == 0) return false;
  if (!map.TilesPrecise()) return true;
  // The point's place in the cell, carried to the same place of the (transformed) tile.
  return map.tiles->TileCollidePoint(map.tile_mask, map.SourceQuad(cell), u - float(cell.column),
                                     v - float(cell.row));
}

namespace {

// Whether a solid cell within the box (p_x1, p_y1)-(p_x2, p_y2) passes p_meets(cell).
template <typename Meets>
bool AnySolidCellInBox(const PreparedTilemap& p_map, float p_x1, float p_y1, float p_x2, float p_y2,
                       Meets&& p_meets) {
  CellRange range;
  if (!RangeOf(p_map, p_x1, p_y1, p_x2, p_y2, &range)) return false;
  return AnyCell(p_map, range, p_meets);
}

}  // namespace

bool TilemapCollisionRect(float p_x1, float p_y1, float p_x2, float p_y2, int32_t p_element, bool p_precise) {
  PreparedTilemap map;
  if (!Prepare(p_element, "Tilemap_CollisionRect", &map)) return false;
  const bool by_pixels = p_precise && map.TilesPrecise();
  const sprite::RectF rect = QueryRect(p_x1, p_y1, p_x2, p_y2);
  return AnySolidCellInBox(map, p_x1, p_y1, p_x2, p_y2, [&](const Cell& p_cell) {
    if (!by_pixels) return true;
    const sprite::TileQuad cell = map.CellQuad(p_cell);
    return CellOverlaps(cell, rect) &&
           map.tiles->TileCollideRectangle(map.tile_mask, cell, map.SourceQuad(p_cell), rect);
  });
}

bool TilemapCollisionEllipse(float p_x1, float p_y1, float p_x2, float p_y2, int32_t p_element,
                             bool p_precise) {
  PreparedTilemap map;
  if (!Prepare(p_element, "Tilemap_CollisionRect", &map)) return false;
  const bool by_pixels = p_precise && map.TilesPrecise();
  const sprite::RectF rect = QueryRect(p_x1, p_y1, p_x2, p_y2);
  return AnySolidCellInBox(map, p_x1, p_y1, p_x2, p_y2, [&](const Cell& p_cell) {
    const sprite::TileQuad cell = map.CellQuad(p_cell);
    if (!by_pixels)
      return EllipseMeetsRect(p_x1, p_y1, p_x2, p_y2, cell.x[0], cell.y[0], cell.x[1], cell.y[2]);
    return CellOverlaps(cell, rect) &&
           map.tiles->TileCollideEllipse(map.tile_mask, cell, map.SourceQuad(p_cell), rect);
  });
}

bool TilemapCollisionLine(float p_x1, float p_y1, float p_x2, float p_y2, int32_t p_element, bool p_precise) {
  PreparedTilemap map;
  if (!Prepare(p_element, "Tilemap_CollisionLine", &map)) return false;
  if (p_x1 > p_x2) {
    std::swap(p_x1, p_x2);
    std::swap(p_y1, p_y2);
  }
  const bool by_pixels = p_precise && map.TilesPrecise();
  const sprite::RectF rect = QueryRect(p_x1, p_y1, p_x2, p_y2);
  return AnySolidCellInBox(map, p_x1, p_y1, p_x2, p_y2, [&](const Cell& p_cell) {
    const sprite::TileQuad cell = map.CellQuad(p_cell);
    const float left = cell.x[0], top = cell.y[0], right = cell.x[1], bottom = cell.y[2];
    if (!by_pixels) return LineMeetsRect(p_x1, p_y1, p_x2, p_y2, left, top, right, bottom);
    if (!CellOverlaps(cell, rect)) return false;
    // The part of the line over the cell's columns.
    float x1 = p_x1, y1 = p_y1, x2 = p_x2, y2 = p_y2;
    if (x1 != x2) {
      const float slope = (p_y2 - p_y1) / (p_x2 - p_x1);
      if (x1 < left) {
        y1 += (left - x1) * slope;
        x1 = left;
      }
      if (x2 > right) {
        y2 = y1 + (right - x1) * slope;
        x2 = right;
      }
    }
    if ((y1 < top && y2 < top) || (y1 >= bottom && y2 >= bottom)) return false;
    return map.tiles->TileCollideLine(map.tile_mask, cell, map.SourceQuad(p_cell), x1, y1, x2, y2);
  });
}

bool TilemapInstancePlace(CInstance& p_instance, float p_x, float p_y, int32_t p_element, bool p_precise) {
  p_instance.RefreshBoundingBox(true);
  TrialPlace trial(p_instance, p_x, p_y);
  const sprite::CSprite* shape = p_instance.CollisionSprite();
  if (!shape || shape->frame_count <= 0) return false;
  PreparedTilemap map;
  if (!Prepare(p_element, "Tilemap_InstancePlace", &map)) return false;
  // The part of the box inside the tilemap.
  const float right = map.ox + map.tw * float(map.element->width),
              bottom = map.oy + map.th * float(map.element->height);
  CellRange range;
  if (!RangeOf(map, std::fmax(p_instance.bbox_left, map.ox), std::fmax(p_instance.bbox_top, map.oy),
               std::fmin(p_instance.bbox_right, right), std::fmin(p_instance.bbox_bottom, bottom), &range))
    return false;
  const bool by_pixels = p_precise && (shape->IsPrecise() || map.TilesPrecise());
  return AnyCell(map, range, [&](const Cell& p_cell) {
    const float left = map.CellLeft(p_cell), top = map.CellTop(p_cell);
    if (!by_pixels) return BoxMeetsCell(p_instance, left, top, left + map.tw, top + map.th);
    // A tile set without a sprite has solid cells: the mask against the cell's rectangle.
    if (!map.tiles)
      return p_instance.CollisionRectangle(left, top, left + map.tw - 1, top + map.th - 1, true);
    return p_instance.CollidesWithTile(map.CellQuad(p_cell), map.SourceQuad(p_cell), map.tile_mask,
                                       *map.tiles);
  });
}

bool TilemapPosition(int32_t p_element, float* out_x, float* out_y) {
  CLayer* layer = nullptr;
  CLayerElement* element = CRoom::FindElementById(LayerTargetRoom(), p_element, &layer);
  if (!element || element->kind != LayerElementKind::kTilemap || !layer) return false;
  const auto* tilemap = static_cast<const CTilemapElement*>(element);
  if (tilemap->cells.empty()) return false;
  *out_x = tilemap->x;
  *out_y = tilemap->y;
  return true;
}

}  // namespace world
