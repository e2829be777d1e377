// The tutorial in process, its End Step run step by step: the first task comes in after its wait
// and completes after sixty steps of walking (not while tired, nothing at all while paused); then
// the stages open the hub's stations and put up their tasks as the player does them, through the
// first dive and back to the hub, where the last two tasks complete together, the lines slide out
// and the finished flag is saved with the progress.

#include <gtest/gtest.h>

#include <string>

#include "runner/world/World.h"
#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

class TutorialTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  TutorialTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    LoadGame();
    StartGame();
    tsl::global[v_is_tutorial_finished] = false;
    m_player = Spawn(game::assets::o_turtle_player);
    SetOn(m_player, tsl::NewStruct({{v_is_moving, false},
                                    {v_is_tired, false},
                                    {v_oxygen, 100},
                                    {v_oxygen_max, 100},
                                    {v_oxygen_warn_start, 0.3},
                                    {v_oxygen_warn_max, 0.1},
                                    {v_oxygen_invulnerable, false}}));
    m_tutorial = Spawn(game::assets::o_tutorial_setup);
    ASSERT_TRUE(world::PerformEventSafe(m_tutorial, m_tutorial, world::EventKind::Create, 0));
    // The tutorial starts the opening scene; these tests play on without it.
    ASSERT_TRUE(bool(f_instance_exists(game::assets::o_cutscene_setup)));
    EXPECT_EQ(o_cutscene_setup[v_state].Get().Text(), "start");
    f_instance_destroy(game::assets::o_cutscene_setup);
    tsl::global[v_in_cutscene] = false;
  }
  // The members of p_values set as variables of p_instance.
  static void SetOn(world::CInstance* p_instance, const Value& p_values) {
    const Value names = t_struct_get_names(p_values);
    for (int32_t i = 0; i < names.Length(); ++i)
      f_variable_instance_set(Value(p_instance->id), names.At(i),
                              t_variable_struct_get(p_values, names.At(i)));
  }
  // p_steps End Steps of the tutorial (while it lives).
  void Steps(int p_steps) {
    for (int i = 0; i < p_steps && Lives(); ++i) {
      Frame();
      ASSERT_TRUE(world::PerformEventSafe(m_tutorial, m_tutorial, world::EventKind::Step, 2));
    }
  }
  bool Lives() const { return bool(f_instance_exists(Value(m_tutorial->id))); }
  Value Tutorial(const tsl::Variable& p_name) const { return tsl::Holder(m_tutorial)[p_name]; }
  double State() const { return Tutorial(v_tutorial_state).Real(); }
  // The text keys of the lines on screen, and whether each is completed ("+" after the key).
  std::string Lines() const {
    std::string lines;
    const Value tasks = Tutorial(v_tasks);
    for (int32_t i = 0; i < tasks.Length(); ++i)
      lines += (i ? " " : "") + tasks.At(i)[v_task_text].Get().Text() +
               (bool(tasks.At(i)[v_completed]) ? "+" : "");
    return lines;
  }

  world::CInstance* m_player = nullptr;
  world::CInstance* m_tutorial = nullptr;
};

TEST_F(TutorialTest, TheFirstTaskComesInAndCountsOnlyStepsOfWalkingRested) {
  tsl::global[v_pause] = true;
  Steps(100);
  EXPECT_EQ(State(), 0) << "nothing while paused";
  EXPECT_EQ(Lines(), "");
  tsl::global[v_pause] = false;
  Steps(30);
  EXPECT_EQ(Lines(), "");
  Steps(1);
  EXPECT_EQ(State(), 0.5) << "put up on the 31st step";
  EXPECT_EQ(Lines(), "tutorial_task_01");
  Steps(50);
  const Value task = Tutorial(v_tasks).At(0);
  EXPECT_DOUBLE_EQ(task[v_timer_moving].Get().Real(), 0) << "counted on the task, standing still";
  EXPECT_GT(task[v_lerp_in].Get().Real(), 0.9) << "the line has come in";
  SetOn(m_player, tsl::NewStruct({{v_is_moving, true}, {v_is_tired, true}}));
  Steps(100);
  EXPECT_DOUBLE_EQ(task[v_timer_moving].Get().Real(), 0) << "not while tired";
  SetOn(m_player, tsl::NewStruct({{v_is_tired, false}}));
  Steps(59);
  EXPECT_EQ(State(), 0.5);
  Steps(1);
  EXPECT_EQ(State(), 1) << "sixty steps of walking";
  EXPECT_EQ(Lines(), "tutorial_task_01+");
  EXPECT_EQ(task[v_color].Get().Real(), 0x22FF00);
  EXPECT_EQ(task[v_delay_white].Get().Real(), 18);
  // The completed line stays, then slides out from the 61st step on.
  Steps(60);
  EXPECT_EQ(task[v_lerp_out].Get().Real(), 0);
  Steps(1);
  EXPECT_GT(task[v_lerp_out].Get().Real(), 0);
  Steps(80);
  EXPECT_EQ(Lines(), "tutorial_task_02") << "the first line gone, the next one up";
}

TEST_F(TutorialTest, TheStagesOpenTheStationsAndEndWithTheFinishedFlagSaved) {
  world::CInstance* station = Spawn(game::assets::o_upgrade_area);
  world::CInstance* travel = Spawn(game::assets::o_submarine_travel);
  world::CInstance* leave = Spawn(game::assets::o_submarine_leave);
  world::CInstance* store = Spawn(game::assets::o_jellyfish_store);
  world::CInstance* manager = Spawn(game::assets::o_level_setup);
  SetOn(station, tsl::NewStruct({{v_can_be_used, false}, {v_lerp_guide_arrow_goal, 0}}));
  SetOn(travel, tsl::NewStruct({{v_can_be_used, true}, {v_do_draw_self, false}}));
  SetOn(leave, tsl::NewStruct({{v_can_be_used, true}}));
  SetOn(store, tsl::NewStruct({{v_can_be_used, false}, {v_lerp_guide_arrow_goal, 0}}));
  SetOn(manager, tsl::NewStruct({{v_state, "dive"}}));
  const auto store_holding = [](double p_quantity) {
    const Value slot = tsl::NewStruct(
        {{v_jellyfish, tsl::NewStruct({{v_quantity, p_quantity}})}, {v_show_quantity, p_quantity}});
    return tsl::NewStruct({{v_slots, tsl::NewArray({slot})}});
  };
  SetOn(store, tsl::NewStruct({{v_inventory, store_holding(0)}}));
  tsl::global[v_in_cutscene] = false;
  tsl::global[v_jellyfishes_collected] = 0;
  tsl::global[v_shell_coins] = 0;
  SetOn(m_tutorial, tsl::NewStruct({{v_tutorial_state, 1}}));
  // Stage 1: the upgrade station opens with its arrow; the hub submarine, once shown, completes it.
  Steps(61);
  EXPECT_TRUE(bool(tsl::Holder(station)[v_can_be_used]));
  EXPECT_EQ(tsl::Holder(station)[v_lerp_guide_arrow_goal].Get().Real(), 1);
  EXPECT_EQ(Lines(), "tutorial_task_02");
  Steps(40);
  EXPECT_EQ(State(), 1.5);
  SetOn(travel, tsl::NewStruct({{v_do_draw_self, true}}));
  Steps(1);
  EXPECT_EQ(State(), 2);
  // Stage 2 (this room is no hub room; its counter started with the completion): the dive's
  // submarine stays shut until a jellyfish is caught.
  Steps(299);
  EXPECT_FALSE(bool(tsl::Holder(leave)[v_can_be_used]));
  EXPECT_EQ(State(), 2);
  Steps(1);
  EXPECT_EQ(State(), 2.5);
  Steps(40);
  SetOn(m_player, tsl::NewStruct({{v_oxygen, 40}}));
  Steps(1);
  EXPECT_TRUE(bool(tsl::Holder(m_player)[v_oxygen_invulnerable])) << "short of air, protected";
  tsl::global[v_jellyfishes_collected] = 1;
  Steps(1);
  EXPECT_EQ(State(), 3);
  EXPECT_TRUE(bool(tsl::Holder(leave)[v_can_be_used]));
  // Stage 3: low air puts up the dive's end at once; the results complete it.
  EXPECT_EQ(State(), 3);
  SetOn(m_player, tsl::NewStruct({{v_oxygen, 15}}));
  Steps(1);
  EXPECT_EQ(State(), 3.5);
  Steps(40);
  SetOn(manager, tsl::NewStruct({{v_state, "results"}}));
  Steps(1);
  EXPECT_EQ(State(), 4);
  // Stage 4, back in the hub: the store opens, the hub submarine shuts; a stored jellyfish and
  // earned shells complete both tasks in one step.
  Steps(200);
  EXPECT_EQ(State(), 4) << "waits for a hub room";
  ASSERT_EQ(world::StartRoom(game::assets::rm_main_island, false), world::StepStatus::Continue);
  Steps(61);
  EXPECT_EQ(State(), 4.5);
  EXPECT_TRUE(bool(Global(v_can_use_store)));
  EXPECT_FALSE(bool(o_submarine_travel[v_can_be_used]));
  EXPECT_TRUE(bool(o_jellyfish_store[v_can_be_used]));
  EXPECT_EQ(Lines(), "tutorial_task_06 tutorial_task_07");
  Steps(40);
  o_jellyfish_store[v_inventory] = store_holding(2);
  tsl::global[v_shell_coins] = 5;
  Steps(1);
  EXPECT_EQ(State(), 6) << "both in one step";
  EXPECT_TRUE(bool(o_submarine_travel[v_can_be_used])) << "the shells reopen the submarine";
  EXPECT_FALSE(bool(Global(v_is_tutorial_finished)));
  Steps(200);
  EXPECT_FALSE(Lives());
  EXPECT_TRUE(bool(Global(v_is_tutorial_finished)));
  Frame();  // the save completes
  // Game.json holds the progress's JSON text as a hexadecimal list.
  std::string flag_hex;
  for (unsigned char c : std::string("\"is_tutorial_finished\":true")) {
    static const char kDigits[] = "0123456789ABCDEF";
    flag_hex += {kDigits[c >> 4], kDigits[c & 15]};
  }
  EXPECT_NE(SavedFile("Game.json").find(flag_hex), std::string::npos);
}

}  // namespace
