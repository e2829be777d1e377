// The motion built-ins: setting and adding motions, the classic movement commands, wrapping, a
// random free place, moving with collisions, and following paths. Most convert their arguments
// and call one routine of the instance or of the instance commands; self is the instance that
// moves.
#include <cmath>
#include <vector>

#include "runner/script/Script.h"
#include "runner/world/Collision_Query.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Random_Numbers.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

float MotionArg(RValue* p_args, int32_t p_index) {
  return script::ArgumentToFloat(p_args, p_index);
}

void MotionSet(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CInstance* self = AsInstance(p_self)) {
    self->SetDirection(MotionArg(p_args, 0));
    self->SetSpeed(MotionArg(p_args, 1));
  }
}

void MotionAdd(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CInstance* self = AsInstance(p_self)) self->AddMotion(MotionArg(p_args, 0), MotionArg(p_args, 1));
}

template <bool kAll>
void MoveBounceBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveBounce(p_self, script::ArgumentToBool(p_args, 0), kAll);
}

template <bool kAll>
void MoveContactBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveContact(p_self, MotionArg(p_args, 0), MotionArg(p_args, 1), kAll);
}

template <bool kAll>
void MoveOutsideBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveOutside(p_self, MotionArg(p_args, 0), MotionArg(p_args, 1), kAll);
}

void MoveSnapBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveSnap(p_self, MotionArg(p_args, 0), MotionArg(p_args, 1));
}

void MoveTowardsPointBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveTowardsPoint(AsInstance(p_self), MotionArg(p_args, 0), MotionArg(p_args, 1), MotionArg(p_args, 2));
}

// One axis of move_wrap: below -margin the coordinate gains the extent and both margins; then,
// beyond extent + margin, it loses them (the second test sees the first's result).
float Wrapped(float p_value, float p_extent, float p_margin) {
  if (p_value < -p_margin) p_value = p_value + p_extent + 2 * p_margin;
  if (p_value > p_extent + p_margin) p_value = p_value - p_extent - 2 * p_margin;
  return p_value;
}

void MoveWrap(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const bool horizontal = script::ArgumentToBool(p_args, 0), vertical = script::ArgumentToBool(p_args, 1);
  const float margin = MotionArg(p_args, 2);
  CInstance* self = AsInstance(p_self);
  CRoom* room = CurrentRoom();
  if (!self || !room) return;
  const float x = horizontal ? Wrapped(self->x, float(room->width), margin) : self->x;
  const float y = vertical ? Wrapped(self->y, float(room->height), margin) : self->y;
  self->SetPosition(x, y);
}

// --- move_random ---------------------------------------------------------------------------------

constexpr int32_t kRandomPlaceTries = 100;

// A draw from [p_low, p_high), snapped down to a multiple of p_snap when that is above 0. An
// empty range gives its one value.
float RandomCoordinate(int32_t p_low, int32_t p_high, int32_t p_snap) {
  float value = float((p_high > p_low ? RandomInt(p_high - p_low) : 0) + p_low);
  if (p_snap > 0) value = float(p_snap) * std::floor(value / float(p_snap));
  return value;
}

// Up to 100 random places in the room (the box kept inside it when there is one) until one is
// free of solid instances; the instance stays where it is after 100 failures.
void MoveRandom(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  const int32_t hsnap = script::ArgumentToInt32(p_args, 0), vsnap = script::ArgumentToInt32(p_args, 1);
  CInstance* self = AsInstance(p_self);
  CRoom* room = CurrentRoom();
  if (!self || !room) return;
  int32_t x_low = 0, x_high = room->width, y_low = 0, y_high = room->height;
  if (self->CollisionSprite()) {
    self->RefreshBoundingBox(true);
    x_low = int32_t(std::nearbyint(self->x - self->bbox_left));
    x_high = int32_t(std::nearbyint(float(room->width) + self->x - self->bbox_right));
    y_low = int32_t(std::nearbyint(self->y - self->bbox_top));
    y_high = int32_t(std::nearbyint(float(room->height) + self->y - self->bbox_bottom));
  }
  for (int32_t attempt = 0; attempt < kRandomPlaceTries; ++attempt) {
    const float x = RandomCoordinate(x_low, x_high, hsnap), y = RandomCoordinate(y_low, y_high, vsnap);
    if (PlaceFree(self, x, y)) {
      self->SetPosition(x, y);
      return;
    }
  }
}

// --- move_and_collide ----------------------------------------------------------------------------

constexpr int32_t kDefaultCollideIterations = 4;
constexpr float kHalfRootTwo = 0.70710677f;

struct CollideMove {
  CInstance* self;
  RValue* target;
  float x0, y0;
  float max_x = -1, max_y = -1;  // applies when 0 or more
  RValue* hits;                  // the result array: each instance or tilemap met, once
};

bool ArgumentGiven(int p_argc, RValue* p_args, int32_t p_index) {
  return p_argc > p_index && !script::IsUndefined(p_args[p_index]);
}

float Limited(float p_value, float p_start, float p_limit) {
  if (p_limit < 0) return p_value;
  return std::fmin(std::fmax(p_value, p_start - p_limit), p_start + p_limit);
}

// Moves there when free and answers true; otherwise records what was met (once) and answers false.
bool TryPlace(CollideMove& r_move, float p_x, float p_y) {
  const float x = Limited(p_x, r_move.x0, r_move.max_x), y = Limited(p_y, r_move.y0, r_move.max_y);
  RValue hit;
  if (!InstancePlaceHit(r_move.self, x, y, *r_move.target, &hit)) {
    r_move.self->SetPosition(x, y);
    return true;
  }
  const int32_t length = script::ArrayLength(*r_move.hits);
  bool listed = false;
  for (int32_t i = 0; i < length && !listed; ++i)
    listed = script::RValueEquals(*script::ArrayElementAt(r_move.hits, i), hit);
  if (!listed) script::ArraySetElement(r_move.hits, &hit, nullptr, length);
  script::RValueFree(&hit);
  return false;
}

// One slide past an obstacle at distance multiple k; true when it moved.
bool Slide(CollideMove& r_move, int32_t p_k, float p_d, float p_ux, float p_uy, bool p_offset, float p_ox,
           float p_oy) {
  const float x = r_move.self->x, y = r_move.self->y, k = float(p_k);
  if (p_offset)
    return TryPlace(r_move, x + (k * p_ox + p_ux) * kHalfRootTwo * p_d,
                    y + (k * p_oy + p_uy) * kHalfRootTwo * p_d);
  return TryPlace(r_move, x + (k * p_uy + p_ux) * kHalfRootTwo * p_d,
                  y + (p_uy - k * p_ux) * kHalfRootTwo * p_d) ||
         TryPlace(r_move, x + (p_ux - k * p_uy) * kHalfRootTwo * p_d,
                  y + (k * p_ux + p_uy) * kHalfRootTwo * p_d);
}

// Moves self by (dx, dy) in steps, sliding along what it meets (along the offset direction when
// one is given, else trying both sides); the result lists what it met.
void MoveAndCollide(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                    RValue* p_args) {
  CInstance* self = AsInstance(p_self);
  if (!self) {
    script::ReportRuntimeError("Error:: move_and_collide::current self is not an instance");
    return;
  }
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  const float dx = script::ArgumentToFloat(p_args, 0), dy = script::ArgumentToFloat(p_args, 1);
  const int32_t iterations =
      ArgumentGiven(p_argc, p_args, 3) ? script::ArgumentToInt32(p_args, 3) : kDefaultCollideIterations;
  // The offsets count when at least six arguments are given, the limits when at least eight are.
  auto optional = [&](int32_t p_index, int32_t p_needed, float p_default) {
    return p_argc >= p_needed && ArgumentGiven(p_argc, p_args, p_index)
               ? script::ArgumentToFloat(p_args, p_index)
               : p_default;
  };
  float ox = optional(4, 6, 0), oy = optional(5, 6, 0);
  CollideMove move{self, &p_args[2], self->x, self->y, optional(6, 8, -1), optional(7, 8, -1), nullptr};
  move.hits = &r_result;
  // -1 and -2 as plain numbers name self and other; noone meets nothing.
  RValue target = p_args[2];
  if (script::IsNumberKind(target)) {
    const int32_t number = script::RValueToInt32(target);
    if (number == script::kTargetNone) return;
    if (number == -1) script::RValueInitReal(&target, self->id);
    if (number == -2 && AsInstance(p_other)) script::RValueInitReal(&target, AsInstance(p_other)->id);
  }
  move.target = &target;
  RValue met;
  if (InstancePlaceHit(self, self->x, self->y, target, &met)) {
    script::RValueFree(&met);
    return;
  }
  const double epsilon = script::CompareEpsilon();
  if (std::fabs(dx) < epsilon && std::fabs(dy) < epsilon) return;
  float remaining = std::sqrt(dx * dx + dy * dy);
  const float ux = dx / remaining, uy = dy / remaining, step = remaining / float(iterations);
  const bool offset = ox != 0 || oy != 0;
  if (offset) {
    const float length = std::sqrt(ox * ox + oy * oy);
    ox /= length;
    oy /= length;
  }
  for (int32_t pass = 0, k0 = iterations + 1; pass < iterations; ++pass, --k0) {
    const float d = step > remaining ? remaining : step;
    if (remaining <= 0) return;
    if (TryPlace(move, self->x + d * ux, self->y + d * uy)) {
      remaining -= d;
      continue;
    }
    if (k0 < 2) return;
    int32_t k = 1;
    while (k < k0 && !Slide(move, k, d, ux, uy, offset, ox, oy)) ++k;
    if (k == k0) return;
    remaining -= float(k) * d;
  }
}

// A path given as a path reference (checked against the table) or as a plain index.
int32_t PathArgument(RValue* p_args, int32_t p_index) {
  if (script::IsKind(p_args[p_index], script::ValueKind::Ref))
    return script::ArgumentToRefIndexInRange(p_args, p_index, script::AssetTag(script::AssetKind::Path),
                                             PathCount(), nullptr, false, false);
  return script::ArgumentToInt32(p_args, p_index);
}

void PathStart(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CInstance* self = AsInstance(p_self);
  if (!self) {
    script::ReportRuntimeError(
        "path_start :: function cannot be called from outside the scope of an instance");
    return;
  }
  const int32_t path = PathArgument(p_args, 0);
  const float speed = MotionArg(p_args, 1);
  const int32_t end_action = script::ArgumentToInt32(p_args, 2);
  const bool absolute = script::ArgumentToBool(p_args, 3);
  self->StartPath(path, speed, 1, 0, !absolute, end_action);
}

void PathEnd(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue*) {
  CInstance* self = AsInstance(p_self);
  if (!self) {
    script::ReportRuntimeError("path_end :: function cannot be called from outside the scope of an instance");
    return;
  }
  self->StartPath(-1, 0, 1, 0, false, 0);
}

}  // namespace

std::span<const WorldBuiltinRow> MotionBuiltins() {
  static constexpr WorldBuiltinRow kRows[] = {
      {"move_snap", 2, MoveSnapBuiltin},
      {"move_towards_point", 3, MoveTowardsPointBuiltin},
      {"move_contact_solid", 2, MoveContactBuiltin<false>},
      {"move_contact_all", 2, MoveContactBuiltin<true>},
      {"move_outside_solid", 2, MoveOutsideBuiltin<false>},
      {"move_outside_all", 2, MoveOutsideBuiltin<true>},
      {"move_bounce_solid", 1, MoveBounceBuiltin<false>},
      {"move_bounce_all", 1, MoveBounceBuiltin<true>},
      {"move_wrap", 3, MoveWrap},
      {"motion_set", 2, MotionSet},
      {"motion_add", 2, MotionAdd},
      {"path_start", 4, PathStart},
      {"path_end", 0, PathEnd},
      {"move_random", 2, MoveRandom},
      {"move_and_collide", 5, MoveAndCollide},
  };
  return kRows;
}

}  // namespace world
