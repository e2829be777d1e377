// o_camera_offset: a camera offset zone. Every unpaused step it measures how far the player has
// come through it (by x across its sprite for the ramp kinds, or whether the player touches it)
// and eases its current offsets towards its full offsets scaled by that progress; the camera adds
// the current offsets of every zone while it follows the player. A room sets a zone's placement
// variables in the instance's pre-create code.

#include "game/Game_Names.h"

namespace game::camera_offset {

// How progress is measured (xorientation_progress).
constexpr int32_t kRisingRight = -1;  // 0 at the left edge to 1 at the right edge
constexpr int32_t kTouch = 0;         // 1 while the player touches the zone
constexpr int32_t kFallingRight = 1;  // 1 at the left edge to 0 at the right edge

// The placement variables and their defaults, the same as a camera area's.
TSL_EVENT_IN(game::camera_offset, o_camera_offset, PreCreate, 0) {
  tsl_Object_o_camera_area_PreCreate_0(self.Get(), other.Get());
}

TSL_EVENT_IN(game::camera_offset, o_camera_offset, Create, 0) {
  self[v_current_xoffset] = 0;
  self[v_current_yoffset] = 0;
}

TSL_EVENT_IN(game::camera_offset, o_camera_offset, Step, 0) {
  if (global[v_pause]) return;
  Value progress = 0;
  const Value orientation = self[v_xorientation_progress];
  if (orientation == kRisingRight)
    progress = f_clamp((par_player[v_x] - self[v_x]) / self[v_sprite_width], 0, 1);
  if (orientation == kTouch) progress = f_place_meeting(self[v_x], self[v_y], par_player) ? 1 : 0;
  if (orientation == kFallingRight)
    progress = f_clamp((self[v_x] + self[v_sprite_width] - par_player[v_x]) / self[v_sprite_width], 0, 1);
  const Value a = f_lerp(self[v_lerp_progress_min], self[v_lerp_progress_max],
                         f_max(progress, orientation == kTouch ? 1 : 0));
  self[v_current_xoffset] = f_lerp(self[v_current_xoffset], self[v_xoffset] * progress, a);
  self[v_current_yoffset] = f_lerp(self[v_current_yoffset], self[v_yoffset] * progress, a);
}

}  // namespace game::camera_offset
