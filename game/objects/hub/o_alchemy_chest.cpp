// o_alchemy_chest: the chest beside the alchemy station, where the station's finished flasks wait
// (global.store_flask_coins). While the player stands at it and holds interact it opens and
// throws them out as flask pick-ups, faster and faster (a wait of 8 steps shrinking by 0.1 a
// flask to 2), each about an n-th of the store plus one. Broken until the alchemy station is
// available; the station's repair repairs it. Its own Step and Draw replace the interactable
// base's; its frames are stepped by hand, a whole opening or closing before the next.

#include "game/Game_Names.h"
#include "game/objects/hub/Chest.h"
#include "game/objects/hub/Interactable.h"

namespace {

constexpr double kRange = 48;
constexpr double kBump = 1.2;
constexpr int32_t kLabelFlash = 18;
constexpr double kScaleEase = 0.2, kFadeOut = 0.2;
constexpr double kOutlineInBase = 0.1, kOutlineInGrowth = 0.2, kOutlineOut = 0.3;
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

}  // namespace

// The two animations: the lid opening and shutting.
TSL_CONSTRUCTOR(___struct___1_40_tsl_Object_o_alchemy_chest_Create_0) {
  self[v_open] = s_alchemy_chest_open;
  self[v_close] = s_alchemy_chest_close;
}

// can_interact(): the player free to act, the chest working and flasks in it.
TSL_SCRIPT(anon_40_1_40_tsl_Object_o_alchemy_chest_Create_0) {
  return bool(tsl::GetAt(par_player, v_can_interact)) && self[v_state] != "destroy"_s &&
         global[v_store_flask_coins] > 0;
}

// store_flasks(): the pop of an arriving flask: the chest and its label spring, the label flashes.
TSL_SCRIPT(anon_40_2_40_tsl_Object_o_alchemy_chest_Create_0) {
  self[v_imagexscale] = kBump;
  self[v_imageyscale] = 1 / self[v_imagexscale];
  self[v_text_spring_xscl] = kBump;
  self[v_text_spring_yscl] = 1 / self[v_text_spring_xscl];
  self[v_text_delay_white] = kLabelFlash;
}

// repair_self(): the chest works again, with its sound, a flash, a squash and debris.
TSL_SCRIPT(anon_40_3_40_tsl_Object_o_alchemy_chest_Create_0) {
  self[v_state] = "idle"_s;
  game::hub::RepairShow(self, s_menu_logo_particle_big, s_safe_debris_01);
}

TSL_EVENT(o_alchemy_chest, Create, 0) {
  self[v_state] = "idle"_s;
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_alchemy_chest_Create_0, self);
  self[v_base_sprites] = tsl::New(tsl_Script____struct___1_40_tsl_Object_o_alchemy_chest_Create_0);
  self[v_sprites] = self[v_base_sprites];
  self[v_sprite_index] = self[v_sprites][v_close];
  self[v_image_index] = self[v_image_number] - 1;
  self[v_text_delay_white] = 0;
  self[v_text_spring_xscl] = 1;
  self[v_text_spring_yscl] = 1;
  self[v_text_spring_xscl_spd] = 0;
  self[v_text_spring_yscl_spd] = 0;
  self[v_text_alpha] = 1;
  self[v_delay_create_coin] = 0;
  self[v_timer_create_coin] = 0;
  self[v_store_flasks] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_alchemy_chest_Create_0, self);
  self[v_repair_self] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_alchemy_chest_Create_0, self);
  f_event_inherited();
  self[v_destroied_sprite] = s_alchemy_chest_destroy;
  game::hub::RestSprings(self);
  self[v_range] = kRange;
  self[v_range_xoffset] = 0;
  self[v_range_yoffset] = 0;
  self[v_imagespeed] = 0;
}

TSL_EVENT(o_alchemy_chest, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  game::hub::StepSpring(self, v_springxscale, v_springxscale_spd);
  game::hub::StepSpring(self, v_springyscale, v_springyscale_spd);
  if (!global[v_alchemy_station_available]) self[v_state] = "destroy"_s;
  self[v_player] = tsl::GetAt(par_player, v_id);
  self[v_imagexscale] = f_lerp(self[v_imagexscale], 1, kScaleEase);
  self[v_imageyscale] = f_lerp(self[v_imageyscale], 1, kScaleEase);
  game::hub::StepSpring(self, v_text_spring_xscl, v_text_spring_xscl_spd);
  game::hub::StepSpring(self, v_text_spring_yscl, v_text_spring_yscl_spd);
  if (self[v_delay_white] > 0) self[v_delay_white] -= 1;
  if (self[v_text_delay_white] > 0) self[v_text_delay_white] -= 1;
  self[v_dis] = f_point_distance(self[v_x] + self[v_range_xoffset], self[v_y] + self[v_range_yoffset],
                                 tsl::GetAt(par_player, v_x), tsl::GetAt(par_player, v_y));
  if (global[v_is_on_final_cutscene]) self[v_text_alpha] = f_lerp(self[v_text_alpha], 0, kFadeOut);
  Value target = self[v_sprites][v_close];
  const bool in_range =
      f_is_numeric(self[v_dis]) && f_is_numeric(self[v_range]) && self[v_dis] <= self[v_range];
  self[v_is_selected] = in_range && bool(self[v_can_interact]());
  if (self[v_is_selected] && tsl::GetAt(o_input, v_interact_hold)) {
    target = self[v_sprites][v_open];
    const Value wait = self[v_delay_create_coin];
    self[v_delay_create_coin] -= 1;
    if (wait <= 0) PayOutFlask(self);
  } else {
    self[v_delay_create_coin] = 0;
    self[v_timer_create_coin] = kStartWait;
  }
  const Value outline = self[v_lerp_selected];
  self[v_lerp_selected] = self[v_is_selected]
                              ? f_lerp(outline, 1, kOutlineInBase + kOutlineInGrowth * outline)
                              : f_lerp(outline, 0, kOutlineOut);
  if (self[v_state] != "destroy"_s)
    game::hub::AnimateLid(self, target, snd_alchemy_chest_open, snd_alchemy_chest_close);
  if (self[v_state] == "destroy"_s) self[v_sprite_index] = self[v_destroied_sprite];
}

// The chest outlined, springing and flashing; its label of flasks; its broken version.
TSL_EVENT(o_alchemy_chest, Draw, 0) {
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
