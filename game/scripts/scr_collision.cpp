// scr_collision: movement against solids. move_with_collision moves the calling instance by a
// horizontal and then a vertical speed (each rounded to a tenth of a pixel); each axis is carried
// out by step_move_with_collision in steps of at most one pixel, the solids tested before every
// step. Horizontal steps climb a rise of one pixel and follow a drop of one pixel, so actors walk
// up and down slopes of one pixel per step. The collision list is anything place_meeting takes:
// an object, an instance, a tilemap or an array of these; global.all_collisions when none is given.
//
// Both functions write the caller's x and y directly; a blocked step is never taken in part.

#include "game/Game_Names.h"

namespace game::collision {

// A speed rounded to one decimal place (halves to even).
Value RoundToTenth(const Value& p_speed) {
  return f_round(p_speed * 10) / 10;
}

// The step of the last iteration along one axis: the fraction of the distance, or a whole
// pixel when the distance is whole.
Value LastStep(const Value& p_speed) {
  const Value part = f_frac(p_speed);
  if (part == 0 && p_speed != 0) return f_sign(p_speed);
  return part;
}

// step_move_with_collision(h, v, collisions = global.all_collisions): true when a step was blocked.
TSL_SCRIPT_IN(game::collision, step_move_with_collision, h, v, collisions) {
  if (collisions.IsUndefined()) collisions = global[v_all_collisions];
  const Value n = f_ceil(f_max(f_abs(h), f_abs(v)));
  Value sx = 0;
  Value sy = 0;
  for (Value i = n - 1; i >= 0; --i) {
    if (i == 0) {
      sx = LastStep(h);
      sy = LastStep(v);
    } else if (i == n - 1) {
      sx = f_sign(h);
      sy = f_sign(v);
    }
    const bool horizontal_only = sx != 0 && v == 0;
    const Value x = self[v_x];
    const Value y = self[v_y];
    if (!f_place_meeting(x + sx, y + sy, collisions)) {
      // Stepping off what it stands on: it follows the ground one pixel down.
      if (horizontal_only && f_place_meeting(x, y + sy + 1, collisions) &&
          !f_place_meeting(x + sx, y + sy + 1, collisions))
        self[v_y] += 1;
      self[v_x] += sx;
      self[v_y] += sy;
    } else if (horizontal_only && !f_place_meeting(x + sx, y + sy - 1, collisions)) {
      self[v_x] += sx;
      self[v_y] += sy - 1;
    } else {
      return true;
    }
  }
  return false;
}

// move_with_collision(h, v, collisions = global.all_collisions): true when blocked (or already
// inside a solid), false when both axes moved their whole distance.
TSL_SCRIPT_IN(game::collision, move_with_collision, h, v, collisions) {
  if (collisions.IsUndefined()) collisions = global[v_all_collisions];
  if (f_place_meeting(self[v_x], self[v_y], collisions)) return true;
  if (h != 0 && step_move_with_collision(RoundToTenth(h), 0, collisions)) return true;
  if (v != 0) return bool(step_move_with_collision(0, RoundToTenth(v), collisions));
  return false;
}

}  // namespace game::collision

// The asset's top level: its functions as global methods.
TSL_GLOBAL_SCRIPT(scr_collision) {
  global[v_move_with_collision] = tsl::Method(tsl_Script_move_with_collision, nullptr);
  global[v_step_move_with_collision] = tsl::Method(tsl_Script_step_move_with_collision, nullptr);
}
