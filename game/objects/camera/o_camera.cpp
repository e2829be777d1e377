// o_camera: the game camera. It keeps a focus point (its own x and y) that it eases towards what
// its state follows (the room centre, a target, the player, the travelling submarine, any
// submarine), places view 0 around the focus with its offsets (clamped to the room during a dive,
// then the unbounded offsets and the screen shake added), and publishes the view's corner as
// global.cam_x and global.cam_y and its camera as global.camera. The audio listener sits at the
// view's centre.
//
// The view is placed before the focus moves, so the view of a step follows the focus of the
// step before. While the game is paused the view is still placed but nothing else moves.

#include <iterator>

#include "game/Game_Names.h"

namespace game::camera {

// Camera states.
constexpr int32_t kStateCentre = 0;
constexpr int32_t kStateTarget = 1;
constexpr int32_t kStatePlayer = 2;
constexpr int32_t kStateSubmarineTravel = 3;
constexpr int32_t kStateSubmarineFollow = 4;
// Room pixels the view may pass the room's edges by during a dive.
constexpr int32_t kRoomMargin = 32;
// The shake: amplitudes at or below kShakeDead end a holder; totals above 1 pixel are compressed
// by the power kShakeCompression, then scaled by kShakeScale and the player's setting.
constexpr double kShakeDead = 0.01;
constexpr double kShakeCompression = 0.3;
constexpr double kShakeScale = 0.8;
// The player-follow factor blends from kFollowSlow to kFollowFast by lerp_vel.
constexpr double kFollowSlow = 0.02;
constexpr double kFollowFast = 0.14;
// The submarine swing during travel, and the steps the camera stays in travel after a cutscene.
constexpr double kSwingX = 96;
constexpr double kSwingY = 16;
constexpr int32_t kCutsceneHold = 4;

// Each shake holder adds a random displacement along its axis (every direction for -1) and
// decays; spent holders leave the array.
void ProcessShakes() {
  const Value holders = global[v_camera_shake_holders];
  for (int32_t i = 0; i < f_array_length(holders).Int(); ++i) {
    const Value holder = holders[i];
    const Value offset = holder[v_offset];
    const Value dir = holder[v_dir];
    Value sx = 0;
    Value sy = 0;
    if (dir == -1) {
      sx += f_random_range(-offset, offset);
      sy += f_random_range(-offset, offset);
    } else {
      sx += f_random_range(-offset, offset) * f_dcos(dir);
      sy += f_random_range(-offset, offset) * -f_dsin(dir);
    }
    global[v_shake_x] += sx;
    global[v_shake_y] += sy;
    holder[v_offset] = offset * holder[v_decrease];
    if (holder[v_offset] <= kShakeDead) {
      f_array_delete(holders, i, 1);
      --i;
    }
  }
  for (const tsl::Variable* axis : {&v_shake_x, &v_shake_y}) {
    const Value shake = global[*axis];
    if (f_abs(shake) > 1) global[*axis] = f_power(f_abs(shake), kShakeCompression) * f_sign(shake);
    global[*axis] = global[*axis] * kShakeScale * global[v_screenshake_amount];
  }
}

// The view placed around the focus: its size, the free position, the room clamp of a dive, the
// unbounded offsets and the shake.
void PlaceView(tsl::Holder& self) {
  const Value vw = global[v_camera_width] * global[v_camera_size];
  const Value vh = global[v_camera_height] * global[v_camera_size];
  f_camera_set_view_size(global[v_camera], vw, vh);
  global[v_cam_x] = self[v_x] + self[v_xoffset] - vw / 2;
  global[v_cam_y] = self[v_y] + self[v_yoffset] - vh / 2;
  if (global[v_game_mode] == 1) {
    const Value blend = global[v_dbg_camera_can_go_out_of_bounds] ? Value(0) : Value(self[v_lerp_clamp]);
    const Value x = global[v_cam_x];
    const Value y = global[v_cam_y];
    global[v_cam_x] = f_lerp(x, f_clamp(x, -kRoomMargin, global[v_room_width] - vw + kRoomMargin), blend);
    global[v_cam_y] = f_lerp(y, f_clamp(y, -kRoomMargin, global[v_room_height] - vh + kRoomMargin), blend);
  }
  global[v_cam_x] += self[v_unbounded_xoffset] + global[v_shake_x];
  global[v_cam_y] += self[v_unbounded_yoffset] + global[v_shake_y];
  f_camera_set_view_pos(global[v_camera], global[v_cam_x], global[v_cam_y]);
  // The listener hears from the view's unzoomed centre.
  f_audio_listener_position(global[v_cam_x] + global[v_camera_width] / 2,
                            global[v_cam_y] + global[v_camera_height] / 2, 0);
}

// The position of the last instance the target names; false when it names none. (self is the
// function's self, which the visit moves.)
bool LastPosition(tsl::Holder& self, const Value& p_target, Value& out_x, Value& out_y) {
  bool found = false;
  tsl::With(p_target, [&] {
    out_x = self[v_x];
    out_y = self[v_y];
    found = true;
  });
  return found;
}

// The focus eases towards (tx, ty) at the follow factor vel.
void EaseFocus(tsl::Holder& self, const Value& p_tx, const Value& p_ty) {
  self[v_x] = f_lerp(self[v_x], p_tx, self[v_vel]);
  self[v_y] = f_lerp(self[v_y], p_ty, self[v_vel]);
}

// The zoom back to 1 and the offsets towards 0, at the given rate.
void EaseBack(tsl::Holder& self, const Value& p_offset_rate) {
  global[v_camera_size] = f_lerp(global[v_camera_size], 1, 0.12);
  self[v_xoffset] = f_lerp(self[v_xoffset], 0, p_offset_rate);
  self[v_yoffset] = f_lerp(self[v_yoffset], 0, p_offset_rate);
}

void StateCentre(tsl::Holder& self) {
  self[v_target] = noone;
  self[v_vel] = 1;
  global[v_camera_size] = 1;
  self[v_xoffset] = 0;
  self[v_yoffset] = 0;
  self[v_x] = global[v_room_width] / 2;
  self[v_y] = global[v_room_height] / 2;
}

void StateTarget(tsl::Holder& self) {
  global[v_camera_size] = 1;
  Value tx, ty;
  if (f_instance_exists(self[v_target]) && LastPosition(self, self[v_target], tx, ty))
    EaseFocus(self, tx, ty);
}

// The player, with its aim and look-ahead offsets weighted by lerp_offset (the weight before this
// step's easing), or the station that holds the camera; then the offset zones' pushes.
void StatePlayer(tsl::Holder& self) {
  self[v_target] = par_player;
  global[v_camera_size] = f_lerp(global[v_camera_size], 1, 0.12);
  self[v_xoffset] = 0;
  self[v_yoffset] = global[v_room_camera_yoffset];
  const Value w = self[v_lerp_offset];
  self[v_lerp_offset] = f_lerp(self[v_lerp_offset], 1, 0.1);
  self[v_lerp_clamp] = f_lerp(self[v_lerp_clamp], 1, 0.01);
  if (self[v_delay_submarine_offset]-- <= 0) {
    self[v_submarine_xoffset] = f_lerp(self[v_submarine_xoffset], 0, 0.1);
    self[v_submarine_yoffset] = f_lerp(self[v_submarine_yoffset], 0, 0.1);
  }
  if (f_instance_exists(par_player)) {
    Value tx, ty, lx, ly;
    bool alternative = false;
    tsl::With(par_player, [&] {
      const Value focus = self[v_alternative_camera_focus];
      alternative = bool(focus);
      tx = alternative ? Value(focus[v_x]) : Value(self[v_x]);
      ty = alternative ? Value(focus[v_y]) : Value(self[v_y]);
      tx += self[v_aim_xoffset] * w;
      ty += self[v_aim_yoffset] * w;
      lx = self[v_look_ahead_offseth] * self[v_look_ahead_amount];
      ly = self[v_look_ahead_offsetv] * self[v_look_ahead_amount];
    });
    self[v_lerp_vel] = alternative ? f_lerp(self[v_lerp_vel], 0.6, 0.1) : f_lerp(self[v_lerp_vel], 1, 0.01);
    self[v_vel] = f_lerp(kFollowSlow, kFollowFast, self[v_lerp_vel]);
    EaseFocus(self, tx, ty);
    self[v_xoffset] += lx * w;
    self[v_yoffset] += ly * w;
  }
  const tsl::Holder camera(self.Get());
  tsl::With(o_camera_offset, [&] {
    camera[v_unbounded_xoffset] += self[v_current_xoffset];
    camera[v_unbounded_yoffset] += self[v_current_yoffset];
  });
}

// The travelling submarine (or the leaving one) with its camera offsets, the view swung out while
// it travels; back to the player once the player has left its cutscene state for a few steps.
void StateSubmarineTravel(tsl::Holder& self) {
  self[v_target] = o_submarine_travel;
  self[v_lerp_clamp] = 0;
  if (!f_instance_exists(self[v_target])) self[v_target] = o_submarine_leave;
  self[v_vel] = kFollowFast;
  EaseBack(self, 0.2);
  if (global[v_is_simulating] || f_instance_exists(o_submarine_travel)) {
    self[v_delay_submarine_offset] = 0;
    self[v_submarine_xoffset] = f_lerp(self[v_submarine_xoffset], kSwingX, 0.08);
    self[v_submarine_yoffset] = f_lerp(self[v_submarine_yoffset], kSwingY, 0.08);
  } else if (self[v_delay_submarine_offset]-- <= 0) {
    self[v_submarine_xoffset] = f_lerp(self[v_submarine_xoffset], 0, 0.06);
    self[v_submarine_yoffset] = f_lerp(self[v_submarine_yoffset], 0, 0.06);
  }
  self[v_lerp_offset] = 0;
  self[v_lerp_vel] = 0;
  const Value target = self[v_target];
  if (f_instance_exists(target))
    EaseFocus(self, target[v_x] + target[v_camera_xoffset], target[v_y] + target[v_camera_yoffset]);
  if (par_player[v_state] == "cutscene"_s) self[v_delay_lerp_offset] = kCutsceneHold;
  if (self[v_delay_lerp_offset] > 0)
    self[v_delay_lerp_offset] -= 1;
  else
    self[v_state] = f_int64(kStatePlayer);
}

// Any submarine, without offsets.
void StateSubmarineFollow(tsl::Holder& self) {
  self[v_target] = par_submarine;
  self[v_vel] = f_lerp(self[v_vel], kFollowFast, 0.05);
  self[v_lerp_offset] = 1;
  self[v_lerp_vel] = 1;
  EaseBack(self, 0.2);
  Value tx, ty;
  if (LastPosition(self, par_submarine, tx, ty)) EaseFocus(self, tx, ty);
}

// The debug free camera: the arrow keys steer the focus, which speeds up and coasts to a stop.
void FreeCamera(tsl::Holder& self) {
  const Value h = f_keyboard_check(vk_right) - f_keyboard_check(vk_left);
  const Value v = f_keyboard_check(vk_down) - f_keyboard_check(vk_up);
  if (h != 0 || v != 0) {
    self[v_camera_free_speed_dir] = f_point_direction(0, 0, h, v);
    self[v_camera_free_speed] = f_lerp(self[v_camera_free_speed], global[v_dbg_camera_free_speed], 0.2);
  } else {
    self[v_camera_free_speed] = f_lerp(self[v_camera_free_speed], 0, 0.08);
  }
  self[v_x] += f_dcos(self[v_camera_free_speed_dir]) * self[v_camera_free_speed];
  self[v_y] += -f_dsin(self[v_camera_free_speed_dir]) * self[v_camera_free_speed];
}

// The state machine, by state.
constexpr void (*kStates[])(tsl::Holder&) = {StateCentre, StateTarget, StatePlayer, StateSubmarineTravel,
                                             StateSubmarineFollow};
static_assert(std::size(kStates) == kStateSubmarineFollow + 1, "one handler per camera state");

TSL_EVENT_IN(game::camera, o_camera, Create, 0) {
  self[v_state] = f_int64(kStateCentre);
  global[v_parallax_camera_yoffset] = 0;
  self[v_lerp_clamp] = 1;
  self[v_lerp_offset] = 1;
  self[v_lerp_vel] = 1;
  self[v_delay_lerp_offset] = 0;
  self[v_camera_free_speed] = 0;
  self[v_camera_free_speed_dir] = 0;
  self[v_target] = noone;
  self[v_vel] = 0.2;
  for (const tsl::Variable* offset : {&v_xoffset, &v_yoffset, &v_unbounded_xoffset, &v_unbounded_yoffset,
                                      &v_submarine_xoffset, &v_submarine_yoffset, &v_delay_submarine_offset})
    self[*offset] = 0;
  global[v_camera] = global[v_view_camera][0];
  global[v_cam_x] = self[v_x];
  global[v_cam_y] = self[v_y];
  global[v_shake_x] = 0;
  global[v_shake_y] = 0;
  self[v_x] = global[v_room_width] / 2;
  self[v_y] = global[v_room_height] / 2;
  // The room seen from above: the listener looks up the screen with its up out of it, and sound
  // fades linearly between each emitter's reference and maximum distances.
  f_audio_listener_orientation(0, -1, 0, 0, 0, -1);
  f_audio_falloff_set_model(audio_falloff_linear_distance_clamped);
}

TSL_EVENT_IN(game::camera, o_camera, Step, 0) {
  if (global[v_pause] == 0 || global[v_skill_tree_ui]) ProcessShakes();
  PlaceView(self);
  if (global[v_pause]) return;
  self[v_unbounded_xoffset] = self[v_submarine_xoffset];
  self[v_unbounded_yoffset] = self[v_submarine_yoffset];
  if (global[v_dbg_camera_free]) {
    FreeCamera(self);
  } else {
    const int32_t state = self[v_state].Get().Int();
    if (self[v_state] == state && state >= kStateCentre && state <= kStateSubmarineFollow)
      kStates[state](self);
  }
  if (!global[v_skill_tree_ui]) {
    global[v_shake_x] = 0;
    global[v_shake_y] = 0;
  }
}

}  // namespace game::camera
