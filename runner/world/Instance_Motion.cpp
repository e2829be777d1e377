// Instance motion: friction and gravity, added motions, following paths with their end actions,
// and the step's motion phase.
#include <cmath>

#include "runner/platform/Platform.h"
#include "runner/world/Event_Dispatch.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Path_Class.h"
#include "runner/world/Room_Instance_Walk.h"
#include "runner/world/Room_Main.h"
#include "runner/world/Step_Phases.h"

namespace world {

// Friction works on speed and gravity on the components, so each part ends by bringing the other
// form up to date. Friction comes first, and gravity then adds to the slowed motion.
void CInstance::ApplyFrictionAndGravity() {
  if (friction != 0) {
    const float s = speed;
    // With friction 0.5, a speed of 3 becomes 2.5 and -3 becomes -2.5. A speed of 0.25 would
    // become -0.25, which crosses zero and is set to 0 below. At speed 0 this gives 0.5, but the
    // later s != 0 test keeps the instance still.
    const float n = s > 0 ? s - friction : s + friction;
    if ((s > 0 && n < 0) || (s < 0 && n > 0)) {
      // Friction never reverses the motion.
      speed = 0;
      SetComponentsFromSpeed();
    } else if (s != 0 && n != s) {
      speed = n;
      SetComponentsFromSpeed();
    }
  }
  if (gravity != 0) {
    const float radians = platform::DegreesToRadians(gravity_direction);
    hspeed += std::cos(radians) * gravity;
    // Subtracted because y grows downwards: gravity 1 in direction 90 lowers vspeed by 1, which is
    // upwards on screen.
    vspeed -= std::sin(radians) * gravity;
    SetSpeedFromComponents();
  }
}

void CInstance::AddMotion(float p_direction, float p_speed) {
  const float radians = platform::DegreesToRadians(p_direction);
  hspeed += std::cos(radians) * p_speed;
  vspeed -= std::sin(radians) * p_speed;
  SetSpeedFromComponents();
}

namespace {

// Path angles use this single-precision pi.
constexpr float kPathPi = 3.1415927f;

// (p_dx, p_dy) turned by the orientation whose cosine and sine are given, then scaled.
Point2 Oriented(float p_dx, float p_dy, float p_c, float p_s, float p_scale) {
  // Angles turn anticlockwise on screen: at 90 degrees (cosine 0, sine 1) the offset (10, 0)
  // becomes (0, -10), before scaling.
  return {(p_c * p_dx + p_s * p_dy) * p_scale, (p_c * p_dy - p_s * p_dx) * p_scale};
}

}  // namespace

// A negative path only stops the following and leaves the other path values alone. A missing path,
// one without length, or a negative scale also ends with path_index -1.
void CInstance::StartPath(int32_t p_path, float p_speed, float p_scale, float p_orientation, bool p_relative,
                          int32_t p_end_action) {
  PathState& state = EnsurePathState();
  state.path_index = p_path;
  if (p_path < 0) return;
  const CPath* path = PathGet(p_path);
  if (!path || !(path->GetLength() > 0)) {
    state.path_index = -1;
    return;
  }
  state.path_speed = p_speed;
  // A negative speed runs the path backwards, so it starts from the end.
  state.path_position = p_speed >= 0 ? 0.0f : 1.0f;
  state.path_positionprevious = state.path_position;
  state.path_scale = p_scale;
  if (p_scale < 0) {
    state.path_index = -1;
    return;
  }
  state.path_orientation = p_orientation;
  state.path_endaction = p_end_action;
  if (p_relative) {
    state.path_origin_x = x;
    state.path_origin_y = y;
    return;
  }
  const PathPoint start = path->GetPosition(state.path_speed < 0 ? 1.0f : 0.0f);
  SetPosition(start.x, start.y);
  // The origin is the path's first point even when the instance starts at the last, because
  // AdvancePath() measures its offsets from position 0.
  const PathPoint first = path->GetPosition(0);
  state.path_origin_x = first.x;
  state.path_origin_y = first.y;
}

// Moves the instance one step along its path and returns true when it has reached an end with a
// nonzero path speed.
bool CInstance::AdvancePath() {
  if (!path_state) return false;
  PathState& state = *path_state;
  const CPath* path = PathGet(state.path_index);
  if (!path || !(path->GetLength() > 0)) return false;
  const float orientation = state.path_orientation * kPathPi / 180;
  const float c = std::cos(orientation), s = std::sin(orientation);
  // The path's speed at this position acts as a percentage. With 100 here, scale 1, path_speed 4
  // and length 200, the position grows by 4 / 200 = 0.02; scale 2 halves that to 0.01.
  const float factor = path->GetPosition(state.path_position).speed;
  SetPathPosition(state.path_position +
                  (factor / (state.path_scale * 100)) * state.path_speed / path->GetLength());

  // The end actions write positions beyond [0, 1] unclamped.
  const float p = state.path_position;
  bool ended = false;
  if (p >= 1 || p <= 0) {
    ended = state.path_speed != 0;
    // Exactly 0 or 1 counts as an end only when the motion leads out of the path there, so a
    // forward run standing at 0 is not sent back.
    const bool backwards = p < 0 || (p == 0 && state.path_speed < 0);
    const bool forwards = p > 1 || (p == 1 && state.path_speed > 0);
    switch (PathEndAction(state.path_endaction)) {
      case PathEndAction::Stop:
        if (backwards || forwards) {
          state.path_position = backwards ? 0.0f : 1.0f;
          state.path_index = -1;
        }
        break;
      case PathEndAction::Restart:
        if (backwards)
          state.path_position = p + 1;
        else if (forwards)
          state.path_position = p - 1;
        break;
      case PathEndAction::Continue: {
        const PathPoint last = path->GetPosition(1), first = path->GetPosition(0);
        // Moves the origin by the path's whole extent so that the next lap starts where this one
        // ended. For an unturned path from (0, 0) to (100, 0) at scale 1, position 1.02 moves the
        // origin 100 to the right and becomes 0.02.
        const Point2 shift = Oriented(last.x - first.x, last.y - first.y, c, s, state.path_scale);
        const float sign = backwards ? -1.0f : forwards ? 1.0f : 0.0f;
        if (sign != 0) {
          state.path_origin_x += sign * shift.x;
          state.path_origin_y += sign * shift.y;
          state.path_position = p - sign;
        }
        break;
      }
      case PathEndAction::Reverse:
        if (backwards) {
          state.path_position = -p;
          state.path_speed = std::fabs(state.path_speed);
        } else if (forwards) {
          // The overshoot is folded back: 1.02 becomes 0.98, and the speed turns negative.
          state.path_position = 2 - p;
          state.path_speed = -std::fabs(state.path_speed);
        }
        break;
      default:
        state.path_position = 1;
        state.path_index = -1;
        break;
    }
  }

  const PathPoint at = path->GetPosition(state.path_position), first = path->GetPosition(0);
  const Point2 offset = Oriented(at.x - first.x, at.y - first.y, c, s, state.path_scale);
  const float nx = offset.x + state.path_origin_x, ny = offset.y + state.path_origin_y;
  // The step's heading stays in `direction`; the ordinary motion then adds nothing.
  if (hspeed != nx - x) {
    hspeed = nx - x;
    SetSpeedFromComponents();
  }
  if (vspeed != ny - y) {
    vspeed = ny - y;
    SetSpeedFromComponents();
  }
  if (speed != 0) {
    // Cleared through speed so that the direction survives. Left in place, the components would be
    // added again by MoveInstances() and the step would count twice.
    speed = 0;
    SetComponentsFromSpeed();
  }
  SetPosition(nx, ny);
  return ended;
}

void MoveInstances() {
  CRoom* room = CurrentRoom();
  if (!room) return;
  const int64_t stamp = TakeEventPhaseStamp();
  room->active.Walk(nullptr, [stamp](CInstance* p_instance) {
    if (!p_instance->IsLive() || p_instance->AtRest()) return;
    p_instance->ApplyFrictionAndGravity();
    // Instances made during this phase do not see the end of their path yet.
    if (p_instance->AdvancePath() && p_instance->creation_stamp <= stamp)
      PerformEventSafe(p_instance, p_instance, EventKind::Other, kOtherEndOfPath);
    // The components are read after the event, so a speed set in the end-of-path event already
    // moves the instance in this step.
    p_instance->SetPosition(p_instance->x + p_instance->hspeed, p_instance->y + p_instance->vspeed);
  });
}

}  // namespace world
