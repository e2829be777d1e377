// The camera module: the window sizes and the view, interface and sound ranges they give; the
// shake and hit-stop holders; the camera object following the room centre, a target and the
// player within the room's bounds; the offset zones; inside_camera.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runner/graphics/Graphics.h"
#include "runner/world/Time_Source.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// These two builtins are bound by name in SetUp, together with three that the included headers
// supply, so a test may call them only after the set-up has resolved them.
inline constinit tsl::Function t_camera_create{"camera_create"};
inline constinit tsl::Function t_camera_set_view_pos{"camera_set_view_pos"};

// Computes the expected easing apart from the module under test. The result is not clamped:
// Lerp(500, 700, 0.14) is 528, and a p_t outside 0 to 1 would leave the range.
double Lerp(double p_a, double p_b, double p_t) {
  return p_a + (p_b - p_a) * p_t;
}

// Fixture for the module's scripts and object events. No test runs a whole game loop: each runs
// the script it needs, or performs single events on the instances it made, so nothing moves
// between two Event calls unless the test moves it.
class CameraTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  // Set in the constructor because GoogleTest calls SetUp after it, so the flag already holds when
  // GameTestOn::SetUp runs.
  CameraTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    // The list that comes back must be empty. ASSERT_TRUE leaves SetUp on failure, so the game is
    // not loaded with a builtin unbound.
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_surface_create, &t_surface_exists, &t_camera_create,
                                       &t_camera_set_view_pos, &t_instance_find})
                    .empty());
    LoadGame();
    StartGame();
    // The unscaled sound ranges, chosen here so that the resolution test can name its results: a
    // factor of 1.25 turns 64 and 340 into 80 and 425.
    Set(v_emitter_range_base_in, 64);
    Set(v_emitter_range_base_out, 340);
    // The room's size fixes the numbers used below. Its centre is (500, 300), so a 640 x 360 view
    // around it has its corner at (180, 120).
    m_room.width = 1000;
    m_room.height = 600;
  }
  static void Set(const tsl::Variable& p_name, const Value& p_value) { tsl::global[p_name] = p_value; }
  static double Real(const tsl::Variable& p_name) { return Global(p_name).Real(); }
  static Value Of(world::CInstance* p_instance, const tsl::Variable& p_name) {
    return tsl::Holder(p_instance)[p_name];
  }
  static void SetOf(world::CInstance* p_instance, const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder{p_instance}[p_name] = p_value;
  }
  // Performs one event with the instance as both self and other. The ASSERT returns from this
  // helper only, so a failing event marks the test as failed but the caller runs on.
  static void Event(world::CInstance* p_instance, world::EventKind p_kind, int32_t p_number = 0) {
    ASSERT_TRUE(world::PerformEventSafe(p_instance, p_instance, p_kind, p_number));
  }
  // A camera placed at (x, y), its Create run.
  world::CInstance* MakeCamera(float p_x = 0, float p_y = 0) {
    // The position given here shows only in cam_x and cam_y after Create. Create then moves the
    // focus, the instance's own x and y, to the room's centre, so most tests leave the arguments
    // at 0.
    world::CInstance* camera = Spawn(game::assets::o_camera, p_x, p_y);
    Event(camera, world::EventKind::Create);
    return camera;
  }
  // A player at (x, y) with its camera variables at rest.
  world::CInstance* MakePlayer(float p_x, float p_y) {
    world::CInstance* player = Spawn(game::assets::o_turtle_player, p_x, p_y);
    player->SetSpriteIndex(AddSprite({}));
    // With the aim and look-ahead offsets at 0 and no alternative focus, the camera's target is
    // exactly the player's position, which lets the tests compute the focus without further terms.
    for (const tsl::Variable* name :
         {&v_aim_xoffset, &v_aim_yoffset, &v_look_ahead_offseth, &v_look_ahead_offsetv, &v_look_ahead_amount})
      SetOf(player, *name, 0);
    SetOf(player, v_alternative_camera_focus, noone);
    SetOf(player, v_state, "idle");
    return player;
  }
};

// --- Resolution ------------------------------------------------------------------------------------

TEST_F(CameraTest, TheLoaderStartsAtTheDesignSizeWithTheWindowsSizeAndNineResolutions) {
  Run(tsl_Script_camera_scr_load);
  EXPECT_EQ(Real(v_camera_width), 640);
  EXPECT_EQ(Real(v_camera_height), 360);
  EXPECT_EQ(Real(v_camera_size), 1);
  EXPECT_EQ(Real(v_view_width), gal_test::kWidth);
  EXPECT_EQ(Real(v_ui_height), gal_test::kHeight);
  EXPECT_EQ(Real(v_ui_scale), 1);
  EXPECT_FALSE(bool(Global(v_camera_resizing)));
  EXPECT_EQ(Global(v_camera_shake_holders).Length(), 0);
  EXPECT_EQ(Json(Global(v_resolutions)),
            "[[640.0,360.0],[1024.0,768.0],[1280.0,720.0],[1280.0,960.0],[1280.0,1024.0],[1366.0,768.0],"
            "[1600.0,900.0],[1920.0,1080.0],[2560.0,1080.0]]");
}

TEST_F(CameraTest, AWindowSizeGivesAnIntegerScaleAViewThatCoversItAndScaledSoundRanges) {
  // The rows fit one rule. The scale is the smaller of w / 640 and h / 360, rounded down but at
  // least 1, and the view is the window divided by it, rounded up: 2560 x 1080 gives min(4, 3) = 3
  // and 2560 / 3 = 853.3, so 854. The range factor is the larger of view width / 640 and view
  // height / 360. For 1280 x 1024 that is max(1, 512 / 360).
  const struct {
    double w, h;
    bool pixel_perfect, web_portal;
    double scale, camera_w, camera_h, ui_scale, ui_w, ui_h, range_factor;
  } cases[] = {
      {1920, 1080, false, false, 3, 640, 360, 3, 1920, 1080, 1},
      {1920, 1080, true, false, 3, 640, 360, 1, 640, 360, 1},
      {1280, 1024, false, false, 2, 640, 512, 2, 1280, 1024, 512.0 / 360},
      {1366, 768, false, false, 2, 683, 384, 2, 1366, 768, 1.0671875},
      {1600, 900, false, false, 2, 800, 450, 2, 1600, 900, 1.25},
      {2560, 1080, true, false, 3, 854, 360, 1, 854, 360, 854.0 / 640},
      {800, 450, false, false, 1, 800, 450, 1, 800, 450, 1.25},
      {320, 200, false, false, 1, 320, 200, 1, 320, 200, 200.0 / 360},
      {1600, 900, false, true, 2, 640, 360, 2, 1600, 900, 1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.w)) + " x " + std::to_string(int(c.h)) +
                 (c.pixel_perfect ? " pixel-perfect" : "") + (c.web_portal ? " web portal" : ""));
    // Both switches are written in every pass, so no row inherits one from the row before.
    // Pixel-perfect drops the interface to scale 1 at the view's size. The web portal keeps the
    // view at 640 x 360, while its sound ranges still grow by 1.25, as for the 800 x 450 view of
    // the same window without it.
    Set(v_pixel_perfect, c.pixel_perfect);
    Set(v_is_kpgames, c.web_portal);
    Run(tsl_Script_update_resolution, c.w, c.h);
    EXPECT_TRUE(bool(Global(v_camera_resizing)));
    EXPECT_EQ(Real(v_view_scale), c.scale);
    EXPECT_EQ(Real(v_camera_width), c.camera_w);
    EXPECT_EQ(Real(v_camera_height), c.camera_h);
    EXPECT_EQ(Real(v_ui_scale), c.ui_scale);
    EXPECT_EQ(Real(v_ui_width), c.ui_w);
    EXPECT_EQ(Real(v_ui_height), c.ui_h);
    EXPECT_EQ(Real(v_view_width), c.w);
    EXPECT_NEAR(Real(v_emitter_range_in), 64 * c.range_factor, 1e-9);
    EXPECT_NEAR(Real(v_emitter_range_out), 340 * c.range_factor, 1e-9);
  }
}

TEST_F(CameraTest, AResizeFreesTheLightSurfaceForItsOwnerToMakeAgain) {
  // A real surface is needed here, since both halves are checked: the global goes to -1 and the
  // surface itself is gone. Resetting the global alone would leak the surface, and freeing alone
  // would leave a dead handle behind.
  const Value light = t_surface_create(32, 32);
  Set(v_light_surf, light);
  Run(tsl_Script_update_resolution, 1280, 720);
  EXPECT_EQ(Real(v_light_surf), -1);
  EXPECT_FALSE(bool(t_surface_exists(light)));
}

TEST_F(CameraTest, TheControllersAlarmSetsTheWindowUpFromTheSavedResolutionWhenWindowed) {
  Set(v_fullscreen, false);
  Set(v_resolution_w, 1366);
  Set(v_resolution_h, 768);
  // The alarm must reach the resolution code with the saved size, not just store it: 1366 / 2 =
  // 683 is a view width that the design size of 640 cannot give.
  Event(m_control, world::EventKind::Alarm, 0);
  EXPECT_EQ(Real(v_view_width), 1366);
  EXPECT_EQ(Real(v_camera_width), 683);
}

// --- Shake and hit-stop ---------------------------------------------------------------------------

TEST_F(CameraTest, AShakeDecaysEveryUnpausedStepAndLeavesOnItsTenthAlongItsAxisOnly) {
  world::CInstance* camera = MakeCamera();
  Set(v_camera_width, 640);
  Set(v_camera_height, 360);
  // The arguments are the amount, the factor it is multiplied by each step, and the direction.
  // Direction 0 is horizontal, which is why y can be compared exactly below.
  Run(tsl_Script_screen_shake, 1, 0.6, 0);
  // The holder refers to the struct in the list, so its offset can be read after each step without
  // fetching it again.
  const Value holder = Global(v_camera_shake_holders).At(0);
  EXPECT_EQ(holder[v_dir].Get().Real(), 0);
  const double still_y = 300 - 180;  // the focus at the room's centre, the view 360 high
  Set(v_pause, 1);
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(holder[v_offset].Get().Real(), 1) << "no decay while paused";
  Set(v_pause, 0);
  // Nine steps keep the holder and the tenth drops it: 0.6^9 is about 0.0101, just above the limit
  // of 0.01, and 0.6^10 is about 0.006.
  for (int step = 1; step <= 9; ++step) {
    Event(camera, world::EventKind::Step);
    EXPECT_NEAR(holder[v_offset].Get().Real(), std::pow(0.6, step), 1e-9);
    EXPECT_EQ(Real(v_cam_y), still_y) << "a horizontal shake leaves the view's y";
    // The shake is random, so only its reach can be checked. The bound uses step - 1 because the
    // view is shaken with the amount from before this step's decay: 0.8 in the first step, 0.48 in
    // the second. Amounts of 1 or less are bounded here without the compression that large ones
    // get.
    EXPECT_LE(std::abs(Real(v_cam_x) - (500 - 320)), 0.8 * std::pow(0.6, step - 1) + 1e-9);
  }
  EXPECT_EQ(Global(v_camera_shake_holders).Length(), 1) << "0.6^9 is still above 0.01";
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Global(v_camera_shake_holders).Length(), 0);
}

TEST_F(CameraTest, ShakesAreCompressedScaledAndSwitchedOffBySetting) {
  world::CInstance* camera = MakeCamera();
  Set(v_camera_width, 640);
  Set(v_camera_height, 360);
  Set(v_pause, 0);
  // A setting of 0 must silence the shake without stopping its holder. The amount still goes from
  // 16 to 8, so a shake begun while the setting is off runs out as usual.
  Set(v_screenshake_amount, 0);
  Run(tsl_Script_screen_shake, 16, 0.5);
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Real(v_cam_x), 500 - 320) << "no shake at a setting of 0";
  EXPECT_EQ(Global(v_camera_shake_holders).At(0)[v_offset].Get().Real(), 8)
      << "the holder decays all the same";
  EXPECT_EQ(Global(v_camera_shake_holders).At(0)[v_dir].Get().Real(), -1) << "a missing dir shakes every way";
  Set(v_screenshake_amount, 1);
  for (int step = 0; step < 20; ++step) {
    // Each pass puts in a fresh holder, as two steps take its amount from 100 to 50 to 25 and
    // twenty passes on one holder would soon test nothing. The bound is taken at the full 100,
    // about 3.98 * 0.8 = 3.19 pixels, and the passes repeat because the shake is random.
    Set(v_camera_shake_holders,
        tsl::NewArray({tsl::NewStruct({{v_offset, 100}, {v_decrease, 0.5}, {v_dir, 0}})}));
    Event(camera, world::EventKind::Step);
    Event(camera, world::EventKind::Step);
    // 100 pixels of shake at most: compressed to 100^0.3 (about 3.98), scaled by 0.8.
    EXPECT_LE(std::abs(Real(v_cam_x) - (500 - 320)), std::pow(100, 0.3) * 0.8 + 1e-9);
  }
}

TEST_F(CameraTest, AHitStopOfOneFrameAfterOneHoldsTheSecondStepAfterTheRequest) {
  Set(v_pause, 0);
  // The arguments are the frames to hold and the steps to wait first. The first step uses up the
  // delay, the second holds at 0.6, and the third ends the hold and drops the holder.
  Run(tsl_Script_game_sleep, 1, 1);
  std::vector<double> pauses;
  for (int step = 0; step < 3; ++step) {
    Event(m_control, world::EventKind::Step, 1);
    pauses.push_back(Real(v_pause));
  }
  EXPECT_EQ(pauses, (std::vector<double>{0, 0.6, 0}));
  EXPECT_EQ(Global(v_sleep_holders).Length(), 0);
}

// Holders queued together hold the same steps; the one that ends sets pause to 0, and a holder after
// it in the array that still holds raises it to 0.6 again in the same pass.
TEST_F(CameraTest, TwoHitStopsHoldTogetherAndTheLaterHolderDecidesTheStepOneOfThemEnds) {
  // Each hold needs one step more than its frames, the one that ends it. With {2, 1}, step 1 holds
  // both; in step 2 the first holder writes 0.6 and the second, ending after it in the array,
  // writes 0; in step 3 the first ends. With {1, 2} the order of the writes in step 2 is reversed
  // and 0.6 stays.
  const struct {
    double first_frames, second_frames;
    std::vector<double> pauses;
  } cases[] = {
      {1, 2, {0.6, 0.6, 0, 0}},  // the short one ends first, the long one after it still holds
      {2, 1, {0.6, 0, 0, 0}},    // the short one ends after the long one held: the step runs
      {2, 2, {0.6, 0.6, 0, 0}},
  };
  for (const auto& c : cases) {
    Set(v_pause, 0);
    // Pause and queue start afresh for each row, so an earlier pair cannot lengthen or end the
    // holds of this one.
    Set(v_sleep_holders, tsl::NewArray());
    Run(tsl_Script_game_sleep, c.first_frames, 0);
    Run(tsl_Script_game_sleep, c.second_frames, 0);
    std::vector<double> pauses;
    for (size_t step = 0; step < c.pauses.size(); ++step) {
      Event(m_control, world::EventKind::Step, 1);
      pauses.push_back(Real(v_pause));
    }
    EXPECT_EQ(pauses, c.pauses) << c.first_frames << " then " << c.second_frames;
    EXPECT_EQ(Global(v_sleep_holders).Length(), 0);
  }
}

// A pause of 1 is a menu's and 0.6 is a hit-stop's, so the tests can tell from the value which of
// them is in force.
TEST_F(CameraTest, AMenusPauseHoldsAHitStopsDelayAndOutlastsNoHitStop) {
  Set(v_pause, 1);
  Run(tsl_Script_game_sleep, 1, 2);
  const Value holder = Global(v_sleep_holders).At(0);
  for (int step = 0; step < 3; ++step) Event(m_control, world::EventKind::Step, 1);
  EXPECT_EQ(holder[v_delay_sleep].Get().Real(), 2) << "no count-down while a menu pauses";
  EXPECT_EQ(Real(v_pause), 1);
  // Once the menu's pause is lifted the untouched delay of 2 runs in full: two steps at 0, one
  // held at 0.6, and one that ends the hold.
  Set(v_pause, 0);
  std::vector<double> pauses;
  for (int step = 0; step < 4; ++step) {
    Event(m_control, world::EventKind::Step, 1);
    pauses.push_back(Real(v_pause));
  }
  EXPECT_EQ(pauses, (std::vector<double>{0, 0, 0.6, 0}));
  Set(v_pause, 1);
  // With no delay the hold begins at the next step, while pause is still 1. Holding must not lower
  // 1 to 0.6, but ending writes 0 even over a 1 that the hit-stop did not set.
  Run(tsl_Script_game_sleep, 1, 0);
  Event(m_control, world::EventKind::Step, 1);
  EXPECT_EQ(Real(v_pause), 1) << "the larger pause wins while the stop holds";
  EXPECT_TRUE(bool(Global(v_is_game_on_sleep)));
  Event(m_control, world::EventKind::Step, 1);
  EXPECT_EQ(Real(v_pause), 0) << "its end unpauses while no pause menu exists";
  EXPECT_FALSE(bool(Global(v_is_game_on_sleep)));
}

// --- The camera -------------------------------------------------------------------------------------

TEST_F(CameraTest, TheCameraStartsAtTheRoomsCentreAndPublishesItsPlacedPosition) {
  world::CInstance* camera = MakeCamera(40, 50);
  EXPECT_EQ(Real(v_cam_x), 40);
  EXPECT_EQ(Real(v_cam_y), 50);
  EXPECT_EQ(Of(camera, v_x).Real(), 500);
  EXPECT_EQ(Of(camera, v_y).Real(), 300);
  // The states by their numbers in these tests: 0 is the room's centre, 1 a target, 2 the player,
  // 3 the submarine's travel and 4 any submarine. The tests write them as int64_t straight into
  // the instance.
  EXPECT_EQ(Of(camera, v_state).Real(), 0);
  EXPECT_EQ(Of(camera, v_vel).Real(), 0.2);
}

TEST_F(CameraTest, FollowingThePlayerTheFocusCovers14PercentOfTheWayAStepAndTheViewTrailsByAStep) {
  world::CInstance* camera = MakeCamera();
  MakePlayer(700, 300);
  Set(v_pause, 0);
  // This offset moves the view and not the focus: the focus keeps the player's y of 300 while the
  // view sits at 300 - 16 - 180 = 104.
  Set(v_room_camera_yoffset, -16);
  SetOf(camera, v_state, int64_t(2));
  // x mirrors the camera's focus and previous_x its value one step earlier. The focus goes 500,
  // 528, 552.08, and the view of step 2 is at 528 - 320 = 208. Although Create sets vel to 0.2,
  // the player state covers 0.14 from its first step.
  double x = 500;
  double previous_x = 500;
  for (int step = 1; step <= 6; ++step) {
    Event(camera, world::EventKind::Step);
    previous_x = x;
    x = Lerp(x, 700, 0.14);
    EXPECT_NEAR(Of(camera, v_x).Real(), x, 1e-3) << step;  // x is kept in single precision
    // The view of this step was placed around the focus of the step before.
    if (step > 1) {
      EXPECT_NEAR(Real(v_cam_x), previous_x - 320, 1e-3) << step;
      EXPECT_NEAR(Real(v_cam_y), 300 - 16 - 180, 1e-9) << step;
    }
  }
}

TEST_F(CameraTest, InADiveTheViewStaysWithinThirtyTwoPixelsOfTheRoomUnlessTheDebugSwitchSaysOtherwise) {
  world::CInstance* camera = MakeCamera();
  Set(v_pause, 0);
  // Game mode 1 is the dive, where the clamp applies. A 640 x 360 view in the 1000 x 600 room may
  // have its corner from -32 to 392 across and from -32 to 272 down. The focus at (990, 10) asks
  // for (670, -170), so both axes are held, at opposite ends.
  Set(v_game_mode, 1);
  SetOf(camera, v_state, int64_t(1));  // a target state holds the focus where it is
  SetOf(camera, v_x, 990);
  SetOf(camera, v_y, 10);
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Real(v_cam_x), 1000 - 640 + 32);
  EXPECT_EQ(Real(v_cam_y), -32);
  // lerp_clamp blends the free position with the clamped one: 1 holds the view fully, 0 lets it
  // go, and 0.5 puts it half way between 670 and 392, at 531.
  SetOf(camera, v_lerp_clamp, 0.5);
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Real(v_cam_x), Lerp(990 - 320, 1000 - 640 + 32, 0.5));
  Set(v_dbg_camera_can_go_out_of_bounds, true);
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Real(v_cam_x), 990 - 320);
  Set(v_dbg_camera_can_go_out_of_bounds, false);
  // The debug switch is turned off again first, so the free view of 670 now comes from the game
  // mode alone.
  Set(v_game_mode, 0);
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Real(v_cam_x), 990 - 320) << "on the island the view may leave the room";
}

// The submarine's travel: no offsets, no clamp; back to the player once the player has been out of
// its cutscene state for four steps (at once when it never was in one).
TEST_F(CameraTest, AfterTheSubmarinesTravelTheCameraTakesThePlayerOnTheFourthStepOutOfTheCutscene) {
  world::CInstance* camera = MakeCamera();
  world::CInstance* player = MakePlayer(700, 300);
  Set(v_pause, 0);
  Set(v_is_simulating, false);
  SetOf(camera, v_state, int64_t(3));
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Of(camera, v_state).Real(), 2) << "a player out of any cutscene takes the camera back at once";
  // The state is put back to 3 because the step above has already handed the camera over. From
  // here the player is in its cutscene, which starts the case with the four-step wait.
  SetOf(camera, v_state, int64_t(3));
  SetOf(player, v_state, "cutscene");
  for (int step = 0; step < 3; ++step) Event(camera, world::EventKind::Step);
  EXPECT_EQ(Of(camera, v_state).Real(), 3);
  // A lerp_offset of 0 takes the offsets out of the view and a lerp_clamp of 0 lets it leave the
  // room's bounds, so the view follows the focus alone during the travel.
  EXPECT_EQ(Of(camera, v_lerp_offset).Real(), 0);
  EXPECT_EQ(Of(camera, v_lerp_vel).Real(), 0);
  EXPECT_EQ(Of(camera, v_lerp_clamp).Real(), 0);
  EXPECT_EQ(Of(camera, v_x).Real(), 500) << "no submarine: the focus holds";
  SetOf(player, v_state, "idle");
  // Three steps out of the cutscene still keep state 3 and the fourth gives 2. The fifth step
  // shows that the camera then stays with the player.
  std::vector<double> states;
  for (int step = 0; step < 5; ++step) {
    Event(camera, world::EventKind::Step);
    states.push_back(Of(camera, v_state).Real());
  }
  EXPECT_EQ(states, (std::vector<double>{3, 3, 3, 2, 2}));
}

// While the travel is simulated the view swings out towards (96, 16); afterwards the swing waits for
// delay_submarine_offset, then eases back.
TEST_F(CameraTest, TheSubmarineSwingEasesOutWhileSimulatedAndBackAfterItsDelay) {
  world::CInstance* camera = MakeCamera();
  world::CInstance* player = MakePlayer(700, 300);
  // The cutscene state keeps the camera in state 3 for the whole test. An idle player would take
  // it back and end the swing's own code path.
  SetOf(player, v_state, "cutscene");
  Set(v_pause, 0);
  Set(v_is_simulating, true);
  SetOf(camera, v_state, int64_t(3));
  // A leftover delay, to show that a simulated step clears it. The delay counts only once the
  // simulation is over.
  SetOf(camera, v_delay_submarine_offset, 5);
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Of(camera, v_delay_submarine_offset).Real(), 0);
  EXPECT_NEAR(Of(camera, v_submarine_xoffset).Real(), 96 * 0.08, 1e-9);
  EXPECT_NEAR(Of(camera, v_submarine_yoffset).Real(), 16 * 0.08, 1e-9);
  // The swing is applied before it is advanced, so the view lags it by one step: 7.68 is applied
  // now, while submarine_xoffset itself goes on to 7.68 + (96 - 7.68) * 0.08 = 14.7456.
  Event(camera, world::EventKind::Step);
  EXPECT_NEAR(Of(camera, v_unbounded_xoffset).Real(), 96 * 0.08, 1e-9) << "last step's swing is applied";
  Set(v_is_simulating, false);
  const double swung = Of(camera, v_submarine_xoffset).Real();
  // A delay of 1 costs exactly one step, in which the swing stays at 14.7456. The next step takes
  // 6 percent off, leaving about 13.861.
  SetOf(camera, v_delay_submarine_offset, 1);
  Event(camera, world::EventKind::Step);
  EXPECT_EQ(Of(camera, v_submarine_xoffset).Real(), swung) << "the delay holds the swing";
  Event(camera, world::EventKind::Step);
  EXPECT_NEAR(Of(camera, v_submarine_xoffset).Real(), Lerp(swung, 0, 0.06), 1e-9);
}

TEST_F(CameraTest, FollowingAnySubmarineTheFocusEasesToTheLastOneWithoutOffsets) {
  world::CInstance* camera = MakeCamera();
  Spawn(game::assets::o_submarine_leave, 100, 100);
  Spawn(game::assets::o_submarine_leave, 800, 200);
  // The camera's focus loop visits from the last gathered instance to the first, so the instance
  // its last pass sees is the first that instance_find finds.
  const Value last = t_instance_find(game::assets::par_submarine, 0);
  // Both submarines must be found as different instances, or the test could not tell the last one
  // visited from the other.
  ASSERT_NE(t_instance_find(game::assets::par_submarine, 1), last);
  const double x = Value(last[v_x]).Real();
  const double y = Value(last[v_y]).Real();
  Set(v_pause, 0);
  SetOf(camera, v_state, int64_t(4));
  SetOf(camera, v_xoffset, 10);
  Event(camera, world::EventKind::Step);
  // vel is eased first and the focus then moves by the new value: 0.2 + (0.14 - 0.2) * 0.05 =
  // 0.197. Towards a submarine at (800, 200) that gives a focus of (559.1, 280.3). Using the old
  // 0.2 would give 560 and fail.
  const double vel = Lerp(0.2, 0.14, 0.05);
  EXPECT_NEAR(Of(camera, v_vel).Real(), vel, 1e-9);
  EXPECT_NEAR(Of(camera, v_x).Real(), Lerp(500, x, vel), 1e-3);
  EXPECT_NEAR(Of(camera, v_y).Real(), Lerp(300, y, vel), 1e-3);
  EXPECT_NEAR(Of(camera, v_xoffset).Real(), 8, 1e-9);
  EXPECT_EQ(Of(camera, v_lerp_offset).Real(), 1);
  EXPECT_EQ(Of(camera, v_state).Real(), 4);
}

// adjust_camera acts one frame after the call: outside the game every camera centres; in the game a
// camera waiting in the submarine's travel or at the centre takes the player (its focus jumping to it,
// and again a frame later), and a camera in any other state keeps it.
TEST_F(CameraTest, AdjustCameraOneFrameLaterCentresOutOfPlayAndHandsAWaitingCameraToThePlayer) {
  world::CInstance* camera = MakeCamera();
  // The rows without a player must come first, because the player made for the first row that
  // wants one stays for all the later rows. No camera Step runs in this test, so x and y change
  // only through the delayed jumps; a camera sent to the centre still shows 10 and 20.
  const struct {
    bool in_game, with_player;
    int64_t state, after;
  } cases[] = {
      {false, false, 3, 0}, {false, false, 2, 0}, {true, false, 3, 3}, {true, false, 0, 0},
      {false, true, 4, 0},  {true, true, 3, 2},   {true, true, 0, 2},  {true, true, 1, 1},
      {true, true, 2, 2},   {true, true, 4, 4},
  };
  world::CInstance* player = nullptr;
  for (const auto& c : cases) {
    if (c.with_player && player == nullptr) player = MakePlayer(700, 250);
    Set(v_in_game, c.in_game);
    SetOf(camera, v_state, c.state);
    SetOf(camera, v_x, 10);
    SetOf(camera, v_y, 20);
    Run(tsl_Script_adjust_camera);
    EXPECT_EQ(Of(camera, v_state).Real(), c.state) << "nothing before the next frame";
    world::TimeSourcesTick(16667);
    EXPECT_EQ(Of(camera, v_state).Real(), c.after) << c.in_game << c.with_player << " from " << c.state;
    // Only a change into state 2 counts as handing over. The row that starts in 2 ends there too,
    // but its focus is not moved.
    const bool handed = c.after == 2 && c.state != 2;
    EXPECT_EQ(Of(camera, v_x).Real(), handed ? 700 : 10) << "from " << c.state;
    if (handed) {
      // The player moves between the two ticks so that the second jump can be seen. Had it stood
      // still, a single jump would pass as well.
      SetOf(player, v_x, 720);
      SetOf(player, v_y, 260);
    }
    world::TimeSourcesTick(16667);
    EXPECT_EQ(Of(camera, v_x).Real(), handed ? 720 : 10) << "the second jump, from " << c.state;
    EXPECT_EQ(Of(camera, v_y).Real(), handed ? 260 : 20);
    if (handed) {
      // Back to the place that the next row expects for its first jump.
      SetOf(player, v_x, 700);
      SetOf(player, v_y, 250);
    }
  }
}

TEST_F(CameraTest, InsideCameraIsStrictlyWithinSeventyPixelsOfTheView) {
  // The script takes the view's corner from the builtin camera held in the global, so a real one
  // is made and placed here without any camera object.
  Set(v_camera, t_camera_create());
  t_camera_set_view_pos(Global(v_camera), 100, 50);
  Set(v_camera_width, 640);
  Set(v_camera_height, 360);
  Set(v_camera_size, 1);
  // With the corner at (100, 50) the open ranges are 30 to 810 across and -20 to 480 down. Each
  // edge is tried on its limit and one pixel inside. An undefined coordinate counts as outside.
  const struct {
    Value x, y;
    bool inside;
  } cases[] = {
      {31, 100, true},   {30, 100, false}, {809, 100, true},  {810, 100, false},     {300, -19, true},
      {300, -20, false}, {300, 479, true}, {300, 480, false}, {Value(), 100, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bool(Run(tsl_Script_inside_camera, c.x, c.y)), c.inside) << Json(c.x) << ", " << Json(c.y);
  // The zoom multiplies the view's size but not the margin: 100 + 640 * 2 + 70 = 1450, so 1400 is
  // now inside.
  Set(v_camera_size, 2);
  EXPECT_TRUE(bool(Run(tsl_Script_inside_camera, 1400, 100))) << "the zoom widens the view";
}

// --- Offset zones ------------------------------------------------------------------------------------

TEST_F(CameraTest, ARampZoneEasesTowardsItsOffsetScaledByThePlayersWayThroughIt) {
  // The zone spans 64 pixels from x = 100, so 132 is half way through it and the target is half of
  // 32.
  world::CInstance* player = MakePlayer(132, 100);  // above the zone: only x counts
  world::CInstance* zone = Spawn(game::assets::o_camera_offset, 100, 300);
  zone->SetSpriteIndex(AddSprite({.width = 64, .height = 16}));
  Event(zone, world::EventKind::PreCreate);
  EXPECT_EQ(Of(zone, v_xorientation_progress).Real(), 0) << "the defaults";
  Event(zone, world::EventKind::Create);
  SetOf(zone, v_xoffset, 32);
  // The orientation chooses the kind of zone: -1 rises from left to right, 1 falls, and the
  // default 0 reacts to touch. These values go in after Create, replacing the defaults.
  SetOf(zone, v_xorientation_progress, -1);
  // Equal minimum and maximum rates make the easing 0.15 wherever the player stands, so only the
  // target depends on the position.
  SetOf(zone, v_lerp_progress_min, 0.15);
  SetOf(zone, v_lerp_progress_max, 0.15);
  Set(v_pause, 0);
  Event(zone, world::EventKind::Step);
  double current = 16 * 0.15;
  EXPECT_NEAR(Of(zone, v_current_xoffset).Real(), current, 1e-9) << "half way: towards 16";
  // Past the right edge the progress stops at 1 and does not go on growing. The offset goes from
  // 2.4 to 2.4 + 29.6 * 0.15 = 6.84, and the falling ramp below brings it to 5.814.
  player->SetPosition(200, 100);
  Event(zone, world::EventKind::Step);
  current += (32 - current) * 0.15;
  EXPECT_NEAR(Of(zone, v_current_xoffset).Real(), current, 1e-9) << "beyond its right edge: towards 32";
  Set(v_pause, 0.6);
  Event(zone, world::EventKind::Step);
  EXPECT_NEAR(Of(zone, v_current_xoffset).Real(), current, 1e-9) << "frozen during a hit-stop";
  Set(v_pause, 0);
  SetOf(zone, v_xorientation_progress, 1);  // falling to the right: 0 beyond the right edge
  Event(zone, world::EventKind::Step);
  current += (0 - current) * 0.15;
  EXPECT_NEAR(Of(zone, v_current_xoffset).Real(), current, 1e-9);
}

TEST_F(CameraTest, ATouchZoneEasesAtItsMaximumRateInAndOutAndTheCameraAddsItsPush) {
  // The player's 16-pixel box at (108, 308) lies within the 32-pixel zone. Moved to x = 400 it no
  // longer touches, and the target becomes 0: -20 * 0.1 = -2, then -2 * 0.9 = -1.8.
  world::CInstance* player = MakePlayer(108, 308);
  world::CInstance* zone = Spawn(game::assets::o_camera_offset, 100, 300);
  zone->SetSpriteIndex(AddSprite({.width = 32, .height = 32}));
  Event(zone, world::EventKind::PreCreate);
  Event(zone, world::EventKind::Create);
  SetOf(zone, v_yoffset, -20);
  SetOf(zone, v_lerp_progress_max, 0.1);
  Set(v_pause, 0);
  Event(zone, world::EventKind::Step);
  EXPECT_NEAR(Of(zone, v_current_yoffset).Real(), -2, 1e-9);
  player->SetPosition(400, 308);
  Event(zone, world::EventKind::Step);
  EXPECT_NEAR(Of(zone, v_current_yoffset).Real(), -1.8, 1e-9) << "back towards 0 at the same rate";
  // The camera comes last and the zone gets no further step, so its push is still -1.8 when the
  // camera reads it.
  world::CInstance* camera = MakeCamera();
  SetOf(camera, v_state, int64_t(2));
  Event(camera, world::EventKind::Step);
  EXPECT_NEAR(Of(camera, v_unbounded_yoffset).Real(), -1.8, 1e-9)
      << "the player state adds every zone's push";
}

// --- The island rooms' code ----------------------------------------------------------------------------

// Each placed instance as a room makes it: its Pre-Create, then the room's pre-create code, then its
// Create; the rooms' creation code after all of them.
TEST_F(CameraTest, TheIslandsCodesGiveItsInstancesTheirValuesBeforeTheirCreateEvents) {
  // Setting a value after Create, as the zone tests above do, would not show whether Create
  // overwrites what the room gave; this order does.
  const auto placed = [&](int32_t p_object, script::CompiledEventFunction p_code) {
    world::CInstance* instance = Spawn(p_object);
    Event(instance, world::EventKind::PreCreate);
    p_code(instance, instance);
    Event(instance, world::EventKind::Create);
    return instance;
  };
  world::CInstance* arrival =
      placed(game::assets::o_turtle_player_spawn_fixed, tsl_RoomCC_rm_main_island_0_PreCreate);
  world::CInstance* start =
      placed(game::assets::o_turtle_player_spawn_fixed, tsl_RoomCC_rm_main_island_1_PreCreate);
  EXPECT_EQ(Of(arrival, v_spawn_location).Real(), 0);
  EXPECT_EQ(Of(start, v_spawn_location).Real(), 1);
  // Offset and orientation go in pairs: 32 with -1 grows towards the zone's right edge, and -32
  // with 1 grows towards its left, so either way the push is in the direction the player is
  // heading.
  const struct {
    script::CompiledEventFunction code;
    double xoffset, orientation, min, max;
  } zones[] = {{tsl_RoomCC_rm_main_island_2_PreCreate, 32, -1, 0.15, 0.15},
               {tsl_RoomCC_rm_main_island_3_PreCreate, -32, 1, 0.15, 0.15},
               {tsl_RoomCC_rm_main_island_bkup_0_PreCreate, -32, 1, 0.08, 0},
               {tsl_RoomCC_rm_main_island_bkup_3_PreCreate, 32, -1, 0.08, 0}};
  for (const auto& z : zones) {
    world::CInstance* zone = placed(game::assets::o_camera_offset, z.code);
    EXPECT_EQ(Of(zone, v_xoffset).Real(), z.xoffset);
    EXPECT_EQ(Of(zone, v_yoffset).Real(), 0);
    EXPECT_EQ(Of(zone, v_xorientation_progress).Real(), z.orientation);
    EXPECT_EQ(Of(zone, v_lerp_progress_min).Real(), z.min);
    EXPECT_EQ(Of(zone, v_lerp_progress_max).Real(), z.max) << "the backup's zones keep the default 0";
    EXPECT_EQ(Of(zone, v_current_xoffset).Real(), 0);
  }
  for (auto code : {tsl_RoomCC_rm_main_island_4_PreCreate, tsl_RoomCC_rm_main_island_8_PreCreate})
    EXPECT_TRUE(bool(Of(placed(game::assets::o_island_tree_01, code), v_preserve_state)));
  world::CInstance* tree = Spawn(game::assets::o_island_tree_02);
  // Pre-Create alone is enough here, as it is the event that sets an instance's defaults. This
  // shows that the true values above come from the room's code.
  Event(tree, world::EventKind::PreCreate);
  EXPECT_FALSE(bool(Of(tree, v_preserve_state))) << "a tree's own default";
  // The creation code runs after every Create: it overrides the camera's 0.
  MakeCamera();
  EXPECT_EQ(Real(v_parallax_camera_yoffset), 0);
  for (auto code : {tsl_RoomCC_rm_main_island, tsl_RoomCC_rm_main_island_bkup}) {
    // Both globals are cleared in each pass. Otherwise the values left by the first room's code
    // would let the second pass without setting anything.
    Set(v_room_camera_yoffset, 0);
    Set(v_parallax_camera_yoffset, 0);
    code(m_control, m_control);
    EXPECT_EQ(Real(v_room_camera_yoffset), -16);
    EXPECT_EQ(Real(v_parallax_camera_yoffset), 220);
  }
}

}  // namespace
