// The player's heads-up display in-process: the oxygen change's bounds and delays, the currency
// counters (made per biome, a change held then counted, the letters' pops, one tick for many
// counters, hidden counters taking no row, the skill-tree layout's rows sliding in and its
// highlight), the tools bar's selection easing, the biome title banner's waiting, showing and
// fading and its sparkles, the plasma gun hint, the debug switches that hide it all, and the ring
// sprites released at the player's end.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "runner/input/Input.h"
#include "tests/gal/Gal_Fixture.h"
#include "tests/game/Builtin_Names.h"
#include "tests/game/Game_Fixture.h"
#include "tests/game/Silent_Audio.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

constexpr int32_t kDiveMode = 1, kIslandMode = 0;

class PlayerHudTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  PlayerHudTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(
        tsl::ResolveNames({}, {&t_audio_sound_get_pitch, &t_instance_find, &t_instance_number}).empty());
    m_renderer = std::make_unique<gal_test::Renderer>("null");
    m_audio.emplace();
    // Every sprite the player measures and the display draws exists.
    while (AddSprite({}) < game::assets::s_hud_dial_big) {
    }
    LoadGame();
    StartGame();
    tsl::global[v_all_skills] = tsl::NewArray();
    tsl::global[v_oxygen_jellyfish_permanent_increase] = 0;
    tsl::global[v_oxygen_resource_permanent_increase] = 0;
    tsl::global[v_ocean_biome] = 0;
    tsl::global[v_last_biome_visited] = -2;
    tsl::global[v_level_info] = tsl::global[v_ocean_biomes][0][v_level_info][0];
    tsl::global[v_shell_coins] = 100;
    tsl::global[v_ui_width] = 480;
    tsl::global[v_ui_height] = 270;
    tsl::global[v_ui_scale] = 1;
  }
  void TearDown() override {
    GameTestOn::TearDown();
    m_renderer.reset();
  }
  // A player made in the island or a dive, its Create and first Begin Step run (the meters' maxima).
  void MakePlayer(int32_t p_game_mode) {
    tsl::global[v_game_mode] = p_game_mode;
    m_player = Spawn(game::assets::o_turtle_player, 100, 100);
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Create, 0));
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 1));
  }
  void Event(world::EventKind p_kind, int32_t p_subtype) {
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, p_kind, p_subtype));
  }
  void DrawGuiBegin(int32_t p_frames = 1) {
    for (int32_t i = 0; i < p_frames; ++i) Event(world::EventKind::Draw, 74);
  }
  void DrawEnd(int32_t p_frames = 1) {
    for (int32_t i = 0; i < p_frames; ++i) Event(world::EventKind::Draw, 73);
  }
  // One frame of the counters: drawn in the display's layout, then stepped.
  void CounterFrames(int32_t p_frames) {
    for (int32_t i = 0; i < p_frames; ++i) {
      Player(v_collectables_draw)(20, 20, 1, 1);
      Player(v_collectables_step)();
      tsl::global[v_collectable_tick_delay_sound] =
          f_max(0, Value(tsl::global[v_collectable_tick_delay_sound]) - 1);
      SilentAudio::Frames(1);
    }
  }
  Value Player(const tsl::Variable& p_name) const { return tsl::Holder{m_player}[p_name]; }
  void Set(const tsl::Variable& p_name, const Value& p_value) { tsl::Holder{m_player}[p_name] = p_value; }
  Value Counter(int32_t p_index) const { return Player(v_collectables)[p_index]; }
  // The camera the banner waits for, following normally (2) or not.
  void Camera(int32_t p_state) {
    if (m_camera == nullptr) m_camera = Spawn(game::assets::o_camera);
    tsl::Holder{m_camera}[v_state] = p_state;
  }

  std::unique_ptr<gal_test::Renderer> m_renderer;
  std::optional<SilentAudio> m_audio;
  world::CInstance* m_player = nullptr;
  world::CInstance* m_camera = nullptr;
};

// The oxygen change keeps oxygen within 0 and its maximum; a loss starts only the white layer's
// delay and a gain only the coloured layer's, even when the clamp leaves the meter where it was.
TEST_F(PlayerHudTest, OxygenChange_ClampsAndStartsTheDelayOfItsOwnDirection) {
  MakePlayer(kDiveMode);
  struct Case {
    double oxygen, amount, after;
    bool changed;
    double delay_white, delay_real;
  };
  for (const Case& c :
       {Case{10, -15, 0, true, 12, 0}, Case{100, 5, 100, false, 0, 24}, Case{50, 0, 50, false, 0, 0},
        Case{50, 10, 60, true, 0, 24}, Case{0, -5, 0, false, 12, 0}}) {
    SCOPED_TRACE(c.oxygen + c.amount);
    Set(v_oxygen, c.oxygen);
    Set(v_oxygen_max, 100);
    Set(v_delay_oxygen_white, 0);
    Set(v_delay_oxygen_real, 0);
    EXPECT_EQ(bool(Player(v_oxygen_change)(c.amount)), c.changed);
    EXPECT_EQ(Player(v_oxygen).Real(), c.after);
    EXPECT_EQ(Player(v_delay_oxygen_white).Real(), c.delay_white);
    EXPECT_EQ(Player(v_delay_oxygen_real).Real(), c.delay_real);
  }
}

// Seven counters in currency order; the dive resource of the biome shows at all times, as does the
// one last dived for, the shell coins always, and the chest's shells and the flasks not in a dive.
TEST_F(PlayerHudTest, Counters_AreMadeForEveryCurrencyAndShowTheBiomesOwn) {
  tsl::global[v_ocean_biome] = 2;
  tsl::global[v_last_biome_visited] = 3;
  tsl::global[v_alchemy_station_available] = true;
  MakePlayer(kDiveMode);
  ASSERT_EQ(Player(v_collectables_n).Real(), 7);
  const bool shown[] = {true, false, false, false, true, true, false};
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Value(Counter(i)[v_type]).Real(), i + 1);
    EXPECT_EQ(bool(Counter(i)[v_show_at_all_times]), shown[i]);
    EXPECT_EQ(Value(Counter(i)[v_value_letters_n]).Real(), 10);
  }
  EXPECT_TRUE(Value(Player(v_flask_collectable)) == Counter(6));
  EXPECT_EQ(Value(Counter(0)[v_value]).Real(), 100) << "the game starts without a difference";
  EXPECT_EQ(Value(Counter(0)[v_last_value]).Real(), 100);
  EXPECT_EQ(Player(v_lerp_collectables).Real(), 0);
}

// In a dive the biome's last visit is taken over once the plasma gun is available: in biome 2 after
// a visit to biome 0 both their resources show until then, afterwards only biome 2's.
TEST_F(PlayerHudTest, Counters_InADiveTheLastVisitedBiomeFollowsTheDiveOnceThePlasmaGunIsAvailable) {
  struct Case {
    bool plasma;
    double last_biome_after;
    bool scrap_shown, mushroom_shown;
  };
  for (const Case& c : {Case{false, 0, true, true}, Case{true, 2, false, true}}) {
    SCOPED_TRACE(c.plasma);
    tsl::global[v_ocean_biome] = 2;
    tsl::global[v_last_biome_visited] = 0;
    tsl::global[v_is_plasma_tool_available] = c.plasma;
    MakePlayer(kDiveMode);
    EXPECT_EQ(Value(tsl::global[v_last_biome_visited]).Real(), c.last_biome_after);
    EXPECT_EQ(bool(Counter(2)[v_show_at_all_times]), c.scrap_shown);
    EXPECT_EQ(bool(Counter(4)[v_show_at_all_times]), c.mushroom_shown);
    f_instance_destroy(game::assets::o_turtle_player);
  }
}

// 100 shell coins becoming 105: the difference is held for 60 frames while 100 stays, then the
// number counts up and lands on 105 exactly; the last digit pops and a tick plays as it changes.
TEST_F(PlayerHudTest, Counter_GainIsHeldThenCountedUpWithPopsAndTicks) {
  MakePlayer(kDiveMode);
  CounterFrames(5);
  EXPECT_EQ(Value(Counter(0)[v_lerp_last_value]).Real(), 0)
      << "an amount that never changes shows no difference";
  EXPECT_EQ(Value(Counter(0)[v_collectable_tick_sound]).Real(), -1);
  tsl::global[v_shell_coins] = 105;
  CounterFrames(60);
  EXPECT_EQ(Value(Counter(0)[v_last_value]).Real(), 105);
  EXPECT_EQ(Value(Counter(0)[v_value]).Real(), 100) << "held while the difference shows";
  EXPECT_GT(Value(Counter(0)[v_lerp_last_value]).Real(), 0.9);
  CounterFrames(1);
  EXPECT_GT(Value(Counter(0)[v_value]).Real(), 100) << "then counting";
  bool popped = false;
  for (int32_t i = 0; i < 200 && Value(Counter(0)[v_value]).Real() != 105; ++i) {
    CounterFrames(1);
    popped = popped || Value(Value(Counter(0)[v_value_letters])[2][v_xscl]).Real() > 1.05;
  }
  EXPECT_EQ(Value(Counter(0)[v_value]).Real(), 105);
  EXPECT_TRUE(popped) << "the last digit popped";
  EXPECT_EQ(Value(Value(Counter(0)[v_value_letters])[0][v_xscl]).Real(), 1)
      << "the first digit never changed";
  EXPECT_NE(Value(Counter(0)[v_collectable_tick_sound]).Real(), -1);
}

// A second gain while the first difference shows and the count has not started keeps the count
// where it was, so the difference shown is the sum; a loss ticks lower.
TEST_F(PlayerHudTest, Counter_SecondGainAddsUpAndALossTicksLower) {
  MakePlayer(kDiveMode);
  tsl::global[v_shell_coins] = 105;
  CounterFrames(10);
  tsl::global[v_shell_coins] = 110;
  CounterFrames(1);
  EXPECT_EQ(Value(Counter(0)[v_value]).Real(), 100);
  EXPECT_EQ(Value(Counter(0)[v_last_value]).Real(), 110);
  CounterFrames(300);
  ASSERT_EQ(Value(Counter(0)[v_value]).Real(), 110);
  tsl::global[v_shell_coins] = 90;
  for (int32_t i = 0; i < 200 && Value(Counter(0)[v_value]).Real() > 109.5; ++i) CounterFrames(1);
  const Value tick = Counter(0)[v_collectable_tick_sound];
  EXPECT_LT(t_audio_sound_get_pitch(tick).Real(), 0.96) << "lowered by 0.15 from 0.9 to 1.1";
}

// Two counters whose text changes in the same frame give one tick (the first counter's); a
// hidden counter is not drawn and takes no row until it is shown at all times.
TEST_F(PlayerHudTest, Counters_ShareOneTickAndHiddenOnesTakeNoRow) {
  tsl::global[v_ocean_biome] = 0;
  tsl::global[v_last_biome_visited] = 1;
  tsl::global[v_scrap_coins] = 100;
  tsl::global[v_crystal_coins] = 100;
  MakePlayer(kDiveMode);
  CounterFrames(1);
  tsl::global[v_scrap_coins] = 105;
  tsl::global[v_crystal_coins] = 105;
  // Frames until the two numbers' texts change, which they do in the same frame.
  bool changed = false;
  for (int32_t i = 0; i < 200 && !changed; ++i) {
    Player(v_collectables_draw)(20, 20, 1, 1);
    const Value scrap_before = Counter(2)[v_value];
    const Value crystal_before = Counter(3)[v_value];
    Player(v_collectables_step)();
    changed = f_round(scrap_before) != f_round(Counter(2)[v_value]);
    EXPECT_EQ(changed, f_round(crystal_before) != f_round(Counter(3)[v_value]));
  }
  ASSERT_TRUE(changed);
  EXPECT_NE(Value(Counter(2)[v_collectable_tick_sound]).Real(), -1) << "the scrap counter ticks";
  EXPECT_EQ(Value(Counter(3)[v_collectable_tick_sound]).Real(), -1)
      << "the crystal counter in the same frame does not";
  EXPECT_EQ(Value(tsl::global[v_collectable_tick_delay_sound]).Real(), 2);

  Player(v_collectables_draw)(20, 20, 1, 1);
  EXPECT_TRUE(bool(Counter(0)[v_is_being_drawn]));
  EXPECT_FALSE(bool(Counter(1)[v_is_being_drawn])) << "the chest's shells stay hidden in the display";
  EXPECT_FALSE(bool(Counter(6)[v_is_being_drawn]));
  Counter(6)[v_show_at_all_times] = true;
  CounterFrames(3);
  Player(v_collectables_draw)(20, 20, 1, 1);
  EXPECT_TRUE(bool(Counter(6)[v_is_being_drawn])) << "the flasks fade in once shown at all times";
}

// On the skill-tree screen only the shop's currencies are listed; each row waits 30 frames and 4
// more per row before its slide-in spring starts, which settles at exactly 1. The pointer on a
// row's bar makes the station highlight that currency; off every bar the highlight fades and goes.
TEST_F(PlayerHudTest, Counters_InTheSkillTreeListTheShopsCurrenciesSlidingInRowByRow) {
  for (int32_t i = 0; i < 8; ++i) tsl::global[v_all_collectables_info][i][v_show_at_shop] = i == 1 || i == 3;
  MakePlayer(kIslandMode);
  world::CInstance* station = Spawn(game::assets::o_upgrade_area);
  tsl::Holder holder{station};
  holder[v_skill_collectable_highlight] = -1;
  holder[v_skill_collectable_highlight_lerp] = 0;
  input::MouseMoveMessage(100, 60);
  input::InputUpdate();
  const double px = f_device_mouse_x_to_gui(0).Real(), py = f_device_mouse_y_to_gui(0).Real();
  tsl::Holder{m_input}[v_state] = 0;
  tsl::global[v_cursor][v_available] = false;
  const auto draw = [&] { Player(v_collectables_draw)(px - 10, py, 1, 1, true); };
  // Frames drawn until each listed row's spring moves (shells row 0, scrap row 1).
  int32_t first_moved[2] = {0, 0};
  for (int32_t frame = 1; frame <= 300; ++frame) {
    draw();
    for (int32_t row = 0; row < 2; ++row)
      if (first_moved[row] == 0 && Value(Counter(row == 0 ? 0 : 2)[v_lerp_in_all]).Real() != 0)
        first_moved[row] = frame;
  }
  EXPECT_EQ(first_moved[0], 31);
  EXPECT_EQ(first_moved[1], 35);
  for (const int32_t listed : {0, 2}) {
    EXPECT_EQ(Value(Counter(listed)[v_lerp_in_all]).Real(), 1) << listed;
    EXPECT_EQ(Value(Counter(listed)[v_lerp_in_all_spd]).Real(), 0) << listed;
  }
  for (const int32_t unlisted : {1, 3, 4, 5, 6}) {
    EXPECT_EQ(Value(Counter(unlisted)[v_delay_in_all]).Real(), 0) << unlisted;
    EXPECT_FALSE(bool(Counter(unlisted)[v_is_being_drawn])) << unlisted;
  }
  EXPECT_FALSE(bool(holder[v_is_hovering_collectable])) << "the pointer is hidden";

  tsl::global[v_cursor][v_available] = true;
  draw();
  EXPECT_TRUE(bool(holder[v_is_hovering_collectable]));
  EXPECT_EQ(Value(holder[v_skill_collectable_highlight]).Real(), 1) << "the shells' row is under it";
  EXPECT_DOUBLE_EQ(Value(holder[v_skill_collectable_highlight_lerp]).Real(), 0.3);
  input::MouseMoveMessage(100, 600);
  input::InputUpdate();
  for (int32_t frame = 0; frame < 30; ++frame) draw();
  EXPECT_FALSE(bool(holder[v_is_hovering_collectable]));
  EXPECT_EQ(Value(holder[v_skill_collectable_highlight]).Real(), -1) << "faded out, the highlight goes";
}

// The tools bar eases the selected tool's slot in and the other out every frame, also while paused
// and for tools not available (which get no slot, so this runs without the outline shader); out
// of water no slot changes.
TEST_F(PlayerHudTest, ToolsBar_EasesTheSelectionEvenPausedAndOnlyUnderWater) {
  tsl::global[v_level_was_restarted] = true;
  MakePlayer(kDiveMode);
  const Value tools = Player(v_tools);
  const Value bubble_gun = tools[0];
  const Value plasma_gun = tools[1];
  bubble_gun[v_is_available] = false;
  plasma_gun[v_lerp_selected] = 1;
  bubble_gun[v_selected_effect] = 1;
  Set(v_tool_index, 0);
  DrawGuiBegin();
  EXPECT_DOUBLE_EQ(Value(bubble_gun[v_lerp_selected]).Real(), 0.1);
  EXPECT_DOUBLE_EQ(Value(plasma_gun[v_lerp_selected]).Real(), 0.7);
  EXPECT_DOUBLE_EQ(Value(bubble_gun[v_selected_effect]).Real(), 1) << "only a drawn slot's pop decays";
  tsl::global[v_pause] = true;
  DrawGuiBegin();
  EXPECT_DOUBLE_EQ(Value(bubble_gun[v_lerp_selected]).Real(), 0.1 + 0.9 * (0.1 + 0.25 * 0.1))
      << "eases while paused";
  tsl::global[v_pause] = false;
  Set(v_is_underwater, false);
  const double before = Value(bubble_gun[v_lerp_selected]).Real();
  DrawGuiBegin(5);
  EXPECT_EQ(Value(bubble_gun[v_lerp_selected]).Real(), before) << "no tools bar out of water";
}

// The banner waits while the camera is not following, then, 120 followed frames later, pops in
// with its sound and 24 to 36 sparkles, stays 120 + 4 frames a character, and fades out to its end.
TEST_F(PlayerHudTest, Banner_WaitsForTheCameraThenShowsForItsTextsLengthAndEnds) {
  const Value strings = t_ds_map_create();
  t_ds_map_add(strings, tsl::global[v_ocean_biomes][0][v_name], "Shallows");
  t_ds_map_add(strings, "meters_abbreviation", "m");
  tsl::global[v_string_map] = strings;
  const std::string text = "- Shallows (" + Value(tsl::global[v_level_info][v_depth]).Text() + "m) -";
  MakePlayer(kDiveMode);
  Set(v_is_underwater, false);  // no tools bar: the tools' outline shader is not in these tests
  ASSERT_EQ(Player(v_title_state).Text(), "in");
  Camera(0);
  DrawGuiBegin(200);
  EXPECT_EQ(Player(v_title_state).Text(), "in");
  EXPECT_EQ(Player(v_delay_title).Real(), 120) << "no countdown while the camera is not following";
  Camera(2);
  DrawGuiBegin(120);
  EXPECT_EQ(Player(v_title_state).Text(), "in");
  DrawGuiBegin(1);
  ASSERT_EQ(Player(v_title_state).Text(), "idle");
  EXPECT_EQ(Player(v_delay_title).Real(), 120 + 4 * double(text.size()) - 1);
  EXPECT_EQ(Player(v_title_lerp).Real(), 1);
  const int32_t sparkles = t_instance_number(game::assets::o_vfx).Int();
  EXPECT_GE(sparkles, 24);
  EXPECT_LE(sparkles, 36);

  tsl::global[v_pause] = true;
  const double xscl = Player(v_title_xscl).Real();
  DrawGuiBegin(10);
  EXPECT_EQ(Player(v_title_xscl).Real(), xscl) << "paused, the springs and countdowns freeze";
  tsl::global[v_pause] = false;

  DrawGuiBegin(120 + 4 * int32_t(text.size()) - 1);
  EXPECT_EQ(Player(v_title_state).Text(), "idle");
  DrawGuiBegin(1);
  EXPECT_EQ(Player(v_title_state).Text(), "out");
  DrawGuiBegin(60);
  EXPECT_EQ(Player(v_title_state).Text(), "end");
  EXPECT_EQ(Player(v_title_lerp).Real(), 0);
}

// The banner's sparkles start in its own coordinates, each heading away from the banner's centre
// (within 2 degrees), and are moved onto the banner only while they draw; a dead player's banner
// keeps its state.
TEST_F(PlayerHudTest, Banner_SparklesBurstFromItsCentreAndAreDrawnOnTheBanner) {
  MakePlayer(kDiveMode);
  Set(v_is_underwater, false);
  Camera(2);
  DrawGuiBegin(121);
  ASSERT_EQ(Player(v_title_state).Text(), "idle");
  const double title_x = Player(v_title_x).Real(), title_y = Player(v_title_y).Real();
  const int32_t sparkles = t_instance_number(game::assets::o_vfx).Int();
  ASSERT_GE(sparkles, 24);
  for (int32_t i = 0; i < sparkles; ++i) {
    const Value sparkle = t_instance_find(game::assets::o_vfx, i);
    const double x = Value(sparkle[v_x]).Real(), y = Value(sparkle[v_y]).Real();
    EXPECT_EQ(Value(sparkle[v_sprite_index]).Real(), game::assets::s_hud_title_sparkle);
    EXPECT_TRUE(bool(sparkle[v_draw_on_gui]));
    EXPECT_FALSE(bool(sparkle[v_draw_on_gui_offset]));
    EXPECT_DOUBLE_EQ(Value(sparkle[v_desacelec]).Real(), 0.08);
    EXPECT_GE(Value(sparkle[v_speed]).Real(), 3);
    EXPECT_LE(Value(sparkle[v_speed]).Real(), 4.5);
    const double away =
        std::remainder(Value(sparkle[v_direction]).Real() - f_point_direction(0, 0, x, y).Real(), 360.0);
    EXPECT_LE(std::abs(away), 2) << "heading away from the centre";
    sparkle[v_begin_draw]();
    EXPECT_NEAR(Value(sparkle[v_x]).Real(), x + title_x, 1e-3);  // positions are single floats
    EXPECT_NEAR(Value(sparkle[v_y]).Real(), y + title_y, 1e-3);
    sparkle[v_end_draw]();
    EXPECT_EQ(Value(sparkle[v_x]).Real(), x);
    EXPECT_EQ(Value(sparkle[v_y]).Real(), y);
  }
  Set(v_state, "dead"_s);
  const double delay = Player(v_delay_title).Real();
  DrawGuiBegin(5);
  EXPECT_EQ(Player(v_delay_title).Real(), delay) << "a dead player's banner waits";
}

// On the island or after a restarted dive the banner never shows; the debug switch that hides the
// display draws nothing and freezes it (its shadow offsets are not even written).
TEST_F(PlayerHudTest, Banner_NotOnTheIslandOrARestartAndHiddenDisplayDrawsNothing) {
  MakePlayer(kIslandMode);
  EXPECT_EQ(Player(v_title_state).Text(), "");
  tsl::global[v_level_was_restarted] = true;
  MakePlayer(kDiveMode);
  EXPECT_EQ(Player(v_title_state).Text(), "");
  tsl::global[v_level_was_restarted] = false;
  MakePlayer(kDiveMode);
  Set(v_is_underwater, false);
  Camera(2);
  tsl::global[v_dbg_hide_ui] = true;
  Set(v_shadow_xoffset, 99);
  DrawGuiBegin(30);
  EXPECT_EQ(Player(v_delay_title).Real(), 120);
  EXPECT_EQ(Player(v_shadow_xoffset).Real(), 99);
  tsl::global[v_dbg_hide_ui] = false;
  DrawGuiBegin();
  EXPECT_EQ(Player(v_shadow_xoffset).Real(), 2);
  EXPECT_EQ(Player(v_delay_title).Real(), 119);
}

// The plasma hint fades in during a dive and counts only the frames the selected plasma gun
// fires; on the 121st it marks the tool introduced for good and fades out. Hidden player, no count.
TEST_F(PlayerHudTest, PlasmaHint_IsDoneAfterTwoSecondsOfFiringTheSelectedGun) {
  tsl::global[v_is_plasma_tool_available] = true;
  tsl::global[v_was_plasma_tool_introduced] = false;
  tsl::global[v_level_was_restarted] = true;
  const Value strings = t_ds_map_create();
  t_ds_map_add(strings, "plasma_tool_use_guide", "Hold {0} to fire");
  tsl::global[v_string_map] = strings;
  MakePlayer(kDiveMode);
  ASSERT_TRUE(bool(Player(v_do_show_plasma_hint)));
  world::CInstance* gun = Spawn(game::assets::o_plasma_gun);
  tsl::Holder{gun}[v_is_selected] = false;
  tsl::Holder{gun}[v_is_firing_laser] = true;
  DrawEnd(30);
  EXPECT_GT(Player(v_lerp_plasma_hint).Real(), 0.9);
  EXPECT_EQ(Player(v_delay_plasma_hint).Real(), 0) << "firing an unselected gun does not count";
  tsl::Holder{gun}[v_is_selected] = true;
  tsl::global[v_dbg_hide_player] = true;
  DrawEnd(10);
  EXPECT_EQ(Player(v_delay_plasma_hint).Real(), 0) << "a hidden player freezes the hint";
  tsl::global[v_dbg_hide_player] = false;
  DrawEnd(120);
  EXPECT_FALSE(bool(tsl::global[v_was_plasma_tool_introduced]));
  DrawEnd(1);
  EXPECT_TRUE(bool(tsl::global[v_was_plasma_tool_introduced]));
  EXPECT_FALSE(bool(Player(v_do_show_plasma_hint)));
  DrawEnd(20);
  EXPECT_LT(Player(v_lerp_plasma_hint).Real(), 0.01);
  EXPECT_EQ(Player(v_delay_plasma_hint).Real(), 0);
}

// The bubble's white flash counts down once a drawn unpaused frame and holds while paused or
// while the player is hidden; the ring sprites go with the player.
TEST_F(PlayerHudTest, BubbleFlashCountsDownUnpausedAndCleanUpReleasesTheRings) {
  MakePlayer(kDiveMode);
  Set(v_sprite_index, game::assets::s_hud_dial_big);  // the diver's own sprites are not in these tests
  Set(v_do_draw_bubble, true);
  Set(v_do_draw_self, true);
  Set(v_bubble_white, 5);
  Event(world::EventKind::Draw, 0);
  EXPECT_EQ(Player(v_bubble_white).Real(), 4);
  tsl::global[v_pause] = true;
  Event(world::EventKind::Draw, 0);
  EXPECT_EQ(Player(v_bubble_white).Real(), 4);
  tsl::global[v_pause] = false;
  tsl::global[v_dbg_hide_player] = true;
  Event(world::EventKind::Draw, 0);
  EXPECT_EQ(Player(v_bubble_white).Real(), 4);
  tsl::global[v_dbg_hide_player] = false;
  const Value ring = Player(v_pie_ui_sprite);
  const Value icon_ring = Player(v_pie_icon_ui_sprite);
  ASSERT_TRUE(bool(f_sprite_exists(ring)));
  Event(world::EventKind::CleanUp, 0);
  EXPECT_FALSE(bool(f_sprite_exists(ring)));
  EXPECT_FALSE(bool(f_sprite_exists(icon_ring)));
}

}  // namespace

namespace {

// The panel of an inventory, drawn by a plain instance in room space (outside the GUI events).
class InventoryPanelTest : public PlayerHudTest {
 protected:
  void SetUp() override {
    PlayerHudTest::SetUp();
    m_owner = Spawn(game::assets::o_vfx);
    tsl::Holder owner{m_owner};
    owner[v_shadow_xoffset] = 2;
    owner[v_shadow_yoffset] = 2;
    owner[v_inventory_total_w] = -1;
    owner[v_inventory_total_h] = -1;
    tsl::global[v_cam_x] = 0;
    tsl::global[v_cam_y] = 0;
    tsl::global[v_camera_width] = 480;
    tsl::global[v_camera_height] = 270;
  }
  static Value Inventory(const char* p_name, int32_t p_slots) {
    return Run(tsl_Script_inventory_create, Value(p_name), p_slots, 10);
  }
  void Draw(const Value& p_inventory, double p_x, double p_y, int32_t p_columns, int32_t p_rows,
            int32_t p_halign, int32_t p_valign, const Value& p_style = Value(),
            const Value& p_is_player = Value()) {
    tsl::Method(tsl_Script_inventory_draw, m_owner)(p_inventory, p_x, p_y, p_columns, p_rows, p_halign,
                                                    p_valign, 1, 1, p_style, Value(), p_is_player);
  }
  double Owner(const tsl::Variable& p_name) const { return Value(tsl::Holder{m_owner}[p_name]).Real(); }
  static double SlotW() { return f_sprite_get_width(game::assets::s_inventory_slot).Real(); }
  static double SlotH() { return f_sprite_get_height(game::assets::s_inventory_slot).Real(); }

  world::CInstance* m_owner = nullptr;
};

// The grid follows from the slot count when one side is -1: 4 columns of 6 slots make 2 rows, the
// last two cells left without a frame; 3 rows of 7 slots make 3 columns. The panel is the grid
// with gaps of 4 and margins of 10, and the alignment is left and top afterwards.
TEST_F(InventoryPanelTest, TheGridFollowsFromTheSlotCountAndTheSizeIsReported) {
  const Value six = Inventory("six", 6);
  Draw(six, 100, 100, 4, -1, 0, 0);
  EXPECT_EQ(Owner(v_inventory_total_w), 4 * SlotW() + 3 * 4 + 20);
  EXPECT_EQ(Owner(v_inventory_total_h), 2 * SlotH() + 4 + 20);
  const Value slots = six[v_slots];
  EXPECT_EQ(Value(slots[5][v__yy]).Real() - Value(slots[0][v__yy]).Real(), SlotH() + 4)
      << "the sixth slot is on row 2";
  EXPECT_EQ(Value(slots[4][v__xx]).Real(), Value(slots[0][v__xx]).Real());
  EXPECT_EQ(f_draw_get_halign().Real(), 0);

  const Value seven = Inventory("seven", 7);
  Draw(seven, 100, 100, -1, 3, 0, 0);
  EXPECT_EQ(Owner(v_inventory_total_w), 3 * SlotW() + 2 * 4 + 20);
  EXPECT_EQ(Owner(v_inventory_total_h), 3 * SlotH() + 2 * 4 + 20);
}

// The player's own one-column panel is 56 pixels wider than the storage style's (28 each side),
// but reports the width without that widening.
TEST_F(InventoryPanelTest, APlayersOneColumnPanelIsWidenedButReportsItsGrid) {
  tsl::global[v_player_inventory_open] = true;
  MakePlayer(kDiveMode);
  const Value one = Inventory("one", 2);
  Draw(one, 100, 100, 1, -1, -1, -1);
  const double storage_x = Value(Value(one[v_slots])[0][v__xx]).Real();
  const double storage_w = Owner(v_inventory_total_w);
  Draw(one, 100, 100, 1, -1, -1, -1, 0, true);
  EXPECT_EQ(Value(Value(one[v_slots])[0][v__xx]).Real() - storage_x, 28);
  EXPECT_EQ(Owner(v_inventory_total_w), storage_w);
}

// In room space a panel more than 16 pixels outside the view is not drawn (its slots keep their
// centres, its owner its last size); a closed player panel draws its frames but reports nothing.
TEST_F(InventoryPanelTest, PanelsOutOfViewAndClosedPlayerPanelsReportNothing) {
  const Value two = Inventory("two", 2);
  Draw(two, 100, 100, 2, -1, -1, -1);
  const double width = Owner(v_inventory_total_w);
  tsl::Holder{m_owner}[v_inventory_total_w] = -1;
  Draw(two, -(width + 17), 100, 2, -1, -1, -1);
  EXPECT_EQ(Owner(v_inventory_total_w), -1) << "culled";
  EXPECT_EQ(f_draw_get_halign().Real(), 0);
  Draw(two, -(width + 16), 100, 2, -1, -1, -1);
  EXPECT_EQ(Owner(v_inventory_total_w), width) << "just in reach";

  tsl::global[v_player_inventory_open] = false;
  MakePlayer(kDiveMode);
  tsl::Holder{m_owner}[v_inventory_total_w] = -1;
  Draw(two, 300, 100, 2, -1, -1, -1, 0, true);
  EXPECT_EQ(Owner(v_inventory_total_w), -1) << "closed: the jellyfish, numbers and size are left out";
  EXPECT_EQ(Value(Value(two[v_slots])[0][v__xx]).Real(), 300 + 10 + 14 + SlotW() / 2)
      << "the frames are drawn";
}

}  // namespace
