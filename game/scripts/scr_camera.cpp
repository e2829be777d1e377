// scr_camera: the camera module. Its loader sets the view, interface and sound-range globals
// from the window; update_resolution derives them again from a new window size (an integer scale
// of the 640 x 360 design view) and resizes what depends on them; screen_shake and game_sleep
// queue the holders that the camera and the controller run; inside_camera tests a point against
// the view; adjust_camera puts the camera back on the player after a room change.
//
// All state is global. The shake holders are run by o_camera's Step, the hit-stop holders by the
// controller's Begin Step.

#include "game/Game_Names.h"

namespace game::camera_scripts {

// The design size of the view, in room pixels.
constexpr int32_t kDesignWidth = 640;
constexpr int32_t kDesignHeight = 360;
// Frames after a resize at which the window is centred again.
constexpr int32_t kCentreDelay = 10;
// Room pixels around the view within which a point still counts as on screen.
constexpr int32_t kInsideMargin = 70;
// The camera states adjust_camera moves between.
constexpr int32_t kCentre = 0;
constexpr int32_t kPlayer = 2;
constexpr int32_t kSubmarineTravel = 3;

// The selectable window sizes, in menu order.
Value Resolutions() {
  const int32_t sizes[][2] = {{640, 360},  {1024, 768}, {1280, 720},  {1280, 960}, {1280, 1024},
                              {1366, 768}, {1600, 900}, {1920, 1080}, {2560, 1080}};
  Value list = tsl::NewArray();
  for (const auto& size : sizes) f_array_push(list, tsl::NewArray({size[0], size[1]}));
  return list;
}

// The camera's focus jumps to the player's position.
void FocusOnPlayer(tsl::Holder& p_camera) {
  p_camera[v_x] = par_player[v_x];
  p_camera[v_y] = par_player[v_y];
}

TSL_SCRIPT_IN(game::camera_scripts, camera_scr_load) {
  global[v_camera_resizing] = false;
  global[v_camera_size] = 1;
  global[v_camera_width] = kDesignWidth;
  global[v_camera_height] = kDesignHeight;
  global[v_view_width] = f_window_get_width();
  global[v_view_height] = f_window_get_height();
  global[v_ui_width] = global[v_view_width];
  global[v_ui_height] = global[v_view_height];
  global[v_view_xscale] = 1;
  global[v_view_yscale] = 1;
  global[v_view_scale] = 1;
  global[v_ui_scale] = 1;
  global[v_camera_shake_holders] = tsl::NewArray();
  global[v_resolutions] = Resolutions();
}

// update_resolution(w, h): the view, interface and sound ranges for a window of w x h pixels.
TSL_SCRIPT_IN(game::camera_scripts, update_resolution, w, h) {
  global[v_camera_resizing] = true;
  global[v_view_width] = w;
  global[v_view_height] = h;
  global[v_ui_width] = global[v_view_width];
  global[v_ui_height] = global[v_view_height];
  global[v_view_xscale] = global[v_view_width] / kDesignWidth;
  global[v_view_yscale] = global[v_view_height] / kDesignHeight;
  global[v_view_scale] = f_max(f_min(f_round(global[v_view_xscale]), f_round(global[v_view_yscale])), 1);
  global[v_ui_scale] = global[v_view_scale];
  global[v_camera_width] = f_ceil(w / global[v_view_scale]);
  global[v_camera_height] = f_ceil(h / global[v_view_scale]);
  const Value k = f_max(global[v_camera_width] / kDesignWidth, global[v_camera_height] / kDesignHeight);
  global[v_emitter_range_in] = global[v_emitter_range_base_in] * k;
  global[v_emitter_range_out] = global[v_emitter_range_base_out] * k;
  if (global[v_is_kpgames]) {
    global[v_camera_width] = kDesignWidth;
    global[v_camera_height] = kDesignHeight;
  }
  f_window_set_size(global[v_view_width], global[v_view_height]);
  if (f_surface_exists(global[v_light_surf])) {
    f_surface_free(global[v_light_surf]);
    global[v_light_surf] = -1;
  }
  if (f_surface_exists(global[v_application_surface]))
    f_surface_resize(global[v_application_surface], global[v_view_width], global[v_view_height]);
  if (global[v_pixel_perfect]) {
    f_surface_resize(global[v_application_surface], global[v_camera_width], global[v_camera_height]);
    f_display_set_gui_size(global[v_camera_width], global[v_camera_height]);
    global[v_ui_scale] = 1;
    global[v_ui_width] = global[v_camera_width];
    global[v_ui_height] = global[v_camera_height];
  }
  f_call_later(kCentreDelay, time_source_units_frames, global[v_center_window]);
}

TSL_SCRIPT_IN(game::camera_scripts, center_window) {
  f_window_center();
}

// inside_camera(x, y): the point lies strictly inside the view grown by kInsideMargin.
TSL_SCRIPT_IN(game::camera_scripts, inside_camera, x, y) {
  const Value vx = f_camera_get_view_x(global[v_camera]);
  const Value vy = f_camera_get_view_y(global[v_camera]);
  const Value w = global[v_camera_width] * global[v_camera_size];
  const Value h = global[v_camera_height] * global[v_camera_size];
  return vx - kInsideMargin < x && x < vx + w + kInsideMargin && vy - kInsideMargin < y &&
         y < vy + h + kInsideMargin;
}

// screen_shake(offset, decrease, dir = -1): queues a shake holder; dir -1 shakes in every direction.
TSL_SCRIPT_IN(game::camera_scripts, screen_shake, offset, decrease, dir) {
  if (dir.IsUndefined()) dir = -1;
  f_array_push(global[v_camera_shake_holders],
               tsl::NewStruct({{v_offset, offset}, {v_decrease, decrease}, {v_dir, dir}}));
}

// game_sleep(sleep_frames, delay_sleep): queues a hit-stop holder.
TSL_SCRIPT_IN(game::camera_scripts, game_sleep, sleep_frames, delay_sleep) {
  f_array_push(global[v_sleep_holders],
               tsl::NewStruct({{v_sleep_frames, sleep_frames}, {v_delay_sleep, delay_sleep}}));
}

// The second frame of adjust_camera: the focus jumps to the player once more.
TSL_SCRIPT_IN(game::camera_scripts, anon_40_2_40_tsl_Script_adjust_camera) {
  FocusOnPlayer(self);
}

// The first frame of adjust_camera, run on each camera: out of play the camera centres; after a
// submarine trip it follows the player again from the player's position. A camera still centring
// in play (a game continued from the title enters the island with a new camera, and no cutscene
// takes it) is handed to the player the same way: nothing else would give it one.
TSL_SCRIPT_IN(game::camera_scripts, anon_40_1_40_tsl_Script_adjust_camera) {
  tsl::With(o_camera, [&] {
    const bool is_waiting = self[v_state] == kSubmarineTravel || self[v_state] == kCentre;
    if (!global[v_in_game]) {
      self[v_state] = f_int64(kCentre);
    } else if (f_instance_exists(par_player) && is_waiting) {
      self[v_state] = f_int64(kPlayer);
      FocusOnPlayer(self);
      f_call_later(1, time_source_units_frames,
                   tsl::Method(tsl_Script_anon_40_2_40_tsl_Script_adjust_camera, self));
    }
  });
}

// adjust_camera(): one frame later, puts each camera back on the player (see above).
TSL_SCRIPT_IN(game::camera_scripts, adjust_camera) {
  f_call_later(1, time_source_units_frames,
               tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_adjust_camera, nullptr));
}

}  // namespace game::camera_scripts

// The asset's top level: its functions as global methods, and no hit-stop queued.
TSL_GLOBAL_SCRIPT(scr_camera) {
  global[v_update_resolution] = tsl::Method(tsl_Script_update_resolution, nullptr);
  global[v_adjust_camera] = tsl::Method(tsl_Script_adjust_camera, nullptr);
  global[v_center_window] = tsl::Method(tsl_Script_center_window, nullptr);
  global[v_inside_camera] = tsl::Method(tsl_Script_inside_camera, nullptr);
  global[v_screen_shake] = tsl::Method(tsl_Script_screen_shake, nullptr);
  global[v_game_sleep] = tsl::Method(tsl_Script_game_sleep, nullptr);
  global[v_camera_scr_load] = tsl::Method(tsl_Script_camera_scr_load, nullptr);
  global[v_is_game_on_sleep] = false;
  global[v_sleep_holders] = tsl::NewArray();
}
