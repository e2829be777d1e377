// o_alchemy_chest: the chest beside the alchemy station, where the station's finished flasks wait
// (global.store_flask_coins). While the player stands at it and holds interact it opens and
// throws them out as flask pick-ups, faster and faster (a wait of 8 steps shrinking by 0.1 a
// flask to 2), each about an n-th of the store plus one. Broken until the alchemy station is
// available; the station's repair repairs it. Its own Step and Draw replace the interactable
// base's; its frames are stepped by hand, a whole opening or closing before the next.

#include "game/Game_Names.h"
#include "game/objects/hub/Chest.h"
#include "game/objects/hub/Interactable.h"

namespace game::alchemy_chest {

constexpr double kRange = 48;
constexpr double kBump = 1.2;
constexpr int32_t kLabelFlash = 18;
// The pay-out's pace: the first wait, its floor, and the flasks of a cycle.
constexpr double kStartWait = 8, kFloorWait = 2, kCycleFlasks = 30, kFewestFlasks = 1;
constexpr int32_t kFlask = 7;
// The label: right of and above the chest.
constexpr double kLabelRight = 8, kLabelAbove = 40;

// One flask out of the chest, about an n-th of the store plus one.
void PayOutFlask(tsl::Holder& self) {
  const Value stored = global[v_store_flask_coins];
  const Value n = f_max(kCycleFlasks - f_ceil(f_log10(f_max(stored, 1))), kFewestFlasks);
  game::hub::PayOut(self, {.currency = &v_store_flask_coins,
                           .value = 1 + f_floor(stored / n),
                           .pace = inverse_lerp(kStartWait, kFloorWait, self[v_timer_create_coin]),
                           .x_shift = 0,
                           .type = kFlask,
                           .sprite_a = s_coin_flask_01,
                           .sprite_b = s_coin_flask_02,
                           .floor = kFloorWait});
}

}  // namespace game::alchemy_chest

// The two animations: the lid opening and shutting.
TSL_CONSTRUCTOR(___struct___1_40_tsl_Object_o_alchemy_chest_Create_0) {
  self[v_open] = s_alchemy_chest_open;
  self[v_close] = s_alchemy_chest_close;
}

namespace game::alchemy_chest {

// can_interact(): the player free to act, the chest working and flasks in it.
TSL_SCRIPT_IN(game::alchemy_chest, anon_40_1_40_tsl_Object_o_alchemy_chest_Create_0) {
  return bool(par_player[v_can_interact]) && self[v_state] != "destroy"_s && global[v_store_flask_coins] > 0;
}

// store_flasks(): the pop of an arriving flask: the chest and its label spring, the label flashes.
TSL_SCRIPT_IN(game::alchemy_chest, anon_40_2_40_tsl_Object_o_alchemy_chest_Create_0) {
  self[v_imagexscale] = kBump;
  self[v_imageyscale] = 1 / self[v_imagexscale];
  self[v_text_spring_xscl] = kBump;
  self[v_text_spring_yscl] = 1 / self[v_text_spring_xscl];
  self[v_text_delay_white] = kLabelFlash;
}

// repair_self(): the chest works again, with its sound, a flash, a squash and debris.
TSL_SCRIPT_IN(game::alchemy_chest, anon_40_3_40_tsl_Object_o_alchemy_chest_Create_0) {
  self[v_state] = "idle"_s;
  game::hub::RepairShow(self);
}

TSL_EVENT_IN(game::alchemy_chest, o_alchemy_chest, Create, 0) {
  self[v_state] = "idle"_s;
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_alchemy_chest_Create_0, self);
  self[v_base_sprites] = tsl::New(tsl_Script____struct___1_40_tsl_Object_o_alchemy_chest_Create_0);
  self[v_sprites] = self[v_base_sprites];
  self[v_sprite_index] = self[v_sprites][v_close];
  self[v_image_index] = self[v_image_number] - 1;
  game::hub::SetUpChest(self, {.store = v_store_flasks,
                               .store_method = tsl_Script_anon_40_2_40_tsl_Object_o_alchemy_chest_Create_0,
                               .repair_method = tsl_Script_anon_40_3_40_tsl_Object_o_alchemy_chest_Create_0,
                               .destroyed_sprite = s_alchemy_chest_destroy,
                               .range = kRange});
}

TSL_EVENT_IN(game::alchemy_chest, o_alchemy_chest, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  game::hub::StepChest(self);
  if (!global[v_alchemy_station_available]) self[v_state] = "destroy"_s;
  Value target = self[v_sprites][v_close];
  const bool in_range =
      f_is_numeric(self[v_dis]) && f_is_numeric(self[v_range]) && self[v_dis] <= self[v_range];
  self[v_is_selected] = in_range && bool(self[v_can_interact]());
  if (self[v_is_selected] && o_input[v_interact_hold]) {
    target = self[v_sprites][v_open];
    const Value wait = self[v_delay_create_coin];
    self[v_delay_create_coin] -= 1;
    if (wait <= 0) PayOutFlask(self);
  } else {
    self[v_delay_create_coin] = 0;
    self[v_timer_create_coin] = kStartWait;
  }
  game::hub::EaseOutline(self);
  if (self[v_state] != "destroy"_s)
    game::hub::AnimateLid(self, target, snd_alchemy_chest_open, snd_alchemy_chest_close);
  if (self[v_state] == "destroy"_s) self[v_sprite_index] = self[v_destroied_sprite];
}

// The chest outlined, springing and flashing; its label of flasks; its broken version.
TSL_EVENT_IN(game::alchemy_chest, o_alchemy_chest, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  game::hub::DrawChest(self, self[v_state] != "destroy"_s,
                       {.x = self[v_x] + kLabelRight,
                        .y = self[v_y] - kLabelAbove,
                        .icon = s_ui_flask,
                        .text = abbreviate_number(global[v_store_flask_coins]),
                        .xscale = self[v_text_spring_xscl],
                        .yscale = self[v_text_spring_yscl],
                        .alpha = self[v_text_alpha],
                        .white = self[v_text_delay_white]});
}

}  // namespace game::alchemy_chest
