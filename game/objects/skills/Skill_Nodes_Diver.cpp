// The diver's skill nodes: oxygen tanks, regeneration, catch and deep breath, the oxygen-linked
// nodes, movement, pickup range and shock, the player's inventory, the shared slot capacity and
// the submarine storage, and the robot and starfish companions. They fill the lower left of the
// tree.

#include "game/Game_Names.h"
#include "game/objects/skills/Skill_Nodes.h"

namespace game::skills {

namespace nodes_diver {

using enum Kind;
using enum Text;

// name, parent, column, row (cells from the root: left is negative, down positive),
// type, currency, prices, bonus, kind, stat, text[, range, extra, owner]
const Node kNodes[] = {
    {"o_skill_oxygen_tank_01", "o_skill_submarine", -1, 1, 0, 1, Each(5, 10), 10, Add, &v_base_oxygen,
     PunctuatedCount},
    {"o_skill_oxygen_tank_02", "o_skill_oxygen_tank_01", -2, 1, 0, 1, Each(50, 10), 80, Add, &v_base_oxygen,
     PunctuatedCount},
    {"o_skill_oxygen_tank_03", "o_skill_oxygen_tank_02", -3, 1, 0, 1, Each(2000, 10), 120, Add,
     &v_base_oxygen, PunctuatedCount},
    {"o_skill_oxygen_tank_04", "o_skill_oxygen_tank_03", -4, 1, 0, 1, Each(200000, 10), 400, Add,
     &v_base_oxygen, PunctuatedCount},
    {"o_skill_oxygen_tank_05", "o_skill_oxygen_tank_04", -5, 1, 0, 1, Each(1000000, 10), 840, Add,
     &v_base_oxygen, PunctuatedCount},
    {"o_skill_oxygen_tank_06", "o_skill_oxygen_tank_05", -6, 1, 0, 1, Each(50000000, 10), 5000, Add,
     &v_base_oxygen, PunctuatedCount},
    {"o_skill_oxygen_tank_07", "o_skill_oxygen_tank_06", -7, 1, 0, 1, Each(4000000000, 10), 10000, Add,
     &v_base_oxygen, PunctuatedCount},
    {"o_skill_oxygen_tank_08", "o_skill_oxygen_tank_07", -8, 1, 0, 1, Each(800000000000, 10), 80000, Add,
     &v_base_oxygen, PunctuatedCount},
    {"o_skill_oxygen_tank_10", "o_skill_oxygen_tank_08", -9, 1, 1, 7, Each(15, 1), 9999999, Add,
     &v_base_oxygen, PunctuatedCount},
    {"o_skill_oxygen_tank_extra_01", "o_skill_oxygen_tank_01", -1, 2, 0, 1, Each(16000000, 5), 0.1, Add,
     &v_total_bonus_player_oxygen_max, PlainPercent100},
    {"o_skill_oxygen_tank_extra_02", "o_skill_oxygen_tank_extra_01", -2, 2, 0, 1, Each(6000000000000, 2),
     0.75, Add, &v_total_bonus_player_oxygen_max, PlainPercent100},
    {"o_skill_oxygen_regen_amount_01", "o_skill_oxygen_tank_extra_01", -1, 3, 0, 1, Each(50000, 2), 125, Add,
     &v_total_bonus_player_oxygen_regen_amount, PunctuatedCount},
    {"o_skill_oxygen_regen_amount_02", "o_skill_oxygen_regen_amount_01", -2, 3, 0, 1, Each(100000000, 2), 750,
     Add, &v_total_bonus_player_oxygen_regen_amount, PunctuatedCount},
    {"o_skill_oxygen_regen_amount_03", "o_skill_oxygen_regen_amount_02", -3, 3, 0, 1, Each(300000000000, 2),
     2500, Add, &v_total_bonus_player_oxygen_regen_amount, PunctuatedCount},
    {"o_skill_oxygen_regen_speed_01", "o_skill_oxygen_regen_amount_01", -1, 4, 0, 1, Each(6500000, 2), 0.25,
     Add, &v_total_bonus_player_oxygen_regen_speed, PunctuatedPercent},
    {"o_skill_oxygen_regen_speed_02", "o_skill_oxygen_regen_speed_01", -2, 4, 0, 1, Each(500000000, 2), 2,
     Add, &v_total_bonus_player_oxygen_regen_speed, PunctuatedPercent},
    {"o_skill_oxygen_regen_speed_03", "o_skill_oxygen_regen_speed_02", -3, 4, 0, 7, Each(1, 1), 80, Add,
     &v_total_bonus_player_oxygen_regen_speed, PunctuatedPercent},
    {"o_skill_oxygen_catch_01", "o_skill_oxygen_regen_speed_01", -1, 5, 0, 1, Each(80000, 5), 80, Add,
     &v_catch_oxygen, PunctuatedCount},
    {"o_skill_oxygen_catch_02", "o_skill_oxygen_catch_01", -2, 5, 0, 1, Each(800000000, 5), 1000, Add,
     &v_catch_oxygen, PunctuatedCount},
    {"o_skill_deep_breath", "o_skill_oxygen_catch_02", -3, 5, 0, 1, List({10, 100, 1000}), 0.1, Add,
     &v_total_bonus_player_oxygen_drain_amount_resistance, PlainPercent100},
    {"o_skill_bubble_damage_oxygen", "o_skill_oxygen_catch_01", -1, 6, 1, 7, Each(5, 1), 0.02, Add,
     &v_total_bonus_player_oxygen_bubble_damage, OxygenShare},
    {"o_skill_jellyfish_oxygen", "o_skill_bubble_damage_oxygen", -2, 6, 1, 6, Each(6000, 1), 250, Add,
     &v_jellyfish_oxygen_max_increase, PermanentOxygen, nullptr, &v_oxygen_jellyfish_permanent_increase},
    {"o_skill_resource_oxygen", "o_skill_jellyfish_oxygen", -3, 6, 1, 1, Each(200000000000, 1), 500, Add,
     &v_resource_oxygen_max_increase, PermanentOxygen, nullptr, &v_oxygen_resource_permanent_increase},
    {"o_skill_movement_speed_01", "o_skill_bubble_damage_oxygen", -1, 7, 0, 1, Each(2000, 4), 0.05, Add,
     &v_total_bonus_player_movement_speed, PlainPercent100},
    {"o_skill_movement_speed_02", "o_skill_movement_speed_01", -2, 7, 0, 1, Each(150000000, 3), 0.1, Add,
     &v_total_bonus_player_movement_speed, PlainPercent100},
    {"o_skill_movement_speed_10", "o_skill_movement_speed_02", -3, 7, 1, 7, Each(2, 1), 1, Add,
     &v_total_bonus_player_movement_speed, PlainPercent100},
    {"o_skill_pickup_range_01", "o_skill_movement_speed_01", -1, 8, 0, 3, Each(750, 1), 0.25, Add,
     &v_total_bonus_player_pickup_range, PunctuatedPercent},
    {"o_skill_pickup_range_02", "o_skill_pickup_range_01", -2, 8, 0, 4, Each(1500, 1), 0.5, Add,
     &v_total_bonus_player_pickup_range, PunctuatedPercent},
    {"o_skill_pickup_range_03", "o_skill_pickup_range_02", -3, 8, 0, 5, Each(4000, 1), 0.75, Add,
     &v_total_bonus_player_pickup_range, PunctuatedPercent},
    {"o_skill_pickup_range_10", "o_skill_pickup_range_03", -4, 8, 1, 7, Each(1, 1), 99.99, Add,
     &v_total_bonus_player_pickup_range, PunctuatedPercent},
    {"o_skill_shock_frequency", "o_skill_pickup_range_01", -1, 9, 0, 1, Each(1000000000000, 1), 5, Add,
     &v_total_bonus_shock_frequency, PunctuatedPercent},
    {"o_skill_shock_resistance_01", "o_skill_shock_frequency", -2, 9, 0, 1, Each(250000000000, 1), 1.5, Add,
     &v_total_bonus_damage_resistance, PunctuatedPercent},
    {"o_skill_shock_resistance_10", "o_skill_shock_resistance_01", -3, 9, 1, 7, Each(1, 1), 999.9, Add,
     &v_total_bonus_damage_resistance, PunctuatedPercent},
    {"o_skill_player_slots_01", "o_skill_shock_frequency", -1, 10, 0, 1, Each(10, 1), 1, Add,
     &v_total_bonus_player_inventory_slot_number, PlainCount},
    {"o_skill_player_slots_02", "o_skill_player_slots_01", -2, 10, 0, 1, Each(500, 1), 2, Add,
     &v_total_bonus_player_inventory_slot_number, PlainCount},
    {"o_skill_player_slots_03", "o_skill_player_slots_02", -3, 10, 0, 1, Each(25000000, 1), 2, Add,
     &v_total_bonus_player_inventory_slot_number, PlainCount},
    {"o_skill_player_slots_04", "o_skill_player_slots_03", -4, 10, 0, 1, Each(80000000, 1), 3, Add,
     &v_total_bonus_player_inventory_slot_number, PlainCount},
    {"o_skill_player_slots_05", "o_skill_player_slots_04", -5, 10, 0, 1, Each(10000000000000, 1), 3, Add,
     &v_total_bonus_player_inventory_slot_number, PlainCount},
    {"o_skill_player_slot_capacity_01", "o_skill_player_slots_01", -1, 11, 0, 1, Each(100, 1), 2, Add,
     &v_total_bonus_player_inventory_slot_capacity, PlainCount},
    {"o_skill_player_slot_capacity_02", "o_skill_player_slot_capacity_01", -2, 11, 0, 1, Each(1000, 1), 3,
     Add, &v_total_bonus_player_inventory_slot_capacity, PlainCount},
    {"o_skill_player_slot_capacity_03", "o_skill_player_slot_capacity_02", -3, 11, 0, 1, Each(150000, 1), 3,
     Add, &v_total_bonus_player_inventory_slot_capacity, PlainCount},
    {"o_skill_player_slot_capacity_04", "o_skill_player_slot_capacity_03", -4, 11, 0, 1, Each(1500000, 1), 4,
     Add, &v_total_bonus_player_inventory_slot_capacity, PlainCount},
    {"o_skill_player_slot_capacity_05", "o_skill_player_slot_capacity_04", -5, 11, 0, 6,
     Each(1500000000000, 1), 4, Add, &v_total_bonus_player_inventory_slot_capacity, PlainCount},
    {"o_skill_slot_capacity_01", "o_skill_player_slot_capacity_01", -1, 12, 0, 1, Each(100, 1), 2, Add,
     &v_total_all_inventory_slot_capacity, PlainCount, nullptr, nullptr, Owner::Global},
    {"o_skill_slot_capacity_02", "o_skill_slot_capacity_01", -2, 12, 0, 1, Each(1500, 1), 3, Add,
     &v_total_all_inventory_slot_capacity, PlainCount, nullptr, nullptr, Owner::Global},
    {"o_skill_slot_capacity_03", "o_skill_slot_capacity_02", -3, 12, 0, 1, Each(1500000000, 1), 3, Add,
     &v_total_all_inventory_slot_capacity, PlainCount, nullptr, nullptr, Owner::Global},
    {"o_skill_slot_capacity_04", "o_skill_slot_capacity_03", -4, 12, 0, 1, Each(4500000000000, 1), 4, Add,
     &v_total_all_inventory_slot_capacity, PlainCount, nullptr, nullptr, Owner::Global},
    {"o_skill_slot_capacity_", "o_skill_slot_capacity_04", -5, 12, 0, 1, Each(15000000, 1), 4, Add,
     &v_total_all_inventory_slot_capacity, PlainCount, nullptr, nullptr, Owner::Global},
    {"o_skill_slot_capacity_05", "o_skill_slot_capacity_", -6, 12, 1, 7, Each(5, 1), 83, Add,
     &v_total_all_inventory_slot_capacity, PlainCount, nullptr, nullptr, Owner::Global},
    {"o_skill_storage_slots_01", "o_skill_slot_capacity_01", -1, 13, 0, 1, Each(40000000, 1), 4, Add,
     &v_total_bonus_submarine_inventory_slot_number, PlainCount},
    {"o_skill_storage_slots_02", "o_skill_storage_slots_01", -2, 13, 0, 1, Each(10000000000, 1), 4, Add,
     &v_total_bonus_submarine_inventory_slot_number, PlainCount},
    {"o_skill_storage_auto_output", "o_skill_storage_slots_02", -3, 13, 1, 1, Each(1000000000000, 1),
     std::nullopt, Flag, &v_storage_auto_output, Empty},
    {"o_skill_robot_number_01", "o_skill_storage_slots_01", -1, 14, 1, 1,
     List({50000000000, 500000000000, 5000000000000}), 1, Add, &v_robot_number, PlainCount},
    {"o_skill_robot_damage_01", "o_skill_robot_number_01", -2, 14, 0, 1,
     List({500000000000, 1000000000000, 1500000000000, 2000000000000, 2500000000000, 3000000000000}), 0.35,
     Add, &v_total_bonus_robot_damage, PunctuatedPercent},
    {"o_skill_robot_firerate_01", "o_skill_robot_damage_01", -3, 14, 0, 1, Each(5000000000000, 1), 1, Add,
     &v_total_bonus_robot_fire_rate, PunctuatedPercent},
    {"o_skill_robot_firerate_02", "o_skill_robot_firerate_01", -4, 14, 0, 1, Each(30000000000000, 1), 2.5,
     Add, &v_total_bonus_robot_fire_rate, PunctuatedPercent},
    {"o_skill_robot_firerate_03", "o_skill_robot_firerate_02", -5, 14, 0, 7, Each(4, 1), 7.5, Add,
     &v_total_bonus_robot_fire_rate, PlainPercent100},
    {"o_skill_robot_lightning_01", "o_skill_robot_firerate_03", -6, 14, 1, 1, Each(100000000000000, 1),
     std::nullopt, Flag, &v_robot_trigger_lightning, Empty},
    {"o_skill_starfish_number_01", "o_skill_robot_number_01", -1, 15, 1, 4, List({5000, 15000}), 1, Add,
     &v_starfish_number, PlainCount},
    {"o_skill_starfish_number_02", "o_skill_starfish_number_01", -2, 15, 0, 6, List({50000, 100000}), 1, Add,
     &v_starfish_number, PlainCount},
    {"o_skill_starfish_damage_01", "o_skill_starfish_number_02", -3, 15, 0, 5, List({500, 1000}), 5, Add,
     &v_total_bonus_starfish_damage, PunctuatedPercent},
    {"o_skill_starfish_damage_02", "o_skill_starfish_damage_01", -4, 15, 0, 6, List({15000, 150000}), 80, Add,
     &v_total_bonus_starfish_damage, PunctuatedPercent},
    {"o_skill_starfish_firerate_01", "o_skill_starfish_damage_02", -5, 15, 0, 5, List({2000, 2000, 2000}),
     0.2, Add, &v_total_bonus_starfish_fire_rate, PlainPercent100},
    {"o_skill_starfish_firerate_02", "o_skill_starfish_firerate_01", -6, 15, 0, 6,
     List({15000, 20000, 25000}), 0.75, Add, &v_total_bonus_starfish_fire_rate, PlainPercent100},
};

}  // namespace nodes_diver

// Hands out the wing's rows in table order as a view, not a copy. The array is a constant with
// static storage, so the span stays valid for the whole run, and callers can read the rows but not
// change them. The using directive stays inside the function because the economy wing has an array
// of the same name in its own namespace.
std::span<const Node> DiverNodes() {
  using namespace nodes_diver;
  // The span takes its length from the array's type, so a new row is counted without any number to
  // update here. A new row still needs its own Create event below, under the same object name.
  return kNodes;
}

}  // namespace game::skills

using game::skills::BuildNode;

// Every node object's Create: its row made into its skill struct.
// clang-format off
TSL_EVENT(o_skill_oxygen_tank_01, Create, 0) { BuildNode(self); }
// The body hands over nothing but self, so the object alone decides which row is used, and the
// name string in the row has to match the object's name exactly. This row has ten prices of 50,
// 500 in all, against 50 for the whole of tank 01.
TSL_EVENT(o_skill_oxygen_tank_02, Create, 0) { BuildNode(self); }
// The tanks form one chain to the left: each names the tank before it as its parent and stands one
// cell further out. Inserting a tank therefore means changing the next one's parent and moving the
// columns of those after it.
TSL_EVENT(o_skill_oxygen_tank_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_tank_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_tank_05, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_tank_06, Create, 0) { BuildNode(self); }
// The price of 4000000000 is above 2147483647, the largest signed 32-bit integer, and tank 08 goes
// up to 800000000000, so prices need a wider type wherever they are handled.
TSL_EVENT(o_skill_oxygen_tank_07, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_tank_08, Create, 0) { BuildNode(self); }
// There is no tank 09: this node's parent is tank 08 and its column is -9. The parent string and
// the cell define the chain, not the number in the name. It has a single price of 15 in currency
// 7, where the other tanks have ten prices in currency 1.
TSL_EVENT(o_skill_oxygen_tank_10, Create, 0) { BuildNode(self); }
// Starts the second row of the wing from tank 01, not from the end of the tank chain, so it hangs
// directly below its parent. It writes a different stat from the tanks, and its bonus is a
// fraction: 0.1 goes with a percentage text, while the tanks' bonuses go with a count.
TSL_EVENT(o_skill_oxygen_tank_extra_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_tank_extra_02, Create, 0) { BuildNode(self); }
// The wing has a spine in column -1: the first node of each row has the first node of the row
// above as its parent, from row 1 down to row 15. The other nodes of a row hang from their
// right-hand neighbour. Giving a first node another parent would move the unlock path of the rows
// below it too.
TSL_EVENT(o_skill_oxygen_regen_amount_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_regen_amount_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_regen_amount_03, Create, 0) { BuildNode(self); }
// The speed nodes write their own stat beside the amount nodes' one, and their bonuses are
// fractions or multiples shown as percentages, not oxygen counts: 0.25 here, then 2 and 80.
TSL_EVENT(o_skill_oxygen_regen_speed_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_regen_speed_02, Create, 0) { BuildNode(self); }
// This node is paid in currency 7 with a single price of 1, unlike the two speed nodes before it,
// which have two prices each in currency 1.
TSL_EVENT(o_skill_oxygen_regen_speed_03, Create, 0) { BuildNode(self); }
// Both catch nodes add to one stat, with five prices each: 5 times 80000 is 400000 for this one,
// and 5 times 800000000 is 4000000000 for the second.
TSL_EVENT(o_skill_oxygen_catch_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_oxygen_catch_02, Create, 0) { BuildNode(self); }
// Its prices differ from level to level, so the row lists them: 10, 100 and 1000, three levels for
// 1110 in all. The length of the list is what sets the number of prices.
TSL_EVENT(o_skill_deep_breath, Create, 0) { BuildNode(self); }
// The spine of the wing passes through this node, since the first movement node names it as
// parent. The movement, pickup, shock, inventory, robot and starfish rows all stand below it.
TSL_EVENT(o_skill_bubble_damage_oxygen, Create, 0) { BuildNode(self); }
// This row and the resource one fill the extra column with a second variable, the permanent
// increase, beside the stat that the bonus goes to. The columns are positional, so the nullptr
// before it holds the place of the range and can't be dropped.
TSL_EVENT(o_skill_jellyfish_oxygen, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_resource_oxygen, Create, 0) { BuildNode(self); }
// The three movement nodes add to one stat as fractions: 0.05, 0.1 and 1. The last has a single
// price of 2 in currency 7.
TSL_EVENT(o_skill_movement_speed_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_movement_speed_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_movement_speed_10, Create, 0) { BuildNode(self); }
// Each of the four range nodes uses another currency, 3, 4, 5 and then 7, so their prices of 750,
// 1500, 4000 and 1 can't be compared with one another.
TSL_EVENT(o_skill_pickup_range_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_pickup_range_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_pickup_range_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_pickup_range_10, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_shock_frequency, Create, 0) { BuildNode(self); }
// Despite the name, both resistance nodes write the damage resistance stat, so whatever reads that
// stat feels them. Their bonuses are 1.5 and 999.9, one level each.
TSL_EVENT(o_skill_shock_resistance_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_shock_resistance_10, Create, 0) { BuildNode(self); }
// Five nodes of one level each share the slot-number stat. Their bonuses of 1, 2, 2, 3 and 3 come
// to 11 slots.
TSL_EVENT(o_skill_player_slots_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_player_slots_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_player_slots_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_player_slots_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_player_slots_05, Create, 0) { BuildNode(self); }
// These five share the player's slot-capacity stat, which is separate from the slot number: 2, 3,
// 3, 4 and 4 come to 16. The last one is paid in currency 6, the others in currency 1.
TSL_EVENT(o_skill_player_slot_capacity_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_player_slot_capacity_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_player_slot_capacity_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_player_slot_capacity_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_player_slot_capacity_05, Create, 0) { BuildNode(self); }
// The six nodes of this row name Owner::Global, since their stat is kept in global and not on the
// player. The two nullptrs before the owner only hold the places of range and extra. Their bonuses
// of 2, 3, 3, 4, 4 and 83 come to 99.
TSL_EVENT(o_skill_slot_capacity_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_slot_capacity_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_slot_capacity_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_slot_capacity_04, Create, 0) { BuildNode(self); }
// The name really ends in an underscore. The row of slot capacity 05 uses the same string as its
// parent, so a rename has to change the object, this row's name and that parent together.
TSL_EVENT(o_skill_slot_capacity_, Create, 0) { BuildNode(self); }
// Stands sixth in its row, at column -6, although its number is 05: the node with the bare
// underscore comes between it and 04.
TSL_EVENT(o_skill_slot_capacity_05, Create, 0) { BuildNode(self); }
// Both storage nodes add 4 slots, 8 together, to the submarine's own stat, so the slot capacity
// nodes above and these don't write the same variable.
TSL_EVENT(o_skill_storage_slots_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_storage_slots_02, Create, 0) { BuildNode(self); }
// A switch, not an amount: its kind is Flag, its bonus is std::nullopt and its text is Empty, so
// any code that reads the bonus has to allow for there being none.
TSL_EVENT(o_skill_storage_auto_output, Create, 0) { BuildNode(self); }
// Three prices, each ten times the one before: 50000000000, 500000000000 and 5000000000000.
TSL_EVENT(o_skill_robot_number_01, Create, 0) { BuildNode(self); }
// The six prices rise by 500000000000 a step, from 500000000000 to 3000000000000, and come to
// 10500000000000.
TSL_EVENT(o_skill_robot_damage_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_robot_firerate_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_robot_firerate_02, Create, 0) { BuildNode(self); }
// The three fire rate nodes add to one stat, 1, 2.5 and 7.5, which is 11 together, but this one
// uses another percentage text than the two before it.
TSL_EVENT(o_skill_robot_firerate_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_robot_lightning_01, Create, 0) { BuildNode(self); }
// Two prices here and two in the next node, all for the same number stat, but in different
// currencies: 4 here and 6 there.
TSL_EVENT(o_skill_starfish_number_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_starfish_number_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_starfish_damage_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_starfish_damage_02, Create, 0) { BuildNode(self); }
// Three equal prices written as a list, which gives the same prices as Each(2000, 3). The next
// node needs the list form, because its prices rise from 15000 to 25000.
TSL_EVENT(o_skill_starfish_firerate_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_starfish_firerate_02, Create, 0) { BuildNode(self); }
// clang-format on
