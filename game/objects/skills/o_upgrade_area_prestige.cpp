// The upgrade station's prestige rules, installed by its Create and bound to the station: the
// prestige level is the number of thresholds of prestige_xp that the skill levels bought have
// reached (get_prestige_level works it out afresh; prestige_upgrade raises it by one when the
// screen finds the next threshold reached, and prestige_upgrade_effect pops the header, fills the
// bar and bursts particles around the title). Reaching the last threshold grants the all-skills
// achievement. Prestige never takes levels away. create_sparkle_particle makes one sparkle above
// or below the title.

#include "game/Game_Names.h"

namespace game::upgrade_area_prestige {

constexpr int32_t kSoundPriority = 0;
constexpr int32_t kFirstLevelCutsceneHold = 30;
// The level-up: the pops and flashes of the number and the title, the shine's wait, the sparkles
// and the burst (counts, speeds, slowing, animation) and the shake.
constexpr double kNumberSquash = 1.6, kTitleStretch = 1.8, kTitleSquash = 0.5;
constexpr int32_t kFlash = 24, kShineWait = 60;
constexpr int32_t kSparklesFewest = 8, kSparklesMost = 12, kBurstFewest = 24, kBurstMost = 36;
constexpr double kBurstScatter = 2, kBurstSlowest = 2, kBurstFastest = 3.5, kBurstSlowing = 0.08;
constexpr double kBurstAnimationSlowest = 0.2, kBurstAnimationFastest = 0.6;
constexpr double kShakeOffset = 12, kShakeDecrease = 0.8;
constexpr int32_t kSparkleDepthAbove = 5;
constexpr double kSparkleAnimationSlowest = 0.1, kSparkleAnimationFastest = 0.4;

void GrantWhenAllReached(tsl::Holder& p_self) {
  if (global[v_prestige_level] >= p_self[v_prestige_xp_n]) set_achievement("ACH_ALL_SKILLS"_s);
}

// prestige_upgrade(): one prestige level more; the first one starts the submarine's cutscene.
TSL_SCRIPT_IN(game::upgrade_area_prestige, anon_40_13_40_tsl_Object_o_upgrade_area_Create_0) {
  global[v_discord_rp_update] = true;
  play_sound(snd_skill_level_up, kSoundPriority);
  self[v_prestige_lerp] = 1;
  self[v_progress_state] = "level"_s;
  self[v_delay_progress_state] = -1;
  global[v_prestige_level] += 1;
  if (global[v_prestige_level] <= 1 && !global[v_debug_cheats][v_ignore_tutorial]) {
    f_instance_create_depth(0, 0, 0, o_cutscene_setup, tsl::NewStruct({{v_state, "submarine"_s}}));
    self[v_delay_skill_selected] = kFirstLevelCutsceneHold;
  }
  GrantWhenAllReached(self);
}

// prestige_upgrade_effect(): the number and title pop and flash, the bar shows full, sparkles and
// a burst fly around the title, and the screen shakes.
TSL_SCRIPT_IN(game::upgrade_area_prestige, anon_40_16_40_tsl_Object_o_upgrade_area_Create_0) {
  self[v_xp_progress_number_xscl] = kNumberSquash;
  self[v_xp_progress_number_yscl] = 1 / self[v_xp_progress_number_xscl];
  self[v_xp_progress_number_delay_white] = kFlash;
  self[v_prestige_xscl] = kTitleStretch;
  self[v_prestige_yscl] = kTitleSquash;
  self[v_prestige_delay_white] = kFlash;
  self[v_prestige_lerp] = 1;
  self[v_xp_shine_delay] = kShineWait;
  self[v_xp_shine_progress] = 0;
  self[v_xp_progress] = 1;
  self[v_xp_progress_goal] = 1;
  const Value n = f_irandom_range(kBurstFewest, kBurstMost);
  const Value w = self[v_sparkle_region_w], h = self[v_sparkle_region_h];
  const Value sparkles = f_irandom_range(kSparklesFewest, kSparklesMost);
  for (Value i = 0; i < sparkles; i += 1) self[v_create_sparkle_particle]();
  for (Value i = 0; i < n; i += 1) {
    const Value x = f_random_range(-w / 2, w / 2);
    const Value y = f_random_range(-h / 2, h / 2);
    const Value scatter = f_random_range(0, kBurstScatter);
    const Value side = f_choose(-1, 1);
    const Value direction = f_point_direction(0, 0, x, y) + scatter * side;
    const Value particle = f_instance_create_depth(x, y, -global[v_room_height], o_vfx);
    particle[v_sprite_index] = s_hud_title_sparkle;
    particle[v_image_index] = f_choose(0, 1, 1, 2, 2);
    particle[v_imagespeed] = f_random_range(kBurstAnimationSlowest, kBurstAnimationFastest);
    particle[v_direction] = direction;
    particle[v_speed] = f_random_range(kBurstSlowest, kBurstFastest);
    particle[v_desacelec] = kBurstSlowing;
    particle[v_do_draw_self] = false;
    f_array_push(self[v_prestige_particles], particle);
    self[v_prestige_particles_n] += 1;
  }
  screen_shake(kShakeOffset, kShakeDecrease);
}

// create_sparkle_particle(): one sparkle in the title's region, above or below its middle half.
TSL_SCRIPT_IN(game::upgrade_area_prestige, anon_40_17_40_tsl_Object_o_upgrade_area_Create_0) {
  const Value w = self[v_sparkle_region_w], h = self[v_sparkle_region_h];
  const Value x = f_random_range(-w / 2, w / 2);
  const Value side = f_choose(-1, 1);
  const Value y = side * f_random_range(h / 2, h);
  const Value sparkle = f_instance_create_depth(x, y, self[v_depth] + kSparkleDepthAbove, o_vfx);
  sparkle[v_sprite_index] = f_choose(s_menu_logo_particle_big, s_safe_debris_01);
  sparkle[v_imagespeed] = f_random_range(kSparkleAnimationSlowest, kSparkleAnimationFastest);
  sparkle[v_do_draw_self] = false;
  f_array_push(self[v_sparkle_particles], sparkle);
  self[v_sparkle_particles_n] += 1;
}

// get_prestige_level(): the thresholds reached by the skill levels bought.
TSL_SCRIPT_IN(game::upgrade_area_prestige, anon_40_14_40_tsl_Object_o_upgrade_area_Create_0) {
  global[v_prestige_level] = 0;
  while (global[v_prestige_level] < self[v_prestige_xp_n] &&
         global[v_total_skill_levels_upgraded] >= self[v_prestige_xp][global[v_prestige_level]])
    global[v_prestige_level] += 1;
  GrantWhenAllReached(self);
}

}  // namespace game::upgrade_area_prestige
