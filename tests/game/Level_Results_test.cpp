// The level manager's results screen and its music: the results sequence of the Step (lead-in,
// title burst, rows popping in turn), the results buttons' focus, presses and particles, the
// restart button's guide, the results screen's Draw GUI (nothing until it comes in, the draw state
// left as found, vanished sparkles dropped, the inventory panels revealed in turn), the world
// overlays of the Draw (blend mode and fog left as found over every kind they draw), and the Begin
// Step's music rotation, per-frame modifiers and submarine handover.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runner/world/World.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Level_Setup_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

class LevelResultsTest : public LevelSetupTest {
 protected:
  void SetUp() override {
    LevelSetupTest::SetUp();
    ASSERT_TRUE(
        tsl::ResolveNames({}, {&t_draw_get_alpha, &t_draw_get_valign, &t_gpu_get_blendmode, &t_gpu_get_fog})
            .empty());
    tsl::global[v_debug_cheats][v_block_entity_spawn] = true;
    f_ds_map_add(tsl::global[v_string_map], "expedition_end"_s, "Expedition over"_s);
  }
  // A dive's manager already showing its results.
  world::CInstance* ResultsManager() {
    world::CInstance* manager = MakeManager(0);
    Var(manager, v_end_expedition)();
    return manager;
  }
  static Value Row(world::CInstance* p_manager, int p_index) {
    return Value(Var(p_manager, v_results)[p_index]);
  }
  static void BeginStep(world::CInstance* p_manager) {
    ASSERT_TRUE(world::PerformEventSafe(p_manager, p_manager, world::EventKind::Step, 1));
  }
  static void DrawGui(world::CInstance* p_manager) {
    ASSERT_TRUE(world::PerformEventSafe(p_manager, p_manager, world::EventKind::Draw, 64));
  }
};

// Sixty frames of lead-in show nothing but ease the colour and sound back; then the screen comes
// in (0.1, 0.208, ...), the title bursts on the third frame, and the rows pop in from the
// eleventh, 4 frames apart, the spacer taking no time, each with its squash and flash.
TEST_F(LevelResultsTest, TheSequence_LeadsInThenBurstsTheTitleAndPopsTheRowsInTurn) {
  tsl::global[v_saturation] = 0.5;
  tsl::global[v_ef_reverb_amount] = 1;
  world::CInstance* manager = ResultsManager();
  Step(manager, 60);
  EXPECT_EQ(Var(manager, v_lerp_results).Real(), 0);
  EXPECT_EQ(Var(manager, v_title_particles_n).Real(), 0);
  EXPECT_EQ(Value(Row(manager, 0)[v_lerp_in]).Real(), 0);
  EXPECT_NEAR(Global(v_saturation).Real(), 1 - 0.5 * std::pow(0.95, 60), 1e-9);
  EXPECT_NEAR(Global(v_ef_reverb_amount).Real(), std::pow(0.95, 60), 1e-9);
  EXPECT_EQ(Var(manager, v_title_text).Text(), "Expedition over");
  Step(manager);
  EXPECT_DOUBLE_EQ(Var(manager, v_lerp_results).Real(), 0.1);
  Step(manager);
  EXPECT_DOUBLE_EQ(Var(manager, v_lerp_results).Real(), 0.208);
  EXPECT_EQ(Var(manager, v_title_particles_n).Real(), 0) << "not before the third frame";
  Step(manager);
  const double burst = Var(manager, v_title_particles_n).Real();
  EXPECT_GE(burst, 24);
  EXPECT_LE(burst, 36);
  EXPECT_EQ(Count(assets::o_vfx), burst);
  EXPECT_FALSE(bool(Var(manager, v_do_title_effect)));
  // Rows 0, 2 and 3 (1 is the spacer) show on the 11th, 15th and 19th frames after the lead-in.
  struct Shown {
    int row;
    int frame;
  };
  for (int frame = 64; frame <= 80; ++frame) {
    Step(manager);
    for (const Shown shown : {Shown{0, 71}, Shown{2, 75}, Shown{3, 79}}) {
      SCOPED_TRACE(::testing::Message() << "row " << shown.row << " frame " << frame);
      const Value row = Row(manager, shown.row);
      EXPECT_EQ(Value(row[v_lerp_in]).Real(), frame >= shown.frame ? 1 : 0);
      if (frame == shown.frame) {
        EXPECT_EQ(Value(row[v_delay_white]).Real(), 24);
        EXPECT_DOUBLE_EQ(Value(row[v_xscl]).Real(), 1.2);
        EXPECT_DOUBLE_EQ(Value(row[v_yscl]).Real(), 1 / 1.2);
      }
      if (frame == shown.frame + 1) {
        EXPECT_EQ(Value(row[v_delay_white]).Real(), 23);
        EXPECT_DOUBLE_EQ(Value(row[v_xscl]).Real(), 1.16);
      }
    }
  }
  EXPECT_EQ(Row(manager, 1).Real(), -1);
  EXPECT_LT(Global(v_saturation).Real(), 0.5) << "the level behind turns grey";
}

// Keyboard and gamepad: the first unselected button drawn gives the focus back to button_index;
// left from the first wraps to the last and right from the last to the first; a press acts only
// while the buttons are usable, with its flash and particles; an unusable button loses its focus.
TEST_F(LevelResultsTest, TheButtons_TakeTheFocusByKeysWrapAroundAndActOnlyWhileUsable) {
  world::CInstance* manager = ResultsManager();
  if (Count(assets::o_input) == 0) f_instance_create_depth(0, 0, 0, assets::o_input);
  const Value input = f_instance_find(assets::o_input, 0);
  input[v_state] = 1;
  input[v_left_menu_pressed] = false;
  input[v_right_menu_pressed] = false;
  input[v_enter_pressed] = false;
  const Value leave = Var(manager, v_leave_button);
  const Value restart = Var(manager, v_restart_button);
  auto draw = [&] {
    Var(manager, v_button_draw)(100, 100, leave, 1);
    Var(manager, v_button_draw)(180, 100, restart, 1);
  };
  draw();
  EXPECT_TRUE(bool(Value(leave[v_is_selected]))) << "the focus comes back to button_index 0";
  EXPECT_FALSE(bool(Value(restart[v_is_selected])));
  input[v_left_menu_pressed] = true;
  draw();
  EXPECT_EQ(Var(manager, v_button_index).Real(), 1) << "left from the first wraps to the last";
  EXPECT_TRUE(bool(Value(restart[v_is_selected])));
  EXPECT_FALSE(bool(Value(leave[v_is_selected])));
  EXPECT_FALSE(bool(Value(input[v_left_menu_pressed]))) << "one move a frame";
  input[v_right_menu_pressed] = true;
  draw();
  EXPECT_EQ(Var(manager, v_button_index).Real(), 0) << "right from the last wraps to the first";
  EXPECT_TRUE(bool(Value(leave[v_is_selected])));

  input[v_enter_pressed] = true;
  tsl::Holder{manager}[v_can_use_buttons] = false;
  draw();
  EXPECT_FALSE(bool(Var(manager, v_start_transition))) << "no press while the buttons are blocked";
  EXPECT_FALSE(bool(Value(leave[v_is_selected]))) << "a blocked button loses its focus";
  tsl::Holder{manager}[v_can_use_buttons] = true;
  draw();  // the focus comes back
  draw();  // and the press acts
  EXPECT_TRUE(bool(Var(manager, v_start_transition)));
  EXPECT_EQ(Value(leave[v_delay_white]).Real(), 12);
  const double particles = Value(leave[v_particles_n]).Real();
  EXPECT_GE(particles, 8);
  EXPECT_LE(particles, 12);
  f_instance_destroy(leave[v_particles][0]);
  f_instance_destroy(leave[v_particles][1]);
  draw();
  EXPECT_EQ(Value(leave[v_particles_n]).Real(), particles - 2)
      << "vanished particles leave the list as they are met";
  EXPECT_EQ(f_array_length(leave[v_particles]).Real(), particles - 2);
}

// The restart button's guide (its special_draw): the arrow eases in toward its goal, the button
// shakes on the first draw and then every 121 draws, also while the first slot is empty; a restart
// press stills it while the arrow fades out.
TEST_F(LevelResultsTest, TheRestartGuide_EasesItsArrowAndShakesEvery121Draws) {
  tsl::global[v_show_restart_button] = true;
  world::CInstance* manager = MakeManager(0);
  tsl::Holder player{world::FindInstanceById(f_instance_find(assets::par_player, 0).Int())};
  ASSERT_NE(inventory_add(player[v_inventory], 2, 0, 1), -1);
  Var(manager, v_end_expedition)();
  ASSERT_TRUE(bool(Var(manager, v_show_restart_guide_button)));
  // The catch leaves the first slot: the guide stays on, without its arrow.
  player[v_inventory][v_slots][0][v_jellyfish] =
      f_variable_clone(tsl::global[v_inventory_slot_template][v_jellyfish]);
  const Value restart = Var(manager, v_restart_button);
  const Value guide = restart[v_special_draw];
  std::vector<int> shakes;
  for (int draw = 1; draw <= 250; ++draw) {
    restart[v_spring_angle] = 0;
    guide(180, 100);
    if (Value(restart[v_spring_angle]).Real() != 0) {
      shakes.push_back(draw);
      EXPECT_EQ(std::abs(Value(restart[v_spring_angle]).Real()), 8);
      EXPECT_EQ(Value(restart[v_shake_delay]).Real(), 120);
    }
    if (draw == 1) {
      EXPECT_DOUBLE_EQ(Value(restart[v_arrow_lerp]).Real(), 0.3);
    }
  }
  EXPECT_EQ(shakes, (std::vector<int>{1, 122, 243}));
  EXPECT_NEAR(Value(restart[v_arrow_lerp]).Real(), 1, 1e-9);
  tsl::global[v_transitioning] = false;
  const Value press = restart[v_action];
  press();
  for (int draw = 0; draw < 130; ++draw) {
    restart[v_spring_angle] = 0;
    guide(180, 100);
    EXPECT_EQ(Value(restart[v_spring_angle]).Real(), 0) << "still after a restart press, draw " << draw;
  }
  EXPECT_LT(Value(restart[v_arrow_lerp]).Real(), 1e-9) << "the arrow faded out";
}

// The results screen draws nothing while it has not come in; once it has, it drops the sparkles
// that have vanished and leaves the font, the alpha and the alignment as it found them.
TEST_F(LevelResultsTest, TheScreen_DrawsOnlyOnceItComesInAndLeavesTheDrawStateAsFound) {
  world::CInstance* manager = ResultsManager();
  Step(manager, 63);
  ASSERT_GT(Var(manager, v_title_particles_n).Real(), 2);
  const double sparkles = Var(manager, v_title_particles_n).Real();
  f_instance_destroy(Value(Var(manager, v_title_particles)[0]));
  const Value lerp = Var(manager, v_lerp_results);
  tsl::Holder{manager}[v_lerp_results] = 0;
  DrawGui(manager);
  EXPECT_EQ(Var(manager, v_title_particles_n).Real(), sparkles) << "nothing is looked at before it comes in";
  tsl::Holder{manager}[v_lerp_results] = lerp;
  const Value font = f_draw_get_font();
  DrawGui(manager);
  EXPECT_EQ(Var(manager, v_title_particles_n).Real(), sparkles - 1);
  EXPECT_EQ(f_array_length(Var(manager, v_title_particles)).Real(), sparkles - 1);
  EXPECT_TRUE(f_draw_get_font() == font);
  EXPECT_EQ(t_draw_get_alpha().Real(), 1);
  EXPECT_EQ(f_draw_get_halign().Real(), 0);
  EXPECT_EQ(t_draw_get_valign().Real(), 0);
}

// The inventory column: the player's panel waits out its delay (not while a room transition runs),
// then fades in; the submarine's waits for it and is never brighter than it; each panel reports
// its size into its holder and the largest fade-in reached is kept.
TEST_F(LevelResultsTest, TheInventoryColumn_RevealsThePanelsInTurnAfterTheirDelays) {
  tsl::global[v_submarine_storage_available] = true;
  tsl::global[v_transitioning] = true;
  tsl::global[v_ui_scale] = 1;
  world::CInstance* manager = ResultsManager();
  Step(manager, 62);
  ASSERT_GT(std::pow(Var(manager, v_lerp_results).Real(), 2), 0.01);
  ASSERT_EQ(Var(manager, v_inventory_holder_array_n).Real(), 2);
  const Value player = Value(Var(manager, v_inventory_holder_array)[0]);
  const Value storage = Value(Var(manager, v_inventory_holder_array)[1]);
  for (const Value& holder : {player, storage})  // sprites the fixture has
    for (const tsl::Variable* sprite : {&v_bg_sprite, &v_slot_sprite})
      holder[v_inventory][*sprite] = assets::s_block;
  for (int frame = 0; frame < 3; ++frame) DrawGui(manager);
  EXPECT_EQ(Value(player[v_delay]).Real(), 15) << "the first panel waits for the transition";
  tsl::global[v_transitioning] = false;
  for (int frame = 0; frame < 15; ++frame) DrawGui(manager);
  EXPECT_EQ(Value(player[v_delay]).Real(), 0);
  EXPECT_EQ(Value(player[v_lerp_in]).Real(), 0);
  EXPECT_EQ(Value(storage[v_delay]).Real(), 6) << "the next waits for the one above";
  DrawGui(manager);
  EXPECT_DOUBLE_EQ(Value(player[v_lerp_in]).Real(), 0.1);
  EXPECT_DOUBLE_EQ(Var(manager, v_lerp_inventory_division).Real(), 0.1);
  EXPECT_GT(Value(player[v_inventory_total_h]).Real(), 0) << "the panel was drawn";
  EXPECT_EQ(Value(storage[v_delay]).Real(), 5);
  for (int frame = 0; frame < 6; ++frame) DrawGui(manager);
  EXPECT_GT(Value(storage[v_lerp_in]).Real(), 0);
  EXPECT_GT(Value(storage[v_inventory_total_h]).Real(), 0);
  EXPECT_LT(Value(storage[v_lerp_in]).Real(), Value(player[v_lerp_in]).Real());
  EXPECT_DOUBLE_EQ(Var(manager, v_lerp_inventory_division).Real(), Value(player[v_lerp_in]).Real());
}

// The world overlays: with nothing to draw the blend mode is left as found; then a robot's light
// (and one too faint to draw), a magma jellyfish's warning, the bars of jellyfish and blocks
// (hidden by the debug switch) and the rarer jellyfish's glow with and without rays are drawn
// without a script error, ending in normal blending with the fog off whatever the blending before.
TEST_F(LevelResultsTest, TheWorldOverlays_DrawEveryKindAndEndInNormalBlendingWithTheFogOff) {
  world::CInstance* manager = MakeManager(0);
  f_gpu_set_blendmode(1);
  ASSERT_TRUE(world::PerformEventSafe(manager, manager, world::EventKind::Draw, 0));
  EXPECT_EQ(t_gpu_get_blendmode().Real(), 1) << "nothing drawn, nothing changed";
  // A robot reads the player's totals (rebuilt by its Begin Step) and the plasma gun's method.
  world::CInstance* player = world::FindInstanceById(f_instance_find(assets::par_player, 0).Int());
  ASSERT_TRUE(world::PerformEventSafe(player, player, world::EventKind::Step, 1));
  tsl::Holder{Spawn(assets::o_plasma_gun)}[v_create_plasma] = 0;
  for (const double light_alpha : {1.0, 0.01}) {
    world::CInstance* made = Make(assets::o_robot_friend, 200, 100);
    tsl::Holder{made}[v_light_alpha] = light_alpha;
    tsl::Holder{made}[v_lerp_light] = 1;
    tsl::Holder{made}[v_light_sprite] = assets::s_light;
  }
  Make(assets::o_jellyfish_magma_red, 260, 120);
  struct Jellyfish {
    int32_t rarity;
    bool rays;
    bool drawn;
  };
  for (const Jellyfish jellyfish : {Jellyfish{0, true, true}, Jellyfish{2, true, true},
                                    Jellyfish{3, false, true}, Jellyfish{1, true, false}}) {
    world::CInstance* made = Make(assets::o_jellyfish_shallows_pink, 300, 150);
    tsl::Holder{made}[v_jellyfish_type] = jellyfish.rarity;
    tsl::Holder{made}[v_do_draw_rays] = jellyfish.rays;
    tsl::Holder{made}[v_do_draw_self] = jellyfish.drawn;
    tsl::Holder{made}[v_health_bar_lerp] = 1;
    tsl::Holder{made}[v_life_health_bar] = 0.5;
  }
  tsl::Holder{Make(assets::o_scrap_block_01, 340, 160)}[v_health_bar_lerp] = 1;
  Make(assets::o_friendly_bubble, 360, 170);
  for (const double blend : {0, 1})
    for (const bool hidden : {false, true}) {
      SCOPED_TRACE(std::string(blend == 0 ? "normal" : "additive") + (hidden ? ", bars hidden" : ""));
      tsl::global[v_dbg_hide_game_ui] = hidden;
      f_gpu_set_blendmode(blend);
      ASSERT_TRUE(world::PerformEventSafe(manager, manager, world::EventKind::Draw, 0));
      EXPECT_EQ(t_gpu_get_blendmode().Real(), 0);
      EXPECT_FALSE(bool(Value(t_gpu_get_fog()[0])));
    }
  f_gpu_set_blendmode(0);
}

// The music: a room whose biome's music is not playing starts the head of its bag at once (the
// bag refilled from the biome's tracks), shares the shuffled rest with the biome's record, and a
// bag of one track is refilled without repeating it; the fall to silence plays music 0 and waits.
TEST_F(LevelResultsTest, TheMusic_RotatesThroughTheBiomesBagWithoutRepeatingATrack) {
  tsl::global[v_auto_music_system] = true;
  tsl::global[v_is_on_final_cutscene] = false;
  world::CInstance* manager = MakeManager(0);
  ASSERT_TRUE(bool(Var(manager, v_update_music)));
  BeginStep(manager);
  EXPECT_EQ(Global(v_current_music).Real(), 8);
  EXPECT_EQ(Var(manager, v_last_music).Real(), 8);
  EXPECT_FALSE(bool(Var(manager, v_update_music)));
  const Value bag = Var(manager, v_current_music_options);
  EXPECT_EQ(f_array_length(bag).Real(), 2);
  EXPECT_EQ(Value(bag[0]).Real() + Value(bag[1]).Real(), 9 + 10);
  EXPECT_TRUE(Value(Global(v_biome_info)[v_current_music_options]) == bag) << "the biome keeps the same bag";

  tsl::Holder{manager}[v_current_music_options] = tsl::NewArray({9});
  tsl::Holder{manager}[v_update_music] = true;
  BeginStep(manager);
  EXPECT_EQ(Global(v_current_music).Real(), 9) << "the track left at the head plays next";
  const Value rest = Var(manager, v_current_music_options);
  EXPECT_EQ(Value(rest[0]).Real() + Value(rest[1]).Real(), 8 + 10) << "and is not put in again";

  tsl::Holder{manager}[v_update_music] = true;
  tsl::Holder{manager}[v_do_music_goto_noone] = true;
  tsl::Holder{manager}[v_delay_update_music] = 1;
  BeginStep(manager);
  EXPECT_EQ(Global(v_current_music).Real(), 9) << "a frame still to wait";
  BeginStep(manager);
  EXPECT_EQ(Global(v_current_music).Real(), 0);
  const double wait = Var(manager, v_delay_update_music).Real();
  EXPECT_TRUE(wait == 420 || wait == 1620) << wait;
  EXPECT_TRUE(bool(Var(manager, v_update_music))) << "the next track follows the wait";

  tsl::global[v_is_on_final_cutscene] = true;
  tsl::Holder{manager}[v_delay_update_music] = 0;
  BeginStep(manager);
  EXPECT_EQ(Global(v_current_music).Real(), 0) << "no new track during the final cutscene";
}

// Every unpaused frame clears the jellyfish's speed modifiers; once the warm-up is over, a
// travelling submarine still present hands its motion to the dive's submarine and goes, once.
TEST_F(LevelResultsTest, TheBeginStep_ClearsTheModifiersAndHandsTheSubmarineOverOnce) {
  tsl::global[v_auto_music_system] = false;
  EnterRoom(false);
  const Value leave = f_instance_create_depth(300, 120, 0, assets::o_submarine_leave);
  const Value travel = f_instance_create_depth(50, 60, 0, assets::o_submarine_travel);
  f_instance_create_depth(0, 0, 0, assets::o_camera);
  world::CInstance* manager = MakeManager(0);
  travel[v_vel] = 3;
  travel[v_dir] = 10;
  travel[v_camera_distance_x] = 5;
  travel[v_camera_distance_y] = -7;
  travel[v_particles] = tsl::NewArray();
  travel[v_particles_n] = 0;
  travel[v_submarine_moving_sound] = -1;
  tsl::global[v_jellyfish_slow_increase] = 2;
  tsl::global[v_pause] = true;
  BeginStep(manager);
  EXPECT_EQ(Global(v_jellyfish_slow_increase).Real(), 2) << "a paused frame keeps them";
  tsl::global[v_pause] = false;
  tsl::global[v_is_simulating] = true;
  BeginStep(manager);
  EXPECT_EQ(Global(v_jellyfish_slow_increase).Real(), 0);
  EXPECT_EQ(Count(assets::o_submarine_travel), 1) << "not while the warm-up runs";
  tsl::global[v_is_simulating] = false;
  BeginStep(manager);
  EXPECT_EQ(Count(assets::o_submarine_travel), 0);
  EXPECT_EQ(Value(leave[v_state]).Text(), "move");
  EXPECT_EQ(Value(leave[v_vel]).Real(), 3);
  EXPECT_EQ(Value(leave[v_vel_start]).Real(), 3);
  EXPECT_EQ(Value(leave[v_dir]).Real(), 10);
  EXPECT_EQ(o_camera[v_x].Get().Real(), 305);
  EXPECT_FALSE(bool(Var(manager, v_change_submarine)));
}

}  // namespace
