// The skill tree: the node parent's completion of a skill struct, the set-up that turns placed
// nodes and arrows into all_skills (links, dependents, depths, positions, unlock states), and the
// upgrade station's state and methods (its holders and restored selection, can_interact, opening
// with the staggered reveal, selection, cascades, the springs eased off their rest and left at it,
// the screen's close inputs, the purchase streak's pitch and the prestige header, the purchase of
// a level and the prestige level).

#include <algorithm>
#include <bit>
#include <cstdint>

#include "tests/game/Skill_Tree_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

TEST_F(SkillTreeTest, TheNodeParent_CompletesTheSkillStruct) {
  world::CInstance* node = Node(assets::o_skill_agile_hands_01, 0, 0, 1, "[10,20,30]", 1);
  const Value skill = Var(node, v_skill);
  EXPECT_EQ(Str(skill[v_name]), "o_skill_agile_hands_01");
  EXPECT_EQ(Num(skill[v_level_max]), 3);
  EXPECT_EQ(Num(skill[v_type]), 1);
  EXPECT_EQ(Num(skill[v_sprite_bg]), assets::s_skill_base_shape);
  EXPECT_EQ(Var(node, v_mask_index).Real(), assets::s_skill_mask);
  world::CInstance* priceless = Node(assets::o_skill_agile_hands_10, 0, 0, 0, "0", 0, 1);
  EXPECT_EQ(Num(Var(priceless, v_skill)[v_level_max]), 0) << "prices that are no array give no levels";
  EXPECT_EQ(Num(Var(priceless, v_skill)[v_priority]), 1);
}

TEST_F(SkillTreeTest, TheSetUp_LinksTheArrowsNumbersDepthsAndPlacesFromTheRoot) {
  BuildTree();
  ASSERT_EQ(f_array_length(Global(v_all_skills)).Real(), 4);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Num(Skill(i)[v_id]), i);
  EXPECT_EQ(Global(v_all_skill_levels).Real(), 1 + 2 + 3 + 1);
  EXPECT_EQ(Num(Skill(1)[v_currency]), 2) << "shell prices move to the chest-aware record";
  EXPECT_TRUE(script::IsKind(Value(Skill(1)[v_currency]), script::ValueKind::Int64))
      << "an index, as declared";
  // With max-level arrows counted as any-level ones, the max arrow root -> b is an any-level link
  // (the arrows are met in the world's instance order).
  const Value needed = f_variable_clone(Skill(2)[v_skills_needed]);
  f_array_sort(needed, true);
  EXPECT_EQ(List(needed), "[0,1]");
  EXPECT_EQ(Num(Skill(2)[v_skills_needed_at_any_level_n]), 2);
  EXPECT_EQ(Num(Skill(2)[v_skills_needed_at_max_level_n]), 0);
  EXPECT_EQ(List(Skill(0)[v_skills_need_self]), "[1,2,3]");
  EXPECT_EQ(Num(Skill(0)[v_skills_need_self_n]), 3);
  EXPECT_EQ(Num(Skill(1)[v_skills_needed_n]), 1) << "the arrow that ends on no node is ignored";
  const double depths[] = {0, 1, 2, 1};
  const bool unlocked[] = {true, false, false, false};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Num(Skill(i)[v_depth]), depths[i]) << "the longest chain from the root";
    EXPECT_EQ(bool(Skill(i)[v_is_unlocked]), unlocked[i]);
  }
  EXPECT_EQ(Num(Skill(2)[v_x]), 400);
  EXPECT_EQ(Num(Skill(3)[v_y]), -200);
  EXPECT_EQ(Num(Skill(0)[v_skills_need_self_info][0][0]), 0);
  EXPECT_EQ(Num(Skill(0)[v_skills_need_self_info][0][1]), 200);
  EXPECT_EQ(Global(v_skill_tree_area_w).Real(), Global(v_room_width).Real());
}

// The set-up's snapping method, run on the root, moves each dependent to the nearest of eight
// directions at the next whole multiple of 64 pixels, walking down the tree; b, a dependent of
// both the root and a, is placed once, from the root.
TEST_F(SkillTreeTest, TheSnappingMethod_PlacesEachDependentOnTheGridOnce) {
  BuildTree();
  // c a little off the root's vertical, 200 above and 10 right: snapped straight up.
  Skill(3)[v_x] = 10;
  Skill(0)[v_skills_need_self_info][2] =
      tsl::NewArray({f_point_direction(0, 0, 10, -200), f_point_distance(0, 0, 10, -200)});
  f_method(Skill(0), Var(m_setup, v_adjust_skill_position))();
  const struct {
    int32_t node;
    double x, y;
  } placed[] = {{1, 256, 0}, {2, 448, 0}, {3, 0, -256}};
  for (const auto& p : placed) {
    SCOPED_TRACE(p.node);
    EXPECT_NEAR(Num(Skill(p.node)[v_x]), p.x, 1e-9);
    EXPECT_NEAR(Num(Skill(p.node)[v_y]), p.y, 1e-9);
    EXPECT_TRUE(bool(Skill(p.node)[v_was_adjusted]));
  }
  EXPECT_FALSE(bool(Skill(0)[v_was_adjusted])) << "the node it starts on stays";
}

TEST_F(SkillTreeTest, TheSetUp_KeepsMaxLevelArrowsApartWhenTheyAreNotAnyLevelOnes) {
  tsl::global[v_arrow_max_equals_arrow_any] = false;
  BuildTree();
  EXPECT_EQ(List(Skill(2)[v_skills_needed]), "[1,0]") << "any-level prerequisites first";
  EXPECT_EQ(List(Skill(2)[v_skills_needed_at_any_level]), "[1]");
  EXPECT_EQ(List(Skill(2)[v_skills_needed_at_max_level]), "[0]");
  // b needs the root fully bought: one level of a is not enough until the root is at its maximum.
  Skill(1)[v_level] = 1;
  EXPECT_FALSE(bool(is_skill_unlocked(Skill(2))));
  Skill(0)[v_level] = 1;
  EXPECT_TRUE(bool(is_skill_unlocked(Skill(2))));
}

TEST_F(SkillTreeTest, TheStation_BuildsOneHolderPerSkillWithItsTextKeysAndTheLadder) {
  BuildTree();
  world::CInstance* station = Station();
  ASSERT_EQ(Var(station, v_skill_holders_n).Real(), 4);
  const char* names[] = {"o_skill_agile_hands_name", "o_skill_agile_hands_name",
                         "o_skill_alchemy_station_name", "o_skill_biodiversity_glacial_name"};
  const char* numerals[] = {" I", " X", "", ""};
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Value holder = Holder(station, i);
    EXPECT_TRUE(holder[v_skill] == Skill(i));
    EXPECT_EQ(Str(holder[v_name]), names[i]);
    EXPECT_EQ(Str(holder[v_roman_number]), numerals[i]);
    EXPECT_EQ(Num(holder[v_delay_cascade]), -1);
  }
  EXPECT_FALSE(Holder(station, 0)[v_buy_particles] == Holder(station, 1)[v_buy_particles]);
  EXPECT_EQ(List(Var(station, v_prestige_xp)), "[1,50,95,140,200,250,300,360,430,500,580,640,7]");
  EXPECT_EQ(Var(station, v_range).Real(), 50);
}

TEST_F(SkillTreeTest, TheStation_RestoresTheLastSelectionOrFallsBackToTheRoot) {
  BuildTree();
  tsl::global[v_last_skill_selected_id] = 2;  // locked
  world::CInstance* station = Station();
  EXPECT_TRUE(Var(station, v_last_skill_selected) == Holder(station, 0));
  EXPECT_EQ(Global(v_last_skill_selected_id).Real(), 0);
  Skill(0)[v_level] = 1;
  Skill(1)[v_is_unlocked] = true;
  tsl::global[v_last_skill_selected_id] = 1;
  world::CInstance* second = Station();
  EXPECT_TRUE(Var(second, v_last_skill_selected) == Holder(second, 1));
}

TEST_F(SkillTreeTest, CanInteract_OnlyWhenUsableAndNothingElseHoldsTheGame) {
  BuildTree();
  world::CInstance* station = Station();
  EXPECT_TRUE(bool(Call(station, v_can_interact)));
  const tsl::Variable* blockers[] = {&v_transitioning, &v_skill_tree_ui, &v_in_cutscene};
  for (const tsl::Variable* blocker : blockers) {
    tsl::global[*blocker] = true;
    EXPECT_FALSE(bool(Call(station, v_can_interact)));
    tsl::global[*blocker] = false;
  }
  tsl::Holder{m_player}[v_can_interact] = false;
  EXPECT_FALSE(bool(Call(station, v_can_interact)));
  tsl::Holder{m_player}[v_can_interact] = true;
  tsl::global[v_is_tutorial_finished] = false;
  world::CInstance* early = Station();
  EXPECT_FALSE(bool(Var(early, v_can_be_used))) << "no tutorial running and none finished";
  EXPECT_FALSE(bool(Call(early, v_can_interact)));
}

TEST_F(SkillTreeTest, Interacting_OpensTheScreenWithOnlyTheRootGrown) {
  BuildTree();
  Skill(0)[v_level] = 1;
  Skill(1)[v_level] = 2;  // a, fully bought
  world::CInstance* station = Station();
  tsl::global[v_prestige_level] = 12;
  Call(station, v_when_interact);
  EXPECT_TRUE(bool(Global(v_skill_tree_ui)));
  EXPECT_TRUE(bool(Var(station, v_can_select_skills)));
  EXPECT_EQ(Var(station, v_skill_lerp_in).Real(), 0.5);
  EXPECT_EQ(Var(station, v_skill_lerp_in_end).Real(), 1);
  EXPECT_EQ(Num(Holder(station, 0)[v_lerp_in]), 1);
  EXPECT_EQ(Num(Holder(station, 0)[v_delay_in]), 0);
  EXPECT_FALSE(bool(Holder(station, 0)[v_do_draw_self])) << "the step pops the root in";
  EXPECT_EQ(Num(Holder(station, 2)[v_delay_in]), 99999);
  EXPECT_DOUBLE_EQ(Num(Holder(station, 2)[v_pitch_popin]), 1.05);
  EXPECT_EQ(Num(Holder(station, 1)[v_lerp_first_level]), 1);
  EXPECT_EQ(Num(Holder(station, 1)[v_lerp_max_level]), 1);
  EXPECT_EQ(Num(Holder(station, 3)[v_lerp_first_level]), 0);
  EXPECT_TRUE(bool(Skill(2)[v_is_unlocked])) << "re-evaluated: the root and a are bought";
  EXPECT_TRUE(bool(Global(v_all_collectables_info)[0][v_show_at_shop])) << "the root's free currency too";
  EXPECT_TRUE(bool(Global(v_all_collectables_info)[3][v_show_at_shop]));
  EXPECT_FALSE(bool(Global(v_all_collectables_info)[7][v_show_at_shop])) << "no node is priced in it";
  Call(station, v_close_ui);
  EXPECT_FALSE(bool(Global(v_skill_tree_ui)));
  EXPECT_FALSE(bool(Var(station, v_can_select_skills)));
}

TEST_F(SkillTreeTest, SkillAppearAndCascade_PopTheNodeAndScheduleItsPrerequisites) {
  BuildTree();
  world::CInstance* station = Station();
  const Value holder = Holder(station, 2);
  f_method(holder, Var(station, v_skill_appear))();
  EXPECT_TRUE(bool(holder[v_do_draw_self]));
  EXPECT_EQ(Num(holder[v_spring_angle]), -40);
  EXPECT_TRUE(bool(Global(v_all_collectables_info)[3][v_show_at_shop]));
  EXPECT_NE(Num(holder[v_overlay_particle]), -1);
  f_method(Holder(station, 0), Var(station, v_skill_appear))();
  EXPECT_FALSE(bool(Global(v_all_collectables_info)[0][v_show_at_shop]))
      << "currency 0 is never shown by a pop";
  Skill(2)[v_skills_needed] = tsl::NewArray({1});  // b needing only a, which needs the root
  Var(station, v_skill_cascade)(holder);
  EXPECT_EQ(Num(Holder(station, 1)[v_delay_cascade]), 4);
  EXPECT_EQ(Num(Holder(station, 0)[v_delay_cascade]), 8) << "one step further back";
  EXPECT_EQ(Num(holder[v_delay_cascade]), -1) << "the node itself is not marked";
}

TEST_F(SkillTreeTest, SkillSelect_PopsTheNodeTicksOnceInTwoStepsAndGlidesOnlyWithAGamepad) {
  BuildTree();
  world::CInstance* station = Station();
  tsl::global[v_skill_hover_delay_sound] = 0;
  Call(station, v_skill_select, Holder(station, 1));
  EXPECT_TRUE(Var(station, v_skill_selected) == Holder(station, 1));
  EXPECT_TRUE(bool(Holder(station, 1)[v_is_selected]));
  EXPECT_EQ(Num(Holder(station, 1)[v_xscl]), 1.4);
  EXPECT_EQ(Global(v_last_skill_selected_id).Real(), 1);
  EXPECT_EQ(Global(v_skill_hover_delay_sound).Real(), 2);
  EXPECT_EQ(Var(station, v_ui_xoffset_increment_vel).Real(), 0) << "keyboard and mouse: the view stays";
  Call(station, v_skill_select, -1);
  EXPECT_FALSE(bool(Holder(station, 1)[v_is_selected]));
  EXPECT_EQ(Var(station, v_skill_selected).Real(), -1);
  EXPECT_TRUE(Var(station, v_last_skill_selected) == Holder(station, 1));
  EXPECT_EQ(Var(station, v_delay_skill_selected).Real(), 2);
  tsl::Holder{m_input}[v_state] = 1;
  tsl::Holder{station}[v_ui_zoom_factor] = 2;
  tsl::Holder{station}[v_ui_xoffset] = 50;
  Call(station, v_skill_select, Holder(station, 2));  // at (400, 0)
  EXPECT_EQ(Var(station, v_ui_xoffset_increment).Real(), 150);
  EXPECT_EQ(Var(station, v_ui_yoffset_increment).Real(), 0);
  EXPECT_EQ(Var(station, v_ui_xoffset_increment_vel).Real(), 0.1);
}

TEST_F(SkillTreeTest, SkillUpgrade_RaisesTheLevelSavesItAndUnlocksTheDependents) {
  BuildTree();
  world::CInstance* station = Station();
  tsl::Holder{station}[v_is_prestige_on_max] = false;
  Call(station, v_open_ui);
  Call(station, v_skill_upgrade, Holder(station, 0));  // the root's only level
  EXPECT_EQ(Num(Skill(0)[v_level]), 1);
  EXPECT_EQ(f_variable_struct_get(Global(v_skills_saved), "o_skill_agile_hands_01"_s).Real(), 1);
  EXPECT_TRUE(bool(Holder(station, 0)[v_is_on_max_level]));
  EXPECT_EQ(Num(Holder(station, 0)[v_delay_cascade_max]), -1);
  EXPECT_EQ(Num(Holder(station, 0)[v_spring_buy_angle]), 120);
  EXPECT_EQ(Global(v_total_skill_levels_upgraded).Real(), 1);
  EXPECT_EQ(Var(m_manager, v_save_state).Text(), "save");
  // a and c become unlocked and pop in 3 and 6 steps from now, in either order; b still needs a.
  const double a = Num(Holder(station, 1)[v_delay_in]), c = Num(Holder(station, 3)[v_delay_in]);
  EXPECT_EQ(a + c, 9);
  EXPECT_EQ(a * c, 18);
  EXPECT_DOUBLE_EQ(Num(Holder(station, 1)[v_pitch_popin]), 1 + a / 3 * 0.02);
  EXPECT_EQ(Num(Holder(station, 2)[v_delay_in]), 99999);
  EXPECT_DOUBLE_EQ(Var(station, v_pitch_increase).Real(), 0.004);
  Call(station, v_skill_upgrade, Holder(station, 1));  // a's first of two levels
  EXPECT_FALSE(bool(Holder(station, 1)[v_is_on_max_level]));
  EXPECT_EQ(Num(Holder(station, 1)[v_spring_angle]), 50);
  EXPECT_TRUE(bool(Skill(2)[v_is_unlocked]));
  EXPECT_EQ(Num(Holder(station, 2)[v_delay_in]), 3);
  EXPECT_EQ(Global(v_total_skill_levels_upgraded).Real(), 2);
}

TEST_F(SkillTreeTest, TheStep_PopsTheRootInThenItsUnlockedDependentsAndNeverALockedOne) {
  BuildTree();
  Skill(0)[v_level] = 1;  // the root bought: a and c unlocked, b still needs a
  world::CInstance* station = Station();
  Call(station, v_open_ui);
  StepStation(station);
  EXPECT_TRUE(bool(Holder(station, 0)[v_do_draw_self]));
  // 3 and 6 steps, in either order, each already counted once: their holders come after the root's.
  const double a = Num(Holder(station, 1)[v_delay_in]), c = Num(Holder(station, 3)[v_delay_in]);
  EXPECT_EQ(a + c, 7);
  EXPECT_EQ(a * c, 10);
  StepStation(station, 40);
  EXPECT_TRUE(bool(Holder(station, 1)[v_do_draw_self]));
  EXPECT_TRUE(bool(Holder(station, 3)[v_do_draw_self]));
  EXPECT_FALSE(bool(Holder(station, 2)[v_do_draw_self]));
  EXPECT_EQ(Num(Holder(station, 2)[v_delay_in]), 99999) << "a locked node's delay does not run";
  EXPECT_EQ(Num(Holder(station, 0)[v_spring_angle]), 0) << "the wobble has settled";
}

// The holder's pulse, scales and springs: each starts at rest (a real at its target, speed +0),
// then one is moved off it (a zero's sign and a truth in place of a real count as moved) and the
// station steps once. The moved one eases by its formula; every other stays bit for bit, and the
// flash counts down either way.
TEST_F(SkillTreeTest, TheStep_EasesASpringOffItsRestAndLeavesTheRestAsTheyAre) {
  BuildTree();
  world::CInstance* station = Station();
  StepStation(station, 100);  // the pops, cascades and level displays have played out
  const Value holder = Holder(station, 3);
  struct Rest {
    const tsl::Variable* name;
    double value;
  };
  const Rest rests[] = {{&v_selected_effect, 0},
                        {&v_xscl, 1},
                        {&v_yscl, 1},
                        {&v_spring_xscl, 1},
                        {&v_spring_xscl_spd, 0},
                        {&v_spring_yscl, 1},
                        {&v_spring_yscl_spd, 0},
                        {&v_spring_angle, 0},
                        {&v_spring_angle_spd, 0},
                        {&v_spring_buy_angle, 0},
                        {&v_spring_buy_angle_spd, 0}};
  const auto lerp = [](double p_a, double p_b, double p_t) { return p_a + (p_b - p_a) * p_t; };
  const double angle_speed = lerp(0, (0 - 10.0) * 0.8, 0.3);
  const double buy_speed = lerp(1, (0 - 0.0) * 0.9, 0.075);
  const struct {
    const char* what;
    const tsl::Variable* moved;  // null: every one at rest
    Value set;
    double value_after;
    const tsl::Variable* partner;  // the moved spring's other half, when it is a spring
    double partner_after;
  } cases[] = {
      {"at rest", nullptr, Value(), 0, nullptr, 0},
      {"pulse", &v_selected_effect, 1.0, lerp(1, 0, 0.2), nullptr, 0},
      {"pulse at -0", &v_selected_effect, -0.0, lerp(-0.0, 0, 0.2), nullptr, 0},
      {"scale", &v_xscl, 2.0, lerp(2, 1, 0.2), nullptr, 0},
      {"scale as a truth", &v_yscl, true, lerp(1, 1, 0.2), nullptr, 0},
      {"stretched", &v_spring_xscl, 2.0, 2 + lerp(0, (1 - 2.0) * 0.5, 0.3), &v_spring_xscl_spd,
       lerp(0, (1 - 2.0) * 0.5, 0.3)},
      {"stretching", &v_spring_yscl_spd, 0.5, lerp(0.5, 0, 0.3), &v_spring_yscl, 1 + lerp(0.5, 0, 0.3)},
      {"tilted", &v_spring_angle, 10.0, 10 + angle_speed, &v_spring_angle_spd, angle_speed},
      {"buy swing", &v_spring_buy_angle_spd, 1.0, buy_speed, &v_spring_buy_angle, buy_speed},
  };
  const auto bits = [](const Value& p_value) { return std::bit_cast<uint64_t>(p_value.Real()); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Rest& rest : rests) holder[*rest.name] = rest.value;
    holder[v_delay_white] = 5;
    if (c.moved) holder[*c.moved] = c.set;
    StepStation(station);
    EXPECT_EQ(Num(holder[v_delay_white]), 4);
    for (const Rest& rest : rests) {
      SCOPED_TRACE(rest.name->Name());
      const Value now = holder[*rest.name];
      ASSERT_TRUE(script::IsKind(now, script::ValueKind::Real));
      double expected = rest.value;
      if (rest.name == c.moved) expected = c.value_after;
      if (rest.name == c.partner) expected = c.partner_after;
      EXPECT_EQ(bits(now), std::bit_cast<uint64_t>(expected)) << Num(now) << " for " << expected;
    }
  }
}

TEST_F(SkillTreeTest, TheStep_EasesTheScreenOpenAndClosesItOnTheBackInput) {
  BuildTree();
  world::CInstance* station = Station();
  Call(station, v_open_ui);
  StepStation(station);
  EXPECT_DOUBLE_EQ(Var(station, v_lerp_ui_surface).Real(), 0.035);
  StepStation(station, 39);
  EXPECT_FALSE(bool(Global(v_skill_tree_disable_draw)));
  StepStation(station);
  EXPECT_EQ(Var(station, v_lerp_ui_surface).Real(), 1) << "covered on the 41st step";
  EXPECT_TRUE(bool(Global(v_skill_tree_disable_draw)));
  EXPECT_EQ(Global(v_skill_tree_ui_lerp).Real(), 1);
  tsl::Holder{m_input}[v_state] = 1;
  tsl::Holder{m_input}[v_interact] = true;
  StepStation(station);
  EXPECT_TRUE(bool(Global(v_skill_tree_ui))) << "with a gamepad interact alone leaves it open";
  tsl::Holder{m_input}[v_ui_back] = true;
  tsl::Holder{m_input}[v_jump_pressed] = true;
  StepStation(station);
  EXPECT_FALSE(bool(Global(v_skill_tree_ui)));
  EXPECT_FALSE(bool(Input(v_jump_pressed))) << "the closing input is used up";
  EXPECT_FALSE(bool(Input(v_interact)));
  tsl::Holder{m_input}[v_ui_back] = false;
  StepStation(station);
  EXPECT_FALSE(bool(Global(v_skill_tree_disable_draw)));
  tsl::global[v_pause] = true;
  const double lerp_ui = Var(station, v_lerp_ui).Real();
  StepStation(station, 5);
  EXPECT_EQ(Var(station, v_lerp_ui).Real(), lerp_ui) << "paused, nothing moves";
  tsl::global[v_pause] = false;
}

// The open screen's close inputs: with keyboard and mouse (state 0) the back or the interact
// input, with a gamepad (state 1) only the back one, and neither while a cutscene plays. A close
// uses up the inputs that later readers of the step would see.
TEST_F(SkillTreeTest, TheStep_ClosesOnTheActiveDevicesInputsAndNeverDuringACutscene) {
  BuildTree();
  world::CInstance* station = Station();
  const struct {
    const char* what;
    int state;
    bool back, interact, cutscene, closes;
  } cases[] = {
      {"keys, interact", 0, false, true, false, true},
      {"keys, back", 0, true, false, false, true},
      {"pad, interact", 1, false, true, false, false},
      {"pad, back", 1, true, false, false, true},
      {"keys, in a cutscene", 0, true, true, true, false},
      {"pad, in a cutscene", 1, true, false, true, false},
  };
  tsl::Holder input{m_input};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Call(station, v_open_ui);
    StepStation(station, 3);
    input[v_state] = c.state;
    input[v_ui_back] = c.back;
    input[v_interact] = c.interact;
    input[v_jump] = true;
    input[v_jump_pressed] = true;
    input[v_pause] = true;
    tsl::global[v_in_cutscene] = c.cutscene;
    StepStation(station);
    EXPECT_EQ(!bool(Global(v_skill_tree_ui)), c.closes);
    for (const tsl::Variable* used : {&v_jump, &v_jump_pressed, &v_pause})
      EXPECT_EQ(!bool(Input(*used)), c.closes) << used->Name();
    if (c.closes) {
      EXPECT_FALSE(bool(Input(v_interact)));
    }
    tsl::global[v_in_cutscene] = false;
    input[v_ui_back] = false;
    input[v_interact] = false;
    Call(station, v_close_ui);
  }
}

// The purchase streak's pitch falls back in the step whose counter was 0 or less before it
// counted; the prestige header hides once a cutscene has held the open screen more than 30 steps
// (from prestige level 2 on), and comes back when the screen is opened again.
TEST_F(SkillTreeTest, TheStep_EndsThePitchStreakAndHidesTheHeaderInALongCutscene) {
  BuildTree();
  world::CInstance* station = Station();
  tsl::Holder self{station};
  Call(station, v_open_ui);
  self[v_delay_pitch_increase] = 1;
  self[v_pitch_increase] = 0.3;
  self[v_pitch_popin] = 0.2;
  StepStation(station);
  EXPECT_EQ(Num(self[v_pitch_increase]), 0.3) << "its counter was 1";
  EXPECT_EQ(Num(self[v_pitch_popin]), 0.2);
  StepStation(station);
  EXPECT_EQ(Num(self[v_pitch_increase]), 0);
  EXPECT_EQ(Num(self[v_pitch_popin]), 0);
  for (const int level : {1, 2}) {
    SCOPED_TRACE(level);
    tsl::global[v_prestige_level] = level;
    Call(station, v_open_ui);
    StepStation(station, 20);
    tsl::global[v_in_cutscene] = true;
    StepStation(station, 30);
    const double shown = Num(self[v_prestige_lerp]);
    EXPECT_GT(shown, 0.99) << "30 steps of cutscene keep it";
    StepStation(station);
    const double target = level <= 1 ? 1 : 0;
    EXPECT_DOUBLE_EQ(Num(self[v_prestige_lerp]), shown + (target - shown) * 0.3);
    tsl::global[v_in_cutscene] = false;
    Call(station, v_open_ui);
    const double before = Num(self[v_prestige_lerp]);
    StepStation(station);
    EXPECT_DOUBLE_EQ(Num(self[v_prestige_lerp]), before + (1 - before) * 0.3) << "opened again";
  }
}

TEST_F(SkillTreeTest, Buying_PaysWhenTheCurrencyAllowsAndIsRefusedOtherwise) {
  BuildTree();
  Skill(0)[v_level] = 1;
  world::CInstance* station = Station();
  tsl::Holder{station}[v_is_prestige_on_max] = false;
  Call(station, v_open_ui);
  tsl::global[v_global_chest] = false;
  tsl::global[v_shell_coins] = 15;
  tsl::global[v_store_shell_coins] = 50;
  StepStation(station);
  const Value a = Holder(station, 1);  // prices [10, 20] in shells
  EXPECT_TRUE(bool(a[v_has_enough_money]));
  EXPECT_EQ(Num(a[v_current_price]), 10);
  EXPECT_EQ(Str(a[v_currency_name]), "shell_coins");
  Call(station, v_skill_select, a);
  tsl::Holder self{station};
  tsl::Holder{m_input}[v_enter_pressed] = true;
  game::skills::BuyOrRefund(self, a);
  EXPECT_EQ(Num(Skill(1)[v_level]), 1);
  EXPECT_EQ(Global(v_shell_coins).Real(), 5);
  EXPECT_FALSE(bool(Input(v_enter_pressed))) << "one press buys once";
  StepStation(station);
  EXPECT_EQ(Num(a[v_current_price]), 20);
  EXPECT_FALSE(bool(a[v_has_enough_money]));
  tsl::Holder{m_input}[v_enter_pressed] = true;
  game::skills::BuyOrRefund(self, a);
  EXPECT_EQ(Num(Skill(1)[v_level]), 1) << "refused: 5 shells for a price of 20";
  EXPECT_EQ(Global(v_shell_coins).Real(), 5);
  EXPECT_FALSE(bool(Input(v_enter_pressed)));
  // With the store's chest counted, the shells the player lacks come out of it.
  tsl::global[v_global_chest] = true;
  StepStation(station);
  EXPECT_TRUE(bool(a[v_has_enough_money]));
  tsl::Holder{m_input}[v_enter_pressed] = true;
  game::skills::BuyOrRefund(self, a);
  EXPECT_EQ(Num(Skill(1)[v_level]), 2);
  EXPECT_EQ(Global(v_shell_coins).Real(), 0);
  EXPECT_EQ(Global(v_store_shell_coins).Real(), 35);
  // At its maximum the node ignores the press.
  tsl::Holder{m_input}[v_enter_pressed] = true;
  game::skills::BuyOrRefund(self, a);
  EXPECT_TRUE(bool(Input(v_enter_pressed)));
  EXPECT_EQ(Global(v_total_skill_levels_upgraded).Real(), 2);
}

// The debug refund (right button on the selected node, with downgrade_skills): one level down,
// the saved level following, the price the holder shows given back in its currency (none for the
// free root) and a save requested; at level 0, or with the switch off, nothing changes.
TEST_F(SkillTreeTest, TheDebugRefund_TakesALevelBackAndReturnsTheShownPrice) {
  BuildTree();
  world::CInstance* station = Station();
  Call(station, v_open_ui);
  tsl::Holder self{station};
  tsl::global[v_global_chest] = false;
  tsl::global[v_skill_tree_ui] = true;
  input::MouseButtonDownMessage(2, 10, 10);  // the right button, pressed in this frame
  input::InputUpdate();
  const struct {
    const char* what;
    int32_t node;
    bool switched_on;
    double level, level_after, shells_after;
  } cases[] = {
      {"shells at level 1", 1, true, 1, 0, 5 + 20},  // a's price at level 1 is its second, 20
      {"the free root", 0, true, 1, 0, 5},
      {"shells at level 0", 1, true, 0, 0, 5},
      {"switched off", 1, false, 1, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tsl::global[v_debug_cheats][v_downgrade_skills] = c.switched_on;
    tsl::global[v_skills_saved] = tsl::NewStruct();
    Skill(0)[v_level] = 1;
    Skill(c.node)[v_level] = c.level;
    StepStation(station);  // the holder's price and currency
    const Value holder = Holder(station, c.node);
    Call(station, v_skill_select, holder);
    tsl::global[v_shell_coins] = 5;
    tsl::Holder{m_manager}[v_save_state] = ""_s;
    holder[v_spring_angle] = 0;
    ASSERT_NO_THROW(game::skills::BuyOrRefund(self, holder));
    EXPECT_EQ(Num(Skill(c.node)[v_level]), c.level_after);
    EXPECT_EQ(Global(v_shell_coins).Real(), c.shells_after);
    const bool refunded = c.level_after < c.level;
    const Value saved = f_variable_struct_get(Global(v_skills_saved), Skill(c.node)[v_name]);
    EXPECT_EQ(saved.IsUndefined(), !refunded);
    if (refunded) {
      EXPECT_EQ(saved.Real(), c.level_after);
    }
    EXPECT_EQ(Var(m_manager, v_save_state).Text(), refunded ? "save" : "");
    EXPECT_EQ(Num(holder[v_spring_angle]), refunded ? -40 : 0);
  }
}

// In one step holders of different currencies each show their own currency's name and are
// priced against its own amount; a later step reads the amounts again.
TEST_F(SkillTreeTest, Prices_EachHolderTakesItsOwnCurrencysNameAndAmountAnewEachStep) {
  BuildTree();
  Skill(0)[v_level] = 1;
  world::CInstance* station = Station();
  Call(station, v_open_ui);
  const Value records = Global(v_all_collectables_info);
  int32_t flasks = -1;
  for (int32_t i = 0; i < records.Length() && flasks < 0; ++i)
    if (Str(records.At(i)[v_name]) == "flask_coins") flasks = i;
  ASSERT_GE(flasks, 0);
  Skill(3)[v_currency] = flasks;
  Skill(3)[v_prices] = tsl::NewArray({7});
  tsl::global[v_global_chest] = false;
  tsl::global[v_shell_coins] = 15;
  tsl::global[v_flask_coins] = 5;
  StepStation(station);
  const Value shells = Holder(station, 1);
  const Value flask = Holder(station, 3);
  EXPECT_EQ(Str(shells[v_currency_name]), "shell_coins");
  EXPECT_TRUE(bool(shells[v_has_enough_money])) << "15 shells for 10";
  EXPECT_EQ(Str(flask[v_currency_name]), "flask_coins");
  EXPECT_EQ(Num(flask[v_current_price]), 7);
  EXPECT_FALSE(bool(flask[v_has_enough_money])) << "5 flasks for 7";
  tsl::global[v_shell_coins] = 5;
  tsl::global[v_flask_coins] = 9;
  StepStation(station);
  EXPECT_FALSE(bool(shells[v_has_enough_money])) << "5 shells for 10, the next step";
  EXPECT_TRUE(bool(flask[v_has_enough_money])) << "9 flasks for 7, the next step";
}

TEST_F(SkillTreeTest, RepairSelf_ShowsTheRepairedStationInACloudOfSparkles) {
  BuildTree();
  world::CInstance* station = Station();
  for (int call = 0; call < 2; ++call) {
    SCOPED_TRACE(call);
    const double before = f_instance_number(assets::o_vfx).Real();
    Call(station, v_repair_self);
    EXPECT_EQ(Var(station, v_sprite_index).Real(), assets::s_upgrade_area_phone);
    EXPECT_EQ(Var(station, v_delay_white).Real(), 48);
    EXPECT_DOUBLE_EQ(Var(station, v_springyscale).Real(), 1 / 1.4);
    const double made = f_instance_number(assets::o_vfx).Real() - before;
    EXPECT_GE(made, 20);
    EXPECT_LE(made, 28);
  }
  // Every sparkle lies in the box 128 wide and 48 high centred 48 above the station's origin.
  for (int32_t i = 0; i < f_instance_number(assets::o_vfx).Int(); ++i) {
    world::CInstance* sparkle = world::FindInstanceById(f_instance_find(assets::o_vfx, i).Int());
    EXPECT_LE(std::abs(sparkle->x - 50), 64);
    EXPECT_LE(std::abs(sparkle->y - (50 - 48)), 24);
  }
}

// The sparkles' places take their draws in the order the code writes them: for each axis the
// distance, then the side. With a fixed seed the first sparkle lies where the same draws, taken
// in that order after the repair sound's pitch and the sparkle count, put it.
TEST_F(SkillTreeTest, TheRepairSparkles_DrawEachAxisDistanceThenSide) {
  BuildTree();
  world::CInstance* station = Station();
  for (const double seed : {3.0, 8.0, 21.0, 1234.0}) {
    SCOPED_TRACE(seed);
    int32_t newest = -1;
    for (int32_t i = 0; i < f_instance_number(assets::o_vfx).Int(); ++i)
      newest = std::max(newest, f_instance_find(assets::o_vfx, i).Int());
    f_random_set_seed(seed);
    Call(station, v_repair_self);
    world::CInstance* first = nullptr;
    for (int32_t i = 0; i < f_instance_number(assets::o_vfx).Int(); ++i) {
      world::CInstance* sparkle = world::FindInstanceById(f_instance_find(assets::o_vfx, i).Int());
      if (sparkle->id > newest && (first == nullptr || sparkle->id < first->id)) first = sparkle;
    }
    ASSERT_NE(first, nullptr);
    f_random_set_seed(seed);
    f_random_range(0, 0);     // the sound's pitch, spread 0
    f_irandom_range(20, 28);  // the count
    const double reach_x = f_random_range(0, 64).Real();
    const double side_x = f_choose(-1, 1).Real();
    const double reach_y = f_random_range(0, 24).Real();
    const double side_y = f_choose(-1, 1).Real();
    EXPECT_FLOAT_EQ(first->x, 50 + reach_x * side_x);
    EXPECT_FLOAT_EQ(first->y, 50 - 48 + reach_y * side_y);
  }
}

// The station's Step reaches the interactables' Step, which counts the flash down; the flash
// lasts its 48 steps, one a step.
TEST_F(SkillTreeTest, TheRepairFlash_LastsFortyEightSteps) {
  BuildTree();
  world::CInstance* station = Station();
  Call(station, v_repair_self);
  StepStation(station, 47);
  EXPECT_EQ(Var(station, v_delay_white).Real(), 1);
  StepStation(station);
  EXPECT_EQ(Var(station, v_delay_white).Real(), 0);
}

// The fully bought backgrounds' particle turns its hue round the colour wheel (454.7 +- 40 wraps
// past 255) and draws; every colour offset gives a particle that draws.
TEST_F(SkillTreeTest, TheWrappingRainbowBackground_DrawsItsParticleAtEveryColourOffset) {
  world::CInstance* particle = Spawn(assets::o_vfx);
  tsl::Holder self{particle};
  self[v_sprite_index] = assets::s_skill_light_overlay;
  const Value draw = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_upgrade_area_Create_0, particle);
  for (const double offset : {0.0, 127.5, 255.0}) {
    self[v_color_offset] = offset;
    EXPECT_NO_THROW(draw(0, 0)) << offset;
  }
}

TEST_F(SkillTreeTest, ThePrestigeLevel_CountsTheThresholdsReached) {
  BuildTree();
  world::CInstance* station = Station();
  const struct {
    double bought;
    double level;
  } cases[] = {{0, 0}, {1, 1}, {49, 1}, {50, 2}, {639, 11}, {640, 13}, {5000, 13}};
  // The last threshold is the tree's own count (7 here), below the fixed ones: once the fixed
  // ladder is climbed it is reached too, and the level stops at the ladder's length.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bought);
    tsl::global[v_total_skill_levels_upgraded] = c.bought;
    Call(station, v_get_prestige_level);
    EXPECT_EQ(Global(v_prestige_level).Real(), c.level);
  }
}

}  // namespace
