// The story director (o_cutscene_setup) in-process, step by step: its timer (a wait of N fires in
// the (N + 1)-th Step event), the hammock's and a station's repair on camera, the submarine's
// arrival, the opening, a later sleep with its wake-up, and the first sleep's ending with the
// island's transformation, the credits and the return to the title menu. Each scene's end is checked: the
// director gone, the scene flags cleared, the player and the camera handed back.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Script_Table.h"
#include "tests/game/Silent_Audio.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

// Both functions are only declared here and bound to their names by SetUp, so a call made before
// ResolveNames has run has nothing to reach.
inline constinit tsl::Function t_layer_get_visible{"layer_get_visible"};
inline constinit tsl::Function t_layer_set_visible{"layer_set_visible"};

// Gives undefined and touches nothing else. It fills the player's two method slots, so a change of
// state after calling one of them can only come from a method that a scene has put there instead.
script::RValue& NoAction(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                         script::RValue**) {
  script::RValueInitUndefined(&r_result);
  return r_result;
}

// Holds a player, a camera and a hammock and runs the Step event of the director alone. Whatever
// those three would do in their own events (the camera's travel, a sprite's animation) does not
// happen here, so the tests write the camera's x or the player's image_index by hand where a scene
// waits for them.
class CutsceneTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  // Set in the constructor because it must already hold when the base class's SetUp runs.
  CutsceneTest() { m_runner_variables = true; }
  // The order matters: names are resolved before the first builtin call, the sprites exist before
  // the game loads, and the instances come last because they need the started game.
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(
        tsl::ResolveNames({&t_calls}, {&t_layer_create, &t_layer_get_visible, &t_layer_set_visible}).empty());
    // Every sprite a 32 x 16 box of ten frames: the get-up's tenth frame exists.
    while (AddSprite({.width = 32, .height = 16, .x_origin = 16, .y_origin = 8, .frames = 10}) <
           assets::s_island_tree) {
    }
    LoadGame();
    LoadScriptTable();
    StartGame();
    // The ending switches two of these layers over, the dirt to visible and the front grass to
    // hidden.
    for (const char* layer : {"tl_props_front_grass", "tl_main_dirt", "inst_props_back"})
      t_layer_create(50, Value(layer));
    // Hidden at the start, so that finding it visible after the ending proves the transformation
    // showed it.
    t_layer_set_visible(Value("tl_main_dirt"), false);
    tsl::global[v_pause] = false;
    tsl::global[v_hammock_available] = true;
    // Makes every sleep a plain rest by default. The tests of the first sleep set it to false
    // before they create the director, which turns the same "sleep" scene into the ending.
    tsl::global[v_has_played_hammock_cutscene] = true;
    // A closed skill tree lets the states that wait for it pass in one Step event; the submarine
    // tests open it to hold their scene.
    tsl::global[v_skill_tree_ui] = false;
    tsl::global[v_trash_props] = tsl::NewArray();
    MakePlayer(200);
    m_camera = Spawn(assets::o_camera, 0, 0);
    tsl::Holder camera(m_camera);
    // State 2 with the player as target is the camera's normal following. The scenes change state,
    // target and speed, and each test that checks the release expects to find 2 here again.
    camera[v_state] = 2;
    camera[v_target] = assets::par_player;
    camera[v_vel] = 0.1;
    camera[v_xoffset] = 0;
    // Created after the player, because its creation gives the player the four hammock sprites. It
    // stands at 300, 100, the position at which the camera and the sleeping player are later
    // expected.
    m_hammock = world::FindInstanceById(f_instance_create_depth(300, 100, 0, assets::o_hammock).Int());
  }
  // The player standing at x, with its sprites (the hammock's four given at the hammock's creation).
  void MakePlayer(float p_x) {
    m_player = Spawn(assets::par_player, p_x, 100);
    tsl::Holder player(m_player);
    player[v_state] = "idle"_s;
    player[v_is_on_floor] = true;
    player[v_walk_speed] = 2;
    player[v_can_use_ui] = true;
    // Both inputs start as false, so a sleeping player stays asleep until a test sets one of them.
    player[v_input] = tsl::NewStruct({{v_is_moving_horizontal, false}, {v_jump, false}});
    player[v_step_action] = tsl::Method(NoAction, m_player);
    player[v_cutscene_function] = tsl::Method(NoAction, m_player);
    player[v_sprites] = tsl::NewStruct(
        {{v_idle_ground, assets::s_player_idle_ground}, {v_move_ground, assets::s_player_move_ground}});
  }
  // The scene is chosen by the state in the creation struct, so the director starts in it.
  // m_director keeps its pointer after the scene has ended and must not be read then;
  // DirectorLives tells whether it may be.
  world::CInstance* Director(const char* p_state) {
    const Value id = f_instance_create_depth(0, 0, 0, assets::o_cutscene_setup,
                                             tsl::NewStruct({{v_state, Value(p_state)}}));
    m_director = world::FindInstanceById(id.Int());
    return m_director;
  }
  // Counts the instances instead of looking at m_director, which does not become null when the
  // director goes.
  bool DirectorLives() const { return f_instance_number(assets::o_cutscene_setup).Real() > 0; }
  Value Of(world::CInstance* p_instance, const tsl::Variable& p_name) const {
    return tsl::Holder{p_instance}[p_name];
  }
  std::string State() const { return Of(m_director, v_state).Text(); }
  // One Step event for the director and for no other instance, so step counts in the tests are
  // exact and do not depend on what the player or the camera do.
  void Step() { ASSERT_TRUE(world::PerformEventSafe(m_director, m_director, world::EventKind::Step, 0)); }
  // Steps until the director leaves its state (or ends); the Step events it took.
  int StepsIn(const std::string& p_state, int p_limit = 100000) {
    // A wrong starting state is reported here; the loop then takes no step and the result is 0.
    EXPECT_EQ(State(), p_state);
    int steps = 0;
    // DirectorLives comes first because State reads through m_director, which is valid only while
    // the director exists. The limit ends a scene that never moves on.
    while (DirectorLives() && State() == p_state && steps < p_limit) {
      Step();
      ++steps;
    }
    // The step that leaves the state is counted too: a wait of 60 armed on entering gives 61. A
    // state that is not left gives p_limit itself.
    return steps;
  }

  // SetUp fills the first three; m_director stays null until a test calls Director.
  world::CInstance* m_player = nullptr;
  world::CInstance* m_camera = nullptr;
  world::CInstance* m_hammock = nullptr;
  world::CInstance* m_director = nullptr;
};

TEST_F(CutsceneTest, TheHammocksRepair_WaitsItsStepsAndHandsThePlayerAndCameraBack) {
  Director("hammock");
  EXPECT_TRUE(bool(Global(v_in_cutscene)));
  // -1 means that no wait is armed: the scene's first state acts at once, in its first Step event.
  EXPECT_EQ(Of(m_director, v_delay).Real(), -1);
  EXPECT_EQ(StepsIn("hammock"), 1);
  EXPECT_EQ(Of(m_player, v_state).Text(), "cutscene");
  EXPECT_EQ(m_player->sprite_index, assets::s_player_idle_ground);
  EXPECT_EQ(StepsIn("hammock_01"), 1) << "a closed skill tree is passed at once";
  EXPECT_EQ(StepsIn("hammock_02"), 151) << "armed with 150, it fires in its 151st Step event";
  // In the Step event that ends the wait the camera is detached from the player and sent to the
  // hammock at a tenth of its usual speed, 0.01 against the 0.1 from SetUp.
  EXPECT_EQ(Of(m_camera, v_state).Real(), 1);
  EXPECT_EQ(Of(m_camera, v_target).Real(), assets::o_hammock);
  EXPECT_DOUBLE_EQ(Of(m_camera, v_vel).Real(), 0.01);
  tsl::Holder{m_camera}[v_x] = 300.4;  // within half a pixel of the hammock
  EXPECT_EQ(StepsIn("hammock_03"), 1);
  EXPECT_EQ(Of(m_camera, v_x).Real(), 300);
  // The test moved only the camera's x, so y was still the 0 it was spawned with; 100 can only
  // have been written by the director.
  EXPECT_EQ(Of(m_camera, v_y).Real(), 100) << "the height is snapped at the arrival";
  EXPECT_EQ(StepsIn("hammock_04"), 61);
  EXPECT_EQ(Of(m_hammock, v_delay_white).Real(), 48) << "repaired";
  EXPECT_EQ(StepsIn("hammock_05"), 91);
  EXPECT_FALSE(DirectorLives());
  EXPECT_FALSE(bool(Global(v_in_cutscene)));
  EXPECT_EQ(Of(m_camera, v_state).Real(), 2);
  EXPECT_EQ(Of(m_player, v_state).Text(), "idle");
  EXPECT_TRUE(bool(Of(m_player, v_can_use_ui)));
}

// A station's repair: the camera goes to the director's repair_id after 90 steps, the station's
// repair_self is called once 60 steps after the arrival and the camera stops there, and the release
// follows 90 steps later.
TEST_F(CutsceneTest, AStationsRepair_FocusesItsStationRepairsItAndStopsTheCamera) {
  // Any instance with a repair_self method can play the station, since the director knows it only
  // by the id in repair_id.
  world::CInstance* station = Spawn(assets::o_vfx, 500, 120);
  tsl::Holder{station}[t_calls] = 0;
  tsl::Holder{station}[v_repair_self] = tsl::Method(CountCall, station);
  Director("repair");
  // Given after creation but before the first Step event, so it is in place when repair_02 ends
  // and the camera takes it as its target.
  tsl::Holder{m_director}[v_repair_id] = station->id;
  EXPECT_EQ(StepsIn("repair"), 1);
  EXPECT_EQ(Of(m_player, v_state).Text(), "cutscene");
  EXPECT_EQ(StepsIn("repair_01"), 1) << "a closed skill tree is passed at once";
  EXPECT_EQ(StepsIn("repair_02"), 91);
  EXPECT_EQ(Of(m_camera, v_target).Real(), station->id);
  // This time the camera stops 0.4 short of its goal, where the hammock's test placed it 0.4
  // beyond, so the arrival is checked from both sides.
  tsl::Holder{m_camera}[v_x] = 499.6;
  EXPECT_EQ(StepsIn("repair_03"), 1);
  EXPECT_EQ(Of(m_camera, v_y).Real(), 120);
  EXPECT_EQ(StepsIn("repair_04"), 61);
  EXPECT_EQ(Of(station, t_calls).Real(), 1) << "repaired";
  EXPECT_EQ(Of(m_camera, v_vel).Real(), 0) << "the camera stops at the station";
  EXPECT_EQ(StepsIn("repair_05"), 91);
  // Still one call after the 91 Step events of the last wait, so the repair is not repeated while
  // the scene runs out.
  EXPECT_EQ(Of(station, t_calls).Real(), 1);
  EXPECT_FALSE(DirectorLives());
  EXPECT_EQ(Of(m_camera, v_state).Real(), 2);
  EXPECT_EQ(Of(m_player, v_state).Text(), "idle");
}

// The submarine's arrival: the first wait is 120 and counts while the skill tree stays open, which
// holds the scene; once the tree is closed the submarine drives in from one view left of the player
// 61 steps later, and the scene ends 45 steps after the submarine offers its biomes.
TEST_F(CutsceneTest, TheSubmarinesArrival_DrivesItInAndEndsOnceItOffersItsBiomes) {
  tsl::global[v_camera_width] = 640;
  world::CInstance* submarine = Spawn(assets::o_submarine_travel, 0, 90);
  // Remembered for comparison, because this scene, unlike the two repairs, must not switch the
  // player to its idle sprite.
  const int32_t sprite = m_player->sprite_index;
  tsl::global[v_skill_tree_ui] = true;
  Director("submarine");
  EXPECT_EQ(StepsIn("submarine"), 1);
  EXPECT_EQ(m_player->sprite_index, sprite) << "the player keeps its sprite";
  Step();
  EXPECT_EQ(State(), "submarine_01") << "the open skill tree holds the scene";
  // Armed with 120 by the first Step event and counted down once by the second, even though the
  // tree holds the state.
  EXPECT_EQ(Of(m_director, v_delay).Real(), 119);
  tsl::global[v_skill_tree_ui] = false;
  // Closing the tree releases the state in the next Step event, without waiting for the 119 steps
  // still on the timer.
  EXPECT_EQ(StepsIn("submarine_01"), 1);
  EXPECT_EQ(StepsIn("submarine_02"), 61);
  // The player stands at 200 and the view is 640 wide, so the submarine starts at -440, where its
  // journey is also recorded to begin.
  EXPECT_EQ(Of(submarine, v_x).Real(), 200 - 640);
  EXPECT_EQ(Of(submarine, v_xtravel_start).Real(), 200 - 640);
  EXPECT_EQ(Of(submarine, v_state).Text(), "enter");
  EXPECT_TRUE(bool(Of(submarine, v_do_draw_self)));
  EXPECT_EQ(Of(m_camera, v_state).Real(), 4);
  EXPECT_DOUBLE_EQ(Of(m_camera, v_vel).Real(), 0.02);
  EXPECT_EQ(StepsIn("submarine_03", 200), 200) << "waits while the submarine drives in";
  // The submarine's own Step event is not run here, so its arrival has to be written by hand. The
  // 46 Step events that follow are the wait of 45 plus the one in which it fires.
  tsl::Holder{submarine}[v_state] = "biome"_s;
  EXPECT_EQ(StepsIn("submarine_03"), 46);
  EXPECT_FALSE(DirectorLives());
  EXPECT_EQ(Of(m_camera, v_state).Real(), 2);
  EXPECT_EQ(Of(m_player, v_state).Text(), "idle");
  EXPECT_TRUE(bool(Of(m_player, v_can_use_ui)));
}

TEST_F(CutsceneTest, TheFasterSwitch_ShortensTheSubmarinesFirstWaitTo30) {
  // The open tree set next keeps the director in submarine_01, so the timer can be read after one
  // count: 30 - 1 = 29.
  tsl::global[v_debug_cheats][v_faster_cutscenes] = true;
  tsl::global[v_skill_tree_ui] = true;
  Director("submarine");
  Step();
  Step();
  EXPECT_EQ(State(), "submarine_01");
  EXPECT_EQ(Of(m_director, v_delay).Real(), 29);
}

TEST_F(CutsceneTest, TheOpening_PansToTheSleeperShowsTwoTextsAndBreaksTheHammock) {
  Director("start");
  Step();
  EXPECT_EQ(State(), "start_01");
  EXPECT_EQ(Global(v_letterbox_goal).Real(), 1);
  EXPECT_EQ(Of(m_player, v_state).Text(), "cutscene");
  EXPECT_EQ(m_player->sprite_index, assets::s_hammock_0_sleep_01);
  EXPECT_FALSE(bool(Of(m_hammock, v_do_draw_self))) << "the player lies in the hammock";
  // The view starts 6400 pixels to the left and this offset returns to 0 during start_01, while
  // the texts are shown.
  EXPECT_EQ(Of(m_camera, v_xoffset).Real(), -6400);
  // The first text is invisible for its first 180 counted steps, then fades in until 360 and out;
  // the second's window begins at 540.
  double first_at_360 = 0, second_at_539 = 1, second_at_720 = 0;
  int steps = 0;
  while (State() == "start_01") {
    Step();
    ++steps;
    // In this state delay counts upwards from the start of the scene, unlike the waits that run
    // down. It is read after each step, so every value is seen once and can be used as a sample
    // point.
    const double count = Of(m_director, v_delay).Real();
    if (count == 179) {
      EXPECT_EQ(Of(m_director, v_lerp_first_text).Real(), 0);
    }
    if (count == 360) first_at_360 = Of(m_director, v_lerp_first_text).Real();
    if (count == 539) second_at_539 = Of(m_director, v_lerp_second_text).Real();
    if (count == 720) second_at_720 = Of(m_director, v_lerp_second_text).Real();
  }
  // The samples start at 0, 1 and 0, each a value that fails its check, so a count that is never
  // reached makes the test fail instead of passing unnoticed.
  EXPECT_GT(first_at_360, 0.99);
  EXPECT_EQ(second_at_539, 0);
  EXPECT_GT(second_at_720, 0.99);
  // (6400 - 512) / 8 = 736 steps at full speed; the slower last 512 pixels must add more to that.
  EXPECT_GT(steps, 736) << "6400 pixels, 8 a step until the last 512";
  EXPECT_EQ(Of(m_camera, v_xoffset).Real(), 0) << "the pan ends exactly at 0";
  EXPECT_EQ(StepsIn("start_02"), 181);
  EXPECT_EQ(m_player->sprite_index, assets::s_hammock_0_get_up);
  // The get-up reaches its last frame: the hammock breaks, the last wait then runs.
  tsl::Holder{m_player}[v_image_index] = 9;
  EXPECT_EQ(StepsIn("start_03"), 61);
  EXPECT_FALSE(DirectorLives());
  EXPECT_EQ(Of(m_hammock, v_state).Text(), "destroy");
  EXPECT_TRUE(bool(Of(m_hammock, v_do_draw_self)));
  EXPECT_EQ(Of(m_player, v_state).Text(), "idle");
  EXPECT_EQ(Of(m_player, v_timer_tired).Real(), 160);
  EXPECT_EQ(Of(m_camera, v_state).Real(), 2);
  EXPECT_EQ(Global(v_letterbox_goal).Real(), 0);
}

TEST_F(CutsceneTest, TheFasterSwitch_ShortensTheOpeningsWaitAndQuickensItsPan) {
  tsl::global[v_debug_cheats][v_faster_cutscenes] = true;
  Director("start");
  Step();
  const int pan_steps = StepsIn("start_01");
  // At 32 pixels a step the first 5888 pixels take 184 steps, which leaves 116 for the slow end of
  // the pan.
  EXPECT_LT(pan_steps, 300) << "four times as fast";
  EXPECT_EQ(StepsIn("start_02"), 31);
}

TEST_F(CutsceneTest, ALaterSleep_WalksToTheHammockRestsAndWakesOnMovement) {
  // Needed for the achievement at the jump's end to reach the recorded services.
  tsl::global[v_steam] = true;
  tsl::Holder{m_player}[v_x] = 301.5;  // 1.5 pixels right of the hammock
  Director("sleep");
  EXPECT_EQ(StepsIn("sleep"), 1);
  EXPECT_FALSE(bool(Global(v_is_on_final_cutscene)));
  EXPECT_EQ(Global(v_letterbox_goal).Real(), 0) << "no letterbox for a rest";
  EXPECT_EQ(StepsIn("sleep_01"), 61);
  EXPECT_GE(StepsIn("sleep_02"), 2) << "steps left, then the snap";
  EXPECT_EQ(Of(m_player, v_x).Real(), 300);
  EXPECT_EQ(Of(m_player, v_sidex).Real(), -1);
  EXPECT_EQ(StepsIn("sleep_03"), 31);
  // Stepped singly because sleep_04 waits for the jump's last frame, and the animation does not
  // advance by itself here.
  Step();
  EXPECT_EQ(m_player->sprite_index, assets::s_hammock_0_bed_jump);
  EXPECT_FALSE(bool(Of(m_hammock, v_do_draw_self)));
  EXPECT_TRUE(m_services.Of("steam_set_achievement").empty()) << "the rest is earned at the jump's end";
  tsl::Holder{m_player}[v_image_index] = 9;
  Step();
  EXPECT_EQ(State(), "sleep_05");
  EXPECT_EQ(m_player->sprite_index, assets::s_hammock_0_sleep_02);
  EXPECT_EQ(m_services.Of("steam_set_achievement"),
            std::vector<std::string>{"steam_set_achievement ACH_REST"});
  Step();
  EXPECT_FALSE(DirectorLives()) << "a rest ends in the first Step event of sleep_05";
  EXPECT_FALSE(bool(Global(v_in_cutscene)));
  // The director is gone but the player is not released as after the other scenes: its
  // cutscene_function now decides when it wakes, and the test calls it by hand.
  EXPECT_EQ(Of(m_player, v_state).Text(), "cutscene");
  EXPECT_EQ(Of(m_player, v_delay_lerp_ui).Real(), 30);
  Of(m_player, v_cutscene_function)();
  EXPECT_EQ(Of(m_player, v_state).Text(), "cutscene") << "no input: still asleep";
  tsl::Holder{m_player}[v_input][v_jump] = true;
  Of(m_player, v_cutscene_function)();
  EXPECT_EQ(Of(m_player, v_state).Text(), "move");
  EXPECT_TRUE(bool(Of(m_hammock, v_do_draw_self)));
}

TEST_F(CutsceneTest, TheFirstSleep_TransformsTheIslandRollsTheCreditsAndReturnsToTheTitle) {
  tsl::global[v_has_played_hammock_cutscene] = false;
  // Two short sections replace the full list. The second has no members, so a section with nothing
  // but a title is covered as well.
  tsl::global[v_credits_end_game] =
      tsl::NewArray({tsl::NewStruct({{v_title, "credit_artist"_s}, {v_members, tsl::NewArray({"A"_s})}}),
                     tsl::NewStruct({{v_title, "credit_you"_s}, {v_members, tsl::NewArray()}})});
  world::CInstance* tree = Spawn(assets::o_island_tree_01, 500, 100);
  world::CInstance* kept_tree = Spawn(assets::o_island_tree_03, 600, 100);
  // The two trees stand for the two outcomes: without preserve_state a tree is removed by the
  // transformation, with it the tree stays at full opacity.
  tsl::Holder{tree}[v_preserve_state] = false;
  tsl::Holder{kept_tree}[v_preserve_state] = true;
  world::CInstance* plant = Spawn(assets::par_plant, 520, 100);
  world::CInstance* submarine = Spawn(assets::o_submarine_travel, 50, 100);
  tsl::global[v_trash_props] =
      tsl::NewArray({tsl::NewStruct({{v_object_index, assets::par_trash}, {v_x, 40}, {v_y, 90}})});
  // Already at the hammock's x, so the walk has no distance to cover and its step count is left
  // unchecked.
  tsl::Holder{m_player}[v_x] = 300;
  Director("sleep");
  Step();
  EXPECT_TRUE(bool(Global(v_is_on_final_cutscene)));
  EXPECT_EQ(Global(v_letterbox_goal).Real(), 1);
  EXPECT_EQ(StepsIn("sleep_01"), 121);
  StepsIn("sleep_02");
  EXPECT_EQ(StepsIn("sleep_03"), 241);
  Step();
  tsl::Holder{m_player}[v_image_index] = 9;
  Step();
  EXPECT_EQ(StepsIn("sleep_05"), 181);
  // The first transformation step and the pan start in the 151st Step event.
  int steps = 0;
  // The progress stays 0 through a wait of 150 and first changes in the Step event where it fires,
  // which makes 151. The pan must have begun in that same event.
  while (Of(m_director, v_island_transform_progress).Real() == 0) {
    Step();
    ++steps;
  }
  EXPECT_EQ(steps, 151);
  EXPECT_GT(Of(m_camera, v_xoffset).Real(), 0);
  steps += StepsIn("sleep_06");
  EXPECT_EQ(State(), "sleep_07");
  EXPECT_EQ(Of(m_director, v_island_transform_index).Real(), 12);
  // The index has moved past both sections of the list set above, 0 and 1.
  EXPECT_GE(Of(m_director, v_current_credit_index).Real(), 2) << "every credit shown";
  EXPECT_LE(Of(m_camera, v_xoffset).Real(), 0);
  EXPECT_FALSE(bool(f_instance_exists(Value(double(tree->id)))));
  EXPECT_FALSE(bool(f_instance_exists(Value(double(plant->id)))));
  EXPECT_FALSE(bool(f_instance_exists(Value(double(submarine->id)))));
  EXPECT_TRUE(bool(f_instance_exists(Value(double(m_hammock->id))))) << "the hammock stays";
  EXPECT_EQ(kept_tree->image_alpha, 1) << "a tree its room keeps survives";
  // One entry in trash_props gives exactly one instance.
  EXPECT_EQ(f_instance_number(assets::par_trash).Real(), 1);
  EXPECT_EQ(par_trash[v_image_alpha].Get().Real(), 1) << "the trash faded in";
  EXPECT_TRUE(bool(t_layer_get_visible(Value("tl_main_dirt"))));
  EXPECT_FALSE(bool(t_layer_get_visible(Value("tl_props_front_grass"))));
  EXPECT_EQ(f_instance_number(assets::o_vfx).Real(), 0) << "the tile drawers are gone";
  EXPECT_EQ(m_player->sprite_index, assets::s_hammock_0_sleep_01);
  EXPECT_EQ(StepsIn("sleep_07"), 121);
  EXPECT_EQ(m_player->sprite_index, assets::s_hammock_0_get_up);
  tsl::Holder{m_player}[v_image_index] = 9;
  EXPECT_EQ(StepsIn("sleep_08"), 61);
  EXPECT_FALSE(DirectorLives());
  EXPECT_TRUE(bool(Global(v_has_played_hammock_cutscene)));
  EXPECT_TRUE(bool(Global(v_is_on_final_cutscene))) << "kept until the game restarts";
  EXPECT_EQ(Global(v_parallax_menu_offset_position).Real(), -1);
  EXPECT_EQ(f_instance_number(assets::o_transition_circle_end).Real(), 1) << "on the way to the title menu";
}

// The first sleep with the audio engine on its silent device, whose clock stands still.
class FirstSleepSoundsTest : public CutsceneTest {
 protected:
  void SetUp() override {
    CutsceneTest::SetUp();
    m_audio.emplace();
    ASSERT_TRUE(tsl::ResolveNames({}, {&t_audio_is_playing}).empty());
  }
  // Optional so that the audio engine starts only once CutsceneTest::SetUp is through, not when
  // the fixture is constructed.
  std::optional<SilentAudio> m_audio;
};

// The ending cuts off what the hub's machines keep playing: the alchemy station's working loop
// and finishing sounds, the transmutator's working sound and the storage crate's hum.
TEST_F(FirstSleepSoundsTest, TheFirstSleep_CutsTheStationsSoundsOffAsItBegins) {
  const struct {
    const char* name;
    int32_t sound;
  } sounds[] = {{"alchemy working", assets::snd_alchemy_working},
                {"alchemy finishing", assets::snd_alchemy_finish_01},
                {"alchemy finishing, second", assets::snd_alchemy_finish_02},
                {"transmutator working", assets::snd_transmutator_working},
                {"storage crate working", assets::snd_storage_working}};
  // Each sound must be heard playing first, otherwise its silence after the step would prove
  // nothing. As the device's clock stands still, none of them can run out by itself.
  for (const auto& s : sounds) {
    play_sound(s.sound);
    ASSERT_TRUE(bool(t_audio_is_playing(s.sound))) << s.name;
  }
  tsl::global[v_has_played_hammock_cutscene] = false;
  Director("sleep");
  // A single Step event: the sounds must stop as the scene begins, not at some later state.
  Step();
  for (const auto& s : sounds) EXPECT_FALSE(bool(t_audio_is_playing(s.sound))) << s.name;
}

}  // namespace
