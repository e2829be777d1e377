#pragma once
// The pixel-centre walk of the exclusive mask tests, shared by a sprite's mask against another
// sprite's, against a tile and against a rectangle: the sample grid over two boxes, a sprite's
// sample range, one sprite placed in the room as a side of the walk, and the walk that stops at
// the first sample both sides take. Internal to the sprite subsystem.

#include <algorithm>
#include <span>

#include "runner/sprite/Sprite_Main.h"
#include "runner/sprite/Sprite_Math.h"

namespace sprite::detail {

// Rotated for the sprite-against-sprite and exclusive rectangle tests: beyond the math epsilon.
[[nodiscard]] inline bool IsRotated(float p_angle, double p_epsilon) {
  double angle = p_angle;
  return angle > p_epsilon || angle < -p_epsilon;
}

// The mask bit at (u, v) truncated; never for coordinates that are not finite.
[[nodiscard]] inline bool PixelAtTrunc(const CSprite& p_sprite, float p_u, float p_v,
                                       std::span<const uint8_t> p_mask) {
  if (!IsFinite(p_u) || !IsFinite(p_v)) return false;
  return p_sprite.MaskPixelSet(Trunc(p_u), Trunc(p_v), p_mask);
}

// The pixel centres of the overlap of two boxes: x from xs while below xe, y likewise.
struct SampleGrid {
  float xs, xe, ys, ye;
};
[[nodiscard]] inline SampleGrid GridOver(const RectF& p_one, const RectF& p_two) {
  return {ClipSample(FloorOffset(std::max(p_one.left, p_two.left)) + 0.5f),
          ClipSample(CeilOffset(std::min(p_one.right, p_two.right))),
          ClipSample(FloorOffset(std::max(p_one.top, p_two.top)) + 0.5f),
          ClipSample(CeilOffset(std::min(p_one.bottom, p_two.bottom)))};
}

// The half-open sample range of a sprite's image: [left, right + 1) x [top, bottom + 1).
struct SampleArea {
  float u_low, u_high, v_low, v_high;
  [[nodiscard]] bool HasU(float p_u) const { return p_u >= u_low && p_u < u_high; }
  [[nodiscard]] bool HasV(float p_v) const { return p_v >= v_low && p_v < v_high; }
};
[[nodiscard]] inline SampleArea MaskArea(const CSprite& p_sprite) {
  return {p_sprite.bbox_left, p_sprite.bbox_right + 1, p_sprite.bbox_top, p_sprite.bbox_bottom + 1};
}

// A sprite placed in the room as one side of the walk: its mask (missing: solid) over its range.
struct ExclusiveSide {
  const CSprite& sprite;
  const Placement& at;
  std::span<const uint8_t> mask;
  SampleArea area;
  Rotation rotation;  // read only when rotated
  float rx, ry;
  bool rotated;
  float column_u = 0;  // u of the current column when not rotated

  // The walk without turns: the first column's u, then one reciprocal scale per column.
  void FirstColumn(float p_px) { column_u = (p_px - at.x) * rx + float(sprite.x_origin); }
  void NextColumn() { column_u += rx; }
  // Whether the current column's u lies in the range; the room column is not needed for it.
  [[nodiscard]] bool ColumnInside(float) const { return area.HasU(column_u); }
  // The walk with a turn: starts a column; false when the column lies outside the image.
  bool BeginColumn(float p_px) {
    if (rotated) return true;
    FirstColumn(p_px);
    return ColumnInside(p_px);
  }
  // The sample at (px, py): inside the image and, with a mask, on a set pixel.
  [[nodiscard]] bool Sample(float p_px, float p_py) const {
    float dy = p_py - at.y;
    float u = column_u;
    if (rotated) {
      float dx = p_px - at.x;
      u = (dy * rotation.s + dx * rotation.c) * rx + float(sprite.x_origin);
      if (!area.HasU(u)) return false;
      dy = dy * rotation.c - dx * rotation.s;
    }
    float v = dy * ry + float(sprite.y_origin);
    if (!area.HasV(v)) return false;
    return !mask.data() || sprite.MaskPixelSet(Trunc(u), Trunc(v), mask);
  }
};

// p_sprite placed at p_at over p_area; the sine and cosine only for a turned placement.
[[nodiscard]] inline ExclusiveSide SideOf(const CSprite& p_sprite, const Placement& p_at, SampleArea p_area,
                                          double p_epsilon) {
  const bool rotated = IsRotated(p_at.angle, p_epsilon);
  return {p_sprite,
          p_at,
          p_sprite.GetMaskData(p_at.frame),
          p_area,
          rotated ? RotationOf(p_at.angle) : Rotation{0, 1},
          1.0f / p_at.xscale,
          1.0f / p_at.yscale,
          rotated};
}

// The walk over p_grid, column by column, to the first sample both sides take. When neither side
// turns, each side's image column advances by its reciprocal scale per room column, accumulated;
// otherwise a side that does not turn computes it afresh for each column. A side may also leave
// out room columns (ColumnInside and BeginColumn are given the column's x).
template <typename One, typename Two>
[[nodiscard]] bool WalkSides(const SampleGrid& p_grid, One& p_one, Two& p_two) {
  const auto [xs, xe, ys, ye] = p_grid;
  if (!p_one.rotated && !p_two.rotated) {
    p_one.FirstColumn(xs);
    p_two.FirstColumn(xs);
    for (float px = xs; px < xe; px += 1, p_one.NextColumn(), p_two.NextColumn()) {
      if (!p_one.ColumnInside(px) || !p_two.ColumnInside(px)) continue;
      for (float py = ys; py < ye; py += 1)
        if (p_one.Sample(px, py) && p_two.Sample(px, py)) return true;
    }
    return false;
  }
  for (float px = xs; px < xe; px += 1) {
    if (!p_one.BeginColumn(px) || !p_two.BeginColumn(px)) continue;
    for (float py = ys; py < ye; py += 1)
      if (p_one.Sample(px, py) && p_two.Sample(px, py)) return true;
  }
  return false;
}

}  // namespace sprite::detail
