// o_bubble_projectile: the bubble gun's shot, a child of the projectile parent with a Step of its
// own. A bubble flies along `dir` with a decaying speed, grows from a small to its full size with
// a springy wobble, leaves a trail, may turn toward the nearest jellyfish after a delay, and
// damages at most one jellyfish per step (each at most once), with the first-strike, smite and
// execute modifiers; a hit may burst it into chain bubbles. At its end it pops into an effect with
// a sound (at most one pop sound every two steps) while its glow fades. Bubbles ignore walls and
// the room's edges: only their penetration and age end them. Bubbles are made only by the gun's
// create_bubble, which sets the owner's totals on them after this Create.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/entities/Projectile.h"

namespace game::bubble_projectile {

constexpr int32_t kTypeBubble = 0;
constexpr int32_t kHitsJellyfish = 2;
constexpr int32_t kHomingDelay = 10;
constexpr int32_t kSpeed = 4;
constexpr double kSlowing = 0.02;
constexpr int32_t kLifeTime = 30;
constexpr double kSpringStart = 1.15;
constexpr double kSizeTrim = 0.15;
constexpr double kScaleStart = 0.1, kScaleEnd = 0.3, kScaleCreated = 0.5;
constexpr double kLightAlpha = 0.3, kLightScale = 0.375;
// The growth's easing, and the wobble's damping and stiffness from spawn to the end of its life.
constexpr double kGrowFirst = 0.01, kGrowGain = 0.3;
constexpr double kDampStart = 0.01, kDampEnd = 0.06, kStiffStart = 6, kStiffEnd = 0.3;
// The trail's pace (steps per emission at speed v is kTrailPace / (v + 1)).
constexpr int32_t kTrailPace = 10;
constexpr int32_t kQuarterTurn = 90;
// Homing: how far ahead (steps of flight) the bubble looks, how near a jellyfish must be to that
// point, the distance that ends the search at once, and the turn rate.
constexpr int32_t kLookAhead = 20;
constexpr int32_t kHomingReach = 160;
constexpr int32_t kHomingClose = 20;
constexpr double kHomingTurn = 0.08;
// Chain bubbles: their spawn distance from the jellyfish, the offset for more than two, their
// size and spin, and their damage share.
constexpr int32_t kChainSpawn = 8;
constexpr int32_t kChainOffset = 45;
constexpr double kChainScale = 0.8;
constexpr double kChainDamage = 0.5;
constexpr int32_t kFullTurn = 360;
// The pop: its drift, and the steps between pop sounds.
constexpr double kPopSpeed = 0.4, kPopSlowing = 0.08;
constexpr int32_t kPopSoundGap = 2;
// The chain bursts' and pops' sounds: one priority, a slight random pitch; the bursts quieter.
constexpr int32_t kSoundPriority = 2;
constexpr double kSoundPitchSpread = 0.1;
constexpr double kChainSoundVolume = 0.7;
constexpr double kAlmostZero = 0.0001;

// The values the Step takes at its hit phase.
struct Shot {
  Value dir, is_critical, resource_type, damaged;
  Value execute_threshold, smite_threshold, first_strike, smite, critical_chance, chain_chance, chain_number;
};

Shot TakeShot(tsl::Holder& self) {
  return {self[v_dir],
          self[v_is_critical],
          self[v_resource_type],
          self[v_damaged_entities],
          self[v_execute_threshold],
          self[v_bubble_smite_threshold],
          self[v_total_bonus_bubble_first_strike],
          self[v_total_bonus_bubble_smite],
          self[v_critical_bubble_chance],
          self[v_chain_bubble_chance],
          self[v_chain_bubble_number]};
}

// The trail: a puff every few steps, fewer as the bubble slows.
void BubbleProjectileTrail(tsl::Holder& self) {
  const Value interval = kTrailPace / (self[v_vel] + 1);
  if (self[v_delay_trail_vfx] < interval) {
    self[v_delay_trail_vfx] += 1;
    return;
  }
  const Value system = create_part_system(self[v_x], self[v_y], self[v_depth] + 1, ps_bubble_trail);
  f_part_system_angle(system, self[v_dir] + kQuarterTurn);
  f_part_system_color(system, self[v_vfx_color], 1);
  self[v_delay_trail_vfx] = 0;
}

// Homing: once the delay is over, a bubble that has hit nothing turns a little toward the
// jellyfish nearest to a point ahead of it (within reach of that point).
void Home(tsl::Holder& self, const Shot& p_shot) {
  const Value delay = self[v_delay_homing];
  self[v_delay_homing] = delay - 1;
  if (delay > 0 || !self[v_is_homing] || f_array_length(p_shot.damaged) > 0) return;
  const Value px = self[v_x] + f_dcos(self[v_dir]) * kLookAhead * self[v_vel];
  const Value py = self[v_y] - f_dsin(self[v_dir]) * kLookAhead * self[v_vel];
  Value best = noone;
  Value best_distance = kHomingReach;
  tsl::With(par_ocean_entity, [&] {
    const Value state = self[v_state];
    if (self[v_type] != p_shot.resource_type || state == "collect"_s || state == "collected"_s ||
        self[v_invulnerable])
      return true;
    const Value d = f_point_distance(self[v_x], self[v_y], px, py);
    if (d < best_distance) {
      best = self[v_id];
      best_distance = d;
      if (best_distance <= kHomingClose) return false;
    }
    return true;
  });
  if (best != noone) {
    self[v_dir] =
        lerp_dir(self[v_dir], f_point_direction(self[v_x], self[v_y], best[v_x], best[v_y]), kHomingTurn);
  }
}

// The chain bubbles of a hit on the current entity (self): n bubbles around it, each from every
// bubble gun, none able to hit the entity it burst from.
void ChainBubbles(tsl::Holder& self, const Shot& p_shot) {
  const Value n = p_shot.chain_number;
  const Value offset = n > 2 ? Value(kChainOffset) : Value(0);
  for (int32_t i = 0; n > i; ++i) {
    const Value a = kFullTurn / n * i + offset;
    const Value sx = self[v_x] + f_dcos(a) * kChainSpawn;
    const Value sy = self[v_y] - f_dsin(a) * kChainSpawn;
    const Value critical = get_chance(p_shot.critical_chance);
    play_sound_at(self[v_x], self[v_y], snd_bubble_chain_burst, kSoundPriority, 1, kSoundPitchSpread,
                  undefined, kChainSoundVolume);
    Value bubble = noone;
    tsl::With(o_bubble_gun, [&] { bubble = self[v_create_bubble](sx, sy, a, kChainDamage, critical); });
    if (f_instance_exists(bubble)) {
      bubble[v_is_homing] = false;
      bubble[v_penetration] = 1;
      bubble[v_scale_factor] = kChainScale;
      bubble[v_spin_factor] = 1;
      bubble[v_vfx_sprite] = s_bubble_chain_pop;
      bubble[v_sprite_index] = bubble[v_is_critical] ? Value(s_bubble_chain_critical) : Value(s_bubble_chain);
      f_array_push(bubble[v_damaged_entities], self[v_id]);
    }
    for (const int32_t asset : {ps_chain_burst, ps_bubble_burst})
      f_part_system_angle(create_part_system(sx, sy, self[v_depth] - 1, asset), a - kQuarterTurn);
  }
}

// One hit on the current entity (self) by the bubble (p_bubble): the damage with its modifiers,
// the particles, the record, penetration spent, and perhaps chain bubbles.
void BubbleProjectileHit(tsl::Holder& self, const Value& p_bubble, const Shot& p_shot) {
  Value damage = p_bubble[v_damage];
  const Value life = self[v_life];
  const Value life_max = self[v_life_max];
  if (life >= life_max) damage *= 1 + p_shot.first_strike;
  if (life / life_max <= p_shot.smite_threshold) damage *= 1 + p_shot.smite;
  if (p_shot.execute_threshold > 0 && (life - damage) / life_max <= p_shot.execute_threshold) damage = life;
  damage_entity(p_bubble[v_player], self[v_id], damage, p_bubble[v_knockback], p_bubble[v_knockback_dir],
                p_shot.is_critical);
  game::projectile::HitParticles(self, p_shot.dir);
  f_array_push(p_shot.damaged, self[v_id]);
  p_bubble[v_penetration] -= self[v_projectile_life_damage];
  if (get_chance(p_shot.chain_chance)) ChainBubbles(self, p_shot);
}

// The first eligible entity the bubble overlaps is hit; the visit stops there.
void HitOne(tsl::Holder& self, const Shot& p_shot) {
  const Value bubble = self[v_id];
  tsl::With(par_entity, [&] {
    if (!game::projectile::CanDamage(self, p_shot.resource_type, p_shot.damaged)) return true;
    if (!f_place_meeting(self[v_x], self[v_y], bubble)) return true;
    BubbleProjectileHit(self, bubble, p_shot);
    return false;
  });
}

// step: the growth to full size, and the wobble that settles as the bubble ages.
TSL_SCRIPT_IN(game::bubble_projectile, anon_40_1_40_tsl_Object_o_bubble_projectile_Create_0) {
  const Value s = f_lerp(self[v_image_scale_start], self[v_image_scale_end], self[v_lerp_image_scale]);
  self[v_image_xscale] = s * f_sign(self[v_image_xscale]) * self[v_scale_factor];
  self[v_image_yscale] = s * f_sign(self[v_image_yscale]) * self[v_scale_factor];
  self[v_light_xscale] = s;
  self[v_light_yscale] = s;
  self[v_lerp_image_scale] =
      f_lerp(self[v_lerp_image_scale], 1, kGrowFirst + kGrowGain * self[v_lerp_image_scale]);
  const Value t = 1 - f_power(self[v_life_time] / self[v_life_time_start], 2);
  const Value a = f_lerp(kDampStart, kDampEnd, t);
  const Value k = f_lerp(kStiffStart, kStiffEnd, t);
  self[v_spring_xscale_spd] = f_lerp(self[v_spring_xscale_spd], (1 - self[v_spring_xscale]) * k, a);
  self[v_spring_yscale_spd] = f_lerp(self[v_spring_yscale_spd], (1 - self[v_spring_yscale]) * k, a);
  self[v_spring_xscale] += self[v_spring_xscale_spd];
  self[v_spring_yscale] += self[v_spring_yscale_spd];
}

// when_destroied_vfx: the pop effect drifting on, and the pop sound at most every two steps.
TSL_SCRIPT_IN(game::bubble_projectile, anon_40_2_40_tsl_Object_o_bubble_projectile_Create_0) {
  const Value pop = f_instance_create_depth(self[v_x], self[v_y], self[v_depth], o_vfx);
  pop[v_sprite_index] = self[v_vfx_sprite];
  pop[v_image_blend] = self[v_vfx_color];
  pop[v_image_xscale] = self[v_image_xscale];
  pop[v_image_yscale] = self[v_image_yscale];
  pop[v_direction] = self[v_dir];
  pop[v_speed] = self[v_vel] * kPopSpeed;
  pop[v_desacelec] = kPopSlowing;
  if (global[v_bubble_destroy_delay_sound] <= 0) {
    f_audio_stop_sound(snd_bubble_pop);
    play_sound_at(self[v_x], self[v_y], snd_bubble_pop, kSoundPriority, undefined, kSoundPitchSpread);
    global[v_bubble_destroy_delay_sound] = kPopSoundGap;
  }
}

TSL_EVENT_IN(game::bubble_projectile, o_bubble_projectile, Create, 0) {
  f_event_inherited();
  const Value player = f_instance_find(par_player, 0);
  self[v_type] = f_int64(kTypeBubble);
  self[v_resource_type] = f_int64(kHitsJellyfish);
  self[v_delay_homing] = kHomingDelay;
  self[v_is_homing] = false;
  self[v_spin_factor] = 0;
  self[v_spin_angle] = 0;
  self[v_spin_side] = f_choose(-1, 1);
  self[v_damage] = 1;
  self[v_penetration] = 1;
  self[v_vel] = kSpeed;
  self[v_deacceleration] = kSlowing;
  self[v_knockback] = 0;
  self[v_life_time] = kLifeTime;
  self[v_can_critical] = true;
  self[v_critical_chance] = 0;
  self[v_critical_damage_multiplier] = 0;
  self[v_critical_bubble_chance] = player[v_total_bonus_bubble_critical_chance];
  self[v_chain_bubble_chance] = player[v_total_bonus_chain_bubble_chance];
  self[v_chain_bubble_number] = player[v_multbubble_number];
  self[v_imagespeed] = 0;
  self[v_ignore_collision] = true;
  self[v_can_draw] = true;
  self[v_delay_trail_vfx] = 0;
  self[v_spring_xscale] = kSpringStart;
  self[v_spring_yscale] = 1 / self[v_spring_xscale];
  self[v_spring_xscale_spd] = 0;
  self[v_spring_yscale_spd] = 0;
  self[v_scale_factor] = 1;
  const Value size = 1 + player[v_total_bonus_bubble_projectile_size] - kSizeTrim;
  self[v_image_scale_start] = kScaleStart * size;
  self[v_image_scale_end] = kScaleEnd * size;
  self[v_lerp_image_scale] = 0;
  self[v_image_xscale] = self[v_image_scale_start] * f_sign(self[v_image_xscale]) * kScaleCreated;
  self[v_image_yscale] = self[v_image_scale_start] * f_sign(self[v_image_yscale]) * kScaleCreated;
  self[v_step] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_bubble_projectile_Create_0, self);
  self[v_vfx_color] = kWhite;
  self[v_vfx_sprite] = s_bubble_pop;
  self[v_when_destroied_vfx] =
      tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_bubble_projectile_Create_0, self);
  game::projectile::SetLight(self, kWhite, kLightAlpha, kLightScale);
}

TSL_EVENT_IN(game::bubble_projectile, o_bubble_projectile, Step, 0) {
  if (!game::projectile::BeginStep(self)) return;
  BubbleProjectileTrail(self);
  const Shot shot = TakeShot(self);
  const bool can_hit = !self[v_destroy] && self[v_penetration] > 0 && self[v_life_time] > 0;
  Home(self, shot);
  if (can_hit) HitOne(self, shot);
  const bool out = game::projectile::MoveStep(self);
  self[v_image_angle] = self[v_dir] + self[v_spin_angle];
  self[v_spin_angle] += self[v_vel] * self[v_spin_factor] * self[v_spin_side];
  self[v_image_yscale] = f_abs(self[v_image_yscale]) * f_sign(f_dcos(self[v_image_angle]) + kAlmostZero);
  if (self[v_destroy]) game::projectile::FadeOut(self);
  game::projectile::EndIfSpent(self, out && !self[v_ignore_collision]);
}

}  // namespace game::bubble_projectile
