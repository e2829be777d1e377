// Drawing tilemaps and single tiles.
//
// When the tile set's image can be addressed directly (its own loaded texture, or an untrimmed
// entry on a loaded page), the visible cells are written straight into the vertex batch as
// textured quads, one reservation per batch-full of tiles. Otherwise each tile goes through the
// tile set's general draw, which copes with trimmed and packed entries and pages still loading.
#include <algorithm>
#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/layer/Tilemap_Main.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/World.h"

namespace layer {

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// A tile takes two triangles of three vertices, so this is the number of whole tiles that fit in
// one batch.
constexpr uint32_t kTilesPerReservation = graphics::kMaxBatchVertices / 6;

// None means that nothing can be drawn at present, for example because a plain texture is not
// loaded. It is the default, so each early return from SetUpTexture draws nothing.
enum class TileMode { None, Direct, PerTile };

// How a tile set's tiles are drawn. Direct: texture coordinates of the tile size, the border and
// the image's place on its page. Per tile: the packing scale of the image on its page.
struct TileTexture {
  TileMode mode = TileMode::None;
  graphics::GPUTexture* texture = nullptr;
  float tile_u = 0, tile_v = 0;
  float border_u = 0, border_v = 0;
  float origin_u = 0, origin_v = 0;
  float scale_x = 1, scale_y = 1;
};

TileTexture SetUpTexture(graphics::Graphics& p_renderer, const world::CBackground& p_tileset) {
  TileTexture set_up;
  // Columns and tile sizes are divisors in the code that follows, in CornersOf, DrawTileGeneral
  // and VisibleCells. Refusing values of 0 or less here spares each of them its own test.
  if (p_tileset.columns <= 0 || p_tileset.tile_width <= 0 || p_tileset.tile_height <= 0) return set_up;
  graphics::TexturePageTable& pages = p_renderer.texture_pages;
  const world::BackgroundTexture texture = p_tileset.GetTexture();
  const float tw = float(p_tileset.tile_width), th = float(p_tileset.tile_height);
  const float bx = float(p_tileset.border_x), by = float(p_tileset.border_y);
  if (!texture.entry) {
    // A plain texture: coordinates are fractions of the image.
    const float w = float(p_tileset.GetWidth()), h = float(p_tileset.GetHeight());
    // The image size is tested before it is used as a divisor below, and the page is looked up
    // only after it has been loaded.
    if (texture.texture < 0 || w <= 0 || h <= 0 || !pages.EnsureLoaded(texture.texture)) return set_up;
    graphics::TexturePage* page = pages.Find(texture.texture);
    if (!page || !page->Ready()) return set_up;
    // With a 256-pixel-wide image and 32-pixel tiles, tile_u is 32 / 256 = 0.125. The image fills
    // its texture, so the origin is 0 and the scale 1.
    set_up = {TileMode::Direct, page->texture, tw / w, th / h, bx / w, by / h, 0, 0, 1, 1};
    return set_up;
  }
  const graphics::TPageEntry& entry = *texture.entry;
  graphics::TexturePage* page = pages.Get(entry.texture_page);
  // A page that is null or not ready does not end the set-up: the tiles then take the per-tile way
  // with a scale of 1.
  const bool loaded = page && page->Ready();
  // The packing scale: page pixels per image pixel (1 for an entry stored at its size).
  const float sx = loaded && entry.crop_width != 0 ? float(entry.width) / float(entry.crop_width) : 1.0f;
  const float sy = loaded && entry.crop_height != 0 ? float(entry.height) / float(entry.crop_height) : 1.0f;
  // Direct coordinates are computed from the tile's place in the full image, which holds only if
  // the entry covers that whole image. A trimmed edge would shift each tile.
  const bool untrimmed = entry.x_offset == 0 && entry.y_offset == 0 && entry.crop_width == entry.full_width &&
                         entry.crop_height == entry.full_height;
  if (!loaded || !untrimmed) {
    set_up.mode = TileMode::PerTile;
    set_up.scale_x = sx;
    set_up.scale_y = sy;
    return set_up;
  }
  // The texture step for one image pixel. An entry stored 128 wide for a 256-wide image has a
  // scale of 0.5, so each image pixel covers half a page texel.
  const float u = page->texel_width * sx, v = page->texel_height * sy;
  set_up = {TileMode::Direct,
            page->texture,
            tw * u,
            th * v,
            bx * u,
            by * v,
            float(entry.x) * page->texel_width,
            float(entry.y) * page->texel_height,
            sx,
            sy};
  return set_up;
}

// The four corners of one tile's quad: positions and texture coordinates in the order top-left,
// top-right, bottom-left, bottom-right, after mirroring, flipping and turning.
struct TileCorners {
  float u[4], v[4];
};
// Tiles lie in a grid with a border on each side. With 8 columns, 32-pixel tiles and a 2-pixel
// border, image 13 is in column 5, row 1. Measured in pixels, it starts at 5 * 36 + 2 = 182 across
// and 1 * 36 + 2 = 38 down.
TileCorners CornersOf(const TileTexture& p_texture, const world::CBackground& p_tileset, int32_t p_image,
                      uint32_t p_word) {
  const int32_t column = p_image % p_tileset.columns;
  const int32_t row = p_image / p_tileset.columns;
  float left =
      float(column) * (2 * p_texture.border_u + p_texture.tile_u) + p_texture.border_u + p_texture.origin_u;
  float top =
      float(row) * (2 * p_texture.border_v + p_texture.tile_v) + p_texture.border_v + p_texture.origin_v;
  float right = left + p_texture.tile_u;
  float bottom = top + p_texture.tile_v;
  // Mirror and flip swap the image's edges before the turn, so they act along the tile's own axes
  // and not the screen's. Turning first would give another picture when flags are combined.
  if (p_word & kTileMirror) std::swap(left, right);
  if (p_word & kTileFlip) std::swap(top, bottom);
  // A quarter turn clockwise: the quad's top-right corner takes the image's top-left, and its
  // top-left corner takes the image's bottom-left.
  if (p_word & kTileRotate) return {{left, left, right, right}, {bottom, top, bottom, top}};
  return {{left, right, left, right}, {top, top, bottom, bottom}};
}

// Writes the two triangles (top-left, top-right, bottom-left) and (bottom-left, top-right,
// bottom-right) of the quad from (p_left, p_top) to (p_right, p_bottom).
void WriteQuad(graphics::Vertex24* out_vertices, const TileCorners& p_corners, float p_left, float p_top,
               float p_right, float p_bottom, float p_depth, const uint32_t p_colours[4]) {
  // Colours come top-left, top-right, bottom-right, bottom-left.
  const graphics::Vertex24 corner[4] = {
      {p_corners.u[0], p_corners.v[0], p_colours[0], p_left, p_top, p_depth},
      {p_corners.u[1], p_corners.v[1], p_colours[1], p_right, p_top, p_depth},
      {p_corners.u[2], p_corners.v[2], p_colours[3], p_left, p_bottom, p_depth},
      {p_corners.u[3], p_corners.v[3], p_colours[2], p_right, p_bottom, p_depth}};
  // The corners are numbered top-left, top-right, bottom-left, bottom-right, so the two triangles
  // share the edge from 1 to 2.
  constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
  for (int i = 0; i < 6; ++i) out_vertices[i] = corner[kOrder[i]];
}

// One tile through the tile set's general draw, kept inside its cell at (p_x, p_y).
void DrawTileGeneral(const TileTexture& p_texture, const world::CBackground& p_tileset, int32_t p_image,
                     uint32_t p_word, float p_x, float p_y, const uint32_t p_colours[4], float p_alpha) {
  const float tw = float(p_tileset.tile_width), th = float(p_tileset.tile_height);
  const float bx = float(p_tileset.border_x), by = float(p_tileset.border_y);
  const float sx = p_texture.scale_x, sy = p_texture.scale_y;
  // The same grid as in CornersOf, but in stored page pixels: with a scale of 0.5, the 182 of that
  // example becomes 91.
  const float left = float(p_image % p_tileset.columns) * (2 * bx + tw) * sx + bx * sx;
  const float top = float(p_image / p_tileset.columns) * (2 * by + th) * sy + by * sy;
  const float xs = (p_word & kTileMirror) ? -1.0f : 1.0f;
  const float ys = (p_word & kTileFlip) ? -1.0f : 1.0f;
  const bool rotate = (p_word & kTileRotate) != 0;
  // A negative scale or a turn draws away from the origin, out of the cell, so the origin moves to
  // the edge that brings the tile back. A mirrored tile 32 wide starts 32 further right. Turned
  // but not flipped, a tile 16 high starts 16 further right, at the cell's top-right corner.
  const float ox = rotate ? th / 2 * (1 + ys) : tw / 2 * (1 - xs);
  const float oy = rotate ? tw / 2 * (1 - xs) : th / 2 * (1 - ys);
  // The source size is multiplied by the packing scale and the drawing scale is divided by it, so
  // the two cancel: 32 * 0.5 pixels drawn at a scale of 2 are 32 wide again.
  p_tileset.DrawGeneral(left, top, tw * sx, th * sy, p_x + ox, p_y + oy, xs / sx, ys / sy,
                        rotate ? -90.0f : 0.0f, p_colours, p_alpha);
}

// p_frame wrapped into the tile set's animation (the remainder taking the sign of p_frame first).
int32_t WrapFrame(const world::CBackground& p_tileset, int64_t p_frame) {
  // At least one frame is assumed, which keeps the remainder below from dividing by zero. With 4
  // frames, 6 gives 2, and -1 leaves a remainder of -1 that becomes 3.
  const int64_t frames = std::max(p_tileset.frames_per_tile, 1);
  const int64_t frame = p_frame % frames;
  return int32_t(frame < 0 ? frame + frames : frame);
}

// The image an effective tile word shows at the frame; 0 for nothing.
int32_t ImageOf(const world::CBackground& p_tileset, uint32_t p_word, int32_t p_frame) {
  const uint32_t index = TileIndex(p_word);
  // Index 0 is the empty tile. An index at or beyond the tile count also draws nothing, so such
  // words may stay in the cells. The count is kept from going negative before the unsigned
  // comparison.
  if (index == 0 || index >= uint32_t(std::max(p_tileset.tile_count, 0))) return 0;
  const int32_t image = p_tileset.FrameImage(int32_t(index), p_frame);
  return image > 0 ? image : 0;
}

// p_value truncated and kept within [p_low, p_high].
int32_t TruncatedWithin(float p_value, int32_t p_low, int32_t p_high) {
  // Written as a negated comparison so that NaN lands here as well and gives p_low. Only values
  // strictly between the limits reach the cast, which therefore cannot overflow.
  if (!(p_value > float(p_low))) return p_low;
  if (!(p_value < float(p_high))) return p_high;
  return int32_t(p_value);
}

// Half-open ranges of cells: the first column and row are drawn, the end ones are not.
struct CellRange {
  int32_t first_column, end_column, first_row, end_row;
};
// Every cell while sprite culling is off (the runner's own switch or gpu_set_sprite_cull).
CellRange VisibleCells(const graphics::Graphics& p_renderer, const world::CTilemapElement& p_tilemap,
                       const world::CBackground& p_tileset, const graphics::ViewBounds& p_cull, float p_x,
                       float p_y) {
  if (!sprite::GetDrawSettings().cull || p_renderer.surfaces.sprite_cull_off)
    return {0, p_tilemap.width, 0, p_tilemap.height};
  const float tw = float(p_tileset.tile_width), th = float(p_tileset.tile_height);
  const float x0 = std::trunc(p_x), y0 = std::trunc(p_y);
  // Adding one tile before the division keeps the partly visible last column. With 32-pixel tiles,
  // the map at x 100 and a view from 0 to 640, the range starts at 0 because -3.1 is limited, and
  // ends at 572 / 32 = 17. Column 16, from 612 to 644, is still drawn.
  return {TruncatedWithin((p_cull.left - x0) / tw, 0, p_tilemap.width),
          TruncatedWithin((p_cull.right - x0 + tw) / tw, 0, p_tilemap.width),
          TruncatedWithin((p_cull.top - y0) / th, 0, p_tilemap.height),
          TruncatedWithin((p_cull.bottom - y0 + th) / th, 0, p_tilemap.height)};
}

void DrawDirect(graphics::Graphics& p_renderer, const TileTexture& p_texture,
                const world::CBackground& p_tileset, const world::CTilemapElement& p_tilemap,
                const CellRange& p_cells, float p_x, float p_y, float p_depth, int32_t p_frame) {
  // A map outside the view gives an empty range. Returning here also keeps the unsigned product
  // below from being formed with a negative count.
  if (p_cells.first_row >= p_cells.end_row || p_cells.first_column >= p_cells.end_column) return;
  const uint32_t* colours = p_renderer.draw.PrepareVertexColours(kOpaqueWhite, 1.0f);
  const uint32_t mask = p_tilemap.mask & world::GlobalTilemapMask();
  const float tw = float(p_tileset.tile_width), th = float(p_tileset.tile_height);
  const int32_t columns = p_cells.end_column - p_cells.first_column;
  // Counts the cells not yet visited, the current one included. It drops in the loop header, so
  // the cells skipped by continue are counted off too.
  uint64_t to_visit = uint64_t(p_cells.end_row - p_cells.first_row) * uint64_t(columns);
  graphics::Vertex24* out = nullptr;
  uint32_t reserved = 0;
  for (int32_t row = p_cells.first_row; row < p_cells.end_row; ++row) {
    const uint32_t* cells = p_tilemap.cells.data() + size_t(row) * size_t(p_tilemap.width);
    for (int32_t column = p_cells.first_column; column < p_cells.end_column; ++column, --to_visit) {
      const uint32_t word = cells[column] & mask;
      const int32_t image = ImageOf(p_tileset, word, p_frame);
      if (image == 0) continue;
      // Vertices are reserved only when a tile is really to be drawn, so a range of empty cells
      // reserves nothing.
      if (reserved == 0) {
        // Reserves for the worst case, in which each remaining cell holds a tile, limited to one
        // batch. If the first 2 of 6 cells are empty, the reservation is for 4 tiles, or 24
        // vertices, provided a batch holds that many.
        reserved = uint32_t(std::min<uint64_t>(to_visit, kTilesPerReservation));
        out = static_cast<graphics::Vertex24*>(p_renderer.batch.AllocVerts(
            graphics::kPrimitiveTriangleList, p_texture.texture, 24, reserved * 6));
        // Nothing has to be handed back here: a new reservation is asked for only once the
        // previous one is used up.
        if (!out) return;
      }
      const float left = p_x + float(column) * tw;
      const float top = p_y + float(row) * th;
      WriteQuad(out, CornersOf(p_texture, p_tileset, image, word), left, top, left + tw, top + th, p_depth,
                colours);
      out += 6;
      --reserved;
    }
  }
  // Hands back the unused tail left by empty cells. If 3 tiles were written out of 4 reserved, 6
  // vertices go back; keeping them would leave unwritten vertices in the batch.
  if (reserved != 0) p_renderer.batch.ReturnVerts(reserved * 6);
}

// Walks the whole map row by row and passes each tile that is not empty to DrawTileGeneral. Masks,
// frame and image choice are the same as in DrawDirect, so both ways show the same tiles.
void DrawPerTile(const TileTexture& p_texture, const world::CBackground& p_tileset,
                 const world::CTilemapElement& p_tilemap, float p_x, float p_y, int32_t p_frame) {
  const uint32_t mask = p_tilemap.mask & world::GlobalTilemapMask();
  const uint32_t colours[4] = {kOpaqueWhite, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite};
  const float tw = float(p_tileset.tile_width), th = float(p_tileset.tile_height);
  for (int32_t row = 0; row < p_tilemap.height; ++row) {
    for (int32_t column = 0; column < p_tilemap.width; ++column) {
      const uint32_t word = p_tilemap.cells[size_t(row) * size_t(p_tilemap.width) + size_t(column)] & mask;
      const int32_t image = ImageOf(p_tileset, word, p_frame);
      if (image == 0) continue;
      DrawTileGeneral(p_texture, p_tileset, image, word, p_x + float(column) * tw, p_y + float(row) * th,
                      colours, 1.0f);
    }
  }
}

}  // namespace

void DrawTilemapElement(const graphics::ViewBounds& p_cull, const world::CLayer* p_layer,
                        const world::CTilemapElement& p_tilemap, float p_x, float p_y, float p_depth) {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  const world::CBackground* tileset = world::FindBackgroundByIndex(p_tilemap.tileset_index);
  if (!renderer || !tileset || !TilemapHasCells(p_tilemap)) return;
  // On a layer, the caller's position and depth are replaced by the layer's offset plus the
  // tilemap's position and by the current draw depth. They count only for a null layer, as
  // draw_tilemap passes.
  if (p_layer) {
    p_x = p_layer->x_offset + p_tilemap.x;
    p_y = p_layer->y_offset + p_tilemap.y;
    p_depth = renderer->CurrentDrawDepth();
  }
  const TileTexture texture = SetUpTexture(*renderer, *tileset);
  // A NaN or infinite frame becomes 0, and the clamp below keeps the value well within the
  // integer's range, as converting it otherwise would be undefined. A frame of 5.7 with 4 frames
  // is truncated to 5 and shows frame 1.
  const float frame = std::isfinite(p_tilemap.frame) ? std::trunc(p_tilemap.frame) : 0.0f;
  const int32_t frame_index = WrapFrame(*tileset, int64_t(std::clamp(frame, -1e9f, 1e9f)));
  // The visible range is worked out only for the direct way. With mode None neither branch runs
  // and the map is left out of this draw.
  if (texture.mode == TileMode::Direct)
    DrawDirect(*renderer, texture, *tileset, p_tilemap,
               VisibleCells(*renderer, p_tilemap, *tileset, p_cull, p_x, p_y), p_x, p_y, p_depth,
               frame_index);
  else if (texture.mode == TileMode::PerTile)
    DrawPerTile(texture, *tileset, p_tilemap, p_x, p_y, frame_index);
}

// Draws one tile outside any tilemap, so only the run-wide mask is applied to the word. The record
// supplies the tile data, while the index is used just to confirm that the tile set exists.
void DrawTilesetTile(const world::CBackground* p_record, int32_t p_tileset, uint32_t p_word, int32_t p_frame,
                     float p_x, float p_y, float p_depth) {
  graphics::Graphics* renderer = graphics::Graphics::Get();
  if (!renderer || !p_record || !world::BackgroundExists(p_tileset)) return;
  const TileTexture texture = SetUpTexture(*renderer, *p_record);
  if (texture.mode == TileMode::None) return;
  const uint32_t word = p_word & world::GlobalTilemapMask();
  const int32_t image = ImageOf(*p_record, word, WrapFrame(*p_record, p_frame));
  if (image == 0) return;
  if (texture.mode == TileMode::PerTile) {
    const uint32_t white[4] = {kOpaqueWhite, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite};
    return DrawTileGeneral(texture, *p_record, image, word, p_x, p_y, white, 1.0f);
  }
  graphics::DrawState& draw = renderer->draw;
  // In the direct way a single tile takes the current draw colour and alpha, whereas DrawDirect
  // gives tilemap cells opaque white.
  const uint32_t* colours = draw.PrepareVertexColours(draw.ColourWord(), draw.Alpha());
  const float tw = float(p_record->tile_width), th = float(p_record->tile_height);
  auto* out = static_cast<graphics::Vertex24*>(
      renderer->batch.AllocVerts(graphics::kPrimitiveTriangleList, texture.texture, 24, 6));
  // Exactly one quad of six vertices was reserved, so nothing is left to return. Without vertices
  // the tile is skipped.
  if (out)
    WriteQuad(out, CornersOf(texture, *p_record, image, word), p_x, p_y, p_x + tw, p_y + th, p_depth,
              colours);
}

}  // namespace layer
