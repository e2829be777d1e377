// The precise tests of a sprite: its masks against another sprite's, a point, a rectangle, a
// line and an ellipse. A room point (px, py) is taken into the sprite's image by
//   dx = px - x, dy = py - y,
//   u = (dy*s + dx*c) / xscale + origin x,  v = (dy*c - dx*s) / yscale + origin y,
// with a = -angle * pi / 180, s = sin a, c = cos a, all in single precision. A sample whose
// coordinates are not finite (a scale of 0, a NaN position) never collides.
#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/script/Script.h"
#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Mask_Walk.h"
#include "runner/sprite/Sprite_Math.h"

namespace sprite {

namespace {

using detail::ClipSample;
using detail::GridOver;
using detail::IsFinite;
using detail::IsRotated;
using detail::MaskArea;
using detail::PixelAtTrunc;
using detail::Rotation;
using detail::RotationOf;
using detail::SideOf;
using detail::Trunc;
using detail::WalkSamples;
using detail::WalkSides;

// Below this, an angle given to the shape tests counts as no rotation.
constexpr float kShapeAngleEpsilon = 0.0001f;

// The tests below call this before they turn box edges into loop bounds, since C++ leaves the
// conversion of a NaN or infinite float to an integer undefined.
bool RectFinite(const RectF& p_rect) {
  return IsFinite(p_rect.left) && IsFinite(p_rect.top) && IsFinite(p_rect.right) && IsFinite(p_rect.bottom);
}

// The mask bit at the floor of (u, v); never for coordinates that are not finite.
bool PixelAtFloor(const CSprite& p_sprite, float p_u, float p_v, std::span<const uint8_t> p_mask) {
  // Flooring comes before the integer conversion so that -0.3 becomes column -1; truncation would
  // pull it onto column 0. NaN and infinity survive the floor, so one finite test after it is
  // enough.
  float u = std::floor(p_u);
  float v = std::floor(p_v);
  if (!IsFinite(u) || !IsFinite(v)) return false;
  return p_sprite.MaskPixelSet(Trunc(u), Trunc(v), p_mask);
}

// One side of the inclusive rotated walk: inside the image, then the mask bit.
bool InclusiveRotatedSample(const CSprite& p_sprite, float p_x, float p_y, float p_rx, float p_ry,
                            Rotation p_rotation, std::span<const uint8_t> p_mask, int64_t p_i, int64_t p_j) {
  // p_rx and p_ry are reciprocals of the scales, so the image offsets are multiplied here where
  // the shape tests divide.
  float dx = float(p_i) - p_x;
  float dy = float(p_j) - p_y;
  float u = (dy * p_rotation.s + dx * p_rotation.c) * p_rx + float(p_sprite.x_origin);
  float v = (dy * p_rotation.c - dx * p_rotation.s) * p_ry + float(p_sprite.y_origin);
  // The range is half open: with a width of 16, u = 15.9 passes and 16.0 fails. The test is
  // written as a negation so that a NaN, which fails all comparisons, is rejected too. It must
  // precede the truncation, which would turn u = -0.5 into column 0.
  if (!(u >= 0 && u < float(p_sprite.width) && v >= 0 && v < float(p_sprite.height))) return false;
  // Without a mask the whole image counts as set, but the bounds test above still applies: the
  // upright box around a turned image has corners that lie outside the image.
  return !p_mask.data() || p_sprite.MaskPixelSet(Trunc(u), Trunc(v), p_mask);
}

// The pixel a shape test maps room offsets (dx, dy) to: floor of the image point, u first
// checked against the mask box's columns.
bool ShapeSample(const CSprite& p_sprite, const Placement& p_at, Rotation p_rotation, float p_dx, float p_dy,
                 std::span<const uint8_t> p_mask) {
  // u is floored before the comparison, so with bbox_right = 7 a value of 7.9 still belongs to
  // column 7 and 8.0 is out. The finite test is needed first because NaN would slip through both
  // comparisons.
  float u = std::floor((p_dx * p_rotation.c + p_dy * p_rotation.s) / p_at.xscale + float(p_sprite.x_origin));
  if (!IsFinite(u) || u < p_sprite.bbox_left || u > p_sprite.bbox_right) return false;
  // v is not compared with the mask box's rows; it goes straight to the mask lookup, which floors
  // it.
  float v = (p_dy * p_rotation.c - p_dx * p_rotation.s) / p_at.yscale + float(p_sprite.y_origin);
  return PixelAtFloor(p_sprite, u, v, p_mask);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mask against mask
// ---------------------------------------------------------------------------------------------

bool CSprite::CollideMasksInteger(const Placement& p_at, const CSprite* p_other,
                                  const Placement& p_other_at) const {
  if (!p_other || frame_count <= 0 || p_other->frame_count <= 0) return false;
  // The scales are inverted further down, so a zero has to leave here.
  if (p_at.xscale == 0 || p_at.yscale == 0 || p_other_at.xscale == 0 || p_other_at.yscale == 0) return false;
  if (!RectFinite(p_at.box) || !RectFinite(p_other_at.box)) return false;
  // The loops cover the overlap of both boxes with both ends included. Boxes 0 to 10.6 and 5.2 to
  // 20 give columns 5 to 10. Truncation also lets boxes that end at 5.2 and begin at 5.8 share
  // column 5, where the masks then decide. A range whose start exceeds its end runs no iteration.
  const int64_t left = Trunc(std::max(p_at.box.left, p_other_at.box.left));
  const int64_t right = Trunc(std::min(p_at.box.right, p_other_at.box.right));
  const int64_t top = Trunc(std::max(p_at.box.top, p_other_at.box.top));
  const int64_t bottom = Trunc(std::min(p_at.box.bottom, p_other_at.box.bottom));
  const std::span<const uint8_t> mask = GetMaskData(p_at.frame);
  const std::span<const uint8_t> other_mask = p_other->GetMaskData(p_other_at.frame);
  const double epsilon = script::CompareEpsilon();
  // The tolerance follows the script comparison epsilon, so a scale that a script would regard as
  // 1 takes the unscaled path.
  const float low = float(1.0 - epsilon);
  const float high = float(1.0 + epsilon);
  auto near_one = [&](float p_scale) { return p_scale >= low && p_scale <= high; };
  const bool unscaled = near_one(p_at.xscale) && near_one(p_at.yscale) && near_one(p_other_at.xscale) &&
                        near_one(p_other_at.yscale);
  // One turned sprite sends both through the rotated path, where the upright one is also held to
  // its image bounds.
  const bool rotated = IsRotated(p_at.angle, epsilon) || IsRotated(p_other_at.angle, epsilon);

  if (unscaled && !rotated) {
    // x1 is the room column of the image's column 0, from the rounded position. With x = 10.4 and
    // an origin of 3 it is 7, so room column 12 reads image column 5. The other two paths keep the
    // fractional position.
    const int64_t x1 = detail::Round(p_at.x) - x_origin;
    const int64_t y1 = detail::Round(p_at.y) - y_origin;
    const int64_t x2 = detail::Round(p_other_at.x) - p_other->x_origin;
    const int64_t y2 = detail::Round(p_other_at.y) - p_other->y_origin;
    for (int64_t i = left; i <= right; ++i)
      for (int64_t j = top; j <= bottom; ++j) {
        // A missing mask makes the whole box solid, and the loop never leaves either box, so no
        // further test is needed for that sprite.
        if (mask.data() && !MaskPixelSet(i - x1, j - y1, mask)) continue;
        if (!other_mask.data() || p_other->MaskPixelSet(i - x2, j - y2, other_mask)) return true;
      }
    return false;
  }

  // Mirrored sprites sample one pixel further left (or up).
  const float rx1 = 1.0f / p_at.xscale, ry1 = 1.0f / p_at.yscale;
  const float rx2 = 1.0f / p_other_at.xscale, ry2 = 1.0f / p_other_at.yscale;
  // With xscale -1, x = 10 and origin 4, room column 9 gives (9 - 9) * -1 + 4 = 4; without the
  // shift it would give 5.
  const float x1 = rx1 < 0 ? p_at.x - 1 : p_at.x, y1 = ry1 < 0 ? p_at.y - 1 : p_at.y;
  const float x2 = rx2 < 0 ? p_other_at.x - 1 : p_other_at.x, y2 = ry2 < 0 ? p_other_at.y - 1 : p_other_at.y;

  if (!rotated) {
    for (int64_t i = left; i <= right; ++i)
      for (int64_t j = top; j <= bottom; ++j) {
        // At xscale 2, x = 10 and origin 0, room column 15 gives u = 2.5 and so reads image column
        // 2.
        float u1 = (float(i) - x1) * rx1 + float(x_origin);
        float v1 = (float(j) - y1) * ry1 + float(y_origin);
        if (mask.data() && !PixelAtTrunc(*this, u1, v1, mask)) continue;
        if (!other_mask.data()) return true;
        float u2 = (float(i) - x2) * rx2 + float(p_other->x_origin);
        float v2 = (float(j) - y2) * ry2 + float(p_other->y_origin);
        if (PixelAtTrunc(*p_other, u2, v2, other_mask)) return true;
      }
    return false;
  }

  // Sine and cosine depend on the angle alone, so they are worked out once per sprite, outside the
  // loops.
  const Rotation rotation1 = RotationOf(p_at.angle);
  const Rotation rotation2 = RotationOf(p_other_at.angle);
  for (int64_t i = left; i <= right; ++i)
    for (int64_t j = top; j <= bottom; ++j) {
      if (!InclusiveRotatedSample(*this, x1, y1, rx1, ry1, rotation1, mask, i, j)) continue;
      if (InclusiveRotatedSample(*p_other, x2, y2, rx2, ry2, rotation2, other_mask, i, j)) return true;
    }
  return false;
}

bool CSprite::CollideMasks(const Placement& p_at, const CSprite* p_other, const Placement& p_other_at) const {
  if (!p_other) return false;
  if (p_at.xscale == 0 || p_at.yscale == 0 || p_other_at.xscale == 0 || p_other_at.yscale == 0) return false;
  if (!RectFinite(p_at.box) || !RectFinite(p_other_at.box)) return false;
  // Unlike the integer version, this one hands the overlap to a shared sample grid and lets
  // WalkSides step both sprites over it.
  const detail::SampleGrid grid = GridOver(p_at.box, p_other_at.box);
  // Written as a negation so that an unordered comparison also ends the test.
  if (!(grid.xe > grid.xs)) return false;
  const double epsilon = script::CompareEpsilon();
  // Both sides get the same epsilon, so the two sprites are judged as rotated or not by one
  // tolerance.
  detail::ExclusiveSide one = SideOf(*this, p_at, MaskArea(*this), epsilon);
  detail::ExclusiveSide two = SideOf(*p_other, p_other_at, MaskArea(*p_other), epsilon);
  return WalkSides(grid, one, two);
}

// ---------------------------------------------------------------------------------------------
// Points
// ---------------------------------------------------------------------------------------------

namespace {

// Both point tests once the offsets from the position are known; a missing mask counts as set.
bool PointSample(const CSprite& p_sprite, const Placement& p_at, float p_h, float p_l) {
  // Both branches leave p_l already divided by yscale and p_h still unscaled. The code after them
  // therefore divides p_h alone; dividing p_l there would scale it twice.
  if (std::fabs(p_at.angle) < kShapeAngleEpsilon) {
    p_l = p_l / p_at.yscale;
  } else {
    Rotation rotation = RotationOf(p_at.angle);
    // The turned value waits in h because the next line still needs the old p_h. At angle 90, s is
    // -1 and c about 0, so a point 5 to the right of the position lands 5 / yscale rows below the
    // origin.
    float h = p_l * rotation.s + p_h * rotation.c;
    p_l = (p_l * rotation.c - p_h * rotation.s) / p_at.yscale;
    p_h = h;
  }
  float u = p_h / p_at.xscale + float(p_sprite.x_origin);
  float v = float(p_sprite.y_origin) + p_l;
  // The finite test inside runs before the mask lookup, so a zero scale or a NaN point misses even
  // when there is no mask.
  return PixelAtFloor(p_sprite, u, v, p_sprite.GetMaskData(p_at.frame));
}

}  // namespace

bool CSprite::CollidePoint(const Placement& p_at, float p_px, float p_py) const {
  if (frame_count <= 0) return false;
  return PointSample(*this, p_at, p_px - p_at.x, p_py - p_at.y);
}

// Measuring from half a pixel before the position makes the offset 0.5 larger. With x = 10 and
// origin 0 at scale 1, a point at 9.6 has offset 0.1 and reads column 0, while CollidePoint gets
// -0.4 and column -1.
bool CSprite::CollidePointInteger(const Placement& p_at, float p_px, float p_py) const {
  if (frame_count <= 0) return false;
  return PointSample(*this, p_at, p_px - (p_at.x - 0.5f), p_py - (p_at.y - 0.5f));
}

// ---------------------------------------------------------------------------------------------
// Rectangles
// ---------------------------------------------------------------------------------------------

namespace {

// A rectangle as the second side of the exclusive walk: a sample is inside when it lies within
// the rectangle, edges included. It never turns.
struct RectSide {
  // Held by reference, so the rectangle must outlive the walk.
  const RectF& rect;
  static constexpr bool rotated = false;

  // The column steps are empty because no running image coordinates are kept; the answers come
  // from the room coordinates passed in.
  void FirstColumn(float) {}
  void NextColumn() {}
  [[nodiscard]] bool ColumnInside(float p_px) const { return p_px >= rect.left && p_px <= rect.right; }
  bool BeginColumn(float p_px) { return ColumnInside(p_px); }
  // Sample ignores x, so its answer holds only for a column that ColumnInside has accepted.
  [[nodiscard]] bool Sample(float, float p_py) const { return p_py >= rect.top && p_py <= rect.bottom; }
};

}  // namespace

bool CSprite::CollideRectangleInteger(const Placement& p_at, const RectF& p_rect) const {
  if (frame_count <= 0) return false;
  const std::span<const uint8_t> mask = GetMaskData(p_at.frame);
  // A sprite without mask data answers true before any box is looked at, so overlap of the boxes
  // has to be settled before the call.
  if (!mask.data()) return true;
  if (!RectFinite(p_at.box) || !RectFinite(p_rect)) return false;
  const int64_t left = Trunc(std::max(p_at.box.left, p_rect.left));
  const int64_t right = Trunc(std::min(p_at.box.right, p_rect.right));
  const int64_t top = Trunc(std::max(p_at.box.top, p_rect.top));
  const int64_t bottom = Trunc(std::min(p_at.box.bottom, p_rect.bottom));
  const float xm = p_at.x - 0.5f;
  const float ym = p_at.y - 0.5f;
  // The scales must be exactly 1 here, with no tolerance as in CollideMasksInteger. The plain case
  // then needs just a shift: x = 10 gives xm = 9.5, and room column 10 falls 0.5 into the origin's
  // column.
  const bool plain = p_at.xscale == 1 && p_at.yscale == 1 && std::fabs(p_at.angle) < kShapeAngleEpsilon;
  const Rotation rotation = RotationOf(p_at.angle);
  for (int64_t i = left; i <= right; ++i)
    for (int64_t j = top; j <= bottom; ++j) {
      if (plain) {
        if (PixelAtTrunc(*this, float(i) - xm + float(x_origin), float(j) - ym + float(y_origin), mask))
          return true;
        continue;
      }
      // A zero scale is not filtered out beforehand; its division gives an infinity or NaN, which
      // PixelAtFloor refuses.
      float dx = float(i) - xm;
      float dy = float(j) - ym;
      float u = (dy * rotation.s + dx * rotation.c) / p_at.xscale + float(x_origin);
      float v = (dy * rotation.c - dx * rotation.s) / p_at.yscale + float(y_origin);
      if (PixelAtFloor(*this, u, v, mask)) return true;
    }
  return false;
}

bool CSprite::CollideRectangle(const Placement& p_at, const RectF& p_rect) const {
  if (frame_count <= 0) return false;
  if (!GetMaskData(p_at.frame).data()) return true;
  if (!RectFinite(p_at.box) || !RectFinite(p_rect)) return false;
  // The sprite is sampled just as in CollideMasks, with the rectangle standing in for the second
  // sprite.
  detail::ExclusiveSide instance = SideOf(*this, p_at, MaskArea(*this), script::CompareEpsilon());
  RectSide rect{p_rect};
  return WalkSides(GridOver(p_at.box, p_rect), instance, rect);
}

// ---------------------------------------------------------------------------------------------
// Lines
// ---------------------------------------------------------------------------------------------

bool CSprite::CollideLineInteger(const Placement& p_at, float p_x1, float p_y1, float p_x2,
                                 float p_y2) const {
  if (frame_count <= 0) return false;
  const std::span<const uint8_t> mask = GetMaskData(p_at.frame);
  if (!mask.data()) return true;
  if (p_x1 == p_x2 || p_y1 == p_y2)
    return CollideRectangleInteger(p_at, {p_x1, std::min(p_y1, p_y2), p_x2, std::max(p_y1, p_y2)});
  if (!RectFinite(p_at.box) || !RectFinite({p_x1, p_y1, p_x2, p_y2})) return false;
  const float xm = p_at.x - 0.5f;
  const float ym = p_at.y - 0.5f;
  const Rotation rotation = RotationOf(p_at.angle);
  // The walk follows the longer axis, so the other coordinate moves by at most one pixel per step
  // and the line has no gaps. From (0, 0) to (10, 4) it steps columns with slope 0.4 and reaches y
  // = 2 at column 5.
  if (std::fabs(p_x2 - p_x1) >= std::fabs(p_y2 - p_y1)) {
    // Both coordinates swap together: the loop counts upward, and swapping x alone would mirror
    // the line.
    if (p_x1 > p_x2) {
      std::swap(p_x1, p_x2);
      std::swap(p_y1, p_y2);
    }
    const float slope = (p_y2 - p_y1) / (p_x2 - p_x1);
    const int64_t last = Trunc(std::min(p_at.box.right, p_x2));
    for (int64_t i = Trunc(std::max(p_at.box.left, p_x1)); i <= last; ++i) {
      // Measured from the line's own start, not from the clipped first column, so clipping to the
      // box does not shift the line. A start at 2.7 truncates to column 2 and extends the line by
      // 0.7 of a pixel.
      float line_y = (float(i) - p_x1) * slope + p_y1;
      if (ShapeSample(*this, p_at, rotation, float(i) - xm, line_y - ym, mask)) return true;
    }
    return false;
  }
  if (p_y1 > p_y2) {
    std::swap(p_x1, p_x2);
    std::swap(p_y1, p_y2);
  }
  // This branch is reached when the vertical extent is strictly the larger, so the divisor cannot
  // be zero.
  const float slope = (p_x2 - p_x1) / (p_y2 - p_y1);
  const int64_t last = Trunc(std::min(p_at.box.bottom, p_y2));
  for (int64_t j = Trunc(std::max(p_at.box.top, p_y1)); j <= last; ++j) {
    float line_x = (float(j) - p_y1) * slope + p_x1;
    if (ShapeSample(*this, p_at, rotation, line_x - xm, float(j) - ym, mask)) return true;
  }
  return false;
}

bool CSprite::CollideLine(const Placement& p_at, float p_x1, float p_y1, float p_x2, float p_y2) const {
  if (frame_count <= 0) return false;
  const std::span<const uint8_t> mask = GetMaskData(p_at.frame);
  if (!mask.data()) return true;
  // A line of no length would give a slope of 0 / 0, so it becomes a point test, made with the
  // position truncated: a sprite at 10.7 is tested as if at 10.
  if (p_x1 == p_x2 && p_y1 == p_y2) {
    Placement truncated = p_at;
    truncated.x = IsFinite(p_at.x) ? std::trunc(p_at.x) : p_at.x;
    truncated.y = IsFinite(p_at.y) ? std::trunc(p_at.y) : p_at.y;
    return CollidePoint(truncated, p_x1, p_y1);
  }
  if (!RectFinite(p_at.box) || !RectFinite({p_x1, p_y1, p_x2, p_y2})) return false;
  const Rotation rotation = RotationOf(p_at.angle);
  if (std::fabs(p_x2 - p_x1) >= std::fabs(p_y2 - p_y1)) {
    if (p_x1 > p_x2) {
      std::swap(p_x1, p_x2);
      std::swap(p_y1, p_y2);
    }
    const float slope = (p_y2 - p_y1) / (p_x2 - p_x1);
    // Clipping is along the stepping axis alone; the other coordinate is left to ShapeSample.
    const float first = ClipSample(std::max(p_at.box.left, p_x1)),
                last = ClipSample(std::min(p_at.box.right, p_x2));
    return WalkSamples(first, last, [&](float p_px) {
      // Offsets are taken from the position itself, without the half pixel that CollideLineInteger
      // adds.
      const float dy = (p_px - p_x1) * slope + p_y1 - p_at.y;
      return ShapeSample(*this, p_at, rotation, p_px - p_at.x, dy, mask);
    });
  }
  if (p_y1 > p_y2) {
    std::swap(p_x1, p_x2);
    std::swap(p_y1, p_y2);
  }
  const float slope = (p_x2 - p_x1) / (p_y2 - p_y1);
  const float first = ClipSample(std::max(p_at.box.top, p_y1)),
              last = ClipSample(std::min(p_at.box.bottom, p_y2));
  return WalkSamples(first, last, [&](float p_py) {
    // The roles are exchanged here: y is the sample and x follows from the slope.
    const float dx = (p_py - p_y1) * slope + p_x1 - p_at.x;
    return ShapeSample(*this, p_at, rotation, dx, p_py - p_at.y, mask);
  });
}

// ---------------------------------------------------------------------------------------------
// Ellipses
// ---------------------------------------------------------------------------------------------

bool CSprite::CollideEllipse(const Placement& p_at, const RectF& p_rect) const {
  if (frame_count <= 0) return false;
  const std::span<const uint8_t> mask = GetMaskData(p_at.frame);
  if (!mask.data()) return true;
  if (!RectFinite(p_at.box) || !RectFinite(p_rect)) return false;
  const float cx = (p_rect.left + p_rect.right) * 0.5f;
  const float cy = (p_rect.top + p_rect.bottom) * 0.5f;
  const float rx = (p_rect.right - p_rect.left) * 0.5f;
  const float ry = (p_rect.bottom - p_rect.top) * 0.5f;
  const int64_t left = Trunc(std::max(p_at.box.left, p_rect.left));
  const int64_t right = Trunc(std::min(p_at.box.right, p_rect.right));
  const int64_t top = Trunc(std::max(p_at.box.top, p_rect.top));
  const int64_t bottom = Trunc(std::min(p_at.box.bottom, p_rect.bottom));
  const bool plain = p_at.xscale == 1 && p_at.yscale == 1 && std::fabs(p_at.angle) < kShapeAngleEpsilon;
  const Rotation rotation = RotationOf(p_at.angle);
  const float xm = p_at.x - 0.5f;
  const float ym = p_at.y - 0.5f;
  for (int64_t i = left; i <= right; ++i)
    for (int64_t j = top; j <= bottom; ++j) {
      // Distances are scaled by the radii, so the ellipse becomes a unit circle. For a rectangle 0
      // to 10 by 0 to 20 the centre is (5, 10): sample (8, 14) gives 0.36 + 0.16 and is inside,
      // (9, 18) gives 0.64 + 0.64 and is skipped, and (10, 10) gives exactly 1 and counts.
      float ex = (float(i) - cx) / rx;
      float ey = (float(j) - cy) / ry;
      if (ex * ex + ey * ey > 1) continue;
      if (plain) {
        if (PixelAtTrunc(*this, float(x_origin) + float(i) - p_at.x, float(y_origin) + float(j) - p_at.y,
                         mask))
          return true;
        continue;
      }
      // Scaled or turned sprites go through ShapeSample, which adds the check against the mask
      // box's columns.
      if (ShapeSample(*this, p_at, rotation, float(i) - xm, float(j) - ym, mask)) return true;
    }
  return false;
}

}  // namespace sprite
