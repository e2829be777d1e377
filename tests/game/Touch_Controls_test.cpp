// The touch controls (o_mobile): the stick taken and followed by a finger, the two buttons'
// presses, what the controls hand the input manager a frame later (the movement and hold flags
// among it), and which controls stand aside on the pad, outside play and while a station's panel
// is open.

#include <gtest/gtest.h>

#include <memory>

#include "runner/sprite/Sprite.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The GUI layer the controls are laid out on, and the size of every control's sprite.
constexpr double kTouchGuiWidth = 640;
constexpr double kTouchGuiHeight = 360;
constexpr int32_t kTouchSpriteSide = 32;
// Where the controls stand on that layer at scale 1: the stick's centre, the buttons' centres.
constexpr int32_t kStickX = 120, kStickY = 250;
constexpr int32_t kInteractX = 510, kInteractY = 282;
constexpr int32_t kStatsX = 544, kStatsY = 180;

class TouchControlsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_instance_number}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    sprite::Sprite_Init();
    // Sprites of the demo's size at every index up to the controls': their sizes are the hit
    // areas; having no frames, they draw nothing.
    for (int32_t index = 0; index <= game::assets::s_touch_stick_knob; ++index) {
      auto sprite = std::make_unique<sprite::CSprite>();
      sprite->width = sprite->height = kTouchSpriteSide;
      sprite->x_origin = sprite->y_origin = kTouchSpriteSide / 2;
      ASSERT_EQ(sprite::SpriteAdd(std::move(sprite), "spr_test"), index);
    }
    LoadGame();
    StartGame();
    tsl::global[v_ui_scale] = 1;
    tsl::global[v_ui_width] = kTouchGuiWidth;
    tsl::global[v_ui_height] = kTouchGuiHeight;
    tsl::global[v_in_game] = true;
    tsl::global[v_interactable_ui] = noone;
    tsl::global[v_is_platform_mobile] = true;
    m_mobile = Spawn(game::assets::o_mobile);
    ASSERT_TRUE(world::PerformEventSafe(m_mobile, m_mobile, world::EventKind::Create, 0));
  }
  void TearDown() override {
    GameTest::TearDown();
    sprite::Sprites_Free();
    m_renderer.reset();
  }

  // One frame as the runner orders it: input, the input manager's and the controls' Begin Steps,
  // then the two GUI passes that read the touches.
  void TouchFrame() {
    Frame();
    ASSERT_TRUE(world::PerformEventSafe(m_mobile, m_mobile, world::EventKind::Step, 1));
    ASSERT_TRUE(world::PerformEventSafe(m_mobile, m_mobile, world::EventKind::Draw, 74));
    ASSERT_TRUE(world::PerformEventSafe(m_mobile, m_mobile, world::EventKind::Draw, 64));
  }
  double Mobile(const tsl::Variable& p_name) const { return Value(tsl::Holder(m_mobile)[p_name]).Real(); }
  bool MobileFlag(const tsl::Variable& p_name) const { return bool(Value(tsl::Holder(m_mobile)[p_name])); }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  world::CInstance* m_mobile = nullptr;
};

TEST_F(TouchControlsTest, TheStickFollowsItsFingerAndReachesTheInputManagerAFrameLater) {
  const struct {
    int32_t x, y;
    double dir, strength;
  } places[] = {{kStickX, kStickY - 20, 90, 0.75},  // straight up, half the travel
                {kStickX, kStickY, 0, 0},           // on the centre
                {kStickX + 27, kStickY, 0, 1},      // past two thirds of the travel
                {kStickX - 300, kStickY, 180, 1}};  // far outside the grab area: still held
  input::TouchPointerDown(1, kStickX + 5, kStickY);
  TouchFrame();
  ASSERT_TRUE(MobileFlag(v_stick_follow));
  EXPECT_EQ(Mobile(v_stick_device), 0);
  EXPECT_EQ(Input(v_dir_move).Real(), -1) << "not before the next Begin Step";
  for (const auto& place : places) {
    input::TouchPointerMove(1, place.x, place.y);
    TouchFrame();
    EXPECT_DOUBLE_EQ(Mobile(v_stick_dir), place.dir) << place.x << "," << place.y;
    EXPECT_DOUBLE_EQ(Mobile(v_stick_strength), place.strength) << place.x << "," << place.y;
  }
  EXPECT_DOUBLE_EQ(Input(v_dir_move).Real(), places[2].dir) << "the previous frame's stick";
  EXPECT_DOUBLE_EQ(Input(v_move_force).Real(), places[2].strength);
  input::TouchPointerUp(1, places[3].x, places[3].y);
  TouchFrame();
  EXPECT_FALSE(MobileFlag(v_stick_follow));
  EXPECT_EQ(Mobile(v_stick_device), -1);
  EXPECT_EQ(Mobile(v_stick_dir), -1);
  TouchFrame();
  EXPECT_EQ(Input(v_dir_move).Real(), -1);
  EXPECT_EQ(Input(v_move_force).Real(), 0);
}

// The player moves by the input manager's movement flags and holds by its interact_hold; on a
// touch screen the controls give them a frame later: any movement while the stick is off its
// centre, sideways movement past a fifth of the strength across, the hold while a finger stays on
// the interact button.
TEST_F(TouchControlsTest, TheStickAndTheInteractButtonGiveTheMovementAndHoldFlags) {
  const struct {
    int32_t x, y;
    bool any, horizontal;
  } places[] = {{kStickX, kStickY - 20, true, false},      // straight up
                {kStickX + 27, kStickY, true, true},       // full strength to the right
                {kStickX - 3, kStickY - 20, true, false},  // up, a little to the left
                {kStickX - 8, kStickY, true, true},        // 0.3 of the strength to the left
                {kStickX - 4, kStickY, true, false},       // 0.15 of it: not yet sideways
                {kStickX, kStickY, false, false}};         // on the centre
  input::TouchPointerDown(1, kStickX + 5, kStickY);
  TouchFrame();
  for (const auto& place : places) {
    input::TouchPointerMove(1, place.x, place.y);
    TouchFrame();
    TouchFrame();
    EXPECT_TRUE(bool(Input(v_is_moving))) << place.x << "," << place.y;
    EXPECT_EQ(bool(Input(v_is_moving_any)), place.any) << place.x << "," << place.y;
    EXPECT_EQ(bool(Input(v_is_moving_horizontal)), place.horizontal) << place.x << "," << place.y;
  }
  input::TouchPointerUp(1, kStickX, kStickY);
  TouchFrame();
  TouchFrame();
  EXPECT_FALSE(bool(Input(v_is_moving))) << "the stick is let go";
  EXPECT_FALSE(bool(Input(v_interact_hold)));
  input::TouchPointerDown(1, kInteractX, kInteractY);
  TouchFrame();
  for (int frame = 0; frame < 3; ++frame) {
    TouchFrame();
    EXPECT_TRUE(bool(Input(v_interact_hold))) << frame;
  }
  input::TouchPointerUp(1, kInteractX, kInteractY);
  TouchFrame();
  TouchFrame();
  EXPECT_FALSE(bool(Input(v_interact_hold)));
}

TEST_F(TouchControlsTest, TheStickIsTakenStrictlyInsideItsAreaByTheHighestFinger) {
  input::TouchPointerDown(1, kStickX - kTouchSpriteSide / 2, kStickY);  // on the left border
  TouchFrame();
  EXPECT_FALSE(MobileFlag(v_stick_follow)) << "a finger on the border does not count";
  input::TouchPointerDown(2, kStickX + 5, kStickY);
  input::TouchPointerDown(3, kStickX - 5, kStickY + 5);
  TouchFrame();
  EXPECT_TRUE(MobileFlag(v_stick_follow));
  EXPECT_EQ(Mobile(v_stick_device), 2) << "of two fingers inside, the higher device";
  EXPECT_DOUBLE_EQ(Mobile(v_stick_dir), f_point_direction(kStickX, kStickY, kStickX - 5, kStickY + 5).Real());
}

TEST_F(TouchControlsTest, AButtonPressesOnceUntilEveryFingerLifts) {
  input::TouchPointerDown(1, kInteractX, kInteractY);
  TouchFrame();
  EXPECT_TRUE(MobileFlag(v_button_interact));
  EXPECT_TRUE(MobileFlag(v_button_interact_pressing));
  TouchFrame();
  EXPECT_TRUE(bool(Input(v_interact))) << "one step, a frame after the touch";
  EXPECT_FALSE(MobileFlag(v_button_interact)) << "held: no second press";
  input::TouchPointerDown(2, kInteractX + 3, kInteractY);
  input::TouchPointerUp(1, kInteractX, kInteractY);
  TouchFrame();
  TouchFrame();
  EXPECT_FALSE(bool(Input(v_interact))) << "a second finger on the held button is no new press";
  input::TouchPointerUp(2, kInteractX + 3, kInteractY);
  TouchFrame();
  EXPECT_FALSE(MobileFlag(v_button_interact_pressing));
  input::TouchPointerDown(3, kStatsX, kStatsY);
  input::TouchPointerDown(4, kInteractX, kInteractY);
  TouchFrame();
  TouchFrame();
  EXPECT_TRUE(bool(Input(v_interact))) << "lifted for a frame, pressed again";
  EXPECT_TRUE(bool(Input(v_stats)));
  TouchFrame();
  EXPECT_FALSE(bool(Input(v_interact)));
  EXPECT_FALSE(bool(Input(v_stats)));
}

TEST_F(TouchControlsTest, ControlsStandAsideOnThePadOutsidePlayAndBehindAPanel) {
  const struct {
    const char* when;
    int32_t state;
    bool in_game, panel;
    bool stick, interact, stats;
  } cases[] = {{"touch in play", 0, true, false, true, true, true},
               {"the pad in use", 1, true, false, false, false, false},
               {"outside play", 0, false, false, false, false, false},
               {"a station's panel open", 0, true, true, false, true, false}};
  for (const auto& row : cases) {
    tsl::Holder input(m_input);
    input[v_state] = row.state;
    tsl::global[v_in_game] = row.in_game;
    tsl::global[v_interactable_ui] = row.panel ? Value(m_input->id) : Value(noone);
    input::TouchPointerDown(1, kStickX + 10, kStickY);
    input::TouchPointerDown(2, kInteractX, kInteractY);
    input::TouchPointerDown(3, kStatsX, kStatsY);
    TouchFrame();
    EXPECT_EQ(MobileFlag(v_stick_available), row.stick) << row.when;
    EXPECT_EQ(MobileFlag(v_interact_available), row.interact) << row.when;
    EXPECT_EQ(MobileFlag(v_stats_available), row.stats) << row.when;
    EXPECT_EQ(MobileFlag(v_stick_follow), row.stick) << row.when;
    EXPECT_EQ(MobileFlag(v_button_interact), row.interact) << row.when;
    EXPECT_EQ(MobileFlag(v_button_stats), row.stats) << row.when;
    TouchFrame();
    EXPECT_EQ(Input(v_move_force).Real(), row.stick ? 0.375 : 0) << row.when;
    EXPECT_EQ(bool(Input(v_interact)), row.interact) << row.when;
    for (int64_t finger = 1; finger <= 3; ++finger) input::TouchPointerUp(finger, 0, 0);
    TouchFrame();
    TouchFrame();
  }
}

TEST_F(TouchControlsTest, EachControlFadesInAtThreeTenthsAndOutAtTwoTenths) {
  TouchFrame();
  EXPECT_DOUBLE_EQ(Mobile(v_stick_alpha), 0.3);
  EXPECT_DOUBLE_EQ(Mobile(v_interact_alpha), 0.3);
  tsl::global[v_interactable_ui] = Value(m_input->id);
  TouchFrame();
  EXPECT_DOUBLE_EQ(Mobile(v_stick_alpha), 0.24) << "the stick stands aside behind a panel";
  EXPECT_DOUBLE_EQ(Mobile(v_stats_alpha), 0.24);
  EXPECT_DOUBLE_EQ(Mobile(v_interact_alpha), 0.51) << "the interact button does not";
}

TEST_F(TouchControlsTest, TheInputManagerMakesTheControlsOnlyOnMobilePlatforms) {
  EXPECT_EQ(t_instance_number(game::assets::o_mobile).Real(), 1) << "the fixture's own";
  for (const bool mobile : {false, true}) {
    tsl::global[v_is_platform_mobile] = mobile;
    world::CInstance* input = Spawn(game::assets::o_input);
    // This world registers no built-in instance variables: the position is given by hand.
    tsl::Holder holder(input);
    holder[v_x] = 0;
    holder[v_y] = 0;
    ASSERT_TRUE(world::PerformEventSafe(input, input, world::EventKind::Create, 0));
  }
  EXPECT_EQ(t_instance_number(game::assets::o_mobile).Real(), 2);
}

}  // namespace
