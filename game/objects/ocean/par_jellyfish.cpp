// par_jellyfish: the parent of every jellyfish of a dive (below it the four biome parents, and
// below those the fifteen species). Its Create reads the species' values (vel, life,
// jellyfish_boost_timer, bubble_size, set before the species' event_inherited) and sets the
// jellyfish's swimming, capture-bubble, flight and drawing state; it answers the entity protocol's
// when_hurt (squash, flash, shake, timers and the throttled hurt sound) and when_collect (the
// player's oxygen rewards). Its End Step turns the drawing to the swimming direction and drives the
// body shader's time; its Clean Up frees the capture bubble's and the aura's particle systems and
// the rainbow drawing's surface, the three handles nothing else releases. The Step is in
// par_jellyfish_step.cpp and par_jellyfish_capture.cpp, the drawing in par_jellyfish_draw.cpp.

#include "game/Game_Names.h"

namespace game::jellyfish::object {

constexpr int32_t kTypeJellyfish = 2;
// A jellyfish's speed varies by a factor in [1 / 1.1, 1.1]; it starts slowed to this factor.
constexpr double kVarianceLow = 0.9090909090909091;
constexpr double kVarianceHigh = 1.1;
constexpr double kOutsideFactorStart = 0.6;
constexpr double kAnimationLow = 0.6;
constexpr double kAnimationHigh = 1;
// The bubble texture's random start: its offset range in pixels, phase range, drift speeds.
constexpr int32_t kTextureOffset = 32;
constexpr int32_t kTexturePhase = 360;
constexpr double kTextureDriftLow = 0.25;
constexpr double kTextureDriftHigh = 0.5;
constexpr int32_t kRed = 255;
// A hurt's timers, in steps.
constexpr int32_t kCheckDestroyAfterHurt = 60;
constexpr int32_t kHealthBarShown = 60;
constexpr int32_t kWhiteHealthBar = 24;
constexpr int32_t kHitSlowdown = 30;
constexpr double kHurtSquash = 0.4;
constexpr double kHurtFlash = 1.5;
constexpr double kShakeBase = 2;
constexpr double kShakeCritical = 2;
constexpr double kShakeDecrease = 0.6;
// The steps a hurt sound holds every other back.
constexpr int32_t kHurtSoundSpacing = 2;
constexpr int32_t kHurtSoundPriority = 2;
constexpr double kHurtPitchBase = 0.95, kHurtPitchRise = 0.7, kHurtPitchSpread = 0.05;
constexpr double kHurtGain = 0.9, kHurtGainUnderBubble = 0.2;
// The capture reward at the player: its particles' depth, spring and flash.
constexpr int32_t kOxygenParticlesAbove = 5;
constexpr double kRewardSpring = 1.2;
constexpr int32_t kRewardFlash = 6;
// Shader time per step, and its rise with the swimming speed; the shader strength's easing.
constexpr double kShaderTimeBase = 10;
constexpr double kShaderTimePerSpeed = 10;
constexpr double kShaderEase = 0.2;

// The hurt sound, shared by every entity through the global throttle: higher as the jellyfish
// nears the execution threshold, and quieter under the bubble layer's own sound.
void PlayHurtSound(tsl::Holder& self) {
  if (global[v_hurt_delay_sound] > 0) return;
  const Value pitch =
      kHurtPitchBase +
      kHurtPitchRise *
          f_power(1 - self[v_last_life] / (self[v_life_max] * (1 - global[v_jellyfish_execute_threshold])),
                  2);
  const Value sound =
      f_choose(snd_jellyfish_hurt_1, snd_jellyfish_hurt_2, snd_jellyfish_hurt_3, snd_jellyfish_hurt_4);
  Value gain = kHurtGainUnderBubble;
  if (self[v_do_play_bubble_layer])
    play_sound_at(self[v_x], self[v_y], snd_jellyfish_hurt_bubble, kHurtSoundPriority, pitch, 0);
  else
    gain = kHurtGain;
  play_sound_at(self[v_x], self[v_y], sound, kHurtSoundPriority, pitch, kHurtPitchSpread, undefined, gain);
  global[v_hurt_delay_sound] = kHurtSoundSpacing;
}

// The bubble, its overlay and its drifting texture, as the Create starts them.
void CreateBubble(tsl::Holder& self) {
  self[v_bubble_pvfx] = -1;
  self[v_do_draw_bubble] = false;
  self[v_bubble_sprite] = s_player_bubble;
  self[v_bubble_xscl] = self[v_bubble_size] / f_sprite_get_width(self[v_bubble_sprite]);
  self[v_bubble_yscl] = self[v_bubble_size] / f_sprite_get_height(self[v_bubble_sprite]);
  self[v_bubble_white] = 0;
  self[v_bubble_spring_xscl] = 1;
  self[v_bubble_spring_yscl] = 1;
  self[v_bubble_spring_xscl_spd] = 0;
  self[v_bubble_spring_yscl_spd] = 0;
  self[v_do_draw_bubble_overlay] = false;
  self[v_bubble_overlay] = s_player_bubble_overlay;
  self[v_bubble_overlay_frame] = 0;
  self[v_bubble_overlay_number] = f_sprite_get_number(self[v_bubble_overlay]);
  self[v_bubble_overlay_delay] = 0;
  self[v_bubble_texture_xoffset] = f_irandom_range(-kTextureOffset, kTextureOffset);
  self[v_bubble_texture_yoffset] = f_irandom_range(-kTextureOffset, kTextureOffset);
  self[v_bubble_texture_time] = f_irandom(kTexturePhase);
  self[v_bubble_texture_time_side] = f_choose(-1, 1);
  self[v_bubble_texture_time_vel] = f_random_range(kTextureDriftLow, kTextureDriftHigh);
}

// The flight to the player, its trail, the sounds, the blink, the shader and the surface.
void CreateFlight(tsl::Holder& self) {
  self[v_delay_hit] = 0;
  self[v_delay_death] = 0;
  self[v_delay_to_player] = 0;
  self[v_vel_to_player] = 0;
  self[v_dir_to_player] = 0;
  self[v_dir_to_player_lerp] = 0;
  self[v_delay_trail_vfx] = 0;
  self[v_timer_trail_vfx] = 0;
  self[v_delay_trail_sfx] = 0;
  self[v_timer_trail_sfx] = 0;
  self[v_special_vfx] = -1;
  self[v_last_move_sound] = -1;
  self[v_capture_extra_pitch] = 0;
  self[v_do_play_disappear_sound] = true;
  self[v_do_play_bubble_layer] = true;
  self[v_red_blink] = false;
  self[v_red_blink_color] = kRed;
  self[v_dir_shader_time] = 0;
  self[v_dir_shader_amount] = 0;
  self[v_dir_shader_amount_goal] = 0;
  self[v_draw_on_surface] = false;
  self[v_surf] = -1;
}

// when_hurt(damage, critical): the hit's squash, flash, shake and timers, and the hurt sound.
TSL_SCRIPT_IN(game::jellyfish::object, anon_40_5079_40_tsl_Object_par_jellyfish_Create_0, damage, critical) {
  self[v_image_index] = 0;
  self[v_delay_check_destroy] = kCheckDestroyAfterHurt;
  self[v_invulnerable] = true;
  if (self[v_state] != "dead"_s) self[v_state] = "hurt"_s;
  self[v_imagexscale] = 1 + kHurtSquash * self[v_squish_factor];
  self[v_imageyscale] = 1 / self[v_imagexscale];
  self[v_delay_white] = self[v_timer_white] * kHurtFlash;
  if (inside_camera(self[v_x], self[v_y]))
    screen_shake(kShakeBase + kShakeCritical * Value(bool(critical)), kShakeDecrease, undefined);
  self[v_delay_health_bar] = kHealthBarShown;
  self[v_delay_white_health_bar] = kWhiteHealthBar;
  self[v_jellyfish_boost_delay] = 0;
  self[v_jellyfish_boost] = false;
  self[v_delay_hit] = kHitSlowdown;
  PlayHurtSound(self);
}

// when_collect(): the player's oxygen for the catch, and its permanent oxygen increase.
TSL_SCRIPT_IN(game::jellyfish::object, anon_40_6802_40_tsl_Object_par_jellyfish_Create_0) {
  tsl::With(par_player, [&] {
    if (self[v_catch_oxygen] > 0 && self[v_oxygen_change](self[v_catch_oxygen])) {
      create_part_system(self[v_x], self[v_y], self[v_depth] + kOxygenParticlesAbove, ps_oxygen_catch);
      self[v_springxscale] = kRewardSpring;
      self[v_springyscale] = 1 / self[v_springxscale];
      self[v_delay_white] = kRewardFlash;
    }
    if (self[v_jellyfish_oxygen_max_increase] > 0) {
      global[v_oxygen_jellyfish_permanent_increase] += self[v_jellyfish_oxygen_max_increase];
      self[v_oxygen_change](self[v_jellyfish_oxygen_max_increase]);
    }
  });
}

TSL_EVENT_IN(game::jellyfish::object, par_jellyfish, Create, 0) {
  self[v_type] = f_int64(kTypeJellyfish);
  f_event_inherited();
  self[v_vel_start] = self[v_vel];
  self[v_vel] = 0;
  self[v_touch_damage_delay] = 0;
  self[v_bar_yoffset] += self[v_bbox_bottom] - self[v_y];
  self[v_extra_pitch] = 0;
  self[v_vel_variance] = f_random_range(kVarianceLow, kVarianceHigh);
  self[v_vel_outside_factor] = kOutsideFactorStart;
  self[v_jellyfish_boost] = true;
  self[v_jellyfish_boost_delay] = self[v_jellyfish_boost_timer] * f_random(1);
  self[v_imagespeed] = f_random_range(kAnimationLow, kAnimationHigh);
  self[v_dir] = 0;
  self[v_life_start] = self[v_life];
  self[v_life_max] = self[v_life];
  self[v_adjust_life] = true;
  self[v_do_draw_rays] = true;
  self[v_light_scale] = 1;
  self[v_light_color] = -1;
  self[v_delay_collect] = 0;
  self[v_lerp_collect] = 0;
  self[v_lerp_collect_spd] = 0;
  self[v_speed_increase] = 0;
  self[v_slow_increase] = 0;
  CreateBubble(self);
  CreateFlight(self);
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_2341_40_tsl_Object_par_jellyfish_Create_0, self);
  self[v_when_hurt] = tsl::Method(tsl_Script_anon_40_5079_40_tsl_Object_par_jellyfish_Create_0, self);
  self[v_when_collect] = tsl::Method(tsl_Script_anon_40_6802_40_tsl_Object_par_jellyfish_Create_0, self);
}

// End Step: facing from the horizontal speed, the body shader's strength and time, then the
// entity parent's facing of the drawn scale; nothing at all while paused.
TSL_EVENT_IN(game::jellyfish::object, par_jellyfish, Step, 2) {
  if (global[v_pause]) return;
  if (self[v_velh] != 0) self[v_sidex] = f_sign(self[v_velh]);
  self[v_dir_shader_amount] = f_lerp(self[v_dir_shader_amount], self[v_dir_shader_amount_goal], kShaderEase);
  self[v_dir_shader_time] += kShaderTimeBase + self[v_vel] * kShaderTimePerSpeed;
  f_event_inherited();
}

// Clean Up: the three handles only this event releases.
TSL_EVENT_IN(game::jellyfish::object, par_jellyfish, CleanUp, 0) {
  if (f_part_system_exists(self[v_bubble_pvfx])) f_part_system_destroy(self[v_bubble_pvfx]);
  if (f_part_system_exists(self[v_special_vfx])) f_part_system_destroy(self[v_special_vfx]);
  if (f_surface_exists(self[v_surf])) f_surface_free(self[v_surf]);
}

}  // namespace game::jellyfish::object
