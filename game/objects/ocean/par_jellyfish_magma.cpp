// par_jellyfish_magma: magma jellyfish swim straight up in strokes and carry a charged shock
// explosion. While the player is within 240 pixels (and 60 steps after) an attack counter runs;
// at its timer a 40 % roll starts a 120-step charge with a growing warning (a widening circle that
// fills, a spinning icon, shaking and red blinking, drawn by the level's manager through
// draw_explosion_warn); at its end the jellyfish explodes: a one-shot effect of the explosion's
// size follows it, a ring of particle systems bursts out, the screen shakes and it squashes.
// While the effect lives the jellyfish cannot be hurt and its collision mask is the explosion's,
// so its touch damage reaches the player anywhere inside. A shock overlay is drawn over it.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/ocean/Jellyfish_Swim.h"

namespace game::jellyfish_magma {

using game::jellyfish::SwimStyle;

constexpr SwimStyle kMagma{.hold_speed = 1, .turn_bubbles = true, .steers = false, .recycles_spawn = true};

constexpr double kUp = 90;
constexpr double kThreatRange = 240;
constexpr double kAttackTimer = 60;
constexpr double kTimerLow = 0.9090909090909091;
constexpr double kTimerHigh = 1.1;
constexpr int32_t kChargeSteps = 120;
constexpr double kChargeChance = 40;
constexpr int32_t kIconMargin = 4;
// The charge: the warning's easings, the blink's phases (from a fifth and from two thirds of the
// charge), the shake, the fill's steps, the spin.
constexpr double kWarnEaseBase = 0.1;
constexpr double kWarnEaseGrowth = 0.3;
constexpr double kRangePull = 0.5;
constexpr double kRangeEase = 0.25;
constexpr double kBlinkSlowFrom = 5;
constexpr double kBlinkSlowPhase = 8;
constexpr double kBlinkFastFrom = 1.5;
constexpr double kBlinkFastPhase = 3;
constexpr double kChargeCurve = 1.5;
constexpr double kShakeSpan = 2;
constexpr double kFillSteps = 8;
constexpr double kFillStep = 0.2;
constexpr double kBlinkShown = 0.8;
constexpr double kSpinCurve = 3;
constexpr double kSpinTop = 12;
constexpr double kSpinEase = 0.2;
constexpr double kFillPull = 0.6;
constexpr double kFillEase = 0.2;
// The fade of the warning of a jellyfish being collected.
constexpr double kIconFade = 0.3;
constexpr double kWarnFade = 0.35;
// The explosion: sound, effect, ring and squash.
constexpr int32_t kExplosionSoundSpacing = 2;
constexpr int32_t kSoundPriority = 2;
constexpr double kPitchSpread = 0.1;
constexpr int32_t kExplosionInFront = 50;
constexpr double kEffectSpeed = 3;
constexpr double kRingInset = 8;
constexpr double kRingJitter = 10;
constexpr int32_t kRingBehind = 10;
constexpr double kExplosionShake = 2;
constexpr double kExplosionShakeDecrease = 0.4;
constexpr double kExplosionSquash = 1.8;
// The warning's drawing: the circles' colours and opacities, the icon's spin and shadow.
constexpr int32_t kBlue = 16711680;
constexpr int32_t kRed = 255;
constexpr double kOuterAlpha = 0.1;
constexpr double kInnerAlpha = 0.9;
constexpr double kIconSpin = 0.6;
constexpr double kShadowAlpha = 0.8;
constexpr double kShockFramePeriod = 20;
constexpr int32_t kShockLift = 2;

// One step of the charge; at its end the explosion.
void Explode(tsl::Holder& self);
void Charge(tsl::Holder& self) {
  self[v_explosion_alpha] =
      f_lerp(self[v_explosion_alpha], 1, kWarnEaseBase + kWarnEaseGrowth * self[v_explosion_alpha]);
  self[v_explosion_range_lerp_spd] =
      f_lerp(self[v_explosion_range_lerp_spd], (1 - self[v_explosion_range_lerp]) * kRangePull, kRangeEase);
  self[v_explosion_range_lerp] += self[v_explosion_range_lerp_spd];
  if (self[v_jellyfish_explosion_delay] < self[v_jellyfish_explosion_timer])
    self[v_jellyfish_explosion_delay] += 1;
  const Value ed = self[v_jellyfish_explosion_delay];
  const Value et = self[v_jellyfish_explosion_timer];
  if (ed >= et / kBlinkSlowFrom)
    self[v_red_blink] = f_floor((ed - et / kBlinkSlowFrom) / kBlinkSlowPhase) % 2;
  if (ed >= et / kBlinkFastFrom)
    self[v_red_blink] = f_floor((ed - et / kBlinkFastFrom) / kBlinkFastPhase) % 2;
  const Value p = f_power(ed / et, kChargeCurve);
  const Value shake_x = f_random(p * kShakeSpan);
  self[v_explosion_shake_x] = shake_x * f_choose(-1, 1);
  const Value shake_y = f_random(p * kShakeSpan);
  self[v_explosion_shake_y] = shake_y * f_choose(-1, 1);
  const Value fill = f_floor(p * kFillSteps) * kFillStep;
  self[v_red_blink] *= kBlinkShown;
  self[v_explosion_spin_angle_spd] =
      f_lerp(self[v_explosion_spin_angle_spd], f_power(ed / et, kSpinCurve) * kSpinTop, kSpinEase);
  self[v_explosion_spin_angle] += self[v_explosion_spin_angle_spd];
  self[v_jellyfish_explosion_icon_alpha_spd] =
      f_lerp(self[v_jellyfish_explosion_icon_alpha_spd],
             (fill - self[v_jellyfish_explosion_icon_alpha]) * kFillPull, kFillEase);
  self[v_jellyfish_explosion_icon_alpha] += self[v_jellyfish_explosion_icon_alpha_spd];
  self[v_jellyfish_explosion_icon_alpha] = f_min(self[v_jellyfish_explosion_icon_alpha], 1);
  if (ed >= et) Explode(self);
}

void Explode(tsl::Holder& self) {
  const Value ex = self[v_x] + self[v_explosion_xoffset];
  const Value ey = self[v_y] + self[v_explosion_yoffset];
  if (global[v_jellyfish_explode_sound] <= 0) {
    play_sound_at(ex, ey, snd_jellyfish_explode, kSoundPriority, undefined, kPitchSpread);
    global[v_jellyfish_explode_sound] = kExplosionSoundSpacing;
  }
  const Value depth = self[v_depth] - kExplosionInFront;
  self[v_explosion] = f_instance_create_depth(ex, ey, depth, o_vfx);
  const Value sprite = self[v_explosion_sprite];
  const Value colour = self[v_explosion_color];
  tsl::With(self[v_explosion], [&] {
    self[v_sprite_index] = sprite;
    self[v_imagespeed] = kEffectSpeed;
    self[v_image_blend] = colour;
    self[v_do_draw_self] = false;
  });
  self[v_jellyfish_attack_delay] = 0;
  self[v_jellyfish_explosion_delay] = 0;
  const int32_t count = f_ceil(f_sqrt(self[v_explosion_range])).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value r = self[v_explosion_range] / 2 - kRingInset;
    const Value jitter = f_random(kRingJitter);
    const Value a = 360.0 * i / (count - 1) + jitter * f_choose(-1, 1);
    const Value ring =
        create_part_system(ex + f_dcos(a) * r, ey - f_dsin(a) * r, depth + kRingBehind, ps_magma_ring);
    f_part_system_angle(ring, a - 90);
    f_part_system_color(ring, colour, 1);
  }
  screen_shake(kExplosionShake, kExplosionShakeDecrease, undefined);
  self[v_springxscale] = kExplosionSquash;
  self[v_springyscale] = 1 / self[v_springxscale];
  self[v_red_blink] = 0;
}

// While the effect lives the jellyfish is unhurt and wears the explosion's mask; once it has
// ended the jellyfish's own mask and a quiet warning come back.
void KeepExplosion(tsl::Holder& self) {
  if (self[v_explosion] == noone) {
    if (self[v_entity_has_started]) self[v_invulnerable] = false;
    return;
  }
  self[v_invulnerable] = true;
  self[v_jellyfish_explosion_icon_alpha] = 0;
  self[v_jellyfish_explosion_icon_alpha_spd] = 0;
  self[v_explosion_shake_x] = 0;
  self[v_explosion_shake_y] = 0;
  if (f_instance_exists(self[v_explosion])) {
    self[v_explosion][v_x] = self[v_x] + self[v_explosion_xoffset];
    self[v_explosion][v_y] = self[v_y] + self[v_explosion_yoffset];
    if (self[v_mask_index] != self[v_explosion_mask]) {
      self[v_old_mask] = self[v_mask_index];
      self[v_mask_index] = self[v_explosion_mask];
    }
    return;
  }
  // An effect gone before any swap leaves the jellyfish's own mask in place.
  if (f_variable_instance_exists(self[v_id], "old_mask"_s)) self[v_mask_index] = self[v_old_mask];
  self[v_explosion] = noone;
  self[v_red_blink] = 0;
  self[v_explosion_alpha] = 0;
  self[v_explosion_range_lerp] = 0;
  self[v_explosion_range_lerp_spd] = 0;
  self[v_explosion_spin_angle_spd] = 0;
}

// The attack cycle: counting while threatened, then charging whatever the player does.
void JellyfishMagmaAttack(tsl::Holder& self, bool p_threatened) {
  if (self[v_jellyfish_attack_delay] >= self[v_jellyfish_attack_timer]) {
    Charge(self);
    return;
  }
  if (!p_threatened) return;
  self[v_jellyfish_attack_delay] += 1;
  if (self[v_jellyfish_attack_delay] >= self[v_jellyfish_attack_timer] && !get_chance(kChargeChance))
    self[v_jellyfish_attack_delay] = 0;
}

void QuietWarning(tsl::Holder& self) {
  self[v_explosion_shake_x] = 0;
  self[v_explosion_shake_y] = 0;
  self[v_jellyfish_explosion_icon_alpha_spd] = 0;
  self[v_jellyfish_explosion_icon_alpha] = f_lerp(self[v_jellyfish_explosion_icon_alpha], 0, kIconFade);
  self[v_explosion_alpha] = f_lerp(self[v_explosion_alpha], 0, kWarnFade);
  self[v_red_blink] = 0;
}

// draw_explosion_warn(): the range circle filling as the charge nears its end, and the spinning
// icon with its shadow; while the effect lives, the effect itself.
TSL_SCRIPT_IN(game::jellyfish_magma, anon_40_1_40_tsl_Object_par_jellyfish_magma_Create_0) {
  if (!(self[v_explosion_alpha] > 0)) return;
  const Value wx = self[v_x] + self[v_explosion_xoffset] + self[v_explosion_shake_x];
  const Value wy = self[v_y] + self[v_explosion_yoffset] + self[v_explosion_shake_y];
  const Value scale = self[v_explosion_scl] * self[v_explosion_range_lerp];
  const Value radius = self[v_explosion_range] * self[v_explosion_range_lerp] * 0.5;
  const Value angle = self[v_explosion_spin_angle] * kIconSpin;
  if (f_instance_exists(self[v_explosion])) {
    self[v_explosion][v_draw](false);
    return;
  }
  f_gpu_set_blendmode(kBlendAdd);
  f_draw_set_colour(kBlue);
  f_draw_set_alpha(self[v_explosion_alpha] * kOuterAlpha);
  f_draw_circle(wx, wy, radius, false);
  f_draw_set_alpha(kInnerAlpha);
  f_draw_set_colour(kRed);
  f_draw_circle(wx, wy, radius * self[v_jellyfish_explosion_icon_alpha], false);
  f_draw_set_alpha(1);
  f_gpu_set_blendmode(kBlendNormal);
  f_draw_sprite_ext(self[v_explosion_icon], 0, wx - 1, wy + 1, scale, scale, angle, kBlack,
                    self[v_explosion_alpha] * kShadowAlpha);
  f_gpu_set_blendmode(kBlendAdd);
  f_draw_sprite_ext(self[v_explosion_icon], 0, wx + 1, wy - 1, scale, scale, angle, self[v_explosion_color],
                    self[v_explosion_alpha]);
  f_gpu_set_blendmode(kBlendNormal);
}

TSL_EVENT_IN(game::jellyfish_magma, par_jellyfish_magma, Create, 0) {
  f_event_inherited();
  self[v_dir] = kUp;
  self[v_red_blink_color] = self[v_explosion_color];
  self[v_explosion] = noone;
  self[v_explosion_icon] = s_magma_warning;
  self[v_explosion_mask] = self[v_explosion_sprite];
  self[v_explosion_scl] =
      (f_sprite_get_width(self[v_explosion_mask]) - kIconMargin) / f_sprite_get_width(s_magma_warning);
  self[v_explosion_alpha] = 0;
  self[v_explosion_range_lerp] = 0;
  self[v_explosion_range_lerp_spd] = 0;
  self[v_explosion_spin_angle] = 0;
  self[v_explosion_spin_angle_spd] = 0;
  self[v_explosion_shake_x] = 0;
  self[v_explosion_shake_y] = 0;
  self[v_jellyfish_attack_delay] = 0;
  const Value frequency =
      f_instance_exists(par_player) ? Value(par_player[v_total_bonus_shock_frequency]) : 0;
  self[v_jellyfish_attack_timer] = kAttackTimer * (1 + frequency) * f_random_range(kTimerLow, kTimerHigh);
  self[v_jellyfish_explosion_delay] = 0;
  self[v_jellyfish_explosion_timer] = kChargeSteps;
  self[v_jellyfish_explosion_icon_alpha] = 0;
  self[v_jellyfish_explosion_icon_alpha_spd] = 0;
  self[v_first_approach] = true;
  self[v_delay_threat] = 0;
  self[v_threat_range_in] = kThreatRange;
  self[v_threat_range_out] = self[v_threat_range_in];
  self[v_explosion_xoffset] = 0;
  self[v_explosion_yoffset] = 0;
  self[v_draw_explosion_warn] =
      tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_jellyfish_magma_Create_0, self);
}

TSL_EVENT_IN(game::jellyfish_magma, par_jellyfish_magma, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  const auto [px, py] = game::jellyfish::PlayerPlace(self);
  const Value distance = f_point_distance(self[v_x], self[v_y], px, py);
  self[v_imagespeed] = 1;
  KeepExplosion(self);
  const bool threatened = bool(self[v_delay_threat] > 0);
  self[v_delay_threat] -= 1;
  const bool collecting = self[v_state] == "collect"_s || self[v_state] == "collected"_s;
  if (self[v_entity_has_started] && !collecting) {
    game::jellyfish::FeelThreat(self, distance);
    JellyfishMagmaAttack(self, threatened);
  }
  if (collecting) QuietWarning(self);
  if (self[v_state] == "move"_s) game::jellyfish::Swim(self, kMagma, self[v_jellyfish_boost_timer]);
}

// Draw: the jellyfish, then its shock overlay while it swims free.
TSL_EVENT_IN(game::jellyfish_magma, par_jellyfish_magma, Draw, 0) {
  f_event_inherited();
  if (self[v_entity_has_started] && self[v_state] != "collected"_s)
    f_draw_sprite_ext(self[v_sprites][v_shock], f_floor(global[v_time] / kShockFramePeriod), self[v_x],
                      self[v_y] - kShockLift, 1, 1, 0, -1, 1);
}

}  // namespace game::jellyfish_magma
