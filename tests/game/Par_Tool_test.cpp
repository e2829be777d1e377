// The tool parent: the magazine filled on the first step, one use every fire-rate steps while the
// trigger is held, a pull let go half-way costing a full cooldown, the reload (gradual, taking
// exactly what it loads from the player, nothing in the tutorial, finishing when the tool is no
// longer selected, waiting while the player is dead or leaving), the no-ammunition feedback once
// per press and only when nothing can be shot or reloaded, and the tool's place around the
// player.

#include <gtest/gtest.h>

#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// How often the tool was used (its tool_use called), kept on the tool.
inline constinit tsl::Variable t_uses{"uses"};

// tool_use(x, y, dir, entry): counts the use and says it was one.
script::RValue& CountUse(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                         script::RValue**) {
  tsl::Holder self(p_self);
  self[t_uses] = Value(self[t_uses]) + 1;
  script::RValueSetReal(&r_result, 0);
  return r_result;
}
script::RValue& NoHook(script::VVObjectBase*, script::VVObjectBase*, script::RValue& r_result, int,
                       script::RValue**) {
  script::RValueInitUndefined(&r_result);
  return r_result;
}

class ParToolTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  ParToolTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({&t_uses}, {}).empty());
    LoadGame();
    StartGame();
    m_player = Spawn(game::assets::o_starfish_goal, 200, 200);
    tsl::Holder player(m_player);
    player[v_depth] = 0;
    player[v_middle_xoffset] = 0;
    player[v_middle_yoffset] = -6;
    player[v_state] = "swim"_s;
    player[v_aim_dir] = 0;
    player[v_can_use_tool] = true;
    player[v_do_draw_self] = true;
    player[v_do_ignore_ammo_consumption] = false;
    player[v_bubbles] = 36;
    player[v_sprites] = tsl::NewStruct({{v_hand, 0}});
    m_holder = tsl::NewStruct({{v_ammo_amount_saved, -1}, {v_ammo_amount_max, -1}});
    Input(v_use_bubble_gun, false);
    Input(v_reload_tool, false);
    Input(v_is_moving_any, false);
  }
  // A tool with the use order p_order, its Create run, selected.
  void MakeTool(const Value& p_order) {
    m_tool = Spawn(game::assets::par_tool, 200, 194);
    m_tool->SetSpriteIndex(AddSprite({.width = 16, .height = 8, .x_origin = 2, .y_origin = 4}));
    tsl::Holder tool(m_tool);
    tool[v_player] = Value(double(m_player->id));
    tool[v_player_tool_holder] = m_holder;
    tool[v_is_selected] = true;
    tool[v_base_tool_use_order] = p_order;
    tool[v_tool_use_reference] = "use_bubble_gun"_s;
    tool[v_resource] = "bubbles"_s;
    tool[v_tool_precision] = 1;
    tool[v_base_fire_rate] = 5;
    tool[v_hand_xoffset] = 0;
    tool[v_hand_yoffset] = 0;
    tool[v_player_offseth] = 12;
    tool[v_player_offsetv] = 10;
    tool[t_uses] = 0;
    tool[v_tool_use] = tsl::Method(CountUse, m_tool);
    for (const tsl::Variable* hook : {&v_tool_use_effect, &v_tool_post_use, &v_tool_post_reload})
      tool[*hook] = tsl::Method(NoHook, m_tool);
    ASSERT_TRUE(world::PerformEventSafe(m_tool, m_tool, world::EventKind::Create, 0));
    tool[v_total_fire_rate] = 5;
    tool[v_fire_rate_increase] = 0;
    tool[v_total_reload_time] = 10;
    tool[v_reload_increase] = 0;
    tool[v_total_ammo_number] = 12;
  }
  // The tool's Begin Step and End Step of one frame.
  void Frame() {
    ASSERT_TRUE(world::PerformEventSafe(m_tool, m_tool, world::EventKind::Step, 1));
    ASSERT_TRUE(world::PerformEventSafe(m_tool, m_tool, world::EventKind::Step, 2));
  }
  void Input(const tsl::Variable& p_name, const Value& p_value) { tsl::Holder{m_input}[p_name] = p_value; }
  double Tool(const tsl::Variable& p_name) const { return tsl::Holder{m_tool}[p_name].Get().Real(); }
  std::string ToolState() const { return Value(tsl::Holder{m_tool}[v_state]).Text(); }
  double Player(const tsl::Variable& p_name) const { return tsl::Holder{m_player}[p_name].Get().Real(); }
  void SetTool(const tsl::Variable& p_name, const Value& p_value) { tsl::Holder{m_tool}[p_name] = p_value; }

  world::CInstance* m_player = nullptr;
  world::CInstance* m_tool = nullptr;
  Value m_holder;
};

TEST_F(ParToolTest, AFirstEndStepFillsTheMagazineAndWritesTheHolder) {
  MakeTool(tsl::NewArray({"shot"_s}));
  EXPECT_EQ(Tool(v_current_ammo_number), -1);
  EXPECT_EQ(ToolState(), "idle");
  Frame();
  EXPECT_EQ(Tool(v_current_ammo_number), 12);
  EXPECT_EQ(m_holder[v_ammo_amount_saved].Get().Real(), 12);
  EXPECT_EQ(m_holder[v_ammo_amount_max].Get().Real(), 12);
}

TEST_F(ParToolTest, AHeldTriggerUsesOnceEveryFireRateSteps) {
  MakeTool(tsl::NewArray({"shot"_s}));
  Input(v_use_bubble_gun, true);
  std::vector<int> used_at;
  for (int step = 1; step <= 20; ++step) {
    const double before = Tool(t_uses);
    Frame();
    if (Tool(t_uses) > before) used_at.push_back(step);
  }
  EXPECT_EQ(used_at, (std::vector<int>{6, 11, 16}));
  EXPECT_EQ(Tool(v_current_ammo_number), 9);
}

TEST_F(ParToolTest, LettingGoHalfWayThroughABurstCostsAFullCooldown) {
  MakeTool(tsl::NewArray({"a"_s, 3, "b"_s}));
  Input(v_use_bubble_gun, true);
  for (int i = 0; i < 7; ++i) Frame();  // the first use on the 6th step, the wait on the 7th
  EXPECT_EQ(Tool(t_uses), 1);
  EXPECT_EQ(Tool(v_tool_use_index), 1);
  Input(v_use_bubble_gun, false);
  Frame();
  EXPECT_EQ(Tool(v_delay_fire_rate), 1) << "the cooldown starts again";
  EXPECT_EQ(Tool(v_tool_use_index), 0);
  // Between pulls, letting go costs nothing.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(Tool(v_delay_fire_rate), 11);
}

TEST_F(ParToolTest, AReloadLoadsGraduallyAndTakesExactlyWhatItLoads) {
  MakeTool(tsl::NewArray({"shot"_s}));
  Frame();
  SetTool(v_current_ammo_number, 5);
  tsl::Holder{m_player}[v_bubbles] = 3;
  Input(v_reload_tool, true);
  Frame();
  Input(v_reload_tool, false);
  EXPECT_EQ(ToolState(), "reload");
  EXPECT_EQ(Tool(v_ammo_to_spend), 3);
  int steps = 0;
  double last = 5;
  while (ToolState() == "reload" && steps < 50) {
    Frame();
    ++steps;
    EXPECT_GE(Tool(v_current_ammo_number), last) << "the magazine never drops";
    last = Tool(v_current_ammo_number);
  }
  EXPECT_EQ(steps, 11) << "a reload of 10 at 1 a step takes 11 reload steps";
  EXPECT_EQ(Tool(v_current_ammo_number), 8);
  EXPECT_EQ(Player(v_bubbles), 0);
  // In the tutorial the player's resource is not used.
  SetTool(v_current_ammo_number, 0);
  tsl::Holder{m_player}[v_bubbles] = 20;
  tsl::Holder{m_player}[v_do_ignore_ammo_consumption] = true;
  Input(v_reload_tool, true);
  for (int i = 0; i < 15; ++i) Frame();
  EXPECT_EQ(Tool(v_current_ammo_number), 12);
  EXPECT_EQ(Player(v_bubbles), 20);
  // A full magazine does not reload.
  Frame();
  EXPECT_EQ(ToolState(), "idle");
}

TEST_F(ParToolTest, AReloadFinishesUnselectedAndWaitsWhileThePlayerIsGone) {
  struct Row {
    bool selected;
    const char* player_state;
    bool completes;
  };
  const Row rows[] = {{false, "swim", true}, {true, "dead", false}, {false, "leave", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.player_state);
    MakeTool(tsl::NewArray({"shot"_s}));
    Frame();
    SetTool(v_current_ammo_number, 5);
    tsl::Holder player{m_player};
    player[v_bubbles] = 3;
    player[v_state] = "swim"_s;
    Input(v_reload_tool, true);
    Frame();
    Input(v_reload_tool, false);
    ASSERT_EQ(ToolState(), "reload");
    Frame();  // one reload step under way
    const double advance = Tool(v_delay_reload);
    SetTool(v_is_selected, row.selected);
    player[v_state] = Value(row.player_state);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(ToolState(), row.completes ? "idle" : "reload");
    EXPECT_EQ(Tool(v_current_ammo_number), row.completes ? 8 : 5);
    EXPECT_EQ(Player(v_bubbles), row.completes ? 0 : 3) << "the player pays only for a finished reload";
    if (!row.completes) {
      EXPECT_EQ(Tool(v_delay_reload), advance) << "the reload waits where it was";
      player[v_state] = "swim"_s;
      for (int i = 0; i < 30; ++i) Frame();
      EXPECT_EQ(ToolState(), "idle") << "and goes on once the player is back";
      EXPECT_EQ(Tool(v_current_ammo_number), 8);
      EXPECT_EQ(Player(v_bubbles), 0);
    }
    f_instance_destroy(Value(int(m_tool->id)));
    m_holder = tsl::NewStruct({{v_ammo_amount_saved, -1}, {v_ammo_amount_max, -1}});
  }
}

TEST_F(ParToolTest, AnEmptyToolGivesItsFeedbackOncePerPress) {
  MakeTool(tsl::NewArray({"shot"_s}));
  Frame();
  SetTool(v_current_ammo_number, 0);
  tsl::Holder{m_player}[v_bubbles] = 0;
  Frame();  // nothing held: armed
  Input(v_use_bubble_gun, true);
  Frame();
  EXPECT_EQ(Player(v_shake_bubble_amount), 1);
  EXPECT_DOUBLE_EQ(Tool(v_lerp_in), 0.8);
  tsl::Holder{m_player}[v_shake_bubble_amount] = 0;
  Frame();
  EXPECT_EQ(Player(v_shake_bubble_amount), 0) << "once while held";
  Input(v_use_bubble_gun, false);
  Frame();
  Input(v_use_bubble_gun, true);
  Frame();
  EXPECT_EQ(Player(v_shake_bubble_amount), 1) << "again after letting go";
  EXPECT_EQ(Tool(t_uses), 0);
}

TEST_F(ParToolTest, TheNoAmmunitionFeedback_ComesOnlyWhenNothingCanBeShotOrReloaded) {
  struct Row {
    double magazine, resource;
    bool use, reload;
    bool feedback;
  };
  const Row rows[] = {
      {0, 0, true, false, true},    // a dry pull
      {5, 0, false, true, true},    // a reload with nothing to reload from
      {12, 0, false, true, false},  // a reload of a full magazine
      {0, 5, true, false, false},   // the magazine can be refilled
      {5, 0, true, false, false},   // rounds are left
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
    MakeTool(tsl::NewArray({"shot"_s}));
    Frame();  // the magazine filled, nothing held: armed
    SetTool(v_current_ammo_number, row.magazine);
    tsl::Holder player{m_player};
    player[v_bubbles] = row.resource;
    player[v_shake_bubble_amount] = 0;
    Input(v_use_bubble_gun, row.use);
    Input(v_reload_tool, row.reload);
    Frame();
    EXPECT_EQ(Player(v_shake_bubble_amount), row.feedback ? 1 : 0);
    Input(v_use_bubble_gun, false);
    Input(v_reload_tool, false);
    f_instance_destroy(Value(int(m_tool->id)));
    m_holder = tsl::NewStruct({{v_ammo_amount_saved, -1}, {v_ammo_amount_max, -1}});
  }
}

TEST_F(ParToolTest, TheToolOrbitsThePlayerBehindWhenAimingUpAndTurnsThePlayer) {
  MakeTool(tsl::NewArray({"shot"_s}));
  tsl::Holder{m_player}[v_aim_dir] = 90;
  SetTool(v_dir, 90);
  Frame();
  EXPECT_EQ(Tool(v_depth), 20) << "behind the player";
  tsl::Holder{m_player}[v_aim_dir] = 270;
  SetTool(v_dir, 270);
  Frame();
  EXPECT_EQ(Tool(v_depth), -20) << "in front";
  tsl::Holder{m_player}[v_aim_dir] = 180;
  for (int i = 0; i < 40; ++i) Frame();
  EXPECT_LT(Tool(v_imageyscale), 0) << "mirrored while aiming left";
  EXPECT_EQ(Player(v_sidex), -1);
  EXPECT_NEAR(Tool(v_x), 200 - 12, 0.5) << "drawn out to the orbit";
  // Paused, nothing moves.
  tsl::global[v_pause] = true;
  const double delay = Tool(v_delay_fire_rate);
  Frame();
  EXPECT_EQ(Tool(v_delay_fire_rate), delay);
}

}  // namespace
