// The bubble gun's skill nodes: ammunition (magazine and reserve), damage, critical hits, fire
// rate and reloading, the bubbles' speed, size and life, doppel shots, penetration and homing,
// the finishing blows (execute, first strike, smite), chain bubbles and friendly bubbles. The
// damage row runs left from the root; the other families fill the upper left of the tree.

#include "game/Game_Names.h"
#include "game/objects/skills/Skill_Nodes.h"

namespace game::skills {

namespace nodes_bubble {

using enum Kind;
using enum Text;

// The friendly bubbles' explosion: its base size, which the first chance node publishes when it
// is created, and the sizes the two size nodes grant.
constexpr double kFriendlyBubbleBaseSize = 100;
// Member order matters here: the current range comes before the base range, and both are pointers
// of one type, so swapping them would still compile. The row that uses this entry is of kind
// Accumulate, not Range, so BuildNode writes 100 to the base and then copies it to the current
// range each time that node is created. A size granted earlier is lost at that point until the
// size nodes' actions run again.
const RangeSize kFriendlyBubbleBase{&v_my_bubble_range, kFriendlyBubbleBaseSize,
                                    &v_friendly_bubble_explosion_range,
                                    &v_friendly_bubble_explosion_base_range};
// The size is absolute, not an increment on the base. With a base of 100 the description gives 125
// / 100 x 100, so "125%", for modes -1 and 1, while mode 0 shows the current global range instead.
const RangeSize kFriendlyBubbleSize01{&v_my_bubble_range, 125, &v_friendly_bubble_explosion_range,
                                      &v_friendly_bubble_explosion_base_range};
// Act writes a size only when the current range is smaller, so the two grants do not add up and
// may run in either order: 125 then 200 ends at 200, and 200 then 125 stays at 200.
const RangeSize kFriendlyBubbleSize02{&v_my_bubble_range, 200, &v_friendly_bubble_explosion_range,
                                      &v_friendly_bubble_explosion_base_range};

// name, parent, column, row (cells from the root: left and up are negative),
// type, currency, prices, bonus, kind, stat, text[, range]
const Node kNodes[] = {
    {"o_skill_bubble_damage_01", "o_skill_submarine", -1, 0, 0, 1, Each(5, 10), 0.05, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_damage_02", "o_skill_bubble_damage_01", -2, 0, 0, 3, Each(250, 10), 0.5, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_damage_03", "o_skill_bubble_damage_02", -3, 0, 0, 4, Each(10, 10), 0.8, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_damage_04", "o_skill_bubble_damage_03", -4, 0, 0, 4, Each(1000, 10), 6, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_damage_05", "o_skill_bubble_damage_04", -5, 0, 0, 5, Each(50, 10), 13, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_damage_06", "o_skill_bubble_damage_05", -6, 0, 0, 5, Each(3000, 10), 27, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_damage_07", "o_skill_bubble_damage_06", -7, 0, 0, 6, Each(300, 10), 65, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_damage_08", "o_skill_bubble_damage_07", -8, 0, 0, 6, Each(30000, 10), 150, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_damage_10", "o_skill_bubble_damage_08", -9, 0, 1, 7, Each(1, 1), 9999.99, Add,
     &v_total_bonus_bubble_damage, PunctuatedPercent},
    {"o_skill_bubble_capacity_01", "o_skill_bubble_damage_01", -1, -1, 0, 3, Each(100, 1), 6, Add,
     &v_total_bonus_bubble_ammo, PunctuatedCount},
    {"o_skill_bubble_capacity_02", "o_skill_bubble_capacity_01", -2, -1, 0, 5, Each(1500, 1), 9, Add,
     &v_total_bonus_bubble_ammo, PunctuatedCount},
    {"o_skill_bubble_capacity_03", "o_skill_bubble_capacity_02", -3, -1, 0, 5, Each(250, 10), 1, Add,
     &v_total_bonus_bubble_ammo, PunctuatedCount},
    {"o_skill_bubble_capacity_04", "o_skill_bubble_capacity_03", -4, -1, 0, 6, Each(400, 7), 2, Add,
     &v_total_bonus_bubble_ammo, PunctuatedCount},
    {"o_skill_bubble_tank_01", "o_skill_bubble_capacity_01", -1, -2, 0, 3, Each(50, 1), 24, Add,
     &v_base_bubbles, PunctuatedCount},
    {"o_skill_bubble_tank_02", "o_skill_bubble_tank_01", -2, -2, 0, 3, Each(800, 1), 48, Add, &v_base_bubbles,
     PunctuatedCount},
    {"o_skill_bubble_tank_03", "o_skill_bubble_tank_02", -3, -2, 0, 5, Each(5000, 1), 96, Add,
     &v_base_bubbles, PunctuatedCount},
    {"o_skill_bubble_tank_10", "o_skill_bubble_tank_03", -4, -2, 1, 6, Each(2000, 1), 612, Add,
     &v_base_bubbles, PunctuatedCount},
    {"o_skill_bubble_critical_chance_01", "o_skill_bubble_tank_01", -1, -3, 1, 6, Each(2000, 10), 2, Add,
     &v_total_bonus_bubble_critical_chance, PlainPercent},
    {"o_skill_bubble_critical_chance_02", "o_skill_bubble_critical_chance_01", -2, -3, 0, 6, Each(60000, 5),
     6, Add, &v_total_bonus_bubble_critical_chance, PlainPercent},
    {"o_skill_bubble_critical_chance_10", "o_skill_bubble_critical_chance_02", -3, -3, 1, 7, Each(1, 1), 50,
     Add, &v_total_bonus_bubble_critical_chance, PlainPercent},
    {"o_skill_bubble_critical_damage_01", "o_skill_bubble_critical_chance_01", -1, -4, 0, 6, Each(8000, 4),
     0.75, Add, &v_total_bonus_bubble_critical_damage, PunctuatedPercent},
    {"o_skill_bubble_critical_damage_02", "o_skill_bubble_critical_damage_01", -2, -4, 0, 6, Each(20000, 2),
     2, Add, &v_total_bonus_bubble_critical_damage, PunctuatedPercent},
    {"o_skill_bubble_critical_damage_03", "o_skill_bubble_critical_damage_02", -3, -4, 0, 6, Each(250000, 2),
     10, Add, &v_total_bonus_bubble_critical_damage, PunctuatedPercent},
    {"o_skill_bubble_firerate_01", "o_skill_bubble_critical_damage_01", -1, -5, 0, 3, Each(600, 5), 0.05, Add,
     &v_total_bonus_bubble_fire_rate, PunctuatedPercent},
    {"o_skill_bubble_firerate_02", "o_skill_bubble_firerate_01", -2, -5, 0, 5, Each(4000, 5), 0.2, Add,
     &v_total_bonus_bubble_fire_rate, PunctuatedPercent},
    {"o_skill_bubble_firerate_03", "o_skill_bubble_firerate_02", -3, -5, 0, 6, Each(40000, 5), 0.25, Add,
     &v_total_bonus_bubble_fire_rate, PunctuatedPercent},
    {"o_skill_bubble_reload_01", "o_skill_bubble_firerate_01", -1, -6, 0, 3, Each(500, 1), 0.5, Add,
     &v_total_bonus_bubble_reload_speed, PunctuatedPercent},
    {"o_skill_bubble_reload_02", "o_skill_bubble_reload_01", -2, -6, 0, 5, Each(4000, 1), 1.5, Add,
     &v_total_bonus_bubble_reload_speed, PunctuatedPercent},
    {"o_skill_bubble_ultra_reload", "o_skill_bubble_reload_02", -3, -6, 1, 7, Each(1, 1), 10, Add,
     &v_total_bonus_bubble_reload_speed, PunctuatedPercent},
    {"o_skill_mult_reload", "o_skill_bubble_ultra_reload", -4, -6, 0, 1, Each(300, 1), 0.05, Flag,
     &v_mult_reload, Empty},
    {"o_skill_bubble_speed_01", "o_skill_bubble_reload_01", -1, -7, 0, 3, Each(200, 5), 0.2, Add,
     &v_total_bonus_bubble_projectile_speed, PlainPercent100},
    {"o_skill_bubble_speed_02", "o_skill_bubble_speed_01", -2, -7, 0, 6, Each(9000, 2), 0.5, Add,
     &v_total_bonus_bubble_projectile_speed, PlainPercent100},
    {"o_skill_bubble_duration_01", "o_skill_bubble_speed_02", -3, -7, 0, 3, Each(100, 1), 1, Add,
     &v_total_bonus_bubble_life_time, PlainPercent100},
    {"o_skill_bubble_size_01", "o_skill_bubble_speed_01", -1, -8, 0, 3, Each(50, 1), 0.5, Add,
     &v_total_bonus_bubble_projectile_size, PlainPercent100},
    {"o_skill_bubble_size_02", "o_skill_bubble_size_01", -2, -8, 0, 6, Each(2000, 2), 0.5, Add,
     &v_total_bonus_bubble_projectile_size, PlainPercent100},
    {"o_skill_bubble_size_10", "o_skill_bubble_size_02", -3, -8, 1, 7, Each(1, 1), 1, Add,
     &v_total_bonus_bubble_projectile_size, PlainPercent100},
    {"o_skill_bubble_doppel_01", "o_skill_bubble_size_01", -1, -9, 1, 3, Each(100, 4), 10, Add,
     &v_total_bonus_doppel_bubble_chance, PlainPercent},
    {"o_skill_bubble_doppel_02", "o_skill_bubble_doppel_01", -2, -9, 0, 4, Each(1250, 3), 20, Add,
     &v_total_bonus_doppel_bubble_chance, PlainPercent},
    {"o_skill_bubble_doppel_03", "o_skill_bubble_doppel_02", -3, -9, 0, 5, Each(60, 5), 10, Add,
     &v_total_bonus_doppel_bubble_chance, PlainPercent},
    {"o_skill_bubble_penetration_01", "o_skill_bubble_doppel_01", -1, -10, 0, 5, Each(600, 5), 0.1, Add,
     &v_total_bonus_bubble_penetration, PlainPercent100},
    {"o_skill_bubble_penetration_02", "o_skill_bubble_penetration_01", -2, -10, 0, 6, Each(5000, 5), 0.6, Add,
     &v_total_bonus_bubble_penetration, PlainPercent100},
    {"o_skill_homing_bubbles", "o_skill_bubble_penetration_02", -3, -10, 1, 6, Each(100000, 1), 0.05, Flag,
     &v_homing_bubbles, Empty},
    {"o_skill_bubble_execute_01", "o_skill_bubble_penetration_01", -1, -11, 0, 6, Each(30000, 1), 0.1, Set,
     &v_total_bonus_bubble_execute_threshold, ExecutePercent},
    {"o_skill_bubble_execute_02", "o_skill_bubble_execute_01", -2, -11, 0, 6, Each(150000, 1), 0.25, Set,
     &v_total_bonus_bubble_execute_threshold, ExecutePercent},
    {"o_skill_bubble_first_strike_01", "o_skill_bubble_execute_01", -1, -12, 0, 4,
     List({1000, 5000, 10000, 15000}), 0.5, Add, &v_total_bonus_bubble_first_strike, DecimalCount},
    {"o_skill_bubble_first_strike_02", "o_skill_bubble_first_strike_01", -2, -12, 0, 6, List({12000, 20000}),
     4, Add, &v_total_bonus_bubble_first_strike, DecimalCount},
    {"o_skill_bubble_smite", "o_skill_bubble_first_strike_01", -1, -13, 0, 5, Each(1000, 5), 0.5, Add,
     &v_total_bonus_bubble_smite, SmitePair},
    {"o_skill_bubble_smite_02", "o_skill_bubble_smite", -2, -13, 0, 6, Each(12500, 5), 0.5, Add,
     &v_total_bonus_bubble_smite, SmitePair},
    {"o_skill_bubble_smite_threshold", "o_skill_bubble_smite_02", -3, -13, 0, 6, Each(6500, 1), 0.25, Add,
     &v_bubble_smite_threshold, PlainPercent100},
    {"o_skill_chain_bubble", "o_skill_bubble_smite", -1, -14, 1, 6, List({2000, 4000, 8000, 16000, 32000}), 4,
     Add, &v_total_bonus_chain_bubble_chance, PlainPercent},
    {"o_skill_chain_bubble_number", "o_skill_chain_bubble", -2, -14, 0, 6, Each(100000, 1), 1, Add,
     &v_multbubble_number, PlainCount},
    {"o_skill_friendly_bubble_chance_01", "o_skill_chain_bubble", -1, -15, 1, 5, List({1000, 2000, 5000}), 4,
     Accumulate, &v_total_bonus_friendly_bubble_chance, PlainPercent, &kFriendlyBubbleBase},
    {"o_skill_friendly_bubble_chance_02", "o_skill_friendly_bubble_chance_01", -2, -15, 0, 6,
     List({10000, 50000}), 6, Add, &v_total_bonus_friendly_bubble_chance, PlainPercent},
    {"o_skill_friendly_bubble_damage_01", "o_skill_friendly_bubble_chance_01", -1, -16, 0, 6, Each(500, 1),
     40, Add, &v_total_bonus_friendly_bubble_damage, PunctuatedPercent},
    {"o_skill_friendly_bubble_damage_02", "o_skill_friendly_bubble_damage_01", -2, -16, 0, 6, Each(5000, 1),
     20, Add, &v_total_bonus_friendly_bubble_damage, PunctuatedPercent},
    {"o_skill_friendly_bubble_damage_10", "o_skill_friendly_bubble_damage_02", -3, -16, 1, 6, Each(100000, 1),
     80, Add, &v_total_bonus_friendly_bubble_damage, PunctuatedPercent},
    {"o_skill_friendly_bubble_size_01", "o_skill_friendly_bubble_damage_01", -1, -17, 0, 5, Each(4000, 1),
     std::nullopt, Range, nullptr, RangePercent, &kFriendlyBubbleSize01},
    {"o_skill_friendly_bubble_size_02", "o_skill_friendly_bubble_size_01", -2, -17, 0, 6, Each(75000, 1),
     std::nullopt, Range, nullptr, RangePercent, &kFriendlyBubbleSize02},
};

}  // namespace nodes_bubble

// The span views the static array without copying it. Index() keeps the addresses of these rows
// and of their names for the rest of the run, so the array has to stay in static storage and must
// not be rebuilt.
std::span<const Node> BubbleNodes() {
  using namespace nodes_bubble;
  // The span takes its length from the array, so a new row is counted without further edits. It
  // still needs its own Create below.
  return kNodes;
}

}  // namespace game::skills

using game::skills::BuildNode;

// Every node object's Create: its row made into its skill struct.
// clang-format off
TSL_EVENT(o_skill_bubble_damage_01, Create, 0) { BuildNode(self); }
// The event passes no row: BuildNode looks it up by the object's name, so the name here and the
// first string of the row must match exactly, or the Create throws.
TSL_EVENT(o_skill_bubble_damage_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_damage_03, Create, 0) { BuildNode(self); }
// The damage rows all add to one stat, so their order of purchase does not change the sum. Ten
// levels here add 6 x 10 = 60, on top of 0.5, 5 and 8 from the three rows before.
TSL_EVENT(o_skill_bubble_damage_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_damage_05, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_damage_06, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_damage_07, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_damage_08, Create, 0) { BuildNode(self); }
// The parent is damage_08, as the family has no 09; the column still continues at -9. One level
// adds 9999.99, which the text multiplies by 100 and shows as about a million percent.
TSL_EVENT(o_skill_bubble_damage_10, Create, 0) { BuildNode(self); }
// This bonus is a flat count, so the text does not multiply it by 100. The fully bought family
// adds 6 + 9 + 1 x 10 + 2 x 7 = 39.
TSL_EVENT(o_skill_bubble_capacity_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_capacity_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_capacity_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_capacity_04, Create, 0) { BuildNode(self); }
// The tank rows add straight to base_bubbles, so mode 0 shows that whole stat and not just what
// the nodes gave. Together they add 24 + 48 + 96 + 612 = 780.
TSL_EVENT(o_skill_bubble_tank_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_tank_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_tank_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_tank_10, Create, 0) { BuildNode(self); }
// Chances are held in percentage points, unlike the damage fractions: 2 is written "2%" without
// the factor of 100. The whole family gives 2 x 10 + 6 x 5 + 50 = 100 points.
TSL_EVENT(o_skill_bubble_critical_chance_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_critical_chance_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_critical_chance_10, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_critical_damage_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_critical_damage_02, Create, 0) { BuildNode(self); }
// Its price of 250000 is the highest in this group and still below the 32-bit limit, so PriceArray
// stores every price of these rows as a real.
TSL_EVENT(o_skill_bubble_critical_damage_03, Create, 0) { BuildNode(self); }
// Bonuses here are fractions: the three rows give 0.05 x 5 + 0.2 x 5 + 0.25 x 5 = 2.5, shown as
// 250%.
TSL_EVENT(o_skill_bubble_firerate_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_firerate_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_firerate_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_reload_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_reload_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_ultra_reload, Create, 0) { BuildNode(self); }
// A flag node's action writes true without looking at the level or the bonus. The 0.05 is still
// stored in the struct, but neither the action nor the empty text reads it.
TSL_EVENT(o_skill_mult_reload, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_speed_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_speed_02, Create, 0) { BuildNode(self); }
// The parent is speed_02, so this node hangs off the speed family although it changes a different
// stat.
TSL_EVENT(o_skill_bubble_duration_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_size_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_size_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_size_10, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_doppel_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_doppel_02, Create, 0) { BuildNode(self); }
// Nothing in the action caps the stat: the three doppel rows sum to 10 x 4 + 20 x 3 + 10 x 5 = 150
// points.
TSL_EVENT(o_skill_bubble_doppel_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_penetration_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_penetration_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_homing_bubbles, Create, 0) { BuildNode(self); }
// A set action replaces the stat. That is why mode 1 shows the bonus alone.
TSL_EVENT(o_skill_bubble_execute_01, Create, 0) { BuildNode(self); }
// With both execute nodes bought, the action that runs last decides the threshold. After this one
// it is 0.25, not 0.1 + 0.25, and the text for the next level reads "25%".
TSL_EVENT(o_skill_bubble_execute_02, Create, 0) { BuildNode(self); }
// The listed prices also fix the number of levels: four prices make four levels, which add 0.5 x 4
// = 2.
TSL_EVENT(o_skill_bubble_first_strike_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_first_strike_02, Create, 0) { BuildNode(self); }
// Mode -1 returns an array of two texts and the other modes a single string, so whoever shows the
// description has to accept both forms.
TSL_EVENT(o_skill_bubble_smite, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_bubble_smite_02, Create, 0) { BuildNode(self); }
// The stat raised here is the one the smite descriptions read from the player as their second
// text. A threshold of 0.25 appears there as "25.0%".
TSL_EVENT(o_skill_bubble_smite_threshold, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_chain_bubble, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_chain_bubble_number, Create, 0) { BuildNode(self); }
// Creating this node sets the base range that the size nodes' descriptions divide by, so it has to
// exist before they are asked for text. Its action also records its own share: at level 3,
// total_bonus is 4 x 3 = 12.
TSL_EVENT(o_skill_friendly_bubble_chance_01, Create, 0) { BuildNode(self); }
// This row has no range entry, so creating it leaves the explosion sizes alone. Its two levels add
// 12 to the same chance stat.
TSL_EVENT(o_skill_friendly_bubble_chance_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_friendly_bubble_damage_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_friendly_bubble_damage_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_friendly_bubble_damage_10, Create, 0) { BuildNode(self); }
// The row has neither bonus nor stat. Describe handles the range text before it would call
// ReadStat, which dereferences the stat pointer, so a plain value style or an Add kind here would
// follow a null pointer.
TSL_EVENT(o_skill_friendly_bubble_size_01, Create, 0) { BuildNode(self); }
// Modes -1 and 1 both give "200%", the struct's own size. Mode 0 gives "125%" while only the first
// size node has taken effect.
TSL_EVENT(o_skill_friendly_bubble_size_02, Create, 0) { BuildNode(self); }
// clang-format on
