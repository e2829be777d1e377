// o_store_chest: the chest beside the jellyfish store, where the shell coins of the store's sales
// (global.store_shell_coins) wait. While the player stands at it and holds interact it opens and
// spills them as collectable shell coins, faster and faster, each about a w-th of what is left,
// until the sum is 0; an empty chest is never selected. With the global_chest skill it is a safe
// (other sprites and sounds, its counter higher). Its own Step and Draw replace the interactable
// base's; its frames are stepped by hand, a whole opening or closing before the next.

#include "game/Game_Names.h"
#include "game/objects/hub/Chest.h"
#include "game/objects/hub/Interactable.h"

namespace game::store_chest {

constexpr double kRange = 70;
constexpr double kBump = 1.2;
constexpr int32_t kCounterFlash = 18;
// The payout's pace: the first interval 8 / (1 + bonus), shrinking by 0.1 a coin to a floor of
// 2 steps (1 from bonus 4).
constexpr double kStartInterval = 8, kFloor = 2, kFastFloor = 1, kFastBonus = 4;
// A coin: the coins a cycle, its place over a safe, its type.
constexpr double kCycleCoins = 30, kBonusCoins = 1.5, kFewestCoins = 4;
constexpr double kSafeCoinX = 2;
constexpr int32_t kShellCoin = 1;
// The counter: above the chest (higher over a safe).
constexpr double kCounterAbove = 40, kSafeCounterAbove = 60;

// The player's chest-speed bonus from the bought skills; none while the player has no such total.
Value ChestSpeedBonus() {
  const Value player = par_player[v_id];
  if (!f_variable_instance_exists(player, "total_bonus_chest_speed"_s)) return 0;
  return player[v_total_bonus_chest_speed];
}

// One coin out of the chest: its value about a w-th of the sum, its sound rising with the pace.
void PayOutCoin(tsl::Holder& self, const Value& p_interval, const Value& p_floor, const Value& p_bonus) {
  const Value n = global[v_store_shell_coins];
  const Value w =
      f_max(kCycleCoins - f_ceil(f_log10(f_max(n, 1))) - f_floor(kBonusCoins * p_bonus), kFewestCoins);
  const Value pace =
      p_floor == p_interval ? Value(0) : (self[v_timer_create_coin] - p_interval) / (p_floor - p_interval);
  game::hub::PayOut(self, {.currency = &v_store_shell_coins,
                           .value = f_min(1 + f_floor(n / w), n),
                           .pace = pace,
                           .x_shift = self[v_is_a_safe] ? kSafeCoinX : 0,
                           .type = kShellCoin,
                           .sprite_a = s_coin_shell_01,
                           .sprite_b = s_coin_shell_02,
                           .floor = p_floor});
}

}  // namespace game::store_chest

// The two sprite sets: open and close.
TSL_CONSTRUCTOR(___struct___1_40_tsl_Object_o_store_chest_Create_0) {
  self[v_open] = s_store_chest_open;
  self[v_close] = s_store_chest_close;
}
TSL_CONSTRUCTOR(___struct___2_40_tsl_Object_o_store_chest_Create_0) {
  self[v_open] = s_store_safe_open;
  self[v_close] = s_store_safe_close;
}

namespace game::store_chest {

// can_interact(): the player free to act and coins in the chest.
TSL_SCRIPT_IN(game::store_chest, anon_40_1_40_tsl_Object_o_store_chest_Create_0) {
  return bool(par_player[v_can_interact]) && global[v_store_shell_coins] > 0;
}

// store_coins(): the bump of a sale: the chest and its counter spring, the counter flashes.
TSL_SCRIPT_IN(game::store_chest, anon_40_2_40_tsl_Object_o_store_chest_Create_0) {
  self[v_imagexscale] = kBump;
  self[v_imageyscale] = 1 / kBump;
  self[v_text_spring_xscl] = kBump;
  self[v_text_spring_yscl] = 1 / kBump;
  self[v_text_delay_white] = kCounterFlash;
}

// repair_self(): the chest becomes the safe, with every repair's sound, flash, squash and debris.
TSL_SCRIPT_IN(game::store_chest, anon_40_3_40_tsl_Object_o_store_chest_Create_0) {
  self[v_is_a_safe] = true;
  self[v_sprites] = self[v_safe_sprites];
  self[v_sprite_index] = self[v_safe_sprites][v_close];
  self[v_image_index] = self[v_image_number] - 1;
  game::hub::RepairShow(self);
}

TSL_EVENT_IN(game::store_chest, o_store_chest, Create, 0) {
  self[v_is_a_safe] = bool(global[v_global_chest]);
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_store_chest_Create_0, self);
  self[v_base_sprites] = tsl::New(tsl_Script____struct___1_40_tsl_Object_o_store_chest_Create_0);
  self[v_safe_sprites] = tsl::New(tsl_Script____struct___2_40_tsl_Object_o_store_chest_Create_0);
  self[v_sprites] = global[v_global_chest] ? self[v_safe_sprites] : self[v_base_sprites];
  self[v_sprite_index] = self[v_sprites][v_close];
  self[v_image_index] = self[v_image_number] - 1;
  game::hub::SetUpChest(self, {.store = v_store_coins,
                               .store_method = tsl_Script_anon_40_2_40_tsl_Object_o_store_chest_Create_0,
                               .repair_method = tsl_Script_anon_40_3_40_tsl_Object_o_store_chest_Create_0,
                               .destroyed_sprite = self[v_base_sprites][v_close],
                               .range = kRange});
}

TSL_EVENT_IN(game::store_chest, o_store_chest, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  game::hub::StepChest(self);
  const Value bonus = ChestSpeedBonus();
  const Value interval = kStartInterval / (1 + bonus);
  const Value floor = bonus >= kFastBonus ? kFastFloor : kFloor;
  Value target = self[v_sprites][v_close];
  if (self[v_dis] <= self[v_range] && self[v_can_interact]()) {
    self[v_is_selected] = true;
    if (o_input[v_interact_hold]) {
      target = self[v_sprites][v_open];
      const Value delay = self[v_delay_create_coin];
      self[v_delay_create_coin] -= 1;
      if (delay <= 0) PayOutCoin(self, interval, floor, bonus);
    } else {
      self[v_delay_create_coin] = 0;
      self[v_timer_create_coin] = interval;
    }
  } else {
    self[v_is_selected] = false;
    self[v_delay_create_coin] = 0;
    self[v_timer_create_coin] = interval;
  }
  game::hub::EaseOutline(self);
  const bool safe = bool(global[v_global_chest]);
  game::hub::AnimateLid(self, target, safe ? snd_safe_open : snd_chest_open,
                        safe ? snd_safe_close : snd_chest_close);
}

// The chest outlined, springing and flashing; its counter; its broken version.
TSL_EVENT_IN(game::store_chest, o_store_chest, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  // The counter sits higher over a safe.
  game::hub::DrawChest(self, true,
                       {.x = self[v_x],
                        .y = self[v_y] - (self[v_is_a_safe] ? kSafeCounterAbove : kCounterAbove),
                        .icon = s_ui_shell,
                        .text = abbreviate_number(global[v_store_shell_coins]),
                        .xscale = self[v_text_spring_xscl],
                        .yscale = self[v_text_spring_yscl],
                        .alpha = self[v_text_alpha],
                        .white = self[v_text_delay_white]});
}

}  // namespace game::store_chest
