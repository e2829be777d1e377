// o_plasma_gun: the player's laser tool, a child of the tool parent. It charges while the trigger
// is held, then fires a continuous beam; while the beam rests on a resource block each use of the
// tool places a plasma bolt on it, and chain lasers jump on to further blocks. With the overheat
// skill firing builds up heat, which raises the bolts' damage and reddens the glow.
//
// This file holds the Create (the gun's variables, its chain records, taken once from the
// player's totals, and its methods); the End Step is in o_plasma_gun_beam.cpp and
// o_plasma_gun_chain.cpp, the Draw in o_plasma_gun_draw.cpp.

#include "game/Game_Names.h"

namespace game::plasma_gun {

constexpr int32_t kPrecision = 1;
constexpr int32_t kBaseFireRate = 140;
constexpr int32_t kBaseReloadTime = 120;
constexpr int32_t kBaseLaserRange = 64;
constexpr int32_t kOverheatBaseTime = 180;
constexpr int32_t kUseWait = 10;
// Bolts: in front of the player, and their lightning's base damage and reach.
constexpr int32_t kBoltAbove = 40;
constexpr int32_t kLightningDamage = 3000;
constexpr int32_t kLightningRange = 90;
// The shake of a use on a block, and the meter's white layer after a reload.
constexpr int32_t kUseShake = 1;
constexpr double kUseShakeDecrease = 0.3;
constexpr int32_t kMeterFlash = 24;
constexpr int32_t kHandX = -18, kHandY = 4;
constexpr int32_t kOrbitH = 32, kOrbitV = 32;

// One chain link's record, unconnected: its blocks none, its ends, growth, length, angle,
// opacity and flicker at 0.
Value ExtraLaser() {
  return tsl::NewStruct({{v_can_find_laser, false},
                         {v_source_block, noone},
                         {v_target_block, noone},
                         {v_new_source_block, noone},
                         {v_new_target_block, noone},
                         {v_source_xx, 0},
                         {v_source_yy, 0},
                         {v_target_xx, 0},
                         {v_target_yy, 0},
                         {v_lerp_in, 0},
                         {v_xscl, 0},
                         {v_yscl, 0},
                         {v_range, 0},
                         {v_angle, 0},
                         {v_alpha, 0},
                         {v_flick_delay, 0},
                         {v_flick_amount, 0},
                         {v_flick_dir, 0},
                         {v_flick_xoffset, 0},
                         {v_flick_yoffset, 0}});
}

// The Create's local function: one more chain record.
TSL_SCRIPT_IN(game::plasma_gun, anon_40_1_40_tsl_Object_o_plasma_gun_Create_0) {
  f_array_push(self[v_extra_lasers], ExtraLaser());
  self[v_extra_lasers_n] += 1;
}

// tool_use(x, y, dir, entry): a bolt into the block under the beam, from the beam's end.
TSL_SCRIPT_IN(game::plasma_gun, anon_40_2_40_tsl_Object_o_plasma_gun_Create_0, x, y, dir, entry) {
  if (!self[v_is_hitting_resource]) return false;
  self[v_tool_sub_use](self[v_laser_projec_x], self[v_laser_projec_y], self[v_last_resource_collision], dir);
  return true;
}

// create_plasma(x, y, block, dir): one bolt for the block, with the player's lightning totals.
TSL_SCRIPT_IN(game::plasma_gun, anon_40_3_40_tsl_Object_o_plasma_gun_Create_0, x, y, block, dir) {
  const Value player = self[v_player];
  const Value bolt =
      f_instance_create_depth(x, y, player[v_depth] - kBoltAbove, o_plasma_projectile,
                              tsl::NewStruct({{v_dir, dir}, {v_player, player}, {v_resource_block, block}}));
  bolt[v_can_trigger_lightning] = true;
  bolt[v_lightning_chance] = player[v_total_bonus_plasma_lightning_chance];
  bolt[v_lightning_damage] = kLightningDamage * (1 + player[v_total_bonus_plasma_lightning_damage]);
  bolt[v_lightning_range] = kLightningRange * (1 + player[v_total_bonus_plasma_lightning_range]);
  return bolt;
}

// tool_sub_use(x, y, block, dir, extra damage = 0): a bolt whose damage takes the player's bonus,
// the extra, the double beam and the heat.
TSL_SCRIPT_IN(game::plasma_gun, anon_40_4_40_tsl_Object_o_plasma_gun_Create_0, x, y, block, dir, extra) {
  if (extra.IsUndefined()) extra = 0;
  const Value bolt = self[v_create_plasma](x, y, block, dir);
  bolt[v_damage] = bolt[v_damage] * (1 + self[v_player][v_total_bonus_plasma_damage] + extra) *
                   (1 + self[v_double_laser]) * (1 + self[v_overheat_multiplier] * self[v_overheat_amount]);
  return bolt;
}

// tool_use_effect(...): a small shake while the beam is on a block.
TSL_SCRIPT_IN(game::plasma_gun, anon_40_5_40_tsl_Object_o_plasma_gun_Create_0) {
  if (self[v_is_hitting_resource]) screen_shake(kUseShake, kUseShakeDecrease, Value());
}

// tool_post_use(entry): nothing.
TSL_SCRIPT_IN(game::plasma_gun, anon_40_6_40_tsl_Object_o_plasma_gun_Create_0) {}

// tool_post_reload(): the plasma meter's white layer holds a while before it follows the reserve.
TSL_SCRIPT_IN(game::plasma_gun, anon_40_7_40_tsl_Object_o_plasma_gun_Create_0) {
  self[v_player][v_delay_plasma_white] = kMeterFlash;
}

// The gun's values before the chain records, in their order.
void SetBaseValues(tsl::Holder& self, const Value& p_player) {
  self[v_tool_precision] = kPrecision;
  self[v_base_fire_rate] = kBaseFireRate;
  self[v_base_reload_time] = kBaseReloadTime;
  self[v_base_laser_range] = kBaseLaserRange;
  self[v_resource] = "plasma"_s;
  self[v_tool_use_reference] = "use_plasma_gun"_s;
  self[v_plasma_chain_further_damage] = p_player[v_plasma_chain_further_damage];
  self[v_firing_laser_extra_frames] = 0;
  self[v_is_firing_laser] = false;
  self[v_firing_laser_progress] = 0;
  self[v_firing_laser_shake_x] = 0;
  self[v_firing_laser_shake_y] = 0;
  self[v_is_hitting_resource] = false;
  self[v_overheat_multiplier] = p_player[v_total_bonus_plasma_overheat_damage];
  self[v_overheat_speed] = p_player[v_total_bonus_plasma_overheat_speed];
  self[v_overheat_base_time] = kOverheatBaseTime;
  self[v_overheat_amount] = 0;
  self[v_resource_collision] = noone;
  self[v_last_resource_collision] = noone;
  self[v_laser] = s_plasma_beam;
  self[v_laserw] = f_sprite_get_width(self[v_laser]);
  self[v_laserh] = f_sprite_get_height(self[v_laser]);
  self[v_laser_light] = s_plasma_beam_glow;
  self[v_laser_lighth] = f_sprite_get_height(self[v_laser_light]);
  for (const tsl::Variable* zero :
       {&v_laser_alpha, &v_laser_x, &v_laser_y, &v_laser_projec_x, &v_laser_projec_y})
    self[*zero] = 0;
  self[v_laser_xscl] = 1;
  self[v_laser_yscl] = 1;
  self[v_laser_flick_delay] = 0;
  self[v_laser_flick_amount] = 0;
  self[v_laser_flick_dir] = 0;
  self[v_delay_firing_particles] = 0;
  self[v_firing_particles] = tsl::NewArray();
  self[v_firing_particles_n] = 0;
  self[v_current_laser_range] = 0;
  self[v_base_tool_use_order] = tsl::NewArray({kUseWait, "use"_s, kUseWait});
  self[v_extra_lasers_number] = p_player[v_total_bonus_plasma_chain_number];
  self[v_extra_lasers] = tsl::NewArray();
  self[v_extra_lasers_n] = 0;
  self[v_extra_laser_damage_index] = 0;
  self[v_extra_laser_damage_progress] = 0;
}

TSL_EVENT_IN(game::plasma_gun, o_plasma_gun, Create, 0) {
  const Value player = self[v_player];
  SetBaseValues(self, player);
  const Value add_extra_laser = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_plasma_gun_Create_0, self);
  for (int32_t i = 0; self[v_extra_lasers_number] >= i + 1; ++i) add_extra_laser();
  self[v_double_laser] = player[v_double_laser];
  self[v_draw_laser] = tsl::Method(tsl_Script_anon_40_8_40_tsl_Object_o_plasma_gun_Create_0, self);
  self[v_draw_laser_single] = tsl::Method(tsl_Script_anon_40_9_40_tsl_Object_o_plasma_gun_Create_0, self);
  self[v_tool_use] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_plasma_gun_Create_0, self);
  self[v_create_plasma] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_plasma_gun_Create_0, self);
  self[v_tool_sub_use] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_plasma_gun_Create_0, self);
  self[v_tool_use_effect] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_plasma_gun_Create_0, self);
  self[v_tool_post_use] = tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_plasma_gun_Create_0, self);
  self[v_tool_post_reload] = tsl::Method(tsl_Script_anon_40_7_40_tsl_Object_o_plasma_gun_Create_0, self);
  self[v_do_play_shooting_sound] = true;
  self[v_ready_sound] = -1;
  self[v_ready_sound_volume] = 0;
  self[v_loop_sound] = -1;
  self[v_hand_xoffset] = kHandX;
  self[v_hand_yoffset] = kHandY;
  self[v_player_offseth] = kOrbitH;
  self[v_player_offsetv] = kOrbitV;
  f_event_inherited();
}

}  // namespace game::plasma_gun
