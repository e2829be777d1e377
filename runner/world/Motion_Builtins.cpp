// The motion built-ins: setting and adding motions, the classic movement commands, wrapping, and
// following paths. Each converts its arguments and calls one routine of the instance or of the
// instance commands; self is the instance that moves.
#include <cmath>

#include "runner/script/Script.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Room_Main.h"
#include "runner/world/World_Builtins.h"

namespace world {

namespace {

using script::RValue;
using script::VVObjectBase;

float Arg(RValue* p_args, int32_t p_index) { return script::ArgumentToFloat(p_args, p_index); }

void MotionSet(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CInstance* self = AsInstance(p_self)) {
    self->SetDirection(Arg(p_args, 0));
    self->SetSpeed(Arg(p_args, 1));
  }
}

void MotionAdd(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  if (CInstance* self = AsInstance(p_self)) self->AddMotion(Arg(p_args, 0), Arg(p_args, 1));
}

template <bool kAll>
void MoveBounceBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveBounce(p_self, script::ArgumentToBool(p_args, 0), kAll);
}

template <bool kAll>
void MoveContactBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveContact(p_self, Arg(p_args, 0), Arg(p_args, 1), kAll);
}

template <bool kAll>
void MoveOutsideBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveOutside(p_self, Arg(p_args, 0), Arg(p_args, 1), kAll);
}

void MoveSnapBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveSnap(p_self, Arg(p_args, 0), Arg(p_args, 1));
}

void MoveTowardsPointBuiltin(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  MoveTowardsPoint(AsInstance(p_self), Arg(p_args, 0), Arg(p_args, 1), Arg(p_args, 2));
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
  const float margin = Arg(p_args, 2);
  CInstance* self = AsInstance(p_self);
  CRoom* room = CurrentRoom();
  if (!self || !room) return;
  const float x = horizontal ? Wrapped(self->x, float(room->width), margin) : self->x;
  const float y = vertical ? Wrapped(self->y, float(room->height), margin) : self->y;
  self->SetPosition(x, y);
}

// A path given as a path reference (checked against the table) or as a plain index.
int32_t PathArgument(RValue* p_args, int32_t p_index) {
  if (script::IsKind(p_args[p_index], script::ValueKind::Ref))
    return script::ArgumentToRefIndexInRange(p_args, p_index, script::AssetTag(script::AssetKind::Path), PathCount(),
                                             nullptr, false, false);
  return script::ArgumentToInt32(p_args, p_index);
}

void PathStart(RValue&, VVObjectBase* p_self, VVObjectBase*, int, RValue* p_args) {
  CInstance* self = AsInstance(p_self);
  if (!self) {
    script::ReportRuntimeError("path_start :: function cannot be called from outside the scope of an instance");
    return;
  }
  const int32_t path = PathArgument(p_args, 0);
  const float speed = Arg(p_args, 1);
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
  };
  return kRows;
}

}  // namespace world
