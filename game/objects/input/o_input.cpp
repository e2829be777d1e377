// o_input: the input manager, one persistent instance that serves player 0. Game objects read
// their input from its variables, which its Begin Step refreshes every frame from the device
// family in use (state 0 keyboard and mouse, 1 gamepad).
//
// Create gives the instance its identity and every variable its starting value, the glyph sets,
// the pad list, the default action maps (global.map_inputs) and the player's own maps, which
// hold the defaults until the saved bindings arrive (scr_inputs).

#include "game/Game_Names.h"
#include "game/assets/Asset_Names.h"
#include "game/tsl/Tsl_Constant.h"

using script::RValue;
using script::VVObjectBase;

namespace {

using tsl::Value;
using tsl::global;

const tsl::Constant k_keyboard{"keyboard"};
const tsl::Constant k_mouse{"mouse"};
const tsl::Constant k_gamepad{"gamepad"};
const tsl::Constant k_keyboard_and_mouse{"keyboard_and_mouse"};

constexpr int kReleased = 0;
constexpr int kHeld = 1;
constexpr int kPressed = 2;
constexpr int kKeyEnter = 13;
constexpr int kKeyShift = 16;
constexpr int kKeyEscape = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;
constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;
constexpr int kMouseMiddle = 3;

// An input_action {name, input}: the action and its default record.
Value Action(const char* p_name, const tsl::Constant& p_family, const char* p_input) {
  const Value action = tsl::NewStruct();
  tsl::Holder fields(action.Object());
  fields[v_name] = p_name;
  fields[v_input] = tsl::Call(tsl_Script_input_get_input, p_family, p_input);
  return action;
}

// An input_glyph_set of seven sprites.
Value GlyphSet(int p_enter, int p_back, int p_pad, int p_upgrade, int p_zoom, int p_move, int p_hide_ui) {
  const Value set = tsl::NewStruct();
  tsl::Holder glyphs(set.Object());
  glyphs[v_enter] = p_enter;
  glyphs[v_back] = p_back;
  glyphs[v_pad] = p_pad;
  glyphs[v_upgrade] = p_upgrade;
  glyphs[v_zoom] = p_zoom;
  glyphs[v_move] = p_move;
  glyphs[v_hide_ui] = p_hide_ui;
  return set;
}


}  // namespace

// add_missing_inputs_to_map(map, family): binds every default action of the family that the map
// holds no record for; existing bindings stay whatever they hold.
// tsl-name: tsl_Script_anon@1@tsl_Object_o_input_Create_0
RValue& tsl_Script_anon_1_o_input_Create_0(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                           RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_o_input_Create_0, 2);
  const Value map = arguments[0];
  const Value defaults = f_variable_struct_get(global[v_map_inputs], arguments[1]);
  const int32_t count = f_is_array(defaults) ? f_array_length(defaults).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value action = defaults.At(i);
    if (f_variable_struct_get(map, tsl::GetAt(action, v_name)).IsUndefined())
      tsl::Call(tsl_Script_input_map_add, map, tsl::GetAt(action, v_name), tsl::GetAt(action, v_input));
  }
  return tsl::Return(r_result, Value());
}

// connected_gamepads(): takes up one newly connected pad, or drops one that went away.
// tsl-name: tsl_Script_anon@2@tsl_Object_o_input_Create_0
RValue& tsl_Script_anon_2_o_input_Create_0(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                           RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_2_o_input_Create_0, 0);
  // TODO(#33): the walk of the pad slots (gamepad_get_device_count, gamepad_is_connected,
  // gamepad_set_axis_deadzone) once the pad built-ins are in the runner; until then no pad is
  // ever connected and gamepad_devices stays empty.
  return tsl::Return(r_result, Value());
}

// switch_to_keyboard(): the keyboard and mouse become the device family in use.
// tsl-name: tsl_Script_anon@1@tsl_Object_o_input_Step_1
RValue& tsl_Script_anon_1_o_input_Step_1(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                              int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_o_input_Step_1, 0);
  self[v_state] = f_int64(0);
  self[v_gamepad_device] = -1;
  self[v_input_guide] = tsl::GetAt(self[v_input_guides], v_pc);
  return tsl::Return(r_result, Value());
}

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
  TSL_LINE(2);
  const Value guides = tsl::NewStruct();
  tsl::Holder families(guides.Object());
  families[v_pc] = GlyphSet(232, 207, 235, 232, 233, 234, 222);
  families[v_xbox] = GlyphSet(157, 158, 119, 157, 169, 163, 176);
  families[v_playstation] = GlyphSet(160, 159, 119, 181, 166, 163, 174);
  self[v_input_guides] = guides;
  TSL_LINE(3);
  const bool pad_first = global[v_is_platform_console] || global[v_is_steam_deck];
  self[v_state] = f_int64(pad_first ? 1 : 0);
  TSL_LINE(4);
  if (self[v_state] == 0)
    self[v_input_guide] = families[v_pc];
  else
    self[v_input_guide] = global[v_is_playstation_controller] ? families[v_playstation] : families[v_xbox];
  TSL_LINE(5);
  self[v_gamepad_devices] = f_ds_list_create();
  self[v_gamepad_device] = pad_first ? 0 : -1;
  TSL_LINE(6);
  self[v_connected_gamepads] = tsl::Method(tsl_Script_anon_2_o_input_Create_0, self.Get());
  tsl::Call(self[v_connected_gamepads]);
  // TODO(#30): global.cursor = instance_create_depth(0, 0, depth, o_cursor, {input: id,
  // available: !global.is_platform_console}) once the instance built-ins are in the runner.
  TSL_LINE(8);
  const Value defaults = tsl::NewStruct();
  tsl::Holder lists(defaults.Object());
  lists[v_keyboard_and_mouse] = tsl::NewArray({
      Action("up", k_keyboard, "W"),
      Action("left", k_keyboard, "A"),
      Action("right", k_keyboard, "D"),
      Action("down", k_keyboard, "S"),
      Action("interact", k_keyboard, "E"),
      Action("jump", k_keyboard, "SPACE"),
      Action("use_bubble_gun", k_mouse, "LMB"),
      Action("use_plasma_gun", k_mouse, "RMB"),
      Action("reload_tool", k_keyboard, "R"),
      Action("open_inventory", k_keyboard, "TAB"),
      Action("open_skilltree", k_keyboard, "W"),
  });
  global[v_map_inputs] = defaults;
  const bool playstation = bool(global[v_is_playstation_controller]);
  lists[v_gamepad] = tsl::NewArray({
      Action("jump", k_gamepad, playstation ? "CROSS" : "A"),
      Action("interact", k_gamepad, playstation ? "CIRCLE" : "B"),
      Action("use_bubble_gun", k_gamepad, playstation ? "R2" : "RT"),
      Action("use_plasma_gun", k_gamepad, playstation ? "L2" : "LT"),
      Action("reload_tool", k_gamepad, playstation ? "TRIANGLE" : "Y"),
      Action("open_inventory", k_gamepad, playstation ? "L1" : "LB"),
      Action("open_skilltree", k_gamepad, "PAD_UP"),
  });
  TSL_LINE(9);
  self[v_keyboard_and_mouse_map] = tsl::NewStruct();
  self[v_gamepad_map] = tsl::NewStruct();
  TSL_LINE(10);
  // The saved bindings arrive after Create, when the read completes.
  tsl::Call(tsl_Script_load_inputs, self[v_input_id]);
  TSL_LINE(11);
  self[v_add_missing_inputs_to_map] = tsl::Method(tsl_Script_anon_1_o_input_Create_0, self.Get());
  self[v_current_map] = self[v_state] == 0 ? self[v_keyboard_and_mouse_map] : self[v_gamepad_map];
  TSL_LINE(13);
  tsl::Call(self[v_add_missing_inputs_to_map], self[v_keyboard_and_mouse_map], k_keyboard_and_mouse);
  tsl::Call(self[v_add_missing_inputs_to_map], self[v_gamepad_map], k_gamepad);
  TSL_LINE(14);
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

namespace {

// The flags of the keyboard-and-mouse state, refreshed from the keys, the mouse and the player's
// keyboard-and-mouse map.
void KeyboardAndMouseState(tsl::Holder& self) {
  // TODO(#37): global.cursor.input = id once the cursor is in the game.
  self[v_current_map] = self[v_keyboard_and_mouse_map];
  const Value enter_held = f_keyboard_check(kKeyEnter);
  const Value enter_pressed = f_keyboard_check_pressed(kKeyEnter);
  const Value enter_released = f_keyboard_check_released(kKeyEnter);
  self[v_mouse] = f_mouse_check_button(kMouseLeft);
  self[v_mouse_right] = f_mouse_check_button(kMouseRight);
  self[v_mouse_pressed] = f_mouse_check_button_pressed(kMouseLeft);
  self[v_mouse_released] = f_mouse_check_button_released(kMouseLeft);
  self[v_move_ui] = self[v_mouse_right] || f_mouse_check_button(kMouseMiddle);
  self[v_enter] = self[v_mouse] || enter_held;
  self[v_enter_pressed] = self[v_mouse_pressed] || enter_pressed;
  self[v_enter_released] = self[v_mouse_released] || enter_released;
  self[v_start] = enter_pressed || f_keyboard_check_pressed(kKeySpace);
  self[v_back] = f_keyboard_check_pressed(kKeyEscape);
  self[v_hide_ui] = f_keyboard_check(kKeyShift) && !f_instance_exists(game::assets::o_controls);
  self[v_pause] = f_keyboard_check_pressed(kKeyEscape);
  self[v_unpause] = false;
  self[v_scroll_up] = f_mouse_wheel_up();
  self[v_scroll_up_pressed] = self[v_scroll_up];
  self[v_scroll_down] = f_mouse_wheel_down();
  self[v_scroll_down_pressed] = self[v_scroll_down];
  self[v_zoom_in] = self[v_scroll_up];
  self[v_zoom_out] = self[v_scroll_down];
  self[v_up_menu] = f_keyboard_check(kKeyUp);
  self[v_down_menu] = f_keyboard_check(kKeyDown);
  self[v_left_menu] = f_keyboard_check(kKeyLeft);
  self[v_right_menu] = f_keyboard_check(kKeyRight);
  self[v_up_menu_pressed] = f_keyboard_check_pressed(kKeyUp);
  self[v_down_menu_pressed] = f_keyboard_check_pressed(kKeyDown);
  self[v_left_menu_pressed] = f_keyboard_check_pressed(kKeyLeft);
  self[v_right_menu_pressed] = f_keyboard_check_pressed(kKeyRight);
  // Mouse selection: a key that takes the menu selection from the mouse does not also move it.
  const bool drives_menu = f_instance_exists(game::assets::par_menu_element) && self[v_id] == global[v_menu_inputs];
  if (drives_menu && (self[v_left_menu] || self[v_right_menu] || self[v_up_menu] || self[v_down_menu] || enter_held)) {
    if (self[v_mouse_selecting]) {
      for (const tsl::Variable* flag : {&v_up_menu, &v_left_menu, &v_down_menu, &v_right_menu, &v_up_menu_pressed,
                                        &v_left_menu_pressed, &v_down_menu_pressed, &v_right_menu_pressed})
        self[*flag] = false;
    }
    self[v_mouse_selecting] = false;
  }
  const Value cursor = global[v_cursor];
  if (!drives_menu || (f_instance_exists(cursor) && tsl::GetAt(cursor, v_has_moved))) self[v_mouse_selecting] = true;
  const Value map = self[v_current_map];
  self[v_up] = tsl::Call(tsl_Script_input_map_check, map, "up", kHeld);
  self[v_left] = tsl::Call(tsl_Script_input_map_check, map, "left", kHeld);
  self[v_right] = tsl::Call(tsl_Script_input_map_check, map, "right", kHeld);
  self[v_down] = tsl::Call(tsl_Script_input_map_check, map, "down", kHeld);
  self[v_crouch] = self[v_down];
  self[v_jump] = tsl::Call(tsl_Script_input_map_check, map, "jump", kHeld);
  self[v_jump_pressed] = tsl::Call(tsl_Script_input_map_check, map, "jump", kPressed);
  self[v_jump_released] = tsl::Call(tsl_Script_input_map_check, map, "jump", kReleased);
  self[v_reload_tool] = tsl::Call(tsl_Script_input_map_check, map, "reload_tool", kPressed);
  self[v_use_bubble_gun] = tsl::Call(tsl_Script_input_map_check, map, "use_bubble_gun", kHeld);
  self[v_use_plasma_gun] = tsl::Call(tsl_Script_input_map_check, map, "use_plasma_gun", kHeld);
  self[v_open_inventory] = tsl::Call(tsl_Script_input_map_check, map, "open_inventory", kPressed);
  self[v_open_skilltree] = tsl::Call(tsl_Script_input_map_check, map, "open_skilltree", kPressed);
  self[v_is_aiming] = true;
  self[v_aim_offset] = 0;
  if (!global[v_is_platform_mobile]) {
    // The touch controls write these on mobile platforms.
    self[v_move_force] = 1;
    const Value horizontal = Value(self[v_right]) - self[v_left];
    const Value vertical = Value(self[v_down]) - self[v_up];
    self[v_is_moving_horizontal] = horizontal != 0;
    self[v_is_moving_any] = self[v_is_moving_horizontal] || vertical != 0;
    self[v_dir_move] = f_point_direction(0, 0, horizontal, vertical);
    self[v_interact] = tsl::Call(tsl_Script_input_map_check, map, "interact", kPressed);
    self[v_interact_hold] = tsl::Call(tsl_Script_input_map_check, map, "interact", kHeld);
  }
  self[v_ui_back] = (self[v_back] || self[v_interact]) && (global[v_interactable_ui] != -4 || global[v_skill_tree_ui]);
}

}  // namespace

// Begin Step: the pad list, the device family in use, and this frame's flags of that family.
void tsl_Object_o_input_Step_1(VVObjectBase* p_self, VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_input_Step_1);
  self[v_just_switched_input_mode] = false;
  const Value state_before = self[v_state];
  const bool player_zero = self[v_input_id] == 0;
  TSL_LINE(2);
  if (global[v_is_steam_deck] && f_gesture_get_pinch_distance() != 1) f_gesture_pinch_distance(1);
  TSL_LINE(3);
  tsl::Call(self[v_connected_gamepads]);
  // TODO(#33): the switch to a pad whose start or face button was released, once the pad
  // built-ins are in the runner.
  TSL_LINE(5);
  if (self[v_state] != 0 && player_zero && !global[v_is_steam_deck] && f_keyboard_check_released(kKeyEnter))
    tsl::Call(tsl::Method(tsl_Script_anon_1_o_input_Step_1, self.Get()));
  if (self[v_state] != state_before) self[v_just_switched_input_mode] = true;
  TSL_LINE(7);
  self[v_zoom_in] = false;
  self[v_zoom_out] = false;
  TSL_LINE(8);
  // TODO(#33): the gamepad state's flags (state 1) once the pad built-ins are in the runner.
  if (self[v_state] == 0) KeyboardAndMouseState(self);
  TSL_LINE(9);
  if (!f_instance_exists(game::assets::o_controls)) self[v_is_swapping_inputs] = false;
  TSL_LINE(10);
  if (global[v_transitioning]) {
    self[v_use_bubble_gun] = false;
    self[v_use_plasma_gun] = false;
    self[v_reload_tool] = false;
  }
  TSL_LINE(11);
  // The menu cursor moves with the pressed menu directions, within its bounds (the menus own it).
  const Value menu_pos = global[v_menu_pos];
  if (f_is_struct(menu_pos) && self[v_id] == global[v_menu_inputs] && !global[v_transitioning] &&
      !self[v_is_swapping_inputs]) {
    tsl::SetAt(menu_pos, v_xpos, tsl::GetAt(menu_pos, v_xpos) + self[v_right_menu_pressed] - self[v_left_menu_pressed]);
    tsl::SetAt(menu_pos, v_ypos, tsl::GetAt(menu_pos, v_ypos) + self[v_down_menu_pressed] - self[v_up_menu_pressed]);
    tsl::SetAt(menu_pos, v_xpos, f_clamp(tsl::GetAt(menu_pos, v_xpos), 0, tsl::GetAt(menu_pos, v_xsize)));
    tsl::SetAt(menu_pos, v_ypos, f_clamp(tsl::GetAt(menu_pos, v_ypos), 0, tsl::GetAt(menu_pos, v_ysize)));
  }
}
