// Collision tests of an instance against a point, a rectangle, an ellipse, a line and another
// instance. Each test rejects on the bounding box first (refreshing it when out of date), then
// asks the collision shape: the rotated mask box for rotated-rectangle sprites, the sprite's
// per-pixel masks for precise ones when asked for precision, the box alone otherwise.
//
// Margins: with the inclusive-bounds option boxes are inclusive pixel ranges and the right and
// bottom comparisons allow one more pixel; without it boxes are half-open, and the ellipse and
// line tests pull the right and bottom edges in by 0.00001.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "runner/script/Script.h"
#include "runner/sprite/Sprite.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Skeleton.h"

namespace world {

namespace {

constexpr uint32_t kInstanceGone = kInstanceDeleted | kInstanceManagedDestroyPending;
constexpr float kShrink = -0.00001f;

bool Inclusive() {
  return sprite::GetCollisionSettings().inclusive_bounds;
}

// The margin of the right and bottom comparisons: 1 with the option, else p_without.
float Margin(float p_without) {
  return Inclusive() ? 1.0f : p_without;
}

float Round(float p_value) {
  return std::nearbyint(p_value);
}

bool HasShape(const sprite::CSprite* p_sprite) {
  return p_sprite && p_sprite->frame_count > 0;
}

// Where the sprite's precise tests find the instance; the position rounded when asked.
sprite::Placement PlacementOf(const CInstance& p_instance, bool p_round_position) {
  sprite::Placement at;
  at.frame = script::TruncateToInt32(p_instance.image_index);
  at.box = {p_instance.bbox_left, p_instance.bbox_top, p_instance.bbox_right, p_instance.bbox_bottom};
  at.x = p_round_position ? Round(p_instance.x) : p_instance.x;
  at.y = p_round_position ? Round(p_instance.y) : p_instance.y;
  at.xscale = p_instance.image_xscale;
  at.yscale = p_instance.image_yscale;
  at.angle = p_instance.image_angle;
  return at;
}

// The instance's collision skeleton posed for a test, or none (most instances have no skeleton).
std::optional<CollisionPose> PosedSkeleton(CInstance& r_instance) {
  if (!r_instance.skeleton_draw && !r_instance.skeleton_collision) return std::nullopt;
  std::optional<CollisionPose> pose(std::in_place, r_instance);
  if (!pose->skeleton) return std::nullopt;
  (void)pose->Pose();
  return pose;
}

// True when the overlap of [p_low, p_high] and the box's [p_box_low, p_box_high] covers the
// centre of a pixel.
bool CoversPixelCentre(float p_low, float p_high, float p_box_low, float p_box_high) {
  return std::floor(std::max(p_low, p_box_low) + 0.5f) != std::floor(std::min(p_high, p_box_high) + 0.5f);
}

// p_a (which collides by skeleton) against p_b: the boxes refreshed and compared, then p_b's
// skeleton, or p_b's mask when it is precise.
bool SkeletonCollides(CInstance& r_a, CInstance& r_b) {
  r_a.RefreshBoundingBox(true);
  r_b.RefreshBoundingBox(true);
  const float m = Margin(kShrink);
  if (r_b.bbox_left >= r_a.bbox_right + m || r_a.bbox_left >= r_b.bbox_right + m ||
      r_b.bbox_top >= r_a.bbox_bottom + m || r_a.bbox_top >= r_b.bbox_bottom + m)
    return false;
  const sprite::CSprite* b_sprite = r_b.CollisionSprite();
  if (!HasShape(b_sprite)) return false;
  const auto a = PosedSkeleton(r_a);
  if (const auto b = PosedSkeleton(r_b))
    return a && a->skeleton->CollisionSkeleton(a->frame, a->at, *b->skeleton, b->frame, b->at);
  if (!b_sprite->IsPrecise()) return true;
  return a && a->skeleton->CollisionSpriteMask(a->frame, a->at, *b_sprite, PlacementOf(r_b, false));
}

}  // namespace

bool CInstance::CollisionPoint(float p_x, float p_y, bool p_precise) {
  RefreshBoundingBox(true);
  const float m = Margin(0);
  if (p_x >= bbox_right + m || p_x < bbox_left || p_y >= bbox_bottom + m || p_y < bbox_top) return false;
  if (flags & kInstanceGone) return false;
  const sprite::CSprite* sprite = CollisionSprite();
  if (!HasShape(sprite)) return false;
  if (sprite->IsRotatedRectangle() && !GetOrientedBoundingBox().ContainsPoint(p_x, p_y)) return false;
  if (!p_precise) return true;
  if (const auto pose = PosedSkeleton(*this))
    return pose->skeleton->CollisionPoint(pose->frame, pose->at, p_x, p_y);
  if (!sprite->IsPrecise()) return true;
  if (Inclusive()) return sprite->CollidePointInteger(PlacementOf(*this, true), Round(p_x), Round(p_y));
  sprite::Placement at = PlacementOf(*this, false);
  at.x = std::trunc(at.x);
  at.y = std::trunc(at.y);
  return sprite->CollidePoint(at, p_x, p_y);
}

bool CInstance::CollidesWithTile(const sprite::TileQuad& p_cell, const sprite::TileQuad& p_source,
                                 std::span<const uint8_t> p_tile_mask, const sprite::CSprite& p_tileset) {
  const sprite::CSprite* sprite = CollisionSprite();
  return HasShape(sprite) &&
         sprite->TileCollideInstance(PlacementOf(*this, false), p_cell, p_source, p_tile_mask, p_tileset);
}

bool CInstance::CollisionRectangle(float p_x1, float p_y1, float p_x2, float p_y2, bool p_precise) {
  RefreshBoundingBox(true);
  const float m = Margin(0);
  const sprite::RectF rect{std::min(p_x1, p_x2), std::min(p_y1, p_y2), std::max(p_x1, p_x2),
                           std::max(p_y1, p_y2)};
  if (rect.left >= bbox_right + m || bbox_left > rect.right || rect.top >= bbox_bottom + m ||
      bbox_top > rect.bottom)
    return false;
  if (flags & kInstanceGone) return false;
  const sprite::CSprite* sprite = CollisionSprite();
  if (!HasShape(sprite)) return false;
  if (sprite->IsRotatedRectangle()) {
    // The corners in the order given, as the quadrilateral's axes are taken from them.
    const Point2 quad[4] = {{p_x1, p_y1}, {p_x2, p_y1}, {p_x1, p_y2}, {p_x2, p_y2}};
    if (!GetOrientedBoundingBox().Overlaps(quad)) return false;
  }
  if (p_precise && (flags & kInstancePreciseBBox)) {
    if (const auto pose = PosedSkeleton(*this)) {
      const sprite::RectF at = Inclusive() ? sprite::RectF{Round(rect.left), Round(rect.top),
                                                           Round(rect.right), Round(rect.bottom)}
                                           : rect;
      return pose->skeleton->CollisionRectangle(pose->frame, pose->at, at.left, at.top, at.right, at.bottom);
    }
    if (Inclusive())
      return sprite->CollideRectangleInteger(
          PlacementOf(*this, true),
          {Round(rect.left), Round(rect.top), Round(rect.right), Round(rect.bottom)});
    return sprite->CollideRectangle(PlacementOf(*this, false), rect);
  }
  if (Inclusive()) return true;
  return CoversPixelCentre(rect.left, rect.right, bbox_left, bbox_right) &&
         CoversPixelCentre(rect.top, rect.bottom, bbox_top, bbox_bottom);
}

bool CInstance::CollisionEllipse(float p_x1, float p_y1, float p_x2, float p_y2, bool p_precise) {
  RefreshBoundingBox(true);
  const float m = Margin(kShrink);
  const float min_x = std::min(p_x1, p_x2), max_x = std::max(p_x1, p_x2);
  const float min_y = std::min(p_y1, p_y2), max_y = std::max(p_y1, p_y2);
  if (min_x >= bbox_right + m || bbox_left > max_x || min_y >= bbox_bottom + m || bbox_top > max_y)
    return false;
  if (flags & kInstanceGone) return false;
  // A flat ellipse is its rectangle.
  if (Round(p_x1) == Round(p_x2) || Round(p_y1) == Round(p_y2))
    return CollisionRectangle(p_x1, p_y1, p_x2, p_y2, p_precise);
  const sprite::RectF rounded{Round(min_x), Round(min_y), Round(max_x), Round(max_y)};
  const float cx = (p_x1 + p_x2) / 2;
  const float cy = (p_y1 + p_y2) / 2;
  if ((cx < bbox_left || cx > bbox_right) && (cy < bbox_top || cy > bbox_bottom)) {
    // The centre lies off both axes of the box: a corner of the box must lie in the ellipse.
    const float ex = (rounded.left + rounded.right) / 2, ey = (rounded.top + rounded.bottom) / 2;
    const float rx = (rounded.right - rounded.left) / 2, ry = (rounded.bottom - rounded.top) / 2;
    auto inside = [&](float p_x, float p_y) {
      float dx = (p_x - ex) / rx;
      float dy = (p_y - ey) / ry;
      return dx * dx + dy * dy <= 1;
    };
    if (!inside(bbox_left, bbox_top) && !inside(bbox_left, bbox_bottom) && !inside(bbox_right, bbox_top) &&
        !inside(bbox_right, bbox_bottom))
      return false;
  }
  const sprite::CSprite* sprite = CollisionSprite();
  if (!HasShape(sprite)) return false;
  if (sprite->IsRotatedRectangle() && !GetOrientedBoundingBox().OverlapsEllipse(
                                          cx, cy, std::fabs(p_x1 - p_x2) / 2, std::fabs(p_y2 - p_y1) / 2))
    return false;
  if (!p_precise || !(flags & kInstancePreciseBBox)) return true;
  if (const auto pose = PosedSkeleton(*this))
    return pose->skeleton->CollisionEllipse(pose->frame, pose->at, rounded);
  return sprite->CollideEllipse(PlacementOf(*this, true), rounded);
}

bool CInstance::CollisionLine(float p_x1, float p_y1, float p_x2, float p_y2, bool p_precise) {
  RefreshBoundingBox(true);
  const bool inclusive = Inclusive();
  const float min_x = std::min(p_x1, p_x2), max_x = std::max(p_x1, p_x2);
  const float min_y = std::min(p_y1, p_y2), max_y = std::max(p_y1, p_y2);
  if (inclusive ? (min_x >= bbox_right + 1 || bbox_left > max_x || min_y >= bbox_bottom + 1)
                : (bbox_right <= min_x || bbox_left > max_x || bbox_bottom <= min_y))
    return false;
  if (bbox_top > max_y || (flags & kInstanceGone)) return false;

  // Clip the line to the box's columns, left end first.
  if (p_x1 > p_x2) {
    std::swap(p_x1, p_x2);
    std::swap(p_y1, p_y2);
  }
  if (p_x1 != p_x2) {  // a vertical line has no slope to follow and lies within the columns already
    const float slope = (p_y2 - p_y1) / (p_x2 - p_x1);
    if (bbox_left > p_x1) {
      p_y1 += (bbox_left - p_x1) * slope;
      p_x1 = bbox_left;
    }
    const float right = bbox_right + Margin(kShrink);
    if (p_x2 > right) {
      p_y2 += (right - p_x2) * slope;
      p_x2 = right;
    }
  }
  if (p_y1 < bbox_top && p_y2 < bbox_top) return false;
  if (inclusive ? (p_y1 >= bbox_bottom + 1 && p_y2 >= bbox_bottom + 1)
                : (p_y1 > bbox_bottom && p_y2 > bbox_bottom))
    return false;

  const sprite::CSprite* sprite = CollisionSprite();
  if (!HasShape(sprite)) return false;
  if (sprite->IsRotatedRectangle() && !GetOrientedBoundingBox().OverlapsLine(p_x1, p_y1, p_x2, p_y2))
    return false;
  if (!p_precise || !(flags & kInstancePreciseBBox)) return true;
  if (const auto pose = PosedSkeleton(*this))
    return pose->skeleton->CollisionLine(pose->frame, pose->at, p_x1, p_y1, p_x2, p_y2);
  if (inclusive)
    return sprite->CollideLineInteger(PlacementOf(*this, true), Round(p_x1), Round(p_y1), Round(p_x2),
                                      Round(p_y2));
  return sprite->CollideLine(PlacementOf(*this, false), p_x1, p_y1, p_x2, p_y2);
}

bool CInstance::CollidesWithInstance(CInstance* p_other, bool p_refresh_boxes) {
  if (!p_other || p_other == this || (flags & kInstanceGone) || (p_other->flags & kInstanceGone))
    return false;
  if ((skeleton_draw || skeleton_collision) && UsesSkeletonCollision())
    return SkeletonCollides(*this, *p_other);
  if ((p_other->skeleton_draw || p_other->skeleton_collision) && p_other->UsesSkeletonCollision())
    return SkeletonCollides(*p_other, *this);
  if (p_refresh_boxes) {
    RefreshBoundingBox(true);
    p_other->RefreshBoundingBox(true);
  }
  const float m = Margin(0);
  const CInstance& other = *p_other;
  if (other.bbox_left >= bbox_right + m || bbox_left >= other.bbox_right + m ||
      other.bbox_top >= bbox_bottom + m || bbox_top >= other.bbox_bottom + m)
    return false;
  const sprite::CSprite* sprite = CollisionSprite();
  const sprite::CSprite* other_sprite = other.CollisionSprite();
  if (!HasShape(sprite) || !HasShape(other_sprite)) return false;
  const bool any_precise = sprite->IsPrecise() || other_sprite->IsPrecise();
  const bool any_rotated = image_angle != 0 || other.image_angle != 0;
  if (sprite->IsRotatedRectangle() || other_sprite->IsRotatedRectangle() || (any_precise && any_rotated)) {
    if (!GetOrientedBoundingBox().Overlaps(other.GetOrientedBoundingBox())) return false;
  }
  if (any_precise) {
    if (Inclusive())
      return sprite->CollideMasksInteger(PlacementOf(*this, false), other_sprite, PlacementOf(other, false));
    return sprite->CollideMasks(PlacementOf(*this, false), other_sprite, PlacementOf(other, false));
  }
  if (Inclusive()) return true;
  return std::floor(std::max(bbox_left, other.bbox_left) + 0.49999f) !=
             std::floor(std::min(bbox_right, other.bbox_right) + 0.5f) &&
         std::floor(std::max(bbox_top, other.bbox_top) + 0.49999f) !=
             std::floor(std::min(bbox_bottom, other.bbox_bottom) + 0.5f);
}

}  // namespace world
