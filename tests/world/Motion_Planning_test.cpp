// The planners and moves that look ahead: linear and potential steps towards a goal, a linear
// path written into a path asset, and move_and_collide stopping at (or sliding along) what it
// meets and listing it.

#include <gtest/gtest.h>

#include "runner/world/Path_Class.h"
#include "runner/world/World_Builtins.h"
#include "tests/support/Builtin_Call.h"
#include "tests/world/Room_Fixture.h"

namespace world {
namespace {

using script::RValue;
using testing_support::kMover;
using testing_support::kWall;

// Each test calls the built-ins by name through CallAs, with a spawned instance as self, then
// reads back that instance's position, the path asset or the returned array.
class MotionPlanningTest : public ::testing_support::BuiltinCallTestOn<testing_support::RoomTest> {
 protected:
  void SetUp() override {
    BuiltinCallTestOn::SetUp();
    // Registered after the base set-up and before any test body, since the tests find these
    // functions by name.
    RegisterGameFunctions();
  }
  // Takes one step of length 4 towards the goal; the final 0 limits obstacles to solid instances.
  // The built-in answers with a real, so 0.5 splits true from false.
  bool Step(CInstance* p_self, const char* p_name, float p_x, float p_y) {
    return script::RValueToReal(CallAs(p_self, nullptr, p_name, {Num(p_x), Num(p_y), Num(4), Num(0)})) > 0.5;
  }
};

TEST_F(MotionPlanningTest, LinearStepsStopBeforeASolidInstance) {
  CInstance* mover = Spawn(kMover, 0, 0);
  Spawn(kWall, 30, 0);  // its box starts at x 30; the mover's is 16 wide
  // Three calls bring x to 4, 8 and 12, where the box ends at 28. A fourth step would end it at
  // 32, past 30, so the remaining calls leave x at 12.
  for (int32_t i = 0; i < 10; ++i) EXPECT_FALSE(Step(mover, "mp_linear_step", 100, 0)) << i;
  EXPECT_EQ(mover->x, 12) << "the step to 16 would meet the wall";
  EXPECT_EQ(mover->y, 0);
  mover->SetPosition(0, 50);
  // The goal is 3 away and the step is 4: the mover lands on the goal instead of overshooting to
  // 4.
  EXPECT_TRUE(Step(mover, "mp_linear_step", 3, 50)) << "the goal lies within the step";
  EXPECT_EQ(mover->x, 3);
  mover->SetPosition(0, 100);
  EXPECT_FALSE(Step(mover, "mp_potential_step", 100, 100));
  EXPECT_NEAR(mover->x, 4, 1e-4) << "open water: straight at the goal";
  EXPECT_NEAR(mover->y, 100, 1e-4);
}

TEST_F(MotionPlanningTest, ALinearPathRunsToTheGoalAndPutsTheInstanceBack) {
  CInstance* mover = Spawn(kMover, 0, 100);
  Spawn(kWall, 30, 0);
  const int32_t path = PathAdd();
  const RValue reached =
      CallAs(mover, nullptr, "mp_linear_path", {Num(path), Num(100), Num(100), Num(4), Num(0)});
  EXPECT_GT(script::RValueToReal(reached), 0.5);
  const CPath* made = PathGet(path);
  // Fatal on failure, because the first and last points are read next.
  ASSERT_GE(made->GetNumber(), 2);
  EXPECT_EQ(made->GetPoint(0).x, 0);
  EXPECT_EQ(made->GetPoint(made->GetNumber() - 1).x, 100);
  EXPECT_EQ(made->GetPoint(made->GetNumber() - 1).y, 100);
  EXPECT_EQ(mover->x, 0) << "the instance is put back";
  EXPECT_EQ(mover->y, 100);
  // On row 0 the straight line to x 100 runs into the wall at x 30; on row 100 it passed clear.
  mover->SetPosition(0, 0);
  const RValue blocked =
      CallAs(mover, nullptr, "mp_linear_path", {Num(path), Num(100), Num(0), Num(4), Num(0)});
  EXPECT_LT(script::RValueToReal(blocked), 0.5) << "the wall is in the way";
}

TEST_F(MotionPlanningTest, MoveAndCollideListsWhatItMetAndNeverEntersIt) {
  CInstance* mover = Spawn(kMover, 0, 0);
  CInstance* wall = Spawn(kWall, 30, 0);
  const RValue met = CallAs(mover, nullptr, "move_and_collide", {Num(100), Num(0), Num(kWall)});
  // Must hold before element 0 is read below.
  ASSERT_EQ(script::ArrayLength(met), 1);
  EXPECT_EQ(script::RValueGetInstance(*script::ArrayElementAt(const_cast<RValue*>(&met), 0)), wall);
  // Checks for overlap at the resting place, so the exact stopping x is left open.
  EXPECT_LT(script::RValueToReal(
                CallAs(mover, nullptr, "place_meeting", {Num(mover->x), Num(mover->y), Num(kWall)})),
            0.5);

  CInstance* free_mover = Spawn(kMover, 0, 200);
  const RValue none = CallAs(free_mover, nullptr, "move_and_collide", {Num(20), Num(10), Num(kWall)});
  EXPECT_EQ(script::ArrayLength(none), 0);
  EXPECT_NEAR(free_mover->x, 20, 1e-4);
  EXPECT_NEAR(free_mover->y, 210, 1e-4);
}

}  // namespace
}  // namespace world
