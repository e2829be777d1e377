// o_friendly_bubble: the large bubble the dive releases among the jellyfish once the player owns
// its skill. It rises slowly with a sideways wobble and comes back in below the room with full
// life when it has left it at the top. The player's tools hit it like a creature (its type is the
// jellyfish's); each hit squashes, flashes and slows it. Out of life it swells and pops after a
// short count, and in the step after the pop it turns into a bubble explosion that damages the
// jellyfish around it, with the range the skills gave when the bubble was made.
//
// States: "move" (drifting), "collect" (counting down to the pop), "collected" (popped; the next
// step makes the explosion and destroys the bubble). The pop's particle system lives until the
// bubble is destroyed (Clean Up).

#include "game/Game_Names.h"

namespace game::friendly_bubble {

constexpr int32_t kTypeCreature = 2;
constexpr int32_t kGlowing = 1;
constexpr int32_t kLife = 60;
constexpr int32_t kLightColour = 16760444;
constexpr double kCruise = 0.3;
constexpr double kSquishFactor = 1.5;
constexpr double kOutsideFactorStart = 0.6;
constexpr int32_t kPopCount = 5;
constexpr double kLightAlpha = 1.7, kLightScale = 1.25;
constexpr double kKnockbackResistance = -30;
// Drifting: straight up, slowed to 30 % for 30 steps after a hit, a wobble of 0.1 pixel.
constexpr int32_t kUp = 90;
constexpr double kHitSlowdown = 0.3, kHitEase = 0.2, kCruiseEase = 0.02;
constexpr double kWobbleStep = 2, kWobble = 0.1;
constexpr double kOutsideEase = 0.2;
constexpr double kShaderPerSpeed = 3;
constexpr double kShaderEase = 0.2, kShaderTimeBase = 10, kShaderTimePerSpeed = 10;
// A hit: squash, flash, shake, the health bar shown, the slowdown, and the throttled hit sound.
constexpr double kHurtSquash = 0.4, kHurtFlash = 1.5;
constexpr double kShakeBase = 2, kShakeCritical = 2, kShakeDecrease = 0.6;
constexpr int32_t kHealthBarShown = 60, kWhiteHealthBar = 24, kHitSlowSteps = 30;
constexpr int32_t kHurtSoundSpacing = 2, kSoundPriority = 2;
constexpr double kHurtPitchBase = 0.95, kHurtPitchRise = 0.7, kHurtPitchSpread = 0.05, kHurtGain = 0.9;
// The pop: nearer, a shake, a flash and swell, its particles just behind and a few bursts.
constexpr int32_t kPopNearer = 50;
constexpr double kPopShake = 4, kPopShakeDecrease = 0.76;
constexpr double kPopSwell = 1.4;
constexpr int32_t kPopParticlesBehind = 5, kBurstsBehind = 40;
constexpr int32_t kBurstsFewest = 2, kBurstsMost = 6;
constexpr double kBurstSpread = 30;
// The explosion it turns into: in front of it, with the bubble explosion's look.
constexpr int32_t kExplosionInFront = 50;
constexpr int32_t kExplosionColour = 15637787;
constexpr double kExplosionKnockback = 0.25;
constexpr int32_t kExplosionVfxColour = 16753993;
constexpr double kExplosionLightAlpha = 0.35;
constexpr int32_t kExplosionLightColour = 16776000;
constexpr double kExplosionLightScale = 0.6;
// Drawing: the arrival tint (blue) fading as the bubble comes in.
constexpr int32_t kBlue = 16711680;
constexpr double kArrivalTintFade = 0.8;

Value FriendlyBubbleUniform(const char* p_name) {
  return f_shader_get_uniform(sh_jellyfish, Value(p_name));
}

void FriendlyBubbleMove(tsl::Holder& self) {
  self[v_dir] = kUp;
  const Value hit = self[v_delay_hit];
  self[v_delay_hit] = hit - 1;
  self[v_vel] = hit > 0 ? f_lerp(self[v_vel], self[v_vel_start] * kHitSlowdown, kHitEase)
                        : f_lerp(self[v_vel], self[v_vel_start], kCruiseEase);
  const Value s = self[v_vel] * self[v_lerp_in] * self[v_vel_outside_factor];
  self[v_velh] = f_dcos(self[v_dir]) * s;
  self[v_velv] = -f_dsin(self[v_dir]) * s;
  self[v_wobble_time] += kWobbleStep;
  self[v_x] +=
      self[v_velh] + f_dcos(self[v_wobble_time]) * kWobble * self[v_lerp_in] * self[v_vel_outside_factor];
  self[v_y] += self[v_velv];
  const Value bottom = self[v_bbox_bottom];
  if (!(bottom < 0)) return;
  // Above the room: back in below it, refilled, over a new spot of the jellyfish areas.
  self[v_y] = global[v_room_height] - bottom - self[v_sprite_height] / 2;
  self[v_life] = self[v_life_max];
  Value x = self[v_x];
  tsl::With(o_level_setup, [&] { x = self[v_get_random_area_position](self[v_jellyfish_areas])[0]; });
  self[v_x] = x;
}

void FriendlyBubblePop(tsl::Holder& self) {
  self[v_state] = "collected"_s;
  self[v_depth] -= kPopNearer;
  self[v_vel] = 0;
  self[v_invulnerable] = true;
  screen_shake(kPopShake, kPopShakeDecrease, undefined);
  self[v_delay_white] = self[v_timer_white] * 2;
  self[v_imagexscale] = kPopSwell;
  self[v_imageyscale] = 1 / self[v_imagexscale];
  self[v_bubble_pvfx] = f_part_system_create(ps_capture_bubble);
  f_part_system_position(self[v_bubble_pvfx], self[v_x], self[v_y]);
  f_part_system_depth(self[v_bubble_pvfx], self[v_depth] + kPopParticlesBehind);
  f_part_system_automatic_update(self[v_bubble_pvfx], false);
  const int32_t bursts = f_irandom_range(kBurstsFewest, kBurstsMost).Int();
  for (int32_t i = 0; i < bursts; ++i) {
    // The draws in their order: x, y, then the system.
    const Value bx = self[v_x] + f_random_range(-kBurstSpread, kBurstSpread);
    const Value by = self[v_y] + f_random_range(-kBurstSpread, kBurstSpread);
    create_part_system(bx, by, self[v_depth] + kBurstsBehind,
                       f_choose(ps_debris_burst_01, ps_debris_burst_02));
  }
}

void FriendlyBubbleCollect(tsl::Holder& self) {
  self[v_sprite_index] = s_friendly_bubble_pop;
  const Value count = self[v_delay_collect];
  self[v_delay_collect] = count - 1;
  if (count > 0) return;
  FriendlyBubblePop(self);
}

// The bubble explosion it becomes, grown by the player's friendly-bubble damage; then it goes.
void FriendlyBubbleExplode(tsl::Holder& self) {
  const Value player = f_instance_find(par_player, 0);
  const Value settings = tsl::New(tsl_Script____struct___1_40_tsl_Object_o_friendly_bubble_Step_0,
                                  self[v_explosion_range], 0, player, self[v_imageyscale]);
  const Value explosion = f_instance_create_depth(self[v_x], self[v_y], self[v_depth] - kExplosionInFront,
                                                  o_bubble_explosion, settings);
  const Value pitch = self[v_extra_pitch];
  tsl::With(explosion, [&] {
    self[v_mask_index] = s_bubble_explosion;
    self[v_sprite_index] = s_bubble_explosion;
    self[v_base_color] = f_int64(kExplosionColour);
    self[v_damage] *= 1 + player[v_total_bonus_friendly_bubble_damage];
    self[v_knockback] = kExplosionKnockback;
    self[v_vfx_color] = kExplosionVfxColour;
    self[v_light_alpha] = kExplosionLightAlpha;
    self[v_light_color] = kExplosionLightColour;
    self[v_light_scale] *= kExplosionLightScale;
    self[v_extra_pitch] = pitch;
  });
  f_instance_destroy();
}

}  // namespace game::friendly_bubble

// The explosion's creation variables.
TSL_CONSTRUCTOR(___struct___1_40_tsl_Object_o_friendly_bubble_Step_0, explosion_range, dir, player,
                image_yscale) {
  self[v_explosion_range] = explosion_range;
  self[v_dir] = dir;
  self[v_player] = player;
  self[v_image_yscale] = image_yscale;
}

namespace game::friendly_bubble {

// self_draw(alpha = image_alpha): the bubble through the jellyfish shader, tinted while it comes in.
TSL_SCRIPT_IN(game::friendly_bubble, anon_40_1_40_tsl_Object_o_friendly_bubble_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  f_shader_set(sh_jellyfish);
  const Value texture = f_sprite_get_texture(self[v_sprite_index], self[v_image_index]);
  const Value uvs = f_sprite_get_uvs(self[v_sprite_index], self[v_image_index]);
  f_shader_set_uniform_f(FriendlyBubbleUniform("u_color_ramp_intensity"), 0);
  f_shader_set_uniform_f(FriendlyBubbleUniform("u_time"), self[v_dir_shader_time]);
  f_shader_set_uniform_f(FriendlyBubbleUniform("u_amount"), self[v_dir_shader_amount]);
  f_shader_set_uniform_f(FriendlyBubbleUniform("u_blink_color"), 1, 1, 1);
  f_shader_set_uniform_f(FriendlyBubbleUniform("u_blink_alpha"),
                         global[v_flashing_effects_amount] * self[v_delay_white] / self[v_timer_white]);
  f_shader_set_uniform_f(FriendlyBubbleUniform("u_texel"), f_texture_get_texel_width(texture),
                         f_texture_get_texel_height(texture));
  f_shader_set_uniform_f(FriendlyBubbleUniform("u_uvs"), uvs[0], uvs[1], uvs[2], uvs[3]);
  const Value xs = self[v_imagexscale] * self[v_springxscale] * self[v_scl];
  const Value ys = self[v_imageyscale] * self[v_springyscale] * self[v_scl];
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], xs, ys,
                    self[v_imageangle], self[v_image_blend], alpha);
  if (self[v_lerp_in] < 1)
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], xs, ys,
                      self[v_imageangle], kBlue, alpha * (1 - self[v__lerp_in] * kArrivalTintFade));
  f_shader_reset();
}

// when_hurt(damage, critical): the hit's squash, flash, shake, health bar and slowdown, and the
// creatures' hit sound, higher as its life runs out.
TSL_SCRIPT_IN(game::friendly_bubble, anon_40_2_40_tsl_Object_o_friendly_bubble_Create_0, damage, critical) {
  self[v_image_index] = 0;
  self[v_invulnerable] = true;
  self[v_imagexscale] = 1 + kHurtSquash * self[v_squish_factor];
  self[v_imageyscale] = 1 / self[v_imagexscale];
  self[v_delay_white] = self[v_timer_white] * kHurtFlash;
  screen_shake(kShakeBase + kShakeCritical * Value(bool(critical)), kShakeDecrease, undefined);
  self[v_delay_health_bar] = kHealthBarShown;
  self[v_delay_white_health_bar] = kWhiteHealthBar;
  self[v_delay_hit] = kHitSlowSteps;
  if (global[v_hurt_delay_sound] > 0) return;
  for (const Value& sound : {Value(snd_jellyfish_hurt_1), Value(snd_jellyfish_hurt_2),
                             Value(snd_jellyfish_hurt_3), Value(snd_jellyfish_hurt_4)})
    f_audio_stop_sound(sound);
  const Value pitch =
      kHurtPitchBase +
      kHurtPitchRise *
          f_power(1 - self[v_last_life] / (self[v_life_max] * (1 - global[v_jellyfish_execute_threshold])),
                  2);
  const Value sound =
      f_choose(snd_jellyfish_hurt_1, snd_jellyfish_hurt_2, snd_jellyfish_hurt_3, snd_jellyfish_hurt_4);
  play_sound_at(self[v_x], self[v_y], sound, kSoundPriority, pitch, kHurtPitchSpread, undefined, kHurtGain);
  global[v_hurt_delay_sound] = kHurtSoundSpacing;
}

// when_collect(): nothing; the bubble pops by itself.
TSL_SCRIPT_IN(game::friendly_bubble, anon_40_3_40_tsl_Object_o_friendly_bubble_Create_0) {}

TSL_EVENT_IN(game::friendly_bubble, o_friendly_bubble, Create, 0) {
  self[v_type] = f_int64(kTypeCreature);
  self[v_jellyfish_type] = f_int64(kGlowing);
  self[v_life] = kLife;
  self[v_life_max] = self[v_life];
  self[v_light_color] = kLightColour;
  self[v_vel] = kCruise;
  self[v_vel_start] = self[v_vel];
  self[v_vel] = 0;
  self[v_squish_factor] = kSquishFactor;
  self[v_extra_pitch] = 0;
  self[v_vel_outside_factor] = kOutsideFactorStart;
  self[v_dir] = 0;
  self[v_bubble_pvfx] = -1;
  self[v_wobble_time] = f_irandom(360);
  self[v_delay_hit] = 0;
  self[v_delay_collect] = kPopCount;
  self[v_explosion_range] = global[v_friendly_bubble_explosion_range];
  f_event_inherited();
  self[v_is_friendly_item] = true;
  self[v_do_draw_rays] = true;
  self[v_base_light_alpha] = kLightAlpha;
  self[v_light_scale] = kLightScale;
  self[v_dir_shader_time] = 0;
  self[v_dir_shader_amount] = 0;
  self[v_dir_shader_amount_goal] = 0;
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_friendly_bubble_Create_0, self);
  self[v_when_hurt] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_friendly_bubble_Create_0, self);
  self[v_when_collect] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_friendly_bubble_Create_0, self);
  self[v_do_decrease_knockback] = false;
  self[v_knockback_resistance] = kKnockbackResistance;
  self[v_do_destroy_out_of_bounds] = false;
}

TSL_EVENT_IN(game::friendly_bubble, o_friendly_bubble, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  if (self[v_entity_has_started])
    self[v_vel_outside_factor] = f_lerp(self[v_vel_outside_factor], 1, kOutsideEase);
  self[v_dir_shader_amount_goal] = 1 + self[v_vel] * kShaderPerSpeed;
  const Value state = self[v_state];
  if (state == "move"_s)
    FriendlyBubbleMove(self);
  else if (state == "collect"_s)
    FriendlyBubbleCollect(self);
  else if (state == "collected"_s)
    FriendlyBubbleExplode(self);
}

// End Step: facing from the horizontal speed and the shader's strength and time, then the entity
// parent's facing of the drawn scale; nothing while paused.
TSL_EVENT_IN(game::friendly_bubble, o_friendly_bubble, Step, 2) {
  if (global[v_pause]) return;
  if (self[v_velh] != 0) self[v_sidex] = f_sign(self[v_velh]);
  self[v_dir_shader_amount] = f_lerp(self[v_dir_shader_amount], self[v_dir_shader_amount_goal], kShaderEase);
  self[v_dir_shader_time] += kShaderTimeBase + self[v_vel] * kShaderTimePerSpeed;
  f_event_inherited();
}

TSL_EVENT_IN(game::friendly_bubble, o_friendly_bubble, Draw, 0) {
  if (!self[v_do_draw_self]) return;
  self[v_self_draw]();
  if (self[v_delay_white] > 0 && !global[v_pause]) self[v_delay_white] -= 1;
}

TSL_EVENT_IN(game::friendly_bubble, o_friendly_bubble, CleanUp, 0) {
  if (f_part_system_exists(self[v_bubble_pvfx])) f_part_system_destroy(self[v_bubble_pvfx]);
}

}  // namespace game::friendly_bubble
