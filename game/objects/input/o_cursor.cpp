// o_cursor: the game's own mouse cursor on the GUI layer, one persistent instance made by the
// input manager. It follows the mouse every step; it fades in while the keyboard and mouse are
// in use and the mouse points, and fades out when the pad takes over, keys navigate, a cutscene
// plays, the debug switch hides it, or (away from menus and play) the mouse rests for 60 steps.
// It is never drawn on mobile platforms, in the start-up room, or on or past the GUI layer's top
// or left edge.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::cursor {

// Steps an idle cursor stays before it fades out.
constexpr int32_t kIdleSteps = 60;
// GUI pixels (horizontal plus vertical) a step must move to count as movement.
constexpr double kMoveThreshold = 5;
constexpr double kFadeIn = 0.22;
constexpr double kFadeOut = 0.12;
// The opacity at or below which nothing is drawn.
constexpr double kVisibleAlpha = 0.01;
// Where the cursor stands before the first mouse position is read.
constexpr int32_t kOffScreen = -500;

TSL_EVENT_IN(game::cursor, o_cursor, Create, 0) {
  self[v_xgui] = kOffScreen;
  self[v_ygui] = kOffScreen;
  self[v_old_x] = self[v_xgui];
  self[v_old_y] = self[v_ygui];
  self[v_has_moved] = false;
  self[v_delay_alpha] = kIdleSteps;
  self[v_image_alpha] = self[v_available] ? 1 : 0;
  self[v_invisible_frames] = 0;
}

TSL_EVENT_IN(game::cursor, o_cursor, Step, 0) {
  self[v_xgui] = f_device_mouse_x_to_gui(0);
  self[v_ygui] = f_device_mouse_y_to_gui(0);
  self[v_has_moved] =
      f_abs(self[v_old_x] - self[v_xgui]) + f_abs(self[v_old_y] - self[v_ygui]) > kMoveThreshold;
  const Value input = self[v_input];
  self[v_available] = input[v_state] == 0 && input[v_mouse_selecting] && !global[v_is_on_final_cutscene] &&
                      !global[v_in_cutscene];
  if (self[v_available]) {
    if (f_instance_exists(par_menu_element) || global[v_in_game] || self[v_has_moved])
      self[v_delay_alpha] = kIdleSteps;
    else
      self[v_delay_alpha] -= 1;
  } else {
    self[v_delay_alpha] = 0;
  }
  if (self[v_delay_alpha] <= 0 || global[v_dbg_hide_cursor])
    self[v_image_alpha] = f_lerp(self[v_image_alpha], 0, kFadeOut);
  else
    self[v_image_alpha] = f_lerp(self[v_image_alpha], 1, kFadeIn);
  self[v_old_x] = self[v_xgui];
  self[v_old_y] = self[v_ygui];
}

// Draw GUI End: the cursor over everything else.
TSL_EVENT_IN(game::cursor, o_cursor, Draw, 75) {
  if (self[v_invisible_frames] > 0) {
    self[v_invisible_frames] -= 1;
    return;
  }
  if (global[v_room] != rm_logo && self[v_image_alpha] > kVisibleAlpha && !global[v_is_platform_mobile] &&
      self[v_xgui] > 0 && self[v_ygui] > 0)
    f_draw_sprite_ext(s_cursor, self[v_image_index], self[v_xgui], self[v_ygui], global[v_ui_scale],
                      global[v_ui_scale], self[v_image_angle], kWhite, self[v_image_alpha]);
}

}  // namespace game::cursor
