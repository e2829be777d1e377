// The input manager's gamepad half: pads taken up as they connect, the switch between the pad
// and the keyboard, the pad's flags and sticks (also beside a touch screen's controls), and the
// pause on the loss of the pad in use.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Pad_Buttons.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

inline constinit tsl::Function t_ds_list_size{"ds_list_size"};

class InputGamepadTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_ds_list_size, &t_instance_number}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    LoadGame();
    input::SetGamepadCount(input::kStandardPadSlots);
    input::SetGamepadSlot(0, &m_pad);
    StartGame();
  }
  void TearDown() override {
    input::SetGamepadSlot(0, nullptr);
    input::SetGamepadCount(0);
    GameTest::TearDown();
    m_renderer.reset();
  }
  // One frame with the pad's buttons and axes as given (indices of the standard layout; the
  // standard layout's vertical axes read negated, so -1 stored is the stick pushed down).
  void PadFrame(std::vector<size_t> p_held = {}, std::vector<float> p_axes = {0, 0, 0, 0}) {
    std::vector<float> buttons(16, 0.0f);
    for (size_t index : p_held) buttons[index] = 1.0f;
    m_pad.Store(buttons, p_axes);
    Frame();
  }
  void Connect() {
    m_pad.SetConnected(true);
    PadFrame();
    ASSERT_EQ(t_ds_list_size(Input(v_gamepad_devices)).Real(), 1);
  }
  // Face A pressed and released: the pad takes over.
  void TakeOver() {
    PadFrame({kPadFaceA});
    PadFrame();
    ASSERT_EQ(Input(v_state).Real(), 1);
  }
  double Flag(const tsl::Variable& p_name) const { return Input(p_name).Real(); }
  // One frame of a table of pad frames and the movement the input manager then holds.
  struct MoveFrame {
    std::vector<size_t> held;
    std::vector<float> axes;
    double move_force, dir_move;
    bool moving;
    bool interact = false;
  };
  void ExpectMovement(const MoveFrame& p_frame) const {
    EXPECT_NEAR(Flag(v_move_force), p_frame.move_force, 1e-9) << p_frame.axes[0] << "," << p_frame.axes[1];
    EXPECT_NEAR(Flag(v_dir_move), p_frame.dir_move, 1e-9) << p_frame.axes[0] << "," << p_frame.axes[1];
    EXPECT_EQ(bool(Flag(v_is_moving_any)), p_frame.moving);
  }

  input::CGamepad m_pad{16, 4};
  std::unique_ptr<gal_test::Renderer> m_renderer;
};

TEST_F(InputGamepadTest, APadTakesOverOnlyWhenAFaceOrStartButtonIsReleased) {
  Connect();
  EXPECT_EQ(Flag(v_state), 0) << "connecting alone does not switch";
  PadFrame({}, {1, 0, 0, 0});
  PadFrame();
  EXPECT_EQ(Flag(v_state), 0) << "a stick does not switch";
  PadFrame({kPadFaceA});
  EXPECT_EQ(Flag(v_state), 0) << "the press does not switch";
  PadFrame();
  EXPECT_EQ(Flag(v_state), 1) << "the release does";
  EXPECT_EQ(Flag(v_gamepad_device), 0);
  EXPECT_EQ(Flag(v_just_switched_input_mode), 1);
  EXPECT_FALSE(bool(Global(v_is_playstation_controller))) << "no PlayStation word in the description";
  EXPECT_TRUE(Input(v_input_guide) == Value(Input(v_input_guides)[v_xbox]));
  PadFrame();
  EXPECT_EQ(Flag(v_just_switched_input_mode), 0);

  input::KeyDownMessage(vk_enter, 0, false);
  PadFrame();
  input::KeyUpMessage(vk_enter, 0);
  PadFrame();
  EXPECT_EQ(Flag(v_state), 0) << "Enter released on the keyboard gives it back";
  EXPECT_EQ(Flag(v_gamepad_device), -1);
}

TEST_F(InputGamepadTest, APlayStationPadGetsItsNamesAndGlyphs) {
  m_pad.SetDescription("Sony Interactive Entertainment DualSense Wireless Controller");
  Connect();
  TakeOver();
  EXPECT_TRUE(bool(Global(v_is_playstation_controller)));
  EXPECT_TRUE(Input(v_input_guide) == Value(Input(v_input_guides)[v_playstation]));
  const Value jump = f_variable_struct_get(Input(v_gamepad_map), "jump");
  EXPECT_EQ(jump[v_name].Get().Text(), "CROSS");
}

TEST_F(InputGamepadTest, SticksAndTheDpadMoveAndStartPauses) {
  Connect();
  TakeOver();
  const MoveFrame frames[] = {{{}, {0.15f, 0, 0, 0}, 0, 0, false},
                              {{}, {1, 0, 0, 0}, 1, 0, true},
                              {{}, {0, 1, 0, 0}, 1, 90, true},
                              {{kPadDpadRight}, {-1, 0, 0, 0}, 1, 0, true}};
  for (const auto& frame : frames) {
    PadFrame(frame.held, frame.axes);
    ExpectMovement(frame);
  }
  PadFrame({}, {0, -1, 0, 0});
  EXPECT_EQ(Flag(v_jl_down_pressed), 1) << "the stick's first frame down";
  EXPECT_EQ(Flag(v_down_menu_pressed), 1);
  PadFrame({}, {0, -1, 0, 0});
  EXPECT_EQ(Flag(v_jl_down_pressed), 0);
  EXPECT_EQ(Flag(v_crouch), 1);
  PadFrame({kPadStart});
  EXPECT_EQ(Flag(v_pause), 1);
  EXPECT_EQ(Flag(v_unpause), 1);
  EXPECT_EQ(Flag(v_ui_back), 1);
  PadFrame({kPadFaceA});
  EXPECT_EQ(Flag(v_enter_pressed), 1);
  EXPECT_EQ(Flag(v_jump_pressed), 1) << "A is the pad's default jump";
}

// On a touch screen with a pad in use, the touch controls stand aside and the pad's own
// movement and interact reach the game.
TEST_F(InputGamepadTest, OnATouchScreenThePadInUseStillMovesAndInteracts) {
  tsl::global[v_is_platform_mobile] = true;
  tsl::global[v_in_game] = true;
  world::CInstance* touch = Spawn(game::assets::o_mobile);
  ASSERT_TRUE(world::PerformEventSafe(touch, touch, world::EventKind::Create, 0));
  Connect();
  TakeOver();
  const MoveFrame frames[] = {{{}, {1, 0, 0, 0}, 1, 0, true, false},
                              {{kPadFaceB}, {0, 1, 0, 0}, 1, 90, true, true},
                              {{}, {0, 0, 0, 0}, 0, 0, false, false}};
  for (const auto& frame : frames) {
    PadFrame(frame.held, frame.axes);
    ASSERT_TRUE(world::PerformEventSafe(touch, touch, world::EventKind::Step, 1));
    ExpectMovement(frame);
    EXPECT_EQ(bool(Flag(v_interact)), frame.interact) << "B is the pad's default interact";
  }
}

TEST_F(InputGamepadTest, LosingThePadInUsePausesTheGame) {
  Connect();
  TakeOver();
  tsl::global[v_in_game] = true;
  m_pad.SetConnected(false);
  PadFrame();
  EXPECT_EQ(t_ds_list_size(Input(v_gamepad_devices)).Real(), 0) << "dropped from the list";
  EXPECT_EQ(Flag(v_state), 1) << "the state stays";
  ASSERT_TRUE(world::PerformEventSafe(m_control, m_control, world::EventKind::Step, 2));
  EXPECT_EQ(t_instance_number(game::assets::o_pause).Real(), 1);
}

}  // namespace
