// o_jellyfish_transmutator: the hub station that raises jellyfish to a rarer type. Jellyfish
// below the target type (the player's jellyfish_transmutation_type) go into its input inventory;
// its attendant transmutes the first input slot whose finished stack has room in the output, one
// jellyfish per work time (the species' sell time grown with the type gap, over the speed bonus),
// and finished jellyfish wait in the output for the player, or with the auto output go one every
// 30 / (1 + bonus) steps into the jellyfish store. The level manager drives the work through
// get_store_work_time and store_work, in bulk (silent, no flights or effects) while catching up.
// Broken until the transmutator is available. The transmutation under way survives a dive through
// global.delay_transmute_jellyfish. Its Step and Draw are in o_jellyfish_transmutator_step.cpp.

#include "game/Game_Names.h"
#include "game/objects/hub/Interactable.h"

namespace game::jellyfish_transmutator {

constexpr double kRange = 50;
constexpr int32_t kPieRadius = 19, kPieHole = 13, kPieFrames = 128, kPieStart = 90;
constexpr double kOutputSteps = 30, kSellTimeDivisor = 3000;
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.05;
constexpr int32_t kSoundThrottle = 2;
constexpr double kSendSquash = 1.05, kTakeSquash = 1.1;
constexpr int32_t kSlotFlash = 24, kNumberFlash = 18;
constexpr double kSlotPop = 1.2, kNumberPop = 1.4;
// The completion: the burst above the machine, its colours, the pops.
constexpr double kBurstAbove = 34;
constexpr int32_t kPaleCyan = 0xEDE8B1, kGold = 0x40E9FB, kGoldType = 2;
constexpr double kJellyfishPop = 1.4, kMachinePop = 1.05, kSpringAngle = 40, kAttendantPop = 1.2;
constexpr int32_t kJellyfishFlash = 24;
// The flights: from 40 above the station to the store, or from 15 above the giver, drawn 50 in
// front of (or behind) the receiver, with their springs; the giving slots are scanned from the
// last, and a flight out of the station lands 6 pixels higher.
constexpr double kSendAbove = 40, kGiverAbove = 15, kFlightInFront = 50;
constexpr double kSendSpring = 1.1, kBringSpring = 1.05, kTakeSpring = 1.2;
constexpr int32_t kLastSlotFirst = 1;
constexpr double kLandHigher = 6;

// A flight out of the station, if one was launched, lands a little higher.
void Land(const Value& p_flying) {
  if (p_flying != -1) p_flying[v_goaly_offset] -= kLandHigher;
}

Value Slots(const Value& p_inventory) {
  return p_inventory[v_slots];
}

// Whether a slot's stack is there, shown, and one more of it fits the inventory.
bool Fits(const Value& p_slot, const Value& p_inventory) {
  const Value stack = p_slot[v_jellyfish];
  return stack[v_quantity] > 0 && p_slot[v_show_quantity] > 0 &&
         inventory_can_add(p_inventory, stack[v_id], stack[v_type]);
}

// The first input slot the station may transmute now, or -1.
Value ChooseInput(tsl::Holder& self) {
  const Value in = self[v_inventory_in];
  for (Value i = 0; i < in[v_slot_number]; ++i) {
    const Value slot = Slots(in)[i];
    const Value stack = slot[v_jellyfish];
    if (slot[v_show_quantity] > 0 && stack[v_quantity] > 0 &&
        bool(self[v_transmutator_jellyfish_filter](stack)) &&
        inventory_can_add(self[v_inventory_out], stack[v_id], self[v_jellyfish_transmutation_type]))
      return i;
  }
  return -1;
}

// The auto output's choice: the first output slot the store can take, and its pace.
void ChooseOutput(tsl::Holder& self) {
  self[v_timer_inventory_add] = -1;
  self[v_slot_id_inventory_to_add] = -1;
  if (!par_player[v_transmutator_auto_output] || !f_instance_exists(o_jellyfish_store)) return;
  const Value out = Slots(self[v_inventory_out]);
  const Value store = o_jellyfish_store[v_inventory];
  for (Value i = 0; i < f_array_length(out); ++i)
    if (Fits(out[i], store)) {
      self[v_slot_id_inventory_to_add] = i;
      break;
    }
  if (self[v_slot_id_inventory_to_add] != -1)
    self[v_timer_inventory_add] = f_ceil(kOutputSteps / (1 + par_player[v_total_bonus_station_output]));
  else
    self[v_delay_inventory_add] = 0;
}

// The added jellyfish shown in the receiving slots: at once in bulk, else with a flash and pop.
void ShowAdded(const Value& p_added, bool p_many) {
  if (!f_is_array(p_added)) return;
  for (Value i = 0; i < f_array_length(p_added); ++i) {
    const Value slot = p_added[i][0];
    slot[v_text_quantity] += 1;
    if (p_many) {
      slot[v_show_quantity] += 1;
    } else {
      slot[v_delay_white] = kSlotFlash;
      slot[v_xscl] = kSlotPop;
      slot[v_yscl] = 1 / slot[v_xscl];
    }
  }
}

void JellyfishTransmutatorPop(const Value& p_slot) {
  p_slot[v_xscl] = kSlotPop;
  p_slot[v_yscl] = 1 / p_slot[v_xscl];
  p_slot[v_number_xscl] = kNumberPop;
  p_slot[v_number_yscl] = 1 / p_slot[v_number_xscl];
}

// The auto output's send, when its time is up: at once in bulk, else flying to the store.
void Send(tsl::Holder& self, const Value& p_steps, bool p_many) {
  if (self[v_delay_inventory_add] < self[v_timer_inventory_add])
    self[v_delay_inventory_add] = f_min(self[v_delay_inventory_add] + p_steps, self[v_timer_inventory_add]);
  if (!(self[v_delay_inventory_add] >= self[v_timer_inventory_add])) return;
  const Value slot = Slots(self[v_inventory_out])[self[v_slot_id_inventory_to_add]];
  const Value store = o_jellyfish_store[v_inventory];
  if (Fits(slot, store)) {
    const Value stack = slot[v_jellyfish];
    if (p_many) {
      ShowAdded(inventory_add(store, stack[v_id], stack[v_type], 1), true);
      inventory_slot_id_remove(slot, 1);
    } else {
      if (global[v_jellyfish_store_delay_sound] <= 0) {
        play_sound_at(self[v_x], self[v_y],
                      f_choose(snd_store_jellyfish_01, snd_store_jellyfish_02, snd_store_jellyfish_03),
                      kSoundPriority, 1, kPitchSpread, undefined, 1 - global[v_skill_tree_ui_lerp]);
        global[v_jellyfish_store_delay_sound] = kSoundThrottle;
      }
      self[v_springxscale] = kSendSquash;
      self[v_springyscale] = 1 / self[v_springxscale];
      o_jellyfish_store[v_delay_lerp_inventory] = o_jellyfish_store[v_timer_lerp_inventory];
      Land(inventory_swap(self[v_x], self[v_y] - kSendAbove, o_jellyfish_store[v_depth] - kFlightInFront,
                          o_jellyfish_store[v_id], kSendSpring, self[v_inventory_out], store,
                          kLastSlotFirst));
    }
  }
  self[v_delay_inventory_add] = 0;
}

// A completed transmutation: one of the target type into the output, one out of the input slot
// (an emptied slot leaves and the later ones move up).
void Complete(tsl::Holder& self, bool p_many) {
  if (get_chance(par_player[v_total_bonus_store_transmutate_sell_chance]))
    tsl::With(o_jellyfish_store, [] {
      tsl::Holder& store = tsl::Context::Innermost()->Self();
      store[v_delay_sell_jellyfish] = f_max(store[v_delay_sell_jellyfish], store[v_timer_work] - 1);
    });
  if (!p_many && global[v_jellyfish_transmute_delay_sound] <= 0) {
    play_sound_at(self[v_x], self[v_y], snd_transmutator_done, kSoundPriority, undefined, kPitchSpread,
                  undefined, 1 - global[v_skill_tree_ui_lerp]);
    global[v_jellyfish_transmute_delay_sound] = kSoundThrottle;
  }
  const Value index = self[v_slot_id_to_transmute];
  const Value slots = Slots(self[v_inventory_in]);
  const Value slot = slots[index];
  const Value stack = slot[v_jellyfish];
  ShowAdded(inventory_add(self[v_inventory_out], stack[v_id], self[v_jellyfish_transmutation_type], 1),
            p_many);
  o_level_setup[v_save_state] = "save"_s;
  inventory_slot_id_remove(slot, 1, false);
  slot[v_show_quantity] -= 1;
  slot[v_text_quantity] -= 1;
  slot[v_delay_number_white] = kNumberFlash;
  JellyfishTransmutatorPop(slot);
  if (slot[v_jellyfish][v_quantity] <= 0) {
    f_array_delete(slots, index, 1);
    f_array_push(slots, inventory_slot_create());
  }
  if (slot[v_text_quantity] <= 0 && !p_many) {
    const Value moved_up = slots[index];
    moved_up[v_part] = create_part_system(0, 0, 0, ps_store_front_slot);
    f_part_system_automatic_draw(moved_up[v_part], false);
    JellyfishTransmutatorPop(moved_up);
  }
  if (!p_many) self[v_jellyfish_transmutate_effect]();
  self[v_delay_transmute_jellyfish] = 0;
  self[v_progress_transmute_jellyfish] = 1;
}

// A filter that takes finished jellyfish only (above the commonest type).
Value FinishedOnly() {
  return tsl::Method(tsl_Script_anon_40_9_40_tsl_Object_o_jellyfish_transmutator_Create_0, nullptr);
}

// transmutator_jellyfish_filter(jellyfish): below the target type.
TSL_SCRIPT_IN(game::jellyfish_transmutator, anon_40_1_40_tsl_Object_o_jellyfish_transmutator_Create_0,
              jellyfish) {
  return bool(jellyfish[v_type] < self[v_jellyfish_transmutation_type]);
}

// can_interact(): the station usable, the player free, and a jellyfish to bring or to take.
TSL_SCRIPT_IN(game::jellyfish_transmutator, anon_40_2_40_tsl_Object_o_jellyfish_transmutator_Create_0) {
  if (!self[v_can_be_used] || !self[v_player][v_can_interact]) return false;
  const Value own = self[v_player][v_inventory];
  self[v_player_has_jellyfish_to_store] = inventory_slot_to_swap(own, self[v_inventory_in], undefined,
                                                                 self[v_transmutator_jellyfish_filter]) != -1;
  self[v_player_has_jellyfish_to_take] =
      !par_player[v_transmutator_auto_output] &&
      inventory_slot_to_swap(self[v_inventory_out], own, undefined, FinishedOnly()) != -1;
  return bool(self[v_player_has_jellyfish_to_store]) || bool(self[v_player_has_jellyfish_to_take]);
}

// get_store_work_time(): the slot to transmute and its work time, the auto output's next send;
// the steps to the nearer of the two, or -1.
TSL_SCRIPT_IN(game::jellyfish_transmutator, anon_40_3_40_tsl_Object_o_jellyfish_transmutator_Create_0) {
  self[v_slot_id_to_transmute] = ChooseInput(self);
  ChooseOutput(self);
  if (self[v_slot_id_to_transmute] == -1) {
    self[v_delay_transmute_jellyfish] = 0;
    self[v_timer_work] = -1;
    return Value(self[v_timer_inventory_add]);
  }
  const Value speed = 1 + par_player[v_total_bonus_transmutate_speed];
  const Value stack = Slots(self[v_inventory_in])[self[v_slot_id_to_transmute]][v_jellyfish];
  const Value info = global[v_jellyfish_type_info];
  const Value factor = 1 + info[self[v_jellyfish_transmutation_type]][v_transmute_time_bonus] -
                       info[stack[v_type]][v_transmute_time_bonus];
  self[v_timer_work] = f_ceil(stack[v_sell_time] * factor / kSellTimeDivisor / speed);
  if (self[v_timer_inventory_add] != -1) return f_min(self[v_timer_inventory_add], self[v_timer_work]);
  return Value(self[v_timer_work]);
}

// store_work(steps): the auto output's send and the transmutation advanced; -1 with nothing in
// the machine.
TSL_SCRIPT_IN(game::jellyfish_transmutator, anon_40_4_40_tsl_Object_o_jellyfish_transmutator_Create_0, steps)
    ->Value {
  const bool many = steps > 1;
  self[v_jellyfish_transmutating_new_sprite] = -1;
  self[v_jellyfish_transmutating_type] = -1;
  const Value timer = self[v_timer_work];
  if (self[v_timer_inventory_add] != -1) Send(self, steps, many);
  if (timer == -1 || global[v_is_on_final_cutscene]) return -1;
  const Value stack = Slots(self[v_inventory_in])[self[v_slot_id_to_transmute]][v_jellyfish];
  self[v_jellyfish_transmutating_new_sprite] = stack[v_sprite];
  self[v_jellyfish_transmutating_type] = stack[v_type];
  if (self[v_delay_transmute_jellyfish] < timer) {
    self[v_delay_transmute_jellyfish] = f_min(self[v_delay_transmute_jellyfish] + steps, timer);
    self[v_progress_transmute_jellyfish] = self[v_delay_transmute_jellyfish] / timer;
  }
  if (self[v_delay_transmute_jellyfish] >= timer) Complete(self, many);
  self[v_progress_transmute_jellyfish] = f_min(self[v_progress_transmute_jellyfish], 1);
  return undefined;
}

// store_jellyfish(): one jellyfish in from the player, one finished out to the player.
TSL_SCRIPT_IN(game::jellyfish_transmutator, anon_40_5_40_tsl_Object_o_jellyfish_transmutator_Create_0) {
  self[v_lerp_guide_arrow_goal] = 0;
  if (self[v_player_has_jellyfish_to_store]) {
    tsl::With(par_player, [] {
      tsl::Holder& giver = tsl::Context::Innermost()->Self();
      giver[v_springxscale] = kTakeSquash;
      giver[v_springyscale] = 1 / giver[v_springxscale];
    });
    inventory_swap(par_player[v_x], par_player[v_y] - kGiverAbove,
                   self[v_depth] + kFlightInFront * f_choose(-1, 1), self[v_id], kBringSpring,
                   self[v_player][v_inventory], self[v_inventory_in], kLastSlotFirst,
                   self[v_transmutator_jellyfish_filter]);
  }
  if (self[v_player_has_jellyfish_to_take]) {
    self[v_springxscale] = kTakeSquash;
    self[v_springyscale] = 1 / self[v_springxscale];
    Land(inventory_swap(self[v_x], self[v_y] - kGiverAbove,
                        self[v_player][v_depth] + kFlightInFront * f_choose(-1, 1), self[v_player][v_id],
                        kTakeSpring, self[v_inventory_out], self[v_player][v_inventory], kLastSlotFirst));
  }
}

// jellyfish_transmutate_effect(): the burst in the target type's colour and the pops.
TSL_SCRIPT_IN(game::jellyfish_transmutator, anon_40_6_40_tsl_Object_o_jellyfish_transmutator_Create_0) {
  const Value part =
      create_part_system(self[v_x], self[v_y] - kBurstAbove, self[v_depth] + 1, ps_transmutator_done);
  f_part_system_color(part, self[v_jellyfish_transmutation_type] == kGoldType ? kGold : kPaleCyan, 1);
  self[v_jt_spring_xscl] = kJellyfishPop;
  self[v_jt_spring_yscl] = 1 / self[v_jt_spring_xscl];
  self[v_springxscale] = kMachinePop;
  self[v_springyscale] = 1 / self[v_springxscale];
  self[v_jt_delay_white] = kJellyfishFlash;
  self[v_jt_spring_angle] = kSpringAngle;
  self[v_npc_xscl] = kAttendantPop;
  self[v_npc_yscl] = 1 / kAttendantPop;
}

}  // namespace game::jellyfish_transmutator

// The station's three looks: idle, working, broken.
TSL_CONSTRUCTOR(___struct___7_40_tsl_Object_o_jellyfish_transmutator_Create_0) {
  self[v_idle] = s_transmutator_idle;
  self[v_on] = s_transmutator_on;
  self[v_destroy] = s_transmutator_destroy;
}

namespace game::jellyfish_transmutator {

// repair_self(): in service again, with its sound, a flash, a squash and debris.
TSL_SCRIPT_IN(game::jellyfish_transmutator, anon_40_8_40_tsl_Object_o_jellyfish_transmutator_Create_0) {
  self[v_state] = "idle"_s;
  game::hub::RepairShow(self);
}

// The filter of what the player may take back: finished jellyfish, above the commonest type.
TSL_SCRIPT_IN(game::jellyfish_transmutator, anon_40_9_40_tsl_Object_o_jellyfish_transmutator_Create_0,
              jellyfish) {
  return bool(jellyfish[v_type] > 0);
}

TSL_EVENT_IN(game::jellyfish_transmutator, o_jellyfish_transmutator, Create, 0) {
  self[v_state] = "idle"_s;
  self[v_transmutator_jellyfish_filter] =
      tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_jellyfish_transmutator_Create_0, self);
  self[v_can_interact] =
      tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_jellyfish_transmutator_Create_0, self);
  self[v_get_store_work_time] =
      tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_jellyfish_transmutator_Create_0, self);
  self[v_store_work] =
      tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_jellyfish_transmutator_Create_0, self);
  self[v_store_jellyfish] =
      tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_jellyfish_transmutator_Create_0, self);
  self[v_inventory_total_w] = 0;
  self[v_inventory_total_h] = 0;
  self[v_delay_jellyfish_store] = 0;
  self[v_timer_jellyfish_store] = 0;
  self[v_working_sound] = -1;
  self[v_delay_transmute_jellyfish] = global[v_delay_transmute_jellyfish];
  global[v_delay_transmute_jellyfish] = 0;
  self[v_progress_transmute_jellyfish] = 0;
  self[v_pie_ui_sprite] = create_pie_sprite(kPieRadius, kPieHole, kPieFrames, kPieStart);
  self[v_pie_ui_sprite_number] = f_sprite_get_number(self[v_pie_ui_sprite]);
  self[v_jellyfish_transmutate_effect] =
      tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_jellyfish_transmutator_Create_0, self);
  for (const tsl::Variable* zero : {&v_jt_alpha, &v_jt_angle, &v_jt_delay_white, &v_jt_spring_angle,
                                    &v_jt_spring_angle_spd, &v_jt_shake_x, &v_jt_shake_y, &v_jt_time})
    self[*zero] = 0;
  self[v_jt_spring_xscl] = 1;
  self[v_jt_spring_yscl] = 1;
  self[v_jt_spring_xscl_spd] = 0;
  self[v_jt_spring_yscl_spd] = 0;
  self[v_jellyfish_transmutating_new_sprite] = -1;
  self[v_jellyfish_transmutating_sprite] = -1;
  self[v_jellyfish_transmutating_type] = int64_t{0};
  self[v_do_draw_npc] = true;
  self[v_play_lever_sound] = true;
  self[v_npc_sprite] = s_station_worker;
  self[v_npc_frame] = 0;
  self[v_npc_xscl] = 1;
  self[v_npc_yscl] = 1;
  self[v_npc_xscl_spd] = 0;
  self[v_npc_yscl_spd] = 0;
  self[v_sprites] = tsl::New(tsl_Script____struct___7_40_tsl_Object_o_jellyfish_transmutator_Create_0);
  self[v_repair_self] =
      tsl::Method(tsl_Script_anon_40_8_40_tsl_Object_o_jellyfish_transmutator_Create_0, self);
  f_event_inherited();
  self[v_destroied_sprite] = self[v_sprites][v_destroy];
  self[v_automatically_detect_if_store_has_jellyfish] = false;
  self[v_lerp_inventory] = 0;
  const Value slots = par_player[v_transmutator_slot_base_number];
  const Value capacity = par_player[v_store_slot_base_capacity];
  for (const auto& [variable, name] : {std::pair{&v_inventory_in, "transmutator_inventory_in"_s},
                                       std::pair{&v_inventory_out, "transmutator_inventory_out"_s}}) {
    self[*variable] = inventory_create(name, slots, capacity);
    self[*variable][v_bg_sprite] = s_transmutator_inventory_bg;
    self[*variable][v_slot_sprite] = s_transmutator_inventory_slot;
  }
  game::hub::RestSprings(self);
  self[v_range] = kRange;
  self[v_range_xoffset] = 0;
  self[v_range_yoffset] = 0;
}

// Clean Up: the progress pie made at run time and the working sound go with the station.
TSL_EVENT_IN(game::jellyfish_transmutator, o_jellyfish_transmutator, CleanUp, 0) {
  if (f_sprite_exists(self[v_pie_ui_sprite])) f_sprite_delete(self[v_pie_ui_sprite]);
  if (self[v_working_sound] != -1 && f_audio_is_playing(self[v_working_sound]))
    f_audio_stop_sound(self[v_working_sound]);
}

}  // namespace game::jellyfish_transmutator
