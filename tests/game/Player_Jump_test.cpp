// The player's jumps on the island: the coyote time after leaving the ground, in which the ground
// jump is still there, the air jumps that stay once it has run out, and the jump buffer, which
// carries a press made shortly before landing out on the landing step.

#include <gtest/gtest.h>

#include <string>

#include "tests/game/Player_Step_Fixture.h"

namespace {

using namespace game::testing_support;

// The launch a jump gives (the jump action's upward speed), and where the floor ends: a player at
// kPastTheLedge stands over nothing.
constexpr double kLaunch = -4;
constexpr double kFloorTop = 300;
constexpr float kPastTheLedge = 700;

class PlayerJumpTest : public PlayerStepTest {
 protected:
  // A fresh player at (x, y) with p_jumps jumps granted on the ground; the one before it is gone.
  void FreshPlayer(float p_x, float p_y, double p_jumps) {
    if (m_player != nullptr) f_instance_destroy(tsl::Value(double(m_player->id)));
    MakePlayer(0, p_x, p_y);
    Set(v_jumps_available, p_jumps);
  }
  // One frame with the jump pressed in it (and held), or with no key at all.
  void FrameWithJump(bool p_pressed) {
    Keys({.jump = p_pressed, .jump_pressed = p_pressed});
    Frame();
  }
  // Whether the frame just run launched a jump.
  bool Launched() const { return Get(v_yspeed) == kLaunch; }
};

// Standing on the floor, then over nothing (as a walk off the ledge leaves it), a jump pressed in
// the p_press-th airborne frame. The coyote time is 12 frames: it runs out in the 12th, taking
// the ground jump with it; air jumps stay.
TEST_F(PlayerJumpTest, CoyoteTime_KeepsTheGroundJumpFor11FramesThenOnlyTheAirJumpsStay) {
  const struct {
    double jumps;
    int press;
    bool launched;
    double jumps_left;
  } cases[] = {{1, 0, true, 0},  {1, 10, true, 0}, {1, 11, false, 0},
               {2, 10, true, 1}, {2, 11, true, 0}, {2, 30, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jumps << " jumps, pressed in airborne frame " << c.press);
    FreshPlayer(100, kFloorTop, c.jumps);
    FrameWithJump(false);
    ASSERT_TRUE(bool(tsl::Holder{m_player}[v_is_on_floor]));
    ASSERT_EQ(Get(v_jump_coyote), 12);
    Set(v_x, kPastTheLedge);
    for (int frame = 0; frame < c.press; ++frame) {
      FrameWithJump(false);
      ASSERT_FALSE(Launched());
    }
    FrameWithJump(true);
    EXPECT_EQ(Launched(), c.launched);
    EXPECT_EQ(Get(v_current_jumps_available), c.jumps_left);
  }
}

// From the ground, every jump granted is used once: the ground jump, then each air jump, and no
// more until the player is back on the floor.
TEST_F(PlayerJumpTest, AirJumps_EachPressInTheAirUsesOneUntilNoneIsLeft) {
  FreshPlayer(100, kFloorTop, 3);
  FrameWithJump(false);
  for (double left : {2, 1, 0}) {
    FrameWithJump(true);
    EXPECT_TRUE(Launched()) << left << " left";
    EXPECT_EQ(Get(v_current_jumps_available), left);
    for (int frame = 0; frame < 5; ++frame) FrameWithJump(false);
  }
  FrameWithJump(true);
  EXPECT_FALSE(Launched()) << "no jump is left in the air";
  EXPECT_EQ(State(), "jump");
}

// A player falling onto the floor from 60 pixels up, the jump pressed p_early frames before the
// landing frame: the buffer of 8 frames is lowered before the landing restores the jumps, so a
// press up to 7 frames early launches on the landing frame, and one 8 frames early is forgotten.
TEST_F(PlayerJumpTest, JumpBuffer_APressShortlyBeforeLandingLaunchesOnTheLandingFrame) {
  constexpr float kDropHeight = 60;
  FreshPlayer(100, kFloorTop - kDropHeight, 1);
  int landing = 0;
  do {
    FrameWithJump(false);
  } while (!(Get(v_y) == kFloorTop && bool(tsl::Holder{m_player}[v_is_on_floor])) && ++landing < 200);
  ASSERT_GT(landing, 10) << "a fall of some frames";
  const struct {
    int early;
    bool launched;
  } cases[] = {{0, true}, {1, true}, {7, true}, {8, false}, {12, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pressed " << c.early << " frames early");
    FreshPlayer(100, kFloorTop - kDropHeight, 1);
    for (int frame = 0; frame <= landing; ++frame) FrameWithJump(frame == landing - c.early);
    EXPECT_EQ(Get(v_y), kFloorTop) << "on the floor at the landing frame";
    EXPECT_EQ(Launched(), c.launched);
    EXPECT_EQ(Get(v_jump_buffer), 0) << "a launch or the count-down empties the buffer";
  }
}

}  // namespace
