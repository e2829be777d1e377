// o_input: the input manager, one persistent instance that serves player 0. Game objects read
// their input from its variables, which its Begin Step refreshes every frame from the device
// family in use (state 0 keyboard and mouse, 1 gamepad).
//
// Create gives the instance its identity and every variable its starting value, the glyph sets,
// the pad list, the default action maps (global.map_inputs) and the player's own maps, which
// hold the defaults until the saved bindings arrive (scr_inputs).

#include "game/Game_Names.h"

namespace {

// An input_action {name, input}: the action and its default record.
Value Action(const Value& p_name, const Value& p_family, const Value& p_input) {
  return tsl::NewStruct({{v_name, p_name}, {v_input, input_get_input(p_family, p_input)}});
}

// An input_glyph_set of seven sprites.
Value GlyphSet(int p_enter, int p_back, int p_pad, int p_upgrade, int p_zoom, int p_move, int p_hide_ui) {
  return tsl::NewStruct({{v_enter, p_enter},
                         {v_back, p_back},
                         {v_pad, p_pad},
                         {v_upgrade, p_upgrade},
                         {v_zoom, p_zoom},
                         {v_move, p_move},
                         {v_hide_ui, p_hide_ui}});
}

// The flags of the keyboard-and-mouse state, refreshed from the keys, the mouse and the player's
// keyboard-and-mouse map.
void KeyboardAndMouseState(tsl::Holder& self) {
  global[v_cursor][v_input] = self[v_id];
  self[v_current_map] = self[v_keyboard_and_mouse_map];
  const Value enter_held = f_keyboard_check(vk_enter);
  const Value enter_pressed = f_keyboard_check_pressed(vk_enter);
  const Value enter_released = f_keyboard_check_released(vk_enter);
  self[v_mouse] = f_mouse_check_button(mb_left);
  self[v_mouse_right] = f_mouse_check_button(mb_right);
  self[v_mouse_pressed] = f_mouse_check_button_pressed(mb_left);
  self[v_mouse_released] = f_mouse_check_button_released(mb_left);
  self[v_move_ui] = self[v_mouse_right] || f_mouse_check_button(mb_middle);
  self[v_enter] = self[v_mouse] || enter_held;
  self[v_enter_pressed] = self[v_mouse_pressed] || enter_pressed;
  self[v_enter_released] = self[v_mouse_released] || enter_released;
  self[v_start] = enter_pressed || f_keyboard_check_pressed(vk_space);
  self[v_back] = f_keyboard_check_pressed(vk_escape);
  self[v_hide_ui] = f_keyboard_check(vk_shift) && !f_instance_exists(o_controls);
  self[v_pause] = f_keyboard_check_pressed(vk_escape);
  self[v_unpause] = false;
  self[v_scroll_up] = f_mouse_wheel_up();
  self[v_scroll_up_pressed] = self[v_scroll_up];
  self[v_scroll_down] = f_mouse_wheel_down();
  self[v_scroll_down_pressed] = self[v_scroll_down];
  self[v_zoom_in] = self[v_scroll_up];
  self[v_zoom_out] = self[v_scroll_down];
  self[v_up_menu] = f_keyboard_check(vk_up);
  self[v_down_menu] = f_keyboard_check(vk_down);
  self[v_left_menu] = f_keyboard_check(vk_left);
  self[v_right_menu] = f_keyboard_check(vk_right);
  self[v_up_menu_pressed] = f_keyboard_check_pressed(vk_up);
  self[v_down_menu_pressed] = f_keyboard_check_pressed(vk_down);
  self[v_left_menu_pressed] = f_keyboard_check_pressed(vk_left);
  self[v_right_menu_pressed] = f_keyboard_check_pressed(vk_right);
  // Mouse selection: a key that takes the menu selection from the mouse does not also move it.
  const bool drives_menu = f_instance_exists(par_menu_element) && self[v_id] == global[v_menu_inputs];
  if (drives_menu && (self[v_left_menu] || self[v_right_menu] || self[v_up_menu] || self[v_down_menu] || enter_held)) {
    if (self[v_mouse_selecting]) {
      for (const tsl::Variable* flag : {&v_up_menu, &v_left_menu, &v_down_menu, &v_right_menu, &v_up_menu_pressed,
                                        &v_left_menu_pressed, &v_down_menu_pressed, &v_right_menu_pressed})
        self[*flag] = false;
    }
    self[v_mouse_selecting] = false;
  }
  const Value cursor = global[v_cursor];
  if (!drives_menu || (f_instance_exists(cursor) && cursor[v_has_moved])) self[v_mouse_selecting] = true;
  const Value map = self[v_current_map];
  self[v_up] = input_map_check(map, "up"_s, INPUT_CHECK::HELD);
  self[v_left] = input_map_check(map, "left"_s, INPUT_CHECK::HELD);
  self[v_right] = input_map_check(map, "right"_s, INPUT_CHECK::HELD);
  self[v_down] = input_map_check(map, "down"_s, INPUT_CHECK::HELD);
  self[v_crouch] = self[v_down];
  self[v_jump] = input_map_check(map, "jump"_s, INPUT_CHECK::HELD);
  self[v_jump_pressed] = input_map_check(map, "jump"_s, INPUT_CHECK::PRESSED);
  self[v_jump_released] = input_map_check(map, "jump"_s, INPUT_CHECK::RELEASED);
  self[v_reload_tool] = input_map_check(map, "reload_tool"_s, INPUT_CHECK::PRESSED);
  self[v_use_bubble_gun] = input_map_check(map, "use_bubble_gun"_s, INPUT_CHECK::HELD);
  self[v_use_plasma_gun] = input_map_check(map, "use_plasma_gun"_s, INPUT_CHECK::HELD);
  self[v_open_inventory] = input_map_check(map, "open_inventory"_s, INPUT_CHECK::PRESSED);
  self[v_open_skilltree] = input_map_check(map, "open_skilltree"_s, INPUT_CHECK::PRESSED);
  self[v_is_aiming] = true;
  self[v_aim_offset] = 0;
  if (!global[v_is_platform_mobile]) {
    // The touch controls write these on mobile platforms.
    self[v_move_force] = 1;
    const Value horizontal = self[v_right] - self[v_left];
    const Value vertical = self[v_down] - self[v_up];
    self[v_is_moving_horizontal] = horizontal != 0;
    self[v_is_moving_any] = self[v_is_moving_horizontal] || vertical != 0;
    self[v_dir_move] = f_point_direction(0, 0, horizontal, vertical);
    self[v_interact] = input_map_check(map, "interact"_s, INPUT_CHECK::PRESSED);
    self[v_interact_hold] = input_map_check(map, "interact"_s, INPUT_CHECK::HELD);
  }
  self[v_ui_back] = (self[v_back] || self[v_interact]) && (global[v_interactable_ui] != noone || global[v_skill_tree_ui]);
}

}  // namespace

// add_missing_inputs_to_map(map, family): binds every default action of the family that the map
// holds no record for; existing bindings stay whatever they hold.
TSL_SCRIPT(anon_40_1_40_tsl_Object_o_input_Create_0, map, family) {
  const Value defaults = f_variable_struct_get(global[v_map_inputs], family);
  const int32_t count = f_is_array(defaults) ? f_array_length(defaults).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value action = defaults[i];
    if (f_variable_struct_get(map, action[v_name]).IsUndefined()) input_map_add(map, action[v_name], action[v_input]);
  }
}

// connected_gamepads(): takes up one newly connected pad, or drops one that went away.
// TODO(#33): the walk of the pad slots (gamepad_get_device_count, gamepad_is_connected,
// gamepad_set_axis_deadzone) once the pad built-ins are in the runner; until then no pad is
// ever connected and gamepad_devices stays empty.
TSL_SCRIPT(anon_40_2_40_tsl_Object_o_input_Create_0) {}

// switch_to_keyboard(): the keyboard and mouse become the device family in use.
TSL_SCRIPT(anon_40_1_40_tsl_Object_o_input_Step_1) {
  self[v_state] = f_int64(0);
  self[v_gamepad_device] = -1;
  self[v_input_guide] = self[v_input_guides][v_pc];
}

TSL_EVENT(o_input, Create, 0) {
  self[v_input_id] = 0;
  self[v_depth] = -15100;
  self[v_just_switched_input_mode] = false;
  self[v_invisible_frames] = 0;
  self[v_gamepad_deadzone] = 0.25;
  self[v_is_swapping_inputs] = false;
  self[v_move_force] = 1;
  self[v_aim_force] = 1;
  for (const tsl::Variable* flag : {&v_is_moving_horizontal, &v_is_moving_any, &v_move_ui}) self[*flag] = false;
  for (const tsl::Variable* number : {&v_dir_move, &v_dir_move_ui, &v_aim_dir, &v_skill_offset_dir}) self[*number] = 0;
  for (const tsl::Variable* flag : {&v_dir_move_pressed, &v_dir_move_released, &v_was_dir_move_presssing,
                                    &v_open_skilltree})
    self[*flag] = false;
  self[v_aim_offset] = 0;
  self[v_is_aiming] = false;
  self[v_input_guides] = tsl::NewStruct(
      {{v_pc, GlyphSet(s_glyph_pc_confirm, s_glyph_pc_back, s_glyph_pc_select, s_glyph_pc_confirm, s_glyph_pc_zoom,
                       s_glyph_pc_move, s_glyph_pc_hide_ui)},
       {v_xbox, GlyphSet(s_glyph_xbox_confirm, s_glyph_xbox_back, s_glyph_pad_select, s_glyph_xbox_confirm,
                         s_glyph_xbox_zoom, s_glyph_pad_move, s_glyph_xbox_hide_ui)},
       {v_playstation, GlyphSet(s_glyph_playstation_confirm, s_glyph_playstation_back, s_glyph_pad_select,
                                s_glyph_playstation_upgrade, s_glyph_playstation_zoom, s_glyph_pad_move,
                                s_glyph_playstation_hide_ui)}});
  const bool pad_first = global[v_is_platform_console] || global[v_is_steam_deck];
  self[v_state] = f_int64(pad_first ? 1 : 0);
  if (self[v_state] == 0)
    self[v_input_guide] = self[v_input_guides][v_pc];
  else
    self[v_input_guide] = self[v_input_guides][global[v_is_playstation_controller] ? v_playstation : v_xbox];
  self[v_gamepad_devices] = f_ds_list_create();
  self[v_gamepad_device] = pad_first ? 0 : -1;
  self[v_connected_gamepads] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_input_Create_0, self);
  self[v_connected_gamepads]();
  global[v_cursor] = f_instance_create_depth(
      0, 0, self[v_depth], o_cursor, tsl::NewStruct({{v_input, self[v_id]}, {v_available, !global[v_is_platform_console]}}));
  const Value keyboard = "keyboard"_s;
  const Value mouse = "mouse"_s;
  const Value gamepad = "gamepad"_s;
  global[v_map_inputs] = tsl::NewStruct({{v_keyboard_and_mouse, tsl::NewArray({
                                              Action("up"_s, keyboard, "W"_s),
                                              Action("left"_s, keyboard, "A"_s),
                                              Action("right"_s, keyboard, "D"_s),
                                              Action("down"_s, keyboard, "S"_s),
                                              Action("interact"_s, keyboard, "E"_s),
                                              Action("jump"_s, keyboard, "SPACE"_s),
                                              Action("use_bubble_gun"_s, mouse, "LMB"_s),
                                              Action("use_plasma_gun"_s, mouse, "RMB"_s),
                                              Action("reload_tool"_s, keyboard, "R"_s),
                                              Action("open_inventory"_s, keyboard, "TAB"_s),
                                              Action("open_skilltree"_s, keyboard, "W"_s),
                                          })}});
  const bool playstation = bool(global[v_is_playstation_controller]);
  global[v_map_inputs][v_gamepad] = tsl::NewArray({
      Action("jump"_s, gamepad, playstation ? "CROSS"_s : "A"_s),
      Action("interact"_s, gamepad, playstation ? "CIRCLE"_s : "B"_s),
      Action("use_bubble_gun"_s, gamepad, playstation ? "R2"_s : "RT"_s),
      Action("use_plasma_gun"_s, gamepad, playstation ? "L2"_s : "LT"_s),
      Action("reload_tool"_s, gamepad, playstation ? "TRIANGLE"_s : "Y"_s),
      Action("open_inventory"_s, gamepad, playstation ? "L1"_s : "LB"_s),
      Action("open_skilltree"_s, gamepad, "PAD_UP"_s),
  });
  self[v_keyboard_and_mouse_map] = tsl::NewStruct();
  self[v_gamepad_map] = tsl::NewStruct();
  // The saved bindings arrive after Create, when the read completes.
  load_inputs(self[v_input_id]);
  self[v_add_missing_inputs_to_map] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_input_Create_0, self);
  self[v_current_map] = self[v_state] == 0 ? self[v_keyboard_and_mouse_map] : self[v_gamepad_map];
  self[v_add_missing_inputs_to_map](self[v_keyboard_and_mouse_map], "keyboard_and_mouse"_s);
  self[v_add_missing_inputs_to_map](self[v_gamepad_map], gamepad);
  for (const tsl::Variable* flag :
       {&v_mouse, &v_mouse_pressed, &v_mouse_released, &v_enter, &v_enter_pressed, &v_enter_released, &v_scroll_up,
        &v_scroll_down, &v_hide_ui, &v_zoom_in, &v_zoom_out, &v_scroll_up_pressed, &v_scroll_down_pressed, &v_back,
        &v_ui_back, &v_unpause, &v_pause, &v_up_menu, &v_left_menu, &v_down_menu, &v_right_menu, &v_up_menu_pressed,
        &v_left_menu_pressed, &v_down_menu_pressed, &v_right_menu_pressed, &v_up, &v_down, &v_left, &v_right,
        &v_crouch, &v_stats, &v_interact, &v_interact_hold})
    self[*flag] = false;
  self[v_mouse_selecting] = true;
  for (const tsl::Variable* flag :
       {&v_jl_horizontal, &v_jl_vertical, &v_jr_horizontal, &v_jr_vertical, &v_jl_up, &v_jl_down, &v_jl_left,
        &v_jl_right, &v_jl_up_pressed, &v_jl_down_pressed, &v_jl_left_pressed, &v_jl_right_pressed, &v_jr_up,
        &v_jr_down, &v_jr_left, &v_jr_right, &v_jr_up_pressed, &v_jr_down_pressed, &v_jr_left_pressed,
        &v_jr_right_pressed})
    self[*flag] = false;
}

// Begin Step: the pad list, the device family in use, and this frame's flags of that family.
TSL_EVENT(o_input, Step, 1) {
  self[v_just_switched_input_mode] = false;
  const Value state_before = self[v_state];
  const bool player_zero = self[v_input_id] == 0;
  if (global[v_is_steam_deck] && f_gesture_get_pinch_distance() != 1) f_gesture_pinch_distance(1);
  self[v_connected_gamepads]();
  // TODO(#33): the switch to a pad whose start or face button was released, once the pad
  // built-ins are in the runner.
  if (self[v_state] != 0 && player_zero && !global[v_is_steam_deck] && f_keyboard_check_released(vk_enter))
    tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_input_Step_1, self)();
  if (self[v_state] != state_before) self[v_just_switched_input_mode] = true;
  self[v_zoom_in] = false;
  self[v_zoom_out] = false;
  // TODO(#33): the gamepad state's flags (state 1) once the pad built-ins are in the runner.
  if (self[v_state] == 0) KeyboardAndMouseState(self);
  if (!f_instance_exists(o_controls)) self[v_is_swapping_inputs] = false;
  if (global[v_transitioning]) {
    self[v_use_bubble_gun] = false;
    self[v_use_plasma_gun] = false;
    self[v_reload_tool] = false;
  }
  // The menu cursor moves with the pressed menu directions, within its bounds (the menus own it).
  const Value menu_pos = global[v_menu_pos];
  if (f_is_struct(menu_pos) && self[v_id] == global[v_menu_inputs] && !global[v_transitioning] &&
      !self[v_is_swapping_inputs]) {
    menu_pos[v_xpos] += self[v_right_menu_pressed] - self[v_left_menu_pressed];
    menu_pos[v_ypos] += self[v_down_menu_pressed] - self[v_up_menu_pressed];
    menu_pos[v_xpos] = f_clamp(menu_pos[v_xpos], 0, menu_pos[v_xsize]);
    menu_pos[v_ypos] = f_clamp(menu_pos[v_ypos], 0, menu_pos[v_ysize]);
  }
}
