// The economy and station skill nodes: the jellyfish's sale value, insurance, catch amount and
// rarity, the biomes' jellyfish, arrivals and demand, the four resources, the store's speed, sales,
// slots and hand-overs, the transmutator, the submarine's recovery zone, the alchemy station and
// chests, and the six nodes that unlock a station of the hub with its cutscene. They fill the lower
// right of the tree. The tree's root is here: the submarine node, free, so that a new game with no
// coins can buy its first level; its recovery nodes stand below it, and the four wings (bubble gun,
// plasma gun, diver and economy) start from it.

#include "game/Game_Names.h"
#include "game/objects/skills/Skill_Nodes.h"

namespace game::skills {

namespace nodes_economy {

using enum Kind;
using enum Text;

// --- Catch amount and rarity: the struct keeps a total_bonus of 0, and the texts read the player
// object's totals whatever player they are handed.

void KeepsTotal(const Value& p_skill) {
  // The field has to exist before a text is asked for. In the biome nodes BiomeAction later
  // overwrites it and DescribeOwnTotal reads it, so there the 0 is only a starting value.
  p_skill[v_total_bonus] = 0;
}

// How many jellyfish one capture yields: the extra amount plus the one caught.
Value DescribeCatchAmount(const Node& p_node, const Value& p_skill, const Value&, const Value& p_mode) {
  // An unknown mode ends here with undefined, before any field is read or formatted. The other
  // text functions below keep the same contract.
  if (!IsMode(p_mode)) return undefined;
  // The bonus mode is taken out first, because a bonus is an increase and must not get the one
  // caught jellyfish added: the second amount node reads 2, not 3. The other modes describe the
  // total, where the 1 belongs. With all three amount nodes bought, 1, 2 and 12, the extra is 15
  // and the yield 16.
  const Value v = p_mode == kModeBonus ? Value(p_skill[v_bonus])
                                       : Described(p_skill, Value(par_player)[*p_node.stat], p_mode) + 1;
  // The last argument is the number of decimals, so the amount is shown as a whole number.
  return f_string("{0}"_s, f_string_format(v, 0.0, 0.0));
}
// A rarity chance as stored, whole or with one decimal.
template <int kDecimals>
Value DescribeRarity(const Node& p_node, const Value& p_skill, const Value&, const Value& p_mode) {
  // The mode is checked here because Described is then handed each of the valid modes, the bonus
  // one included, with no branch of its own.
  if (!IsMode(p_mode)) return undefined;
  // Reads the stat through the row's pointer, which lets one function serve the silver, golden and
  // rainbow nodes. The total comes from par_player, so the unnamed player parameter has no
  // influence on the text.
  const Value v = Described(p_skill, Value(par_player)[*p_node.stat], p_mode);
  // The value is already in percent and is not multiplied by 100: a stored 1.5 reads as 1.5%. The
  // biome text below works on fractions and does multiply.
  return f_string("{0}%"_s, f_string_format(v, 0.0, double(kDecimals)));
}
// Hooks only fill in what the row's kind doesn't do. These nodes are of kind Add, so adding the
// bonus to the stat stays with the kind, and the hook brings the starting field and the text.
const Hooks kCatchAmount{.members = KeepsTotal, .describe = DescribeCatchAmount};
// For the silver node, whose bonus is 3. The golden and rainbow bonuses, 1.5 and 0.5, would lose
// their half in this form, so they use the one with tenths.
const Hooks kRarityWhole{.members = KeepsTotal, .describe = DescribeRarity<0>};
const Hooks kRarityTenths{.members = KeepsTotal, .describe = DescribeRarity<1>};

// --- Biodiversity: the node always keeps its own contribution, and adds it to the player's
// jellyfish frequency only while the current biome is its own.

template <int kBiome>
void BiomeAction(const Node& p_node, const Value& p_skill, const Value& p_player, const Value& p_level) {
  // Assigned, not added, so a repeated call with the same level gives the same value. At level 4
  // with a bonus of 0.25 it holds 1. This happens in any biome, so the text is right even for a
  // biome the player isn't in.
  p_skill[v_total_bonus] = p_skill[v_bonus] * p_level;
  // The four biome nodes share one frequency stat, and their biome numbers differ, so at most one
  // of them adds to it for a given biome. It adds to what the stat already holds: two calls
  // without a reset between them would count the contribution twice.
  if (global[v_ocean_biome] == kBiome)
    WriteStat(p_node, p_player, ReadStat(p_node, p_player) + p_skill[v_total_bonus]);
}
// The node's own contribution as a plain percentage, whatever the biome.
Value DescribeOwnTotal(const Node&, const Value& p_skill, const Value&, const Value& p_mode) {
  // Takes neither the row nor the player, since what it shows lies in the skill struct itself.
  if (!IsMode(p_mode)) return undefined;
  // Reads the node's own field and not the shared stat, which would show the contribution of
  // another biome's node, or none.
  const Value v = Described(p_skill, p_skill[v_total_bonus], p_mode);
  // The fraction becomes a percentage here: level 10 of the shallows node is 2.5, shown as 250%.
  return f_string("{0}%"_s, f_string_format(v * 100, 0.0, 0.0));
}
// These numbers are compared with global's ocean_biome, so they have to stay equal to the values
// stored there. They must be compile-time constants because they are template arguments of
// BiomeAction.
constexpr int kShallowsBiome = 0;
constexpr int kGlacialBiome = 1;
constexpr int kSwampBiome = 2;
constexpr int kMagmaBiome = 3;
// An action isn't told its biome, so each node gets its own instance of BiomeAction with the
// number built in. The matching rows are of kind OwnAction, which leaves the whole effect to this
// hook.
const Hooks kShallows{
    .members = KeepsTotal, .action = BiomeAction<kShallowsBiome>, .describe = DescribeOwnTotal};
const Hooks kGlacial{
    .members = KeepsTotal, .action = BiomeAction<kGlacialBiome>, .describe = DescribeOwnTotal};
// The swamp row's bonus is 0.3 where the other three have 0.25, so its tenth level gives 3, or
// 300%. The function is the same, and only the row differs.
const Hooks kSwamp{.members = KeepsTotal, .action = BiomeAction<kSwampBiome>, .describe = DescribeOwnTotal};
const Hooks kMagma{.members = KeepsTotal, .action = BiomeAction<kMagmaBiome>, .describe = DescribeOwnTotal};

// --- The transmutator and the submarine.

// The golden node turns jellyfish into golden ones (type 2) instead of silver ones.
constexpr int64_t kGoldenType = 2;
// Overwrites the stat instead of adding to it, because the stat holds a type and not an amount.
// Neither the level nor the bonus is read, so the 0.05 in the row has no part in the result.
void TurnGolden(const Node& p_node, const Value&, const Value& p_player, const Value&) {
  WriteStat(p_node, p_player, Value(kGoldenType));
}
// No text hook is needed, since the row's text is Empty and not OwnText.
const Hooks kGoldenTransmutation{.action = TurnGolden};
// The emerald node acts in the second pass, after every other node.
const Hooks kAfterTheOthers{.priority = 1};

// The recovery zone: the oxygen one tick gives (not scaled by the level), then the zone's size.
constexpr double kRecoverOxygenGain = 0.05;
// Puts the gain in the skill struct, where Recover picks it up. Without this hook Recover would
// add a field that was never set.
void AddsOxygenGain(const Value& p_skill) {
  p_skill[v_oxygen_gain] = kRecoverOxygenGain;
}
void Recover(const Node& p_node, const Value& p_skill, const Value& p_player, const Value& p_level) {
  // Adds the flat 0.05 whatever the level, while the next line scales with it. Both lines add to
  // the player's values, so these have to be reset before the action is run again, or they grow
  // with each call.
  p_player[v_submarine_recover_amount] += p_skill[v_oxygen_gain];
  // With the row's bonus of 200 and its single level, the zone's range grows by 200.
  WriteStat(p_node, p_player, ReadStat(p_node, p_player) + p_skill[v_bonus] * p_level);
}
// Every tank refilled, and the zone a little wider.
constexpr double kRecoverAllWidening = 50;
// The row has no bonus, so the widening comes from the constant and not from the struct. Recover
// writes the same range stat by adding too, so the order of the two doesn't matter: 200 and 50
// make 250 either way.
void RecoverAll(const Node& p_node, const Value&, const Value& p_player, const Value&) {
  // Only ever set to true here. Nothing in this action takes the flag back.
  p_player[v_submarine_recover_all_tanks] = true;
  WriteStat(p_node, p_player, ReadStat(p_node, p_player) + kRecoverAllWidening);
}
// The two hooks belong together: members stores the gain and the action reads it.
const Hooks kRecover{.members = AddsOxygenGain, .action = Recover};
const Hooks kRecoverAll{.action = RecoverAll};

// --- Station unlocks: at the node's last level, once, the station's flag, its cutscene, a pause
// of the tree's selection and a save.

// The tree screen ignores selection for this many frames after an unlock.
constexpr double kSelectionHold = 30;
// The flask counter's index in all_collectables_info.
constexpr int kFlaskCurrency = 7;
// The hammock's cutscene glides the tree's view to the node at this share of the distance a frame.
constexpr double kHammockGlide = 0.06;

// Arms the one-time part of an unlock. Repair and RevealHammock return early unless this field is
// true, and both clear it once their cutscene has been started.
void StartsCutscene(const Value& p_skill) {
  p_skill[v_start_cutscene] = true;
}
// The hook receives only the struct, so the station's object is fixed as a template argument, one
// instance for each station.
template <int kObject>
void Repairs(const Value& p_skill) {
  // This is an object index, not an instance. Repair looks up the living instance from it when the
  // time comes.
  p_skill[v_repair_id] = kObject;
}

// The cutscene director, its state the request's.
Value NewDirector(const char* p_state) {
  // The state goes in through the creation struct, so the director has it when its Create event
  // runs. Anything written to the returned instance, like the repair id, only arrives after that
  // event.
  return f_instance_create_depth(0, 0, 0, o_cutscene_setup, tsl::NewStruct({{v_state, Value(p_state)}}));
}
void HoldSelection() {
  // The lambda captures nothing and finds the tree screen through the innermost context, which
  // With sets to the instance being visited. The hold is the same for a repair and for the
  // hammock.
  tsl::With(o_upgrade_area,
            [] { tsl::Context::Innermost()->Self()[v_delay_skill_selected] = kSelectionHold; });
}

// The flask counter of every player shown at all times from now on.
void ShowFlasks() {
  // Goes over the player instances one by one, so each player's own list of counters is changed.
  tsl::With(par_player, [] {
    tsl::Holder& player = tsl::Context::Innermost()->Self();
    // Bounded by the player's own count, read again on each turn. A count of 0 leaves the player
    // untouched.
    for (Value i = 0; i < player[v_collectables_n]; i += 1) {
      // The counter is a handle to the player's struct, so the writes below change the player's
      // counter even though the handle is const.
      const Value counter = player[v_collectables][i];
      // Looks for the type and doesn't use 7 as a position in the list, so the order of a player's
      // counters doesn't matter. The loop doesn't stop at a match.
      if (counter[v_type] == kFlaskCurrency) {
        counter[v_show_at_all_times] = true;
        // Set together with the flag above, so the counter's lerp starts at its full value of 1.
        counter[v_lerp_in] = 1.0;
      }
    }
  });
}

// The repair of a station: waits for the station to exist, then starts its cutscene once.
void Repair(const Node& p_node, const Value& p_skill, const Value& p_level, bool p_shows_flasks,
            const tsl::Variable* p_also) {
  // The action can be called at lower levels too, and then does nothing. The station rows have one
  // price each, so their last level is the first.
  if (!(p_level >= p_skill[v_level_max])) return;
  // Two separate guards: the field belongs to this skill struct and is armed again whenever the
  // struct is created, while the flag lives in global and outlasts it. With the flag already true,
  // a newly armed struct still starts no second cutscene.
  if (!p_skill[v_start_cutscene] || global[*p_node.stat]) return;
  const Value station = p_skill[v_repair_id];
  // Leaves before anything has been changed. The field stays armed and the flag stays false, so a
  // later call can still do the repair once the station exists. Setting either one earlier would
  // lose the cutscene.
  if (!f_instance_exists(station)) return;
  // Placed after the last early return, so the counters are switched on only when the repair
  // really goes ahead.
  if (p_shows_flasks) ShowFlasks();
  const Value director = NewDirector("repair");
  // Turns the object index into the id of an actual instance, which is what the director gets to
  // work with.
  director[v_repair_id] = station[v_id];
  // The flag is reached through the row's stat, so one function serves five nodes. It writes to
  // global directly, so the rows that use it have to name Owner::Global to agree with it.
  global[*p_node.stat] = true;
  // An optional second flag. A null pointer means there is none, and only the submarine storage
  // passes one.
  if (p_also) global[*p_also] = true;
  HoldSelection();
  // Saves after the flags are set, so the progress written includes the unlock. Moving the save
  // above them would store a state in which the station is still locked.
  save_game_progress();
  // Disarms the struct last, once the steps above are done.
  p_skill[v_start_cutscene] = false;
}
// A hook's action has a fixed set of four parameters, while Repair also needs to know about the
// flasks and the second flag. The three wrappers supply these, and this one alone turns the flask
// counters on.
void RepairAlchemyStation(const Node& p_node, const Value& p_skill, const Value&, const Value& p_level) {
  Repair(p_node, p_skill, p_level, true, nullptr);
}
// The plain case, shared by the transmutator, the chest and the shellphone. They differ only in
// the stat of their row and the repair id in their struct.
void RepairStation(const Node& p_node, const Value& p_skill, const Value&, const Value& p_level) {
  Repair(p_node, p_skill, p_level, false, nullptr);
}
// Passes the address of the variable's name and not a value, so Repair can set that flag in global
// at the same moment as the station's own.
void RepairSubmarineStorage(const Node& p_node, const Value& p_skill, const Value&, const Value& p_level) {
  Repair(p_node, p_skill, p_level, false, &v_show_restart_button);
}

// The hammock: available at every step at its last level; revealed once, with its own cutscene,
// the tree's view gliding to the node.
void RevealHammock(const Node& p_node, const Value& p_skill, const Value&, const Value& p_level) {
  // The same test as in Repair: below the last level neither the flag nor the cutscene is touched.
  if (!(p_level >= p_skill[v_level_max])) return;
  // Stands before the one-time guard on purpose, so it is repeated on each call at the last level.
  // Below the guard it would be set only once, with the reveal.
  global[*p_node.stat] = true;
  // Availability is already true from the line above, so it can't tell whether the cutscene has
  // been shown. That needs the separate has_revealed_hammock flag.
  if (!p_skill[v_start_cutscene] || global[v_has_revealed_hammock]) return;
  music_play(0, undefined, undefined, undefined);
  // Turned off here and not turned on again in this function, so whatever ends the cutscene scene
  // has to settle the music's state.
  global[v_auto_music_system] = false;
  // The returned director isn't kept: unlike a repair, this state gets no station id.
  NewDirector("hammock");
  global[v_has_revealed_hammock] = true;
  HoldSelection();
  // Read before entering the tree screen's scope and captured by reference. Inside the lambda,
  // self is the screen and no longer has anything to do with this node.
  const Value id = p_skill[v_id];
  tsl::With(o_upgrade_area, [&] {
    tsl::Holder& area = tsl::Context::Innermost()->Self();
    // The screen keeps its holders by skill id, so the id leads from the skill struct to the place
    // of its node on the screen.
    const Value holder = area[v_skill_holders][id];
    // A method stored on the screen instance, called with the holder before the distances are
    // measured.
    area[v_skill_cascade](holder);
    // The increment is the distance still to go, not the target: with the holder at 300 and the
    // offset at 120 it is 180. The next line does the same for the vertical axis.
    area[v_ui_xoffset_increment] = holder[v_x] - area[v_ui_xoffset];
    area[v_ui_yoffset_increment] = holder[v_y] - area[v_ui_yoffset];
    // One share serves both axes, so the view moves in a straight line towards the node. For a
    // distance of 180 the first frame covers 10.8.
    area[v_ui_xoffset_increment_vel] = kHammockGlide;
  });
  // As in Repair, the save comes after the global flags and before the struct is disarmed, so the
  // progress holds the reveal.
  save_game_progress();
  p_skill[v_start_cutscene] = false;
}

// The shellphone's text: the input that opens the skill tree, in single quotes.
Value DescribeShellphone(const Node&, const Value&, const Value&, const Value& p_mode) {
  // Only the bonus text carries the key, because this node has no amount that could be compared
  // between levels.
  if (p_mode == kModeBonus) {
    // The map is fetched on each call, so the text follows a change of the current input map.
    const Value map = Value(o_input)[v_current_map];
    // The struct field is looked up by the hash of its name, so the string has to match the
    // action's name in the input map.
    const Value binding = f_struct_get_from_hash(map, f_variable_get_hash("open_skilltree"_s));
    return f_string("'{0}'"_s, binding[v_name]);
  }
  // The other two valid modes are kept apart from an unknown one, which falls through to undefined
  // as in the other text functions.
  if (p_mode == kModeNow || p_mode == kModeNext) return ""_s;
  return undefined;
}

// The three hooks work in sequence through the struct: members stores the station, created arms
// the cutscene, and the action uses both. Leaving out either of the first two would keep Repair
// from ever finishing.
const Hooks kAlchemyStation{
    .members = Repairs<o_alchemy_station>, .created = StartsCutscene, .action = RepairAlchemyStation};
const Hooks kTransmutator{
    .members = Repairs<o_jellyfish_transmutator>, .created = StartsCutscene, .action = RepairStation};
const Hooks kSubmarineStorage{
    .members = Repairs<o_submarine_storage>, .created = StartsCutscene, .action = RepairSubmarineStorage};
// The object repaired is o_store_chest, while the flag in the row is global_chest: the two names
// are independent, and only the row and this hook connect them.
const Hooks kGlobalChest{
    .members = Repairs<o_store_chest>, .created = StartsCutscene, .action = RepairStation};
// There is no separate station object: the thing repaired is o_upgrade_area, the tree screen
// itself, the same object whose selection HoldSelection pauses. It also supplies the text, so its
// row uses OwnText.
const Hooks kShellphone{.members = Repairs<o_upgrade_area>,
                        .created = StartsCutscene,
                        .action = RepairStation,
                        .describe = DescribeShellphone};
// Has no members hook because RevealHammock never reads a repair id. It does need the created
// hook, as it tests the same armed field as Repair.
const Hooks kHammock{.created = StartsCutscene, .action = RevealHammock};

// name, parent, column, row (cells from the root: right and down are positive),
// type, currency, prices, bonus, kind, stat, text[, range, extra, owner, special]
const Node kNodes[] = {
    {"o_skill_jellyfish_value_01", "o_skill_submarine", 1, 1, 0, 3, Each(5, 10), 0.2, Add,
     &v_total_bonus_jellyfish_value, PunctuatedPercent},
    {"o_skill_jellyfish_value_02", "o_skill_jellyfish_value_01", 2, 1, 0, 4, Each(25, 10), 0.6, Add,
     &v_total_bonus_jellyfish_value, PunctuatedPercent},
    {"o_skill_jellyfish_value_03", "o_skill_jellyfish_value_02", 3, 1, 0, 5, Each(50, 10), 2.4, Add,
     &v_total_bonus_jellyfish_value, PunctuatedPercent},
    {"o_skill_jellyfish_value_04", "o_skill_jellyfish_value_03", 4, 1, 0, 6, Each(200, 10), 6.8, Add,
     &v_total_bonus_jellyfish_value, PunctuatedPercent},
    {"o_skill_jellyfish_value_rare_01", "o_skill_jellyfish_value_04", 5, 1, 1, 3, Each(300, 1), 2, Add,
     &v_total_bonus_jellyfish_value, PunctuatedPercent},
    {"o_skill_jellyfish_value_rare_02", "o_skill_jellyfish_value_rare_01", 6, 1, 1, 4, Each(1500, 1), 6, Add,
     &v_total_bonus_jellyfish_value, PunctuatedPercent},
    {"o_skill_jellyfish_value_rare_03", "o_skill_jellyfish_value_rare_02", 7, 1, 1, 5, Each(3500, 1), 24, Add,
     &v_total_bonus_jellyfish_value, PunctuatedPercent},
    {"o_skill_jellyfish_value_rare_04", "o_skill_jellyfish_value_rare_03", 8, 1, 1, 6, Each(15000, 1), 118,
     Add, &v_total_bonus_jellyfish_value, PunctuatedPercent},
    {"o_skill_jellyfish_insurance_01", "o_skill_jellyfish_value_01", 1, 2, 0, 1, Each(15, 1), -0.2, Add,
     &v_total_bonus_player_jellyfish_kept, LossShare},
    {"o_skill_jellyfish_insurance_02", "o_skill_jellyfish_insurance_01", 2, 2, 0, 1, Each(7500, 1), -0.25,
     Add, &v_total_bonus_player_jellyfish_kept, LossShare},
    {"o_skill_jellyfish_insurance_03", "o_skill_jellyfish_insurance_02", 3, 2, 1, 1, Each(20000000000, 1),
     -0.3, Add, &v_total_bonus_player_jellyfish_kept, LossShare},
    {"o_skill_biovalue_amount_01", "o_skill_jellyfish_insurance_01", 1, 3, 1, 6, Each(40000, 1), 1, Add,
     &v_total_bonus_jellyfish_multiply_amount, OwnText, nullptr, nullptr, Owner::Player, &kCatchAmount},
    {"o_skill_biovalue_amount_02", "o_skill_biovalue_amount_01", 2, 3, 1, 7, Each(5, 1), 2, Add,
     &v_total_bonus_jellyfish_multiply_amount, OwnText, nullptr, nullptr, Owner::Player, &kCatchAmount},
    {"o_skill_biovalue_amount_10", "o_skill_biovalue_amount_02", 3, 3, 1, 7, Each(12, 1), 12, Add,
     &v_total_bonus_jellyfish_multiply_amount, OwnText, nullptr, nullptr, Owner::Player, &kCatchAmount},
    {"o_skill_biovalue_silver", "o_skill_biovalue_amount_10", 4, 3, 0, 3, Each(2000, 1), 3, Add,
     &v_total_bonus_jellyfish_silver_chance, OwnText, nullptr, nullptr, Owner::Player, &kRarityWhole},
    {"o_skill_biovalue_gold", "o_skill_biovalue_silver", 5, 3, 0, 4, Each(10000, 1), 1.5, Add,
     &v_total_bonus_jellyfish_golden_chance, OwnText, nullptr, nullptr, Owner::Player, &kRarityTenths},
    {"o_skill_biovalue_rainbow", "o_skill_biovalue_gold", 6, 3, 1, 5, Each(10000, 1), 0.5, Add,
     &v_total_bonus_jellyfish_rainbow_chance, OwnText, nullptr, nullptr, Owner::Player, &kRarityTenths},
    {"o_skill_biodiversity_shallows", "o_skill_biovalue_amount_01", 1, 4, 0, 3,
     List({5, 10, 15, 20, 25, 30, 35, 40, 45, 50}), 0.25, OwnAction,
     &v_total_bonus_player_jellyfish_frequency, OwnText, nullptr, nullptr, Owner::Player, &kShallows},
    {"o_skill_biodiversity_glacial", "o_skill_biodiversity_shallows", 2, 4, 0, 4,
     List({50, 250, 450, 650, 850, 1050, 1250, 1400, 1650, 1800}), 0.25, OwnAction,
     &v_total_bonus_player_jellyfish_frequency, OwnText, nullptr, nullptr, Owner::Player, &kGlacial},
    {"o_skill_biodiversity_swamp", "o_skill_biodiversity_glacial", 3, 4, 0, 5,
     List({250, 500, 750, 1000, 1250, 1500, 1750, 2000, 2250, 2500}), 0.3, OwnAction,
     &v_total_bonus_player_jellyfish_frequency, OwnText, nullptr, nullptr, Owner::Player, &kSwamp},
    {"o_skill_biodiversity_magma", "o_skill_biodiversity_swamp", 4, 4, 0, 6,
     List({2500, 5000, 7500, 10000, 12500, 15000, 17500, 20000, 22500, 25000}), 0.25, OwnAction,
     &v_total_bonus_player_jellyfish_frequency, OwnText, nullptr, nullptr, Owner::Player, &kMagma},
    {"o_skill_entity_arrival_01", "o_skill_biodiversity_shallows", 1, 5, 0, 1, Each(15000, 1), 2.5, Add,
     &v_total_bonus_entity_arrival_speed, PunctuatedPercent},
    {"o_skill_entity_spawn_10", "o_skill_entity_arrival_01", 2, 5, 1, 1, Each(10000000000000, 1), 7.5, Add,
     &v_total_bonus_entity_arrival_speed, PunctuatedPercent},
    {"o_skill_expedition_demand_01", "o_skill_entity_spawn_10", 3, 5, 0, 3, Each(1000, 1), 5, Add,
     &v_total_bonus_store_expedition_sell_speed_times, PlainCount},
    {"o_skill_scrap_increase", "o_skill_entity_arrival_01", 1, 6, 0, 1,
     List({5, 10, 15, 20, 25, 30, 35, 40, 45, 50}), 0.2, Add, &v_total_bonus_player_scrap_frequency,
     PunctuatedPercent},
    {"o_skill_scrap_value", "o_skill_scrap_increase", 2, 6, 0, 1, Each(25, 10), 0.35, Add,
     &v_total_bonus_player_scrap_amount, PunctuatedPercent},
    {"o_skill_scrap_value_rare", "o_skill_scrap_value", 3, 6, 1, 1, Each(300, 1), 2, Add,
     &v_total_bonus_player_scrap_amount, PunctuatedPercent},
    {"o_skill_scrap_final", "o_skill_scrap_value_rare", 4, 6, 1, 3, Each(10000, 1), std::nullopt, Nothing,
     nullptr, Empty},
    {"o_skill_crystal_increase", "o_skill_scrap_increase", 1, 7, 0, 1,
     List({3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000}), 0.2, Add,
     &v_total_bonus_player_crystal_frequency, PunctuatedPercent},
    {"o_skill_crystal_value", "o_skill_crystal_increase", 2, 7, 0, 1, Each(5000, 10), 0.5, Add,
     &v_total_bonus_player_crystal_amount, PunctuatedPercent},
    {"o_skill_crystal_value_rare", "o_skill_crystal_value", 3, 7, 1, 1, Each(75000, 1), 5, Add,
     &v_total_bonus_player_crystal_amount, PunctuatedPercent},
    {"o_skill_crystal_final", "o_skill_crystal_value_rare", 4, 7, 1, 4, Each(100000, 1), std::nullopt,
     Nothing, nullptr, Empty},
    {"o_skill_mushroom_increase", "o_skill_crystal_increase", 1, 8, 0, 1,
     List({1000000, 5000000, 10000000, 15000000, 20000000, 25000000, 30000000, 35000000, 40000000, 45000000}),
     0.2, Add, &v_total_bonus_player_mushroom_frequency, PunctuatedPercent},
    {"o_skill_mushroom_value", "o_skill_mushroom_increase", 2, 8, 0, 1, Each(3000000, 10), 0.35, Add,
     &v_total_bonus_player_mushroom_amount, PunctuatedPercent},
    {"o_skill_mushroom_value_rare", "o_skill_mushroom_value", 3, 8, 1, 1, Each(180000000, 1), 2, Add,
     &v_total_bonus_player_mushroom_amount, PunctuatedPercent},
    {"o_skill_mushroom_final", "o_skill_mushroom_value_rare", 4, 8, 1, 5, Each(150000, 1), std::nullopt,
     Nothing, nullptr, Empty},
    {"o_skill_obsidian_increase", "o_skill_mushroom_increase", 1, 9, 0, 1,
     List({10000000000, 20000000000, 30000000000, 40000000000, 50000000000, 60000000000, 70000000000,
           80000000000, 90000000000, 100000000000}),
     0.2, Add, &v_total_bonus_player_obsidian_frequency, PunctuatedPercent},
    {"o_skill_obsidian_value", "o_skill_obsidian_increase", 2, 9, 0, 1, Each(40000000000, 10), 0.4, Add,
     &v_total_bonus_player_obsidian_amount, PunctuatedPercent},
    {"o_skill_obsidian_value_rare", "o_skill_obsidian_value", 3, 9, 1, 1, Each(5000000000000, 1), 4, Add,
     &v_total_bonus_player_obsidian_amount, PunctuatedPercent},
    {"o_skill_obsidian_final", "o_skill_obsidian_value_rare", 4, 9, 1, 6, Each(2000000, 1), std::nullopt,
     Nothing, nullptr, Empty},
    {"o_skill_store_speed_01", "o_skill_obsidian_increase", 1, 10, 0, 3, Each(10, 5), 1, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_speed_02", "o_skill_store_speed_01", 2, 10, 0, 3, Each(200, 4), 4, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_speed_03", "o_skill_store_speed_02", 3, 10, 0, 4, Each(20, 5), 15, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_speed_04", "o_skill_store_speed_03", 4, 10, 0, 4, Each(2500, 4), 100, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_speed_05", "o_skill_store_speed_04", 5, 10, 0, 5, Each(75, 4), 1600, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_speed_06", "o_skill_store_speed_05", 6, 10, 0, 5, Each(3000, 4), 5000, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_speed_07", "o_skill_store_speed_06", 7, 10, 0, 6, Each(200, 4), 25000, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_speed_08", "o_skill_store_speed_07", 8, 10, 0, 6, Each(12000, 4), 600000, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_speed_10", "o_skill_store_speed_08", 9, 10, 1, 6, Each(100000, 1), 100000000, Add,
     &v_total_bonus_store_sell_speed, PunctuatedPercent},
    {"o_skill_store_extra_sell_chance", "o_skill_store_speed_01", 1, 11, 0, 5, Each(1400, 1), 10, Add,
     &v_total_bonus_store_extra_sell_chance, ChanceAndAmount, nullptr, &v_bonus_store_extra_sell_amount},
    {"o_skill_store_transmutate", "o_skill_store_extra_sell_chance", 2, 11, 0, 6, Each(50000, 1), 85, Add,
     &v_total_bonus_store_transmutate_chance, PlainPercent},
    {"o_skill_agile_hands_01", "o_skill_store_extra_sell_chance", 1, 12, 0, 1, Each(5000000, 1), 0.8, Add,
     &v_total_bonus_jellyfish_store, PunctuatedPercent},
    {"o_skill_agile_hands_10", "o_skill_agile_hands_01", 2, 12, 1, 7, Each(1, 1), 9.2, Add,
     &v_total_bonus_jellyfish_store, PunctuatedPercent},
    {"o_skill_store_slot_capacity_01", "o_skill_agile_hands_01", 1, 13, 0, 3, Each(100, 1), 2, Add,
     &v_total_bonus_store_inventory_slot_capacity, PlainCount},
    {"o_skill_store_slot_capacity_02", "o_skill_store_slot_capacity_01", 2, 13, 0, 3, Each(1000, 1), 3, Add,
     &v_total_bonus_store_inventory_slot_capacity, PlainCount},
    {"o_skill_store_slot_capacity_03", "o_skill_store_slot_capacity_02", 3, 13, 0, 4, Each(2000, 1), 3, Add,
     &v_total_bonus_store_inventory_slot_capacity, PlainCount},
    {"o_skill_store_slot_capacity_04", "o_skill_store_slot_capacity_03", 4, 13, 0, 5, Each(20000, 1), 4, Add,
     &v_total_bonus_store_inventory_slot_capacity, PlainCount},
    {"o_skill_store_slot_capacity_05", "o_skill_store_slot_capacity_04", 5, 13, 0, 1, Each(20000000, 1), 16,
     Add, &v_total_bonus_store_inventory_slot_capacity, PlainCount},
    {"o_skill_store_slots_01", "o_skill_store_slot_capacity_01", 1, 14, 0, 3, Each(20, 1), 1, Add,
     &v_total_bonus_store_inventory_slot_number, PlainCount},
    {"o_skill_store_slots_02", "o_skill_store_slots_01", 2, 14, 0, 3, Each(500, 1), 2, Add,
     &v_total_bonus_store_inventory_slot_number, PlainCount},
    {"o_skill_store_slots_03", "o_skill_store_slots_02", 3, 14, 0, 5, Each(3000, 1), 2, Add,
     &v_total_bonus_store_inventory_slot_number, PlainCount},
    {"o_skill_store_slots_04", "o_skill_store_slots_03", 4, 14, 0, 5, Each(10000, 1), 2, Add,
     &v_total_bonus_store_inventory_slot_number, PlainCount},
    {"o_skill_transmutator_speed_01", "o_skill_store_slots_01", 1, 15, 0, 6, Each(500, 5), 40, Add,
     &v_total_bonus_transmutate_speed, PunctuatedPercent},
    {"o_skill_transmutator_speed_02", "o_skill_transmutator_speed_01", 2, 15, 0, 6, Each(20000, 5), 400, Add,
     &v_total_bonus_transmutate_speed, PunctuatedPercent},
    {"o_skill_transmutator_speed_03", "o_skill_transmutator_speed_02", 3, 15, 0, 6, Each(250000, 1), 15000,
     Add, &v_total_bonus_transmutate_speed, PunctuatedPercent},
    {"o_skill_transmutator_slots_01", "o_skill_transmutator_speed_01", 1, 16, 0, 5, Each(20000, 1), 1, Add,
     &v_total_bonus_transmutator_inventory_slot_number, PlainCount},
    {"o_skill_transmutator_slots_02", "o_skill_transmutator_slots_01", 2, 16, 0, 6, Each(10000, 1), 2, Add,
     &v_total_bonus_transmutator_inventory_slot_number, PlainCount},
    {"o_skill_transmutator_sell", "o_skill_transmutator_slots_02", 3, 16, 0, 6, Each(50000, 1), 85, Add,
     &v_total_bonus_store_transmutate_sell_chance, PlainPercent},
    {"o_skill_transmutator_golden", "o_skill_transmutator_sell", 4, 16, 1, 7, Each(4, 1), 0.05, OwnAction,
     &v_jellyfish_transmutation_type, Empty, nullptr, nullptr, Owner::Player, &kGoldenTransmutation},
    {"o_skill_transmutator_auto_output", "o_skill_transmutator_golden", 5, 16, 1, 6, Each(1000, 1), 0.05,
     Flag, &v_transmutator_auto_output, Empty},
    {"o_skill_transmutator_emerald", "o_skill_transmutator_auto_output", 6, 16, 1, 7, Each(5, 1), 0.05,
     Nothing, nullptr, Empty, nullptr, nullptr, Owner::Player, &kAfterTheOthers},
    {"o_skill_submarine", nullptr, 0, 0, 0, 0, Each(0, 1), std::nullopt, Nothing, nullptr, Empty},
    {"o_skill_submarine_recover", "o_skill_submarine", 0, 1, 0, 1, Each(250000, 1), 200, OwnAction,
     &v_submarine_recover_area_range, Empty, nullptr, nullptr, Owner::Player, &kRecover},
    {"o_skill_submarine_recover_all", "o_skill_submarine_recover", 0, 2, 1, 1, Each(1500000000000, 1),
     std::nullopt, OwnAction, &v_submarine_recover_area_range, Empty, nullptr, nullptr, Owner::Player,
     &kRecoverAll},
    {"o_skill_alchemy_station_double_chance_01", "o_skill_transmutator_slots_01", 1, 17, 0, 6,
     Each(200000, 5), 4, Add, &v_total_bonus_alchemy_double_chance, PlainPercent},
    {"o_skill_alchemy_station_double_chance_02", "o_skill_alchemy_station_double_chance_01", 2, 17, 0, 6,
     Each(500000, 5), 12, Add, &v_total_bonus_alchemy_double_chance, PlainPercent},
    {"o_skill_alchemy_station_speed_01", "o_skill_alchemy_station_double_chance_02", 3, 17, 0, 6,
     Each(50000, 5), 2, Add, &v_total_bonus_alchemy_speed, PunctuatedPercent},
    {"o_skill_alchemy_station_speed_02", "o_skill_alchemy_station_speed_01", 4, 17, 0, 6, Each(150000, 5), 4,
     Add, &v_total_bonus_alchemy_speed, PunctuatedPercent},
    {"o_skill_alchemy_station_speed_03", "o_skill_alchemy_station_speed_02", 5, 17, 0, 3, Each(10, 5), 8, Add,
     &v_total_bonus_alchemy_speed, PunctuatedPercent},
    {"o_skill_chest_speed_01", "o_skill_alchemy_station_double_chance_01", 1, 18, 1, 3, Each(250, 1), 2.5,
     Add, &v_total_bonus_chest_speed, PunctuatedPercent},
    {"o_skill_chest_speed_02", "o_skill_chest_speed_01", 2, 18, 1, 5, Each(3000, 1), 8.5, Add,
     &v_total_bonus_chest_speed, PunctuatedPercent},
    {"o_skill_faster_output_01", "o_skill_chest_speed_02", 3, 18, 0, 1, Each(3000000000000, 1), 2.5, Add,
     &v_total_bonus_station_output, PunctuatedPercent},
    {"o_skill_faster_output_10", "o_skill_faster_output_01", 4, 18, 1, 7, Each(8, 1), 15, Add,
     &v_total_bonus_station_output, PunctuatedPercent},
    {"o_skill_flask_final", "o_skill_faster_output_10", 5, 18, 1, 7, Each(100, 1), std::nullopt, Nothing,
     nullptr, Empty},
    {"o_skill_alchemy_station", "o_skill_chest_speed_01", 1, 19, 1, 1, Each(1000000000000, 1), std::nullopt,
     OwnAction, &v_alchemy_station_available, Empty, nullptr, nullptr, Owner::Global, &kAlchemyStation},
    {"o_skill_jellyfish_transmutator", "o_skill_alchemy_station", 2, 19, 1, 5, Each(20000, 1), std::nullopt,
     OwnAction, &v_jellyfish_transmutator_available, Empty, nullptr, nullptr, Owner::Global, &kTransmutator},
    {"o_skill_submarine_storage", "o_skill_jellyfish_transmutator", 3, 19, 1, 1, Each(15000, 1), std::nullopt,
     OwnAction, &v_submarine_storage_available, Empty, nullptr, nullptr, Owner::Global, &kSubmarineStorage},
    {"o_skill_global_chest", "o_skill_submarine_storage", 4, 19, 1, 7, Each(1, 1), std::nullopt, OwnAction,
     &v_global_chest, Empty, nullptr, nullptr, Owner::Global, &kGlobalChest},
    {"o_skill_cellphone", "o_skill_global_chest", 5, 19, 1, 4, Each(10000, 1), std::nullopt, OwnAction,
     &v_shellphone_unlocked, OwnText, nullptr, nullptr, Owner::Global, &kShellphone},
    {"o_skill_hammock", "o_skill_cellphone", 6, 19, 2, 1, Each(10000000000000000, 1), std::nullopt, OwnAction,
     &v_hammock_available, Empty, nullptr, nullptr, Owner::Global, &kHammock},
};

}  // namespace nodes_economy

// Gives read access to the rows in table order, root included. The array lives for the whole run,
// so the span can be kept without copying it.
std::span<const Node> EconomyNodes() {
  using namespace nodes_economy;
  // Resolves to the economy array through the using directive, and the span takes the row count
  // from it. The parent strings may point into another wing's table and the other way round, so
  // the submarine row here is needed by the diver's first tank too.
  return kNodes;
}

}  // namespace game::skills

using game::skills::BuildNode;

// Every node object's Create: its row made into its skill struct.
// clang-format off
TSL_EVENT(o_skill_jellyfish_value_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_value_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_value_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_value_04, Create, 0) { BuildNode(self); }
// The four rare nodes repeat the currencies 3 to 6 of the four plain ones, with one level each.
// The first three bonuses, 2, 6 and 24, equal ten times those of the plain nodes, but the fourth
// is 118 where ten times 6.8 would be 68.
TSL_EVENT(o_skill_jellyfish_value_rare_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_value_rare_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_value_rare_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_value_rare_04, Create, 0) { BuildNode(self); }
// The bonuses are negative, since they reduce a loss: -0.2, -0.25 and -0.3 come to -0.75. The
// LossShare text belongs with that sign, so a positive value here would turn the effect round.
TSL_EVENT(o_skill_jellyfish_insurance_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_insurance_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_insurance_03, Create, 0) { BuildNode(self); }
// The hook pointer is the last column, so the owner has to be spelled out before it even though it
// is the player.
TSL_EVENT(o_skill_biovalue_amount_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_biovalue_amount_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_biovalue_amount_10, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_biovalue_silver, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_biovalue_gold, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_biovalue_rainbow, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_biodiversity_shallows, Create, 0) { BuildNode(self); }
// The prices are listed because they don't rise evenly: mostly by 200, but 1250 is followed by
// 1400, 1650 and 1800.
TSL_EVENT(o_skill_biodiversity_glacial, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_biodiversity_swamp, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_biodiversity_magma, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_entity_arrival_01, Create, 0) { BuildNode(self); }
// Despite its name, this node adds to the same arrival speed stat as the one before it: 2.5 and
// 7.5 make 10.
TSL_EVENT(o_skill_entity_spawn_10, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_expedition_demand_01, Create, 0) { BuildNode(self); }
// Each of the four resources has the same row: frequency, amount, a one-level amount node and a
// final node. The frequency nodes form the spine, so the next resource hangs from this one and not
// from the final node.
TSL_EVENT(o_skill_scrap_increase, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_scrap_value, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_scrap_value_rare, Create, 0) { BuildNode(self); }
// The final nodes have no bonus, no stat and the kind Nothing, so the row itself changes no value.
// The stat pointer is null, and code that goes through the rows has to look at the kind before
// using it.
TSL_EVENT(o_skill_scrap_final, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_crystal_increase, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_crystal_value, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_crystal_value_rare, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_crystal_final, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_mushroom_increase, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_mushroom_value, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_mushroom_value_rare, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_mushroom_final, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_obsidian_increase, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_obsidian_value, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_obsidian_value_rare, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_obsidian_final, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_speed_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_speed_02, Create, 0) { BuildNode(self); }
// The price falls from 200 to 20 while the bonus rises from 4 to 15, because the currency changes
// from 3 to 4. Prices compare only within one currency.
TSL_EVENT(o_skill_store_speed_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_speed_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_speed_05, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_speed_06, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_speed_07, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_speed_08, Create, 0) { BuildNode(self); }
// Follows speed 08 directly at column 9, as there is no 09. It is the only speed node with a
// single level.
TSL_EVENT(o_skill_store_speed_10, Create, 0) { BuildNode(self); }
// Uses the extra column for a second variable, the number of extra sales, which the
// ChanceAndAmount text needs beside the chance.
TSL_EVENT(o_skill_store_extra_sell_chance, Create, 0) { BuildNode(self); }
// Writes store_transmutate_chance, while the transmutator's sell node writes
// store_transmutate_sell_chance. The names are close but the stats are separate, each with a bonus
// of 85.
TSL_EVENT(o_skill_store_transmutate, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_agile_hands_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_agile_hands_10, Create, 0) { BuildNode(self); }
// The five capacity bonuses of 2, 3, 3, 4 and 16 come to 28. The last one is paid in currency 1
// and not in the currencies 3 to 5 of the others.
TSL_EVENT(o_skill_store_slot_capacity_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_slot_capacity_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_slot_capacity_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_slot_capacity_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_slot_capacity_05, Create, 0) { BuildNode(self); }
// The four slot nodes have one level each, and their bonuses of 1, 2, 2 and 2 come to 7 slots.
TSL_EVENT(o_skill_store_slots_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_slots_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_slots_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_store_slots_04, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_transmutator_speed_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_transmutator_speed_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_transmutator_speed_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_transmutator_slots_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_transmutator_slots_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_transmutator_sell, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_transmutator_golden, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_transmutator_auto_output, Create, 0) { BuildNode(self); }
// Its kind is Nothing, so the row writes no stat. The hook is there only for the later priority.
TSL_EVENT(o_skill_transmutator_emerald, Create, 0) { BuildNode(self); }
// The root: the one row in this table without a parent, at cell 0, 0, with a single price of 0.
// Its name is the parent string of the nodes that start the wings, so renaming it would cut them
// off.
TSL_EVENT(o_skill_submarine, Create, 0) { BuildNode(self); }
// Stands in column 0, straight below the root, where it can't collide with the wings, which begin
// at columns -1 and 1.
TSL_EVENT(o_skill_submarine_recover, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_submarine_recover_all, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_alchemy_station_double_chance_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_alchemy_station_double_chance_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_alchemy_station_speed_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_alchemy_station_speed_02, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_alchemy_station_speed_03, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_chest_speed_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_chest_speed_02, Create, 0) { BuildNode(self); }
// Continues the chest row at column 3 but writes the station output stat, so sharing a row doesn't
// mean sharing a stat.
TSL_EVENT(o_skill_faster_output_01, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_faster_output_10, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_flask_final, Create, 0) { BuildNode(self); }
// The unlock rows carry no bonus and are of kind OwnAction: the level only opens the way to the
// repair hook, which sets the row's flag.
TSL_EVENT(o_skill_alchemy_station, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_jellyfish_transmutator, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_submarine_storage, Create, 0) { BuildNode(self); }
TSL_EVENT(o_skill_global_chest, Create, 0) { BuildNode(self); }
// The object is called cellphone while its flag is shellphone_unlocked, so a search for one name
// won't find the other.
TSL_EVENT(o_skill_cellphone, Create, 0) { BuildNode(self); }
// The only node of type 2. Its price of 10000000000000000 lies beyond 2 to the power of 53, where
// a double no longer holds every whole number, though it does hold this one exactly.
TSL_EVENT(o_skill_hammock, Create, 0) { BuildNode(self); }
// clang-format on
