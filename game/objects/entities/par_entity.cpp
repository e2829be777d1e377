// par_entity: the body every living thing of the game world shares (the player, the island
// characters, and through par_ocean_entity every jellyfish, block and friendly bubble).
//
// It keeps the facing (`sidex`, `sidey`) apart from the drawn scale, relaxes squashes, swings the
// spring squash back to 1, moves knockback against the entity's collision set (a jellyfish through
// it), draws a white flash over the entity, and ends a life: an entity of kind 1 and above whose
// `life` runs out goes to "collect" and calls its `when_collect` once; the player (kind 0, or any
// kind that is not a number of 1 and above), whose life is its `oxygen`, goes to "dead" and calls
// `when_die` once, unless it is leaving the dive. `invulnerable` lasts less than one of the
// entity's steps: the Step clears it. Children supply `type`, `life` or `oxygen`, the callbacks
// and `self_draw`; a missing one is a script error when it is read.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::entity {

// Entity kinds that the parent tells apart.
constexpr int32_t kTypeFirstWithLife = 1;
constexpr int32_t kTypeJellyfish = 2;
// A jellyfish takes this share of every knockback while do_decrease_knockback holds.
constexpr double kJellyfishKnockShare = 0.65;
// The push loss the Step passes to knock_move, and the summed speed below which knockback stops.
constexpr double kPushLoss = 0.06;
constexpr double kKnockRest = 0.01;
// Squash recovery per step, and the spring's pull and damping.
constexpr double kSquishRelax = 0.2;
constexpr double kSpringPull = 0.5;
constexpr double kSpringLerp = 0.15;
// The hit flash: its length in steps and the fog that whitens every pixel.
constexpr int32_t kTimerWhite = 12;
constexpr double kKnockDecrease = 0.02;

// Whether the entity's kind has a life (kind 1 and above, as a number).
bool HasLife(const Value& p_type) {
  return f_is_numeric(p_type) && p_type >= kTypeFirstWithLife;
}

// A spring value's speed eased toward half its distance from rest, then the value moved by it.
void SwingSpring(tsl::Holder& self, const tsl::Variable& p_scale, const tsl::Variable& p_speed) {
  self[p_speed] = f_lerp(self[p_speed], (1 - self[p_scale]) * kSpringPull, kSpringLerp);
  self[p_scale] += self[p_speed];
}

// One step of knockback, faded by knock_decrease; a jellyfish is knocked through walls.
void StepKnockback(tsl::Holder& self) {
  if (self[v_knockvelh] == 0 && self[v_knockvelv] == 0) return;
  self[v_knock_move](self[v_knockvelh], self[v_knockvelv], kPushLoss, self[v_type] == kTypeJellyfish);
  if (f_abs(self[v_knockvelh]) + f_abs(self[v_knockvelv]) <= kKnockRest) {
    self[v_knockvelh] = 0;
    self[v_knockvelv] = 0;
  }
  self[v_knockvelh] = f_lerp(self[v_knockvelh], 0, self[v_knock_decrease]);
  self[v_knockvelv] = f_lerp(self[v_knockvelv], 0, self[v_knock_decrease]);
  if (self[v_knockvelh] == 0 && self[v_knockvelv] == 0) {
    self[v_knockvelh] = 0;
    self[v_knockvelv] = 0;
  }
}

// The end of a life: "collect" with when_collect for kinds with a life, "dead" with when_die for
// the player (not while leaving); each fires once, as the state then stays.
void EndLife(tsl::Holder& self) {
  const Value state = self[v_state];
  if (HasLife(self[v_type])) {
    if (self[v_life] <= 0 && state != "collect"_s && state != "collected"_s) {
      self[v_state] = "collect"_s;
      self[v_when_collect]();
    }
  } else if (self[v_oxygen] <= 0 && state != "dead"_s && state != "leave"_s) {
    self[v_state] = "dead"_s;
    self[v_when_die]();
  }
}

// regular_squish(xscale, yscale = xscale): the drawn scale squashed, the facing kept.
TSL_SCRIPT_IN(game::entity, anon_40_1_40_tsl_Object_par_entity_Create_0, xscale, yscale) {
  if (yscale.IsUndefined()) yscale = xscale;
  self[v_imagexscale] = xscale * f_sign(self[v_imagexscale]);
  self[v_imageyscale] = yscale;
}

// spring_squish(xscale, yscale = xscale): the spring set off; the Step swings it back to 1.
TSL_SCRIPT_IN(game::entity, anon_40_2_40_tsl_Object_par_entity_Create_0, xscale, yscale) {
  if (yscale.IsUndefined()) yscale = xscale;
  self[v_springxscale] = xscale;
  self[v_springyscale] = yscale;
}

// knock_move(h, v, push_loss, ignore_collision = false, push_others = false): one step of
// knockback. A pushing entity passes what is left after the push loss to every instance of its
// own object that it would touch one pixel further on; those move but push nobody.
TSL_SCRIPT_IN(game::entity, anon_40_3_40_tsl_Object_par_entity_Create_0, h, v, push_loss, ignore_collision,
              push_others) {
  if (self[v_do_decrease_knockback] && self[v_type] == kTypeJellyfish) {
    h *= kJellyfishKnockShare;
    v *= kJellyfishKnockShare;
  }
  if (ignore_collision) {
    self[v_x] += h;
    self[v_y] += v;
    return;
  }
  move_with_collision(h, v, self[v_collisions]);
  if (!push_others) return;
  const Value touched = f_ds_list_create();
  const int32_t count = f_instance_place_list(self[v_x] + f_sign(h), self[v_y] + f_sign(v),
                                              self[v_object_index], touched, false)
                            .Int();
  for (int32_t i = 0; i < count; ++i)
    f_ds_list_find_value(touched, i)[v_knock_move](h * (1 - push_loss), v * (1 - push_loss), push_loss);
  f_ds_list_destroy(touched);
}

TSL_EVENT_IN(game::entity, par_entity, Create, 0) {
  self[v_state] = ""_s;
  self[v_do_draw_self] = true;
  self[v_collisions] = global[v_all_collisions];
  self[v_imagespeed] = self[v_image_speed];
  self[v_imageangle] = self[v_image_angle];
  self[v_image_angle] = 0;
  self[v_imagexscale] = self[v_image_xscale];
  self[v_imageyscale] = self[v_image_yscale];
  self[v_bbox_width] = self[v_bbox_right] - self[v_bbox_left] + 1;
  self[v_bbox_height] = self[v_bbox_bottom] - self[v_bbox_top] + 1;
  self[v_invulnerable] = false;
  self[v_velh] = 0;
  self[v_velv] = 0;
  self[v_knockback_resistance] = 0;
  self[v_knockvelh] = 0;
  self[v_knockvelv] = 0;
  self[v_knock_decrease] = kKnockDecrease;
  self[v_delay_white] = 0;
  self[v_timer_white] = kTimerWhite;
  self[v_springxscale] = 1;
  self[v_springyscale] = 1;
  self[v_springxscale_spd] = 0;
  self[v_springyscale_spd] = 0;
  self[v_sidex] = f_sign(self[v_imagexscale]);
  self[v_sidey] = f_sign(self[v_imageyscale]);
  self[v_projectile_life_damage] = 1;
  self[v_health_bar_lerp] = 0;
  self[v_white_health_bar] = 1;
  self[v_last_white_health_bar] = 1;
  self[v_life_health_bar] = 1;
  self[v_do_decrease_knockback] = true;
  self[v_regular_squish] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_entity_Create_0, self);
  self[v_spring_squish] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_entity_Create_0, self);
  self[v_knock_move] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_entity_Create_0, self);
}

// Step: knockback, the end of the step's invulnerability, the end of a life, then the squash and
// the springs easing back.
TSL_EVENT_IN(game::entity, par_entity, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  f_event_inherited();
  StepKnockback(self);
  self[v_invulnerable] = false;
  EndLife(self);
  self[v_imagexscale] = f_lerp(self[v_imagexscale], f_sign(self[v_imagexscale]), kSquishRelax);
  self[v_imageyscale] = f_lerp(self[v_imageyscale], f_sign(self[v_imageyscale]), kSquishRelax);
  SwingSpring(self, v_springxscale, v_springxscale_spd);
  SwingSpring(self, v_springyscale, v_springyscale_spd);
}

// End Step: the drawn scale takes the facing's sign, whatever the squash did to it.
TSL_EVENT_IN(game::entity, par_entity, Step, 2) {
  if (global[v_pause]) return;
  self[v_imagexscale] = f_abs(self[v_imagexscale]) * self[v_sidex];
  self[v_imageyscale] = f_abs(self[v_imageyscale]) * self[v_sidey];
}

// Draw: the entity, then (but for a jellyfish) the white flash over it; the flash counts down on
// every unpaused drawn frame.
TSL_EVENT_IN(game::entity, par_entity, Draw, 0) {
  const bool paused = bool(global[v_pause]);
  const Value flashing = global[v_flashing_effects_amount];
  if (!self[v_do_draw_self]) return;
  self[v_self_draw]();
  if (self[v_delay_white] <= 0) return;
  if (self[v_type] != kTypeJellyfish) {
    const Value opacity = self[v_delay_white] / self[v_timer_white] * flashing;
    f_gpu_set_fog(true, kWhite, 0, 1);
    self[v_self_draw](opacity * self[v_image_alpha]);
    f_gpu_set_fog(false, kWhite, 0, 1);
  }
  if (!paused) self[v_delay_white] -= 1;
}

}  // namespace game::entity
