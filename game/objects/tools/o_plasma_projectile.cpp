// o_plasma_projectile: the hit the plasma gun places on the block its beam (or a chain laser)
// strikes. It does not move; its hidden sprite's animation is its timer. While the animation runs
// it damages its one block once on overlap, perhaps critically, and the hit may strike a lightning
// bolt to another block in range (one bolt, a sound at most every two steps, a shake and an
// aberration kick). At the animation's last frame it counts as ended and its glow fades out.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/entities/Projectile.h"

namespace game::plasma_projectile {

constexpr int32_t kTypePlasma = 2;
constexpr int32_t kHitsBlocks = 1;
constexpr int32_t kLifeTime = 300;
constexpr double kImageSpeed = 1.5;
constexpr double kLightAlpha = 0.3, kLightScale = 0.2;
// The lightning bolt: in front of the block, its colour, glow, shake and aberration kick, and the
// steps between its sounds.
constexpr int32_t kBoltAbove = 150;
constexpr int32_t kBoltColour = 16215425;
constexpr double kBoltGlowAlpha = 0.9;
constexpr int32_t kBoltShake = 4;
constexpr double kBoltShakeDecrease = 0.7;
constexpr int32_t kBoltAberration = 2;
constexpr int32_t kSoundGap = 2;
constexpr int32_t kSoundPriority = 2;
constexpr double kSoundPitchSpread = 0.1;

// The lightning from the struck block (self) to a random other block within reach that is not
// being collected nor already struck this step.
void Lightning(tsl::Holder& self, const Value& p_owner, const Value& p_range, const Value& p_damage) {
  const Value source = self[v_id];
  const Value sx = self[v_x], sy = self[v_y];
  const Value source_depth = self[v_depth];
  Value candidates = tsl::NewArray();
  tsl::With(par_resource_block, [&] {
    const Value state = self[v_state];
    if (self[v_id] == source || self[v_invulnerable] || state == "collect"_s || state == "collected"_s ||
        self[v_is_on_lightning])
      return;
    if (f_point_distance(self[v_x], self[v_y], sx, sy) <= p_range) f_array_push(candidates, self[v_id]);
  });
  const Value count = f_array_length(candidates);
  if (count <= 0) return;
  const Value target = candidates[f_irandom(count - 1)];
  const Value a = f_point_direction(sx, sy, target[v_x], target[v_y]);
  damage_entity(p_owner, target, p_damage, 0, a, false);
  const Value bolt = f_instance_create_depth(sx, sy, source_depth - kBoltAbove, o_vfx);
  bolt[v_sprite_index] = s_lightning_bolt;
  bolt[v_image_angle] = a;
  bolt[v_light_color] = kBoltColour;
  bolt[v_image_xscale] =
      f_point_distance(sx, sy, target[v_x], target[v_y]) / f_sprite_get_width(s_lightning_bolt);
  bolt[v_begin_draw] =
      f_method(bolt, tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_plasma_projectile_Step_0, nullptr));
  if (global[v_lightning_delay_sound] <= 0) {
    play_sound_at(f_lerp(sx, target[v_x], 0.5), f_lerp(sy, target[v_y], 0.5), snd_plasma_lightning,
                  kSoundPriority, undefined, kSoundPitchSpread);
    global[v_lightning_delay_sound] = kSoundGap;
  }
  target[v_is_on_lightning] = true;
  screen_shake(kBoltShake, kBoltShakeDecrease, Value());
  global[v_aberration] += kBoltAberration;
}

// The bolt's begin_draw: its glow, additive.
TSL_SCRIPT_IN(game::plasma_projectile, anon_40_1_40_tsl_Object_o_plasma_projectile_Step_0) {
  f_gpu_set_blendmode(kBlendAdd);
  f_draw_sprite_ext(s_lightning_glow, self[v_image_index], self[v_x], self[v_y], self[v_image_xscale],
                    self[v_image_yscale], self[v_image_angle], self[v_light_color],
                    self[v_image_alpha] * kBoltGlowAlpha);
  f_gpu_set_blendmode(kBlendNormal);
}

TSL_EVENT_IN(game::plasma_projectile, o_plasma_projectile, Create, 0) {
  f_event_inherited();
  self[v_type] = f_int64(kTypePlasma);
  self[v_resource_type] = f_int64(kHitsBlocks);
  self[v_damage] = 1;
  self[v_penetration] = 1;
  self[v_vel] = 0;
  self[v_deacceleration] = 0;
  self[v_knockback] = 0;
  self[v_life_time] = kLifeTime;
  self[v_can_critical] = true;
  self[v_critical_chance] = 0;
  self[v_critical_damage_multiplier] = 0;
  self[v_imagespeed] = kImageSpeed;
  self[v_ignore_collision] = true;
  self[v_can_draw] = false;
  self[v_light_sprite] = s_light;
  self[v_light_color] = kWhite;
  self[v_light_alpha] = kLightAlpha;
  self[v_light_scale] = kLightScale;
  self[v_light_xscale] = 1;
  self[v_light_yscale] = 1;
  self[v_light_angle] = 0;
  self[v_light_xoffset] = 0;
  self[v_light_yoffset] = 0;
}

TSL_EVENT_IN(game::plasma_projectile, o_plasma_projectile, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  if (self[v_image_index] < self[v_image_number] - 1) {
    self[v_destroy] = false;
  } else {
    self[v_image_index] = self[v_image_number] - 1;
    self[v_imagespeed] = 0;
    self[v_destroy] = true;
  }
  const Value owner = self[v_player];
  const Value projectile = self[v_id];
  const Value dir = self[v_dir];
  const bool can_hit = !self[v_destroy] && self[v_penetration] > 0 && self[v_life_time] > 0;
  const Value chance = self[v_lightning_chance] * self[v_can_trigger_lightning];
  const Value lightning_damage = self[v_lightning_damage];
  const Value lightning_range = self[v_lightning_range];
  if (can_hit && f_instance_exists(self[v_resource_block])) {
    tsl::With(self[v_resource_block], [&] {
      const Value state = self[v_state];
      if (self[v_invulnerable] || state == "collect"_s || state == "collected"_s) return;
      if (!f_place_meeting(self[v_x], self[v_y], projectile)) return;
      const Value critical = get_chance(projectile[v_critical_chance]) * projectile[v_can_critical];
      const Value damage = projectile[v_damage] * (1 + projectile[v_critical_damage_multiplier] * critical);
      damage_entity(owner, self[v_id], damage, projectile[v_knockback], dir, critical);
      projectile[v_penetration] -= self[v_projectile_life_damage];
      if (get_chance(chance)) Lightning(self, owner, lightning_range, lightning_damage);
    });
  }
  self[v_image_angle] = self[v_dir];
  if (self[v_destroy]) game::projectile::FadeOut(self);
}

}  // namespace game::plasma_projectile
