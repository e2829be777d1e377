/*
 * Moves an instance towards a goal, either one step per call or repeatedly while recording the
 * positions in a path. IsFreeFor decides whether a place is open, and MoveWhenFree and
 * TryDirection change the instance only after it agrees. The path planners really move the
 * instance, so PlannerStart remembers its position and direction and restores them on return. The
 * potential steps share one set of settings held in the world state, which PotentialSettingsSet
 * changes for the steps that follow.
 */
#include "runner/world/Motion_Planning.h"

#include <algorithm>
#include <cmath>

#include "runner/world/Collision_Query.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Path_Class.h"
#include "runner/world/World_State.h"

namespace world {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kPlanningPathPointSpeed = 100;
constexpr float kFullTurn = 360;
constexpr float kHalfTurn = 180;
constexpr int32_t kMostStalledRounds = 100;

detail::PotentialSettings& Settings() {
  return World::State().potential;
}

// p_check_all counts only for the all-instances target. With an object target the answer depends
// on that object's instances alone, solid or not.
bool IsFreeFor(CInstance& r_instance, float p_x, float p_y, int32_t p_target, bool p_check_all) {
  if (p_target == kTargetAllInstances)
    return p_check_all ? PlaceEmpty(&r_instance, p_x, p_y, kTargetAllInstances)
                       : PlaceFree(&r_instance, p_x, p_y);
  return !PlaceMeeting(&r_instance, p_target, p_x, p_y);
}

// The exact comparison of floats relies on the last step, which passes the goal's own coordinates
// to SetPosition instead of computed ones.
bool AtGoal(const CInstance& p_instance, float p_x, float p_y) {
  return p_instance.x == p_x && p_instance.y == p_y;
}

float DistanceTo(const CInstance& p_instance, float p_x, float p_y) {
  const float dx = p_x - p_instance.x, dy = p_y - p_instance.y;
  return std::sqrt(dx * dx + dy * dy);
}

// Moves to (p_x, p_y), facing it, when the place is free; true when it moved.
bool MoveWhenFree(CInstance& r_instance, float p_x, float p_y, int32_t p_target, bool p_check_all) {
  if (!IsFreeFor(r_instance, p_x, p_y, p_target, p_check_all)) return false;
  // The direction is taken before the move, while x and y still hold the old place. Afterwards
  // both points would be the same and DirectionTo would give 0.
  r_instance.SetDirection(DirectionTo(r_instance.x, r_instance.y, p_x, p_y));
  r_instance.SetPosition(p_x, p_y);
  return true;
}

// Takes one step along p_direction when the turn from the current direction is allowed and the
// places one step and `ahead` steps away are free.
bool TryDirection(float p_direction, CInstance& r_instance, float p_step, int32_t p_target,
                  bool p_check_all) {
  // Both angles are brought into the range from 0 up to but not including 360 before they are
  // compared. For example, -30 becomes 330, and 0 goes up to 360 and back to 0.
  float wanted = p_direction;
  while (wanted <= 0) wanted += kFullTurn;
  while (wanted >= kFullTurn) wanted -= kFullTurn;
  float current = r_instance.direction;
  while (current < 0) current += kFullTurn;
  while (current >= kFullTurn) current -= kFullTurn;
  float turn = std::fabs(wanted - current);
  // The shorter way round counts: from 350 to 10 the difference is 340, so the turn is 20.
  if (turn > kHalfTurn) turn = kFullTurn - turn;
  const detail::PotentialSettings& settings = Settings();
  if (turn > settings.max_rotation) return false;
  const float radians = p_direction * kPi / kHalfTurn;
  const float c = std::cos(radians), s = std::sin(radians);
  // The sine is subtracted because y grows downwards. With a step of 4 and ahead of 3, the first
  // place tested lies 12 away and the second 4 away, and the instance moves only the 4.
  const float ahead_x = r_instance.x + c * p_step * settings.ahead,
              ahead_y = r_instance.y - s * p_step * settings.ahead;
  const float step_x = r_instance.x + c * p_step, step_y = r_instance.y - s * p_step;
  if (!IsFreeFor(r_instance, ahead_x, ahead_y, p_target, p_check_all) ||
      !IsFreeFor(r_instance, step_x, step_y, p_target, p_check_all))
    return false;
  r_instance.SetDirection(p_direction);
  r_instance.SetPosition(step_x, step_y);
  return true;
}

// The turning part of a potential step: directions ever further from the goal's, either side,
// until one moves; without one, a turn on the spot when that is on.
void TurnTowards(CInstance& r_instance, float p_x, float p_y, float p_step, int32_t p_target,
                 bool p_check_all) {
  const detail::PotentialSettings& settings = Settings();
  const float goal = DirectionTo(r_instance.x, r_instance.y, p_x, p_y);
  // With a rotation step of 10 the offsets tried are 0, -10, +10, -20 and so on to +170, so the
  // clockwise side wins when both are open. PotentialSettingsSet stores a step of at least 1,
  // which lets the loop end.
  for (float m = 0; m < kHalfTurn; m += settings.rotation_step) {
    if (TryDirection(goal - m, r_instance, p_step, p_target, p_check_all)) return;
    if (TryDirection(goal + m, r_instance, p_step, p_target, p_check_all)) return;
  }
  // Nothing was free within the allowed turn, so the instance rotates anticlockwise in place. The
  // next call then measures its turns from a new direction and can reach others.
  if (settings.on_the_spot) r_instance.SetDirection(r_instance.direction + settings.max_rotation);
}

// Where the instance was and faced when a path planner began; put back on every exit.
class PlannerStart {
 public:
  explicit PlannerStart(CInstance& r_instance)
      : m_instance(r_instance), m_x(r_instance.x), m_y(r_instance.y), m_direction(r_instance.direction) {}
  ~PlannerStart() {
    m_instance.SetPosition(m_x, m_y);
    m_instance.SetDirection(m_direction);
  }
  // A second copy would put the instance back a second time, so copying is ruled out.
  PlannerStart(const PlannerStart&) = delete;
  PlannerStart& operator=(const PlannerStart&) = delete;

 private:
  CInstance& m_instance;
  float m_x, m_y, m_direction;
};

// Empties the path into a straight open one starting where the instance stands.
void StartPlannedPath(CPath& r_path, const CInstance& p_instance) {
  r_path.Clear();
  r_path.SetKind(uint32_t(PathKind::Straight));
  r_path.SetClosed(false);
  r_path.AddPoint(p_instance.x, p_instance.y, kPlanningPathPointSpeed);
}

}  // namespace

float DirectionTo(float p_x1, float p_y1, float p_x2, float p_y2) {
  const float dx = p_x2 - p_x1, dy = p_y2 - p_y1;
  // Vertical lines get exact values without going through atan2. Otherwise the angle's sign is
  // flipped for the downward y: (1, -1) gives -45 and so 45, while (1, 1) gives 45 and so 315.
  if (dx == 0) return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
  const float a = std::atan2(dy, dx) * kHalfTurn / kPi;
  return a <= 0 ? -a : kFullTurn - a;
}

bool LinearStep(CInstance& r_instance, float p_x, float p_y, float p_step, int32_t p_target,
                bool p_check_all) {
  if (AtGoal(r_instance, p_x, p_y)) return true;
  const float distance = DistanceTo(r_instance, p_x, p_y);
  const bool within = distance <= p_step;
  // From (0, 0) to (30, 40) with a step of 5, the distance is 50 and the target is (3, 4). A goal
  // within reach is used as it is, so the instance does not overshoot.
  const float tx = within ? p_x : r_instance.x + (p_x - r_instance.x) / distance * p_step;
  const float ty = within ? p_y : r_instance.y + (p_y - r_instance.y) / distance * p_step;
  MoveWhenFree(r_instance, tx, ty, p_target, p_check_all);
  return within;
}

bool LinearPath(CInstance& r_instance, int32_t p_path, float p_x, float p_y, float p_step, int32_t p_target,
                bool p_check_all) {
  CPath* path = PathGet(p_path);
  // These refusals come before the path is emptied, so a bad step leaves its points as they were.
  if (!path || p_step <= 0) return false;
  PlannerStart start(r_instance);
  StartPlannedPath(*path, r_instance);
  for (;;) {
    if (AtGoal(r_instance, p_x, p_y)) break;
    const float before_x = r_instance.x, before_y = r_instance.y;
    if (LinearStep(r_instance, p_x, p_y, p_step, p_target, p_check_all)) break;
    // A step that changes nothing would repeat for ever, as the same place would be tested again.
    // The points added so far stay in the path.
    if (r_instance.x == before_x && r_instance.y == before_y) return false;
    path->AddPoint(r_instance.x, r_instance.y, kPlanningPathPointSpeed);
  }
  path->AddPoint(p_x, p_y, kPlanningPathPointSpeed);
  return true;
}

bool PotentialStep(CInstance& r_instance, float p_x, float p_y, float p_step, int32_t p_target,
                   bool p_check_all) {
  if (AtGoal(r_instance, p_x, p_y)) return true;
  if (DistanceTo(r_instance, p_x, p_y) <= p_step) {
    MoveWhenFree(r_instance, p_x, p_y, p_target, p_check_all);
    return true;
  }
  TurnTowards(r_instance, p_x, p_y, p_step, p_target, p_check_all);
  return false;
}

bool PotentialPath(CInstance& r_instance, int32_t p_path, float p_x, float p_y, float p_step, float p_factor,
                   int32_t p_target, bool p_check_all) {
  CPath* path = PathGet(p_path);
  if (!path || p_factor < 1 || p_step <= 0) return false;
  PlannerStart start(r_instance);
  // The limit is fixed from the starting distance: 100 away with a factor of 4 allows a path of
  // 400.
  const float limit = DistanceTo(r_instance, p_x, p_y) * p_factor;
  StartPlannedPath(*path, r_instance);
  int32_t stalled = 0;
  float last_length = path->GetLength();
  for (;;) {
    if (AtGoal(r_instance, p_x, p_y)) break;
    if (DistanceTo(r_instance, p_x, p_y) <= p_step) {
      MoveWhenFree(r_instance, p_x, p_y, p_target, p_check_all);
      break;
    }
    TurnTowards(r_instance, p_x, p_y, p_step, p_target, p_check_all);
    path->AddPoint(r_instance.x, r_instance.y, kPlanningPathPointSpeed);
    if (path->GetLength() > limit) return false;
    // A turn on the spot adds a point at the same place, so the length stays equal. A hundred such
    // rounds in a row are tolerated to let the instance turn round, and the next one gives up. A
    // round that adds length restarts the count.
    if (path->GetLength() != last_length) {
      stalled = 0;
      last_length = path->GetLength();
    } else if (++stalled > kMostStalledRounds) {
      return false;
    }
  }
  path->AddPoint(p_x, p_y, kPlanningPathPointSpeed);
  return true;
}

void PotentialSettingsSet(float p_max_rotation, float p_rotation_step, float p_ahead, bool p_on_the_spot) {
  detail::PotentialSettings& settings = Settings();
  settings.max_rotation = std::max(1.0f, p_max_rotation);
  settings.rotation_step = std::max(1.0f, p_rotation_step);
  settings.ahead = std::max(1.0f, p_ahead);
  settings.on_the_spot = p_on_the_spot;
}

}  // namespace world
