// par_resource_block: the parent of every breakable block of a dive (below it the four material
// parents and their twelve sizes). A block drifts slowly in a fixed direction, turning; a hit
// squashes it, flashes it, shakes the screen, slows its drift for 60 steps and sounds through its
// material; when its life is gone (par_entity moves it to "collect" and its material throws the
// debris) it breaks in the same step: the player's permanent oxygen rises by its bonus, a plasma
// explosion may burst from it, it sounds, drops its material's coins (its amount grown by the
// player's bonus, a fraction a chance of one more) and its break effects, and is destroyed. A
// block lost out of the room brings the level's next block spawn forward instead.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::resource_block {

constexpr int32_t kTypeResourceBlock = 1;
constexpr double kDriftLow = 0.15;
constexpr double kDriftHigh = 0.2;
constexpr int32_t kDirections = 359;
constexpr int32_t kAngleSteps = 7;
constexpr double kAngleStep = 45;
// A hit: the out-of-room check's wait, the squash, the flash, the shake, the bar and slowdown.
constexpr int32_t kCheckDestroyAfterHurt = 60;
constexpr double kHurtSquash = 0.4;
constexpr double kHurtFlash = 1.5;
constexpr double kShakeBase = 2;
constexpr double kShakeCritical = 2;
constexpr double kShakeDecrease = 0.6;
constexpr int32_t kHealthBarShown = 60;
constexpr int32_t kHitSlowdown = 60;
constexpr int32_t kWhiteHealthBar = 12;
// The drift: its slowed share after a hit and the easings toward it and back, the turning.
constexpr double kSlowedShare = 0.3;
constexpr double kSlowEase = 0.2;
constexpr double kRecoverEase = 0.02;
constexpr double kTurnPerSpeed = 2;
// The arrival tint and the world matrix slot.
constexpr int32_t kBlue = 0xFF0000;
constexpr double kArrivalTintFade = 0.8;
// The break: the plasma explosion's look and push, the sound, the coins and effects.
constexpr int32_t kExplosionInFront = 50;
constexpr int32_t kExplosionColour = 0x22D7FF;
constexpr double kExplosionKnockback = 0.25;
constexpr double kExplosionLightAlpha = 0.35;
constexpr double kExplosionLightScale = 0.6;
constexpr int32_t kCoinsDepthOffset = 10;
constexpr int32_t kCoinsSpread = 5;
constexpr int32_t kBurstInFront = 5;
constexpr double kBurstAnimationLow = 0.6;
constexpr double kBurstAnimationHigh = 1;
constexpr int32_t kDebrisBurstsLeast = 14;
constexpr int32_t kDebrisBurstsMost = 18;
constexpr double kDebrisBurstSpread = 36;
constexpr int32_t kEffectsBehind = 40;
constexpr double kBreakShake = 4;
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.1;

// The permanent oxygen that every player gains from a broken block.
void GiveOxygen(tsl::Holder& self) {
  tsl::With(par_player, [&] {
    const Value increase = self[v_resource_oxygen_max_increase];
    if (!(increase > 0)) return;
    global[v_oxygen_resource_permanent_increase] += increase;
    self[v_oxygen_change](increase);
  });
}

// The plasma explosion that may burst from a broken block, in front of the player.
void MaybeExplode(tsl::Holder& self, const Value& p_player) {
  if (!get_chance(p_player[v_total_bonus_plasma_explosion_chance])) return;
  const Value settings = tsl::New(tsl_Script____struct___620_40_tsl_Object_par_resource_block_Step_0,
                                  self[v_explosion_range], p_player);
  const Value explosion = f_instance_create_depth(self[v_x], self[v_y], p_player[v_depth] - kExplosionInFront,
                                                  o_plasma_explosion, settings);
  const Value pitch = self[v_extra_pitch];
  tsl::With(explosion, [&] {
    self[v_sprite_index] = s_plasma_explosion;
    self[v_base_color] = f_int64(kExplosionColour);
    self[v_damage] *= 1 + p_player[v_total_bonus_plasma_explosion_damage];
    self[v_knockback] = kExplosionKnockback;
    self[v_light_alpha] = kExplosionLightAlpha;
    self[v_light_color] = f_int64(kExplosionColour);
    self[v_light_scale] *= kExplosionLightScale;
    self[v_extra_pitch] = pitch;
  });
}

// The coins of the break: the amount grown by the player's bonus for the material, its fraction
// one more coin with that chance.
void DropCoins(tsl::Holder& self, const Value& p_player) {
  Value amount =
      self[v_coin_amount] * (1 + f_variable_struct_get(p_player, self[v_player_coin_amount_bonus]));
  amount = get_chance(f_frac(amount) * 100) ? f_floor(amount) + 1 : f_floor(amount);
  collectables_create(self[v_x], self[v_y],
                      p_player[v_depth] + f_choose(-kCoinsDepthOffset, kCoinsDepthOffset), kCoinsSpread,
                      kCoinsSpread, self[v_coin_type], amount);
}

// The break's bursts: the one-shot effect, the debris particles around and behind the block.
void BreakEffects(tsl::Holder& self) {
  const Value burst = f_instance_create_depth(self[v_x], self[v_y], self[v_depth] - kBurstInFront, o_vfx);
  tsl::With(burst, [&] {
    self[v_sprite_index] = s_block_break_burst;
    self[v_imagespeed] = f_random_range(kBurstAnimationLow, kBurstAnimationHigh);
  });
  const Value count = f_irandom_range(kDebrisBurstsLeast, kDebrisBurstsMost);
  for (int32_t i = 0; i < count.Int(); ++i) {
    // The draws in their order: x, y, then the system.
    const Value bx = self[v_x] + f_random_range(-kDebrisBurstSpread, kDebrisBurstSpread);
    const Value by = self[v_y] + f_random_range(-kDebrisBurstSpread, kDebrisBurstSpread);
    create_part_system(bx, by, self[v_depth] + kEffectsBehind,
                       f_choose(ps_debris_burst_01, ps_debris_burst_02));
  }
}

// The break, once the collect delay has run out.
void Break(tsl::Holder& self) {
  GiveOxygen(self);
  const Value player = par_player[v_id];
  MaybeExplode(self, player);
  f_audio_stop_sound(snd_block_break);
  play_sound_at(self[v_x], self[v_y], snd_block_break, kSoundPriority, 1 + self[v_extra_pitch], kPitchSpread);
  DropCoins(self, player);
  BreakEffects(self);
  screen_shake(kBreakShake, kShakeDecrease, undefined);
  create_part_system(self[v_x], self[v_y], self[v_depth] + kEffectsBehind, ps_block_break);
  f_instance_destroy();
}

// The drift: slowed for a while after a hit, none before the block has appeared.
void Drift(tsl::Holder& self) {
  const Value hit = self[v_delay_hit];
  self[v_delay_hit] -= 1;
  self[v_vel_current] = hit > 0 ? f_lerp(self[v_vel_current], self[v_vel] * kSlowedShare, kSlowEase)
                                : f_lerp(self[v_vel_current], self[v_vel], kRecoverEase);
  const Value speed = self[v_vel_current] * self[v_lerp_in];
  self[v_x] += f_dcos(self[v_dir]) * speed;
  self[v_y] += -f_dsin(self[v_dir]) * speed;
  self[v_imageangle] += speed * self[v_angle_vel_side] * kTurnPerSpeed;
}

}  // namespace game::resource_block

// The plasma explosion's creation variables.
TSL_CONSTRUCTOR(___struct___620_40_tsl_Object_par_resource_block_Step_0, explosion_range, player) {
  self[v_explosion_range] = explosion_range;
  self[v_dir] = 0;
  self[v_player] = player;
}

namespace game::resource_block {

// when_hurt(damage, critical): squash, flash, shake, health bar, slowdown, then the material's sound.
TSL_SCRIPT_IN(game::resource_block, anon_40_602_40_tsl_Object_par_resource_block_Create_0, damage, critical) {
  self[v_delay_check_destroy] = kCheckDestroyAfterHurt;
  self[v_imagexscale] = 1 + kHurtSquash * self[v_squish_factor];
  self[v_imageyscale] = 1 / self[v_imagexscale];
  self[v_delay_white] = self[v_timer_white] * kHurtFlash;
  screen_shake(kShakeBase + kShakeCritical * Value(bool(critical)), kShakeDecrease, undefined);
  self[v_delay_health_bar] = kHealthBarShown;
  self[v_delay_hit] = kHitSlowdown;
  self[v_delay_white_health_bar] = kWhiteHealthBar;
  self[v_when_hurt_sound](critical);
}

// when_destroy_out_of_bounds(): a lost block brings the level's next block spawn forward.
TSL_SCRIPT_IN(game::resource_block, anon_40_1025_40_tsl_Object_par_resource_block_Create_0) {
  tsl::With(o_level_setup, [&] { self[v_delay_resource] += self[v_timer_resource]; });
}

// self_draw(alpha = image_alpha): the block turned about its origin, then squashed along the
// room's axes by the world matrix; blue-tinted while it arrives.
TSL_SCRIPT_IN(game::resource_block, anon_40_1122_40_tsl_Object_par_resource_block_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  const Value xs = self[v_imagexscale] * self[v_springxscale] * self[v_scl];
  const Value ys = self[v_imageyscale] * self[v_springyscale] * self[v_scl];
  const Value saved = f_matrix_get(kMatrixWorld);
  f_matrix_set(kMatrixWorld, f_matrix_build(self[v_x], self[v_y], 0, 0, 0, 0, xs, ys, 1));
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], 0, 0, 1, 1, self[v_imageangle],
                    self[v_image_blend], alpha);
  if (self[v_lerp_in] < 1)
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], 0, 0, 1, 1, self[v_imageangle], kBlue,
                      alpha * (1 - kArrivalTintFade * self[v__lerp_in]));
  f_matrix_set(kMatrixWorld, saved);
}

TSL_EVENT_IN(game::resource_block, par_resource_block, Create, 0) {
  self[v_type] = f_int64(kTypeResourceBlock);
  f_event_inherited();
  self[v_life] = self[v_life] * (1 + global[v_resource_extra_health]);
  self[v_vel] = f_random_range(kDriftLow, kDriftHigh);
  self[v_vel_current] = 0;
  self[v_angle_vel_side] = f_choose(-1, 1);
  self[v_dir] = f_irandom(kDirections);
  self[v_life_max] = self[v_life];
  self[v_delay_collect] = 0;
  self[v_delay_hit] = 0;
  self[v_imagespeed] = 0;
  self[v_imageangle] = f_irandom(kAngleSteps) * kAngleStep;
  self[v_is_on_chain_laser] = false;
  self[v_sidex] = f_choose(-1, 1);
  self[v_sidey] = f_choose(-1, 1);
  self[v_is_on_lightning] = false;
  self[v_extra_pitch] = 0;
  self[v_explosion_range] = global[v_plasma_explosion_range];
  self[v_when_hurt] = tsl::Method(tsl_Script_anon_40_602_40_tsl_Object_par_resource_block_Create_0, self);
  self[v_when_destroy_out_of_bounds] =
      tsl::Method(tsl_Script_anon_40_1025_40_tsl_Object_par_resource_block_Create_0, self);
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_1122_40_tsl_Object_par_resource_block_Create_0, self);
}

// Begin Step: this frame's lightning marks start clear.
TSL_EVENT_IN(game::resource_block, par_resource_block, Step, 1) {
  if (!global[v_pause]) self[v_is_on_lightning] = false;
}

TSL_EVENT_IN(game::resource_block, par_resource_block, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  if (self[v_state] == "move"_s) {
    Drift(self);
  } else if (self[v_state] == "collect"_s) {
    const Value waited = self[v_delay_collect];
    self[v_delay_collect] -= 1;
    if (!(waited > 0)) Break(self);
  }
}

}  // namespace game::resource_block
