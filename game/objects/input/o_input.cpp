// o_input: the input manager, one persistent instance that serves player 0. Game objects read
// their input from its variables, which its Begin Step refreshes every frame.
//
// Create gives the instance its identity and every variable its starting value. The glyph sets,
// the pad list, the cursor, the default action maps and the saved bindings arrive with the
// sprites and input scripts they need; until then the player's maps stay empty.

#include "game/Game_Names.h"

void tsl_Object_o_input_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_input_Create_0);
  self[v_input_id] = 0;
  self[v_depth] = -15100;
  TSL_LINE(2);
  self[v_just_switched_input_mode] = false;
  self[v_invisible_frames] = 0;
  self[v_gamepad_deadzone] = 0.25;
  self[v_is_swapping_inputs] = false;
  self[v_move_force] = 1;
  self[v_aim_force] = 1;
  self[v_is_moving_horizontal] = false;
  self[v_is_moving_any] = false;
  self[v_move_ui] = false;
  self[v_dir_move] = 0;
  self[v_dir_move_ui] = 0;
  self[v_aim_dir] = 0;
  self[v_skill_offset_dir] = 0;
  self[v_dir_move_pressed] = false;
  self[v_dir_move_released] = false;
  self[v_was_dir_move_presssing] = false;
  self[v_open_skilltree] = false;
  self[v_aim_offset] = 0;
  self[v_is_aiming] = false;
  TSL_LINE(3);
  self[v_keyboard_and_mouse_map] = tsl::NewStruct();
  self[v_gamepad_map] = tsl::NewStruct();
  TSL_LINE(4);
  self[v_mouse] = false;
  self[v_mouse_pressed] = false;
  self[v_mouse_released] = false;
  self[v_enter] = false;
  self[v_enter_pressed] = false;
  self[v_enter_released] = false;
  self[v_scroll_up] = false;
  self[v_scroll_down] = false;
  self[v_hide_ui] = false;
  self[v_zoom_in] = false;
  self[v_zoom_out] = false;
  self[v_scroll_up_pressed] = false;
  self[v_scroll_down_pressed] = false;
  self[v_back] = false;
  self[v_ui_back] = false;
  self[v_unpause] = false;
  self[v_pause] = false;
  self[v_up_menu] = false;
  self[v_left_menu] = false;
  self[v_down_menu] = false;
  self[v_right_menu] = false;
  self[v_up_menu_pressed] = false;
  self[v_left_menu_pressed] = false;
  self[v_down_menu_pressed] = false;
  self[v_right_menu_pressed] = false;
  self[v_up] = false;
  self[v_down] = false;
  self[v_left] = false;
  self[v_right] = false;
  self[v_crouch] = false;
  self[v_stats] = false;
  self[v_interact] = false;
  self[v_interact_hold] = false;
  self[v_mouse_selecting] = true;
  self[v_jl_horizontal] = false;
  self[v_jl_vertical] = false;
  self[v_jr_horizontal] = false;
  self[v_jr_vertical] = false;
  self[v_jl_up] = false;
  self[v_jl_down] = false;
  self[v_jl_left] = false;
  self[v_jl_right] = false;
  self[v_jl_up_pressed] = false;
  self[v_jl_down_pressed] = false;
  self[v_jl_left_pressed] = false;
  self[v_jl_right_pressed] = false;
  self[v_jr_up] = false;
  self[v_jr_down] = false;
  self[v_jr_left] = false;
  self[v_jr_right] = false;
  self[v_jr_up_pressed] = false;
  self[v_jr_down_pressed] = false;
  self[v_jr_left_pressed] = false;
  self[v_jr_right_pressed] = false;
}
