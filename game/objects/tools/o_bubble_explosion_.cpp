// o_bubble_explosion_: the delayed bubble explosion. It shows a still, black bubble for 60 steps,
// then bursts (tint, additive blending, shake, aberration, ring) and plays its animation at three
// times the speed; while the animation runs it hits one jellyfish-kind entity per step, each at
// most once, for 50; at the animation's last frame (or a wrap) it hides its sprite, fades its light
// and destroys itself. It keeps the sprite's own size and the creator's mirroring, has no sound and
// calls no hit callbacks. Its hit-stop, ring, hit search and drawing are the area explosions'.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/entities/Projectile.h"
#include "game/objects/tools/Explosion.h"

namespace game::bubble_explosion_ {

constexpr int32_t kTypeBubble = 1;
constexpr int32_t kHitsJellyfish = 2;
constexpr int32_t kDelayedDamage = 50;
constexpr int32_t kDelayedPenetration = 9999;
constexpr int32_t kDarkSteps = 60;
constexpr int32_t kBurstSpeed = 3;
constexpr double kDelayedSpringStart = 1.15;
constexpr int32_t kDelayedWhite = kWhite;
constexpr int32_t kDelayedBlack = 0;
constexpr double kDelayedLightAlpha = 0.1, kDelayedLightScale = 0.375;
constexpr int32_t kDelayedLightRange = 60;
// The overlay reaches this far beyond the range, as the bubble explosion's does.
constexpr int32_t kOverlayMargin = 6;
constexpr int32_t kDelayedRingInset = -8;
// The wobble's damping and stiffness from the first frame to the last.
constexpr double kDampFirst = 0.06, kDampLast = 0.01, kStiffFirst = 0.3, kStiffLast = 6;

// The animation's end (its last frame, or a wrap past it) ends the explosion.
void WatchAnimation(tsl::Holder& self) {
  const Value last = self[v_image_number] - 1;
  if (self[v_image_index] >= last || self[v_image_index] < self[v_last_image_index]) {
    self[v_image_index] = last;
    self[v_imagespeed] = 0;
    self[v_destroy] = true;
  } else {
    self[v_last_image_index] = self[v_image_index];
  }
}

// The squash settles slowly at first and firmly toward the last frame.
void BubbleExplosionDelayedSpring(tsl::Holder& self) {
  const Value t = 1 - f_power(self[v_image_index] / (self[v_image_number] - 1), 2);
  const Value f = f_lerp(kDampLast, kDampFirst, t);
  const Value k = f_lerp(kStiffLast, kStiffFirst, t);
  self[v_spring_xscale_spd] = f_lerp(self[v_spring_xscale_spd], (1 - self[v_spring_xscale]) * k, f);
  self[v_spring_yscale_spd] = f_lerp(self[v_spring_yscale_spd], (1 - self[v_spring_yscale]) * k, f);
  self[v_spring_xscale] += self[v_spring_xscale_spd];
  self[v_spring_yscale] += self[v_spring_yscale_spd];
}

// when_destroied_vfx: none.
TSL_SCRIPT_IN(game::bubble_explosion_, anon_40_1_40_tsl_Object_o_bubble_explosion__Create_0) {}

// when_start: the burst, and the animation at three times its speed.
TSL_SCRIPT_IN(game::bubble_explosion_, anon_40_2_40_tsl_Object_o_bubble_explosion__Create_0) {
  game::explosion::Kindle(self);
  self[v_imagespeed] = kBurstSpeed;
  game::explosion::Ring(self, kDelayedRingInset, false, ps_burst_ring);
}

TSL_EVENT_IN(game::bubble_explosion_, o_bubble_explosion_, Create, 0) {
  f_event_inherited();
  game::explosion::RequestHitStop(self);
  self[v_type] = kTypeBubble;
  self[v_resource_type] = kHitsJellyfish;
  self[v_damage] = kDelayedDamage;
  self[v_penetration] = kDelayedPenetration;
  self[v_knockback] = 0;
  self[v_image_blend] = kDelayedBlack;
  self[v_base_alpha] = 1;
  self[v_imagespeed] = 1;
  self[v_last_image_index] = 0;
  self[v_can_draw] = true;
  self[v_delay_black] = kDarkSteps;
  self[v_spring_xscale] = kDelayedSpringStart;
  self[v_spring_yscale] = 1 / self[v_spring_xscale];
  self[v_spring_xscale_spd] = 0;
  self[v_spring_yscale_spd] = 0;
  self[v_scale_factor] = 1;
  self[v_vfx_color] = kDelayedWhite;
  self[v_when_destroied_vfx] =
      tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_bubble_explosion__Create_0, self);
  self[v_light_sprite] = s_light;
  self[v_light_color] = kDelayedWhite;
  self[v_light_alpha] = kDelayedLightAlpha;
  self[v_light_scale] = kDelayedLightScale * (self[v_explosion_range] / kDelayedLightRange);
  self[v_light_xscale] = self[v_image_xscale];
  self[v_light_yscale] = self[v_image_yscale];
  self[v_light_angle] = 0;
  self[v_light_xoffset] = 0;
  self[v_light_yoffset] = 0;
  self[v_when_start] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_bubble_explosion__Create_0, self);
  // Its parent is the projectile parent, which sizes no overlay: the bubble explosion's measure.
  self[v_overlay_scale_factor] =
      (self[v_explosion_range] + kOverlayMargin) / f_sprite_get_width(s_bubble_explosion_overlay);
}

TSL_EVENT_IN(game::bubble_explosion_, o_bubble_explosion_, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  if (game::explosion::StayDark(self)) return;
  if (self[v_destroy] && self[v_can_draw]) self[v_can_draw] = false;
  WatchAnimation(self);
  self[v_image_xscale] = f_sign(self[v_image_xscale]) * self[v_scale_factor];
  self[v_image_yscale] = f_sign(self[v_image_yscale]) * self[v_scale_factor];
  self[v_light_xscale] = 1;
  self[v_light_yscale] = 1;
  BubbleExplosionDelayedSpring(self);
  if (!self[v_destroy] && self[v_image_index] < self[v_image_number] - 1)
    game::explosion::HitOne(self, false);
  self[v_position_step]();
  self[v_position_end_step]();
  self[v_end_step]();
  self[v_image_angle] = self[v_dir];
  if (self[v_destroy]) game::projectile::FadeOut(self);
}

TSL_EVENT_IN(game::bubble_explosion_, o_bubble_explosion_, Draw, 0) {
  game::explosion::Draw(self, s_bubble_explosion_overlay, {1, self[v_image_angle], false});
}

}  // namespace game::bubble_explosion_
