// par_projectile: the parent of every shot and explosion that damages entities (the tools' shots
// and explosions, the robot's bolt).
//
// The creator passes `player` (the owner) and `dir` (degrees) in the creation struct; the child
// or the creator supplies the flight, damage and light values (`type`, `resource_type`, `vel`,
// `deacceleration`, `ignore_collision`, `penetration`, `life_time`, `damage`, `knockback`,
// `can_draw`, the spring scales and the light's variables) before the first Step. The default
// Step flies the projectile, damages every entity of its `resource_type` it overlaps at most once
// (the ids it hit are kept), spends penetration by each entity's `projectile_life_damage`, runs
// the owner's hit, kill and critical callbacks (the counts taken at creation), and ends it by
// penetration, age or (unless it ignores collision) leaving the room or meeting a wall; an ended
// projectile hides its sprite and fades its light out, then destroys itself. The hooks (`step`,
// `position_step`, `position_end_step`, `end_step`, `draw`) and end callbacks (`when_destroied`,
// `when_destroied_vfx`, `when_hit`, `when_kill`) are empty here for children to replace.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/entities/Projectile.h"

namespace game::projectile::projectile {

// The hit particles' place: this share of the entity's size (less 4) toward the shot's direction,
// and how much nearer than the entity they draw.
constexpr double kHitOffset = 0.2;
constexpr int32_t kHitInset = 4;
constexpr int32_t kHitDepth = 5;
constexpr int32_t kQuarterTurn = 90;
// The fade-out eases toward a little past 1 so that it ends.
constexpr double kFadeTarget = 1.1;
constexpr double kFadeSpeed = 0.19;
constexpr double kLightVisible = 0.01;
constexpr int32_t kPercent = 100;

// The length of the owner's callback list, 0 when it is not an array.
Value CallbackCount(const Value& p_list) {
  return f_is_array(p_list) ? f_array_length(p_list) : Value(0);
}

// The first n callbacks of a list, each given the hit's record.
void RunCallbacks(const Value& p_list, const Value& p_count, const Value& p_info) {
  for (int32_t i = 0; p_count > i; ++i) p_list[i](p_info);
}

// One hit on the current entity (self) by the projectile: the damage, the particles, the record
// of it, penetration spent, the projectile's when_hit, then the owner's callbacks.
void Hit(tsl::Holder& self, const Value& p_projectile) {
  const Value is_critical = p_projectile[v_is_critical];
  damage_entity(p_projectile[v_player], self[v_id], p_projectile[v_damage], p_projectile[v_knockback],
                p_projectile[v_knockback_dir], is_critical);
  game::projectile::HitParticles(self, p_projectile[v_dir]);
  f_array_push(p_projectile[v_damaged_entities], self[v_id]);
  p_projectile[v_penetration] -= self[v_projectile_life_damage];
  p_projectile[v_when_hit](self[v_id]);
  const Value info =
      damage_info(p_projectile[v_type], p_projectile, self[v_id], p_projectile[v_damage], is_critical);
  RunCallbacks(p_projectile[v_when_hit_callback], p_projectile[v_when_hit_callback_n], info);
  if (self[v_life] <= 0)
    RunCallbacks(p_projectile[v_when_kill_callback], p_projectile[v_when_kill_callback_n], info);
  if (is_critical)
    RunCallbacks(p_projectile[v_when_critical_callback], p_projectile[v_when_critical_callback_n], info);
}

// Every eligible entity the projectile overlaps is hit once; penetration is not tested again
// inside the loop.
void HitEntities(tsl::Holder& self) {
  const Value projectile = self[v_id];
  const Value resource_type = self[v_resource_type];
  const Value damaged = self[v_damaged_entities];
  // Inside the visit self is the entity.
  tsl::With(par_entity, [&] {
    if (!game::projectile::CanDamage(self, resource_type, damaged)) return;
    if (!f_place_meeting(self[v_x], self[v_y], projectile)) return;
    Hit(self, projectile);
  });
}

}  // namespace game::projectile::projectile

namespace game::projectile {

bool CanDamage(tsl::Holder& p_entity, const Value& p_resource_type, const Value& p_damaged) {
  if (p_entity[v_invulnerable] || p_entity[v_type] != p_resource_type) return false;
  const Value state = p_entity[v_state];
  if (state == "collect"_s || state == "collected"_s) return false;
  const Value id = p_entity[v_id];
  const int32_t count = f_array_length(p_damaged).Int();
  for (int32_t i = 0; i < count; ++i)
    if (p_damaged[i] == id) return false;
  return true;
}

void HitParticles(tsl::Holder& p_entity, const Value& p_dir) {
  using namespace projectile;
  const Value system =
      create_part_system(p_entity[v_x] + (p_entity[v_bbox_width] - kHitInset) * kHitOffset * f_dcos(p_dir),
                         p_entity[v_y] - (p_entity[v_bbox_height] - kHitInset) * kHitOffset * f_dsin(p_dir),
                         p_entity[v_depth] - kHitDepth, ps_block_chips);
  f_part_system_angle(system, p_dir + kQuarterTurn);
}

bool BeginStep(tsl::Holder& self) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return false;
  }
  self[v_image_speed] = self[v_imagespeed];
  if (self[v_destroy] && self[v_can_draw]) self[v_can_draw] = false;
  self[v_step]();
  return true;
}

void SetLight(tsl::Holder& self, const Value& p_colour, const Value& p_alpha, const Value& p_scale) {
  self[v_light_sprite] = s_light;
  self[v_light_color] = p_colour;
  self[v_light_alpha] = p_alpha;
  self[v_light_scale] = p_scale;
  self[v_light_xscale] = self[v_image_xscale];
  self[v_light_yscale] = self[v_image_yscale];
  self[v_light_angle] = 0;
  self[v_light_xoffset] = 0;
  self[v_light_yoffset] = 0;
}

bool IsOutsideRoom(tsl::Holder& self) {
  return self[v_bbox_left] > global[v_room_width] || self[v_bbox_right] < 0 ||
         self[v_bbox_top] > global[v_room_height] || self[v_bbox_bottom] < 0;
}

bool Fly(tsl::Holder& self) {
  const Value h = self[v_vel] * f_dcos(self[v_dir]);
  const Value v = -self[v_vel] * f_dsin(self[v_dir]);
  const bool blocked =
      !self[v_ignore_collision] && bool(f_place_meeting(self[v_x], self[v_y], global[v_all_collisions]));
  if (!blocked) {
    self[v_x] += h;
    self[v_y] += v;
  }
  self[v_base_x] += h;
  self[v_base_y] += v;
  self[v_vel] = f_lerp(self[v_vel], 0, self[v_deacceleration]);
  self[v_knockback_dir] = self[v_dir];
  return blocked;
}

bool MoveStep(tsl::Holder& self) {
  self[v_position_step]();
  bool out = IsOutsideRoom(self);
  if (!self[v_destroy] && Fly(self)) out = true;
  self[v_position_end_step]();
  self[v_end_step]();
  return out;
}

void FadeOut(tsl::Holder& self) {
  using namespace projectile;
  self[v_lerp_out] = f_lerp(self[v_lerp_out], kFadeTarget, kFadeSpeed);
  if (self[v_lerp_out] >= 1) {
    self[v_lerp_out] = 1;
    f_instance_destroy();
  }
}

void EndIfSpent(tsl::Holder& self, bool p_end_now) {
  using namespace projectile;
  if (self[v_penetration] > 0 && self[v_penetration] < 1)
    self[v_penetration] = get_chance(self[v_penetration] * kPercent);
  if (self[v_destroy]) return;
  bool ends = self[v_penetration] <= 0;
  if (!ends) {
    const Value life_time = self[v_life_time];
    self[v_life_time] = life_time - 1;
    ends = life_time <= 0 || p_end_now;
  }
  if (!ends) return;
  self[v_destroy] = true;
  self[v_when_destroied]();
  self[v_when_destroied_vfx]();
}

}  // namespace game::projectile

namespace game::projectile::projectile {

// The empty hooks and callbacks.
TSL_SCRIPT_IN(game::projectile::projectile, anon_40_1_40_tsl_Object_par_projectile_Create_0) {}

TSL_EVENT_IN(game::projectile::projectile, par_projectile, Create, 0) {
  self[v_destroy] = false;
  self[v_lerp_out] = 0;
  self[v_bm_mode] = kBlendNormal;
  self[v_light_bm_mode] = kBlendAdd;
  self[v_knockback_dir] = self[v_dir];
  self[v_is_critical] = false;
  self[v_damaged_entities] = tsl::NewArray();
  self[v_base_x] = self[v_x];
  self[v_base_y] = self[v_y];
  self[v_special_delay] = 0;
  const Value owner = self[v_player];
  self[v_when_hit_callback] = owner[v_when_hit];
  self[v_when_hit_callback_n] = CallbackCount(self[v_when_hit_callback]);
  self[v_when_kill_callback] = owner[v_when_kill];
  self[v_when_kill_callback_n] = CallbackCount(self[v_when_kill_callback]);
  self[v_when_critical_callback] = owner[v_when_critical];
  self[v_when_critical_callback_n] = CallbackCount(self[v_when_critical_callback]);
  const Value nothing = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_projectile_Create_0, self);
  for (const tsl::Variable* hook : {&v_when_destroied, &v_when_destroied_vfx, &v_when_hit, &v_when_kill,
                                    &v_position_step, &v_position_end_step, &v_step, &v_end_step, &v_draw})
    self[*hook] = nothing;
}

TSL_EVENT_IN(game::projectile::projectile, par_projectile, Step, 0) {
  if (!game::projectile::BeginStep(self)) return;
  if (!self[v_destroy] && self[v_penetration] > 0 && self[v_life_time] > 0) HitEntities(self);
  const bool out = game::projectile::MoveStep(self);
  self[v_image_angle] = self[v_dir];
  if (self[v_destroy]) game::projectile::FadeOut(self);
  game::projectile::EndIfSpent(self, out && !self[v_ignore_collision]);
}

// Draw: the light under the projectile, its sprite, then its draw hook.
TSL_EVENT_IN(game::projectile::projectile, par_projectile, Draw, 0) {
  if (self[v_light_alpha] > kLightVisible) {
    const Value offset = angular_offset(self[v_light_xoffset], self[v_light_yoffset], self[v_image_angle]);
    f_gpu_set_blendmode(self[v_light_bm_mode]);
    f_draw_sprite_ext(self[v_light_sprite], 0, self[v_x] + offset[0], self[v_y] + offset[1],
                      self[v_light_scale] * self[v_light_xscale], self[v_light_scale] * self[v_light_yscale],
                      self[v_light_angle], self[v_light_color], self[v_light_alpha] * (1 - self[v_lerp_out]));
    f_gpu_set_blendmode(kBlendNormal);
  }
  if (self[v_can_draw]) {
    f_gpu_set_blendmode(self[v_bm_mode]);
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y],
                      self[v_image_xscale] * self[v_spring_xscale],
                      self[v_image_yscale] * self[v_spring_yscale], self[v_image_angle], self[v_image_blend],
                      self[v_image_alpha]);
    f_gpu_set_blendmode(kBlendNormal);
  }
  self[v_draw]();
}

}  // namespace game::projectile::projectile
