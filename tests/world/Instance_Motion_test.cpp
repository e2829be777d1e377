/*
 * Moves one spawned instance a step at a time and compares its places with figures worked out by
 * hand: under speed, friction and gravity, along paths, and round the room's edge. The instance
 * starts at (10, 10); tests set it going through its setters or through built-ins called with it
 * as self, run the motion phase, then read x, y and the path record back. Order matters for paths:
 * path_start comes before the steps, and the record still holds its last position once the path
 * has ended.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/world/Path_Class.h"
#include "runner/world/Step_Phases.h"
#include "runner/world/World_Builtins.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using script::RValue;
using Log = std::vector<std::string>;
using testing_support::kPlain;

class InstanceMotionTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    RegisterGameFunctions();
    m_instance = Spawn(kPlain, 10, 10);
  }
  void TearDown() override {
    // Paths go before the base fixture is torn down, so none made by one test is still there for
    // the next.
    PathFreeAll();
    BuiltinCallTestOn::TearDown();
  }

  // A new path through the points; returns its index.
  static int32_t MakePath(std::initializer_list<PathPoint> p_points, bool p_closed) {
    const int32_t index = PathAdd();
    for (const PathPoint& point : p_points) PathGet(index)->AddPoint(point.x, point.y, point.speed);
    PathGet(index)->SetClosed(p_closed);
    return index;
  }
  // Goes through the path_start built-in, so the placing of the instance on an absolute path is
  // covered along with the stepping.
  void StartPath(int32_t p_path, double p_speed, int32_t p_end_action, bool p_absolute) {
    CallAs(m_instance, nullptr, "path_start",
           {Num(p_path), Num(p_speed), Num(p_end_action), script::testing_support::Bool(p_absolute)});
  }
  // Runs the motion phase p_steps times; the places after each step.
  std::vector<std::pair<float, float>> Steps(int p_steps) {
    std::vector<std::pair<float, float>> places;
    for (int i = 0; i < p_steps; ++i) {
      MoveInstances();
      // Read after the whole phase, so a path that restarts within a step shows only the place it
      // ended on.
      places.emplace_back(m_instance->x, m_instance->y);
    }
    return places;
  }
  using Places = std::vector<std::pair<float, float>>;

  CInstance* m_instance = nullptr;
};

TEST_F(InstanceMotionTest, FrictionAndGravityOverSeveralStepsGiveTheHandComputedPlaces) {
  struct Case {
    const char* what;
    float hspeed, vspeed, friction, gravity, gravity_direction;
    int steps;
    float x, y;
  };
  const Case cases[] = {
      {"friction slows to a stop", 3, 0, 1, 0, 270, 4, 10 + 2 + 1 + 0 + 0, 10},
      {"vertical speed alone", 0, -2, 0, 0, 270, 3, 10, 10 - 6},
      {"at rest stays", 0, 0, 0, 0, 270, 2, 10, 10},
      {"friction never reverses", 0.3f, 0, 0.5f, 0, 270, 3, 10, 10},
      {"friction along a diagonal", 3, -4, 1, 0, 270, 2, 10 + 2.4f + 1.8f, 10 - 3.2f - 2.4f},
      {"gravity downwards accumulates", 0, 0, 0, 0.5f, 270, 3, 10, 10 + 0.5f + 1 + 1.5f},
      {"gravity to the right", 2, 0, 0, 1, 0, 2, 10 + 3 + 4, 10},
      {"friction eats each step's gravity", 0, 0, 0.5f, 0.5f, 270, 4, 10, 10 + 4 * 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one instance, so every value that steers the motion is written again; one
    // left out would leak in from the case before.
    m_instance->SetPosition(10, 10);
    m_instance->SetHSpeed(c.hspeed);
    m_instance->SetVSpeed(c.vspeed);
    m_instance->friction = c.friction;
    m_instance->gravity = c.gravity;
    m_instance->gravity_direction = c.gravity_direction;
    Steps(c.steps);
    EXPECT_NEAR(m_instance->x, c.x, 1e-4);
    EXPECT_NEAR(m_instance->y, c.y, 1e-4);
  }
  // Motions add as vectors with y growing downwards: 2 towards 90 gives (0, -2), then 2 towards 0
  // gives (2, -2), which points to 45.
  m_instance->SetSpeed(0);
  m_instance->friction = m_instance->gravity = 0;
  CallAs(m_instance, nullptr, "motion_add", {Num(90), Num(2)});
  CallAs(m_instance, nullptr, "motion_add", {Num(0), Num(2)});
  EXPECT_NEAR(m_instance->hspeed, 2, 1e-6);
  EXPECT_NEAR(m_instance->vspeed, -2, 1e-6);
  EXPECT_NEAR(m_instance->direction, 45, 1e-4);
}

TEST_F(InstanceMotionTest, AClosedPathFollowedRelativelyStopsAtItsEndWithTheEndOfPathEvent) {
  const int32_t square = MakePath({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}, true);
  StartPath(square, 100, 0, false);  // a quarter of the 400-pixel loop each step
  // Drops what was logged so far, so the comparison below sees only events from the steps.
  TakeLog();
  EXPECT_EQ(Steps(4), (Places{{110, 10}, {110, 110}, {10, 110}, {10, 10}}));
  EXPECT_EQ(m_instance->path_state->path_index, -1);
  EXPECT_EQ(m_instance->path_state->path_position, 1);
  EXPECT_EQ(TakeLog(), (Log{"E7.8#" + std::to_string(m_instance->id)}));
  // After a path step the heading remains and the speeds are 0.
  EXPECT_EQ(m_instance->speed, 0);
  EXPECT_EQ(m_instance->hspeed, 0);
  EXPECT_EQ(m_instance->direction, 90) << "the last piece ran upwards";
  EXPECT_EQ(Steps(1), (Places{{10, 10}})) << "no path any more";
}

TEST_F(InstanceMotionTest, OpenPathsRestartContinueAndReverseAtTheirEnds) {
  const int32_t line = MakePath({{0, 0, 100}, {100, 0, 100}}, false);
  struct Case {
    const char* what;
    int32_t end_action;
    double speed;
    Places places;
  };
  // At 50 a step the 100-pixel line ends on the second step. Restart shows 0 there instead of 100,
  // continue carries on from 100, and reverse turns the speed round at 100 and again at 0.
  const Case cases[] = {
      {"restart jumps back in the same step", 1, 50, {{50, 0}, {0, 0}, {50, 0}}},
      {"continue shifts the path on", 2, 50, {{50, 0}, {100, 0}, {150, 0}, {200, 0}}},
      {"reverse turns back", 3, 50, {{50, 0}, {100, 0}, {50, 0}, {0, 0}, {50, 0}}},
      {"negative speed starts at the far end", 0, -50, {{50, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Far off the line, so an x of 0 or 100 before any step can only come from path_start itself.
    m_instance->SetPosition(500, 500);
    StartPath(line, c.speed, c.end_action, true);
    EXPECT_EQ(m_instance->x, c.speed < 0 ? 100 : 0) << "absolute: placed on the starting end";
    EXPECT_EQ(Steps(int(c.places.size())), c.places);
  }
  // Holds because the last case has end action 0, which ends the path; a case with another action
  // added after it would break this.
  EXPECT_EQ(m_instance->path_state->path_index, -1);
  StartPath(line, 50, 3, true);
  Steps(2);
  EXPECT_EQ(m_instance->path_state->path_speed, -50) << "reversed at the far end";
  // A negative index is stored and nothing else happens; path_end stops any path.
  StartPath(-3, 50, 0, true);
  EXPECT_EQ(m_instance->path_state->path_index, -3);
  // Starts a real path again, so the -1 below comes from path_end stopping something.
  StartPath(line, 50, 0, true);
  CallAs(m_instance, nullptr, "path_end");
  EXPECT_EQ(m_instance->path_state->path_index, -1);
  const std::string error = LastError([&] {
    CallAs(m_global, nullptr, "path_start", {Num(line), Num(1), Num(0), Num(1)});
  });
  EXPECT_NE(error.find("path_start :: function cannot be called from outside the scope of an instance"),
            std::string::npos)
      << error;
}

TEST_F(InstanceMotionTest, MoveWrapWrapsAcrossTheRoom) {
  struct Case {
    float x;
    float wrapped;
  };
  m_room.width = 640;
  // 650 - 640 = 10 and -5 + 640 = 635, while 320 is inside and stays. Only the first flag is true,
  // so y must not change.
  for (const Case& c : {Case{650, 10}, Case{-5, 635}, Case{320, 320}}) {
    m_instance->SetPosition(c.x, 7);
    CallAs(m_instance, nullptr, "move_wrap",
           {script::testing_support::Bool(true), script::testing_support::Bool(false), Num(0)});
    EXPECT_EQ(m_instance->x, c.wrapped) << c.x;
    EXPECT_EQ(m_instance->y, 7);
  }
}

}  // namespace
}  // namespace world
