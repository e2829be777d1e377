// The bounding box of an instance, computed from its collision sprite (the mask sprite when set,
// else its sprite): the mask box moved by the origin, scaled, rotated by `image_angle` and
// placed at the position, in single precision. With the inclusive-bounds option the edges are
// whole pixels and right and bottom are inclusive (one less than the exclusive edge).
//
// The box is lazy: writers set flag 0x8 (and queue a refresh), readers call RefreshBoundingBox
// first. The spatial index entry moves only when the box is recomputed with an index update.
#include "runner/world/Instance_BBox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Skeleton.h"
#include "runner/world/Object_Class.h"

namespace world {

namespace {

bool UsesNineSlice(const sprite::CSprite& p_sprite) {
  return p_sprite.NineSlice().enabled;
}

// The local mask box for the instance's scales, before rotation (origin at the position). The
// nine-slice box gets one more pixel on the right and bottom when p_widen_inclusive is set.
sprite::RectF LocalBox(const CInstance& p_instance, const sprite::CSprite& p_sprite, bool p_widen_inclusive) {
  if (UsesNineSlice(p_sprite)) {
    sprite::RectF box = p_sprite.GetScaledBBox(p_instance.image_xscale, p_instance.image_yscale);
    if (p_widen_inclusive && sprite::GetCollisionSettings().inclusive_bounds) {
      box.right += 1;
      box.bottom += 1;
    }
    return box;
  }
  const float origin_x = float(p_sprite.x_origin);
  const float origin_y = float(p_sprite.y_origin);
  const float xscale = p_instance.image_xscale;
  const float yscale = p_instance.image_yscale;
  return {(std::min(p_sprite.bbox_left, p_sprite.bbox_right) - origin_x) * xscale,
          (std::min(p_sprite.bbox_top, p_sprite.bbox_bottom) - origin_y) * yscale,
          (std::max(p_sprite.bbox_left, p_sprite.bbox_right) - origin_x + 1) * xscale,
          (std::max(p_sprite.bbox_top, p_sprite.bbox_bottom) - origin_y + 1) * yscale};
}

// The box of a rotated sprite: the local box turned by the angle, its extremes on each axis.
BBox RotatedBox(const CInstance& p_instance, const sprite::RectF& p_local, bool p_inclusive) {
  const float radians = platform::DegreesToRadians(p_instance.image_angle);
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  const float cl = c * p_local.left, cr = c * p_local.right, ct = c * p_local.top, cb = c * p_local.bottom;
  const float sl = s * p_local.left, sr = s * p_local.right, st = s * p_local.top, sb = s * p_local.bottom;
  BBox box{
      p_instance.x + std::min(cl, cr) + std::min(st, sb), p_instance.y + std::min(ct, cb) - std::max(sl, sr),
      p_instance.x + std::max(cl, cr) + std::max(st, sb), p_instance.y + std::max(ct, cb) - std::min(sl, sr)};
  if (p_inclusive) {
    box.left = std::nearbyint(box.left);
    box.top = std::nearbyint(box.top);
    box.right = std::nearbyint(box.right) - 1;
    box.bottom = std::nearbyint(box.bottom) - 1;
  }
  return box;
}

// The box of an unrotated sprite without nine-slice: the mask box scaled from the origin.
BBox StraightBox(const CInstance& p_instance, const sprite::CSprite& p_sprite, bool p_inclusive) {
  auto axis = [&](float p_low, float p_high, int32_t p_origin, float p_scale, float p_position) {
    float low = (p_low - float(p_origin)) * p_scale + p_position;
    float high = low + p_scale * (p_high - p_low + 1);
    if (p_inclusive) {
      low = std::nearbyint(low);
      high = std::nearbyint(high);
    }
    if (low > high) std::swap(low, high);
    if (p_inclusive) high -= 1;
    return std::pair{low, high};
  };
  auto [left, right] =
      axis(p_sprite.bbox_left, p_sprite.bbox_right, p_sprite.x_origin, p_instance.image_xscale, p_instance.x);
  auto [top, bottom] =
      axis(p_sprite.bbox_top, p_sprite.bbox_bottom, p_sprite.y_origin, p_instance.image_yscale, p_instance.y);
  return {left, top, right, bottom};
}

bool BoxIsFinite(const BBox& p_box) {
  return std::isfinite(p_box.left) && std::isfinite(p_box.top) && std::isfinite(p_box.right) &&
         std::isfinite(p_box.bottom);
}

Point2 EdgeNormal(Point2 p_from, Point2 p_to) {
  float dx = p_to.x - p_from.x;
  float dy = p_to.y - p_from.y;
  float length = std::sqrt(dx * dx + dy * dy);
  return {-dy / length, dx / length};
}

// True when the intervals are apart; NaN ends never are.
bool Apart(Interval p_a, Interval p_b) {
  return p_a.max < p_b.min || p_b.max < p_a.min;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The box
// ---------------------------------------------------------------------------------------------

sprite::CSprite* CInstance::CollisionSprite() const {
  return sprite::FindSpriteByIndex(mask_index >= 0 ? mask_index : sprite_index);
}

bool CInstance::ComputeBoundingBox(bool p_update_index) {
  const BBox old = Box();
  if (skeleton_collision) (void)GetMaskSkeleton();  // let go of a mask that changed
  const sprite::CSprite* sprite = CollisionSprite();
  const auto collapse = [this] {
    bbox_left = bbox_right = x;
    bbox_top = bbox_bottom = y;
    flags &= ~(kInstancePreciseBBox | kInstanceBBoxDirty);
    return false;
  };
  if (!sprite) return collapse();
  const bool inclusive = sprite::GetCollisionSettings().inclusive_bounds;
  bool precise = sprite->IsPrecise();
  BBox box;
  if (sprite->collision_kind == sprite::CollisionKind::Skeleton && GetCollisionSkeleton()) {
    // The box of the attachment polygons as posed now; none collapses it to the position.
    sprite::RectF posed;
    if (!CollisionPose(*this).Bounds(&posed)) return collapse();
    box = {posed.left, posed.top, posed.right, posed.bottom};
    precise = true;
  } else if (image_angle != 0) {
    box = RotatedBox(*this, LocalBox(*this, *sprite, true), inclusive);
  } else if (UsesNineSlice(*sprite)) {
    sprite::RectF scaled = sprite->GetScaledBBox(image_xscale, image_yscale);
    box = {scaled.left + x, scaled.top + y, scaled.right + x, scaled.bottom + y};
  } else {
    box = StraightBox(*this, *sprite, inclusive);
  }
  bbox_left = box.left;
  bbox_top = box.top;
  bbox_right = box.right;
  bbox_bottom = box.bottom;
  if (precise)
    flags |= kInstancePreciseBBox;
  else
    flags &= ~kInstancePreciseBBox;
  flags &= ~kInstanceBBoxDirty;
  if (!BoxIsFinite(box)) {
    if (object)
      script::ReportRuntimeError(
          "Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f "
          "left %f "
          "right %f\n",
          id, int32_t(object_index), object->name ? object->name : "<undefined>", double(box.top),
          double(box.bottom), double(box.left), double(box.right));
    else
      script::ReportRuntimeError(
          "Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f left %f "
          "right "
          "%f\n",
          id, int32_t(object_index), double(box.top), double(box.bottom), double(box.left),
          double(box.right));
    return false;
  }
  return p_update_index && UpdateSpatialIndex(old);
}

void CInstance::RefreshBoundingBox(bool p_update_index) {
  if (mask_index >= 0 || skeleton_collision) (void)GetMaskSkeleton();
  if (!(flags & kInstanceBBoxDirty)) {
    // A box still in date moves only with a skeleton pose that changed.
    if (!skeleton_draw && !skeleton_collision) return;
    if (!UsesSkeletonCollision() || !CollisionPose(*this).Pose()) return;
  }
  ComputeBoundingBox(p_update_index);
}

OrientedBox CInstance::GetOrientedBoundingBox() const {
  OrientedBox oriented;
  const sprite::CSprite* sprite = CollisionSprite();
  if (!sprite) {
    for (Point2& corner : oriented.corners) corner = {x, y};
    return oriented;
  }
  const sprite::RectF local = LocalBox(*this, *sprite, false);
  const float radians = platform::DegreesToRadians(-image_angle);
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  const Point2 points[4] = {{local.left, local.top},
                            {local.right, local.top},
                            {local.right, local.bottom},
                            {local.left, local.bottom}};
  for (int i = 0; i < 4; ++i)
    oriented.corners[i] = {x + c * points[i].x - s * points[i].y, y + s * points[i].x + c * points[i].y};
  return oriented;
}

// ---------------------------------------------------------------------------------------------
// Oriented boxes
// ---------------------------------------------------------------------------------------------

Interval ProjectPolygon(const Point2* p_points, int32_t p_count, Point2 p_axis) {
  float first = p_points[0].x * p_axis.x + p_points[0].y * p_axis.y;
  Interval range{first, first};
  for (int32_t i = 1; i < p_count; ++i) {
    float d = p_points[i].x * p_axis.x + p_points[i].y * p_axis.y;
    if (d < range.min) range.min = d;
    if (d > range.max) range.max = d;
  }
  return range;
}

bool OrientedBox::Overlaps(const Point2 (&p_quad)[4]) const {
  const Point2 axes[4] = {EdgeNormal(corners[0], corners[1]), EdgeNormal(corners[1], corners[2]),
                          EdgeNormal(p_quad[0], p_quad[1]), EdgeNormal(p_quad[1], p_quad[2])};
  for (Point2 axis : axes)
    if (Apart(ProjectPolygon(corners, 4, axis), ProjectPolygon(p_quad, 4, axis))) return false;
  return true;
}

bool OrientedBox::OverlapsEllipse(float p_cx, float p_cy, float p_rx, float p_ry) const {
  const float stretch = std::fabs(p_ry / p_rx);
  const float radius = std::fabs(p_ry);
  Point2 scaled[4];
  for (int i = 0; i < 4; ++i) scaled[i] = {corners[i].x * stretch, corners[i].y};
  const Point2 centre{p_cx * stretch, p_cy};
  const Point2 axes[2] = {EdgeNormal(scaled[0], scaled[1]), EdgeNormal(scaled[1], scaled[2])};
  for (Point2 axis : axes) {
    float p = centre.x * axis.x + centre.y * axis.y;
    if (Apart({p - radius, p + radius}, ProjectPolygon(scaled, 4, axis))) return false;
  }
  return true;
}

bool OrientedBox::OverlapsLine(float p_x1, float p_y1, float p_x2, float p_y2) const {
  const Point2 line[2] = {{p_x1, p_y1}, {p_x2, p_y2}};
  const Point2 axes[3] = {EdgeNormal(corners[0], corners[1]), EdgeNormal(corners[1], corners[2]),
                          EdgeNormal(line[0], line[1])};
  for (Point2 axis : axes)
    if (Apart(ProjectPolygon(corners, 4, axis), ProjectPolygon(line, 2, axis))) return false;
  return true;
}

bool OrientedBox::ContainsPoint(float p_x, float p_y) const {
  const Point2 point{p_x, p_y};
  const Point2 axes[2] = {EdgeNormal(corners[0], corners[1]), EdgeNormal(corners[1], corners[2])};
  for (Point2 axis : axes)
    if (Apart(ProjectPolygon(&point, 1, axis), ProjectPolygon(corners, 4, axis))) return false;
  return true;
}

}  // namespace world
