// The skill-tree screen, the upgrade station's Draw GUI run in-process over the fixture's tree
// (root at (0, 0), a at (200, 0), b at (400, 0), c at (0, -200)) with a null renderer: when it
// runs at all, the view's glide, clamp, key panning and zoom, the directional search and the
// pointer's hover, buying through the screen, the experience bar's machine with the prestige
// level-up and the timing of its shine, the description card's opening and size, the header's
// title text, and the overlay particles' pruning and the bar's spark spawner.

#include <cmath>

#include "tests/game/Skill_Tree_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

constexpr int32_t kGamepad = 1;
constexpr double kAreaSide = 4000;
constexpr double kGuiWidth = 640,
                 kGuiHeight = 360;  // wide enough that the clamp leaves the tests' views alone

// Every description value of the test's nodes reads "3".
script::RValue& ThreeValues(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                            script::RValue**) {
  script::RValueSetStringCopy(&r_result, "3");
  return r_result;
}

class SkillTreeScreenTest : public SkillTreeTest {
 protected:
  // The tree with the root bought, the station open and fully shown, the nodes that are
  // unlocked popped in, and nothing selected.
  world::CInstance* OpenScreen() {
    BuildTree();
    Skill(0)[v_level] = 1;
    for (int32_t i = 0; i < 4; ++i)
      Skill(i)[v_get_variables_information] = tsl::Method(&ThreeValues, nullptr);
    world::CInstance* station = Station();
    for (int32_t i = 0; i < 4; ++i) Holder(station, i)[v_sprite] = assets::s_skill_glow;  // an icon
    tsl::Holder self{station};
    self[v_is_prestige_on_max] = false;
    Call(station, v_open_ui);
    StepStation(station, 60);
    self[v_lerp_ui] = 1;
    self[v_lerp_ui_surface] = 1;
    self[v_bg_area_w] = kAreaSide;
    self[v_bg_area_h] = kAreaSide;
    self[v_delay_skill_selected] = 0;
    Call(station, v_skill_select, -1);
    self[v_delay_skill_selected] = 0;
    tsl::global[v_debug_cheats][v_ignore_tutorial] = true;
    tsl::global[v_shake_x] = 0;  // the camera's, which this world has none of
    tsl::global[v_shake_y] = 0;
    tsl::global[v_ui_width] = kGuiWidth;
    tsl::global[v_ui_height] = kGuiHeight;
    return station;
  }
  void DrawGui(world::CInstance* p_station, int p_frames = 1) {
    for (int frame = 0; frame < p_frames; ++frame)
      ASSERT_TRUE(world::PerformEventSafe(p_station, p_station, world::EventKind::Draw, 64)) << frame;
  }
  void SetInput(const tsl::Variable& p_name, const Value& p_value) { tsl::Holder{m_input}[p_name] = p_value; }
  static double Real(world::CInstance* p_station, const tsl::Variable& p_name) {
    return Var(p_station, p_name).Real();
  }
};

TEST_F(SkillTreeScreenTest, TheScreen_DoesNothingWhileHiddenOrPaused) {
  world::CInstance* station = OpenScreen();
  tsl::Holder self{station};
  const struct {
    double lerp_ui;
    bool paused;
    double moved;
  } cases[] = {{0.01, false, 0}, {1, true, 0}, {0.011, false, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lerp_ui);
    self[v_ui_xoffset] = 0;
    self[v_ui_xoffset_increment] = 300;
    self[v_ui_xoffset_increment_vel] = 0.1;
    self[v_lerp_ui] = c.lerp_ui;
    tsl::global[v_pause] = c.paused;
    DrawGui(station);
    EXPECT_DOUBLE_EQ(Real(station, v_ui_xoffset), c.moved);
  }
  tsl::global[v_pause] = false;
}

TEST_F(SkillTreeScreenTest, AGlide_CoversATenthFirstThenAGrowingShareUntilItArrives) {
  world::CInstance* station = OpenScreen();
  tsl::Holder self{station};
  self[v_ui_xoffset_increment] = 300;
  self[v_ui_xoffset_increment_vel] = 0.1;
  DrawGui(station);
  EXPECT_DOUBLE_EQ(Real(station, v_ui_xoffset), 30);
  EXPECT_DOUBLE_EQ(Real(station, v_ui_xoffset_increment_vel), 0.116);
  DrawGui(station, 200);
  EXPECT_EQ(Real(station, v_ui_xoffset_increment), 0) << "ended";
  EXPECT_NEAR(Real(station, v_ui_xoffset), 300, 0.1);
  EXPECT_EQ(Global(v_skill_ui_xoffset).Real(), Real(station, v_ui_xoffset)) << "kept for the next station";
}

TEST_F(SkillTreeScreenTest, TheView_StaysWithinTheAreaAndItsMargin) {
  world::CInstance* station = OpenScreen();
  tsl::Holder self{station};
  const double w = Global(v_ui_width).Real();
  const struct {
    double area_w, offset, kept;
  } cases[] = {{w - 300, 50, 0}, {w + 100, 500, 178}, {w + 100, -500, -178}, {w + 100, 100, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    self[v_bg_area_w] = c.area_w;
    self[v_ui_xoffset] = c.offset;
    DrawGui(station);
    EXPECT_DOUBLE_EQ(Real(station, v_ui_xoffset), c.kept);
  }
}

TEST_F(SkillTreeScreenTest, KeyPanning_WaitsForTheKeysToBeLetGoAndThenGlidesToAStop) {
  world::CInstance* station = OpenScreen();
  SetInput(v_right, 1);
  DrawGui(station, 3);
  EXPECT_EQ(Real(station, v_ui_xoffset), 0) << "held since the tree opened";
  SetInput(v_right, 0);
  DrawGui(station);
  SetInput(v_right, 1);
  DrawGui(station);
  EXPECT_DOUBLE_EQ(Real(station, v_ui_xoffset), 1) << "eased a fifth of the way to 5";
  SetInput(v_right, 0);
  DrawGui(station);
  EXPECT_DOUBLE_EQ(Real(station, v_ui_xoffset), 1.8) << "still moving after the release";
}

TEST_F(SkillTreeScreenTest, TheZoom_StaysInItsRangeAndKeepsThePointUnderThePointer) {
  world::CInstance* station = OpenScreen();
  tsl::Holder self{station};
  const double w = Global(v_ui_width).Real(), h = Global(v_ui_height).Real();
  self[v_ui_xoffset] = w / 2;  // the tree origin on the pointer's column, at the screen's left
  input::MouseMoveMessage(0, 0);
  input::InputUpdate();
  tsl::global[v_ui_zoom_factor_goal] = 4.5;
  SetInput(v_zoom_out, 1);
  DrawGui(station);
  EXPECT_EQ(Global(v_ui_zoom_factor_goal).Real(), 5);
  const double zoom = Real(station, v_ui_zoom_factor);
  EXPECT_DOUBLE_EQ(zoom, 1 + 4 * (4 * 0.1 + 0.2));
  EXPECT_DOUBLE_EQ(Real(station, v_ui_xoffset), w / 2) << "the pointer is on the tree origin's column";
  EXPECT_DOUBLE_EQ(Real(station, v_ui_yoffset), (0 - h / 2) * -(zoom - 1) / zoom);
  SetInput(v_zoom_out, 0);
  SetInput(v_zoom_in, 1);
  DrawGui(station, 6);
  EXPECT_EQ(Global(v_ui_zoom_factor_goal).Real(), 1);
}

TEST_F(SkillTreeScreenTest, TheDirectionalSearch_FollowsTheSnappedDirectionWithinReach) {
  world::CInstance* station = OpenScreen();
  tsl::Holder self{station};
  SetInput(v_state, kGamepad);
  SetInput(v_was_dir_move_presssing, true);
  const struct {
    double pressed, x, y;
    bool unlocked, chosen;
  } cases[] = {
      {0, 200, 0, true, true},       // straight ahead
      {0, 0, 150, true, false},      // beside the ray, 150 from every probe
      {30, 150, -150, true, true},   // 30 snaps to 45
      {20, 150, -150, true, false},  // 20 snaps to 0
      {0, 200, 0, false, false},     // locked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pressed);
    const Value a = Holder(station, 1);
    a[v_x] = c.x;
    a[v_y] = c.y;
    Skill(1)[v_is_unlocked] = c.unlocked;
    Skill(2)[v_is_unlocked] = false;
    Skill(3)[v_is_unlocked] = false;
    Call(station, v_skill_select, Holder(station, 0));
    self[v_delay_skill_selected] = 0;
    SetInput(v_dir_move_pressed, true);
    SetInput(v_dir_move_ui, c.pressed);
    DrawGui(station);
    EXPECT_EQ(Var(station, v_skill_selected) == a, c.chosen);
  }
}

TEST_F(SkillTreeScreenTest, WithAGamepad_TheSelectionComesBackAndTheViewGlidesToIt) {
  world::CInstance* station = OpenScreen();
  SetInput(v_state, kGamepad);
  DrawGui(station);
  EXPECT_TRUE(Var(station, v_skill_selected) == Var(station, v_last_skill_selected)) << "never left empty";
  Call(station, v_skill_select, Holder(station, 1));
  SetInput(v_just_switched_input_mode, true);
  DrawGui(station);
  EXPECT_GT(Real(station, v_ui_xoffset), 0) << "gliding toward a at x 200";
  EXPECT_NEAR(Real(station, v_ui_xoffset) + Real(station, v_ui_xoffset_increment), 200, 1e-9);
}

TEST_F(SkillTreeScreenTest, ThePointer_SelectsTheNodeUnderItAndLetsGoAfterTheDelay) {
  world::CInstance* station = OpenScreen();
  world::CInstance* cursor = Spawn(assets::o_vfx);
  tsl::Holder{cursor}[v_available] = true;
  tsl::global[v_cursor] = cursor->id;
  tsl::global[v_menu_inputs] = m_input->id;
  const double w = Global(v_ui_width).Real(), h = Global(v_ui_height).Real();
  input::MouseMoveMessage(int32_t(w / 2 + 200 + 5), int32_t(h / 2 - 5));  // on a, 5 pixels off its centre
  input::InputUpdate();
  DrawGui(station);
  EXPECT_TRUE(Var(station, v_skill_selected) == Holder(station, 1));
  input::MouseMoveMessage(int32_t(w / 2 + 100), int32_t(h / 2));  // between the root and a
  input::InputUpdate();
  DrawGui(station, 2);
  EXPECT_TRUE(Var(station, v_skill_selected) == Holder(station, 1)) << "two frames of grace";
  DrawGui(station);
  EXPECT_EQ(Real(station, v_skill_selected), -1);
}

TEST_F(SkillTreeScreenTest, Confirming_BuysTheSelectedShownNodeOnce) {
  world::CInstance* station = OpenScreen();
  tsl::global[v_shell_coins] = 100;
  StepStation(station);
  const Value a = Holder(station, 1);
  ASSERT_TRUE(bool(a[v_do_draw_self]));
  Call(station, v_skill_select, a);
  SetInput(v_enter_pressed, true);
  DrawGui(station);
  EXPECT_EQ(Num(Skill(1)[v_level]), 1);
  EXPECT_EQ(Global(v_shell_coins).Real(), 90);
  EXPECT_FALSE(bool(Input(v_enter_pressed)));
  a[v_do_draw_self] = false;  // not yet appeared: the press is left alone
  SetInput(v_enter_pressed, true);
  DrawGui(station);
  EXPECT_EQ(Num(Skill(1)[v_level]), 1);
  EXPECT_TRUE(bool(Input(v_enter_pressed)));
}

TEST_F(SkillTreeScreenTest, TheBar_LevelsUpAtTheThresholdHoldsFullDrainsAndPops) {
  world::CInstance* station = OpenScreen();
  tsl::global[v_prestige_level] = 0;
  tsl::global[v_total_skill_levels_upgraded] = 0;
  DrawGui(station);
  EXPECT_EQ(Real(station, v_xp_progress_goal), 0);
  tsl::global[v_total_skill_levels_upgraded] = 1;
  DrawGui(station);
  EXPECT_EQ(Global(v_prestige_level).Real(), 1) << "the first threshold, in the same frame";
  EXPECT_EQ(Var(station, v_progress_state).Text(), "level");
  const double sparks = Real(station, v_xp_particles_n);
  DrawGui(station, 180);
  EXPECT_EQ(Real(station, v_xp_progress), 1) << "held full for 180 frames";
  EXPECT_EQ(Real(station, v_xp_particles_n), sparks + 180) << "a spark a frame while full";
  const double shakes = f_array_length(Global(v_camera_shake_holders)).Real();
  int drained = 0;
  while (Var(station, v_progress_state).Text() == "level" && drained < 100) {
    DrawGui(station);
    ++drained;
  }
  EXPECT_GT(drained, 1);
  EXPECT_EQ(Real(station, v_xp_progress), 0);
  EXPECT_EQ(Real(station, v_xp_progress_number_spring_xscl), 1.6);
  EXPECT_EQ(Real(station, v_xp_progress_number_spring_yscl), 0.625);
  EXPECT_EQ(Real(station, v_xp_progress_number_delay_white), 18);
  EXPECT_EQ(f_array_length(Global(v_camera_shake_holders)).Real(), shakes + 1);
}

TEST_F(SkillTreeScreenTest, TheShine_WaitsWhileTheBarIsFullRunsToItsEndAndIsResetOffIt) {
  world::CInstance* station = OpenScreen();
  tsl::Holder self{station};
  const double last_level = Real(station, v_prestige_xp_n);
  // A running shine eases toward 1, faster the further it is.
  const auto eased = [](double p_progress) {
    return p_progress + (1 - p_progress) * (0.02 + 0.4 * p_progress * p_progress);
  };
  const struct {
    const char* name;
    double needed, level, delay, progress;
    double delay_after, progress_after;
  } cases[] = {
      {"waiting", 5, 1, 10, 0, 11, 0},
      {"waited the 90 frames, running", 5, 1, 90, 0.5, 90, eased(0.5)},
      {"running past 0.999 ends", 5, 1, 90, 0.9985, 0, 0},
      {"the bar not full", 6, 1, 50, 0.3, 0, 0},
      {"the last level keeps both", 6, last_level, 50, 0.3, 50, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tsl::global[v_prestige_level] = c.level;
    self[v_progress_state] = "level"_s;  // held full: the bar's counts stay as set here
    self[v_delay_progress_state] = 100;
    self[v_xp_levels] = 5;
    self[v_xp_levels_needed] = c.needed;
    self[v_xp_shine_delay] = c.delay;
    self[v_xp_shine_progress] = c.progress;
    DrawGui(station);
    EXPECT_EQ(Real(station, v_xp_shine_delay), c.delay_after);
    EXPECT_NEAR(Real(station, v_xp_shine_progress), c.progress_after, 1e-12);
  }
}

TEST_F(SkillTreeScreenTest, TheHeaderTitle_ShowsTheLevelInTwoDigitsOrTheMaximum) {
  world::CInstance* station = OpenScreen();
  const struct {
    double level;
    bool on_max;
    const char* ending;
  } cases[] = {{0, false, " 00"}, {3, false, " 03"}, {12, false, " 12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    tsl::global[v_prestige_level] = c.level;
    tsl::global[v_total_skill_levels_upgraded] = 0;
    DrawGui(station);
    const std::string title = Var(station, v_prestige_text).Text();
    EXPECT_EQ(title.substr(title.size() - 3), c.ending);
    EXPECT_GT(Real(station, v_sparkle_region_w), 20);
  }
}

TEST_F(SkillTreeScreenTest, TheCard_OpensBesideTheNodeOnTheSideFacingTheMiddleAndCloses) {
  world::CInstance* station = OpenScreen();
  const Value a = Holder(station, 1);  // right of the middle
  Call(station, v_skill_select, a);
  DrawGui(station);
  EXPECT_DOUBLE_EQ(Real(station, v_skill_desc_lerp), 0.3);
  EXPECT_EQ(Real(station, v_surf_xside), -1);
  EXPECT_GE(Real(station, v_skill_desc_surfw), 108) << "at least 100 wide and its border";
  const double one_line = Real(station, v_skill_desc_surfh);
  t_ds_map_add(Global(v_string_map), a[v_description], "first\nsecond"_s);
  DrawGui(station);
  EXPECT_GT(Real(station, v_skill_desc_surfh), one_line) << "a second line";
  Call(station, v_skill_select, -1);
  int frames = 0;
  while (Var(station, v_skill_desc_holder) != -1 && frames < 50) {
    DrawGui(station);
    ++frames;
  }
  EXPECT_LT(frames, 50);
  EXPECT_EQ(Real(station, v_skill_desc_lerp), 0);
}

TEST_F(SkillTreeScreenTest, TheCard_ChoosesItsSideAnewForEachNodeAndKeepsHowFarItHasOpened) {
  world::CInstance* station = OpenScreen();
  const struct {
    const char* name;
    int32_t holder;
    double side;
  } cases[] = {{"right of the middle", 1, -1}, {"exactly the middle", 0, 1}};
  double opened = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Value holder = Holder(station, c.holder);
    Call(station, v_skill_select, holder);
    DrawGui(station);
    opened += (1 - opened) * (0.3 + 0.4 * opened);
    EXPECT_EQ(Real(station, v_surf_xside), c.side);
    EXPECT_DOUBLE_EQ(Real(station, v_skill_desc_lerp), opened) << "the opening goes on from where it was";
    const double w = Real(station, v_skill_desc_surfw);
    const double dx = std::round(Real(station, v_ui_xoffset)), dy = std::round(Real(station, v_ui_yoffset));
    EXPECT_EQ(Real(station, v_skill_desc_surfx), std::floor(Num(holder[v_xx]) + c.side * (48 + w / 2)) + dx);
    EXPECT_EQ(Real(station, v_skill_desc_surfy), std::floor(Num(holder[v_yy]) + 8 * (1 - opened)) + dy)
        << "8 pixels low while it opens";
  }
}

TEST_F(SkillTreeScreenTest, TheParticles_ForgetTheDeadAndFollowTheZoom) {
  world::CInstance* station = OpenScreen();
  tsl::Holder self{station};
  const Value live = f_instance_create_depth(10, 10, 0, assets::o_vfx);
  const Value dead = f_instance_create_depth(0, 0, 0, assets::o_vfx);
  const Value waiting = f_instance_create_depth(10, 10, 0, assets::o_vfx);
  waiting[v_delay_start] = 5;
  for (const Value& particle : {live, waiting}) particle[v_sprite_index] = assets::s_hud_title_sparkle;
  self[v_description_particles] = tsl::NewArray({live, dead, waiting});
  self[v_description_particles_n] = 3;
  f_instance_destroy(dead);
  input::MouseMoveMessage(0, 0);
  input::InputUpdate();
  SetInput(v_zoom_out, 1);
  DrawGui(station);
  EXPECT_EQ(Real(station, v_description_particles_n), 2);
  EXPECT_TRUE(Var(station, v_description_particles)[1] == waiting);
  EXPECT_NE(Num(waiting[v_x]), 10) << "moved with the zoom while waiting";
  EXPECT_EQ(Num(waiting[v_x]), Num(live[v_x]));
}

TEST_F(SkillTreeScreenTest, TheNodes_ForgetTheirEndedPopAndDeadParticlesEvenWhenNotShown) {
  world::CInstance* station = OpenScreen();
  const Value root = Holder(station, 0), b = Holder(station, 2);  // b locked, not shown
  ASSERT_FALSE(bool(b[v_do_draw_self]));
  const Value system = f_part_system_create(assets::ps_skill_pop);
  root[v_overlay_particle] = system;
  f_part_system_destroy(system);
  const Value dead = f_instance_create_depth(0, 0, 0, assets::o_vfx);
  b[v_buy_particles] = tsl::NewArray({dead});
  b[v_buy_particles_n] = 1;
  f_instance_destroy(dead);
  DrawGui(station);
  EXPECT_EQ(Num(root[v_overlay_particle]), -1) << "its system is gone";
  EXPECT_EQ(Num(b[v_buy_particles_n]), 0);
  EXPECT_EQ(Value(b[v_buy_particles]).Length(), 0);
}

}  // namespace
