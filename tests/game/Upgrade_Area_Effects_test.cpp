// The upgrade station's effects around the skill tree, in-process over the fixture's tree: the
// particle bursts of a purchase (ordinary and at the node's maximum), a crumb's fall and end, the
// rainbow sparks, the sparkles of a selected rare node and the bar's bubbles spawned by the Step,
// the max-level highlight handed down the lines and the max-level cascade climbing to the root,
// an affordable node's particle stream (which goes with the station), and the station's life as
// a sprite in the room (idle frame holds and the antenna).

#include "tests/game/Skill_Tree_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;
namespace assets = game::assets;

class UpgradeAreaEffectsTest : public SkillTreeTest {
 protected:
  // The tree with the root bought and the station open, its nodes popped in.
  world::CInstance* OpenStation() {
    BuildTree();
    Skill(0)[v_level] = 1;
    world::CInstance* station = Station();
    tsl::Holder{station}[v_is_prestige_on_max] = false;
    Call(station, v_open_ui);
    StepStation(station, 60);
    return station;
  }
  // The tree with the root (0) and a (1) at their maximum when the station is made, every pop,
  // spring and first highlight played out.
  world::CInstance* SettledStation() {
    BuildTree();
    Skill(0)[v_level] = 1;
    Skill(1)[v_level] = 2;
    world::CInstance* station = Station();
    StepStation(station, 100);
    return station;
  }
  static double Angle(world::CInstance* p_station, int32_t p_index) {
    return Num(Holder(p_station, p_index)[v_spring_angle]);
  }
};

TEST_F(UpgradeAreaEffectsTest, APurchase_ThrowsStarsCrumbsAndARowAboveTheCard) {
  world::CInstance* station = OpenStation();
  const Value a = Holder(station, 1);  // two levels
  const double before = Num(a[v_buy_particles_n]);
  Call(station, v_skill_upgrade, a);
  const double thrown = Num(a[v_buy_particles_n]) - before;
  EXPECT_GE(thrown, 10 + 12);
  EXPECT_LE(thrown, 12 + 14);
  const Value card = Var(station, v_description_particles);
  const double n = Var(station, v_description_particles_n).Real();
  EXPECT_GE(n, 32);
  EXPECT_LE(n, 48);
  EXPECT_EQ(double(card.Length()), n);
  for (int32_t i = 0; i < card.Length(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::fmod(Num(card.At(i)[v_x]), 4), 0) << "on the 4-pixel grid";
    EXPECT_EQ(Num(card.At(i)[v_y]), 10) << "one row, 10 below the card's top";
    EXPECT_LT(Num(card.At(i)[v_velv]), 0) << "rising";
  }
}

TEST_F(UpgradeAreaEffectsTest, ThePurchaseOfTheLastLevel_ThrowsMoreAndFlashesTheCard) {
  world::CInstance* station = OpenStation();
  const Value a = Holder(station, 1);
  Call(station, v_skill_upgrade, a);
  const double before = Num(a[v_buy_particles_n]);
  const double card_before = Var(station, v_description_particles_n).Real();
  Call(station, v_skill_upgrade, a);
  const double thrown = Num(a[v_buy_particles_n]) - before;
  EXPECT_GE(thrown, 16 + 50 + 52);
  EXPECT_LE(thrown, 16 + 52 + 54);
  const double card = Var(station, v_description_particles_n).Real() - card_before;
  EXPECT_GE(card, 20);
  EXPECT_LE(card, 30);
  EXPECT_EQ(Var(station, v_skill_desc_delay_white).Real(), 16);
  // The sparkles come first, their start delays growing by 2 to 12.
  for (int32_t i = 1; i < 16; ++i) {
    const double gap = Num(a[v_buy_particles][int32_t(before) + i][v_delay_start]) -
                       Num(a[v_buy_particles][int32_t(before) + i - 1][v_delay_start]);
    EXPECT_GE(gap, 2);
    EXPECT_LE(gap, 12);
  }
}

TEST_F(UpgradeAreaEffectsTest, ACrumb_FallsFasterEachStepAndEndsWhenItsTimeIsUp) {
  world::CInstance* station = OpenStation();
  const Value a = Holder(station, 1);
  Call(station, v_skill_upgrade, a);
  Value crumb;
  for (int32_t i = 0; i < Value(a[v_buy_particles]).Length(); ++i)
    if (Num(a[v_buy_particles][i][v_sprite_index]) == assets::s_skill_crumb) crumb = a[v_buy_particles][i];
  ASSERT_TRUE(bool(f_instance_exists(crumb)));
  crumb[v_delay_disappear] = 8;
  crumb[v_y] = 0;
  for (int step = 0; step < 8; ++step) crumb[v_step]();
  EXPECT_TRUE(bool(f_instance_exists(crumb)));
  EXPECT_NEAR(Num(crumb[v_y]), 0.02 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8), 1e-5);  // y is single precision
  crumb[v_step]();
  EXPECT_FALSE(bool(f_instance_exists(crumb))) << "gone in its ninth step";
}

TEST_F(UpgradeAreaEffectsTest, TheStep_SparksEvery16StepsAndBubblesOnlyWhileOpen) {
  BuildTree();
  world::CInstance* station = Station();
  StepStation(station, 16);
  EXPECT_EQ(Var(station, v_rainbow_buy_particles_n).Real(), 0);
  StepStation(station);
  EXPECT_EQ(Var(station, v_rainbow_buy_particles_n).Real(), 1) << "the 17th step";
  StepStation(station, 16);
  EXPECT_EQ(Var(station, v_rainbow_buy_particles_n).Real(), 2);
  EXPECT_EQ(Var(station, v_bubble_particles_n).Real(), 0) << "closed";
  Call(station, v_open_ui);
  StepStation(station);
  EXPECT_EQ(Var(station, v_bubble_particles_n).Real(), 1);
  const double wait = Var(station, v_delay_bubble_particles).Real();
  EXPECT_GE(wait, 12);
  EXPECT_LE(wait, 24);
  f_instance_destroy(Var(station, v_bubble_particles)[0]);
  StepStation(station);
  EXPECT_EQ(Var(station, v_bubble_particles_n).Real(), 0) << "pruned";
}

TEST_F(UpgradeAreaEffectsTest, ASelectedRareNode_SparklesThreeStepsInARow) {
  world::CInstance* station = OpenStation();
  const Value a = Holder(station, 1);  // rare (type 1), shown, below its maximum
  ASSERT_TRUE(bool(a[v_do_draw_self]));
  const double before = Num(a[v_buy_particles_n]);
  Call(station, v_skill_select, a);
  StepStation(station, 5);
  EXPECT_EQ(Num(a[v_buy_particles_n]) - before, 3);
  EXPECT_EQ(Num(a[v_delay_sparkle_particle]), 60 - 48);
}

// Nodes at their maximum when the station is made light their lines silently; a bought root
// (its countdown at 0, 16 on its timer) sounds in the next step and hands 20 to its dependents,
// of which a, at its maximum, sounds 20 steps later and hands 4 on to b.
TEST_F(UpgradeAreaEffectsTest, TheMaxLevelHighlight_RunsDownTheLinesStepByStep) {
  world::CInstance* station = SettledStation();
  const bool lit[] = {true, true, false, false};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(bool(Holder(station, i)[v_is_line_on_max]), lit[i]) << i;
  for (int32_t i = 0; i < 4; ++i) Holder(station, i)[v_is_line_on_max] = false;
  const Value root = Holder(station, 0), a = Holder(station, 1), b = Holder(station, 2);
  root[v_delay_line_max] = 0;
  root[v_timer_line_max] = 16;
  StepStation(station);
  EXPECT_TRUE(bool(root[v_is_line_on_max]));
  EXPECT_EQ(Angle(station, 0), -40);
  EXPECT_EQ(Num(root[v_spring_xscl]), 1.4);
  EXPECT_EQ(Num(a[v_delay_line_max]), 19) << "handed 20, counted once in the same step";
  EXPECT_EQ(Num(b[v_delay_line_max]), 19);
  StepStation(station, 19);
  EXPECT_FALSE(bool(a[v_is_line_on_max]));
  EXPECT_EQ(Angle(station, 1), 0);
  StepStation(station);
  EXPECT_TRUE(bool(a[v_is_line_on_max]));
  EXPECT_EQ(Angle(station, 1), -40);
  EXPECT_EQ(Num(b[v_delay_line_max]), 3) << "handed 4 plus a's timer of 0";
  EXPECT_FALSE(bool(b[v_is_line_on_max])) << "below its maximum";
}

// The last level of a bought: a sounds 4 steps later and asks its unlocked prerequisite, the
// root, which comes earlier in the holders and so sounds 4 steps after that; the root has no
// prerequisite and the cascade ends.
TEST_F(UpgradeAreaEffectsTest, TheMaxLevelCascade_ClimbsToTheRootAndEnds) {
  world::CInstance* station = SettledStation();
  Holder(station, 1)[v_delay_cascade_max] = -1;
  StepStation(station, 3);
  EXPECT_EQ(Angle(station, 1), 0);
  StepStation(station);
  EXPECT_EQ(Angle(station, 1), -40);
  EXPECT_EQ(Num(Holder(station, 1)[v_spring_xscl]), 1.4);
  EXPECT_EQ(Num(Holder(station, 0)[v_delay_cascade_max]), -1);
  StepStation(station, 3);
  EXPECT_EQ(Angle(station, 0), 0);
  StepStation(station);
  EXPECT_EQ(Angle(station, 0), -40);
  StepStation(station, 10);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Num(Holder(station, i)[v_delay_cascade_max]), 0) << i;
}

// a's stream (10 shells for its next level): on while affordable; when the shells run short the
// emitter stops and the system goes 60 steps later; shells back before then reuse the old system,
// still clearing, and a new stream starts in the step after it has gone.
TEST_F(UpgradeAreaEffectsTest, TheAffordabilityStream_StartsClearsAndIsDestroyedLater) {
  BuildTree();
  Skill(0)[v_level] = 1;
  world::CInstance* station = Station();
  const Value a = Holder(station, 1);
  const auto state = [&] { return Str(a[v_stream_particle_state]); };
  tsl::global[v_shell_coins] = 15;
  StepStation(station);
  ASSERT_EQ(state(), "on");
  const Value first = a[v_stream_particle];
  EXPECT_TRUE(bool(f_part_system_exists(first)));
  EXPECT_EQ(Num(a[v_stream_particle_delay]), 60);
  tsl::global[v_shell_coins] = 0;
  StepStation(station);
  EXPECT_EQ(state(), "clear");
  StepStation(station, 9);
  tsl::global[v_shell_coins] = 15;
  StepStation(station, 50);
  EXPECT_EQ(state(), "clear") << "affordable again, the old system is kept";
  EXPECT_EQ(Num(a[v_stream_particle]), Num(first));
  EXPECT_TRUE(bool(f_part_system_exists(first)));
  StepStation(station);
  EXPECT_EQ(state(), "") << "gone in the 61st step since it was cleared";
  EXPECT_EQ(Num(a[v_stream_particle]), -1);
  EXPECT_FALSE(bool(f_part_system_exists(first)));
  StepStation(station);
  EXPECT_EQ(state(), "on");
  EXPECT_TRUE(bool(f_part_system_exists(a[v_stream_particle])));
}

TEST_F(UpgradeAreaEffectsTest, TheStationsEnd_TakesTheStreamsOfItsNodesWithIt) {
  BuildTree();
  Skill(0)[v_level] = 1;
  world::CInstance* station = Station();
  tsl::global[v_shell_coins] = 15;
  tsl::global[v_scrap_coins] = 5;
  StepStation(station);
  tsl::global[v_scrap_coins] = 0;
  StepStation(station);
  struct Case {
    int32_t holder;
    const char* state;
  };
  const Case cases[] = {{1, "on"}, {2, "clear"}};
  std::vector<Value> streams;
  for (const Case& c : cases) {
    const Value holder = Holder(station, c.holder);
    ASSERT_EQ(Str(holder[v_stream_particle_state]), c.state) << c.holder;
    streams.push_back(holder[v_stream_particle]);
    ASSERT_TRUE(bool(f_part_system_exists(streams.back()))) << c.holder;
  }
  f_instance_destroy(Value(int(station->id)));
  for (size_t k = 0; k < streams.size(); ++k)
    EXPECT_FALSE(bool(f_part_system_exists(streams[k]))) << "the stream of holder " << cases[k].holder;
}

TEST_F(UpgradeAreaEffectsTest, TheStationInTheRoom_HoldsAFrameAndPlaysItsAntenna) {
  BuildTree();
  world::CInstance* station = Station();
  tsl::Holder self{station};
  StepStation(station);
  const double stop = Num(self[v_next_frame_to_stop]);
  EXPECT_GE(stop, 0);
  EXPECT_LE(stop, Num(self[v_image_number]) - 1);
  self[v_image_index] = stop;
  self[v_delay_stopped] = 2;
  StepStation(station);
  EXPECT_EQ(Num(self[v_imagespeed]), 0) << "holding";
  StepStation(station);
  EXPECT_EQ(Num(self[v_imagespeed]), 0);
  self[v_image_index] = stop;
  StepStation(station);
  EXPECT_EQ(Num(self[v_imagespeed]), 1) << "resumed";
  EXPECT_EQ(Num(self[v_next_frame_to_stop]), -1);
  // The antenna plays at half speed on the repaired station only, never in the final cutscene.
  self[v_sprite_index] = assets::s_upgrade_area_phone;
  self[v_antenna_frame] = 0;
  StepStation(station);
  EXPECT_EQ(Num(self[v_antenna_frame]), 0.5);
  StepStation(station, 8);
  EXPECT_EQ(Num(self[v_antenna_frame]), 4.5);
  StepStation(station);
  EXPECT_EQ(Num(self[v_antenna_frame]), -1) << "past its next-to-last frame";
  self[v_antenna_frame] = 0;
  tsl::global[v_is_on_final_cutscene] = true;
  StepStation(station);
  EXPECT_EQ(Num(self[v_antenna_frame]), -1);
  tsl::global[v_is_on_final_cutscene] = false;
  self[v_sprite_index] = assets::s_upgrade_area;
  self[v_antenna_frame] = 1;
  StepStation(station);
  EXPECT_EQ(Num(self[v_antenna_frame]), 1) << "kept but not advanced on the unrepaired station";
}

}  // namespace
