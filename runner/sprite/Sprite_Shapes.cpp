// Frame masks by shape and the convex outline of a frame.
#include "runner/sprite/Sprite_Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runner/graphics/Graphics_Host.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Math.h"

namespace sprite {

namespace {

// Turns a sprite frame into a packed collision mask or a convex outline of its opaque pixels.
// Masks hold one bit per box position, counted from the box's top-left, with the leftmost of eight
// in a byte's high bit. The caller supplies the mask storage and, for pixel shapes, a bitmap,
// which comes from the sprite's kept bitmaps or is read back from its texture page. A frame that
// cannot be read yields an empty bitmap, and a mask made from that has no bits of its own. The
// sprite passed in is never modified.
void SetBit(std::span<uint8_t> p_mask, int32_t p_stride, int64_t p_column, int64_t p_row) {
  if (p_column < 0 || p_row < 0) return;
  // With a stride of 2, column 10 of row 3 is byte 3 * 2 + 1 = 7, bit 0x80 >> 2 = 0x20. Only the
  // end of the whole mask is checked, so the column must lie below p_stride * 8 to stay in its own
  // row.
  const size_t at = size_t(p_row) * size_t(p_stride) + size_t(p_column >> 3);
  if (at < p_mask.size()) p_mask[at] |= uint8_t(0x80u >> (p_column & 7));
}

// The pixels of the box whose alpha byte, compared as p & 0xFF000000, exceeds p_tolerance. Box
// pixels off the frame stay clear: a column past its edge would read the next or previous row.
void FillPrecise(const CSprite& p_sprite, std::span<uint8_t> p_mask, const graphics::CBitmap32& p_bitmap,
                 uint32_t p_tolerance) {
  // The tolerance is on the scale of alpha in the top byte: 0 keeps every pixel that is not fully
  // transparent, 0x80000000 keeps alpha 0x81 and up.
  const std::vector<uint32_t>& pixels = p_bitmap.GetPixels();
  const int32_t stride = p_sprite.MaskStride();
  const int64_t left = detail::Trunc(p_sprite.bbox_left);
  const int64_t top = detail::Trunc(p_sprite.bbox_top);
  const int64_t width = p_sprite.width;
  for (int32_t row = 0; row < p_sprite.MaskRows(); ++row) {
    const int64_t y = row + top;
    if (y < 0 || y >= p_sprite.height) continue;
    for (int32_t byte = 0; byte < stride; ++byte) {
      for (int32_t bit = 0; bit < 8; ++bit) {
        // With bbox_left 5.7 the box starts at column 5, so bit 2 of byte 1 stands for x = 5 + 8 +
        // 2 = 15. All eight bits of a byte are tested, with no check against bbox_right.
        const int64_t x = left + 8 * int64_t(byte) + bit;
        // Rows are stepped by the sprite's width, so the bitmap must be that wide for its rows to
        // line up; the size check below stops reads past a shorter one.
        const int64_t at = x + y * width;
        if (x >= 0 && x < width && size_t(at) < pixels.size() &&
            (pixels[size_t(at)] & 0xFF000000u) > p_tolerance)
          p_mask[size_t(row) * size_t(stride) + size_t(byte)] |= uint8_t(0x80u >> bit);
      }
    }
  }
}

// The ellipse or diamond inscribed in the box, tested at integer pixel positions.
void FillInscribed(const CSprite& p_sprite, std::span<uint8_t> p_mask, bool p_ellipse) {
  const float cx = (p_sprite.bbox_right + p_sprite.bbox_left) * 0.5f;
  // The half pixel lets the box's edge pixels pass the strict test below. For a box from 0 to 4,
  // cx is 2 and rx 2.5, so column 0 gives u = -0.8; without it u would be -1 and the edge would
  // stay empty.
  const float rx = cx - p_sprite.bbox_left + 0.5f;
  const float cy = (p_sprite.bbox_bottom + p_sprite.bbox_top) * 0.5f;
  const float ry = cy - p_sprite.bbox_top + 0.5f;
  // Written as a negation so that a NaN radius returns too, along with an inverted box.
  if (!(rx > 0) || !(ry > 0)) return;
  const int32_t stride = p_sprite.MaskStride();
  for (int64_t i = detail::Trunc(p_sprite.bbox_top); i <= detail::Trunc(p_sprite.bbox_bottom); ++i) {
    for (int64_t j = detail::Trunc(p_sprite.bbox_left); j <= detail::Trunc(p_sprite.bbox_right); ++j) {
      const float u = (float(j) - cx) / rx;
      const float v = (float(i) - cy) / ry;
      const bool inside = p_ellipse ? u * u + v * v < 1 : std::fabs(u) + std::fabs(v) < 1;
      if (inside)
        SetBit(p_mask, stride, detail::Trunc(float(j) - p_sprite.bbox_left),
               detail::Trunc(float(i) - p_sprite.bbox_top));
    }
  }
}

// Squared lengths order edges just as real lengths do, so no square root is needed.
float DistanceSquared(const HullPoint& p_a, const HullPoint& p_b) {
  return (p_b.x - p_a.x) * (p_b.x - p_a.x) + (p_b.y - p_a.y) * (p_b.y - p_a.y);
}

// Merges the shortest edge into its mid-point until p_max points remain.
void Simplify(std::vector<HullPoint>& r_hull, size_t p_max) {
  while (r_hull.size() > p_max) {
    size_t shortest = 0;
    float length = DistanceSquared(r_hull[0], r_hull[1 % r_hull.size()]);
    for (size_t i = 1; i < r_hull.size(); ++i) {
      const float edge = DistanceSquared(r_hull[i], r_hull[(i + 1) % r_hull.size()]);
      // Of equally short edges the first is merged.
      if (edge < length) length = edge, shortest = i;
    }
    const size_t next = (shortest + 1) % r_hull.size();
    // The mid-point is stored before the erase, which shifts the indices when the edge wraps from
    // the last point to the first. Edge (10,0)-(10,1) becomes the single point (10,0.5).
    // Mid-points lie on the old outline, so the result never reaches beyond it but can leave
    // opaque pixels outside.
    r_hull[shortest] = {(r_hull[shortest].x + r_hull[next].x) * 0.5f,
                        (r_hull[shortest].y + r_hull[next].y) * 0.5f};
    r_hull.erase(r_hull.begin() + std::ptrdiff_t(next));
  }
}

}  // namespace

void FillFrameMask(const CSprite& p_sprite, std::span<const uint8_t> p_other, std::span<uint8_t> p_mask,
                   const graphics::CBitmap32* p_bitmap, MaskShape p_shape, uint32_t p_tolerance) {
  // The mask is cleared before p_other is merged in, so p_other must not view the same memory: a
  // caller gathering several frames into one mask passes a copy of what it has so far.
  std::fill(p_mask.begin(), p_mask.end(), uint8_t(0));
  switch (p_shape) {
    case MaskShape::Precise:
      if (p_bitmap && p_bitmap->IsValid()) FillPrecise(p_sprite, p_mask, *p_bitmap, p_tolerance);
      break;
    case MaskShape::Ellipse:
    case MaskShape::Diamond:
      FillInscribed(p_sprite, p_mask, p_shape == MaskShape::Ellipse);
      break;
    // A rectangle sets no bits of its own; only those of p_other come through.
    case MaskShape::Rectangle:
      break;
  }
  for (size_t i = 0; i < p_mask.size() && i < p_other.size(); ++i) p_mask[i] |= p_other[i];
}

// The pointer leads into the sprite's own vector, so it is good only until bitmaps changes.
const graphics::CBitmap32* KeptFrameBitmap(const CSprite& p_sprite, int32_t p_frame) {
  if (p_sprite.kind != SpriteKind::Bitmap || p_frame < 0 || p_frame >= p_sprite.frame_count ||
      size_t(p_frame) >= p_sprite.bitmaps.size() || !p_sprite.bitmaps[size_t(p_frame)].IsValid())
    return nullptr;
  return &p_sprite.bitmaps[size_t(p_frame)];
}

// Rebuilds the frame at its crop scale, with transparent pixels around the part the page holds.
// Every failure gives an invalid bitmap, which callers must check for.
graphics::CBitmap32 GenerateBitmapDataForFrame(const CSprite& p_sprite, int32_t p_frame) {
  // A sprite that keeps its pixels needs no read-back.
  if (const graphics::CBitmap32* kept = KeptFrameBitmap(p_sprite, p_frame)) return *kept;
  graphics::Graphics* graphics = graphics::Graphics::Get();
  if (!graphics || p_sprite.kind != SpriteKind::Bitmap || p_frame < 0 || p_frame >= p_sprite.frame_count ||
      size_t(p_frame) >= p_sprite.frames.size() || !p_sprite.frames[size_t(p_frame)])
    return {};
  const graphics::TPageEntry& e = *p_sprite.frames[size_t(p_frame)];
  graphics::TexturePage* page = graphics->texture_pages.Get(e.texture_page, {.synchronous = true});
  if (!page || !page->Ready()) return {};
  // The copying below assumes four bytes per pixel.
  if (page->texture->format != graphics::kFormatRgba8) {
    script::ReportRuntimeError("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                               graphics::SurfaceFormatName(page->texture->format), "surface_rgba8unorm");
    return {};
  }
  // Positive sizes keep the divisions below defined and the clamp ranges valid.
  if (e.width <= 0 || e.height <= 0 || e.crop_width <= 0 || e.crop_height <= 0) return {};
  // An entry 50 wide on the page with crop_width 100 and full_width 60 gives sx = 2: the frame is
  // 120 wide, and an x_offset of 5 puts the image at column 10.
  const float sx = float(e.crop_width) / float(e.width);
  const float sy = float(e.crop_height) / float(e.height);
  // Never smaller than the crop, so the upper bound of the clamp for dx cannot go negative.
  const int32_t width = std::max<int32_t>(e.crop_width, int32_t(float(e.full_width) * sx));
  const int32_t height = std::max<int32_t>(e.crop_height, int32_t(float(e.full_height) * sy));
  // The sizes come from the entry (game data): no larger than the largest decoded image.
  if (!graphics::CheckImageSize(width, height).empty()) return {};
  const float ox = float(e.x_offset) * sx;
  const float oy = float(e.y_offset) * sy;
  // The image stays inside the frame whatever offset the entry gives (the entry is game data).
  const int32_t dx = std::clamp(int32_t(ox), 0, width - e.crop_width);
  const int32_t dy = std::clamp(int32_t(oy), 0, height - e.crop_height);
  // A frame the page holds 1:1 is read straight into its place, rows a frame's width apart.
  if (e.crop_width == e.width && e.crop_height == e.height) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    auto* place = reinterpret_cast<uint8_t*>(pixels.data() + size_t(dy) * size_t(width) + size_t(dx));
    if (!graphics->ReadTextureRectInto(page->texture, e.x, e.y, e.width, e.height, place, size_t(width) * 4))
      return {};
    return graphics::CBitmap32::FromPixels(std::move(pixels), width, height);
  }
  const std::vector<uint8_t> bytes = graphics->ReadTextureRect(page->texture, e.x, e.y, e.width, e.height);
  // A short read would send the copy loop past the end of the bytes.
  if (bytes.size() < size_t(e.width) * size_t(e.height) * 4) return {};
  std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
  // Nearest source pixel of each destination pixel.
  const float step_x = sx > 0 ? 1.0f / sx : 1.0f;
  const float step_y = sy > 0 ? 1.0f / sy : 1.0f;
  // Sampling starts at the fraction lost when the offset was truncated: an offset of 2.5 starts at
  // 0.5.
  float source_y = oy - float(int32_t(oy));
  for (int32_t i = 0; i < e.crop_height; ++i, source_y += step_y) {
    const int32_t row = std::min(int32_t(source_y), e.height - 1);
    float source_x = ox - float(int32_t(ox));
    for (int32_t j = 0; j < e.crop_width; ++j, source_x += step_x) {
      // Doubling a 2-pixel row steps by 0.5 and takes columns 0, 0, 1, 1. The limit catches a
      // start fraction or rounding that would run past the last column.
      const int32_t column = std::min(int32_t(source_x), e.width - 1);
      uint32_t pixel;
      std::memcpy(&pixel, bytes.data() + (size_t(row) * size_t(e.width) + size_t(column)) * 4, 4);
      pixels[size_t(dy + i) * size_t(width) + size_t(dx + j)] = pixel;
    }
  }
  return graphics::CBitmap32::FromPixels(std::move(pixels), width, height);
}

// Reads through a temporary one-frame sprite whose entry covers the region 1:1, so no scaling
// takes place. That sprite makes no pages, so destroying it unloads none.
graphics::CBitmap32 ReadPageRegion(int32_t p_page, int32_t p_x, int32_t p_y, int32_t p_width,
                                   int32_t p_height) {
  graphics::Graphics* graphics = graphics::Graphics::Get();
  // Entry fields are 16 bits wide. The limits are tested by subtraction so that the sums below
  // cannot overflow.
  if (!graphics || p_width <= 0 || p_height <= 0 || p_x < 0 || p_y < 0 || p_width > INT16_MAX ||
      p_height > INT16_MAX || p_x > INT16_MAX - p_width || p_y > INT16_MAX - p_height)
    return {};
  const graphics::TexturePage* page = graphics->texture_pages.Find(p_page);
  if (!page || p_x + p_width > page->width || p_y + p_height > page->height) return {};
  const auto w = int16_t(p_width);
  const auto h = int16_t(p_height);
  graphics::TPageEntry region{int16_t(p_x), int16_t(p_y), w, h, 0, 0, w, h, w, h, int16_t(p_page)};
  CSprite reader;
  reader.frames = {&region};
  reader.frame_count = 1;
  return GenerateBitmapDataForFrame(reader, 0);
}

// A Graham scan over the outermost opaque pixels of each row, in pixel positions. No opaque pixel
// gives an empty outline, a single one gives one point, and p_max_points of 0 or less sets no
// limit.
std::vector<HullPoint> ConvexHullOfBitmap(const graphics::CBitmap32& p_bitmap, const RectF& p_box,
                                          int32_t p_max_points) {
  std::vector<HullPoint> points;
  const std::vector<uint32_t>& pixels = p_bitmap.GetPixels();
  const int64_t width = p_bitmap.GetWidth();
  const int64_t height = p_bitmap.GetHeight();
  if (std::isnan(p_box.left) || std::isnan(p_box.top) || std::isnan(p_box.right) || std::isnan(p_box.bottom))
    return {};
  // Row by row from the bottom: the last and the first opaque pixel of each row. The box may
  // reach past the frame (to the ends of the 32-bit range); only the frame's pixels are scanned.
  const int64_t x_start = std::max<int64_t>(detail::Trunc(p_box.left), 0);
  for (int64_t y = std::min(detail::Trunc(p_box.bottom), height - 1); y >= 0 && float(y) >= p_box.top; --y) {
    int64_t first = -1;
    int64_t last = -1;
    for (int64_t x = x_start; x < width && float(x) <= p_box.right; ++x) {
      const int64_t at = y * width + x;
      if (size_t(at) >= pixels.size() || (pixels[size_t(at)] >> 24) == 0) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first < 0) continue;
    // A row with one opaque pixel adds one point, not a duplicate pair.
    if (last != first) points.push_back({float(last), float(y)});
    points.push_back({float(first), float(y)});
  }
  if (points.empty()) return {};
  // Around the first point by angle, largest first; points on its row go last.
  const HullPoint origin = points[0];
  std::vector<std::pair<float, HullPoint>> keyed;
  keyed.reserve(points.size());
  // The origin is the rightmost opaque pixel of the lowest row that has one, so points in higher
  // rows have angles between -pi and 0. The key 8 exceeds any angle and keeps the origin first; -2
  // pi is below them all.
  keyed.push_back({8.0f, origin});
  for (size_t i = 1; i < points.size(); ++i) {
    const HullPoint& p = points[i];
    const float key =
        p.y == origin.y ? -6.2831855f : float(std::atan2(double(p.y - origin.y), double(p.x - origin.x)));
    keyed.push_back({key, p});
  }
  // Stability matters for points at the same angle: they stay in scan order, nearest first, so the
  // farther one replaces the nearer in the loop below.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& p_a, const auto& p_b) { return p_a.first > p_b.first; });
  std::vector<HullPoint> hull;
  for (const auto& [key, p] : keyed) {
    while (hull.size() >= 2) {
      const HullPoint& l = hull[hull.size() - 1];
      const HullPoint& s = hull[hull.size() - 2];
      // Only a strict turn keeps the last point. After (4,4) and (4,2), the point (4,0) gives 0,
      // so (4,2) is dropped as lying on a straight side; after (4,4) and (4,0), the point (0,0)
      // gives -16 and (4,0) stays.
      if ((l.x - s.x) * (p.y - l.y) - (l.y - s.y) * (p.x - l.x) < 0) break;
      hull.pop_back();
    }
    hull.push_back(p);
  }
  if (p_max_points > 0 && hull.size() > size_t(p_max_points)) Simplify(hull, size_t(p_max_points));
  return hull;
}

}  // namespace sprite
