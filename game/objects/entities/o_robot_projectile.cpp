// o_robot_projectile: the robot companion's bolt. It flies straight along `dir`, slowing, for at
// most 121 steps, through walls and out of the room, with a trail in the robot's colour. It hurts
// no block itself: on each resource block it touches for the first time (one a step) it sets a
// plasma shot of the plasma gun through `create_plasma`, handing it the bolt's damage and its
// leave to start lightning, and spends the block's penetration cost. The robot sets
// `create_plasma`, `can_trigger_lightning`, `vfx_color`, the damage and the penetration right
// after creating it. Drawing is the projectile parent's.
//
// Invariant: each block is touched at most once per bolt; once `destroy` the bolt only fades.
//
// Threads: main thread only, like all game code.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/entities/Projectile.h"

namespace game::robot_projectile {

constexpr int32_t kTypePlasma = 2;
constexpr int32_t kHitsBlocks = 1;
constexpr double kDamage = 50;
constexpr double kSpeed = 10;
constexpr double kDeacceleration = 0.02;
constexpr int32_t kLifeTime = 120;
constexpr double kLightAlpha = 0.3;
constexpr double kLightScale = 0.375;
// The trail: a puff every 8 / (vel + 1) steps, just behind the bolt, turned behind its flight.
constexpr double kTrailSpacing = 8;
constexpr int32_t kTrailBehind = 1;
constexpr double kBehindFlight = 180 - 90;

// The trail puff in the robot's colour.
void Trail(tsl::Holder& self) {
  if (self[v_delay_trail_vfx] < kTrailSpacing / (self[v_vel] + 1)) {
    self[v_delay_trail_vfx] += 1;
    return;
  }
  const Value puff = create_part_system(self[v_x], self[v_y], self[v_depth] + kTrailBehind, ps_robot_trail);
  f_part_system_angle(puff, self[v_dir] + kBehindFlight);
  f_part_system_color(puff, self[v_vfx_color], 1);
  self[v_delay_trail_vfx] = 0;
}

// The first block not yet touched that the bolt overlaps gets a plasma shot; the visit ends there.
void TouchBlock(tsl::Holder& self) {
  const Value bolt = self[v_id];
  const Value dir = self[v_dir];
  const Value resource_type = self[v_resource_type];
  const Value can_trigger_lightning = self[v_can_trigger_lightning];
  const Value create_plasma = self[v_create_plasma];
  const Value damage = self[v_damage];
  const Value damaged = self[v_damaged_entities];
  // Inside the visit self is the entity.
  tsl::With(par_entity, [&] {
    if (!game::projectile::CanDamage(self, resource_type, damaged)) return true;
    if (!f_place_meeting(self[v_x], self[v_y], bolt)) return true;
    game::projectile::HitParticles(self, dir);
    f_array_push(damaged, self[v_id]);
    const Value plasma = create_plasma(self[v_x], self[v_y], self[v_id], 0);
    plasma[v_damage] = damage;
    plasma[v_can_trigger_lightning] = can_trigger_lightning;
    bolt[v_penetration] -= self[v_projectile_life_damage];
    return false;
  });
}

// A bolt can touch a block while it flies with penetration and life left (either unset counts
// as none).
bool CanHit(tsl::Holder& self) {
  return !self[v_destroy] && self[v_penetration] > 0 && self[v_life_time] > 0;
}

// The empty step hook and end effect.
TSL_SCRIPT_IN(game::robot_projectile, anon_40_1_40_tsl_Object_o_robot_projectile_Create_0) {}

TSL_EVENT_IN(game::robot_projectile, o_robot_projectile, Create, 0) {
  f_event_inherited();
  self[v_type] = f_int64(kTypePlasma);
  self[v_resource_type] = f_int64(kHitsBlocks);
  self[v_damage] = kDamage;
  self[v_penetration] = 1;
  self[v_vel] = kSpeed;
  self[v_deacceleration] = kDeacceleration;
  self[v_knockback] = 0;
  self[v_life_time] = kLifeTime;
  self[v_imagespeed] = 0;
  self[v_ignore_collision] = true;
  self[v_can_draw] = true;
  self[v_delay_trail_vfx] = 0;
  self[v_spring_xscale] = 1;
  self[v_spring_yscale] = 1;
  self[v_spring_xscale_spd] = 0;
  self[v_spring_yscale_spd] = 0;
  self[v_image_xscale] = 1;
  self[v_image_yscale] = 1;
  const Value nothing = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_robot_projectile_Create_0, self);
  self[v_step] = nothing;
  self[v_when_destroied_vfx] = nothing;
  game::projectile::SetLight(self, kWhite, kLightAlpha, kLightScale);
}

// Step: the parent's sequence with the trail, and a plasma shot set on a touched block in place
// of damage.
TSL_EVENT_IN(game::robot_projectile, o_robot_projectile, Step, 0) {
  if (!game::projectile::BeginStep(self)) return;
  Trail(self);
  if (CanHit(self)) TouchBlock(self);
  const bool out = game::projectile::MoveStep(self);
  self[v_image_angle] = self[v_dir];
  if (self[v_destroy]) game::projectile::FadeOut(self);
  game::projectile::EndIfSpent(self, out && !self[v_ignore_collision]);
}

}  // namespace game::robot_projectile
