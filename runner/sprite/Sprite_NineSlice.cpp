// Nine-slice drawing: borders fitted to the drawn size, a 4 x 4 grid of source and destination
// lines, then either 9 stretched cells or a triangle list of cells filled by their tile modes.
#include "runner/sprite/Sprite_NineSlice.h"

#include <algorithm>
#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/sprite/Sprite_Main.h"

namespace sprite {

namespace {

constexpr float kNineSliceDegreesToRadians = 3.1415927f / 180.0f;

// Written field by field into the memory AllocVerts returns, so the member order is the vertex
// layout: texture coordinates first, then colour, then position.
struct BatchVertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
// Both AllocVerts calls pass 24 as a literal vertex size; a member added here without changing
// them would shift every vertex after the first.
static_assert(sizeof(BatchVertex) == 24, "the textured vertex of the batch");

// Where the frame's image lies on its page.
struct FrameRegion {
  // Set whenever RegionOf has returned true; U and V dereference it without a check.
  graphics::TexturePage* page = nullptr;
  float x_offset = 0, y_offset = 0, crop_width = 0, crop_height = 0;
  // The ratios are frame pixels per page pixel, so an image stored at half size has 2.
  float page_x = 0, page_y = 0, ratio_x = 1, ratio_y = 1;

  // Takes a column of the uncropped frame. With page_x 100, x_offset 4 and ratio_x 2, column 24
  // lies at 100 + 20 / 2 = 110 page pixels, which texel_width then turns into a texture
  // coordinate.
  [[nodiscard]] float U(float p_column) const {
    return (page_x + (p_column - x_offset) / ratio_x) * page->texel_width;
  }
  [[nodiscard]] float V(float p_row) const {
    return (page_y + (p_row - y_offset) / ratio_y) * page->texel_height;
  }
};

// On false the region may be partly filled and must not be used. Entries of zero width or height
// are refused first because both divide the ratios below.
bool RegionOf(const CSprite& p_sprite, int32_t p_frame, FrameRegion* out_region) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  graphics::TPageEntry* entry = p_sprite.GetTexture(p_frame);
  if (!graphics || !entry || entry->width == 0 || entry->height == 0) return false;
  out_region->page = graphics->texture_pages.Get(entry->texture_page);
  if (!out_region->page || !out_region->page->texture) return false;
  out_region->x_offset = entry->x_offset;
  out_region->y_offset = entry->y_offset;
  out_region->crop_width = entry->crop_width;
  out_region->crop_height = entry->crop_height;
  out_region->page_x = entry->x;
  out_region->page_y = entry->y;
  out_region->ratio_x = float(entry->crop_width) / float(entry->width);
  out_region->ratio_y = float(entry->crop_height) / float(entry->height);
  return true;
}

// One axis of the grid: source lines s[0..3] in frame pixels and destination lines d[0..3].
struct Axis {
  float s[4];
  float d[4];
};

// p_low and p_high are the borders, p_size the frame size, p_drawn the absolute drawn size.
Axis FitAxis(int32_t p_low, int32_t p_high, int32_t p_size, float p_drawn) {
  float low = float(p_low);
  float high = float(p_high);
  // Taken before the borders are shortened below, so the source centre keeps its full width even
  // when the drawn size has no room for it.
  const float centre = float(p_size) - high - low;
  // Borders that fill the frame leave no centre to scale: it stays 0 wide.
  float k = centre != 0 ? (p_drawn - low - high) / centre : 0;
  if (low > p_drawn) {
    k = 0, low = p_drawn, high = 0;
  } else if (p_drawn < low + high) {
    k = 0, high = p_drawn - low;
  }
  // In the plain case, borders of 10, size 50 and drawn size 80 give k = 60 / 30 = 2, so source 0,
  // 10, 40, 50 goes to 0, 10, 70, 80. Borders stay at scale 1 and only the centre takes k.
  Axis axis{};
  axis.s[0] = 0, axis.s[1] = low, axis.s[2] = low + centre, axis.s[3] = axis.s[2] + high;
  axis.d[0] = 0, axis.d[1] = low, axis.d[2] = low + centre * k, axis.d[3] = axis.d[2] + high;
  return axis;
}

// Destination lines from (clamped) source lines by the same rule as FitAxis.
void Redestine(Axis& r_axis, float p_k) {
  r_axis.d[0] = r_axis.s[0];
  r_axis.d[1] = r_axis.s[1];
  r_axis.d[2] = r_axis.s[1] + (r_axis.s[2] - r_axis.s[1]) * p_k;
  r_axis.d[3] = r_axis.d[2] + (r_axis.s[3] - r_axis.s[2]);
}

uint32_t ColourWord(uint32_t p_colour, float p_alpha) {
  // An alpha of 0.5 gives 127.5 and so 127. Values outside 0 to 1 end at 0 or 255 instead of
  // spilling into other bytes, and the top byte of p_colour is dropped in favour of this one.
  const float a = std::trunc(p_alpha * 255.0f);
  const uint32_t byte = a >= 256.0f ? 0xFFu : (a < 0.0f ? 0u : uint32_t(a));
  return byte << 24 | (p_colour & 0xFFFFFF);
}

// Maps a point relative to the frame's top-left to the screen: minus the origin, rotated, moved.
struct ScreenPlace {
  // The origin is in drawn pixels and carries the sign of the drawn size, as the points given to
  // Apply do. c and s are read only when rotated is set.
  float x, y, origin_x, origin_y, c, s;
  bool rotated;
  void Apply(float p_px, float p_py, float* out_x, float* out_y) const {
    const float px = p_px - origin_x;
    const float py = p_py - origin_y;
    if (!rotated) {
      *out_x = x + px, *out_y = y + py;
      return;
    }
    *out_x = x + c * px + s * py;
    *out_y = y - s * px + c * py;
  }
};

// The two triangles of a quad given by its corners TL, TR, BR, BL (positions and uvs), in the
// winding the signs ask for.
template <typename Emit>
void EmitQuad(const float p_xy[4][2], const float p_uv[4][2], bool p_same_sign, Emit&& p_emit) {
  // Each mirrored triangle is the same triangle in reverse order. One negative sign flips the quad
  // and with it the winding, which the reversal restores; two negative signs amount to a half turn
  // and need no change.
  static constexpr int kSame[6] = {0, 1, 3, 3, 1, 2};
  static constexpr int kMirrored[6] = {3, 1, 0, 2, 1, 3};
  for (int corner : p_same_sign ? kSame : kMirrored)
    p_emit(p_xy[corner][0], p_xy[corner][1], p_uv[corner][0], p_uv[corner][1]);
}

// The axes are taken by value because their source lines are clamped here; the caller's copies
// stay as fitted.
void DrawDirect(const CSprite& p_sprite, const FrameRegion& p_region, Axis p_x_axis, Axis p_y_axis,
                float p_kx, float p_ky, float p_sx, float p_sy, const ScreenPlace& p_at, uint32_t p_colour) {
  graphics::Graphics& graphics = *graphics::Graphics::Get();
  // Pulls every source line into the cropped image, since outside it the page may hold other
  // pixels. A line is moved only on a side where something was cropped away.
  for (float& s : p_x_axis.s) {
    if (p_region.x_offset > 0 && s < p_region.x_offset) s = p_region.x_offset;
    if (float(p_sprite.width) > p_region.x_offset + p_region.crop_width &&
        s > p_region.x_offset + p_region.crop_width)
      s = p_region.x_offset + p_region.crop_width;
  }
  for (float& s : p_y_axis.s) {
    if (p_region.y_offset > 0 && s < p_region.y_offset) s = p_region.y_offset;
    if (float(p_sprite.height) > p_region.y_offset + p_region.crop_height &&
        s > p_region.y_offset + p_region.crop_height)
      s = p_region.y_offset + p_region.crop_height;
  }
  // Must follow the clamping: with the old destination lines, the shortened source cells would be
  // stretched over the cropped margins.
  Redestine(p_x_axis, p_kx);
  Redestine(p_y_axis, p_ky);
  // 54 is 9 cells of 6 vertices. The loops below skip no cell, even one of zero width, so they
  // fill exactly what is reserved.
  auto* vertex = static_cast<BatchVertex*>(
      graphics.batch.AllocVerts(graphics::kPrimitiveTriangleList, p_region.page->texture, 24, 54));
  const float z = graphics.CurrentDrawDepth();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      float xy[4][2];
      float uv[4][2];
      const int corners[4][2] = {{column, row}, {column + 1, row}, {column + 1, row + 1}, {column, row + 1}};
      for (int i = 0; i < 4; ++i) {
        const int c = corners[i][0];
        const int r = corners[i][1];
        // The sign mirrors about the frame's top-left before the origin is subtracted: at a drawn
        // width of -80 the lines run from 0 to -80.
        p_at.Apply(p_sx * p_x_axis.d[c], p_sy * p_y_axis.d[r], &xy[i][0], &xy[i][1]);
        uv[i][0] = p_region.U(p_x_axis.s[c]);
        uv[i][1] = p_region.V(p_y_axis.s[r]);
      }
      EmitQuad(xy, uv, p_sx == p_sy, [&](float p_x, float p_y, float p_u, float p_v) {
        *vertex++ = {p_u, p_v, p_colour, p_x, p_y, z};
      });
    }
  }
}

// One cell of the tiled grid into the cache: source [s0, s1] x [t0, t1], destination
// [d0, d1] x [e0, e1], filled by p_mode.
void BuildCell(NineSliceCache& r_cache, const FrameRegion& p_region, float p_sx, float p_sy,
               NineSliceTileMode p_mode, const float p_source[4], const float p_destination[4]) {
  const float sw = p_source[2] - p_source[0];
  const float sh = p_source[3] - p_source[1];
  // Also keeps the divisions by sw and sh below from meeting zero.
  if (p_mode == NineSliceTileMode::Hide || sw <= 0 || sh <= 0) return;
  if (p_source[2] < p_region.x_offset || p_source[3] < p_region.y_offset) return;
  // The part of the source cell that the cropped image covers, in source pixels.
  const float clip[4] = {std::max(p_source[0], p_region.x_offset), std::max(p_source[1], p_region.y_offset),
                         std::min(p_source[2], p_region.x_offset + p_region.crop_width),
                         std::min(p_source[3], p_region.y_offset + p_region.crop_height)};
  if (clip[2] <= clip[0] || clip[3] <= clip[1]) return;
  const float dw = p_destination[2] - p_destination[0];
  const float dh = p_destination[3] - p_destination[1];
  // Stores points with their sign applied but before origin, position and rotation, so the cached
  // triangles stay usable while the sprite moves, turns or changes colour.
  auto add_quad = [&](float p_x0, float p_y0, float p_x1, float p_y1, float p_u0, float p_v0, float p_u1,
                      float p_v1) {
    const float xy[4][2] = {{p_sx * p_x0, p_sy * p_y0},
                            {p_sx * p_x1, p_sy * p_y0},
                            {p_sx * p_x1, p_sy * p_y1},
                            {p_sx * p_x0, p_sy * p_y1}};
    const float uv[4][2] = {{p_u0, p_v0}, {p_u1, p_v0}, {p_u1, p_v1}, {p_u0, p_v1}};
    EmitQuad(xy, uv, p_sx == p_sy, [&](float p_x, float p_y, float p_u, float p_v) {
      r_cache.positions.emplace_back(p_x, p_y);
      r_cache.uvs.emplace_back(p_u, p_v);
    });
  };
  if (p_mode == NineSliceTileMode::Stretch) {
    const float fx = sw > 0 ? dw / sw : 0;
    const float fy = sh > 0 ? dh / sh : 0;
    // Cropped margins are scaled with the cell and left empty. A source cell 10 to 40 drawn over
    // 10 to 70 has fx = 2, so an image starting at column 15 starts at 10 + 5 * 2 = 20.
    add_quad(p_destination[0] + (clip[0] - p_source[0]) * fx, p_destination[1] + (clip[1] - p_source[1]) * fy,
             p_destination[2] - (p_source[2] - clip[2]) * fx, p_destination[3] - (p_source[3] - clip[3]) * fy,
             p_region.U(clip[0]), p_region.V(clip[1]), p_region.U(clip[2]), p_region.V(clip[3]));
    return;
  }
  const bool once = p_mode == NineSliceTileMode::Once;
  // Rounded up so that a partial tile closes the cell: 70 pixels of 30-pixel tiles give 3, the
  // last one cut to 10. A cell of no width gives no tiles. Once places a single unscaled tile.
  const int32_t across = once ? 1 : int32_t(std::ceil(dw / sw));
  const int32_t down = once ? 1 : int32_t(std::ceil(dh / sh));
  // The visible part of one tile, in tile coordinates.
  const float part[4] = {clip[0] - p_source[0], clip[1] - p_source[1], clip[2] - p_source[0],
                         clip[3] - p_source[1]};
  for (int32_t j = 0; j < down; ++j) {
    for (int32_t i = 0; i < across; ++i) {
      const bool flip_x = p_mode == NineSliceTileMode::Mirror && (i & 1) != 0;
      const bool flip_y = p_mode == NineSliceTileMode::Mirror && (j & 1) != 0;
      // Mirrors the visible part within its tile: with sw 30, a part from 5 to 30 becomes 0 to 25.
      // The uv swap below turns the image to match.
      float left = flip_x ? sw - part[2] : part[0];
      float right = flip_x ? sw - part[0] : part[2];
      float top = flip_y ? sh - part[3] : part[1];
      float bottom = flip_y ? sh - part[1] : part[3];
      float u0 = p_region.U(clip[0]), u1 = p_region.U(clip[2]);
      float v0 = p_region.V(clip[1]), v1 = p_region.V(clip[3]);
      if (flip_x) std::swap(u0, u1);
      if (flip_y) std::swap(v0, v1);
      const float tile_x = p_destination[0] + float(i) * sw;
      const float tile_y = p_destination[1] + float(j) * sh;
      // Beyond skipping tiles with nothing to show, this ensures that the cuts below keep more
      // than nothing of the tile.
      if (tile_x + left >= p_destination[2] || tile_y + top >= p_destination[3]) continue;
      // A tile past the cell's right or bottom edge is cut there, its uv interpolated.
      if (tile_x + right > p_destination[2]) {
        // For a cell from 10 to 80 and full 30-pixel tiles, the third starts at 70 and would end
        // at 100, so keep is 10 / 30. It needs the uncut right edge, hence right is changed last.
        const float keep = (p_destination[2] - tile_x - left) / (right - left);
        u1 = u0 + (u1 - u0) * keep;
        right = p_destination[2] - tile_x;
      }
      if (tile_y + bottom > p_destination[3]) {
        const float keep = (p_destination[3] - tile_y - top) / (bottom - top);
        v1 = v0 + (v1 - v0) * keep;
        bottom = p_destination[3] - tile_y;
      }
      add_quad(tile_x + left, tile_y + top, tile_x + right, tile_y + bottom, u0, v0, u1, v1);
    }
  }
}

void BuildCache(NineSliceCache& r_cache, const CSprite& p_sprite, const FrameRegion& p_region,
                int32_t p_frame, float p_width, float p_height, const Axis& p_x_axis, const Axis& p_y_axis,
                float p_sx, float p_sy) {
  // The signed sizes are stored, as the cached points already include the mirroring; a change of
  // sign alone must cause a rebuild.
  r_cache.width = p_width;
  r_cache.height = p_height;
  r_cache.frame = p_frame;
  r_cache.sprite_index = p_sprite.index;
  r_cache.dirty = false;
  r_cache.changes = p_sprite.NineSliceChanges();
  // BuildCell only appends, so triangles of the previous build have to go first.
  r_cache.positions.clear();
  r_cache.uvs.clear();
  const auto& modes = p_sprite.NineSlice().tile_modes;
  // Indexed by row, then column. The modes run left, top, right, bottom, centre; corners are fixed
  // to Stretch, which draws them at scale 1 because FitAxis gives them equal source and
  // destination sizes.
  const NineSliceTileMode cell_modes[3][3] = {
      {NineSliceTileMode::Stretch, modes[1], NineSliceTileMode::Stretch},
      {modes[0], modes[4], modes[2]},
      {NineSliceTileMode::Stretch, modes[3], NineSliceTileMode::Stretch}};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const float source[4] = {p_x_axis.s[column], p_y_axis.s[row], p_x_axis.s[column + 1],
                               p_y_axis.s[row + 1]};
      const float destination[4] = {p_x_axis.d[column], p_y_axis.d[row], p_x_axis.d[column + 1],
                                    p_y_axis.d[row + 1]};
      BuildCell(r_cache, p_region, p_sx, p_sy, cell_modes[row][column], source, destination);
    }
  }
}

void DrawCache(const NineSliceCache& p_cache, const FrameRegion& p_region, const ScreenPlace& p_at,
               uint32_t p_colour) {
  graphics::Graphics& graphics = *graphics::Graphics::Get();
  const float z = graphics.CurrentDrawDepth();
  // Rounded down to a multiple of 3 so that no triangle is split between two allocations. An empty
  // cache allocates nothing.
  const size_t run = graphics::kMaxBatchVertices / 3 * 3;
  for (size_t first = 0; first < p_cache.positions.size(); first += run) {
    const size_t count = std::min(run, p_cache.positions.size() - first);
    auto* vertex = static_cast<BatchVertex*>(graphics.batch.AllocVerts(
        graphics::kPrimitiveTriangleList, p_region.page->texture, 24, uint32_t(count)));
    for (size_t i = first; i < first + count; ++i) {
      float x, y;
      p_at.Apply(p_cache.positions[i].first, p_cache.positions[i].second, &x, &y);
      *vertex++ = {p_cache.uvs[i].first, p_cache.uvs[i].second, p_colour, x, y, z};
    }
  }
}

}  // namespace

void DrawNineSlice(const CSprite& p_sprite, int32_t p_frame, float p_x, float p_y, float p_width,
                   float p_height, float p_angle, uint32_t p_colour, float p_alpha, bool p_use_origin) {
  if (p_sprite.kind != SpriteKind::Bitmap || p_sprite.frame_count <= 0) return;
  // Wrapped before use, so that the region and the cache comparison both see the same frame
  // number.
  const int32_t frame = p_sprite.WrapFrame(p_frame);
  FrameRegion region;
  if (!RegionOf(p_sprite, frame, &region)) return;
  const float sx = p_width < 0 ? -1.0f : 1.0f;
  const float sy = p_height < 0 ? -1.0f : 1.0f;
  const float width = std::fabs(p_width);
  const float height = std::fabs(p_height);
  const NineSliceSettings& borders = p_sprite.NineSlice();
  const Axis x_axis = FitAxis(borders.left, borders.right, p_sprite.width, width);
  const Axis y_axis = FitAxis(borders.top, borders.bottom, p_sprite.height, height);
  // Recovers the centre scale from the fitted lines, including the 0 that FitAxis chose for a
  // drawn size too small for the borders. A frame without a centre gives 0 instead of dividing by
  // it.
  const float kx = x_axis.s[2] == x_axis.s[1] ? 0 : (x_axis.d[2] - x_axis.d[1]) / (x_axis.s[2] - x_axis.s[1]);
  const float ky = y_axis.s[2] == y_axis.s[1] ? 0 : (y_axis.d[2] - y_axis.d[1]) / (y_axis.s[2] - y_axis.s[1]);
  ScreenPlace at{p_x, p_y, 0, 0, 1, 0, p_angle != 0};
  if (p_use_origin) {
    // The origin scales with the whole drawn size, not through the slice grid: x_origin 25 on a
    // sprite 50 wide drawn 100 wide is 50. Without p_use_origin, the given position is the frame's
    // top-left.
    at.origin_x = width / float(p_sprite.width) * float(p_sprite.x_origin) * sx;
    at.origin_y = height / float(p_sprite.height) * float(p_sprite.y_origin) * sy;
  }
  if (at.rotated) {
    const float radians = p_angle * kNineSliceDegreesToRadians;
    at.c = std::cos(radians);
    at.s = std::sin(radians);
  }
  const uint32_t colour = ColourWord(p_colour, p_alpha);
  const bool all_stretch =
      std::all_of(borders.tile_modes.begin(), borders.tile_modes.end(),
                  [](NineSliceTileMode p_mode) { return p_mode == NineSliceTileMode::Stretch; });
  // With every mode at Stretch the grid is always 9 quads, so it is computed for each draw and
  // bypasses the cache.
  if (all_stretch) {
    DrawDirect(p_sprite, region, x_axis, y_axis, kx, ky, sx, sy, at, colour);
    return;
  }
  std::vector<NineSliceCache>& caches = NineSliceCaches();
  // Grown before the reference below is taken, since a resize may move the elements. Negative
  // indices share slot 0, where the sprite_index comparison tells them from sprite 0.
  if (caches.size() <= size_t(std::max(p_sprite.index, 0)))
    caches.resize(size_t(std::max(p_sprite.index, 0)) + 1);
  NineSliceCache& cache = caches[size_t(std::max(p_sprite.index, 0))];
  // Position, angle, colour and origin are not compared because DrawCache applies them afresh.
  // Each slot holds one size and frame, so drawing a sprite at two sizes in turn rebuilds it each
  // time.
  if (cache.dirty || cache.width != p_width || cache.height != p_height || cache.frame != frame ||
      cache.sprite_index != p_sprite.index || cache.changes != p_sprite.NineSliceChanges())
    BuildCache(cache, p_sprite, region, frame, p_width, p_height, x_axis, y_axis, sx, sy);
  DrawCache(cache, region, at, colour);
}

// Only marks the slot; the triangles are rebuilt at the sprite's next tiled draw. An index past
// the end has no cached triangles yet and needs nothing.
void InvalidateNineSliceCache(int32_t p_sprite_index) {
  std::vector<NineSliceCache>& caches = NineSliceCaches();
  if (p_sprite_index >= 0 && size_t(p_sprite_index) < caches.size())
    caches[size_t(p_sprite_index)].dirty = true;
}

}  // namespace sprite
