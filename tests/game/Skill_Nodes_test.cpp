// The skill-node catalogue: every node object's Create makes the struct of its row (prices,
// currency, bonus, levels); the rows form one tree; buying a node's first level changes the stat
// its kind names by its bonus through the player's rebuild; whole families reach the totals the
// game's balance gives; the descriptions write their styles; and bought nodes change what the
// tools do.

#include "game/objects/skills/Skill_Nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/game/Game_Fixture.h"
#include "tests/game/Skill_Rows.h"
#include "tests/game/Tools_Fixture.h"
#include "tests/world/Collision_Fixture.h"

namespace {

using namespace game::testing_support;
using game::skills::Kind;
using game::skills::Node;
using tsl::Value;
namespace assets = game::assets;

// The largest price the catalogue test expects as a plain real. The comparison with it is strict,
// so a price of exactly 2147483647 must not be an Int64 value, while 2147483648 must be one.
constexpr double kLargestRealPrice = 2147483647;

std::vector<const Node*> Rows() {
  return SkillRows();
}

// Holds one player and the node structs. A test calls MakeNodes once, then repeats three steps:
// Buy or BuyAll replaces the list in the global all_skills, Rebuild runs the player's event that
// reads it, and Stat or Describe looks at the outcome. Reading before Rebuild shows the totals of
// the previous list.
class SkillNodesTest : public GameTestOn<world::testing_support::CollisionTest> {
 protected:
  // Set in the constructor because GoogleTest runs it before SetUp, so the flag is already in
  // place when the base fixture's SetUp starts.
  SkillNodesTest() { m_runner_variables = true; }
  void SetUp() override {
    GameTestOn::SetUp();
    // The player bubble overlay and the skill mask are reached by sprite index, so empty sprites
    // are added until the returned index is at least the larger of the two. The loop needs no
    // body, since the call in its condition does the work.
    while (AddSprite({}) < std::max(assets::s_player_bubble_overlay, assets::s_skill_mask)) {
    }
    // The globals below are written after the game has started and before the player's Create
    // event runs, so the player begins with no permanent oxygen gains and with an empty list of
    // bought nodes.
    LoadGame();
    StartGame();
    tsl::global[v_oxygen_jellyfish_permanent_increase] = 0;
    tsl::global[v_oxygen_resource_permanent_increase] = 0;
    tsl::global[v_all_skills] = tsl::NewArray();
    // The Create event is run explicitly on the spawned player. If it fails, the fatal assertion
    // ends SetUp and GoogleTest skips the test body, so no test works on a half-made player.
    m_player = Spawn(assets::o_turtle_player);
    ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Create, 0));
  }
  // Every node of the catalogue made, each its own Create run; their structs by name.
  void MakeNodes() {
    // Each node goes to its own column and row times 64, so a node at column 2, row 1 is created
    // at (128, 64). Its struct is then fetched from the new instance and kept under the row's
    // name, which is the key that Buy, BuyAll and Describe look up.
    for (const Node* node : Rows()) {
      const Value id = f_instance_create_depth(node->col * 64, node->row * 64, 0, ObjectIndex(node->name));
      m_skills[node->name] = tsl::Holder{world::FindInstanceById(id.Int())}[v_skill];
    }
  }
  // The bought levels of the tree: only these structs, at these levels.
  void Buy(const std::vector<std::pair<const char*, double>>& p_levels) {
    // A fresh array is filled and put into the global only at the end, so each call replaces the
    // earlier purchases instead of adding to them. A struct that is left out drops off the list
    // but keeps the level last written to it. An entry of level 0 is still listed.
    Value skills = tsl::NewArray();
    for (const auto& [name, level] : p_levels) {
      // The level is written into the same struct that the node instance owns, and that struct is
      // then listed. The lookup with at throws for a name that MakeNodes has not stored, so
      // MakeNodes has to come first.
      m_skills.at(name)[v_level] = level;
      f_array_push(skills, m_skills.at(name));
    }
    tsl::global[v_all_skills] = skills;
  }
  // Every level of the named nodes bought.
  void BuyAll(const std::vector<const char*>& p_names) {
    // The level count is read from each struct's level_max, not written in the tests, so a row
    // that gains a price is bought to its new end without a change here. The expected totals would
    // then have to follow.
    std::vector<std::pair<const char*, double>> levels;
    for (const char* name : p_names) levels.emplace_back(name, Value(m_skills.at(name)[v_level_max]).Real());
    Buy(levels);
  }
  // Runs Step event number 1 on the player, which recomputes the totals from the listed nodes; the
  // gun tests below use number 2, the End Step. The assertion is fatal only to this helper: on
  // failure it returns, and the calling test goes on with old totals and a recorded failure.
  void Rebuild() { ASSERT_TRUE(world::PerformEventSafe(m_player, m_player, world::EventKind::Step, 1)); }
  // Script functions take an instance by its id, held as a real, so this converts the pointer that
  // the fixture keeps.
  Value Player() const { return Value(double(m_player->id)); }
  static int32_t Count(int32_t p_object) { return f_instance_number(p_object).Int(); }
  // p_n counts from zero among the living instances of the object. The caller asserts the count
  // first, so that the lookup has an instance to return.
  static world::CInstance* Find(int32_t p_object, int32_t p_n) {
    return world::FindInstanceById(f_instance_find(p_object, p_n).Int());
  }
  // Reads the variable from the player instance at the moment of the call. The returned Value is a
  // snapshot: a test that compares two states reads once after each Rebuild.
  Value Stat(const tsl::Variable& p_name) const { return tsl::Holder{m_player}[p_name]; }
  // Calls the struct's own text method with the player and a mode. Mode -1 gives what one level
  // adds, 0 the current total and 1 the total after one more level: with nothing bought,
  // o_skill_bubble_capacity_01 answers 6, 12 and 18.
  Value Describe(const char* p_name, const Value& p_mode) {
    return m_skills.at(p_name)[v_get_variables_information](Player(), p_mode);
  }
  // The node's text in mode p_mode as JSON, or "undefined" when it describes nothing.
  std::string Described(const char* p_name, const Value& p_mode) {
    // A text comes back with its JSON quotes, so a node that answers with an empty text gives two
    // quote characters. The bare word undefined has no quotes and therefore can't be mistaken for
    // a text with the same letters.
    const Value text = Describe(p_name, p_mode);
    return text.IsUndefined() ? std::string("undefined") : Json(text);
  }
  using Levels = std::vector<std::pair<const char*, double>>;
  // A node's text in one mode with only the given levels bought.
  struct DescribedCase {
    // The complete purchase for this case, not an addition to the one before; an empty list means
    // that nothing is bought.
    Levels bought;
    const char* node;
    // A Value and not a number, because some cases pass a text as the mode to see how the node
    // answers a mode that isn't numeric.
    Value mode;
    const char* text;  // a JSON text, or undefined
  };
  // Runs the cases in order, each with its own purchase and rebuild, so totals don't carry over
  // from one case to the next. A mismatch is recorded and the remaining cases still run; the
  // message carries the node and the mode because the expected text alone wouldn't identify the
  // case.
  void ExpectDescriptions(std::initializer_list<DescribedCase> p_cases) {
    for (const DescribedCase& c : p_cases) {
      Buy(c.bought);
      Rebuild();
      EXPECT_EQ(Described(c.node, c.mode), c.text) << c.node << " " << Json(c.mode);
    }
  }

  // Points at the instance that SetUp spawned. The fixture doesn't delete it.
  world::CInstance* m_player = nullptr;
  // Filled by MakeNodes and empty until then. The values refer to the nodes' own structs, so what
  // a rebuild writes into a struct can be read back through this map.
  std::map<std::string, Value> m_skills;
};

// Compares each row of the catalogue, field by field, with the struct that its object's Create
// event built. The row's name is traced, so a failure tells which node it belongs to.
TEST_F(SkillNodesTest, EveryRowMakesItsNodeObjectsStruct) {
  MakeNodes();
  for (const Node* node : Rows()) {
    SCOPED_TRACE(node->name);
    const int32_t object = ObjectIndex(node->name);
    // Fatal, because the next line uses the index: a negative one cast to size_t would read far
    // outside the object table.
    ASSERT_GE(object, 0) << "the manifest has the node object";
    EXPECT_EQ(assets::Objects()[size_t(object)].parent, assets::par_skill);
    const Value skill = m_skills.at(node->name);
    EXPECT_EQ(Value(skill[v_name]).Text(), node->name);
    // The kind is checked apart from the number. A type or currency held as a real of equal value
    // would fail here even if the comparison of the numbers passed.
    EXPECT_TRUE(script::IsKind(Value(skill[v_type]), script::ValueKind::Int64));
    EXPECT_EQ(Value(skill[v_type]).Int64(), node->type);
    EXPECT_TRUE(script::IsKind(Value(skill[v_currency]), script::ValueKind::Int64));
    EXPECT_EQ(Value(skill[v_currency]).Int64(), node->currency);
    // A row without hooks has no priority of its own, and its struct must then hold 0.
    EXPECT_EQ(Value(skill[v_priority]).Real(), node->hooks ? node->hooks->priority : 0);
    // There is one price for each level, so the highest level equals the number of prices. BuyAll
    // relies on this member.
    EXPECT_EQ(Value(skill[v_level_max]).Real(), node->prices.count);
    const Value prices = skill[v_prices];
    // Fatal, so that the loop below, which runs over the struct's prices, can't index past the
    // prices of the row.
    ASSERT_EQ(prices.Length(), node->prices.count);
    for (int32_t i = 0; i < prices.Length(); ++i) {
      const double price = node->prices.each[size_t(i)];
      EXPECT_EQ(Value(prices[i]).Real(), price) << i;
      // Both directions are checked: a price above the limit has to be an Int64 value, and a price
      // at or below it must not be.
      EXPECT_EQ(script::IsKind(Value(prices[i]), script::ValueKind::Int64), price > kLargestRealPrice) << i;
    }
    // A row without a bonus must leave the member out of the struct altogether; a member holding 0
    // would fail. The value is compared only when the row has one.
    EXPECT_EQ(bool(f_variable_struct_exists(skill, "bonus"_s)), node->bonus.has_value());
    if (node->bonus) {
      EXPECT_EQ(Value(skill[v_bonus]).Real(), *node->bonus);
    }
    // An accumulating node keeps its own running contribution, which has to start at 0 before the
    // first rebuild.
    if (node->kind == Kind::Accumulate) {
      EXPECT_EQ(Value(skill[v_total_bonus]).Real(), 0);
    }
    // The row names the member that holds its range by a pointer to the variable, so one check
    // serves nodes whose range members have different names.
    if (node->range) {
      EXPECT_EQ(Value(skill[*node->range->member]).Real(), node->range->size);
    }
  }
}

// Checks the rows alone, without making any node: names and places must be unique, exactly one row
// may lack a parent, and each other row must lead up to it.
TEST_F(SkillNodesTest, TheRowsFormOneTreeOfDistinctPlaces) {
  std::map<std::string, const Node*> by_name;
  std::set<std::pair<int, int>> places;
  int roots = 0;
  for (const Node* node : Rows()) {
    // emplace reports false when the key is already there, so a name or a place used twice fails
    // at its second row, and the message names that row.
    EXPECT_TRUE(by_name.emplace(node->name, node).second) << node->name << " is listed once";
    EXPECT_TRUE(places.emplace(node->col, node->row).second) << node->name << " has a place of its own";
    // Rows with a parent are finished here. What follows applies to the root alone, and the
    // counter shows afterwards that there was just one.
    if (node->parent) continue;
    ++roots;
    // A new game has no coins: the root, the first node it can buy, must cost nothing.
    EXPECT_STREQ(node->name, "o_skill_submarine");
    // The root is bought with currency 0 and has a single level whose price is 0.
    EXPECT_EQ(node->currency, 0);
    EXPECT_EQ(node->prices.count, 1);
    EXPECT_EQ(node->prices.each[0], 0);
    EXPECT_EQ(node->col, 0) << "the layout's origin";
    EXPECT_EQ(node->row, 0) << "the layout's origin";
  }
  EXPECT_EQ(roots, 1);
  // A second pass over the rows, since a child may be listed before its parent and by_name is
  // complete only after the first pass.
  for (const Node* node : Rows()) {
    // Walking up from every node ends at the root, without a cycle.
    const Node* at = node;
    // The step limit turns a cycle into a failure instead of an endless loop. With three rows an
    // honest path climbs at most two steps; a cycle is cut off after four, with a parent still
    // set, and the check after the loop reports it.
    for (size_t steps = 0; at->parent && steps <= by_name.size(); ++steps) {
      // Asserted before the lookup, so a misspelt parent fails with both names in the message
      // instead of an exception from at.
      ASSERT_TRUE(by_name.count(at->parent)) << node->name << " needs " << at->parent;
      at = by_name.at(at->parent);
    }
    EXPECT_EQ(at->parent, nullptr) << node->name << " reaches the root";
  }
}

// Buys each node alone, first at level 0 and then at level 1, and passes the stat before and after
// to ExpectFirstLevelEffect, which judges the change by the row's kind.
TEST_F(SkillNodesTest, TheFirstLevelOfEveryNodeChangesItsStatByItsBonus) {
  MakeNodes();
  for (const Node* node : Rows()) {
    SCOPED_TRACE(node->name);
    // These two kinds have no single stat to compare; the tests further down look at such nodes
    // one by one.
    if (node->kind == Kind::OwnAction || node->kind == Kind::Nothing) continue;
    // Reads the stat that belongs to this row anew on each call, so the same lambda serves before
    // and after the rebuilds.
    const auto read = [&] { return SkillStat(*node, Player()); };
    // The baseline has the node on the list at level 0 and not missing from it, so the two
    // measurements differ in the level alone.
    Buy({{node->name, 0}});
    Rebuild();
    const Value before = read();
    Buy({{node->name, 1}});
    Rebuild();
    const Value after = read();
    // A further rebuild with the same purchase must change nothing. With
    // o_skill_bubble_capacity_01 the total goes from 12 to 18 and has to stay there; a bonus added
    // on top of the last total would give 24.
    Rebuild();
    EXPECT_EQ(Json(read()), Json(after)) << "the next rebuild gives the same value";
    ExpectFirstLevelEffect(*node, before, after);
  }
}

// Buys whole groups of nodes at their highest levels and compares the player's stat with the
// balance's total, so that a wrong price count, bonus or base value in any of the listed rows
// shows up.
TEST_F(SkillNodesTest, WholeFamiliesReachTheirTotals) {
  MakeNodes();
  const struct {
    std::vector<const char*> nodes;
    // A reference to the variable's name, not to a value: the stat is looked up on the player
    // after the rebuilds.
    const tsl::Variable& stat;
    // The total includes the base from which the rebuild starts; where a sum is written out, the
    // base comes first, as in 12 + 39 for the bubble ammo. A total can also fall: the share of
    // jellyfish kept starts at 0.9, and one level each of 0.2 and 0.25 leaves 0.45.
    double total;
  } cases[] = {
      {{"o_skill_bubble_capacity_01", "o_skill_bubble_capacity_02", "o_skill_bubble_capacity_03",
        "o_skill_bubble_capacity_04"},
       v_total_bonus_bubble_ammo,
       12 + 39},
      {{"o_skill_bubble_tank_01", "o_skill_bubble_tank_02", "o_skill_bubble_tank_03",
        "o_skill_bubble_tank_10"},
       v_bubbles_max,
       36 + 780},
      {{"o_skill_bubble_damage_01", "o_skill_bubble_damage_02", "o_skill_bubble_damage_03",
        "o_skill_bubble_damage_04", "o_skill_bubble_damage_05", "o_skill_bubble_damage_06",
        "o_skill_bubble_damage_07", "o_skill_bubble_damage_08", "o_skill_bubble_damage_10"},
       v_total_bonus_bubble_damage,
       12623.49},
      {{"o_skill_bubble_critical_chance_01", "o_skill_bubble_critical_chance_02",
        "o_skill_bubble_critical_chance_10"},
       v_total_bonus_bubble_critical_chance,
       100},
      {{"o_skill_bubble_critical_damage_01", "o_skill_bubble_critical_damage_02",
        "o_skill_bubble_critical_damage_03"},
       v_total_bonus_bubble_critical_damage,
       1 + 27},
      {{"o_skill_bubble_firerate_01", "o_skill_bubble_firerate_02", "o_skill_bubble_firerate_03"},
       v_total_bonus_bubble_fire_rate,
       2.5},
      {{"o_skill_bubble_reload_01", "o_skill_bubble_reload_02", "o_skill_bubble_ultra_reload"},
       v_total_bonus_bubble_reload_speed,
       12},
      {{"o_skill_bubble_speed_01", "o_skill_bubble_speed_02"}, v_total_bonus_bubble_projectile_speed, 2},
      {{"o_skill_bubble_size_01", "o_skill_bubble_size_02", "o_skill_bubble_size_10"},
       v_total_bonus_bubble_projectile_size,
       2.5},
      {{"o_skill_bubble_duration_01"}, v_total_bonus_bubble_life_time, 1},
      {{"o_skill_bubble_doppel_01", "o_skill_bubble_doppel_02", "o_skill_bubble_doppel_03"},
       v_total_bonus_doppel_bubble_chance,
       150},
      {{"o_skill_bubble_penetration_01", "o_skill_bubble_penetration_02"},
       v_total_bonus_bubble_penetration,
       3.5},
      {{"o_skill_chain_bubble"}, v_total_bonus_chain_bubble_chance, 20},
      {{"o_skill_chain_bubble_number"}, v_multbubble_number, 2 + 1},
      {{"o_skill_friendly_bubble_damage_01", "o_skill_friendly_bubble_damage_02",
        "o_skill_friendly_bubble_damage_10"},
       v_total_bonus_friendly_bubble_damage,
       140},
      {{"o_skill_plasma_capacity_01", "o_skill_plasma_capacity_02", "o_skill_plasma_capacity_03",
        "o_skill_plasma_capacity_04"},
       v_total_bonus_plasma_ammo,
       30 + 80},
      {{"o_skill_plasma_damage_01", "o_skill_plasma_damage_02", "o_skill_plasma_damage_03",
        "o_skill_plasma_damage_04", "o_skill_plasma_damage_05", "o_skill_plasma_damage_06",
        "o_skill_plasma_damage_07", "o_skill_plasma_damage_08", "o_skill_plasma_damage_10"},
       v_total_bonus_plasma_damage,
       15021.49},
      {{"o_skill_plasma_chain_damage_01", "o_skill_plasma_chain_damage_02", "o_skill_plasma_chain_damage_03",
        "o_skill_plasma_chain_damage_04"},
       v_total_bonus_plasma_chain_damage,
       430},
      {{"o_skill_plasma_chain_number_01", "o_skill_plasma_chain_number_02", "o_skill_plasma_chain_number_03"},
       v_total_bonus_plasma_chain_number,
       6},
      {{"o_skill_plasma_explosion_damage_01", "o_skill_plasma_explosion_damage_02"},
       v_total_bonus_plasma_explosion_damage,
       400},
      {{"o_skill_bubble_first_strike_01", "o_skill_bubble_first_strike_02"},
       v_total_bonus_bubble_first_strike,
       10},
      {{"o_skill_bubble_smite", "o_skill_bubble_smite_02"}, v_total_bonus_bubble_smite, 5},
      {{"o_skill_bubble_smite_threshold"}, v_bubble_smite_threshold, 0.75},
      {{"o_skill_friendly_bubble_chance_01", "o_skill_friendly_bubble_chance_02"},
       v_total_bonus_friendly_bubble_chance,
       24},
      {{"o_skill_bubble_execute_01", "o_skill_bubble_execute_02"},
       v_total_bonus_bubble_execute_threshold,
       0.25},
      {{"o_skill_plasma_charge_01", "o_skill_plasma_charge_02"}, v_total_bonus_plasma_start_speed, 3},
      {{"o_skill_plasma_explosion_chance_01", "o_skill_plasma_explosion_chance_02"},
       v_total_bonus_plasma_explosion_chance,
       80},
      {{"o_skill_jellyfish_value_01", "o_skill_jellyfish_value_02", "o_skill_jellyfish_value_03",
        "o_skill_jellyfish_value_04", "o_skill_jellyfish_value_rare_01", "o_skill_jellyfish_value_rare_02",
        "o_skill_jellyfish_value_rare_03", "o_skill_jellyfish_value_rare_04"},
       v_total_bonus_jellyfish_value,
       250},
      {{"o_skill_jellyfish_insurance_01", "o_skill_jellyfish_insurance_02"},
       v_total_bonus_player_jellyfish_kept,
       0.45},
      {{"o_skill_jellyfish_insurance_01", "o_skill_jellyfish_insurance_02", "o_skill_jellyfish_insurance_03"},
       v_total_bonus_player_jellyfish_kept,
       0.15},
      {{"o_skill_biovalue_amount_01", "o_skill_biovalue_amount_02", "o_skill_biovalue_amount_10"},
       v_total_bonus_jellyfish_multiply_amount,
       15},
      {{"o_skill_entity_arrival_01", "o_skill_entity_spawn_10"}, v_total_bonus_entity_arrival_speed, 10},
      {{"o_skill_scrap_increase"}, v_total_bonus_player_scrap_frequency, 2},
      {{"o_skill_obsidian_increase"}, v_total_bonus_player_obsidian_frequency, 2},
      {{"o_skill_scrap_value", "o_skill_scrap_value_rare"}, v_total_bonus_player_scrap_amount, 5.5},
      {{"o_skill_crystal_value", "o_skill_crystal_value_rare"}, v_total_bonus_player_crystal_amount, 10},
      {{"o_skill_mushroom_value", "o_skill_mushroom_value_rare"}, v_total_bonus_player_mushroom_amount, 5.5},
      {{"o_skill_obsidian_value", "o_skill_obsidian_value_rare"}, v_total_bonus_player_obsidian_amount, 8},
      {{"o_skill_store_speed_01", "o_skill_store_speed_02", "o_skill_store_speed_03",
        "o_skill_store_speed_04", "o_skill_store_speed_05", "o_skill_store_speed_06",
        "o_skill_store_speed_07", "o_skill_store_speed_08", "o_skill_store_speed_10"},
       v_total_bonus_store_sell_speed,
       102526896},
      {{"o_skill_store_slots_01", "o_skill_store_slots_02", "o_skill_store_slots_03",
        "o_skill_store_slots_04"},
       v_total_bonus_store_inventory_slot_number,
       8},
      {{"o_skill_store_slot_capacity_01", "o_skill_store_slot_capacity_02", "o_skill_store_slot_capacity_03",
        "o_skill_store_slot_capacity_04", "o_skill_store_slot_capacity_05"},
       v_total_bonus_store_inventory_slot_capacity,
       32},
      {{"o_skill_agile_hands_01", "o_skill_agile_hands_10"}, v_total_bonus_jellyfish_store, 10},
      {{"o_skill_transmutator_speed_01", "o_skill_transmutator_speed_02", "o_skill_transmutator_speed_03"},
       v_total_bonus_transmutate_speed,
       17200},
      {{"o_skill_transmutator_slots_01", "o_skill_transmutator_slots_02"},
       v_total_bonus_transmutator_inventory_slot_number,
       4},
      {{"o_skill_alchemy_station_double_chance_01", "o_skill_alchemy_station_double_chance_02"},
       v_total_bonus_alchemy_double_chance,
       80},
      {{"o_skill_alchemy_station_speed_01", "o_skill_alchemy_station_speed_02",
        "o_skill_alchemy_station_speed_03"},
       v_total_bonus_alchemy_speed,
       70},
      {{"o_skill_chest_speed_01", "o_skill_chest_speed_02"}, v_total_bonus_chest_speed, 11},
      {{"o_skill_faster_output_01", "o_skill_faster_output_10"}, v_total_bonus_station_output, 17.5},
      {{"o_skill_submarine_recover", "o_skill_submarine_recover_all"}, v_submarine_recover_area_range, 250},
  };
  // The cases share one player and one set of nodes. BuyAll replaces the previous family, so the
  // only thing each case has to do is rebuild.
  for (const auto& c : cases) {
    BuyAll(c.nodes);
    Rebuild();
    // The second rebuild is deliberate: a node that added its bonus to what the last rebuild left
    // would pass after one run and show a doubled bonus after two.
    Rebuild();
    // The tolerance absorbs the rounding of sums of fractions such as 0.9 - 0.2 - 0.25. For a
    // total as large as 102526896 it is smaller than the gap between neighbouring doubles, so
    // there the match has to be exact.
    EXPECT_NEAR(Stat(c.stat).Real(), c.total, 1e-9) << c.nodes.front();
  }
  // An accumulating node keeps only its latest contribution, however many rebuilds ran.
  EXPECT_EQ(Value(m_skills.at("o_skill_friendly_bubble_chance_01")[v_total_bonus]).Real(), 12);
}

// Follows two explosion ranges that live in globals and not on the player. The rebuild doesn't
// reset them, so they behave differently from the totals: a purchase can raise them, dropping it
// doesn't lower them, and only the Create event of the base node sets the start value.
TEST_F(SkillNodesTest, TheRangeNodesOnlyEverGrowTheExplosionUntilTheBaseNodeIsMadeAgain) {
  MakeNodes();
  // The start values 100 and 80 are already there once the nodes are made, before any purchase or
  // rebuild.
  EXPECT_EQ(Value(tsl::global[v_friendly_bubble_explosion_range]).Real(), 100);
  EXPECT_EQ(Value(tsl::global[v_plasma_explosion_range]).Real(), 80);
  // The larger size node is listed before the smaller one on purpose. The first asks for 200% of
  // 100 and the second for 125%, so the result must stay 200 and not drop to 125. The plasma node
  // asks for 160% of 80, which is 128.
  BuyAll({"o_skill_friendly_bubble_size_02", "o_skill_friendly_bubble_size_01",
          "o_skill_plasma_explosion_size"});
  Rebuild();
  EXPECT_EQ(Value(tsl::global[v_friendly_bubble_explosion_range]).Real(), 200);
  EXPECT_EQ(Value(tsl::global[v_plasma_explosion_range]).Real(), 128);
  // With an empty list nothing asks for a larger range, and the rebuild must leave the old 128 as
  // it is.
  Buy({});
  Rebuild();
  EXPECT_EQ(Value(tsl::global[v_plasma_explosion_range]).Real(), 128) << "not lowered";
  // Making another instance of the base node runs its Create event, which writes 80 over the
  // raised value.
  f_instance_create_depth(0, 0, 0, assets::o_skill_plasma_explosion_chance_01);
  EXPECT_EQ(Value(tsl::global[v_plasma_explosion_range]).Real(), 80) << "a new base node sets it back";
  // With the global at -1, the purchase must still reach 128. The raised range is therefore worked
  // out from the fixed base of 80 and not from whatever the global holds at the time.
  tsl::global[v_plasma_explosion_range] = -1;
  BuyAll({"o_skill_plasma_explosion_size"});
  Rebuild();
  EXPECT_EQ(Value(tsl::global[v_plasma_explosion_range]).Real(), 128) << "raised from the start value -1";
}

// What a flag holds after rebuilds with its node bought and then dropped: most are reset by every
// rebuild, the homing flag is kept for the player's life once set.
TEST_F(SkillNodesTest, TheFlagsFollowTheRebuildOrKeepTheirValue) {
  // The nodes are made once for all cases. Each flag is read three times: with nothing bought,
  // with its node bought, and after the node has left the list.
  MakeNodes();
  const struct {
    const char* node;
    const tsl::Variable& flag;
    // The expected flag in those three states. The multiple reload flag is true in each of them,
    // so its case shows that buying and dropping the node don't disturb it.
    bool unbought, bought, dropped;
  } cases[] = {
      {"o_skill_mult_reload", v_mult_reload, true, true, true},
      {"o_skill_double_plasma", v_double_laser, false, true, false},
      {"o_skill_plasma_chain_further_damage", v_plasma_chain_further_damage, false, true, false},
      {"o_skill_homing_bubbles", v_homing_bubbles, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    // Clears the purchase of the previous case, so that the first reading is taken without any
    // node on the list.
    Buy({});
    Rebuild();
    EXPECT_EQ(bool(Stat(c.flag)), c.unbought);
    BuyAll({c.node});
    Rebuild();
    EXPECT_EQ(bool(Stat(c.flag)), c.bought);
    // Dropping the node and rebuilding separates the two sorts of flag: a reset one falls back to
    // its unbought value, while the homing flag remains true.
    Buy({});
    Rebuild();
    EXPECT_EQ(bool(Stat(c.flag)), c.dropped);
  }
}

// Pins the exact wording of the texts: percent signs, thousands separators, the number of
// decimals, and pairs where a node shows two values. Nothing is bought, so mode 0 shows the bases.
TEST_F(SkillNodesTest, TheDescriptionsWriteTheirStyles) {
  MakeNodes();
  Buy({});
  Rebuild();
  // Written after the rebuild, and no rebuild may follow in this test, because it would compute
  // the maximum again. The oxygen nodes show a share of this value: 2% of 150 gives the 3% in the
  // second half of their pair.
  tsl::Holder{m_player}[v_oxygen_max] = 150;
  const struct {
    const char* node;
    // A real, since the last case passes -1.000001 and expects the same answer as for -1: the node
    // must accept a mode that is only nearly equal.
    double mode;
    const char* text;  // a JSON text: an array for the pairs
  } cases[] = {
      {"o_skill_bubble_capacity_01", -1, "\"6\""},
      {"o_skill_bubble_capacity_01", 0, "\"12\""},
      {"o_skill_bubble_capacity_01", 1, "\"18\""},
      {"o_skill_bubble_damage_01", -1, "\"5%\""},
      {"o_skill_bubble_damage_10", -1, "\"999,999%\""},
      {"o_skill_friendly_bubble_damage_01", -1, "\"4,000%\""},
      {"o_skill_bubble_critical_chance_01", 1, "\"2%\""},
      {"o_skill_bubble_speed_01", -1, "\"20%\""},
      {"o_skill_bubble_execute_01", -1, "\"10%\""},
      {"o_skill_bubble_execute_02", 0, "\"0%\""},
      {"o_skill_bubble_execute_02", 1, "\"25%\""},
      {"o_skill_bubble_first_strike_01", -1, "\"0.5\""},
      {"o_skill_bubble_first_strike_02", -1, "\"4.0\""},
      {"o_skill_bubble_smite", -1, "[\"0.5\",\"50.0%\"]"},
      {"o_skill_bubble_smite", 1, "\"0.5\""},
      {"o_skill_bubble_smite_threshold", 1, "\"75%\""},
      {"o_skill_chain_bubble_number", 0, "\"2\""},
      {"o_skill_friendly_bubble_size_01", -1, "\"125%\""},
      {"o_skill_friendly_bubble_size_01", 0, "\"100%\""},
      {"o_skill_friendly_bubble_size_02", 1, "\"200%\""},
      {"o_skill_mult_reload", 2, "\"\""},
      {"o_skill_plasma_capacity_02", 1, "\"55\""},
      {"o_skill_plasma_damage_oxygen", -1, "[\"2.00%\",\"3%\"]"},
      {"o_skill_plasma_damage_oxygen", 1, "\"2.00%\""},
      {"o_skill_plasma_explosion_size", -1, "\"160%\""},
      {"o_skill_plasma_explosion_size", 0, "\"100%\""},
      {"o_skill_plasma_explosion_damage_02", -1, "\"37,500%\""},
      {"o_skill_plasma_explosion_chance_01", 1, "\"10%\""},
      {"o_skill_plasma_firerate_03", -1, "\"25%\""},
      {"o_skill_plasma_ultra_reload", -1, "\"1,000%\""},
      {"o_skill_plasma_lightning_chance_02", -1, "\"30%\""},
      {"o_skill_plasma_overheat_damage_01", 0, "\"0.0\""},
      {"o_skill_plasma_tank_01", 1, "\"60\""},
      {"o_skill_plasma_tool", -1, "\"\""},
      {"o_skill_oxygen_tank_extra_02", 1, "\"75%\""},
      {"o_skill_oxygen_regen_speed_03", -1, "\"8,000%\""},
      {"o_skill_deep_breath", -1, "\"10%\""},
      {"o_skill_bubble_damage_oxygen", -1, "[\"2.00%\",\"3%\"]"},
      {"o_skill_jellyfish_oxygen", -1, "[\"250\",\"0\"]"},
      {"o_skill_jellyfish_oxygen", 1, "\"250\""},
      {"o_skill_pickup_range_10", -1, "\"9,999%\""},
      {"o_skill_movement_speed_10", -1, "\"100%\""},
      {"o_skill_player_slot_capacity_01", 0, "\"4\""},
      {"o_skill_slot_capacity_01", 1, "\"6\""},
      {"o_skill_storage_slots_01", 1, "\"8\""},
      {"o_skill_robot_firerate_03", -1, "\"750%\""},
      {"o_skill_starfish_damage_02", -1, "\"8,000%\""},
      {"o_skill_jellyfish_value_rare_04", -1, "\"11,800%\""},
      {"o_skill_jellyfish_insurance_01", -1, "\"20%\""},
      {"o_skill_jellyfish_insurance_01", 1, "\"70%\""},
      {"o_skill_biovalue_amount_01", 0, "\"1\""},
      {"o_skill_biovalue_gold", -1, "\"1.5%\""},
      {"o_skill_biovalue_silver", 1, "\"3%\""},
      {"o_skill_biodiversity_swamp", -1, "\"30%\""},
      {"o_skill_store_speed_10", -1, "\"10,000,000,000%\""},
      {"o_skill_store_extra_sell_chance", -1, "[\"10%\",\"1\"]"},
      {"o_skill_store_transmutate", 0, "\"0%\""},
      {"o_skill_agile_hands_10", -1, "\"920%\""},
      {"o_skill_store_slot_capacity_05", -1, "\"16\""},
      {"o_skill_transmutator_speed_01", -1, "\"4,000%\""},
      {"o_skill_alchemy_station_double_chance_02", -1, "\"12%\""},
      {"o_skill_scrap_final", 2, "\"\""},
      {"o_skill_cellphone", 0, "\"\""},
      {"o_skill_cellphone", 2, "undefined"},
      {"o_skill_bubble_capacity_01", 2, "undefined"},
      {"o_skill_bubble_tank_10", -1, "\"612\""},
      {"o_skill_bubble_tank_10", 0, "\"36\""},
      {"o_skill_bubble_critical_damage_01", 0, "\"100%\""},
      {"o_skill_bubble_critical_damage_03", -1, "\"1,000%\""},
      {"o_skill_bubble_critical_chance_10", -1, "\"50%\""},
      {"o_skill_bubble_ultra_reload", -1, "\"1,000%\""},
      {"o_skill_bubble_size_10", -1, "\"100%\""},
      {"o_skill_bubble_doppel_02", -1, "\"20%\""},
      {"o_skill_bubble_penetration_02", -1, "\"60%\""},
      {"o_skill_homing_bubbles", 1, "\"\""},
      {"o_skill_chain_bubble_number", -1, "\"1\""},
      {"o_skill_chain_bubble_number", 1, "\"3\""},
      {"o_skill_chain_bubble", 1, "\"4%\""},
      {"o_skill_friendly_bubble_chance_02", -1, "\"6%\""},
      {"o_skill_friendly_bubble_damage_10", -1, "\"8,000%\""},
      {"o_skill_double_plasma", 2, "\"\""},
      {"o_skill_plasma_capacity_01", 0, "\"30\""},
      {"o_skill_plasma_damage_10", -1, "\"999,999%\""},
      {"o_skill_plasma_damage_oxygen", 0, "\"0.00%\""},
      {"o_skill_plasma_chain_damage_02", -1, "\"14,000%\""},
      {"o_skill_plasma_chain_number_01", 1, "\"1\""},
      {"o_skill_plasma_charge_02", -1, "\"40%\""},
      {"o_skill_plasma_explosion_damage_01", -1, "\"2,500%\""},
      {"o_skill_plasma_explosion_chance_02", -1, "\"20%\""},
      {"o_skill_bubble_smite", -1.000001, "[\"0.5\",\"50.0%\"]"},
  };
  // The texts are only read here, without a purchase or a rebuild between the cases, so all of
  // them describe the same player.
  for (const auto& c : cases) EXPECT_EQ(Described(c.node, c.mode), c.text) << c.node << " " << c.mode;
  // Leaving the mode out altogether must describe nothing for a node whose text is a number.
  EXPECT_TRUE(m_skills.at("o_skill_bubble_tank_01")[v_get_variables_information](Player()).IsUndefined());
}

// Separates two results of one purchase: the player's frequency counts the node only in the
// matching biome, while the node's own total and its text keep the full share everywhere.
TEST_F(SkillNodesTest, BiodiversityCountsOnlyInItsOwnBiomeButAlwaysKeepsItsShare) {
  MakeNodes();
  const struct {
    double biome;
    double frequency;
  } cases[] = {{-2, 0}, {1, 0}, {2, 0.9}};
  // Three levels of 30% make 0.9. The player receives it only where the biome is 2; for -2 and 1
  // the frequency is 0, yet the node's total is 0.9 and its text 90% in each case.
  for (const auto& c : cases) {
    // The biome has to be set before the rebuild, since that is when the share is either counted
    // or left out.
    tsl::global[v_ocean_biome] = c.biome;
    Buy({{"o_skill_biodiversity_swamp", 3}});
    Rebuild();
    EXPECT_NEAR(Stat(v_total_bonus_player_jellyfish_frequency).Real(), c.frequency, 1e-9) << c.biome;
    EXPECT_NEAR(Value(m_skills.at("o_skill_biodiversity_swamp")[v_total_bonus]).Real(), 0.9, 1e-9);
    EXPECT_EQ(Describe("o_skill_biodiversity_swamp", 0).Text(), "90%");
  }
}

// The economy and station texts of the tree screen, each with the levels bought before it.
TEST_F(SkillNodesTest, TheEconomyDescriptionsShowTheirBalance) {
  MakeNodes();
  // The ordinary and the rare node of a resource feed one total, so either of them shows it. With
  // both scrap nodes bought to these levels the rare one answers 550%, the 5.5 of the family
  // table.
  const Levels scrap_whole = {{"o_skill_scrap_value", 10}, {"o_skill_scrap_value_rare", 1}};
  // The same for crystals: both nodes share a current total of 1,000%, but each adds its own step
  // for the next value, so the ordinary one shows 1,050% and the rare one 1,500%.
  const Levels crystal_whole = {{"o_skill_crystal_value", 10}, {"o_skill_crystal_value_rare", 1}};
  // Modes 0 and 1 use the shared total even when the described node isn't bought: five levels of
  // the first store speed node make the third show 500%, and the second 900% for one level more.
  // The next value can also be lower, as with the insurance that goes from 45% to 15%.
  ExpectDescriptions({
      {{}, "o_skill_jellyfish_value_01", 0, "\"0%\""},
      {{{"o_skill_jellyfish_value_01", 3}}, "o_skill_jellyfish_value_01", 0, "\"60%\""},
      {{{"o_skill_jellyfish_value_01", 3}}, "o_skill_jellyfish_value_01", 1, "\"80%\""},
      {{}, "o_skill_jellyfish_value_04", -1, "\"680%\""},
      {{}, "o_skill_jellyfish_value_rare_03", -1, "\"2,400%\""},
      {{}, "o_skill_jellyfish_insurance_01", 0, "\"90%\""},
      {{}, "o_skill_jellyfish_insurance_02", -1, "\"25%\""},
      {{{"o_skill_jellyfish_insurance_01", 1}, {"o_skill_jellyfish_insurance_02", 1}},
       "o_skill_jellyfish_insurance_03",
       0,
       "\"45%\""},
      {{{"o_skill_jellyfish_insurance_01", 1}, {"o_skill_jellyfish_insurance_02", 1}},
       "o_skill_jellyfish_insurance_03",
       1,
       "\"15%\""},
      {{}, "o_skill_jellyfish_insurance_03", 2, "undefined"},
      {{{"o_skill_biovalue_amount_01", 1},
        {"o_skill_biovalue_amount_02", 1},
        {"o_skill_biovalue_amount_10", 1}},
       "o_skill_biovalue_amount_02",
       0,
       "\"16\""},
      {{}, "o_skill_biovalue_amount_10", 1, "\"13\""},
      {{}, "o_skill_biovalue_amount_10", -1, "\"12\""},
      {{}, "o_skill_biovalue_rainbow", 1, "\"0.5%\""},
      {{}, "o_skill_biovalue_silver", 3, "undefined"},
      {{{"o_skill_entity_arrival_01", 1}, {"o_skill_entity_spawn_10", 1}},
       "o_skill_entity_arrival_01",
       0,
       "\"1,000%\""},
      {{}, "o_skill_entity_spawn_10", -1, "\"750%\""},
      {{}, "o_skill_expedition_demand_01", 1, "\"5\""},
      {{}, "o_skill_biodiversity_shallows", 2, "undefined"},
      {{}, "o_skill_scrap_increase", -1, "\"20%\""},
      {{}, "o_skill_scrap_increase", 0, "\"0%\""},
      {{}, "o_skill_scrap_increase", 1, "\"20%\""},
      {crystal_whole, "o_skill_crystal_value", 0, "\"1,000%\""},
      {crystal_whole, "o_skill_crystal_value", 1, "\"1,050%\""},
      {crystal_whole, "o_skill_crystal_value_rare", 1, "\"1,500%\""},
      {scrap_whole, "o_skill_scrap_value_rare", 0, "\"550%\""},
      {{}, "o_skill_obsidian_value_rare", -1, "\"400%\""},
      {{}, "o_skill_crystal_value_rare", -1, "\"500%\""},
      {{}, "o_skill_mushroom_increase", 2, "undefined"},
      {{}, "o_skill_obsidian_final", -1, "\"\""},
      {{}, "o_skill_crystal_final", 2, "\"\""},
      {{{"o_skill_store_speed_01", 5}}, "o_skill_store_speed_03", 0, "\"500%\""},
      {{{"o_skill_store_speed_01", 5}}, "o_skill_store_speed_02", 1, "\"900%\""},
      {{}, "o_skill_store_speed_08", -1, "\"60,000,000%\""},
      {{}, "o_skill_store_transmutate", -1, "\"85%\""},
      {{}, "o_skill_store_extra_sell_chance", 0, "\"0%\""},
      {{}, "o_skill_store_extra_sell_chance", 1, "\"10%\""},
      {{}, "o_skill_store_speed_05", 2, "undefined"},
      {{}, "o_skill_agile_hands_01", -1, "\"80%\""},
      {{{"o_skill_agile_hands_01", 1}, {"o_skill_agile_hands_10", 1}},
       "o_skill_agile_hands_01",
       0,
       "\"1,000%\""},
      {{{"o_skill_store_slots_01", 1}}, "o_skill_store_slots_02", 1, "\"4\""},
      {{}, "o_skill_store_slot_capacity_01", 0, "\"4\""},
      {{}, "o_skill_store_slots_03", 2, "undefined"},
      {{{"o_skill_transmutator_speed_01", 3}}, "o_skill_transmutator_speed_01", -1, "\"4,000%\""},
      {{{"o_skill_transmutator_speed_01", 3}}, "o_skill_transmutator_speed_01", 0, "\"12,000%\""},
      {{{"o_skill_transmutator_speed_01", 3}}, "o_skill_transmutator_speed_01", 1, "\"16,000%\""},
      {{}, "o_skill_transmutator_sell", -1, "\"85%\""},
      {{}, "o_skill_transmutator_sell", 0, "\"0%\""},
      {{}, "o_skill_transmutator_sell", 1, "\"85%\""},
      {{}, "o_skill_transmutator_slots_01", 0, "\"1\""},
      {{}, "o_skill_transmutator_slots_01", 1, "\"2\""},
      {{}, "o_skill_transmutator_slots_02", 2, "undefined"},
      {{}, "o_skill_transmutator_golden", -1, "\"\""},
      {{}, "o_skill_transmutator_auto_output", 1, "\"\""},
      {{}, "o_skill_transmutator_emerald", 2, "\"\""},
      {{}, "o_skill_submarine", -1, "\"\""},
      {{}, "o_skill_submarine_recover", 0, "\"\""},
      {{}, "o_skill_submarine_recover_all", 1, "\"\""},
      {{}, "o_skill_alchemy_station_double_chance_01", -1, "\"4%\""},
      {{{"o_skill_alchemy_station_double_chance_01", 5}},
       "o_skill_alchemy_station_double_chance_02",
       1,
       "\"32%\""},
      {{}, "o_skill_alchemy_station_speed_01", -1, "\"200%\""},
      {{}, "o_skill_alchemy_station_speed_02", -1, "\"400%\""},
      {{}, "o_skill_alchemy_station_speed_03", -1, "\"800%\""},
      {{{"o_skill_alchemy_station_speed_01", 5},
        {"o_skill_alchemy_station_speed_02", 5},
        {"o_skill_alchemy_station_speed_03", 5}},
       "o_skill_alchemy_station_speed_02",
       0,
       "\"7,000%\""},
      {{}, "o_skill_chest_speed_01", -1, "\"250%\""},
      {{}, "o_skill_chest_speed_02", -1, "\"850%\""},
      {{}, "o_skill_chest_speed_02", 0, "\"0%\""},
      {{}, "o_skill_faster_output_01", -1, "\"250%\""},
      {{}, "o_skill_faster_output_10", -1, "\"1,500%\""},
      {{}, "o_skill_faster_output_10", 2, "undefined"},
      {{}, "o_skill_flask_final", 2, "\"\""},
  });
  // Without a mode, a node that has no number still answers with an empty text, while one that
  // shows a number answers undefined.
  EXPECT_EQ(Json(m_skills.at("o_skill_flask_final")[v_get_variables_information](Player())), "\"\"");
  EXPECT_TRUE(
      m_skills.at("o_skill_alchemy_station_speed_01")[v_get_variables_information](Player()).IsUndefined());
}

// The plasma, oxygen, movement, inventory and companion texts of the tree screen, each with the
// levels bought before it: the current and next values read the player's whole total.
TEST_F(SkillNodesTest, TheDiverAndPlasmaDescriptionsReadTheWholeTotal) {
  MakeNodes();
  // The gain from jellyfish collected so far. It appears as the second value, 3,000, in the pair
  // of o_skill_jellyfish_oxygen, where the test with no such gain expects 0.
  tsl::global[v_oxygen_jellyfish_permanent_increase] = 3000;
  // Three levels of the first node and one of the second make 45%. The third node isn't bought and
  // must show the same 45%; the second shows 60% for its next level, 15% more.
  const Levels fire_rate = {{"o_skill_plasma_firerate_01", 3}, {"o_skill_plasma_firerate_02", 1}};
  // Chance and damage are bought together to show that they stay apart: the chance nodes make 50%,
  // of which the second node gives 30%, while the damage nodes make 1,000%.
  const Levels lightning = {{"o_skill_plasma_lightning_chance_01", 4},
                            {"o_skill_plasma_lightning_chance_02", 1},
                            {"o_skill_plasma_lightning_damage_01", 5},
                            {"o_skill_plasma_lightning_damage_02", 2}};
  // These two make 75%, which the unbought third node has to show as well; the fourth adds 125%
  // for its next level and so shows 200%.
  const Levels range = {{"o_skill_plasma_range_01", 1}, {"o_skill_plasma_range_02", 1}};
  // Four levels of 5% and three of 10% make 50%, and the last node adds 100%, which gives the 150%
  // expected below.
  const Levels movement = {
      {"o_skill_movement_speed_01", 4}, {"o_skill_movement_speed_02", 3}, {"o_skill_movement_speed_10", 1}};
  // The last of these gives 9,999% by itself and the other three 150% together, hence 10,149%.
  const Levels pickup = {{"o_skill_pickup_range_01", 1},
                         {"o_skill_pickup_range_02", 1},
                         {"o_skill_pickup_range_03", 1},
                         {"o_skill_pickup_range_10", 1}};
  // Both texts built from this purchase stand for the same total of 1,100%, yet the third node
  // writes it without the thousands separator. The expected texts keep that difference.
  const Levels robot_rate = {
      {"o_skill_robot_firerate_01", 1}, {"o_skill_robot_firerate_02", 1}, {"o_skill_robot_firerate_03", 1}};
  // The name that ends in an underscore is a node of its own beside the numbered ones. The six
  // nodes add 99 to the shared base of 4, which makes 103.
  const Levels capacity = {{"o_skill_slot_capacity_", 1},   {"o_skill_slot_capacity_01", 1},
                           {"o_skill_slot_capacity_02", 1}, {"o_skill_slot_capacity_03", 1},
                           {"o_skill_slot_capacity_04", 1}, {"o_skill_slot_capacity_05", 1}};
  // The cases at the end pass a text as the mode. Nodes with a number then describe nothing,
  // whereas nodes without one answer an empty text whatever the mode is.
  ExpectDescriptions({
      {fire_rate, "o_skill_plasma_firerate_01", 0, "\"45%\""},
      {fire_rate, "o_skill_plasma_firerate_03", 0, "\"45%\""},
      {fire_rate, "o_skill_plasma_firerate_02", 1, "\"60%\""},
      {{}, "o_skill_plasma_ultra_charge", -1, "\"700%\""},
      {{}, "o_skill_plasma_reload_01", 0, "\"0%\""},
      {lightning, "o_skill_plasma_lightning_chance_01", 0, "\"50%\""},
      {lightning, "o_skill_plasma_lightning_damage_02", 0, "\"1,000%\""},
      {{{"o_skill_plasma_lightning_range", 1}}, "o_skill_plasma_lightning_range", 1, "\"300%\""},
      {{{"o_skill_plasma_overheat_damage_01", 2}}, "o_skill_plasma_overheat_damage_02", 0, "\"0.2\""},
      {{{"o_skill_plasma_overheat_damage_01", 2}}, "o_skill_plasma_overheat_damage_01", 1, "\"0.3\""},
      {{{"o_skill_plasma_overheat_damage_01", 2}}, "o_skill_plasma_overheat_damage_02", 1, "\"0.7\""},
      {{}, "o_skill_plasma_overheat_speed", -1, "\"20%\""},
      {range, "o_skill_plasma_range_03", 0, "\"75%\""},
      {range, "o_skill_plasma_range_04", 1, "\"200%\""},
      {{}, "o_skill_plasma_tank_01", 0, "\"30\""},
      {{{"o_skill_plasma_tank_01", 1}}, "o_skill_plasma_tank_01", 1, "\"90\""},
      {{{"o_skill_plasma_tool", 1}}, "o_skill_plasma_tool", 2, "\"\""},
      {{}, "o_skill_oxygen_tank_01", 1, "\"110\""},
      {{}, "o_skill_oxygen_tank_extra_01", 0, "\"0%\""},
      {{{"o_skill_oxygen_catch_01", 5}}, "o_skill_oxygen_catch_02", 0, "\"400\""},
      {{{"o_skill_oxygen_catch_01", 5}}, "o_skill_oxygen_catch_02", 1, "\"1,400\""},
      {{{"o_skill_oxygen_regen_speed_01", 1}}, "o_skill_oxygen_regen_speed_01", 1, "\"50%\""},
      {{{"o_skill_deep_breath", 3}}, "o_skill_deep_breath", 0, "\"30%\""},
      {{{"o_skill_jellyfish_oxygen", 1}}, "o_skill_jellyfish_oxygen", -1, "[\"250\",\"3,000\"]"},
      {{{"o_skill_jellyfish_oxygen", 1}}, "o_skill_jellyfish_oxygen", 1, "\"500\""},
      {{}, "o_skill_resource_oxygen", 1, "\"500\""},
      {movement, "o_skill_movement_speed_02", 0, "\"150%\""},
      {{{"o_skill_movement_speed_01", 3}}, "o_skill_movement_speed_01", 0, "\"15%\""},
      {pickup, "o_skill_pickup_range_01", 0, "\"10,149%\""},
      {{}, "o_skill_shock_frequency", -1, "\"500%\""},
      {{{"o_skill_shock_resistance_01", 1}, {"o_skill_shock_resistance_10", 1}},
       "o_skill_shock_resistance_01",
       0,
       "\"100,140%\""},
      {{}, "o_skill_player_slots_01", 1, "\"2\""},
      {{{"o_skill_player_slots_01", 1}}, "o_skill_player_slots_01", 1, "\"3\""},
      {{}, "o_skill_player_slot_capacity_01", 1, "\"6\""},
      {capacity, "o_skill_slot_capacity_03", 0, "\"103\""},
      {{}, "o_skill_storage_slots_01", 0, "\"4\""},
      {{{"o_skill_storage_auto_output", 1}}, "o_skill_storage_auto_output", 0, "\"\""},
      {{{"o_skill_robot_damage_01", 6}}, "o_skill_robot_damage_01", 0, "\"210%\""},
      {robot_rate, "o_skill_robot_firerate_02", 0, "\"1,100%\""},
      {robot_rate, "o_skill_robot_firerate_03", 0, "\"1100%\""},
      {{{"o_skill_robot_number_01", 2}}, "o_skill_robot_number_01", 1, "\"3\""},
      {{}, "o_skill_robot_lightning_01", -1, "\"\""},
      {{{"o_skill_starfish_damage_01", 2}, {"o_skill_starfish_damage_02", 2}},
       "o_skill_starfish_damage_01",
       0,
       "\"17,000%\""},
      {{{"o_skill_starfish_firerate_01", 3}, {"o_skill_starfish_firerate_02", 3}},
       "o_skill_starfish_firerate_02",
       0,
       "\"285%\""},
      {{{"o_skill_starfish_number_01", 2}, {"o_skill_starfish_number_02", 1}},
       "o_skill_starfish_number_02",
       1,
       "\"4\""},
      {{}, "o_skill_starfish_number_01", 2, "undefined"},
      // A mode that is no number (a text that reads as none) describes nothing; a node without a
      // number still answers "".
      {{}, "o_skill_plasma_range_01", "now"_s, "undefined"},
      {{}, "o_skill_oxygen_tank_01", "now"_s, "undefined"},
      {{}, "o_skill_robot_damage_01", "now"_s, "undefined"},
      {{}, "o_skill_plasma_tool", "now"_s, "\"\""},
      {{}, "o_skill_storage_auto_output", "now"_s, "\"\""},
  });
}

// Covers nodes that set a value or a flag directly instead of adding to a total, and what the
// player holds once such a node is gone.
TEST_F(SkillNodesTest, TheTransmutatorAndSubmarineNodesSetTheirValues) {
  MakeNodes();
  // Both nodes choose the transmutation type; with the two bought together the result has to be 2.
  Buy({{"o_skill_transmutator_golden", 1}, {"o_skill_transmutator_emerald", 1}});
  Rebuild();
  // The type must remain an Int64 value; a real 2 would fail here.
  EXPECT_TRUE(script::IsKind(Value(Stat(v_jellyfish_transmutation_type)), script::ValueKind::Int64));
  EXPECT_EQ(Stat(v_jellyfish_transmutation_type).Int64(), 2);
  // The second submarine node alone raises its flag, but the range stays at its base of 50 and the
  // amount at 0. This purchase also drops the two transmutator nodes.
  Buy({{"o_skill_submarine_recover_all", 1}});
  Rebuild();
  EXPECT_EQ(Stat(v_jellyfish_transmutation_type).Int64(), 1) << "back to silver without the node";
  EXPECT_EQ(Stat(v_submarine_recover_area_range).Real(), 50);
  EXPECT_EQ(Stat(v_submarine_recover_amount).Real(), 0);
  EXPECT_TRUE(bool(Stat(v_submarine_recover_all_tanks)));
  // With the first recover node added, the range becomes 250 and the amount 0.05, so these two
  // come from that node and not from the flag.
  Buy({{"o_skill_submarine_recover", 1}, {"o_skill_submarine_recover_all", 1}, {"o_skill_submarine", 1}});
  Rebuild();
  EXPECT_EQ(Stat(v_submarine_recover_area_range).Real(), 250);
  EXPECT_EQ(Stat(v_submarine_recover_amount).Real(), 0.05);
}

// The unlock depends on an object in the room as well as on the purchase, so the node has to keep
// waiting over rebuilds until a chest exists, and then act a single time.
TEST_F(SkillNodesTest, AStationUnlockWaitsForItsStationThenStartsItsCutsceneOnce) {
  MakeNodes();
  // Cleared first, so that a true value later can come only from the rebuild.
  tsl::global[v_global_chest] = false;
  Buy({{"o_skill_global_chest", 1}});
  Rebuild();
  EXPECT_FALSE(bool(Value(tsl::global[v_global_chest]))) << "no chest to repair yet";
  EXPECT_EQ(Count(assets::o_cutscene_setup), 0);
  // The purchase isn't repeated: the node is still on the list, and the chest's arrival is the
  // only change before the next rebuild.
  world::CInstance* chest = Spawn(assets::o_store_chest);
  Rebuild();
  // The second rebuild runs with both the chest and the node present, so a cutscene started on
  // each run would give a count of 2 below.
  Rebuild();
  EXPECT_TRUE(bool(Value(tsl::global[v_global_chest])));
  // Fatal, since the next line takes the first cutscene object and reads its variables.
  ASSERT_EQ(Count(assets::o_cutscene_setup), 1) << "one cutscene, however many steps";
  const tsl::Holder director{Find(assets::o_cutscene_setup, 0)};
  EXPECT_EQ(Value(director[v_state]).Text(), "repair");
  // The cutscene must be aimed at the chest that was spawned here.
  EXPECT_EQ(Value(director[v_repair_id]).Real(), chest->id);
  // The node's own request for a cutscene is down again after it has been served.
  EXPECT_FALSE(bool(Value(m_skills.at("o_skill_global_chest")[v_start_cutscene])));
}

// Buying the node makes the hammock available, but the cutscene depends on a separate flag that
// remembers the reveal.
TEST_F(SkillNodesTest, TheHammockIsAvailableAtItsLevelAndRevealedOnce) {
  MakeNodes();
  tsl::global[v_hammock_available] = false;
  // Marked as revealed before the purchase, so that the rebuild may change the availability and
  // nothing else.
  tsl::global[v_has_revealed_hammock] = true;
  Buy({{"o_skill_hammock", 1}});
  Rebuild();
  EXPECT_TRUE(bool(Value(tsl::global[v_hammock_available])));
  EXPECT_EQ(Count(assets::o_cutscene_setup), 0) << "already revealed: no cutscene";
}

// The text names an input that depends on the controls, so only its form is checked: something
// between two single quotes, without a stray undefined in it.
TEST_F(SkillNodesTest, TheShellphoneNamesTheInputThatOpensTheTree) {
  MakeNodes();
  const std::string text = Describe("o_skill_cellphone", -1).Text();
  // Three characters are the least that two quotes around a name can take. The check is fatal
  // because front and back must not be called on an empty string.
  ASSERT_GE(text.size(), 3u) << text;
  EXPECT_EQ(text.front(), '\'');
  EXPECT_EQ(text.back(), '\'');
  EXPECT_EQ(text.find("undefined"), std::string::npos) << text;
}

// Buys nodes from several branches at once and checks values that the rebuild computes from more
// than one of them, which depend on the order of its steps.
TEST_F(SkillNodesTest, BoughtNodesReachThePlayersDerivedValues) {
  MakeNodes();
  // Set to false beforehand, so that the availability read below comes from the purchased plasma
  // node.
  tsl::global[v_is_plasma_tool_available] = false;
  Buy({{"o_skill_oxygen_tank_01", 10},
       {"o_skill_oxygen_tank_extra_01", 5},
       {"o_skill_bubble_damage_oxygen", 1},
       {"o_skill_plasma_tool", 1},
       {"o_skill_player_slots_01", 1},
       {"o_skill_player_slots_02", 1},
       {"o_skill_player_slots_03", 1},
       {"o_skill_player_slots_04", 1},
       {"o_skill_slot_capacity_01", 1}});
  Rebuild();
  EXPECT_EQ(Stat(v_oxygen_max).Real(), 300) << "(100 + 10 x 10) x (1 + 5 x 0.1)";
  // The share is taken from the enlarged oxygen maximum: 300 x 0.02 x 0.01 = 0.06. Had the damage
  // been worked out before the tank nodes took effect, the base of 100 would give 0.02.
  EXPECT_NEAR(Stat(v_total_bonus_bubble_damage).Real(), 300 * 0.02 * 0.01, 1e-9) << "the oxygen share";
  // Availability is a function on the tool's entry and is called here, so it answers for the state
  // after the rebuild.
  EXPECT_TRUE(bool(Stat(v_tools)[1][v_get_available]())) << "the plasma gun is unlocked";
  // The player starts with one slot, and the four slot nodes together add eight.
  EXPECT_EQ(Stat(v_inventory_slot_number).Real(), 9);
  EXPECT_EQ(Stat(v_inventory_hsize).Real(), 3) << "nine slots, three to a row";
  EXPECT_EQ(Stat(v_inventory_slot_capacity).Real(), 6) << "the shared capacity 4 + 2";
}

// The tools read what the bought nodes give: a bare player whose totals start at the rebuild's
// bases, the node's action applied, then the tool's End Step.
class SkillNodeEffectsTest : public ToolsTest {
 protected:
  // Creates a new instance of the node on each call and returns its struct, so that a test can
  // call the action directly without the list of bought nodes or a rebuild.
  Value MakeSkill(int32_t p_object) {
    const Value id = f_instance_create_depth(0, 0, 0, p_object);
    return tsl::Holder{At(id)}[v_skill];
  }
  world::CInstance* Gun(int32_t p_object) {
    // The gun gets its player, its holder and its selected state in the creation call, without a
    // player's tool set-up. Each call makes a separate holder, so guns don't share saved ammo.
    const Value holder = tsl::NewStruct({{v_ammo_amount_saved, -1}, {v_ammo_amount_max, -1}});
    return At(f_instance_create_depth(
        300, 294, -10, p_object,
        tsl::NewStruct({{v_player, Player()}, {v_player_tool_holder, holder}, {v_is_selected, true}})));
  }
};

// Checks the last link of the chain: an action changes a total on the player, and the gun works
// out its own value from that total in its End Step.
TEST_F(SkillNodeEffectsTest, BoughtNodesChangeWhatTheGunsDo) {
  const struct {
    int32_t node;
    double level;
    int32_t gun;
    const tsl::Variable& value;
    // Written as base and bonus where they add, as in 12 + 6 for the ammo. The fire rates are
    // waits that get divided and rounded up: 20 / 1.25 is 16, and 140 / 2 is 70.
    double expected;
  } cases[] = {
      {assets::o_skill_bubble_capacity_01, 1, assets::o_bubble_gun, v_total_ammo_number, 12 + 6},
      {assets::o_skill_bubble_firerate_01, 5, assets::o_bubble_gun, v_total_fire_rate,
       16},  // ceil(20 / 1.25)
      {assets::o_skill_bubble_reload_02, 1, assets::o_bubble_gun, v_reload_increase, 1.5},
      {assets::o_skill_plasma_charge_01, 5, assets::o_plasma_gun, v_total_fire_rate, 70},  // ceil(140 / 2)
  };
  for (const auto& c : cases) {
    // All cases use the same player and the actions add to its totals, so the bases are written
    // again before each case. Otherwise the bonus of one case would still be there in the next.
    SetPlayer(v_total_bonus_bubble_ammo, 12);
    SetPlayer(v_total_bonus_plasma_ammo, 30);
    SetPlayer(v_plasma, 30);
    for (const tsl::Variable* total : {&v_total_bonus_bubble_fire_rate, &v_total_bonus_bubble_reload_speed,
                                       &v_total_bonus_plasma_start_speed})
      SetPlayer(*total, 0);
    const Value skill = MakeSkill(c.node);
    // The action is called once with the level, which is how its whole bonus for that level
    // arrives; there is no rebuild here to repeat it.
    skill[v_action](Player(), c.level);
    // Each case makes its own gun after the action has run, so no value is left over from an
    // earlier case.
    world::CInstance* gun = Gun(c.gun);
    Event(gun, world::EventKind::Step, 2);
    EXPECT_EQ(Get(gun, c.value), c.expected) << c.node;
  }
}

// Makes one bubble before and one after the purchases with the same gun and the same arguments, so
// that the differences between the two come from the nodes alone.
TEST_F(SkillNodeEffectsTest, BoughtNodesShapeTheBubblesTheGunMakes) {
  // The rebuild's bases of the two values these nodes start from.
  SetPlayer(v_total_bonus_bubble_critical_damage, 1);
  SetPlayer(v_bubble_smite_threshold, 0.5);
  // The gun is made before the purchases and isn't stepped afterwards, so the second bubble must
  // take the new totals from the player at the moment it is made.
  world::CInstance* gun = Gun(assets::o_bubble_gun);
  const auto bubble = [&] { return At(Var(gun, v_create_bubble)(100, 100, 0, 1, true)); };
  // Has to be made before the actions run; it serves as the measure for the speed, life time and
  // penetration of the second bubble.
  world::CInstance* before = bubble();
  const struct {
    int32_t node;
    double level;
  } bought[] = {{assets::o_skill_bubble_damage_02, 2},      {assets::o_skill_bubble_critical_damage_01, 1},
                {assets::o_skill_bubble_speed_01, 5},       {assets::o_skill_bubble_duration_01, 1},
                {assets::o_skill_bubble_penetration_01, 5}, {assets::o_skill_homing_bubbles, 1},
                {assets::o_skill_bubble_execute_02, 1},     {assets::o_skill_bubble_first_strike_02, 2},
                {assets::o_skill_bubble_smite, 1},          {assets::o_skill_bubble_smite_threshold, 1}};
  // The actions run once each on one player and their effects stay together, so the second bubble
  // carries all of them at once.
  for (const auto& node : bought) MakeSkill(node.node)[v_action](Player(), node.level);
  world::CInstance* after = bubble();
  EXPECT_DOUBLE_EQ(Get(before, v_damage), 2) << "a critical bubble with nothing bought";
  // The first factor is the damage with two levels of the damage node, 1 + 1.0. The second is the
  // critical base of 1 + 1 with 0.75 from the critical node. Together they make 2 x 2.75 = 5.5.
  EXPECT_DOUBLE_EQ(Get(after, v_damage), (1 + 1.0) * (1 + 1 + 0.75));
  // Five levels of 20% add up to 100%, hence twice the speed.
  EXPECT_DOUBLE_EQ(Get(after, v_vel), Get(before, v_vel) * 2);
  EXPECT_DOUBLE_EQ(Get(after, v_life_time), Get(before, v_life_time) * 2);
  EXPECT_DOUBLE_EQ(Get(after, v_penetration), Get(before, v_penetration) + 0.5);
  EXPECT_TRUE(bool(Var(after, v_is_homing)));
  EXPECT_DOUBLE_EQ(Get(after, v_execute_threshold), 0.25);
  // Two levels of 4 each. The bubble carries this value itself, as it does the smite values below.
  EXPECT_DOUBLE_EQ(Get(after, v_total_bonus_bubble_first_strike), 8);
  EXPECT_DOUBLE_EQ(Get(after, v_total_bonus_bubble_smite), 0.5);
  // The start value of 0.5 set above, raised by the node's 0.25.
  EXPECT_DOUBLE_EQ(Get(after, v_bubble_smite_threshold), 0.75);
}

// Checks that the four range nodes add up before they are applied to the base length, instead of
// multiplying one another.
TEST_F(SkillNodeEffectsTest, BoughtRangeNodesLengthenTheLaser) {
  SetPlayer(v_total_bonus_plasma_ammo, 30);
  SetPlayer(v_plasma, 30);
  // The actions add to this total, so it needs a known start of 0.
  SetPlayer(v_total_bonus_plasma_range, 0);
  for (int32_t node : {assets::o_skill_plasma_range_01, assets::o_skill_plasma_range_02,
                       assets::o_skill_plasma_range_03, assets::o_skill_plasma_range_04})
    MakeSkill(node)[v_action](Player(), 1);
  world::CInstance* gun = Gun(assets::o_plasma_gun);
  Event(gun, world::EventKind::Step, 2);
  // The bonuses are 0.75 for the first two nodes together, 0.75 for the third and 1.25 for the
  // fourth, which makes 2.75. On top of the full base that is 64 x 3.75 = 240.
  EXPECT_DOUBLE_EQ(Get(gun, v_max_laser_range), 64 * 3.75);
}

}  // namespace
