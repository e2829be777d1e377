// The plasma gun's skill nodes: the node that unlocks the gun and its tanks, then the capacity and
// double laser, damage (with the oxygen share), fire rate, reload, chain, lightning, overheat,
// range, charge and explosion nodes. They fill the upper right of the tree, under the tool node.

#include "game/Game_Names.h"
#include "game/objects/skills/Skill_Nodes.h"

namespace game::skills {

namespace nodes_plasma {

using enum Kind;
using enum Text;

// The plasma explosion of a mined block: its base width, which the first explosion-chance node
// publishes when it is created, and the width the size node grants.
const RangeSize kPlasmaExplosionBase{&v_my_resource_range, 80, &v_plasma_explosion_range,
                                     &v_plasma_explosion_base_range};
// Ends in the same two variables as the base entry above, so both describe one explosion width;
// only the source variable and the number differ. Going from 80 to 128 is a factor of 1.6. Table
// rows keep the address of these two objects, not a copy, so they have to stay at namespace scope,
// declared ahead of kNodes, and live as long as the table does.
const RangeSize kPlasmaExplosionSize{&v_my_plasma_range, 128, &v_plasma_explosion_range,
                                     &v_plasma_explosion_base_range};

// name, parent, column, row (cells from the root: right is positive, up negative),
// type, currency, prices, bonus, kind, stat, text[, range]
const Node kNodes[] = {
    {"o_skill_plasma_tool", "o_skill_submarine", 1, 0, 1, 1, Each(20, 1), std::nullopt, Flag,
     &v_is_plasma_tool_available, Empty, nullptr, nullptr, Owner::Global},
    {"o_skill_plasma_tank_01", "o_skill_plasma_tool", 2, 0, 0, 1, Each(50, 1), 30, Add, &v_base_plasma,
     PunctuatedCount},
    {"o_skill_plasma_tank_02", "o_skill_plasma_tank_01", 3, 0, 0, 1, Each(300, 1), 60, Add, &v_base_plasma,
     PunctuatedCount},
    {"o_skill_plasma_tank_03", "o_skill_plasma_tank_02", 4, 0, 0, 1, Each(15000000, 1), 120, Add,
     &v_base_plasma, PunctuatedCount},
    {"o_skill_plasma_tank_10", "o_skill_plasma_tank_03", 5, 0, 1, 1, Each(90000000000, 1), 720, Add,
     &v_base_plasma, PunctuatedCount},
    {"o_skill_plasma_capacity_01", "o_skill_plasma_tool", 1, -1, 0, 1, Each(100, 1), 15, Add,
     &v_total_bonus_plasma_ammo, PunctuatedCount},
    {"o_skill_plasma_capacity_02", "o_skill_plasma_capacity_01", 2, -1, 0, 1, Each(1000000, 1), 25, Add,
     &v_total_bonus_plasma_ammo, PunctuatedCount},
    {"o_skill_plasma_capacity_03", "o_skill_plasma_capacity_02", 3, -1, 0, 1, Each(5000, 5), 3, Add,
     &v_total_bonus_plasma_ammo, PunctuatedCount},
    {"o_skill_plasma_capacity_04", "o_skill_plasma_capacity_03", 4, -1, 0, 1, Each(50000, 5), 5, Add,
     &v_total_bonus_plasma_ammo, PunctuatedCount},
    {"o_skill_double_plasma", "o_skill_plasma_capacity_04", 5, -1, 1, 7, Each(10, 1), 0.05, Flag,
     &v_double_laser, Empty},
    {"o_skill_plasma_damage_01", "o_skill_plasma_capacity_01", 1, -2, 0, 1, Each(15, 10), 0.15, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_02", "o_skill_plasma_damage_01", 2, -2, 0, 1, Each(250, 10), 0.25, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_03", "o_skill_plasma_damage_02", 3, -2, 0, 1, Each(6500, 10), 0.75, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_04", "o_skill_plasma_damage_03", 4, -2, 0, 1, Each(100000, 10), 5, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_05", "o_skill_plasma_damage_04", 5, -2, 0, 1, Each(2500000, 10), 16, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_06", "o_skill_plasma_damage_05", 6, -2, 0, 1, Each(600000000, 10), 80, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_07", "o_skill_plasma_damage_06", 7, -2, 0, 1, Each(10000000000, 10), 150, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_08", "o_skill_plasma_damage_07", 8, -2, 0, 1, Each(2000000000000, 10), 250, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_10", "o_skill_plasma_damage_08", 9, -2, 1, 7, Each(1, 1), 9999.99, Add,
     &v_total_bonus_plasma_damage, PunctuatedPercent},
    {"o_skill_plasma_damage_oxygen", "o_skill_plasma_damage_10", 10, -2, 1, 7, Each(5, 1), 0.02, Add,
     &v_total_bonus_player_oxygen_plasma_damage, OxygenSharePunctuated},
    {"o_skill_plasma_firerate_01", "o_skill_plasma_damage_01", 1, -3, 0, 1, Each(3000, 3), 0.1, Add,
     &v_total_bonus_plasma_fire_rate, PunctuatedPercent},
    {"o_skill_plasma_firerate_02", "o_skill_plasma_firerate_01", 2, -3, 0, 1, Each(80000000, 5), 0.15, Add,
     &v_total_bonus_plasma_fire_rate, PunctuatedPercent},
    {"o_skill_plasma_firerate_03", "o_skill_plasma_firerate_02", 3, -3, 0, 7, Each(1, 5), 0.25, Add,
     &v_total_bonus_plasma_fire_rate, PunctuatedPercent},
    {"o_skill_plasma_ultra_charge", "o_skill_plasma_firerate_03", 4, -3, 1, 7, Each(1, 1), 7, Add,
     &v_total_bonus_plasma_start_speed, PunctuatedPercent},
    {"o_skill_plasma_reload_01", "o_skill_plasma_firerate_01", 1, -4, 0, 1, Each(500, 1), 0.5, Add,
     &v_total_bonus_plasma_reload_speed, PunctuatedPercent},
    {"o_skill_plasma_reload_02", "o_skill_plasma_reload_01", 2, -4, 0, 1, Each(75000000, 1), 1.5, Add,
     &v_total_bonus_plasma_reload_speed, PunctuatedPercent},
    {"o_skill_plasma_ultra_reload", "o_skill_plasma_reload_02", 3, -4, 1, 7, Each(1, 1), 10, Add,
     &v_total_bonus_plasma_reload_speed, PunctuatedPercent},
    {"o_skill_plasma_chain_damage_01", "o_skill_plasma_reload_01", 1, -5, 0, 1, Each(1500, 5), 0.4, Add,
     &v_total_bonus_plasma_chain_damage, PunctuatedPercent},
    {"o_skill_plasma_chain_damage_02", "o_skill_plasma_chain_damage_01", 2, -5, 0, 1, Each(200000000, 3), 140,
     Add, &v_total_bonus_plasma_chain_damage, PunctuatedPercent},
    {"o_skill_plasma_chain_damage_03", "o_skill_plasma_chain_damage_02", 3, -5, 0, 1, Each(2000000, 10), 0.3,
     Add, &v_total_bonus_plasma_chain_damage, PunctuatedPercent},
    {"o_skill_plasma_chain_damage_04", "o_skill_plasma_chain_damage_03", 4, -5, 0, 1, Each(20000000, 10), 0.5,
     Add, &v_total_bonus_plasma_chain_damage, PunctuatedPercent},
    {"o_skill_plasma_chain_further_damage", "o_skill_plasma_chain_damage_04", 5, -5, 1, 1, Each(500000000, 1),
     0.05, Flag, &v_plasma_chain_further_damage, Empty},
    {"o_skill_plasma_chain_number_01", "o_skill_plasma_chain_damage_01", 1, -6, 1, 1, Each(300, 1), 1, Add,
     &v_total_bonus_plasma_chain_number, PlainCount},
    {"o_skill_plasma_chain_number_02", "o_skill_plasma_chain_number_01", 2, -6, 1, 1, Each(100000, 1), 2, Add,
     &v_total_bonus_plasma_chain_number, PlainCount},
    {"o_skill_plasma_chain_number_03", "o_skill_plasma_chain_number_02", 3, -6, 0, 1, Each(250000000, 1), 3,
     Add, &v_total_bonus_plasma_chain_number, PlainCount},
    {"o_skill_plasma_lightning_chance_01", "o_skill_plasma_chain_number_01", 1, -7, 1, 1,
     List({50000000, 250000000, 1000000000, 5000000000}), 5, Add, &v_total_bonus_plasma_lightning_chance,
     PlainPercent},
    {"o_skill_plasma_lightning_chance_02", "o_skill_plasma_lightning_chance_01", 2, -7, 1, 1,
     Each(25000000000000, 1), 30, Add, &v_total_bonus_plasma_lightning_chance, PlainPercent},
    {"o_skill_plasma_lightning_damage_01", "o_skill_plasma_lightning_chance_02", 3, -7, 0, 1,
     Each(300000000, 5), 0.2, Add, &v_total_bonus_plasma_lightning_damage, PunctuatedPercent},
    {"o_skill_plasma_lightning_damage_02", "o_skill_plasma_lightning_damage_01", 4, -7, 0, 1,
     Each(40000000000, 2), 4.5, Add, &v_total_bonus_plasma_lightning_damage, PunctuatedPercent},
    {"o_skill_plasma_lightning_range", "o_skill_plasma_lightning_damage_02", 5, -7, 0, 1,
     Each(50000000000000, 1), 1.5, Add, &v_total_bonus_plasma_lightning_range, PlainPercent100},
    {"o_skill_plasma_overheat_damage_01", "o_skill_plasma_lightning_chance_01", 1, -8, 0, 1, Each(150000, 5),
     0.1, Add, &v_total_bonus_plasma_overheat_damage, DecimalCount},
    {"o_skill_plasma_overheat_damage_02", "o_skill_plasma_overheat_damage_01", 2, -8, 0, 1,
     Each(350000000000, 3), 0.5, Add, &v_total_bonus_plasma_overheat_damage, DecimalCount},
    {"o_skill_plasma_overheat_speed", "o_skill_plasma_overheat_damage_02", 3, -8, 0, 1, Each(2500000, 4), 0.2,
     Add, &v_total_bonus_plasma_overheat_speed, PlainPercent100},
    {"o_skill_plasma_range_01", "o_skill_plasma_overheat_damage_01", 1, -9, 0, 1, Each(50, 1), 0.25, Add,
     &v_total_bonus_plasma_range, PlainPercent100},
    {"o_skill_plasma_range_02", "o_skill_plasma_range_01", 2, -9, 0, 1, Each(20000, 1), 0.5, Add,
     &v_total_bonus_plasma_range, PlainPercent100},
    {"o_skill_plasma_range_03", "o_skill_plasma_range_02", 3, -9, 0, 1, Each(2500000000, 1), 0.75, Add,
     &v_total_bonus_plasma_range, PlainPercent100},
    {"o_skill_plasma_range_04", "o_skill_plasma_range_03", 4, -9, 0, 7, Each(2, 1), 1.25, Add,
     &v_total_bonus_plasma_range, PlainPercent100},
    {"o_skill_plasma_charge_01", "o_skill_plasma_range_01", 1, -10, 0, 1, Each(25, 5), 0.2, Add,
     &v_total_bonus_plasma_start_speed, PunctuatedPercent},
    {"o_skill_plasma_charge_02", "o_skill_plasma_charge_01", 2, -10, 0, 1, Each(7500000, 5), 0.4, Add,
     &v_total_bonus_plasma_start_speed, PunctuatedPercent},
    {"o_skill_plasma_explosion_chance_01", "o_skill_plasma_charge_01", 1, -11, 1, 1,
     List({10000, 100000, 1000000, 10000000}), 10, Accumulate, &v_total_bonus_plasma_explosion_chance,
     PlainPercent, &kPlasmaExplosionBase},
    {"o_skill_plasma_explosion_chance_02", "o_skill_plasma_explosion_chance_01", 2, -11, 1, 1,
     List({500000000000, 5000000000000}), 20, Accumulate, &v_total_bonus_plasma_explosion_chance,
     PlainPercent},
    {"o_skill_plasma_explosion_size", "o_skill_plasma_explosion_chance_02", 3, -11, 0, 1,
     Each(20000000000000, 1), std::nullopt, Range, nullptr, RangePercent, &kPlasmaExplosionSize},
    {"o_skill_plasma_explosion_damage_01", "o_skill_plasma_explosion_chance_01", 1, -12, 0, 1,
     Each(150000000, 1), 25, Add, &v_total_bonus_plasma_explosion_damage, PunctuatedPercent},
    {"o_skill_plasma_explosion_damage_02", "o_skill_plasma_explosion_damage_01", 2, -12, 0, 7, Each(6, 1),
     375, Add, &v_total_bonus_plasma_explosion_damage, PunctuatedPercent},
};

}  // namespace nodes_plasma

// Hands out a non-owning view of the table. The rows have static storage, so the span stays valid
// after the return and callers have nothing to free, and its const element type keeps them from
// changing a row. This is the table's way out of the file: a const array at namespace scope has
// internal linkage, so other files cannot name kNodes directly.
std::span<const Node> PlasmaNodes() {
  using namespace nodes_plasma;
  // The array converts to a span that takes its length from the array type, so adding or removing
  // a row needs no count updated here. The using directive above is confined to this function,
  // which keeps short enumerator names such as Add, Flag and Empty from spilling into
  // game::skills.
  return kNodes;
}

}  // namespace game::skills

using game::skills::BuildNode;

// Every node object's Create: its row made into its skill struct.
// clang-format off
TSL_EVENT(o_skill_plasma_tool, Create, 0) { BuildNode(self); }
// The call passes nothing but the instance, so the row has to be found from the object itself. A
// new node therefore needs two entries, a row in kNodes and a Create line here. The row holds its
// name as a string while this macro takes it as an identifier, so the compiler will not notice
// when the two spellings differ.
TSL_EVENT(o_skill_plasma_tank_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_tank_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_tank_03, Create, 0) { BuildNode(self); }
// The tank numbers skip from 03 to 10, and the row names o_skill_plasma_tank_03 as parent: the
// links come from the parent column, not from the suffix. The four tanks add 30, 60, 120 and 720
// to v_base_plasma, 930 together.
TSL_EVENT(o_skill_plasma_tank_10, Create, 0) { BuildNode(self); }
// Hangs from the tool node rather than from a tank, and adds to v_total_bonus_plasma_ammo instead
// of v_base_plasma, so tanks and capacity nodes feed separate variables. It is also a fork:
// capacity_02 continues to the right and damage_01 starts the next row up.
TSL_EVENT(o_skill_plasma_capacity_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_capacity_02, Create, 0) { BuildNode(self); }
// Prices do not climb steadily along a chain. This row lists 5000 after its parent's 1000000, with
// a bonus of 3 after 25, so a node's place cannot be worked out from its price.
TSL_EVENT(o_skill_plasma_capacity_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_capacity_04, Create, 0) { BuildNode(self); }
// Ends the capacity row but leaves the ammo total alone: its kind is Flag and its target is
// v_double_laser. Its price of 10 is in currency 7, so it does not compare with the currency 1
// prices of the nodes before it.
TSL_EVENT(o_skill_double_plasma, Create, 0) { BuildNode(self); }
// Part of the spine in column 1. The first node of each row has the first node of the row below as
// its parent, from the tool at row 0 up to explosion_damage_01 at row -12. Renaming or removing
// one of these means updating the parent in the row above as well as in its own row.
TSL_EVENT(o_skill_plasma_damage_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_damage_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_damage_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_damage_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_damage_05, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_damage_06, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_damage_07, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_damage_08, Create, 0) { BuildNode(self); }
// Its parent is damage_08, as there is no 09, and it sits in column 9 right after it. It adds to
// the same total as the other numbered damage nodes.
TSL_EVENT(o_skill_plasma_damage_10, Create, 0) { BuildNode(self); }
// Continues the damage row to column 10, the furthest right in this table, but adds to
// v_total_bonus_player_oxygen_plasma_damage, apart from the plain damage total, and has a text
// kind of its own.
TSL_EVENT(o_skill_plasma_damage_oxygen, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_firerate_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_firerate_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_firerate_03, Create, 0) { BuildNode(self); }
// Stands at the end of the fire rate row yet adds to v_total_bonus_plasma_start_speed, the
// variable the two charge nodes at row -10 also raise. A change to how that total is used affects
// all three nodes.
TSL_EVENT(o_skill_plasma_ultra_charge, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_reload_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_reload_02, Create, 0) { BuildNode(self); }
// Unlike the ultra charge node, this one stays with its row's stat. The three reload nodes add
// 0.5, 1.5 and 10 to one total, 12 together.
TSL_EVENT(o_skill_plasma_ultra_reload, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_chain_damage_01, Create, 0) { BuildNode(self); }
// Its bonus of 140 dwarfs the 0.3 and 0.5 of the two nodes after it, which also have lower prices.
// All four chain damage nodes add to one total, so the order of the links does not change the sum.
TSL_EVENT(o_skill_plasma_chain_damage_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_chain_damage_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_chain_damage_04, Create, 0) { BuildNode(self); }
// Switches on v_plasma_chain_further_damage, separate from the chain damage total its row has been
// adding to.
TSL_EVENT(o_skill_plasma_chain_further_damage, Create, 0) { BuildNode(self); }
// Starts a row from chain_damage_01, not from the end of the chain damage row. The three number
// nodes add 1, 2 and 3, so 6 in all, and are shown as plain counts.
TSL_EVENT(o_skill_plasma_chain_number_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_chain_number_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_chain_number_03, Create, 0) { BuildNode(self); }
// Its prices are listed one by one because they rise, from 50000000 to 5000000000. The chance
// bonuses are written as whole numbers, 5 and 30, where the damage rows use fractions such as 0.2,
// and the text kind differs to match.
TSL_EVENT(o_skill_plasma_lightning_chance_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_lightning_chance_02, Create, 0) { BuildNode(self); }
// Follows lightning_chance_02 in the same row, which holds three stats in turn: chance, damage and
// range.
TSL_EVENT(o_skill_plasma_lightning_damage_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_lightning_damage_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_lightning_range, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_overheat_damage_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_overheat_damage_02, Create, 0) { BuildNode(self); }
// Closes the overheat row with a separate speed total. The two nodes before it add to overheat
// damage and use DecimalCount, while this one uses a percent text.
TSL_EVENT(o_skill_plasma_overheat_speed, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_range_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_range_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_range_03, Create, 0) { BuildNode(self); }
// The four range nodes add 0.25, 0.5, 0.75 and 1.25 to one total, 2.75 together. This last one is
// priced in currency 7, the others in currency 1.
TSL_EVENT(o_skill_plasma_range_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_charge_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_charge_02, Create, 0) { BuildNode(self); }
// Carries a range entry although its kind is Accumulate, not Range. That pointer is what ties the
// base width of 80 to this node, so dropping it from the row would leave the base entry unused.
TSL_EVENT(o_skill_plasma_explosion_chance_01, Create, 0) { BuildNode(self); }
// Adds to the same chance total as the first node but passes no range entry, so the base width is
// tied to one node only.
TSL_EVENT(o_skill_plasma_explosion_chance_02, Create, 0) { BuildNode(self); }
// The one row with a null stat, and it has no bonus either: what it grants comes entirely from
// kPlasmaExplosionSize. Code that walks the table must not assume that a stat pointer is present.
TSL_EVENT(o_skill_plasma_explosion_size, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_plasma_explosion_damage_01, Create, 0) { BuildNode(self); }
// Adds 375 to the 25 of its parent, 400 in all, on the topmost row of this table.
TSL_EVENT(o_skill_plasma_explosion_damage_02, Create, 0) { BuildNode(self); }
// clang-format on
