// par_plant: the plants and corals that sway. The drawing, not the sprite, moves: the top corners
// of the sprite's quad are skewed sideways by a slow cosine of the plant's own clock (time sway)
// and by a spring (contact bend), and the quad turns about the origin with the bend. A moving
// entity that overlaps the plant starts or boosts one bend, with a rustle, and disarms the plant
// until a step in which nothing overlaps it. The bend is a damped oscillation: the force closes
// on a target that, each time the force has reached 90 % of it, changes side and shrinks to 70 %,
// until it is 0.1 or less and the plant rests.
//
// The quad's edges and the sway's size are taken once, at Create, from the sprite and scales the
// instance has then. The children only switch the two kinds of motion on or off.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::plant {

// The spring's ease, the share of the target that reverses it, the target's shrink at each
// reversal, and the size at or below which the bend stops.
constexpr double kSpringEase = 0.22;
constexpr double kReversalShare = 0.9;
constexpr double kReversalShrink = -0.7;
constexpr double kRestSize = 0.1;
constexpr double kTolerance = 0.00001;
// A contact's bend target, the ease of a boost, and the nudge that picks a side for an entity
// moving only vertically.
constexpr double kSwingPower = 5;
constexpr double kBoostEase = 0.2;
constexpr double kSideNudge = 0.01;
// The rustle: priority, pitch variation, and the volume for an NPC.
constexpr int32_t kRustlePriority = 2;
constexpr double kRustlePitchVariation = 0.085;
constexpr double kNpcVolume = 0.4;
constexpr int32_t kNpcType = 3;
// The clock's speed range, the bend's share of the skew and its turn in degrees per unit.
constexpr double kClockSlow = 0.9, kClockFast = 1.1;
constexpr double kSkewPerForce = 0.6;
constexpr double kTurnPerForce = -2;

// A child's Create: the parent's, then which of the two motions it has.
void Plant(tsl::Holder& self, bool p_by_contact, bool p_by_time) {
  f_event_inherited();
  self[v_can_swing_by_contact] = p_by_contact;
  self[v_can_swing_by_time] = p_by_time;
}

// A moving entity's contact: the bend boosted (keeping its side) or started on the entity's side,
// and the rustle at the plant.
void Contact(tsl::Holder& self, const Value& p_entity) {
  if (self[v_swing_held_power] != 0) {
    self[v_swing_force] =
        f_lerp(f_abs(self[v_swing_force]), self[v_swing_power], kBoostEase) * f_sign(self[v_swing_force]);
    self[v_swing_held_power] = -self[v_swing_power];
  } else {
    self[v_swing_held_power] =
        self[v_swing_power] * f_sign(p_entity[v_velh] + f_choose(-kSideNudge, kSideNudge));
  }
  const Value volume = p_entity[v_type] == kNpcType ? kNpcVolume : 1;
  play_sound_at(self[v_x], self[v_y],
                f_choose(snd_plant_rustle_01, snd_plant_rustle_02, snd_plant_rustle_03, snd_plant_rustle_04),
                kRustlePriority, undefined, kRustlePitchVariation, undefined, volume);
  self[v_will_swing] = false;
}

TSL_EVENT_IN(game::plant, par_plant, Create, 0) {
  f_event_inherited();
  self[v_can_swing_by_contact] = true;
  self[v_can_swing_by_time] = true;
  self[v_will_swing] = true;
  self[v_swing_force] = 0;
  self[v_swing_power] = kSwingPower;
  self[v_swing_held_power] = 0;
  self[v_time_offset] = f_random(360);
  self[v_time_factor] = f_random_range(kClockSlow, kClockFast);
  self[v_width] =
      f_sprite_get_bbox_right(self[v_sprite_index]) + 1 - f_sprite_get_bbox_left(self[v_sprite_index]);
  self[v_height] = self[v_sprite_height];
  self[v_offset_base] = f_max(f_floor(self[v_width] / 3 - self[v_height] / 3), f_floor(self[v_width] / 6));
  self[v_bboxleft] = -self[v_sprite_xoffset];
  self[v_bboxright] = -self[v_sprite_xoffset] + self[v_sprite_width];
  self[v_bboxtop] = -self[v_sprite_yoffset];
  self[v_bboxbottom] = -self[v_sprite_yoffset] + self[v_sprite_height];
}

// Step: the clock, the spring and its reversals, then a moving contact.
TSL_EVENT_IN(game::plant, par_plant, Step, 0) {
  if (global[v_pause] || global[v_skill_tree_ui]) return;
  self[v_time_offset] += self[v_time_factor];
  if (!self[v_can_swing_by_contact]) return;
  self[v_swing_force] = f_lerp(self[v_swing_force], self[v_swing_held_power], kSpringEase);
  if (f_abs(self[v_swing_force]) - kReversalShare * f_abs(self[v_swing_held_power]) >= -kTolerance) {
    self[v_swing_held_power] *= kReversalShrink;
    if (f_abs(self[v_swing_held_power]) <= kRestSize + kTolerance) {
      self[v_swing_force] = 0;
      self[v_swing_held_power] = 0;
    }
  }
  const Value entity = f_instance_place(self[v_x], self[v_y], par_entity);
  const bool found = entity != noone;
  if (self[v_will_swing] && found && (entity[v_velh] != 0 || entity[v_velv] != 0)) Contact(self, entity);
  if (!found) self[v_will_swing] = true;
}

// Draw: the quad skewed at its top and turned about the origin, in place of the plain drawing.
TSL_EVENT_IN(game::plant, par_plant, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  const Value skew = f_dcos(self[v_time_offset]) * self[v_can_swing_by_time] * self[v_offset_base] +
                     self[v_swing_force] * kSkewPerForce;
  const Value saved = f_matrix_get(kMatrixWorld);
  f_matrix_set(kMatrixWorld,
               f_matrix_build(self[v_x], self[v_y], 0, 0, 0,
                              self[v_image_angle] + kTurnPerForce * self[v_swing_force], 1, 1, 1));
  f_draw_sprite_pos(self[v_sprite_index], self[v_image_index], self[v_bboxleft] + skew, self[v_bboxtop],
                    self[v_bboxright] + skew, self[v_bboxtop], self[v_bboxright], self[v_bboxbottom],
                    self[v_bboxleft], self[v_bboxbottom], self[v_image_alpha]);
  f_matrix_set(kMatrixWorld, saved);
}

// The plant families and the corals and grasses: contact, time.
TSL_EVENT_IN(game::plant, par_grass, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, par_kelp, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, par_bush, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, par_flower, Create, 0) {
  Plant(self, false, true);
}
TSL_EVENT_IN(game::plant, par_mushroom, Create, 0) {
  Plant(self, false, true);
}
TSL_EVENT_IN(game::plant, o_coral_01, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_02, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_coral_03, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_coral_04, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_05, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_06, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_07, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_08, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_09, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_coral_10, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_coral_11, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_coral_12, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_coral_13, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_coral_14, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_coral_15, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_16, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_17, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_coral_18, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_grass_01, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_grass_02, Create, 0) {
  Plant(self, true, false);
}
TSL_EVENT_IN(game::plant, o_grass_03, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_grass_06, Create, 0) {
  Plant(self, true, true);
}
TSL_EVENT_IN(game::plant, o_grass_07, Create, 0) {
  Plant(self, true, true);
}

}  // namespace game::plant
