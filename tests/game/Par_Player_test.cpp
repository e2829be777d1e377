// The player's creation and its stat totals rebuild: the base values of the diver, the bonus
// names and their defaults, the meters, and every step's totals, maxima, inventory sizes and
// meter display values from the bought skills.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/Game_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using tsl::Value;

// The skill records' own fields in these tests: the player variable an action changes, and by
// how much a level.
inline constinit tsl::Variable t_stat{"stat"};
// Resolved together with t_stat in SetUp, before a record using either name is built.
inline constinit tsl::Variable t_amount{"amount"};

// A skill action that adds amount x level to the player's variable named by the record's stat.
script::RValue& AddAction(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                          script::RValue** p_args) {
  // Self is the skill record, because Buy binds the method to it; the player and the level arrive
  // as the two arguments.
  const Value record(p_self);
  const Value player = Value::Copy(*p_args[0]);
  const Value level = Value::Copy(*p_args[1]);
  const Value stat = record[t_stat];
  // The variable is found by the name held in the record, and its present value is read first, so
  // several skills on one stat add up: 0.25 at level 3 raises 0 to 0.75.
  f_variable_struct_set(player, stat, t_variable_struct_get(player, stat) + record[t_amount] * level);
  script::RValueInitUndefined(&r_result);
  return r_result;
}
// A skill action that sets the player's variable to amount x level.
script::RValue& SetAction(script::VVObjectBase* p_self, script::VVObjectBase*, script::RValue& r_result, int,
                          script::RValue** p_args) {
  const Value record(p_self);
  // Overwrites whatever earlier actions left, so the result depends on the order in which the
  // records run.
  f_variable_struct_set(Value::Copy(*p_args[0]), record[t_stat], record[t_amount] * Value::Copy(*p_args[1]));
  script::RValueInitUndefined(&r_result);
  return r_result;
}

// Additions come out the same in either order; only Set can show which of two actions ran last,
// which the priority cases rely on.
enum class Bonus { Add, Set };
// One record of the skill tree in short form. A level of 0 means the skill is in the tree but not
// bought, and the default priority lets most cases leave that field out.
struct Skill {
  Bonus kind;
  const char* stat;
  double amount;
  double level;
  double priority = 0;
};

// A test sets the globals, calls Buy if it needs skills, then MakePlayer, then BeginStep. Create
// gives the base values, and each begin step rebuilds the totals from the global skill list, so
// skills show in the totals only after a BeginStep.
class ParPlayerTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  ParPlayerTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    ASSERT_TRUE(tsl::ResolveNames({&t_stat, &t_amount}, {}).empty());
    // The sprites the player's Create measures (its bubble and the bubble's overlay) exist.
    while (AddSprite({}) < game::assets::s_player_bubble_overlay) {
    }
    LoadGame();
    StartGame();
    // The permanent increases count towards the oxygen maximum, so they are zeroed to leave the
    // base of 100 that most expectations start from.
    tsl::global[v_oxygen_jellyfish_permanent_increase] = 0;
    tsl::global[v_oxygen_resource_permanent_increase] = 0;
    // A test that never calls Buy therefore runs with no skills at all.
    tsl::global[v_all_skills] = tsl::NewArray();
  }
  // A new player instance, its Create run (the diver's values, then the parent's).
  void MakePlayer() {
    // Points m_player at the new instance; a second call in the same test does not remove the
    // earlier one here.
    m_player = Spawn(game::assets::o_turtle_player);
    // Create reads the game mode and the restart flag, so a test must set those globals before
    // calling MakePlayer.
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Create, 0));
  }
  void BeginStep() { ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 1)); }
  Value Player(const tsl::Variable& p_name) const { return tsl::Holder{m_player}[p_name]; }
  // For names known only at run time, such as those read out of the player's own bonus list.
  Value Player(const char* p_name) const { return t_variable_struct_get(Value(m_player->id), p_name); }
  void SetPlayer(const tsl::Variable& p_name, const Value& p_value) {
    tsl::Holder{m_player}[p_name] = p_value;
  }
  // The skill records of the tree, in order; a priority below 0 stands for an undefined one.
  static void Buy(const std::vector<Skill>& p_skills) {
    // Starts from an empty array, so a second Buy replaces the earlier skills instead of adding to
    // them.
    Value records = tsl::NewArray();
    for (const Skill& skill : p_skills) {
      Value record = tsl::NewStruct({{t_stat, skill.stat}, {t_amount, skill.amount}, {v_level, skill.level}});
      // Value() is undefined, which is how a record without a priority is made.
      record[v_priority] = skill.priority >= 0 ? Value(skill.priority) : Value();
      // Bound to the record itself, so the action finds its stat and amount through self; this is
      // why the record has to exist before its action.
      record[v_action] = tsl::Method(skill.kind == Bonus::Add ? AddAction : SetAction, record.Object());
      f_array_push(records, record);
    }
    tsl::global[v_all_skills] = records;
  }

  world::CInstance* m_player = nullptr;
};

TEST_F(ParPlayerTest, Create_GivesTheDiversBasesAndEveryOtherBonusZero) {
  MakePlayer();
  EXPECT_EQ(Player(v_all_bonuses_n).Real(), 86);
  EXPECT_EQ(Player(v_all_bonuses)[0].Text(), "bonus_player_invulnerable_time");
  // With the count, the first name and this last one at index 85, a bonus added to or dropped from
  // the list shows up here.
  EXPECT_EQ(Player(v_all_bonuses)[85].Text(), "bonus_plasma_lightning_range");
  EXPECT_EQ(Player(v_bonus_bubble_critical_damage).Real(), 1);
  for (int32_t i = 0; i < 86; ++i) {
    const std::string name = Player(v_all_bonuses)[i].Text();
    // The critical damage bonus is the one that starts at 1, checked above; every other name in
    // the list must exist on the player and be 0.
    if (name != "bonus_bubble_critical_damage") {
      EXPECT_EQ(Player(name.c_str()).Real(), 0) << name;
    }
  }
  EXPECT_EQ(Player(v_oxygen_start).Real(), 100);
  EXPECT_EQ(Player(v_bubbles_start).Real(), 36);
  EXPECT_EQ(Player(v_plasma_start).Real(), 30);
  // Create leaves oxygen at -1, not at the start value; the first begin step brings it up to the
  // maximum.
  EXPECT_EQ(Player(v_oxygen).Real(), -1);
  EXPECT_EQ(Player(v_type).Int64(), 0);
  // On the island the diver stands on land with its land mask.
  EXPECT_FALSE(bool(Player(v_is_underwater)));
  EXPECT_EQ(Player(v_state).Text(), "idle");
  EXPECT_EQ(Player(v_mask_index).Real(), game::assets::s_player_idle_ground);
  EXPECT_EQ(Player(v_sprites)[v_swim_front_water].Get().Real(), game::assets::s_player_swim_front_water);
}

TEST_F(ParPlayerTest, Create_InADiveSwimsWithTheWaterMask) {
  tsl::global[v_game_mode] = int64_t(1);
  tsl::global[v_level_was_restarted] = true;
  MakePlayer();
  EXPECT_TRUE(bool(Player(v_is_underwater)));
  EXPECT_EQ(Player(v_state).Text(), "swim");
  EXPECT_EQ(Player(v_mask_index).Real(), game::assets::s_player_swim_front_water);
  EXPECT_TRUE(bool(Player(v_starfish_travel_immediately)));
  EXPECT_EQ(Player(v_title_state).Text(), "") << "no title card after a restart";
}

TEST_F(ParPlayerTest, Create_TitleCardComesInOnlyAtTheStartOfAFreshDive) {
  struct Case {
    int64_t game_mode;
    bool restarted;
    const char* title_state;
  };
  // Only the first case is both a dive and not restarted; each of the others breaks one of the two
  // conditions.
  for (const Case& c : {Case{1, false, "in"}, Case{1, true, ""}, Case{0, false, ""}}) {
    // Packs both inputs into one number: 11 is a restarted dive, 10 a fresh one, 0 the island.
    SCOPED_TRACE(c.game_mode * 10 + c.restarted);
    tsl::global[v_game_mode] = c.game_mode;
    tsl::global[v_level_was_restarted] = c.restarted;
    tsl::global[v_ocean_biome] = 1;
    MakePlayer();
    EXPECT_EQ(Player(v_title_state).Text(), c.title_state);
    // The name and the delay are set in all three cases, even when the card's state stays empty.
    EXPECT_EQ(Player(v_title_name).Text(), Value(tsl::global[v_ocean_biomes][1][v_name]).Text());
    EXPECT_EQ(Player(v_delay_title).Real(), 120);
  }
}

TEST_F(ParPlayerTest, Create_GivesThePlayerAndTheStorageTheirRegisteredInventories) {
  MakePlayer();
  const Value inventory = Player(v_inventory);
  const Value storage = Player(v_submarine_inventory);
  EXPECT_EQ(Value(inventory[v_name]).Text(), "player_inventory");
  EXPECT_EQ(Value(inventory[v_slot_number]).Real(), 1);
  EXPECT_EQ(Value(inventory[v_slot_capacity]).Real(), 4);
  EXPECT_EQ(Value(storage[v_name]).Text(), "submarine_inventory");
  EXPECT_EQ(Value(storage[v_slot_number]).Real(), 4);
  EXPECT_EQ(Value(storage[v_bg_sprite]).Real(), game::assets::s_submarine_inventory_bg);
  EXPECT_EQ(Value(storage[v_slot_sprite]).Real(), game::assets::s_submarine_inventory_slot);
  EXPECT_FALSE(bool(Player(v_is_inventory_full)));
  EXPECT_TRUE(bool(Player(v_open_inventory_when_full)));
  // A catch survives the player: the next player instance gets the same inventory back.
  ASSERT_NE(inventory_add(inventory, 2, 0, 3), -1);
  // The inventory is registered under its name outside the player, so this second Create must find
  // the existing one, with its 3 jellyfish in the first slot, and not start an empty one.
  MakePlayer();
  EXPECT_EQ(Value(Player(v_inventory)[v_slots][0][v_jellyfish][v_quantity]).Real(), 3);
}

TEST_F(ParPlayerTest, Rebuild_SizesBothInventoriesFromTheSkills) {
  // Added to the bases of 1 and 4 slots, these give the 3 and 5 expected below.
  Buy({{Bonus::Add, "total_bonus_player_inventory_slot_number", 2, 1},
       {Bonus::Add, "total_bonus_submarine_inventory_slot_number", 1, 1}});
  MakePlayer();
  BeginStep();
  const Value inventory = Player(v_inventory);
  const Value storage = Player(v_submarine_inventory);
  EXPECT_EQ(Value(inventory[v_slot_number]).Real(), 3);
  // The slot array has to be resized along with the number; a number of 3 over an array of 1 would
  // send later reads past its end.
  EXPECT_EQ(f_array_length(inventory[v_slots]).Real(), 3) << "the slots grow with the number";
  EXPECT_EQ(Value(inventory[v_slot_capacity]).Real(), 4);
  EXPECT_EQ(Value(storage[v_slot_number]).Real(), 5);
  EXPECT_EQ(f_array_length(storage[v_slots]).Real(), 5);
}

TEST_F(ParPlayerTest, Rebuild_WithNothingBoughtGivesTheBasesAndFillsTheMeters) {
  // Both increases are added to the base: 100 + 7 + 3 gives the maximum of 110.
  tsl::global[v_oxygen_jellyfish_permanent_increase] = 7;
  tsl::global[v_oxygen_resource_permanent_increase] = 3;
  Buy({{Bonus::Add, "total_bonus_bubble_damage", 5, 0}});  // not bought: level 0
  MakePlayer();
  BeginStep();
  EXPECT_EQ(Player(v_oxygen_max).Real(), 110);
  EXPECT_EQ(Player(v_oxygen).Real(), 110);
  EXPECT_EQ(Player(v_bubbles_max).Real(), 36);
  EXPECT_EQ(Player(v_bubbles).Real(), 36);
  EXPECT_EQ(Player(v_plasma_max).Real(), 30);
  EXPECT_EQ(Player(v_total_timer_invulnerable).Real(), 60);
  EXPECT_EQ(Player(v_total_bonus_bubble_damage).Real(), 0);
  EXPECT_EQ(Player("total_bonus_bubble_critical_damage").Real(), 1);
  EXPECT_EQ(Player(v_total_bonus_bubble_ammo).Real(), 12);
  EXPECT_EQ(Player(v_total_bonus_plasma_ammo).Real(), 30);
  EXPECT_DOUBLE_EQ(Player(v_total_bonus_player_jellyfish_kept).Real(), 0.9);
  EXPECT_EQ(Player(v_inventory_slot_number).Real(), 1);
  EXPECT_EQ(Player(v_inventory_slot_capacity).Real(), 4);
  EXPECT_EQ(Player(v_submarine_inventory_slot_number).Real(), 4);
  EXPECT_EQ(Player(v_submarine_inventory_slot_capacity).Real(), 4);
  // Even a single slot is laid out 2 wide, so 2 is the least width here.
  EXPECT_EQ(Player(v_inventory_hsize).Real(), 2);
  EXPECT_EQ(Player(v_multbubble_number).Real(), 2);
  EXPECT_TRUE(bool(Player(v_mult_reload)));
  EXPECT_EQ(Player(v_jellyfish_transmutation_type).Int64(), 1);
  // The first rebuild: the loss trails jump to the full meters, the trailing values climb.
  EXPECT_EQ(Player(v_oxygen_white).Real(), 110);
  // Only "below 36" is checked, since the climb takes several steps; the meter test further on
  // waits until it has arrived.
  EXPECT_LT(Player(v_bubbles_real).Real(), 36);
}

// One case: the skills bought, the player variable read after two rebuilds, its value.
struct TotalCase {
  const char* name;
  std::vector<Skill> skills;
  // A pointer, so that one table can name a different player variable for each case.
  const tsl::Variable* read;
  double expected;
};

// Each case gets fresh skills and a new player, so no total carries over from the case before.
TEST_F(ParPlayerTest, Rebuild_TotalsFollowTheBoughtSkills) {
  // Some of the sums: 100 x (1 + 2 x 0.25) is 150; 101 x 1.5 is 151.5 and floors to 151; 0.02 for
  // each 100 of 500 oxygen is 0.1. Slots ending in a half round to the even number, so 1 + 1.5
  // gives 2 and 1 + 2.5 gives 4. The widths fit the whole part of the square root, at least 2: 8
  // slots give 2, 9 and 15 give 3, 16 gives 4.
  const std::vector<TotalCase> cases = {
      {"a bonus adds per level",
       {{Bonus::Add, "total_bonus_bubble_damage", 0.25, 3}},
       &v_total_bonus_bubble_damage,
       0.75},
      {"a level of 0 does nothing",
       {{Bonus::Add, "total_bonus_bubble_damage", 0.25, 0}},
       &v_total_bonus_bubble_damage,
       0},
      {"an oxygen tank raises the maximum once", {{Bonus::Add, "base_oxygen", 50, 1}}, &v_oxygen_max, 150},
      {"a maximum bonus multiplies",
       {{Bonus::Add, "total_bonus_player_oxygen_max", 0.25, 2}},
       &v_oxygen_max,
       150},
      // 120 x (1 + 0.3 + 0.75) is 246, but the fractions sum to a hair under 1.05 in binary.
      {"a whole maximum is not floored one short",
       {{Bonus::Add, "base_oxygen", 20, 1},
        {Bonus::Add, "total_bonus_player_oxygen_max", 0.1, 3},
        {Bonus::Add, "total_bonus_player_oxygen_max", 0.75, 1}},
       &v_oxygen_max,
       246},
      {"a maximum between whole numbers floors",
       {{Bonus::Add, "base_oxygen", 1, 1}, {Bonus::Add, "total_bonus_player_oxygen_max", 0.5, 1}},
       &v_oxygen_max,
       151},
      {"bubble and plasma tanks",
       {{Bonus::Add, "total_bonus_player_bubbles_max", 0.5, 1}},
       &v_bubbles_max,
       54},
      {"oxygen capacity gives bubble damage",
       {{Bonus::Add, "base_oxygen", 400, 1},
        {Bonus::Add, "total_bonus_player_oxygen_bubble_damage", 0.02, 1}},
       &v_total_bonus_bubble_damage,
       0.1},
      {"invulnerability grows",
       {{Bonus::Add, "total_bonus_player_invulnerable_time", 0.5, 1}},
       &v_total_timer_invulnerable,
       90},
      {"2.5 slots round to 2",
       {{Bonus::Add, "total_bonus_player_inventory_slot_number", 1.5, 1}},
       &v_inventory_slot_number,
       2},
      {"3.5 slots round to 4",
       {{Bonus::Add, "total_bonus_player_inventory_slot_number", 2.5, 1}},
       &v_inventory_slot_number,
       4},
      {"8 slots are 2 wide",
       {{Bonus::Add, "total_bonus_player_inventory_slot_number", 7, 1}},
       &v_inventory_hsize,
       2},
      {"9 slots are 3 wide",
       {{Bonus::Add, "total_bonus_player_inventory_slot_number", 8, 1}},
       &v_inventory_hsize,
       3},
      {"15 slots are 3 wide",
       {{Bonus::Add, "total_bonus_player_inventory_slot_number", 14, 1}},
       &v_inventory_hsize,
       3},
      {"16 slots are 4 wide",
       {{Bonus::Add, "total_bonus_player_inventory_slot_number", 15, 1}},
       &v_inventory_hsize,
       4},
      {"slot capacity is global",
       {{Bonus::Add, "total_bonus_submarine_inventory_slot_number", 2, 1}},
       &v_submarine_inventory_slot_number,
       6},
      {"an own bonus of a fixed base has no effect", {}, &v_total_bonus_bubble_ammo, 12},
      {"of two setters the later decides",
       {{Bonus::Set, "total_bonus_bubble_execute_threshold", 0.1, 1},
        {Bonus::Set, "total_bonus_bubble_execute_threshold", 0.3, 1}},
       &v_total_bonus_bubble_execute_threshold,
       0.3},
      {"priority 1 runs after every priority 0",
       {{Bonus::Set, "total_bonus_bubble_execute_threshold", 0.7, 1, 1},
        {Bonus::Set, "total_bonus_bubble_execute_threshold", 0.3, 1}},
       &v_total_bonus_bubble_execute_threshold,
       0.7},
      {"a record without a priority is left out",
       {{Bonus::Add, "total_bonus_bubble_damage", 1, 1, -1}, {Bonus::Add, "total_bonus_bubble_damage", 2, 1}},
       &v_total_bonus_bubble_damage,
       2},
  };
  for (const TotalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Buy(c.skills);
    MakePlayer();
    // Written after Create, which sets every own bonus itself. It applies to all the cases, but
    // matters to the bubble ammo one, whose total must stay 12 and not become 17.
    f_variable_struct_set(Value(m_player->id), "bonus_bubble_ammo", 5);
    BeginStep();
    // The second rebuild shows that totals start again from the bases: a tank of 50 must still
    // give 150, not 200, and 0.25 at level 3 must stay 0.75, not 1.5.
    BeginStep();
    EXPECT_NEAR(Player(*c.read).Real(), c.expected, 1e-9);
  }
}

TEST_F(ParPlayerTest, Rebuild_ClampsTheMetersAndMovesTheDisplays) {
  // A dive, because on the island every step refills the oxygen and the checks of 70 and 0 below
  // could not hold.
  tsl::global[v_game_mode] = int64_t(1);
  MakePlayer();
  BeginStep();
  // Long enough for the trailing value to finish its climb; the exact comparison after it requires
  // the climb to land on 36, not just come near it.
  for (int i = 0; i < 40; ++i) BeginStep();
  EXPECT_EQ(Player(v_bubbles_real).Real(), 36);
  // A loss: the trailing value falls at once, the loss trail holds for its countdown of 3 steps.
  SetPlayer(v_bubbles, 20);
  // The countdown is set by hand, as the test lowers the meter directly.
  SetPlayer(v_delay_bubbles_white, 3);
  for (int i = 0; i < 3; ++i) {
    BeginStep();
    EXPECT_EQ(Player(v_bubbles_real).Real(), 20);
    EXPECT_EQ(Player(v_bubbles_white).Real(), 36) << "step " << i;
  }
  BeginStep();
  // On the fourth step the trail covers 15% of the gap: 36 - 16 x 0.15 is 33.6.
  EXPECT_DOUBLE_EQ(Player(v_bubbles_white).Real(), 36 + (20 - 36) * 0.15);
  // A meter above a lower maximum is clamped in the same step; oxygen is kept in a dive.
  SetPlayer(v_oxygen, 70);
  SetPlayer(v_plasma, 500);
  BeginStep();
  EXPECT_EQ(Player(v_plasma).Real(), 30);
  EXPECT_EQ(Player(v_oxygen).Real(), 70);
  // The lower end of the clamp: a meter below zero comes back as 0 in the same step.
  SetPlayer(v_oxygen, -20);
  BeginStep();
  EXPECT_EQ(Player(v_oxygen).Real(), 0);
  // Paused, nothing moves, countdowns included.
  SetPlayer(v_delay_oxygen_real, 5);
  tsl::global[v_pause] = true;
  SetPlayer(v_bubbles, 10);
  BeginStep();
  // The meter itself was set to 10, so a running step would have pulled this value down from 20.
  EXPECT_EQ(Player(v_bubbles_real).Real(), 20);
  EXPECT_EQ(Player(v_delay_oxygen_real).Real(), 5);
}

TEST_F(ParPlayerTest, Rebuild_RefillsOxygenOnTheIsland) {
  MakePlayer();
  BeginStep();
  SetPlayer(v_oxygen, 12);
  BeginStep();
  // The same low meter that a dive would keep is filled to the maximum in one step here, because
  // the default mode is the island.
  EXPECT_EQ(Player(v_oxygen).Real(), 100);
  // Out of the water the loss trail stands at the maximum.
  EXPECT_EQ(Player(v_oxygen_white).Real(), 100);
}

TEST_F(ParPlayerTest, ToolHolders_NameBothGunsAndOnlyTheBubbleGunIsAvailable) {
  MakePlayer();
  const Value tools = Player(v_tools);
  EXPECT_EQ(Player(v_tools_n).Real(), 2);
  EXPECT_EQ(tools[0][v_object_index].Get().Real(), game::assets::o_bubble_gun);
  EXPECT_EQ(tools[1][v_object_index].Get().Real(), game::assets::o_plasma_gun);
  // The bubble gun holds the number -1 where the plasma gun holds a method, so a caller has to
  // tell the two apart before calling it.
  EXPECT_EQ(tools[0][v_get_available].Get().Real(), -1);
  EXPECT_TRUE(bool(tools[0][v_is_available]));
  EXPECT_FALSE(bool(tools[1][v_is_available]));
  EXPECT_EQ(tools[1][v_ammo_amount_saved].Get().Real(), -1);
  EXPECT_FALSE(bool(tools[1][v_get_available]()));
  tsl::global[v_is_plasma_tool_available] = true;
  // The same holder answers differently once the global changes, so the method reads the global on
  // each call, unlike the flag stored beside it at creation.
  EXPECT_TRUE(bool(tools[1][v_get_available]()));
  EXPECT_TRUE(bool(Player(v_create_tools)));
  EXPECT_EQ(Player(v_current_tool).Real(), noone);
}

TEST_F(ParPlayerTest, SwitchTool_SelectsTheHoldersToolAndDeselectsTheLastOne) {
  MakePlayer();
  SetPlayer(v_aim_dir, 135);
  const Value tools = Player(v_tools);
  world::CInstance* bubble_gun = Spawn(game::assets::o_bubble_gun);
  world::CInstance* plasma_gun = Spawn(game::assets::o_plasma_gun);
  // The holders are tied to their guns by instance id; the test does this by hand, as it spawns
  // the guns itself.
  tools[0][v_inst_index] = Value(double(bubble_gun->id));
  tools[1][v_inst_index] = Value(double(plasma_gun->id));
  // A delay other than 0, so that the reset by the switch can be seen.
  tsl::Holder{bubble_gun}[v_delay_fire_rate] = 9;
  // The first switch finds no current tool.
  Player(v_switch_tool)(tools[0]);
  EXPECT_EQ(Player(v_current_tool).Real(), bubble_gun->id);
  EXPECT_TRUE(bool(tsl::Holder{bubble_gun}[v_is_selected]));
  EXPECT_EQ(Value(tsl::Holder{bubble_gun}[v_delay_fire_rate]).Real(), 0);
  // The gun takes over the player's aim of 135 at once, so it does not appear pointing in an old
  // direction.
  EXPECT_EQ(Value(tsl::Holder{bubble_gun}[v_dir]).Real(), 135);
  EXPECT_DOUBLE_EQ(Value(tsl::Holder{bubble_gun}[v_lerp_in]).Real(), 0.4);
  EXPECT_EQ(Value(tsl::Holder{bubble_gun}[v_invisible_frames]).Real(), 1);
  EXPECT_EQ(tools[0][v_selected_effect].Get().Real(), 1);
  Player(v_switch_tool)(tools[1]);
  EXPECT_FALSE(bool(tsl::Holder{bubble_gun}[v_is_selected]));
  EXPECT_TRUE(bool(tsl::Holder{plasma_gun}[v_is_selected]));
  // Switching to the current tool leaves it selected, its appear animation restarted.
  tsl::Holder{plasma_gun}[v_lerp_in] = 1;
  // The last tool and the new one are the same instance here, so deselecting must not undo the
  // selection; the 1 written before makes the restart at 0.4 visible.
  Player(v_switch_tool)(tools[1]);
  EXPECT_TRUE(bool(tsl::Holder{plasma_gun}[v_is_selected]));
  EXPECT_DOUBLE_EQ(Value(tsl::Holder{plasma_gun}[v_lerp_in]).Real(), 0.4);
}

}  // namespace
