// scr_damage: hits. damage_entity takes a hit's amount off the target's life (or the player's
// oxygen), pushes it away by a knockback its resistance scales, tells it through its when_hurt
// method and bursts the hit particles (damage_vfx); damage_info packs the facts of one hit for
// the projectiles' hit callbacks; create_text_vfx makes a floating damage number in
// global.text_vfxs, or merges a new hit into one already flying.
//
// Entity types (`type`): 0 the player, 1 a resource block, 2 a jellyfish, 3 a character. Types
// of 1 or more lose life, types of 2 or more become invulnerable when hit; an undefined type is
// treated as the player.

#include "game/Game_Names.h"

namespace game::damage {

constexpr int32_t kTypeResourceBlock = 1;
constexpr int32_t kTypeJellyfish = 2;
// Hit particles are drawn this much nearer than the instance hit.
constexpr int32_t kParticleDepthAbove = 5;
// Floating texts held at most.
constexpr int32_t kMostTextVfxs = 30;
// Steps of a new floating text's white flash.
constexpr int32_t kTextWhiteSteps = 12;
// A floating text's drawing scale: kTextScale, raised for a critical hit by kTextCriticalScale
// (new texts) or kTextMergedCriticalScale (merged ones).
constexpr double kTextScale = 1.4;
constexpr double kTextCriticalScale = 0.8;
constexpr double kTextMergedCriticalScale = 0.4;

// damage_info(type, projectile, entity, damage, is_critical): the record of one hit.
TSL_SCRIPT_IN(game::damage, damage_info, type, projectile, entity, damage, is_critical) {
  return tsl::NewStruct({{v_type, type},
                         {v_projectile, projectile},
                         {v_entity, entity},
                         {v_damage, damage},
                         {v_is_critical, is_critical}});
}

// damage_vfx(target, direction): the hit particles on every instance the target names: a burst
// at the middle of its box (a jellyfish's pushed out along its knockback), and chips flying from
// a resource block's struck face.
TSL_SCRIPT_IN(game::damage, damage_vfx, target, direction) {
  tsl::With(target, [&] {
    Value cx = f_lerp(self[v_bbox_left], self[v_bbox_right], 0.5);
    Value cy = f_lerp(self[v_bbox_top], self[v_bbox_bottom], 0.5);
    const Value depth = self[v_depth] - kParticleDepthAbove;
    if (self[v_type] == kTypeJellyfish) {
      const Value a = f_point_direction(0, 0, self[v_knockvelh], self[v_knockvelv]) + f_random_range(-10, 10);
      const Value d = f_sqrt(self[v_bbox_width] + self[v_bbox_height]) * f_random_range(1, 2);
      cx += f_dcos(a) * d;
      cy += -f_dsin(a) * d;
    }
    if (self[v_type] == kTypeResourceBlock) {
      const Value a = direction + f_random_range(-10, 10);
      const Value chips =
          create_part_system(self[v_x] + (self[v_bbox_width] - 4) * 0.2 * f_dcos(a),
                             self[v_y] + (self[v_bbox_height] - 4) * 0.2 * -f_dsin(a), depth, ps_block_chips);
      f_part_system_angle(chips, a + 90);
    }
    create_part_system(cx, cy, depth, self[v_type] == kTypeJellyfish ? ps_jelly_hit : ps_hit_burst);
  });
}

// damage_entity(source, target, damage, knockback, direction, is_critical = false): one hit on
// every instance the target names; a hit of no positive damage does nothing at all.
TSL_SCRIPT_IN(game::damage, damage_entity, source, target, damage, knockback, direction, is_critical) {
  if (is_critical.IsUndefined()) is_critical = false;
  tsl::With(target, [&] {
    if (!(damage > 0)) return;
    if (self[v_type] >= kTypeResourceBlock) {
      if (self[v_type] >= kTypeJellyfish) self[v_invulnerable] = true;
      self[v_last_life] = self[v_life];
      self[v_life] -= damage;
      if (self[v_life] < 0) self[v_life] = 0;
    } else {
      self[v_oxygen] -= damage;
      if (self[v_oxygen] < 0) self[v_oxygen] = 0;
    }
    const Value k = knockback * (1 - self[v_knockback_resistance]);
    self[v_knockvelh] += k * f_dcos(direction);
    self[v_knockvelv] += k * -f_dsin(direction);
    self[v_when_hurt](damage, is_critical);
    damage_vfx(self[v_id], direction);
  });
}

// create_text_vfx(target, text, side, colour, is_critical, previous = -1): a floating text above
// the target's first instance flying to the side (-1 or 1), merged into previous when given.
// -1 when global.text_vfxs is full; undefined when the target names no instance.
TSL_SCRIPT_IN(game::damage, create_text_vfx, target, text, side, colour, is_critical, previous)->Value {
  if (previous.IsUndefined()) previous = -1;
  Value result;
  // Only the first instance: the visit ends after it.
  tsl::With(target, [&] {
    if (f_is_array(global[v_text_vfxs]) && f_array_length(global[v_text_vfxs]) >= kMostTextVfxs) {
      result = -1;
      return false;
    }
    const Value px = self[v_x] + f_random_range(self[v_bbox_width] / 4, self[v_bbox_width] / 2) * side;
    const Value py = self[v_y] - self[v_bbox_height] / 2 - f_random(self[v_bbox_height]);
    Value record;
    if (previous != -1) {
      previous[v_vel] = 0;
      previous[v_imagexscale] = 0;
      previous[v_imageyscale] = 0;
      record = f_variable_clone(previous);
      record[v_text] += text;
      record[v_is_critical] = is_critical;
      record[v_imagexscale] = kTextScale + kTextMergedCriticalScale * is_critical;
      record[v_imageyscale] = record[v_imagexscale];
    } else {
      const Value scale = kTextScale + kTextCriticalScale * is_critical;
      record = tsl::NewStruct(
          {{v_text, text}, {v_is_critical, is_critical}, {v_imagexscale, scale}, {v_imageyscale, scale}});
    }
    record[v_x] = px;
    record[v_y] = py;
    record[v_color] = colour;
    record[v_dir] = 90 - side * f_random_range(65, 80);
    record[v_vel] = f_random_range(2.5, 3.5) + 0.5 * is_critical;
    record[v_vel_out] = 0;
    record[v_timer_white] = kTextWhiteSteps;
    record[v_delay_white] = kTextWhiteSteps;
    record[v_image_alpha] = 1;
    f_array_push(global[v_text_vfxs], record);
    result = record;
    return false;
  });
  return result;
}

}  // namespace game::damage

// The asset's top level: its functions as global methods, and the list of floating texts (empty:
// nothing in the game moves or draws them yet).
TSL_GLOBAL_SCRIPT(scr_damage) {
  global[v_damage_info] = tsl::Method(tsl_Script_damage_info, nullptr);
  global[v_damage_entity] = tsl::Method(tsl_Script_damage_entity, nullptr);
  global[v_damage_vfx] = tsl::Method(tsl_Script_damage_vfx, nullptr);
  global[v_create_text_vfx] = tsl::Method(tsl_Script_create_text_vfx, nullptr);
  global[v_text_vfxs] = tsl::NewArray();
}
