// o_controls: the remapping panel, the controls page of the title and pause menus. One row (an
// o_button) per action of the device family in use, in the order of that family's default list,
// then a reset button (asking first) and a back button. Activating a row makes it wait for the
// next key, mouse button or pad button of the family, which it binds to its action in the input
// manager's current map, handing the action's old input to the first other action that had the
// new one (except for "open_skilltree", which may share its input); every change is written to
// Inputs.json at once. The panel owns no input state: it edits the manager's maps.
//
// While a row waits, the manager's is_swapping_inputs holds the menus still and every other
// button is unavailable; the row's next step after the catch makes them all available again.
// Rows made anew (a change of device family) end a capture that waited.
// Layout, glyphs and title: o_controls_draw.

#include "game/Game_Names.h"
#include "game/objects/input/Controls_Layout.h"

namespace game::controls::object {

constexpr int32_t kPanelDepth = -15100;
constexpr int32_t kKeyboardAndMouse = 0;
constexpr int32_t kNotPressed = -1;
constexpr int32_t kNotYet = -1;
constexpr int32_t kAlignLeft = 0;
// The action that may share its input with another: it takes the input and hands nothing back.
constexpr const char* kSharedAction = "open_skilltree";

Value Manager() {
  return global[v_menu_inputs];
}

// Every o_button takes p_available, but for p_except when given.
void SetButtonsAvailable(bool p_available, const Value& p_except = undefined) {
  tsl::With(o_button, [&] {
    tsl::Holder& button = tsl::Context::Innermost()->Self();
    if (p_except.IsUndefined() || button[v_id] != p_except) button[v_set_available](p_available);
  });
}

// The first input of the family in use pressed in this step, as the family's record, or -1. A key
// wins over a mouse button; a pad button is given the record of the pad family in use.
Value PressedInput(const Value& p_manager) {
  if (p_manager[v_state] == kKeyboardAndMouse) {
    const Value key = input_check_any("keyboard"_s);
    return key != kNotPressed ? key : input_check_any("mouse"_s);
  }
  const Value pressed = input_check_any("gamepad"_s, p_manager[v_gamepad_device]);
  if (pressed == kNotPressed) return pressed;
  return input_index_get_console_input(pressed[v_index_check],
                                       global[v_is_playstation_controller] ? "playstation"_s : "xbox"_s);
}

// Binds p_pressed to the row's action; unless the action may share, the first action (in row
// order) that had p_pressed takes the row's old input.
void Bind(tsl::Holder& self, const Value& p_pressed) {
  const Value map = Manager()[v_current_map];
  const Value action = self[v_input_name];
  if (action != Value(kSharedAction)) {
    const Value old = f_variable_struct_get(map, action);
    const Value inputs = self[v_creator][v_inputs];
    for (int32_t i = 0; i < f_array_length(inputs).Int(); ++i) {
      const Value bound = f_variable_struct_get(map, inputs[i]);
      if (!f_is_struct(bound) || bound[v_name] != p_pressed[v_name]) continue;
      f_variable_struct_set(map, inputs[i], old);
      break;
    }
  }
  f_variable_struct_set(map, action, p_pressed);
}

// set_buttons(): every button made anew for the family in use: the rows in the order of the
// family's default list, the reset button and the back button, entering one after another; no
// row waits for an input.
TSL_SCRIPT_IN(game::controls::object, anon_40_1_40_tsl_Object_o_controls_Create_0) {
  self[v_buttons] = tsl::NewArray();
  tsl::With(o_button, [] { tsl::Context::Innermost()->Self()[v_destroy] = true; });
  const Value manager = Manager();
  // The new rows start idle: a capture that waited ends with its row, so the menus move again.
  manager[v_is_swapping_inputs] = false;
  self[v_inputs] = f_struct_get_names(manager[v_current_map]);
  self[v_inputs_n] = f_array_length(self[v_inputs]);
  const Value defaults = manager[v_state] == kKeyboardAndMouse ? global[v_map_inputs][v_keyboard_and_mouse]
                                                               : global[v_map_inputs][v_gamepad];
  const Value names = tsl::NewArray();
  for (int32_t i = 0; i < f_array_length(defaults).Int(); ++i) f_array_push(names, defaults[i][v_name]);
  array_lut_sort(self[v_inputs], names);
  const Value buttons = self[v_buttons];
  for (int32_t i = 0; i < self[v_inputs_n]; ++i) {
    const Value name = self[v_inputs][i];
    const Value row =
        create_button(buttons, tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_controls_Create_0, self));
    row[v_change_text](f_string("input_{0}"_s, name));
    row[v_input_name] = name;
    row[v_begin_draw] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_controls_Create_0, row.Object());
  }
  const Value reset =
      create_button(buttons, tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_controls_Create_0, self));
  const Value back = create_button(buttons, self[v_creator][v_back_button]);
  back[v_action] = tsl::Method(tsl_Script_anon_40_8_40_tsl_Object_o_controls_Create_0, self);
  back[v_is_back] = true;
  back[v_is_reset] = false;
  adapt_buttons(buttons, tsl::Method(tsl_Script_anon_40_9_40_tsl_Object_o_controls_Create_0, self));
  reset[v_text_formath] = kAlignLeft;
  back[v_text_formath] = kAlignLeft;
}

// The row set-up: idle, a push button that starts a capture when activated.
TSL_SCRIPT_IN(game::controls::object, anon_40_2_40_tsl_Object_o_controls_Create_0) {
  self[v_is_swapping_inputs] = false;
  self[v_reset_buttons] = false;
  self[v_is_reset] = false;
  self[v_is_back] = false;
  self[v_type] = 0;
  self[v_begin_step] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_controls_Create_0, self);
  self[v_action] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_controls_Create_0, self);
}

// A row's action: it waits for an input, unless another row already does.
TSL_SCRIPT_IN(game::controls::object, anon_40_3_40_tsl_Object_o_controls_Create_0) {
  const Value manager = Manager();
  if (manager[v_is_swapping_inputs]) return;
  self[v_always_selected] = true;
  manager[v_is_swapping_inputs] = true;
  self[v_is_swapping_inputs] = true;
}

// A row's capture step, first in each of its Steps: the buttons come back the step after a catch;
// a waiting row holds the others unavailable and binds the first input of the family pressed,
// then writes Inputs.json.
TSL_SCRIPT_IN(game::controls::object, anon_40_4_40_tsl_Object_o_controls_Create_0) {
  if (self[v_reset_buttons]) {
    SetButtonsAvailable(true);
    self[v_set_available](true);
    self[v_reset_buttons] = false;
  }
  const Value manager = Manager();
  if (!manager[v_is_swapping_inputs] || !self[v_is_swapping_inputs]) return;
  SetButtonsAvailable(false, self[v_id]);
  const Value pressed = PressedInput(manager);
  if (pressed == kNotPressed) return;
  Bind(self, pressed);
  manager[v_is_swapping_inputs] = false;
  manager[v_back] = false;
  save_inputs(manager[v_input_id], manager[v_keyboard_and_mouse_map], manager[v_gamepad_map]);
  self[v_set_available](false);
  self[v_reset_buttons] = true;
  self[v_is_swapping_inputs] = false;
  self[v_always_selected] = false;
}

// The reset button's set-up: asks first, then asks the panel for a reset.
TSL_SCRIPT_IN(game::controls::object, anon_40_6_40_tsl_Object_o_controls_Create_0) {
  self[v_is_back] = false;
  self[v_is_reset] = true;
  self[v_confirm] = true;
  self[v_change_text]("inputs_reset_button"_s);
  self[v_action] = tsl::Method(tsl_Script_anon_40_7_40_tsl_Object_o_controls_Create_0, self);
}

// The reset button's action: the panel resets in its next Begin Step.
TSL_SCRIPT_IN(game::controls::object, anon_40_7_40_tsl_Object_o_controls_Create_0) {
  self[v_creator][v_do_reset_input_map] = true;
}

// The back button's action: the menu goes back a page, with its own sound.
TSL_SCRIPT_IN(game::controls::object, anon_40_8_40_tsl_Object_o_controls_Create_0) {
  f_audio_stop_sound(snd_button_confirm);
  par_menu[v_back_menu_page]();
}

// The finishing step of every new button: one column on the left, its row the button's place,
// and the menus' entrance.
TSL_SCRIPT_IN(game::controls::object, anon_40_9_40_tsl_Object_o_controls_Create_0, index) {
  self[v_formath] = kAlignLeft;
  self[v_selector][v_xpos] = 0;
  self[v_selector][v_ypos] = self[v_order_index];
  f_method(self, par_menu[v_effect_setting])(index);
}

// reset_input_map(): the map of the family in use back to its defaults, both maps written, the
// buttons made anew.
TSL_SCRIPT_IN(game::controls::object, anon_40_10_40_tsl_Object_o_controls_Create_0) {
  const Value manager = Manager();
  const bool keyboard = manager[v_state] == kKeyboardAndMouse;
  const tsl::Variable& map = keyboard ? v_keyboard_and_mouse_map : v_gamepad_map;
  manager[map] = tsl::NewStruct();
  manager[v_add_missing_inputs_to_map](manager[map], keyboard ? "keyboard_and_mouse"_s : "gamepad"_s);
  save_inputs(manager[v_input_id], manager[v_keyboard_and_mouse_map], manager[v_gamepad_map]);
  self[v_set_buttons]();
}

TSL_EVENT_IN(game::controls::object, o_controls, Create, 0) {
  self[v_depth] = kPanelDepth;
  self[v_my_input_state] = Manager()[v_state];
  self[v_destroy] = false;
  self[v_inputs_total_xoffset] = 0;
  self[v_inputs_total_yoffset] = 0;
  self[v_buttons_current_y] = 0;
  self[v_buttons_total_height] = 0;
  self[v_inputs_title_x] = kNotYet;
  self[v_inputs_title_y] = kNotYet;
  self[v_set_buttons] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_controls_Create_0, self);
  self[v_set_buttons]();
  self[v_do_reset_input_map] = false;
  self[v_reset_input_map] = tsl::Method(tsl_Script_anon_40_10_40_tsl_Object_o_controls_Create_0, self);
  self[v_position_rule] = tsl::Method(tsl_Script_anon_40_11_40_tsl_Object_o_controls_Create_0, self);
}

// Begin Step: a reset asked for, or rows made anew for a family that took over; the column laid
// out afresh; the panel goes when asked, else the menu cursor spans its buttons.
TSL_EVENT_IN(game::controls::object, o_controls, Step, 1) {
  const Value manager = Manager();
  if (self[v_do_reset_input_map])
    self[v_reset_input_map]();
  else if (manager[v_state] != self[v_my_input_state])
    self[v_set_buttons]();
  self[v_my_input_state] = manager[v_state];
  self[v_do_reset_input_map] = false;
  game::controls::ResetLayout(self);
  if (self[v_destroy]) {
    f_instance_destroy();
    return;
  }
  global[v_menu_pos][v_ysize] = f_array_length(self[v_buttons]) - 1;
}

}  // namespace game::controls::object
