// Drawing texture pages and texture-page entries as textured quads at the current draw depth.
//
// Corners are P0 top-left, P1 top-right, P2 bottom-right, P3 bottom-left. A corner's offset
// (px, py) from the anchor (x, y) is rotated by angle a (radians) to
// (x + cos a px + sin a py, y - sin a px + cos a py); below the routine's threshold the
// rotation is skipped, so unrotated quads need no trigonometry.
#include <algorithm>
#include <cmath>

#include "runner/graphics/Graphics_Host.h"
#include "runner/graphics/Texture_Page.h"

namespace graphics {

namespace {

// In radians. Skipping a turn this small moves a corner 1000 pixels from the anchor by less than
// one pixel, since 1000 * sin 0.001 is just under 1.
constexpr float kThreshold = 0.001f;
// Used by the routines with four corner colours, where a corner 1000 pixels out is then at most
// 0.1 pixel off. EntryDrawTiled also takes it as the least scale it will tile.
constexpr float kFineThreshold = 0.0001f;

// Turns an alpha of 0 to 1 into a byte. The two modes can differ by one step: 0.5 scales to 127.5,
// which truncates to 127 and rounds to 128, so each caller's choice can show in the pixels.
uint32_t AlphaByte(float p_alpha, bool p_round) {
  const float scaled = p_alpha * 255.0f;
  // Unrounded, the conversion of the clamped value truncates it.
  const float value = p_round ? std::nearbyint(scaled) : scaled;
  // The clamp comes before the conversion because a negative or too large float has no defined
  // uint32_t value; an alpha of 2 ends as 255 and one of -1 as 0.
  return uint32_t(std::clamp(value, 0.0f, 255.0f));
}

// Colour word: BGR with the alpha byte on top.
uint32_t PageVertexColour(uint32_t p_colour, uint32_t p_alpha) {
  // The mask drops whatever the caller left in the top byte, which would otherwise mix into the
  // alpha: colour 0xFF102030 with alpha 0x80 gives 0x80102030. p_alpha must not exceed 255, or the
  // shift loses its high bits.
  return (p_colour & 0xFFFFFF) | p_alpha << 24;
}

// The four corner colours of one colour, with the corner ids when the draw state asks for them.
void SameColours(const DrawState& p_draw, uint32_t p_colour, float p_alpha, bool p_round,
                 uint32_t out_colours[4]) {
  const uint32_t word = PageVertexColour(p_colour, AlphaByte(p_alpha, p_round));
  std::fill_n(out_colours, 4, word);
  // The ids go into finished colour words, so this has to follow the fill, which would overwrite
  // them.
  if (p_draw.corner_id) ApplyCornerIds(out_colours);
}

// The same of four colours (top-left, top-right, bottom-right, bottom-left).
void CornerColours(const DrawState& p_draw, const uint32_t p_colours[4], float p_alpha, bool p_round,
                   uint32_t out_colours[4]) {
  const uint32_t alpha = AlphaByte(p_alpha, p_round);
  for (int i = 0; i < 4; ++i) out_colours[i] = PageVertexColour(p_colours[i], alpha);
  if (p_draw.corner_id) ApplyCornerIds(out_colours);
}

// Edges of an axis-aligned rectangle: positions, or texture coordinates.
struct Edges {
  float left, top, right, bottom;
};

// An unrotated quad of one colour and alpha (rounded down): straight into the batch, or through
// the corner colours when the draw state numbers the corners.
inline void DrawUnrotated(Graphics& p_graphics, GPUTexture* p_texture, const Edges& p_at, const Edges& p_uv,
                          uint32_t p_colour, float p_alpha) {
  // AddTexturedRect takes a single colour word, so corners that must carry different ids need the
  // quad call with four.
  if (p_graphics.draw.corner_id) {
    const float corners[8] = {p_at.left,  p_at.top,    p_at.right, p_at.top,
                              p_at.right, p_at.bottom, p_at.left,  p_at.bottom};
    uint32_t colours[4];
    SameColours(p_graphics.draw, p_colour, p_alpha, false, colours);
    p_graphics.AddTexturedQuad(p_texture, corners, p_uv.left, p_uv.top, p_uv.right, p_uv.bottom, colours);
    return;
  }
  p_graphics.AddTexturedRect(p_texture, p_at.left, p_at.top, p_at.right, p_at.bottom, p_uv.left, p_uv.top,
                             p_uv.right, p_uv.bottom, PageVertexColour(p_colour, AlphaByte(p_alpha, false)));
}

// The entry's region on its page as texture coordinates.
Edges EntryTexels(const TPageEntry& p_entry, const TexturePage& p_page) {
  return {float(p_entry.x) * p_page.texel_width, float(p_entry.y) * p_page.texel_height,
          float(p_entry.x + p_entry.width) * p_page.texel_width,
          float(p_entry.y + p_entry.height) * p_page.texel_height};
}

}  // namespace

// p_offsets: (px, py) of P0..P3 relative to the anchor.
void TexturePageTable::Quad(TexturePage& p_page, const float p_offsets[8], float p_x, float p_y,
                            float p_angle, float p_threshold, float p_u0, float p_v0, float p_u1, float p_v1,
                            const uint32_t p_colours[4]) {
  float corners[8];
  if (std::fabs(p_angle) < p_threshold) {
    for (int i = 0; i < 4; ++i) {
      corners[2 * i] = p_x + p_offsets[2 * i];
      corners[2 * i + 1] = p_y + p_offsets[2 * i + 1];
    }
  } else {
    const float c = std::cos(p_angle);
    const float s = std::sin(p_angle);
    for (int i = 0; i < 4; ++i) {
      const float px = p_offsets[2 * i];
      const float py = p_offsets[2 * i + 1];
      // With y growing downwards a positive angle turns counter-clockwise: at a quarter turn the
      // offset (10, 0) becomes (0, -10), straight above the anchor.
      corners[2 * i] = p_x + c * px + s * py;
      corners[2 * i + 1] = p_y - s * px + c * py;
    }
  }
  m_graphics.AddTexturedQuad(p_page.texture, corners, p_u0, p_v0, p_u1, p_v1, p_colours);
}

namespace {

// The rectangle (left, top) to (right, bottom) as the four corner offsets.
void Rect(float p_left, float p_top, float p_right, float p_bottom, float out_offsets[8]) {
  const float offsets[8] = {p_left, p_top, p_right, p_top, p_right, p_bottom, p_left, p_bottom};
  std::copy_n(offsets, 8, out_offsets);
}

}  // namespace

// Draws a whole page with its origin pixel on (p_x, p_y), turned about that point. A page 64 wide
// with origin 32 and scale 2 gets offsets -64 to 64, so the anchor sits in the middle.
bool TexturePageTable::Draw(int32_t p_page, float p_x_origin, float p_y_origin, float p_x, float p_y,
                            float p_x_scale, float p_y_scale, float p_angle, uint32_t p_colour,
                            float p_alpha) {
  // Find's result is dereferenced without a test on the next line, so this check has to come
  // first.
  if (!EnsureLoaded(p_page)) return false;
  TexturePage& page = *Find(p_page);
  // A page without a size is treated as 8 by 8, and 0.125 is 1/8, so its texture coordinates run
  // from 0 to 1. The change is kept in the page, where later calls see it.
  if (page.width == 0 || page.height == 0) {
    page.width = page.height = page.texture_width = page.texture_height = 8;
    page.texel_width = page.texel_height = 0.125f;
  }
  const float left = -p_x_scale * p_x_origin;
  const float top = -p_y_scale * p_y_origin;
  float offsets[8];
  Rect(left, top, float(page.width) * p_x_scale + left, float(page.height) * p_y_scale + top, offsets);
  uint32_t colours[4];
  SameColours(m_graphics.draw, p_colour, p_alpha, false, colours);
  // The far coordinates come from the page size, not a fixed 1: a page 100 wide with texel_width
  // 1/128 ends at u 0.78125, leaving out the rest of the texture.
  Quad(page, offsets, p_x, p_y, p_angle, kThreshold, 0, 0, float(page.width) * page.texel_width,
       float(page.height) * page.texel_height, colours);
  return true;
}

// Draws a rectangle of the page, given in page pixels, with its top-left corner on the anchor;
// rotation is about that corner. The rectangle is not clipped to the page, so one that reaches
// past the edge yields texture coordinates past it too.
bool TexturePageTable::DrawPart(int32_t p_page, float p_left, float p_top, float p_width, float p_height,
                                float p_x, float p_y, float p_x_scale, float p_y_scale, float p_angle,
                                uint32_t p_colour, float p_alpha) {
  if (!EnsureLoaded(p_page)) return false;
  TexturePage& page = *Find(p_page);
  float offsets[8];
  Rect(0, 0, p_width * p_x_scale, p_height * p_y_scale, offsets);
  uint32_t colours[4];
  SameColours(m_graphics.draw, p_colour, p_alpha, false, colours);
  Quad(page, offsets, p_x, p_y, p_angle, kThreshold, p_left * page.texel_width, p_top * page.texel_height,
       (p_left + p_width) * page.texel_width, (p_top + p_height) * page.texel_height, colours);
  return true;
}

bool TexturePageTable::DrawGeneral(int32_t p_page, float p_left, float p_top, float p_width, float p_height,
                                   float p_x, float p_y, float p_x_scale, float p_y_scale, float p_angle,
                                   const uint32_t p_colours[4], float p_alpha) {
  if (!EnsureLoaded(p_page)) return false;
  TexturePage& page = *Find(p_page);
  float offsets[8];
  Rect(0, 0, p_width * p_x_scale, p_height * p_y_scale, offsets);
  uint32_t colours[4];
  CornerColours(m_graphics.draw, p_colours, p_alpha, false, colours);
  Quad(page, offsets, p_x, p_y, p_angle, kFineThreshold, p_left * page.texel_width, p_top * page.texel_height,
       (p_left + p_width) * page.texel_width, (p_top + p_height) * page.texel_height, colours);
  return true;
}

// Draws the page unscaled in white with its top-left corner on the anchor; the constant angle 0
// makes Quad take its path without trigonometry.
bool TexturePageTable::DrawAt(int32_t p_page, float p_x, float p_y, float p_alpha) {
  if (!EnsureLoaded(p_page)) return false;
  TexturePage& page = *Find(p_page);
  float offsets[8];
  Rect(0, 0, float(page.width), float(page.height), offsets);
  uint32_t colours[4];
  SameColours(m_graphics.draw, 0xFFFFFF, p_alpha, false, colours);
  Quad(page, offsets, p_x, p_y, 0, kThreshold, 0, 0, float(page.width) * page.texel_width,
       float(page.height) * page.texel_height, colours);
  return true;
}

namespace {

// The first tile's start: the rounded position moved back by whole pitches to at most the
// area's start (remainder with the sign of the position).
// The first tile at p_pitch from p_position that reaches p_area_start. Counted in doubles and
// skipped to at once: stepping a float by whole pixels stops moving past 2^24.
double FirstTile(float p_position, int32_t p_pitch, float p_area_start, bool p_tiling) {
  double start = std::round(double(p_position));
  if (!p_tiling) return start;
  const double pitch = p_pitch;
  // fmod keeps the sign of start, so either sign ends above -pitch and at most at 0. With pitch
  // 32, position 70 leaves 6 and becomes -26, while position -10 stays -10.
  const double r = std::fmod(start, pitch);
  start = r > 0 ? r - pitch : r;
  // Whole pitches are skipped in one step, stopping one short so that the tile still reaches the
  // area. With start -26, pitch 32 and area start 100, ceil(126 / 32) - 1 is 3 and the start
  // becomes 70; that tile ends at 102.
  if (p_area_start > start + pitch) start += (std::ceil((p_area_start - start) / pitch) - 1) * pitch;
  return start;
}

}  // namespace

// Repeats the page over an area at whole-pixel pitches. The quads themselves keep the exact scaled
// size: a page 33 wide at scale 0.5 is drawn 16.5 wide every 16 pixels.
bool TexturePageTable::DrawTiled(int32_t p_page, float p_x_origin, float p_y_origin, float p_x, float p_y,
                                 float p_x_scale, float p_y_scale, bool p_tile_x, bool p_tile_y,
                                 float p_area_left, float p_area_top, float p_area_width, float p_area_height,
                                 uint32_t p_colour, float p_alpha) {
  if (!EnsureLoaded(p_page)) return false;
  TexturePage& page = *Find(p_page);
  // A script's scale may be anything: tiles past the integer range, or NaN, truncate as reals do.
  const int32_t tile_width = script::TruncateToInt32(double(float(page.width) * p_x_scale));
  const int32_t tile_height = script::TruncateToInt32(double(float(page.height) * p_y_scale));
  // A pitch of zero would make FirstTile divide by zero and the walk stand still, and a negative
  // one would walk away from the area's end. Returning true reports a page that loaded but had
  // nothing to draw.
  if (tile_width <= 0 || tile_height <= 0) return true;
  const double first_x = FirstTile(p_x, tile_width, p_area_left, p_tile_x);
  const double first_y = FirstTile(p_y, tile_height, p_area_top, p_tile_y);
  uint32_t colours[4];
  SameColours(m_graphics.draw, p_colour, p_alpha, true, colours);
  float offsets[8];
  // The origin goes into the corner offsets only, so tile positions count from the anchor and each
  // quad is shifted by the same amount.
  const float left = -p_x_scale * p_x_origin;
  const float top = -p_y_scale * p_y_origin;
  Rect(left, top, float(page.width) * p_x_scale + left, float(page.height) * p_y_scale + top, offsets);
  const float u1 = float(page.width) * page.texel_width;
  const float v1 = float(page.height) * page.texel_height;
  // Rows and columns counted, their places computed: the walk ends wherever the area lies.
  const double area_bottom = double(p_area_top) + p_area_height;
  const double area_right = double(p_area_left) + p_area_width;
  for (int64_t row = 0;; ++row) {
    const double y = first_y + double(row) * tile_height;
    // The negated test also ends the walk when the limit or the position is NaN.
    if (!(y < area_bottom)) break;
    for (int64_t column = 0;; ++column) {
      const double x = first_x + double(column) * tile_width;
      if (!(x < area_right)) break;
      Quad(page, offsets, float(x), float(y), 0, kThreshold, 0, 0, u1, v1, colours);
      // An axis that does not tile leaves after one step, but its single tile has still been
      // tested against the far edge.
      if (!p_tile_x) break;
    }
    if (!p_tile_y) break;
  }
  return true;
}

// ---- Texture-page entries ------------------------------------------------------------------

bool TexturePageTable::EntryDraw(TPageEntry* p_entry, float p_x_origin, float p_y_origin, float p_x,
                                 float p_y, float p_x_scale, float p_y_scale, float p_angle,
                                 uint32_t p_colour, float p_alpha) {
  if (p_entry == nullptr) return false;
  TexturePage* page = Get(p_entry->texture_page);
  if (page == nullptr) return false;
  // A zero crop size becomes 1 in the entry itself, so the quad has an area and later users of the
  // entry find the 1 too.
  if (p_entry->crop_width == 0) p_entry->crop_width = 1;
  if (p_entry->crop_height == 0) p_entry->crop_height = 1;
  // The origin counts from the untrimmed image, and the cropped region starts x_offset into it.
  // With x_offset 4, origin 10 and scale 2 the left edge is -12, and a crop_width of 20 puts the
  // right edge at 28.
  const float left = (float(p_entry->x_offset) - p_x_origin) * p_x_scale;
  const float top = (float(p_entry->y_offset) - p_y_origin) * p_y_scale;
  const float right = left + float(p_entry->crop_width) * p_x_scale;
  const float bottom = top + float(p_entry->crop_height) * p_y_scale;
  // The quad is sized by the crop size while the texture region is sized by the entry's width and
  // height; where the two differ, the texture is stretched to fit.
  const Edges texels = EntryTexels(*p_entry, *page);
  if (std::fabs(p_angle) < kThreshold) {
    DrawUnrotated(m_graphics, page->texture, {p_x + left, p_y + top, p_x + right, p_y + bottom}, texels,
                  p_colour, p_alpha);
    return true;
  }
  float offsets[8];
  Rect(left, top, right, bottom, offsets);
  uint32_t colours[4];
  SameColours(m_graphics.draw, p_colour, p_alpha, false, colours);
  Quad(*page, offsets, p_x, p_y, p_angle, kThreshold, texels.left, texels.top, texels.right, texels.bottom,
       colours);
  return true;
}

namespace {

// The part (left, top, width, height) of an entry's untrimmed image clipped to its cropped
// region: the anchor moves by the clipped amount (rotated), and left and top become offsets
// into the region.
struct ClippedPart {
  float left, top, width, height, x, y;
};

// Clips at the left and top only. Width and height may come out negative, and the far edges and an
// empty rest are left to the callers.
ClippedPart ClipPart(const TPageEntry& p_entry, float p_left, float p_top, float p_width, float p_height,
                     float p_x, float p_y, float p_x_scale, float p_y_scale, float p_angle) {
  ClippedPart part{p_left, p_top, p_width, p_height, p_x, p_y};
  const float c = std::cos(p_angle);
  const float s = std::sin(p_angle);
  // With x_offset 5, left 0, width 20, scale 2 and no rotation, d is 5: the anchor moves 10 right,
  // 15 pixels remain and left restarts at 0. A left of 8 is only rebased, to 3.
  if (p_left < float(p_entry.x_offset)) {
    const float d = float(p_entry.x_offset) - p_left;
    part.x += d * c * p_x_scale;
    part.y -= d * s * p_y_scale;
    part.width -= d;
    part.left = 0;
  } else {
    part.left = p_left - float(p_entry.x_offset);
  }
  if (p_top < float(p_entry.y_offset)) {
    const float d = float(p_entry.y_offset) - p_top;
    part.x += d * s * p_x_scale;
    part.y += d * c * p_y_scale;
    part.height -= d;
    part.top = 0;
  } else {
    part.top = p_top - float(p_entry.y_offset);
  }
  return part;
}

}  // namespace

bool TexturePageTable::EntryDrawPart(TPageEntry* p_entry, float p_left, float p_top, float p_width,
                                     float p_height, float p_x, float p_y, float p_x_scale, float p_y_scale,
                                     float p_angle, uint32_t p_colour, float p_alpha) {
  if (p_entry == nullptr) return false;
  TexturePage* page = Get(p_entry->texture_page);
  if (page == nullptr) return false;
  ClippedPart part =
      ClipPart(*p_entry, p_left, p_top, p_width, p_height, p_x, p_y, p_x_scale, p_y_scale, p_angle);
  // part.left is already relative to the cropped region, so what remains to the region's right
  // edge is the limit: crop_width 30, left 10 and width 40 leave 20.
  part.width = std::min(part.width, float(p_entry->crop_width) - part.left);
  part.height = std::min(part.height, float(p_entry->crop_height) - part.top);
  // A part lying wholly in the trimmed margin shows nothing, which counts as success.
  if (part.width <= 0 || part.height <= 0) return true;
  // Cropped pixels are converted to page texels, as the entry may be stored at another size. A
  // crop_width of 32 stored 16 wide gives 0.5, so a part starting 10 pixels in starts 5 texels in.
  const float sx = p_entry->crop_width != 0 ? float(p_entry->width) / float(p_entry->crop_width) : 1.0f;
  const float sy = p_entry->crop_height != 0 ? float(p_entry->height) / float(p_entry->crop_height) : 1.0f;
  const float u0 = float(p_entry->x) + part.left * sx;
  const float v0 = float(p_entry->y) + part.top * sy;
  float offsets[8];
  Rect(0, 0, part.width * p_x_scale, part.height * p_y_scale, offsets);
  uint32_t colours[4];
  SameColours(m_graphics.draw, p_colour, p_alpha, false, colours);
  Quad(*page, offsets, part.x, part.y, p_angle, kThreshold, u0 * page->texel_width, v0 * page->texel_height,
       (u0 + part.width * sx) * page->texel_width, (v0 + part.height * sy) * page->texel_height, colours);
  return true;
}

bool TexturePageTable::EntryDrawGeneral(TPageEntry* p_entry, float p_left, float p_top, float p_width,
                                        float p_height, float p_x, float p_y, float p_x_scale,
                                        float p_y_scale, float p_angle, const uint32_t p_colours[4],
                                        float p_alpha) {
  if (p_entry == nullptr) return false;
  TexturePage* page = Get(p_entry->texture_page);
  if (page == nullptr) return false;
  ClippedPart part =
      ClipPart(*p_entry, p_left, p_top, p_width, p_height, p_x, p_y, p_x_scale, p_y_scale, p_angle);
  part.width = std::min(float(p_entry->crop_width), part.width);
  part.height = std::min(float(p_entry->crop_height), part.height);
  if (part.width <= 0 || part.height <= 0) return true;
  const float u0 = float(p_entry->x) + part.left;
  const float v0 = float(p_entry->y) + part.top;
  float offsets[8];
  Rect(0, 0, part.width * p_x_scale, part.height * p_y_scale, offsets);
  uint32_t colours[4];
  // EntryDrawPart truncates the alpha; here it is rounded, so the same alpha can differ by one
  // between the two.
  CornerColours(m_graphics.draw, p_colours, p_alpha, true, colours);
  Quad(*page, offsets, part.x, part.y, p_angle, kFineThreshold, u0 * page->texel_width,
       v0 * page->texel_height, (u0 + part.width) * page->texel_width,
       (v0 + part.height) * page->texel_height, colours);
  return true;
}

// Stretches the entry's region over four free points, taken as final positions in the order P0 to
// P3. No anchor, scale or crop offset is applied, so the points have to include them.
bool TexturePageTable::EntryDrawPos(TPageEntry* p_entry, const float p_points[8], uint32_t p_colour,
                                    float p_alpha) {
  if (p_entry == nullptr) return false;
  TexturePage* page = Get(p_entry->texture_page);
  if (page == nullptr) return false;
  uint32_t colours[4];
  SameColours(m_graphics.draw, p_colour, p_alpha, false, colours);
  m_graphics.AddTexturedQuad(page->texture, p_points, float(p_entry->x) * page->texel_width,
                             float(p_entry->y) * page->texel_height,
                             float(p_entry->x + p_entry->width) * page->texel_width,
                             float(p_entry->y + p_entry->height) * page->texel_height, colours);
  return true;
}

// Gives the unscaled quad relative to an anchor, for a caller that places it itself, as
// EntryDrawAt does. On a null result out_quad is left unwritten.
TexturePage* TexturePageTable::EntryQuadAt(TPageEntry* p_entry, EntryQuad* out_quad) {
  if (p_entry == nullptr) return nullptr;
  TexturePage* page = Get(p_entry->texture_page);
  if (page == nullptr) return nullptr;
  if (p_entry->crop_width == 0) p_entry->crop_width = 1;
  if (p_entry->crop_height == 0) p_entry->crop_height = 1;
  const Edges texels = EntryTexels(*p_entry, *page);
  *out_quad = {.texture = page->texture,
               .left = float(p_entry->x_offset),
               .top = float(p_entry->y_offset),
               .right = float(p_entry->x_offset + p_entry->crop_width),
               .bottom = float(p_entry->y_offset + p_entry->crop_height),
               .u0 = texels.left,
               .v0 = texels.top,
               .u1 = texels.right,
               .v1 = texels.bottom};
  return page;
}

// Matches the colour word EntryDrawAt uses when corners are not numbered: an alpha of 0.5 gives
// 0x7FFFFFFF.
uint32_t TexturePageTable::PlainColourWord(float p_alpha) {
  return PageVertexColour(0xFFFFFF, AlphaByte(p_alpha, false));
}

bool TexturePageTable::EntryDrawAt(TPageEntry* p_entry, float p_x, float p_y, float p_alpha) {
  EntryQuad quad;
  if (EntryQuadAt(p_entry, &quad) == nullptr) return false;
  // Each corner is the anchor moved by an edge of the cropped region.
  const Edges at{p_x + quad.left, p_y + quad.top, p_x + quad.right, p_y + quad.bottom};
  DrawUnrotated(m_graphics, quad.texture, at, {quad.u0, quad.v0, quad.u1, quad.v1}, 0xFFFFFF, p_alpha);
  return true;
}

bool TexturePageTable::EntryDrawTiled(TPageEntry* p_entry, float p_x_origin, float p_y_origin, float p_x,
                                      float p_y, float p_x_scale, float p_y_scale, bool p_tile_x,
                                      bool p_tile_y, const float p_view[4], uint32_t p_colour,
                                      float p_alpha) {
  // Scales this near zero would shrink the pitch until the tile count explodes, so they are
  // refused.
  if (p_entry == nullptr || std::fabs(p_x_scale) < kFineThreshold || std::fabs(p_y_scale) < kFineThreshold)
    return false;
  TexturePage* page = Get(p_entry->texture_page);
  if (page == nullptr) return false;
  // Tiles cannot cover a view seen in perspective: the entry is drawn once instead.
  if (m_graphics.room.Get().ActiveCameraPerspective() || (!p_tile_x && !p_tile_y))
    return EntryDraw(p_entry, p_x_origin, p_y_origin, p_x, p_y, p_x_scale, p_y_scale, 0, p_colour, p_alpha);
  // The pitch is the full untrimmed size, so the trimmed margins reappear as gaps between tiles.
  // fabs keeps it positive for a mirrored scale.
  const float pitch_x = float(p_entry->full_width) * std::fabs(p_x_scale);
  const float pitch_y = float(p_entry->full_height) * std::fabs(p_y_scale);
  if (pitch_x <= 0 || pitch_y <= 0) return true;
  float x = p_x;
  float y = p_y;
  // An axis that does not tile keeps these values: one pitch of span, hence one tile, at the given
  // position.
  float span_x = pitch_x;
  float span_y = pitch_y;
  if (p_tile_x) {
    // p_view holds left, top, right and bottom. A view from 0 to 640 with pitch 64 needs 10 tiles,
    // and 2 more make up for the start below, which can lie nearly two pitches left of the view;
    // the span is 768.
    span_x = (std::floor((p_view[2] - p_view[0] + pitch_x - 1) / pitch_x) + 2) * pitch_x;
    // Taken relative to the view, yet still in step with p_x as the view moves. With that view,
    // p_x 100 gives 36 - 64 = -28; p_x -10 gives -74, and 12 tiles from there reach 694.
    x = std::fmod(p_x - p_view[0], pitch_x) + p_view[0] - pitch_x;
  }
  if (p_tile_y) {
    span_y = (std::floor((p_view[3] - p_view[1] + pitch_y - 1) / pitch_y) + 2) * pitch_y;
    y = std::fmod(p_y - p_view[1], pitch_y) + p_view[1] - pitch_y;
  }
  const auto columns = int32_t(span_x / pitch_x);
  const auto rows = int32_t(span_y / pitch_y);
  uint32_t colours[4];
  SameColours(m_graphics.draw, p_colour, p_alpha, false, colours);
  float offsets[8];
  Rect(0, 0, float(p_entry->crop_width) * p_x_scale, float(p_entry->crop_height) * p_y_scale, offsets);
  const float u0 = float(p_entry->x) * page->texel_width;
  const float v0 = float(p_entry->y) * page->texel_height;
  const float u1 = float(p_entry->x + p_entry->width) * page->texel_width;
  const float v1 = float(p_entry->y + p_entry->height) * page->texel_height;
  for (int32_t row = 0; row < rows; ++row) {
    // Each row is placed by multiplication from the first, so rounding does not build up from row
    // to row.
    const float tile_y = y + float(p_entry->y_offset) * std::fabs(p_y_scale) + float(row) * pitch_y;
    for (int32_t column = 0; column < columns; ++column) {
      const float tile_x = x + float(p_entry->x_offset) * std::fabs(p_x_scale) + float(column) * pitch_x;
      Quad(*page, offsets, tile_x, tile_y, 0, kThreshold, u0, v0, u1, v1, colours);
    }
  }
  return true;
}

}  // namespace graphics
