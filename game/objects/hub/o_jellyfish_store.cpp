// o_jellyfish_store: the hub station that sells the player's catch for shell coins. Jellyfish
// handed over go into the store's inventory ("store_inventory" in the registry, so it outlives the
// room and the session); the shopkeeper sells them one at a time from the front slot, a queue
// whose emptied front slot is dropped and replaced by a fresh one at the end. The level manager
// drives the sales through get_store_work_time and store_work, in bulk (silent, no effects, the
// expedition bonus) while catching up the steps spent away. A sale pays into
// global.store_shell_coins, may set up quick sales or finish the transmutator's job, and shows a
// money popup (o_store_sell_vfx). The sale under way survives a dive through
// global.delay_sell_jellyfish. Its Step (selection, hand-over, slots, shopkeeper) and its Draw
// are in o_jellyfish_store_step.cpp.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"

namespace game::jellyfish_store {

constexpr double kRange = 50, kRangeXOffset = -32;
// The progress pie: radius, hole, frames, start angle.
constexpr int32_t kPieRadius = 19, kPieHole = 13, kPieFrames = 128, kPieStart = 90;
constexpr int32_t kRareType = 3, kGoldType = 2;
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.05;
constexpr int32_t kSellSoundThrottle = 3;
constexpr int32_t kPanelAfterSale = 60;
constexpr int32_t kNpcAfterSale = 40;
// A due quick sale starts this many steps before the end of the sale.
constexpr double kQuickSaleLead = 5;
constexpr double kSaleSquash = 1.1;
// A slot's pop when a jellyfish leaves it or it moves to the front.
constexpr int32_t kNumberFlash = 18;
constexpr double kSlotPop = 1.2, kNumberPop = 1.4;
// The money popup: in front of the store, its text from 10,000 coins on with the abbreviated sum,
// its pop, its lifetime, its colours and how many rows are shown.
constexpr double kPopupInFront = 90;
constexpr double kAbbreviatedFrom = 10000;
constexpr double kPopupPop = 1.4;
constexpr double kPopupLife = 30, kPopupLifeByType = 6;
constexpr int32_t kGold = 0x40E9FB, kGreen = 0x22FF00;
constexpr double kPopupAbove = 79, kPopupRow = 16, kPopupSink = 8, kPopupRowEase = 0.2;
constexpr double kRainbowDivisor = 4, kHues = 256, kFull = 255;
constexpr double kFadeBase = 0.1, kFadeGrowth = 0.4, kFaded = 0.99;
constexpr int32_t kRowsShown = 10;
constexpr int32_t kAlignCentre = 1, kAlignReset = -1;
constexpr double kGiverSquash = 1.1;
// A jellyfish handed over flies from above the player, drawn in front of the store, and squashes
// it on arrival; the player's slots are scanned from the first.
constexpr double kGiverAbove = 15, kFlightInFront = 50, kFlightSpring = 1.05;
constexpr int32_t kFirstSlotFirst = -1;

Value FrontSlot(tsl::Holder& self) {
  return self[v_inventory][v_slots][0];
}

// The front jellyfish's record in the rarity table.
Value TypeInfo(const Value& p_jellyfish) {
  return global[v_jellyfish_type_info][p_jellyfish[v_type]];
}

void Pop(const Value& p_slot) {
  p_slot[v_xscl] = kSlotPop;
  p_slot[v_yscl] = 1 / p_slot[v_xscl];
  p_slot[v_number_xscl] = kNumberPop;
  p_slot[v_number_yscl] = 1 / p_slot[v_number_xscl];
}

// The sale sound, at most one start every 3 steps; the panel stays open a while.
void SaleSound(tsl::Holder& self, const Value& p_jellyfish) {
  if (global[v_jellyfish_sell_delay_sound] <= 0) {
    const int32_t sound = p_jellyfish[v_type] >= kRareType ? snd_store_sell_rare : snd_store_sell;
    f_audio_stop_sound(sound);
    play_sound_at(self[v_x], self[v_y], sound, kSoundPriority, undefined, kPitchSpread, undefined,
                  1 - global[v_skill_tree_ui_lerp]);
    global[v_jellyfish_sell_delay_sound] = kSellSoundThrottle;
  }
  self[v_delay_lerp_inventory] = kPanelAfterSale;
}

// The sold jellyfish leaves the front stack; an emptied stack's slot leaves the queue.
void TakeSold(tsl::Holder& self, const Value& p_slot, const Value& p_jellyfish, bool p_many) {
  inventory_slot_id_remove(p_slot, 1, false);
  p_slot[v_show_quantity] -= 1;
  p_slot[v_text_quantity] -= 1;
  p_slot[v_delay_number_white] = kNumberFlash;
  Pop(p_slot);
  const Value slots = self[v_inventory][v_slots];
  if (p_jellyfish[v_quantity] <= 0) {
    f_array_delete(slots, 0, 1);
    f_array_push(slots, inventory_slot_create());
  }
  if (p_slot[v_text_quantity] <= 0 && !p_many) {
    const Value front = slots[0];
    front[v_part] = create_part_system(0, 0, 0, ps_store_front_slot);
    f_part_system_automatic_draw(front[v_part], false);
    Pop(front);
  }
}

// The money popup of a sale: older popups move a row up, the new one pops in above the store.
void MoneyPopup(tsl::Holder& self, const Value& p_coins, const Value& p_jellyfish) {
  tsl::With(o_store_sell_vfx, [&] { tsl::Context::Innermost()->Self()[v_index] += 1; });
  const Value popup = f_instance_create_depth(0, 0, self[v_depth] - kPopupInFront, o_store_sell_vfx);
  self[v_last_money_vfx] = popup;
  Value text = f_string("+{0}"_s, punctuate_number(p_coins));
  if (p_coins >= kAbbreviatedFrom) text = text + f_string(" - ( {0} )"_s, abbreviate_number(p_coins));
  tsl::With(popup, [&] {
    tsl::Holder& vfx = tsl::Context::Innermost()->Self();
    vfx[v_money_value] = text;
    vfx[v_index] = 0;
    vfx[v_index_goal] = 0;
    vfx[v_image_xscale] = kPopupPop;
    vfx[v_image_yscale] = 1 / vfx[v_image_xscale];
    vfx[v_image_xscale_spd] = 0;
    vfx[v_image_yscale_spd] = 0;
    vfx[v_delay_out] = kPopupLife + kPopupLifeByType * p_jellyfish[v_type];
    vfx[v_lerp_out] = 0;
    vfx[v_animation_kills] = false;
    vfx[v_alpha_kills] = false;
    vfx[v_is_rainbow] = p_jellyfish[v_type] == kRareType;
    vfx[v_image_blend] = p_jellyfish[v_type] == kGoldType ? kGold : kGreen;
    vfx[v_step] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_jellyfish_store_Create_0, vfx);
    vfx[v_begin_draw] = tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_jellyfish_store_Create_0, vfx);
  });
}

// One completed sale: its bonuses, sound, price, feedback and the jellyfish taken off the front.
void Sell(tsl::Holder& self, bool p_many) {
  self[v_delay_npc] = kNpcAfterSale;
  if (get_chance(par_player[v_total_bonus_store_transmutate_chance]))
    tsl::With(o_jellyfish_transmutator, [&] {
      tsl::Holder& transmutator = tsl::Context::Innermost()->Self();
      transmutator[v_delay_transmute_jellyfish] =
          f_max(transmutator[v_delay_transmute_jellyfish], transmutator[v_timer_work] - 1);
    });
  const Value slot = FrontSlot(self);
  const Value jellyfish = slot[v_jellyfish];
  if (!p_many) SaleSound(self, jellyfish);
  o_level_setup[v_save_state] = "save"_s;
  const Value coins = f_ceil(jellyfish[v_value] * TypeInfo(jellyfish)[v_value_bonus] *
                             (1 + par_player[v_total_bonus_jellyfish_value]));
  global[v_store_shell_coins] += coins;
  if (!p_many) {
    if (f_instance_exists(o_store_chest)) o_store_chest[v_store_coins]();
    self[v_springxscale] = kSaleSquash;
    self[v_springyscale] = 1 / self[v_springxscale];
    MoneyPopup(self, coins, jellyfish);
  }
  TakeSold(self, slot, jellyfish, p_many);
  self[v_extra_sell] = f_max(self[v_extra_sell] - 1, 0);
  if (get_chance(par_player[v_total_bonus_store_extra_sell_chance]))
    self[v_extra_sell] = par_player[v_bonus_store_extra_sell_amount];
  self[v_can_trigger_extra_sell] = true;
  self[v_delay_sell_jellyfish] = 0;
  self[v_progress_sell_jellyfish] = 1;
}

// can_interact(): the store open to the player, who carries something it can take.
TSL_SCRIPT_IN(game::jellyfish_store, anon_40_1_40_tsl_Object_o_jellyfish_store_Create_0) {
  return bool(global[v_can_use_store]) && bool(par_player[v_can_interact]) &&
         inventory_slot_to_swap(self[v_player][v_inventory], self[v_inventory]) != -1;
}

// get_store_work_time(bulk): the steps the front jellyfish's sale takes, or -1 with nothing
// arrived to sell.
TSL_SCRIPT_IN(game::jellyfish_store, anon_40_2_40_tsl_Object_o_jellyfish_store_Create_0, bulk) {
  const Value slot = FrontSlot(self);
  const Value jellyfish = slot[v_jellyfish];
  if (!(jellyfish[v_quantity] > 0 && slot[v_show_quantity] > 0)) {
    self[v_timer_work] = -1;
    return self[v_timer_work];
  }
  Value speed = 1 + par_player[v_total_bonus_store_sell_speed];
  if (bulk) speed = speed * (1 + par_player[v_total_bonus_store_expedition_sell_speed_times]);
  const Value time = jellyfish[v_sell_time] * TypeInfo(jellyfish)[v_time_bonus];
  self[v_timer_work] = f_ceil(time / speed);
  return self[v_timer_work];
}

// store_work(steps): the sale advanced, a due quick sale brought close to its end, and the sale
// completed once its time is reached (silently and without effects when catching up).
TSL_SCRIPT_IN(game::jellyfish_store, anon_40_3_40_tsl_Object_o_jellyfish_store_Create_0, steps)->Value {
  const bool many = steps > 1;
  const Value timer = self[v_timer_work];
  if (global[v_is_on_final_cutscene] || timer == -1) return -1;
  if (self[v_delay_sell_jellyfish] < timer) {
    self[v_delay_sell_jellyfish] = f_min(self[v_delay_sell_jellyfish] + steps, timer);
    self[v_progress_sell_jellyfish] = self[v_delay_sell_jellyfish] / timer;
  }
  if (self[v_can_trigger_extra_sell] && self[v_extra_sell] > 0) {
    self[v_delay_sell_jellyfish] = timer - kQuickSaleLead;
    self[v_can_trigger_extra_sell] = false;
  }
  if (self[v_delay_sell_jellyfish] >= timer) Sell(self, many);
  self[v_progress_sell_jellyfish] = f_min(self[v_progress_sell_jellyfish], 1);
  return undefined;
}

// store_jellyfish(): one jellyfish from the player into the store, flying; the guide arrow fades
// and the player squashes.
TSL_SCRIPT_IN(game::jellyfish_store, anon_40_4_40_tsl_Object_o_jellyfish_store_Create_0) {
  self[v_lerp_guide_arrow_goal] = 0;
  tsl::With(par_player, [&] {
    tsl::Holder& giver = tsl::Context::Innermost()->Self();
    giver[v_springxscale] = kGiverSquash;
    giver[v_springyscale] = 1 / giver[v_springxscale];
  });
  // The player's first slot that the store can take gives one, flying in front of the store.
  inventory_swap(par_player[v_x], par_player[v_y] - kGiverAbove, o_jellyfish_store[v_depth] - kFlightInFront,
                 o_jellyfish_store[v_id], kFlightSpring, self[v_player][v_inventory], self[v_inventory],
                 kFirstSlotFirst);
}

// The money popup's step: it rides above the store in its row, eases into it, wobbles in, cycles
// its hue when rare, and fades and sinks after its time (or at once past the tenth row).
TSL_SCRIPT_IN(game::jellyfish_store, anon_40_5_40_tsl_Object_o_jellyfish_store_Create_0) {
  self[v_x] = o_jellyfish_store[v_x];
  self[v_y] =
      o_jellyfish_store[v_y] - kPopupAbove - kPopupRow * self[v_index_goal] + kPopupSink * self[v_lerp_out];
  self[v_index_goal] = f_lerp(self[v_index_goal], self[v_index], kPopupRowEase);
  self[v_image_alpha] = 1 - self[v_lerp_out];
  if (self[v_is_rainbow])
    self[v_image_blend] = f_make_color_hsv((global[v_time] / kRainbowDivisor) % kHues, kFull, kFull);
  game::hub::StepSpring(self, v_image_xscale, v_image_xscale_spd);
  game::hub::StepSpring(self, v_image_yscale, v_image_yscale_spd);
  if (self[v_index] >= kRowsShown) {
    f_instance_destroy();
    return;
  }
  const Value waited = self[v_delay_out];
  self[v_delay_out] -= 1;
  if (waited > 0) return;
  self[v_lerp_out] = f_lerp(self[v_lerp_out], 1, kFadeBase + kFadeGrowth * self[v_lerp_out]);
  if (self[v_lerp_out] >= kFaded) f_instance_destroy();
}

// The money popup's drawing: its text, centred, outlined in black.
TSL_SCRIPT_IN(game::jellyfish_store, anon_40_6_40_tsl_Object_o_jellyfish_store_Create_0) {
  draw_set_align(kAlignCentre, kAlignCentre);
  draw_text_outline(self[v_x], self[v_y], self[v_money_value], self[v_image_xscale], self[v_image_yscale],
                    self[v_image_blend], kBlack, self[v_image_alpha]);
  draw_set_align(kAlignReset, kAlignReset);
}

TSL_EVENT_IN(game::jellyfish_store, o_jellyfish_store, Create, 0) {
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_jellyfish_store_Create_0, self);
  self[v_get_store_work_time] =
      tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_jellyfish_store_Create_0, self);
  self[v_extra_sell] = 0;
  self[v_can_trigger_extra_sell] = true;
  self[v_last_money_vfx] = noone;
  self[v_store_work] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_jellyfish_store_Create_0, self);
  self[v_store_jellyfish] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_jellyfish_store_Create_0, self);
  self[v_play_npc_sound] = false;
  self[v_do_draw_npc] = true;
  self[v_npc_state] = "inside"_s;
  self[v_npc_spring_xscl] = 1;
  self[v_npc_spring_yscl] = 1;
  self[v_npc_spring_xscl_spd] = 0;
  self[v_npc_spring_yscl_spd] = 0;
  self[v_delay_npc] = 0;
  self[v_inventory_total_w] = 0;
  self[v_inventory_total_h] = 0;
  self[v_delay_jellyfish_store] = 0;
  self[v_timer_jellyfish_store] = 0;
  self[v_delay_sell_jellyfish] = global[v_delay_sell_jellyfish];
  global[v_delay_sell_jellyfish] = 0;
  self[v_progress_sell_jellyfish] = 0;
  self[v_pie_ui_sprite] = create_pie_sprite(kPieRadius, kPieHole, kPieFrames, kPieStart);
  self[v_pie_ui_sprite_number] = f_sprite_get_number(self[v_pie_ui_sprite]);
  f_event_inherited();
  self[v_lerp_inventory] = 0;
  self[v_inventory] = inventory_create("store_inventory"_s, par_player[v_store_slot_base_number],
                                       par_player[v_store_slot_base_capacity]);
  self[v_inventory][v_bg_sprite] = s_store_inventory_bg;
  self[v_inventory][v_slot_sprite] = s_store_inventory_slot;
  global[v_store_inventory] = self[v_inventory];
  game::hub::RestSprings(self);
  self[v_range] = kRange;
  self[v_range_xoffset] = kRangeXOffset;
  self[v_range_yoffset] = 0;
}

// Clean Up: the progress pie made at run time goes with the store.
TSL_EVENT_IN(game::jellyfish_store, o_jellyfish_store, CleanUp, 0) {
  if (f_sprite_exists(self[v_pie_ui_sprite])) f_sprite_delete(self[v_pie_ui_sprite]);
}

}  // namespace game::jellyfish_store
