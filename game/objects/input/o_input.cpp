// o_input: the input manager, one persistent instance that serves player 0. Game objects read
// their input from its variables, which its Begin Step refreshes every frame from the device
// family in use (state 0 keyboard and mouse, 1 gamepad).
//
// Create gives the instance its identity and every variable its starting value, the glyph sets,
// the pad list, the default action maps (global.map_inputs) and the player's own maps, which
// hold the defaults until the saved bindings arrive (scr_inputs).

#include "game/Game_Names.h"
#include "game/objects/input/Input_Tilts.h"

namespace game::input {

// A stick tilt that counts as full, and the tilt past which a direction moves the menus (the one
// past which movement counts as horizontal is in Input_Tilts.h).
constexpr double kFullTilt = 0.7;
constexpr double kUiThreshold = 0.5;
// The pinch distance a pinch gesture leaves (the Steam Deck holds 1 between pinches).
constexpr int32_t kPinchDistance = 150;

// An input_action {name, input}: the action and its default record.
Value Action(const Value& p_name, const Value& p_family, const Value& p_input) {
  // The record is resolved here, once, when the default tables are built in Create;
  // add_missing_inputs_to_map later hands it on under the action's name.
  return tsl::NewStruct({{v_name, p_name}, {v_input, input_get_input(p_family, p_input)}});
}

// An input_glyph_set of seven sprites.
Value GlyphSet(int p_enter, int p_back, int p_pad, int p_upgrade, int p_zoom, int p_move, int p_hide_ui) {
  // The order of the arguments is the contract: all seven are plain ints, so two swapped sprites
  // would compile and show the wrong glyph. The three sets share these keys, so a reader of
  // input_guide need not know which device family is in use.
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
  // Rewritten every frame of this state, as o_cursor's Step reads the state and mouse_selecting of
  // whichever instance stands here. It needs the cursor that Create stores in global.cursor.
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
  // The left button and the Enter key are merged here, so menus see one confirm input. enter_held
  // is kept apart because the mouse selection below must react to the key but not to a click.
  self[v_enter] = self[v_mouse] || enter_held;
  self[v_enter_pressed] = self[v_mouse_pressed] || enter_pressed;
  self[v_enter_released] = self[v_mouse_released] || enter_released;
  self[v_start] = enter_pressed || f_keyboard_check_pressed(vk_space);
  self[v_back] = f_keyboard_check_pressed(vk_escape);
  // Shift is ignored while o_controls exists; GamepadState applies the same rule to its shoulder
  // button.
  self[v_hide_ui] = f_keyboard_check(vk_shift) && !f_instance_exists(o_controls);
  self[v_pause] = f_keyboard_check_pressed(vk_escape);
  // Escape raises pause alone in this state, whereas the pad's start button raises pause and
  // unpause together.
  self[v_unpause] = false;
  self[v_scroll_up] = f_mouse_wheel_up();
  // The wheel has no held state, so a notch serves as both the held and the pressed flag for the
  // frame it arrives in. The pad fills the two separately from its right stick.
  self[v_scroll_up_pressed] = self[v_scroll_up];
  self[v_scroll_down] = f_mouse_wheel_down();
  self[v_scroll_down_pressed] = self[v_scroll_down];
  self[v_zoom_in] = self[v_scroll_up];
  self[v_zoom_out] = self[v_scroll_down];
  // These are the fixed arrow keys, apart from the player's map, so rebinding movement further
  // down leaves menu navigation working as before.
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
  // drives_menu limits this to the instance that global.menu_inputs names, while a menu element
  // exists. Enter is in the test too: it ends mouse selection, but its own flags are not cleared
  // below, so the confirm still goes through.
  if (drives_menu &&
      (self[v_left_menu] || self[v_right_menu] || self[v_up_menu] || self[v_down_menu] || enter_held)) {
    // Example: with the mouse selecting, the first press of Down clears down_menu and
    // down_menu_pressed, so ypos in Begin Step gains 0. mouse_selecting is now false, so a second
    // press of Down keeps its flags and moves ypos by 1.
    if (self[v_mouse_selecting]) {
      for (const tsl::Variable* flag :
           {&v_up_menu, &v_left_menu, &v_down_menu, &v_right_menu, &v_up_menu_pressed, &v_left_menu_pressed,
            &v_down_menu_pressed, &v_right_menu_pressed})
        self[*flag] = false;
    }
    self[v_mouse_selecting] = false;
  }
  const Value cursor = global[v_cursor];
  // Outside a menu the mouse selects by default. Inside one it takes over again once the cursor
  // has moved; has_moved is set in the cursor's Step, which runs after Begin Step, so the value
  // read here is last frame's. Coming after the key test, it wins when both happen in one frame,
  // though the cleared flags stay cleared.
  if (!drives_menu || (f_instance_exists(cursor) && cursor[v_has_moved])) self[v_mouse_selecting] = true;
  const Value map = self[v_current_map];
  // From here on the flags follow the player's bindings in the map. HELD suits what lasts as long
  // as the key is down, and PRESSED what should happen once per push.
  self[v_up] = input_map_check(map, "up"_s, INPUT_CHECK::HELD);
  self[v_left] = input_map_check(map, "left"_s, INPUT_CHECK::HELD);
  self[v_right] = input_map_check(map, "right"_s, INPUT_CHECK::HELD);
  self[v_down] = input_map_check(map, "down"_s, INPUT_CHECK::HELD);
  // Crouch has no binding of its own: it follows whatever key is bound to down.
  self[v_crouch] = self[v_down];
  self[v_jump] = input_map_check(map, "jump"_s, INPUT_CHECK::HELD);
  self[v_jump_pressed] = input_map_check(map, "jump"_s, INPUT_CHECK::PRESSED);
  self[v_jump_released] = input_map_check(map, "jump"_s, INPUT_CHECK::RELEASED);
  self[v_reload_tool] = input_map_check(map, "reload_tool"_s, INPUT_CHECK::PRESSED);
  self[v_use_bubble_gun] = input_map_check(map, "use_bubble_gun"_s, INPUT_CHECK::HELD);
  self[v_use_plasma_gun] = input_map_check(map, "use_plasma_gun"_s, INPUT_CHECK::HELD);
  self[v_open_inventory] = input_map_check(map, "open_inventory"_s, INPUT_CHECK::PRESSED);
  self[v_open_skilltree] = input_map_check(map, "open_skilltree"_s, INPUT_CHECK::PRESSED);
  // With the mouse there is no neutral position, so aiming is permanently on and the stick's aim
  // offset is held at 0.
  self[v_is_aiming] = true;
  self[v_aim_offset] = 0;
  if (!global[v_is_platform_mobile]) {
    // The touch controls write these on mobile platforms.
    self[v_move_force] = 1;
    // The flags subtract as 0 or 1, so opposite keys held together cancel and count as no
    // movement. Example: right and up give horizontal 1 and vertical -1, and f_point_direction
    // returns 45 degrees, since y grows downward.
    const Value horizontal = self[v_right] - self[v_left];
    const Value vertical = self[v_down] - self[v_up];
    self[v_is_moving_horizontal] = horizontal != 0;
    self[v_is_moving_any] = self[v_is_moving_horizontal] || vertical != 0;
    // With no key held this is 0, the same value as moving right, so a reader must check
    // is_moving_any before using it.
    self[v_dir_move] = f_point_direction(0, 0, horizontal, vertical);
    self[v_interact] = input_map_check(map, "interact"_s, INPUT_CHECK::PRESSED);
    self[v_interact_hold] = input_map_check(map, "interact"_s, INPUT_CHECK::HELD);
  }
  // Both keys close an interface, but just while an interactable one or the skill tree is open;
  // otherwise the interact key keeps its meaning in play alone. It reads back and interact, so it
  // has to follow both.
  self[v_ui_back] =
      (self[v_back] || self[v_interact]) && (global[v_interactable_ui] != noone || global[v_skill_tree_ui]);
}

// The first listed pad that released start or a face button (on the Steam Deck, any listed pad
// at once) and that no other player holds becomes the device in use.
void SwitchToAPad(tsl::Holder& self, int32_t p_input_count) {
  const Value devices = self[v_gamepad_devices];
  // The list holds what connected_gamepads has taken up so far, in that order, so when two pads
  // qualify in the same frame the one listed earlier wins.
  for (int32_t n = 0; n < f_ds_list_size(devices).Int(); ++n) {
    const Value pad = f_ds_list_find_value(devices, n);
    // The switch happens on release, so the button that causes it gives no pressed flag in the
    // same frame. GamepadState runs right afterwards and does report the release, so a released
    // face button 1 sets enter_released.
    const bool released = f_gamepad_button_check_released(pad, gp_start) ||
                          f_gamepad_button_check_released(pad, gp_face1) ||
                          f_gamepad_button_check_released(pad, gp_face2);
    // The pad already in use is passed over, which matters where Begin Step calls this in the
    // gamepad state too (consoles and the Steam Deck). The Deck's shortcut needs state other than
    // 1; once a pad is in use there, another must release a button like elsewhere.
    if (pad == self[v_gamepad_device] || !(released || (global[v_is_steam_deck] && self[v_state] != 1)))
      continue;
    bool owned = false;
    // This instance is among those looped over but cannot match, because its own pad was skipped
    // above.
    for (int32_t i = 0; i < p_input_count && !owned; ++i) {
      const Value other = f_instance_find(o_input, i);
      owned = other[v_gamepad_device] != -1 && other[v_gamepad_device] == pad;
    }
    if (owned) continue;
    // The method is bound to this instance, so it writes this manager's state and not another's.
    // The return that follows keeps a later pad from taking over in the same frame.
    tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_input_Step_1, self)(pad);
    return;
  }
}

// The pad's buttons: confirm, back, start, the D-pad, the menu directions, triggers and shoulder.
void PadButtons(tsl::Holder& self, const Value& p_pad) {
  self[v_enter] = f_gamepad_button_check(p_pad, gp_face1);
  self[v_enter_pressed] = f_gamepad_button_check_pressed(p_pad, gp_face1);
  self[v_enter_released] = f_gamepad_button_check_released(p_pad, gp_face1);
  // While a binding is being swapped, a press of face button 2 is not turned into back, which
  // leaves the button free for the swap.
  if (!self[v_is_swapping_inputs]) self[v_back] = f_gamepad_button_check_pressed(p_pad, gp_face2);
  const Value start = f_gamepad_button_check_pressed(p_pad, gp_start);
  // One press raises start, pause and unpause alike; which of them has an effect is left to the
  // code that reads them.
  self[v_start] = start;
  self[v_pause] = start;
  self[v_unpause] = start;
  self[v_pad_up] = f_gamepad_button_check(p_pad, gp_padu);
  self[v_pad_left] = f_gamepad_button_check(p_pad, gp_padl);
  self[v_pad_down] = f_gamepad_button_check(p_pad, gp_padd);
  self[v_pad_right] = f_gamepad_button_check(p_pad, gp_padr);
  // PadMovement uses this to decide whether the D-pad replaces the left stick, so PadButtons has
  // to run before it.
  self[v_pad_any] = self[v_pad_up] || self[v_pad_left] || self[v_pad_down] || self[v_pad_right];
  self[v_pad_up_pressed] = f_gamepad_button_check_pressed(p_pad, gp_padu);
  self[v_pad_left_pressed] = f_gamepad_button_check_pressed(p_pad, gp_padl);
  self[v_pad_down_pressed] = f_gamepad_button_check_pressed(p_pad, gp_padd);
  self[v_pad_right_pressed] = f_gamepad_button_check_pressed(p_pad, gp_padr);
}

// One stick's direction flags, and its press flags against last frame's value.
void StickFlags(tsl::Holder& self, const Value& p_horizontal, const Value& p_vertical, bool p_left) {
  // The same logic serves both sticks; p_left picks which set of instance variables it writes.
  const tsl::Variable& left = p_left ? v_jl_left : v_jr_left;
  const tsl::Variable& right = p_left ? v_jl_right : v_jr_right;
  const tsl::Variable& up = p_left ? v_jl_up : v_jr_up;
  const tsl::Variable& down = p_left ? v_jl_down : v_jr_down;
  // Negative is left or up and positive is right or down. The comparison with 0 relies on the dead
  // zone set in connected_gamepads to make a resting stick read exactly 0.
  self[left] = p_horizontal < 0;
  self[right] = p_horizontal > 0;
  self[up] = p_vertical < 0;
  self[down] = p_vertical > 0;
  // A press is the step from exactly 0 to a tilt. Example: readings of 0, 0.4 and 0.9 give one
  // press, at 0.4. GamepadState stores the new reading after this call; storing it earlier would
  // make both values equal and no press would be seen.
  if (self[p_left ? v_jl_horizontal : v_jr_horizontal] == 0 && p_horizontal != 0) {
    self[p_left ? v_jl_left_pressed : v_jr_left_pressed] = self[left];
    self[p_left ? v_jl_right_pressed : v_jr_right_pressed] = self[right];
  }
  // The vertical axis is judged on its own, so a stick already held sideways can still give an up
  // or down press.
  if (self[p_left ? v_jl_vertical : v_jr_vertical] == 0 && p_vertical != 0) {
    self[p_left ? v_jl_up_pressed : v_jr_up_pressed] = self[up];
    self[p_left ? v_jl_down_pressed : v_jr_down_pressed] = self[down];
  }
}

// Movement, aim and the UI direction from the sticks (the D-pad wins over the left stick).
void PadMovement(tsl::Holder& self, Value p_lh, Value p_lv, const Value& p_rh, const Value& p_rv) {
  // The values are parameters taken by value, so the caller's stick readings stay as they were.
  // With one D-pad direction held, both axes come from the D-pad and the stick adds nothing.
  if (self[v_pad_any]) {
    p_lh = self[v_pad_right] - self[v_pad_left];
    p_lv = self[v_pad_down] - self[v_pad_up];
  }
  const Value move = f_point_distance(0, 0, p_lh, p_lv);
  const Value aim = f_point_distance(0, 0, p_rh, p_rv);
  // Full force is reached at a tilt of 0.7: a tilt of 0.35 gives 0.5. The cap also covers
  // diagonals, as D-pad right and down have a length of about 1.41 but still give 1.
  self[v_move_force] = move != 0 ? f_min(move / kFullTilt, 1) : Value(0);
  self[v_aim_force] = aim != 0 ? f_min(aim / kFullTilt, 1) : Value(0);
  if (p_lh != 0 || p_lv != 0) {
    self[v_dir_move] = f_point_direction(0, 0, p_lh, p_lv);
    // Steep tilts count as moving but not as horizontal movement, which is why is_moving_any is
    // set separately.
    self[v_is_moving_horizontal] = f_abs(p_lh) > kHorizontalThreshold;
    self[v_is_moving_any] = true;
  } else {
    self[v_dir_move] = 0;
    self[v_move_force] = 0;
    self[v_is_moving_horizontal] = false;
    self[v_is_moving_any] = false;
  }
  // With the right stick at rest the last direction is kept, unlike aim_dir, which goes back to 0.
  if (p_rh != 0 || p_rv != 0) self[v_skill_offset_dir] = f_point_direction(0, 0, p_rh, p_rv);
  // Each axis prefers the D-pad. The fallback cannot mix the two devices, because p_lh and p_lv
  // already hold the D-pad's values when one of its directions is down.
  Value uh = self[v_pad_right] - self[v_pad_left];
  if (uh == 0) uh = p_lh;
  Value uv = self[v_pad_down] - self[v_pad_up];
  if (uv == 0) uv = p_lv;
  self[v_dir_move_pressed] = false;
  // A press counts once until both axes are back at 0. Example: readings of 0.6, 0.4, 0.6 and 0
  // give dir_move_pressed at the first 0.6 alone; the second finds was_dir_move_presssing still
  // set. This keeps a stick wavering around 0.5 from sending repeated presses.
  if (f_abs(uh) > kUiThreshold || f_abs(uv) > kUiThreshold) {
    self[v_dir_move_pressed] = !self[v_was_dir_move_presssing];
    self[v_dir_move_ui] = f_point_direction(0, 0, uh, uv);
    self[v_was_dir_move_presssing] = true;
  } else if (self[v_was_dir_move_presssing]) {
    // dir_move_ui is left untouched here, so code that acts on the release can still read the
    // direction that was held.
    self[v_dir_move_released] = true;
  } else {
    self[v_dir_move_ui] = 0;
    self[v_dir_move_released] = false;
  }
  // This comes after the branches above, so the frame in which the stick reaches 0 still counts as
  // a release; the neutral branch follows a frame later.
  if (uh == 0 && uv == 0) self[v_was_dir_move_presssing] = false;
  self[v_aim_offset] = 0;
  if (global[v_game_mode] == 1 && self[v_is_aiming]) {
    // Half of the full tilt, 0.35, gives half of the product of the two globals. The clamp caps
    // the result at aim_offset_base even when global.aim_offset is above 1.
    const Value offset = f_min(aim / kFullTilt, 1) * global[v_aim_offset] * global[v_aim_offset_base];
    self[v_aim_offset] = f_clamp(offset, 0, global[v_aim_offset_base]);
  }
}

// The flags of the gamepad state, from the pad in use.
void GamepadState(tsl::Holder& self) {
  const Value pad = self[v_gamepad_device];
  // The mouse loses the selection for as long as the pad is in use, which also makes o_cursor
  // count as unavailable and fade out.
  self[v_mouse_selecting] = false;
  self[v_current_map] = self[v_gamepad_map];
  self[v_move_ui] = global[v_is_steam_deck] && f_mouse_check_button(mb_left);
  // StickFlags sets press flags but does not clear one when no new press occurs, so without this
  // reset a press would last beyond its frame.
  for (const tsl::Variable* flag :
       {&v_jl_up_pressed, &v_jl_down_pressed, &v_jl_left_pressed, &v_jl_right_pressed, &v_jr_up_pressed,
        &v_jr_down_pressed, &v_jr_left_pressed, &v_jr_right_pressed})
    self[*flag] = false;
  PadButtons(self, pad);
  const Value lh = f_gamepad_axis_value(pad, gp_axislh);
  const Value lv = f_gamepad_axis_value(pad, gp_axislv);
  const Value rh = f_gamepad_axis_value(pad, gp_axisrh);
  const Value rv = f_gamepad_axis_value(pad, gp_axisrv);
  self[v_aim_dir] = f_point_direction(0, 0, rh, rv);
  // Aiming means a right stick out of its dead zone. aim_dir is 0 both at rest and when pointing
  // right, so this flag tells the two apart; PadMovement also needs it set before it runs.
  self[v_is_aiming] = rh != 0 || rv != 0;
  StickFlags(self, lh, lv, true);
  StickFlags(self, rh, rv, false);
  // The right stick takes the place of the mouse wheel: its held flags scroll for as long as it is
  // tilted, its press flags once per tilt.
  self[v_scroll_up] = self[v_jr_up];
  self[v_scroll_down] = self[v_jr_down];
  self[v_scroll_up_pressed] = self[v_jr_up_pressed];
  self[v_scroll_down_pressed] = self[v_jr_down_pressed];
  self[v_up_menu] = self[v_pad_up] || self[v_jl_up];
  self[v_left_menu] = self[v_pad_left] || self[v_jl_left];
  self[v_down_menu] = self[v_pad_down] || self[v_jl_down];
  self[v_right_menu] = self[v_pad_right] || self[v_jl_right];
  self[v_up_menu_pressed] = self[v_pad_up_pressed] || self[v_jl_up_pressed];
  self[v_left_menu_pressed] = self[v_pad_left_pressed] || self[v_jl_left_pressed];
  self[v_down_menu_pressed] = self[v_pad_down_pressed] || self[v_jl_down_pressed];
  self[v_right_menu_pressed] = self[v_pad_right_pressed] || self[v_jl_right_pressed];
  self[v_crouch] = self[v_pad_down] || self[v_jl_down];
  self[v_hide_ui] = f_gamepad_button_check(pad, gp_shoulderr) && !f_instance_exists(o_controls);
  // These become last frame's values for the next StickFlags, so they must be stored after both
  // calls above.
  self[v_jl_horizontal] = lh;
  self[v_jl_vertical] = lv;
  self[v_jr_horizontal] = rh;
  self[v_jr_vertical] = rv;
  PadMovement(self, lh, lv, rh, rv);
  // A press zooms for a single frame, like a notch of the wheel; holding the button does not
  // repeat it.
  self[v_zoom_in] = f_gamepad_button_check_pressed(pad, gp_shoulderrb);
  self[v_zoom_out] = f_gamepad_button_check_pressed(pad, gp_shoulderlb);
  const Value map = self[v_current_map];
  // The action names match the keyboard's, but the pad has to be passed so that the check reads
  // this player's device.
  self[v_jump] = input_map_check(map, "jump"_s, INPUT_CHECK::HELD, pad);
  self[v_jump_pressed] = input_map_check(map, "jump"_s, INPUT_CHECK::PRESSED, pad);
  self[v_jump_released] = input_map_check(map, "jump"_s, INPUT_CHECK::RELEASED, pad);
  self[v_interact] = input_map_check(map, "interact"_s, INPUT_CHECK::PRESSED, pad);
  self[v_interact_hold] = input_map_check(map, "interact"_s, INPUT_CHECK::HELD, pad);
  self[v_reload_tool] = input_map_check(map, "reload_tool"_s, INPUT_CHECK::PRESSED, pad);
  self[v_use_bubble_gun] = input_map_check(map, "use_bubble_gun"_s, INPUT_CHECK::HELD, pad);
  self[v_use_plasma_gun] = input_map_check(map, "use_plasma_gun"_s, INPUT_CHECK::HELD, pad);
  self[v_open_inventory] = input_map_check(map, "open_inventory"_s, INPUT_CHECK::PRESSED, pad);
  self[v_open_skilltree] = input_map_check(map, "open_skilltree"_s, INPUT_CHECK::PRESSED, pad);
  self[v_ui_back] = self[v_back] || f_gamepad_button_check_pressed(pad, gp_start);
}

// add_missing_inputs_to_map(map, family): binds every default action of the family that the map
// holds no record for; existing bindings stay whatever they hold.
TSL_SCRIPT_IN(game::input, anon_40_1_40_tsl_Object_o_input_Create_0, map, family) {
  // A family without a defaults array gives a count of 0, and the map is left as it is.
  const Value defaults = f_variable_struct_get(global[v_map_inputs], family);
  const int32_t count = f_is_array(defaults) ? f_array_length(defaults).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value action = defaults[i];
    // Undefined means that the map has no entry under that name. Testing for it keeps the call
    // from overwriting a player's binding with the default.
    if (f_variable_struct_get(map, action[v_name]).IsUndefined())
      input_map_add(map, action[v_name], action[v_input]);
  }
}

// connected_gamepads(): takes up one newly connected pad (with the dead zone), or drops one that
// went away; pads that appear together are taken up over successive frames, lowest first.
TSL_SCRIPT_IN(game::input, anon_40_2_40_tsl_Object_o_input_Create_0) {
  for (Value pad = 0; pad < f_gamepad_get_device_count(); ++pad) {
    // An index of -1 means the pad is not listed. Example: if pads 0 and 1 appear together, the
    // first call adds 0 and returns; the next finds 0 listed and adds 1.
    const Value index = f_ds_list_find_index(self[v_gamepad_devices], pad);
    const bool connected = bool(f_gamepad_is_connected(pad));
    if (connected && index == -1) {
      f_ds_list_add(self[v_gamepad_devices], pad);
      // Set each time a pad is added, so one that was unplugged and comes back gets it again.
      // StickFlags and is_aiming compare tilts with exactly 0 and depend on it.
      f_gamepad_set_axis_deadzone(pad, self[v_gamepad_deadzone]);
      return;
    }
    if (!connected && index != -1) {
      f_ds_list_delete(self[v_gamepad_devices], index);
      return;
    }
  }
}

// switch_to_keyboard(): the keyboard and mouse become the device family in use.
TSL_SCRIPT_IN(game::input, anon_40_1_40_tsl_Object_o_input_Step_1) {
  self[v_state] = f_int64(0);
  // -1 also releases the pad: SwitchToAPad in another manager no longer finds it owned.
  self[v_gamepad_device] = -1;
  self[v_input_guide] = self[v_input_guides][v_pc];
}

// switch_to_gamepad(device): the pad becomes the device family in use; its description decides
// between the PlayStation and the Xbox names and glyphs.
TSL_SCRIPT_IN(game::input, anon_40_2_40_tsl_Object_o_input_Step_1, device) {
  // This runs in Begin Step before the flags are refreshed, so GamepadState already reads the new
  // pad in the same frame.
  self[v_state] = f_int64(1);
  self[v_gamepad_device] = device;
  // The words below are in lower case, so the description must be too. Example: a description
  // containing "PS5" matches "ps5".
  const Value description = f_string_lower(f_gamepad_get_description(device));
  // Cleared first, so that an Xbox pad taken up after a PlayStation one does not inherit its
  // glyphs. The flag is global, so the latest pad to be switched to decides it.
  global[v_is_playstation_controller] = false;
  for (const Value& word : {"playstation"_s, "ps5"_s, "ps4"_s, "dualshock"_s, "dualsense"_s}) {
    if (f_string_pos(word, description) != 0) {
      global[v_is_playstation_controller] = true;
      break;
    }
  }
  const bool playstation = bool(global[v_is_playstation_controller]);
  // Create names the pad's default inputs by the flag's value at that time; this call passes on
  // the family found now, so the map and the guide go by the same one.
  input_map_switch_console(self[v_gamepad_map], playstation ? "playstation"_s : "xbox"_s);
  self[v_input_guide] = self[v_input_guides][playstation ? v_playstation : v_xbox];
}

// The order matters here. The dead zone and the pad list precede the first connected_gamepads
// call, the glyph sets precede the choice of input_guide, and the default tables and both empty
// maps precede the calls that fill them.
TSL_EVENT_IN(game::input, o_input, Create, 0) {
  self[v_input_id] = 0;
  self[v_depth] = -15100;
  self[v_just_switched_input_mode] = false;
  self[v_invisible_frames] = 0;
  // As a share of the full tilt: a stick pushed less than a quarter of the way reads as 0.
  self[v_gamepad_deadzone] = 0.25;
  self[v_is_swapping_inputs] = false;
  self[v_move_force] = 1;
  self[v_aim_force] = 1;
  for (const tsl::Variable* flag : {&v_is_moving_horizontal, &v_is_moving_any, &v_move_ui})
    self[*flag] = false;
  for (const tsl::Variable* number : {&v_dir_move, &v_dir_move_ui, &v_aim_dir, &v_skill_offset_dir})
    self[*number] = 0;
  for (const tsl::Variable* flag :
       {&v_dir_move_pressed, &v_dir_move_released, &v_was_dir_move_presssing, &v_open_skilltree})
    self[*flag] = false;
  self[v_aim_offset] = 0;
  self[v_is_aiming] = false;
  self[v_input_guides] = tsl::NewStruct(
      {{v_pc, GlyphSet(s_glyph_pc_confirm, s_glyph_pc_back, s_glyph_pc_select, s_glyph_pc_confirm,
                       s_glyph_pc_zoom, s_glyph_pc_move, s_glyph_pc_hide_ui)},
       {v_xbox, GlyphSet(s_glyph_xbox_confirm, s_glyph_xbox_back, s_glyph_pad_select, s_glyph_xbox_confirm,
                         s_glyph_xbox_zoom, s_glyph_pad_move, s_glyph_xbox_hide_ui)},
       {v_playstation, GlyphSet(s_glyph_playstation_confirm, s_glyph_playstation_back, s_glyph_pad_select,
                                s_glyph_playstation_upgrade, s_glyph_playstation_zoom, s_glyph_pad_move,
                                s_glyph_playstation_hide_ui)}});
  // Consoles and the Steam Deck start in the gamepad state with pad 0 as the device, before a
  // button has been released; elsewhere the keyboard starts and the device is -1.
  const bool pad_first = global[v_is_platform_console] || global[v_is_steam_deck];
  self[v_state] = f_int64(pad_first ? 1 : 0);
  if (self[v_state] == 0)
    self[v_input_guide] = self[v_input_guides][v_pc];
  else
    self[v_input_guide] = self[v_input_guides][global[v_is_playstation_controller] ? v_playstation : v_xbox];
  self[v_gamepad_devices] = f_ds_list_create();
  self[v_gamepad_device] = pad_first ? 0 : -1;
  self[v_connected_gamepads] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_input_Create_0, self);
  // Called once right away, so a pad that is already plugged in is listed before the first Begin
  // Step.
  self[v_connected_gamepads]();
  // The struct's variables are set before the cursor's Create runs, and that event reads available
  // to choose a starting opacity of 1, or 0 on consoles.
  global[v_cursor] = f_instance_create_depth(
      0, 0, self[v_depth], o_cursor,
      tsl::NewStruct({{v_input, self[v_id]}, {v_available, !global[v_is_platform_console]}}));
  const Value keyboard = "keyboard"_s;
  const Value mouse = "mouse"_s;
  const Value gamepad = "gamepad"_s;
  global[v_map_inputs] =
      tsl::NewStruct({{v_keyboard_and_mouse, tsl::NewArray({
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
  // This array is stored under the same name that add_missing_inputs_to_map looks up as its
  // family, so the key and the string passed below must stay alike.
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
  // current_map refers to one of the two maps, so it is set once both exist; each state's refresh
  // sets it again.
  self[v_current_map] = self[v_state] == 0 ? self[v_keyboard_and_mouse_map] : self[v_gamepad_map];
  self[v_add_missing_inputs_to_map](self[v_keyboard_and_mouse_map], "keyboard_and_mouse"_s);
  self[v_add_missing_inputs_to_map](self[v_gamepad_map], gamepad);
  // Objects may read these before the first Begin Step has run, so each needs a value from the
  // start.
  for (const tsl::Variable* flag : {&v_mouse,
                                    &v_mouse_pressed,
                                    &v_mouse_released,
                                    &v_enter,
                                    &v_enter_pressed,
                                    &v_enter_released,
                                    &v_scroll_up,
                                    &v_scroll_down,
                                    &v_hide_ui,
                                    &v_zoom_in,
                                    &v_zoom_out,
                                    &v_scroll_up_pressed,
                                    &v_scroll_down_pressed,
                                    &v_back,
                                    &v_ui_back,
                                    &v_unpause,
                                    &v_pause,
                                    &v_up_menu,
                                    &v_left_menu,
                                    &v_down_menu,
                                    &v_right_menu,
                                    &v_up_menu_pressed,
                                    &v_left_menu_pressed,
                                    &v_down_menu_pressed,
                                    &v_right_menu_pressed,
                                    &v_up,
                                    &v_down,
                                    &v_left,
                                    &v_right,
                                    &v_crouch,
                                    &v_stats,
                                    &v_interact,
                                    &v_interact_hold})
    self[*flag] = false;
  // Starting with the mouse in charge means that the first arrow key pressed in a menu takes over
  // the selection without moving it.
  self[v_mouse_selecting] = true;
  // The four stick readings start as false, which compares equal to 0, so the first tilt after
  // Create counts as a press in StickFlags.
  for (const tsl::Variable* flag :
       {&v_jl_horizontal,   &v_jl_vertical,      &v_jr_horizontal,   &v_jr_vertical,     &v_jl_up,
        &v_jl_down,         &v_jl_left,          &v_jl_right,        &v_jl_up_pressed,   &v_jl_down_pressed,
        &v_jl_left_pressed, &v_jl_right_pressed, &v_jr_up,           &v_jr_down,         &v_jr_left,
        &v_jr_right,        &v_jr_up_pressed,    &v_jr_down_pressed, &v_jr_left_pressed, &v_jr_right_pressed})
    self[*flag] = false;
  if (global[v_is_platform_mobile]) f_instance_create_depth(self[v_x], self[v_y], self[v_depth], o_mobile);
}

// Begin Step: the pad list, the device family in use (a pad whose start or face button was
// released takes over; Enter on the keyboard gives it back), and this frame's flags of that
// family.
TSL_EVENT_IN(game::input, o_input, Step, 1) {
  self[v_just_switched_input_mode] = false;
  // Kept to compare once both switches have had their turn, so just_switched_input_mode reports
  // the net change of the frame.
  const Value state_before = self[v_state];
  const bool player_zero = self[v_input_id] == 0;
  const int32_t input_count = f_instance_number(o_input).Int();
  if (global[v_is_steam_deck] && f_gesture_get_pinch_distance() != 1) f_gesture_pinch_distance(1);
  // The list is updated before SwitchToAPad walks it, so a pad can be listed and taken into use in
  // the same frame.
  self[v_connected_gamepads]();
  if (self[v_state] != 1 || global[v_is_platform_console] || global[v_is_steam_deck])
    SwitchToAPad(self, input_count);
  // Coming after the pad's turn, Enter wins when both are released together: state goes from 0 to
  // 1 and back to 0, and no switch is reported.
  if (self[v_state] != 0 && player_zero && !global[v_is_steam_deck] && f_keyboard_check_released(vk_enter))
    tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_input_Step_1, self)();
  if (self[v_state] != state_before) self[v_just_switched_input_mode] = true;
  // A zoom flag raised by a pinch event lasts until here; the refresh below then writes both flags
  // from the wheel or the pad's buttons.
  self[v_zoom_in] = false;
  self[v_zoom_out] = false;
  // State is written as 0 or 1 alone, so one of the two refreshes runs per frame.
  if (self[v_state] == 0) KeyboardAndMouseState(self);
  if (self[v_state] == 1) GamepadState(self);
  // This follows the refresh, so back is still held off in the frame that finds o_controls gone.
  if (!f_instance_exists(o_controls)) self[v_is_swapping_inputs] = false;
  // During a room transition the tools are dropped after the refresh has set them; movement and
  // jump flags pass through unchanged.
  if (global[v_transitioning]) {
    self[v_use_bubble_gun] = false;
    self[v_use_plasma_gun] = false;
    self[v_reload_tool] = false;
  }
  // The menu cursor moves with the pressed menu directions, within its bounds (the menus own it).
  const Value menu_pos = global[v_menu_pos];
  // With several managers, the one named by global.menu_inputs moves the selection. While a
  // binding is being swapped the directions are left to the swap.
  if (f_is_struct(menu_pos) && self[v_id] == global[v_menu_inputs] && !global[v_transitioning] &&
      !self[v_is_swapping_inputs]) {
    // The flags subtract as 0 or 1, so opposite presses in one frame cancel out.
    menu_pos[v_xpos] += self[v_right_menu_pressed] - self[v_left_menu_pressed];
    menu_pos[v_ypos] += self[v_down_menu_pressed] - self[v_up_menu_pressed];
    // The clamp includes its upper end, so xsize is the last position and not a count. Example: at
    // xpos 2 with xsize 2, a press of right gives 3 and is brought back to 2; the selection stops
    // at the edge and does not wrap.
    menu_pos[v_xpos] = f_clamp(menu_pos[v_xpos], 0, menu_pos[v_xsize]);
    menu_pos[v_ypos] = f_clamp(menu_pos[v_ypos], 0, menu_pos[v_ysize]);
  }
}

// Global pinch in: on the Steam Deck a pinch zooms out; the pinch distance becomes 150, which the
// next Begin Step puts back to 1 there.
TSL_EVENT_IN(game::input, o_input, Gesture, 71) {
  // On other platforms the pinch raises no zoom flag, and just the distance below is set.
  if (global[v_is_steam_deck]) self[v_zoom_out] = true;
  f_gesture_pinch_distance(kPinchDistance);
}

// Global pinch out: on the Steam Deck a pinch zooms in.
TSL_EVENT_IN(game::input, o_input, Gesture, 72) {
  if (global[v_is_steam_deck]) self[v_zoom_in] = true;
  f_gesture_pinch_distance(kPinchDistance);
}

}  // namespace game::input
