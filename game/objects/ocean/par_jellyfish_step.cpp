// par_jellyfish's Step: the work every jellyfish does each unpaused step before its biome parent
// moves it (the speed factor and limit, the one-time life scaling, the shader's goal, the capture
// bubble's spring and overlay, touch damage to the player and the glowing aura of rare
// jellyfish), then the hurt reaction and the capture and delivery of par_jellyfish_capture.cpp.
// While paused it only stops the animation; the entity parents' Steps run inside it.

#include "game/Game_Names.h"
#include "game/objects/ocean/Jellyfish_Capture.h"
#include "game/objects/ocean/Jellyfish_Swim.h"

namespace game::jellyfish_step {

// The speed factor's easing back to 1 once the jellyfish has arrived.
constexpr double kOutsideEase = 0.2;
// The speed limit: the speed term's floor and the slow term's largest share.
constexpr double kLeastSpeedFactor = 0.15;
constexpr double kMostSlow = 0.85;
constexpr double kShaderPerSpeed = 3;
// The bubble's spring, and the overlay: its wait in steps and its pace in frames per step.
constexpr double kBubbleSpringPull = 0.8;
constexpr double kBubbleSpringEase = 0.06;
constexpr int32_t kOverlayWait = 30;
constexpr double kOverlayPace = 1.0 / 3.0;
// Touch damage: the wait after a wall, the least damage that counts, the push.
constexpr int32_t kWallWait = 10;
constexpr double kLeastTouchDamage = 500;
constexpr double kTouchKnockback = 2;
// The aura: behind the jellyfish, this far above its origin.
constexpr int32_t kAuraBehind = 1;
constexpr int32_t kAuraLift = 5;

void SpringBubbleAxis(tsl::Holder& self, const tsl::Variable& p_scale, const tsl::Variable& p_speed) {
  self[p_speed] = f_lerp(self[p_speed], (1 - self[p_scale]) * kBubbleSpringPull, kBubbleSpringEase);
  self[p_scale] += self[p_speed];
}

// The bubble's wobble back to its size, and its overlay played once after a wait.
void AnimateBubble(tsl::Holder& self) {
  if (!self[v_do_draw_bubble]) return;
  SpringBubbleAxis(self, v_bubble_spring_xscl, v_bubble_spring_xscl_spd);
  SpringBubbleAxis(self, v_bubble_spring_yscl, v_bubble_spring_yscl_spd);
  if (self[v_bubble_overlay_delay] < kOverlayWait) {
    self[v_bubble_overlay_delay] += 1;
    return;
  }
  const Value last = self[v_bubble_overlay_number] - 1;
  self[v_do_draw_bubble_overlay] = self[v_bubble_overlay_frame] < last;
  self[v_bubble_overlay_frame] = f_min(self[v_bubble_overlay_frame] + kOverlayPace, last);
}

// Life scaled once by the level's extra health and the rarity's bonus.
void AdjustLife(tsl::Holder& self) {
  if (!self[v_adjust_life]) return;
  const Value bonus = global[v_jellyfish_type_info][f_floor(self[v_jellyfish_type]).Int()][v_health_bonus];
  self[v_life_max] *= (1 + global[v_jellyfish_extra_health]) * bonus;
  self[v_life] = self[v_life_max];
  self[v_adjust_life] = false;
}

// The speed limit of this step; the jellyfish's own modifiers last one step.
void LimitSpeed(tsl::Holder& self) {
  self[v_vel_max] = self[v_vel_start] *
                    f_max(1 + self[v_speed_increase] + global[v_jellyfish_speed_increase], kLeastSpeedFactor);
  self[v_vel_max] *= 1 - f_min(kMostSlow, self[v_slow_increase] + global[v_jellyfish_slow_increase]);
  self[v_speed_increase] = 0;
  self[v_slow_increase] = 0;
}

// Touch damage: a jellyfish out of the walls for a while hurts the player it touches, less the
// player's resistance, when that is worth more than kLeastTouchDamage.
void TouchPlayer(tsl::Holder& self, const Value& p_player_x, const Value& p_player_y) {
  if (global[v_debug_cheats][v_unlimited_oxygen] || self[v_state] == "collected"_s ||
      !self[v_entity_has_started] || !(self[v_touch_damage] > 0))
    return;
  if (f_place_meeting(self[v_x], self[v_y], global[v_all_collisions])) {
    self[v_touch_damage_delay] = kWallWait;
  } else {
    self[v_touch_damage_delay] -= 1;
  }
  if (self[v_touch_damage_delay] > 0) return;
  const Value player = f_instance_place(self[v_x], self[v_y], par_player);
  if (self[v_is_collected] || player == noone || player[v_invulnerable]) return;
  const Value damage = self[v_touch_damage] / (1 + player[v_total_bonus_damage_resistance]);
  if (damage > kLeastTouchDamage)
    damage_entity(self[v_id], player, damage, kTouchKnockback,
                  f_point_direction(self[v_x], self[v_y], p_player_x, p_player_y), undefined);
}

// The aura of a rare jellyfish: made once, then kept above it and advanced one step.
void StepAura(tsl::Holder& self) {
  if (self[v_state] == "collected"_s || !self[v_entity_has_started] || !(self[v_jellyfish_type] > 0)) return;
  if (self[v_special_vfx] == -1) {
    self[v_special_vfx] = f_part_system_create(ps_jellyfish_aura);
    f_part_system_automatic_update(self[v_special_vfx], false);
    f_part_system_depth(self[v_special_vfx], self[v_depth] + kAuraBehind);
    f_part_system_global_space(self[v_special_vfx], true);
  }
  if (f_part_system_exists(self[v_special_vfx])) {
    f_part_system_position(self[v_special_vfx], self[v_x], self[v_y] - kAuraLift);
    f_part_system_update(self[v_special_vfx]);
  }
}

// "hurt": the idle animation played once from its start, then back to swimming.
void StepHurt(tsl::Holder& self) {
  const Value idle = self[v_sprites][v_idle];
  if (self[v_sprite_index] != idle) {
    self[v_sprite_index] = idle;
    self[v_image_index] = 0;
  } else if (self[v_image_index] >= self[v_image_number] - 1) {
    self[v_image_index] = self[v_image_number] - 1;
    self[v_state] = "move"_s;
  }
}

TSL_EVENT_IN(game::jellyfish_step, par_jellyfish, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  if (self[v_entity_has_started])
    self[v_vel_outside_factor] = f_lerp(self[v_vel_outside_factor], 1, kOutsideEase);
  AdjustLife(self);
  LimitSpeed(self);
  self[v_dir_shader_amount_goal] = 1 + self[v_vel] * kShaderPerSpeed;
  AnimateBubble(self);
  if (f_part_system_exists(self[v_bubble_pvfx])) f_part_system_update(self[v_bubble_pvfx]);
  const auto [player_x, player_y] = game::jellyfish::PlayerPlace(self);
  TouchPlayer(self, player_x, player_y);
  StepAura(self);
  const Value state = self[v_state];
  if (state == "hurt"_s) {
    StepHurt(self);
  } else if (state == "collect"_s) {
    game::jellyfish::StepCollect(self);
  } else if (state == "collected"_s) {
    game::jellyfish::StepCollected(self, player_x, player_y);
  }
}

}  // namespace game::jellyfish_step
