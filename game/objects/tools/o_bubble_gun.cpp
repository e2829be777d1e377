// o_bubble_gun: the player's bubble gun, a child of the tool parent. It gives the parent its
// numbers (a burst of three shots eight steps apart, a fire rate of 20 steps, a reload of 120,
// a little scatter) and its methods: a shot makes one bubble, or two twins side by side when the
// doppel roll succeeds, all of a shot sharing one critical roll; each shot flashes at the muzzle,
// puffs bubbles and kicks the gun and the player back. create_bubble is also called from outside
// (chain bubbles, the starfish companion) with a damage factor of 0.5.

#include "game/Game_Names.h"

namespace game::bubble_gun {

constexpr double kPrecision = 0.8;
constexpr int32_t kBaseFireRate = 20;
constexpr int32_t kBaseReloadTime = 120;
constexpr int32_t kBurstWait = 8;
// Where the player's hand holds the gun, and the ellipse it is held on.
constexpr int32_t kHandX = -15, kHandY = 8;
constexpr int32_t kOrbitH = 36, kOrbitV = 32;
// A bubble: in front of the player, twins this far apart per unit of size, its push, colours.
constexpr int32_t kBubbleAbove = 40;
constexpr int32_t kCriticalAbove = 20;
constexpr double kSizeTrim = 0.15;
constexpr double kTwinSpread = 4;
constexpr double kBubbleKnockback = 0.25;
constexpr int32_t kBubbleColour = 16753993;
constexpr int32_t kCriticalColour = 16720328;
constexpr int32_t kGlowColour = 16776000;
constexpr double kGlowAlpha = 0.35, kCriticalGlowAlpha = 0.95;
constexpr double kGlowScale = 0.6, kCriticalGlowScale = 0.7;
// The recoil of a shot: the gun's pull and kick, the player's push.
constexpr double kGunPull = 5, kGunKick = 8, kPlayerPush = 0.2;
constexpr int32_t kMuzzleAhead = 4;
// The shot's sound: a new one cuts the last off; a critical one is higher.
constexpr int32_t kShotPriority = 2;
constexpr double kCriticalShotPitch = 1.2, kShotPitchSpread = 0.1;
constexpr int32_t kMeterFlash = 24;
constexpr int32_t kFullTurn = 360;
constexpr int32_t kQuarterTurn = 90;
constexpr int32_t kHalfTurn = 180;
// A single bubble sits on its path: no twin offset.
constexpr int32_t kNoTwin = -1;

// create_bubble(x, y, dir, damage, is_critical): one bubble from the player's totals.
TSL_SCRIPT_IN(game::bubble_gun, anon_40_1_40_tsl_Object_o_bubble_gun_Create_0, x, y, dir, damage,
              is_critical) {
  const Value player = self[v_player];
  const Value critical_multiplier = is_critical ? 1 + player[v_total_bonus_bubble_critical_damage] : Value(1);
  const Value size = 1 + player[v_total_bonus_bubble_projectile_size] - kSizeTrim;
  const Value bubble = f_instance_create_depth(x, y, player[v_depth] - kBubbleAbove, o_bubble_projectile,
                                               tsl::NewStruct({{v_len, kTwinSpread * size},
                                                               {v_dir, dir},
                                                               {v_player, player},
                                                               {v_image_yscale, self[v_imageyscale]}}));
  bubble[v_execute_threshold] = player[v_total_bonus_bubble_execute_threshold];
  bubble[v_bubble_smite_threshold] = player[v_bubble_smite_threshold];
  bubble[v_total_bonus_bubble_first_strike] = player[v_total_bonus_bubble_first_strike];
  bubble[v_total_bonus_bubble_smite] = player[v_total_bonus_bubble_smite];
  bubble[v_is_homing] = player[v_homing_bubbles];
  bubble[v_is_critical] = is_critical;
  bubble[v_penetration] += player[v_total_bonus_bubble_penetration];
  bubble[v_damage] = damage * (1 + player[v_total_bonus_bubble_damage]) * critical_multiplier;
  bubble[v_knockback] = kBubbleKnockback;
  bubble[v_vel] *= 1 + player[v_total_bonus_bubble_projectile_speed];
  bubble[v_life_time] *= 1 + player[v_total_bonus_bubble_life_time];
  bubble[v_life_time_start] = bubble[v_life_time];
  bubble[v_vfx_color] = kBubbleColour;
  bubble[v_light_alpha] = kGlowAlpha;
  bubble[v_light_color] = kGlowColour;
  bubble[v_light_scale] *= kGlowScale;
  if (is_critical) {
    bubble[v_sprite_index] = s_bubble_critical;
    bubble[v_vfx_color] = kCriticalColour;
    bubble[v_depth] -= kCriticalAbove;
    bubble[v_image_alpha] = 1;
    bubble[v_light_color] = kCriticalColour;
    bubble[v_light_alpha] = kCriticalGlowAlpha;
    bubble[v_light_scale] *= kCriticalGlowScale;
  }
  return bubble;
}

// A bubble's position_end_step: a twin keeps len to its side of the common path.
TSL_SCRIPT_IN(game::bubble_gun, anon_40_6_40_tsl_Object_o_bubble_gun_Create_0) {
  const Value d = self[v_dir] + self[v_special_delay] + kQuarterTurn;
  const Value l = self[v_special_delay] != kNoTwin ? Value(self[v_len]) : Value(0);
  self[v_x] = self[v_base_x] + f_dcos(d) * l;
  self[v_y] = self[v_base_y] - f_dsin(d) * l;
}

// tool_use(x, y, dir, entry): one shot of one bubble, or two twins; always a use.
TSL_SCRIPT_IN(game::bubble_gun, anon_40_2_40_tsl_Object_o_bubble_gun_Create_0, x, y, dir, entry) {
  const Value player = self[v_player];
  const Value critical = get_chance(player[v_total_bonus_bubble_critical_chance]);
  const Value n = 1 + get_chance(player[v_total_bonus_doppel_bubble_chance]);
  for (int32_t i = 0; n > i; ++i) {
    const Value bubble = self[v_create_bubble](x, y, dir, 1, critical);
    bubble[v_position_end_step] =
        f_method(bubble, tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_bubble_gun_Create_0, nullptr));
    bubble[v_special_delay] = kFullTurn / n * i;
    if (n <= 1) bubble[v_special_delay] = kNoTwin;
  }
  for (const int32_t sound :
       {snd_bubble_shot_1, snd_bubble_shot_2, snd_bubble_shot_3, snd_bubble_shot_critical})
    f_audio_stop_sound(sound);
  if (critical)
    play_sound_at(self[v_x], self[v_y], snd_bubble_shot_critical, kShotPriority, kCriticalShotPitch,
                  kShotPitchSpread);
  else
    play_sound_at(self[v_x], self[v_y], f_choose(snd_bubble_shot_1, snd_bubble_shot_2, snd_bubble_shot_3),
                  kShotPriority, 1, kShotPitchSpread);
  return true;
}

// tool_use_effect(x, y, aim_dir, shot_dir, rate): the muzzle flash, the shot's bubbles, and the
// recoil of the gun (less for a faster gun) and of the player.
TSL_SCRIPT_IN(game::bubble_gun, anon_40_3_40_tsl_Object_o_bubble_gun_Create_0, x, y, aim_dir, shot_dir,
              rate) {
  const Value depth = self[v_depth] - 1;
  const Value flash = f_instance_create_depth(x, y, depth, o_vfx);
  flash[v_sprite_index] = s_bubble_muzzle_flash;
  flash[v_image_yscale] = self[v_imageyscale];
  flash[v_image_index] = f_choose(0, 0, 1);
  flash[v_image_angle] = shot_dir;
  flash[v_imagespeed] = f_random_range(0.6, 1) + 0.1 * rate;
  const Value px = x + f_dcos(aim_dir) * kMuzzleAhead;
  const Value py = y - f_dsin(aim_dir) * kMuzzleAhead;
  f_part_system_angle(create_part_system(px, py, depth, ps_bubble_burst), aim_dir - kQuarterTurn);
  self[v_knockback] = kGunPull / rate;
  self[v_knockback_dir] = kGunKick / rate;
  const Value player = self[v_player];
  player[v_weapon_knockbackh] = f_dcos(aim_dir + kHalfTurn) * kPlayerPush;
  player[v_weapon_knockbackv] = -f_dsin(aim_dir + kHalfTurn) * kPlayerPush;
}

// tool_post_use(entry): nothing.
TSL_SCRIPT_IN(game::bubble_gun, anon_40_4_40_tsl_Object_o_bubble_gun_Create_0) {}

// tool_post_reload(): the bubble meter's white layer holds a while before it follows the reserve.
TSL_SCRIPT_IN(game::bubble_gun, anon_40_5_40_tsl_Object_o_bubble_gun_Create_0) {
  self[v_player][v_delay_bubbles_white] = kMeterFlash;
}

TSL_EVENT_IN(game::bubble_gun, o_bubble_gun, Create, 0) {
  self[v_tool_precision] = kPrecision;
  self[v_base_fire_rate] = kBaseFireRate;
  self[v_base_reload_time] = kBaseReloadTime;
  self[v_resource] = "bubbles"_s;
  self[v_tool_use_reference] = "use_bubble_gun"_s;
  self[v_base_tool_use_order] = tsl::NewArray({"use"_s, kBurstWait, "use"_s, kBurstWait, "use"_s});
  self[v_create_bubble] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_bubble_gun_Create_0, self);
  self[v_tool_use] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_bubble_gun_Create_0, self);
  self[v_tool_use_effect] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_bubble_gun_Create_0, self);
  self[v_tool_post_use] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_bubble_gun_Create_0, self);
  self[v_tool_post_reload] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_bubble_gun_Create_0, self);
  self[v_hand_xoffset] = kHandX;
  self[v_hand_yoffset] = kHandY;
  self[v_player_offseth] = kOrbitH;
  self[v_player_offsetv] = kOrbitV;
  f_event_inherited();
}

// End Step: the totals from the player's skills, then the tool parent's End Step.
TSL_EVENT_IN(game::bubble_gun, o_bubble_gun, Step, 2) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  const Value player = self[v_player];
  self[v_fire_rate_increase] = player[v_total_bonus_bubble_fire_rate];
  self[v_reload_increase] = player[v_total_bonus_bubble_reload_speed];
  self[v_ammo_number_increase] = player[v_total_bonus_bubble_ammo];
  self[v_total_fire_rate] = f_max(f_ceil(self[v_base_fire_rate] / (self[v_fire_rate_increase] + 1)), 1);
  self[v_total_reload_time] = self[v_base_reload_time];
  self[v_total_ammo_number] = self[v_ammo_number_increase];
  self[v_current_ammo_number] = f_min(self[v_current_ammo_number], self[v_total_ammo_number]);
  f_event_inherited();
}

}  // namespace game::bubble_gun
