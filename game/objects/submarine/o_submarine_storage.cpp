// o_submarine_storage: the floating crate that holds the jellyfish kept in the submarine (the very
// struct that is the player's submarine_inventory). Only one crate lives at a time: a second one
// removes itself in its Create. o_storage_position marks its resting spot on the hub and creates
// it there once the storage is owned. This file holds the two Creates and the crate's methods: the
// automatic output to the transmutator (first, while it is in service) and the store by the station
// work protocol, the following of the submarine, the repair, the hand-over of one jellyfish and the
// interaction test.
// Its per-frame events are in o_submarine_storage_step.cpp.

#include "game/Game_Names.h"
#include "game/objects/hub/Interactable.h"

namespace game::submarine_storage {

constexpr int32_t kIslandMode = 0, kDiveMode = 1;
// The crate's resting depth lies in front of the room's back props.
constexpr double kInFrontOfProps = 50;
constexpr double kRange = 40, kRangeYOffset = 16;
// One automatic output takes this many steps, shortened by the player's station output bonus.
constexpr double kOutputSteps = 30;
constexpr int32_t kSoundPriority = 2;
constexpr double kDeliverPitchSpread = 0.05;
constexpr int32_t kSoundThrottle = 2;
constexpr double kDeliverSquash = 1.1, kTakeSquash = 1.1;
// The flights: from 4 above the crate or 15 above the player, drawn 50 in front of the receiver (or
// of the player), with their springs; a delivery lands 6 pixels higher. -1 scans the giving slots
// from the first.
constexpr double kCrateAbove = 4, kGiverAbove = 15, kFlightInFront = 50;
constexpr double kDeliverSpring = 1.05, kTakeSpring = 1.1, kLandHigher = 6;
constexpr int32_t kFirstSlotFirst = -1;

Value SubmarineStorageSlots(tsl::Holder& self) {
  return self[v_inventory][v_slots];
}

// The transmutator's wish for a stack; false while there is no transmutator in service. One not
// yet available or still broken would keep the catch where the player cannot take it back, so
// its share goes to the store instead.
bool TransmutatorWants(const Value& p_stack) {
  if (!f_instance_exists(o_jellyfish_transmutator) || !global[v_jellyfish_transmutator_available] ||
      o_jellyfish_transmutator[v_state] == "destroy"_s)
    return false;
  return bool(o_jellyfish_transmutator[v_transmutator_jellyfish_filter](p_stack));
}

// Whether the station (transmutator or store) exists and has room for one jellyfish of the stack.
bool StationTakes(bool p_transmutator, const Value& p_stack) {
  const tsl::ObjectIndex station = p_transmutator ? o_jellyfish_transmutator : o_jellyfish_store;
  if (!f_instance_exists(station)) return false;
  const Value inventory = station[p_transmutator ? v_inventory_in : v_inventory];
  return bool(inventory_can_add(inventory, p_stack[v_id], p_stack[v_type]));
}

// A slot whose stack is there and shown, and that the station wants and has room for.
bool GoesTo(bool p_transmutator, const Value& p_slot) {
  const Value stack = p_slot[v_jellyfish];
  return stack[v_quantity] > 0 && p_slot[v_show_quantity] > 0 && TransmutatorWants(stack) == p_transmutator &&
         StationTakes(p_transmutator, stack);
}

// The highest slot that goes to the station, or -1.
Value ChooseSlot(const Value& p_slots, bool p_transmutator) {
  for (Value i = f_array_length(p_slots) - 1; i >= 0; --i)
    if (GoesTo(p_transmutator, p_slots[i])) return i;
  return -1;
}

// The catch-up's hand-over: one jellyfish moved at once, its arrival shown at once.
void MoveAtOnce(const Value& p_slot, const Value& p_target_inventory) {
  const Value stack = p_slot[v_jellyfish];
  const Value changes = inventory_add(p_target_inventory, stack[v_id], stack[v_type], 1);
  if (f_is_array(changes))
    for (Value i = 0; i < f_array_length(changes); ++i) {
      const Value landed = changes[i][0];
      landed[v_text_quantity] += 1;
      landed[v_show_quantity] += 1;
    }
  inventory_slot_id_remove(p_slot, 1);
}

// A delivery as the player sees it: a sound (throttled), a squash, and one jellyfish of the slot
// flying to the station, landing a little higher.
void SubmarineStorageDeliver(tsl::Holder& self, const Value& p_slot, const Value& p_station,
                             const Value& p_inventory) {
  if (global[v_jellyfish_store_delay_sound] <= 0) {
    play_sound_at(self[v_x], self[v_y],
                  f_choose(snd_store_jellyfish_01, snd_store_jellyfish_02, snd_store_jellyfish_03),
                  kSoundPriority, 1, kDeliverPitchSpread, undefined, 1 - global[v_skill_tree_ui_lerp]);
    global[v_jellyfish_store_delay_sound] = kSoundThrottle;
  }
  self[v_springxscale] = kDeliverSquash;
  self[v_springyscale] = 1 / self[v_springxscale];
  const Value flying =
      inventory_swap(self[v_x], self[v_y] - kCrateAbove, p_station[v_depth] - kFlightInFront, p_station[v_id],
                     kDeliverSpring, self[v_inventory], p_inventory, kFirstSlotFirst, undefined, p_slot);
  if (flying != -1) flying[v_goaly_offset] -= kLandHigher;
}

TSL_EVENT_IN(game::submarine_storage, o_storage_position, Create, 0) {
  global[v_storage_position_x] = self[v_x];
  global[v_storage_position_y] = self[v_y];
  if (global[v_submarine_storage_available] && f_instance_number(o_submarine_storage) <= 0)
    f_instance_create_depth(self[v_x], self[v_y], 0, o_submarine_storage);
  f_instance_destroy();
}

// get_store_work_time(): the next stack for the automatic output (the transmutator's before the
// store's, the highest slot first) and the steps it takes, or -1.
// tsl-name: tsl_Script_anon@275@tsl_Object_o_submarine_storage_Create_0
TSL_SCRIPT_IN(game::submarine_storage, storage_get_store_work_time) {
  self[v_timer_inventory_add] = -1;
  self[v_slot_id_inventory_to_add] = -1;
  self[v_transmutator_jellyfish_target] = false;
  if (!par_player[v_storage_auto_output] || self[v_state] != "idle"_s || !self[v_can_be_used])
    return self[v_timer_inventory_add];
  const Value slots = SubmarineStorageSlots(self);
  Value chosen = ChooseSlot(slots, true);
  self[v_transmutator_jellyfish_target] = chosen != -1;
  if (chosen == -1) chosen = ChooseSlot(slots, false);
  self[v_slot_id_inventory_to_add] = chosen;
  if (chosen != -1)
    self[v_timer_inventory_add] = f_ceil(kOutputSteps / (1 + par_player[v_total_bonus_station_output]));
  else
    self[v_delay_inventory_add] = 0;
  return self[v_timer_inventory_add];
}

// store_work(steps): the output's time advanced; when it is up one jellyfish of the chosen stack
// leaves for its station if it still may (at once when catching up, else flying), and the time
// starts again.
// tsl-name: tsl_Script_anon@1683@tsl_Object_o_submarine_storage_Create_0
TSL_SCRIPT_IN(game::submarine_storage, storage_store_work, steps)->Value {
  const bool catching_up = steps > 1;
  if (global[v_is_on_final_cutscene] || self[v_timer_inventory_add] == -1) return -1;
  if (self[v_delay_inventory_add] < self[v_timer_inventory_add])
    self[v_delay_inventory_add] = f_min(self[v_delay_inventory_add] + steps, self[v_timer_inventory_add]);
  if (!(self[v_delay_inventory_add] >= self[v_timer_inventory_add])) return undefined;
  const Value slot = SubmarineStorageSlots(self)[self[v_slot_id_inventory_to_add]];
  const Value stack = slot[v_jellyfish];
  if (stack[v_quantity] > 0 && slot[v_show_quantity] > 0) {
    const bool to_transmutator = bool(self[v_transmutator_jellyfish_target]);
    if (TransmutatorWants(stack) == to_transmutator && StationTakes(to_transmutator, stack)) {
      const Value target = to_transmutator ? o_jellyfish_transmutator : o_jellyfish_store;
      const Value inventory = target[to_transmutator ? v_inventory_in : v_inventory];
      if (catching_up)
        MoveAtOnce(slot, inventory);
      else
        SubmarineStorageDeliver(self, slot, target, inventory);
    }
  }
  self[v_delay_inventory_add] = 0;
  return undefined;
}

// follow_submarine(): a working crate goes with the submarine.
// tsl-name: tsl_Script_anon@4268@tsl_Object_o_submarine_storage_Create_0
TSL_SCRIPT_IN(game::submarine_storage, storage_follow_submarine) {
  if (self[v_state] == "destroy"_s) return;
  self[v_state] = "submarine"_s;
  self[v_goal_dir] = -1;
  self[v_goal_dis] = -1;
}

// unfollow_submarine(): the crate stays beside the dive-site submarine, at its offset from the
// submarine it followed.
// tsl-name: tsl_Script_anon@4408@tsl_Object_o_submarine_storage_Create_0
TSL_SCRIPT_IN(game::submarine_storage, storage_unfollow_submarine) {
  if (self[v_state] != "submarine"_s) return;
  const Value dx = self[v_x] - self[v_submarine][v_x];
  const Value dy = self[v_y] - self[v_submarine][v_y];
  self[v_x] = o_submarine_leave[v_x] + dx;
  self[v_y] = o_submarine_leave[v_y] + dy;
  self[v_state] = "idle"_s;
  self[v_goal_dir] = -1;
  self[v_goal_dis] = -1;
}

}  // namespace game::submarine_storage

// The crate's two looks: intact and broken.
// tsl-name: tsl_Script____struct___566@tsl_Object_o_submarine_storage_Create_0
TSL_CONSTRUCTOR(storage_sprites) {
  self[v_idle] = s_submarine_storage;
  self[v_destroy] = s_submarine_storage_destroy;
}

namespace game::submarine_storage {

// repair_self(): the broken crate works again, with its sound, a flash, a squash and debris.
// tsl-name: tsl_Script_anon@5215@tsl_Object_o_submarine_storage_Create_0
TSL_SCRIPT_IN(game::submarine_storage, storage_repair_self) {
  self[v_state] = "idle"_s;
  game::hub::RepairShow(self);
}

// take_jellyfish(): one jellyfish from the crate to the player on the island, from the player
// into the crate during a dive; the giver squashes.
// tsl-name: tsl_Script_anon@5783@tsl_Object_o_submarine_storage_Create_0
TSL_SCRIPT_IN(game::submarine_storage, storage_take_jellyfish) {
  if (global[v_game_mode] == kIslandMode) {
    self[v_springxscale] = kTakeSquash;
    self[v_springyscale] = 1 / self[v_springxscale];
    inventory_swap(self[v_x], self[v_y] - kCrateAbove, par_player[v_depth] - kFlightInFront, par_player[v_id],
                   kTakeSpring, self[v_inventory], self[v_player][v_inventory]);
    return;
  }
  tsl::With(par_player, [&] {
    tsl::Holder& giver = tsl::Context::Innermost()->Self();
    giver[v_springxscale] = kTakeSquash;
    giver[v_springyscale] = 1 / giver[v_springxscale];
  });
  inventory_swap(par_player[v_x], par_player[v_y] - kGiverAbove, par_player[v_depth] - kFlightInFront,
                 self[v_id], kTakeSpring, self[v_player][v_inventory], self[v_inventory], kFirstSlotFirst);
}

// can_interact(): nothing in the way, and a stack that fits where it would go.
// tsl-name: tsl_Script_anon@6307@tsl_Object_o_submarine_storage_Create_0
TSL_SCRIPT_IN(game::submarine_storage, storage_can_interact) {
  if (global[v_transitioning] || !self[v_can_be_used] || !par_player[v_can_interact] || global[v_in_cutscene])
    return false;
  const Value own = self[v_player][v_inventory];
  if (global[v_game_mode] == kIslandMode) return bool(inventory_slot_to_swap(self[v_inventory], own) != -1);
  if (global[v_game_mode] == kDiveMode) return bool(inventory_slot_to_swap(own, self[v_inventory]) != -1);
  return false;
}

TSL_EVENT_IN(game::submarine_storage, o_submarine_storage, Create, 0) {
  if (f_instance_number(self[v_object_index]) > 1) {
    f_instance_destroy();
    return;
  }
  self[v_state] = "idle"_s;
  self[v_snap_position] = true;
  self[v_submarine] = noone;
  self[v_slot_id_inventory_to_add] = -1;
  self[v_working_sound] = -1;
  self[v_emitter_sound] = -1;
  self[v_get_store_work_time] = tsl::Method(tsl_Script_storage_get_store_work_time, self);
  self[v_store_work] = tsl::Method(tsl_Script_storage_store_work, self);
  self[v_follow_submarine] = tsl::Method(tsl_Script_storage_follow_submarine, self);
  self[v_unfollow_submarine] = tsl::Method(tsl_Script_storage_unfollow_submarine, self);
  self[v_is_moving] = false;
  self[v_start_depth] = f_layer_get_depth(f_layer_get_id("inst_props_back"_s)) - kInFrontOfProps;
  self[v_inventory] = par_player[v_submarine_inventory];
  self[v_float_xoffset] = 0;
  self[v_float_yoffset] = 0;
  self[v_submarine_xoffset] = 0;
  self[v_submarine_yoffset] = 0;
  self[v_goal_x] = 0;
  self[v_goal_y] = 0;
  self[v_vel] = 0;
  self[v_goal_dis] = -1;
  self[v_goal_dir] = 0;
  self[v_sprites] = tsl::New(tsl_Script_storage_sprites);
  self[v_repair_self] = tsl::Method(tsl_Script_storage_repair_self, self);
  self[v_take_jellyfish] = tsl::Method(tsl_Script_storage_take_jellyfish, self);
  self[v_can_interact] = tsl::Method(tsl_Script_storage_can_interact, self);
  self[v_delay_jellyfish_take] = 0;
  self[v_timer_jellyfish_take] = 0;
  self[v_play_inventory_sound] = true;
  self[v_lerp_inventory] = 0;
  f_event_inherited();
  self[v_destroied_sprite] = self[v_sprites][v_destroy];
  self[v_timer_lerp_inventory] = 0;
  game::hub::RestSprings(self);
  self[v_range] = kRange;
  self[v_range_xoffset] = 0;
  self[v_range_yoffset] = kRangeYOffset;
}

}  // namespace game::submarine_storage
