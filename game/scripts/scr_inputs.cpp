// scr_inputs: the vocabulary of the game's input actions and the bindings file.
//
// Every bindable key, mouse button and pad button is an input record {sprite, name, index_check,
// controller} held once in global.all_inputs (a struct of the three families "keyboard",
// "mouse" and "gamepad", each a struct from record name to record); an input map binds action
// names to records of that table, never to copies. A check kind (INPUT_CHECK) selects the test:
// released, pressed, or any other value held.
//
// The bindings of one player live in save/Inputs.json as {"player_0<n + 1>":
// {"keyboard_and_mouse_map": simplified, "gamepad_map": simplified}}, a simplified map binding
// each action to the pair [family, input name]; pretty JSON text followed by zero bytes up to a
// power of two. A file that is not such JSON, or whose pairs name nothing or an input of the
// other map's device, leaves the defaults in place for what it cannot give (one logged line for a
// file that is not JSON of an object), and is not written back: only the player's next save
// replaces it.

#include "game/Game_Names.h"
#include "runner/script/Script_Exception.h"

namespace game::inputs {

struct InputRow {
  const char* family;
  const char* name;
  int32_t code;
};

// The table of bindable inputs, in the order it is built.
constexpr InputRow kInputRows[] = {
    {"keyboard", "A", 'A'},
    {"keyboard", "B", 'B'},
    {"keyboard", "C", 'C'},
    {"keyboard", "D", 'D'},
    {"keyboard", "E", 'E'},
    {"keyboard", "F", 'F'},
    {"keyboard", "G", 'G'},
    {"keyboard", "H", 'H'},
    {"keyboard", "I", 'I'},
    {"keyboard", "J", 'J'},
    {"keyboard", "K", 'K'},
    {"keyboard", "L", 'L'},
    {"keyboard", "M", 'M'},
    {"keyboard", "N", 'N'},
    {"keyboard", "O", 'O'},
    {"keyboard", "P", 'P'},
    {"keyboard", "Q", 'Q'},
    {"keyboard", "R", 'R'},
    {"keyboard", "S", 'S'},
    {"keyboard", "T", 'T'},
    {"keyboard", "U", 'U'},
    {"keyboard", "V", 'V'},
    {"keyboard", "W", 'W'},
    {"keyboard", "X", 'X'},
    {"keyboard", "Y", 'Y'},
    {"keyboard", "Z", 'Z'},
    {"keyboard", "1", '1'},
    {"keyboard", "2", '2'},
    {"keyboard", "3", '3'},
    {"keyboard", "4", '4'},
    {"keyboard", "5", '5'},
    {"keyboard", "6", '6'},
    {"keyboard", "7", '7'},
    {"keyboard", "8", '8'},
    {"keyboard", "9", '9'},
    {"keyboard", "0", '0'},
    {"keyboard", "ARROW_UP", vk_up},
    {"keyboard", "ARROW_DOWN", vk_down},
    {"keyboard", "ARROW_LEFT", vk_left},
    {"keyboard", "ARROW_RIGHT", vk_right},
    {"keyboard", "TAB", vk_tab},
    {"keyboard", "SHIFT", vk_shift},
    {"keyboard", "CTRL", vk_control},
    {"keyboard", "ALT", vk_alt},
    {"keyboard", "SPACE", vk_space},
    {"keyboard", "ENTER", vk_enter},
    {"keyboard", "BACKSPACE", vk_backspace},
    {"mouse", "LMB", mb_left},
    {"mouse", "RMB", mb_right},
    {"mouse", "MIDDLE", mb_middle},
    {"gamepad", "A", gp_face1},
    {"gamepad", "B", gp_face2},
    {"gamepad", "X", gp_face3},
    {"gamepad", "Y", gp_face4},
    {"gamepad", "CROSS", gp_face1},
    {"gamepad", "CIRCLE", gp_face2},
    {"gamepad", "SQUARE", gp_face3},
    {"gamepad", "TRIANGLE", gp_face4},
    {"gamepad", "PAD_UP", gp_padu},
    {"gamepad", "PAD_DOWN", gp_padd},
    {"gamepad", "PAD_LEFT", gp_padl},
    {"gamepad", "PAD_RIGHT", gp_padr},
    {"gamepad", "LB", gp_shoulderl},
    {"gamepad", "LT", gp_shoulderlb},
    {"gamepad", "RB", gp_shoulderr},
    {"gamepad", "RT", gp_shoulderrb},
    {"gamepad", "L1", gp_shoulderl},
    {"gamepad", "L2", gp_shoulderlb},
    {"gamepad", "R1", gp_shoulderr},
    {"gamepad", "R2", gp_shoulderrb},
};

// The pad records of the face, shoulder and trigger buttons gp_face1 to gp_shoulderrb, by
// family; and of the pad directions gp_padu to gp_padr.
constexpr const char* kPlaystationButtons[] = {"CROSS", "CIRCLE", "SQUARE", "TRIANGLE",
                                               "L1",    "R1",     "L2",     "R2"};
constexpr const char* kXboxButtons[] = {"A", "B", "X", "Y", "LB", "RB", "LT", "RT"};
constexpr const char* kPadDirections[] = {"PAD_UP", "PAD_DOWN", "PAD_LEFT", "PAD_RIGHT"};

// add_input(family, record): files the record in its family and names its glyph sprite.
void AddInput(const Value& p_family, const Value& p_record) {
  p_record[v_controller] = p_family;
  f_variable_struct_set(f_variable_struct_get(global[v_all_inputs], p_family), p_record[v_name], p_record);
  Value name = p_record[v_name];
  while (f_string_pos(" "_s, name) != 0) name = f_string_replace(name, " "_s, "_"_s);
  p_record[v_sprite] = f_asset_get_index(f_string("s_input_{0}_{1}"_s, p_family, f_string_lower(name)));
}

// The key of a player in the bindings file: "player_0" and the player's number plus one.
Value PlayerKey(const Value& p_player) {
  return "player_0"_s + f_string(p_player + 1);
}

// The record a simplified pair [family, name] names, or undefined.
Value RecordOfPair(const Value& p_pair) {
  if (!f_is_array(p_pair) || f_array_length(p_pair) < 2) return undefined;
  const Value family = p_pair[0];
  const Value name = p_pair[1];
  if (!f_is_string(family) || !f_is_string(name)) return undefined;
  return input_get_input(family, name);
}

TSL_SCRIPT_IN(game::inputs, inputs_scr_load) {
  global[v_all_inputs] = tsl::NewStruct(
      {{v_keyboard, tsl::NewStruct()}, {v_mouse, tsl::NewStruct()}, {v_gamepad, tsl::NewStruct()}});
  for (const InputRow& row : kInputRows) {
    const Value record = tsl::NewStruct(
        {{v_sprite, -1}, {v_name, row.name}, {v_index_check, row.code}, {v_controller, row.family}});
    AddInput(row.family, record);
  }
}

// input_get_input(family, name): undefined when the family has no such record (or the family is
// none of the three).
TSL_SCRIPT_IN(game::inputs, input_get_input, family, name) {
  const Value records = f_variable_struct_get(global[v_all_inputs], family);
  if (!f_is_struct(records)) return undefined;
  return f_variable_struct_get(records, name);
}

// input_index_get_console_input(code, family): the family's record of a pad code, or -1.
TSL_SCRIPT_IN(game::inputs, input_index_get_console_input, code, family)->Value {
  const bool face_shoulder_trigger = code >= gp_face1 && code <= gp_shoulderrb;
  if (face_shoulder_trigger && family == "playstation"_s)
    return input_get_input("gamepad"_s, kPlaystationButtons[(code - gp_face1).Int()]);
  if (face_shoulder_trigger && family == "xbox"_s)
    return input_get_input("gamepad"_s, kXboxButtons[(code - gp_face1).Int()]);
  if (code >= gp_padu && code <= gp_padr)
    return input_get_input("gamepad"_s, kPadDirections[(code - gp_padu).Int()]);
  return -1;
}

TSL_SCRIPT_IN(game::inputs, input_map_add, map, action, input) {
  f_variable_struct_set(map, action, input);
}

// input_check(input, kind, device = -1)
TSL_SCRIPT_IN(game::inputs, input_check, input, kind, device)->Value {
  const Value code = input[v_index_check];
  const Value controller = input[v_controller];
  if (controller == "keyboard"_s) {
    if (kind == INPUT_CHECK::RELEASED) return f_keyboard_check_released(code);
    if (kind == INPUT_CHECK::PRESSED) return f_keyboard_check_pressed(code);
    return f_keyboard_check(code);
  }
  if (controller == "mouse"_s) {
    if (kind == INPUT_CHECK::RELEASED) return f_mouse_check_button_released(code);
    if (kind == INPUT_CHECK::PRESSED) return f_mouse_check_button_pressed(code);
    return f_mouse_check_button(code);
  }
  if (controller == "gamepad"_s) {
    // The device is the pad slot: -1, or a slot without a pad, tests false.
    if (device.IsUndefined()) device = -1;
    if (kind == INPUT_CHECK::RELEASED) return f_gamepad_button_check_released(device, code);
    if (kind == INPUT_CHECK::PRESSED) return f_gamepad_button_check_pressed(device, code);
    return f_gamepad_button_check(device, code);
  }
  return false;
}

// input_map_check(map, action, kind = INPUT_CHECK.HELD, device = -1): false for an action the map
// lacks.
TSL_SCRIPT_IN(game::inputs, input_map_check, map, action, kind, device)->Value {
  const Value input = f_variable_struct_get(map, action);
  if (!f_is_struct(input)) return false;
  if (kind.IsUndefined()) kind = INPUT_CHECK::HELD;
  if (device.IsUndefined()) device = -1;
  return input_check(input, kind, device);
}

// input_check_any(family, device = -1): the first record of the family pressed in this step, or
// -1.
TSL_SCRIPT_IN(game::inputs, input_check_any, family, device)->Value {
  if (device.IsUndefined()) device = -1;
  const Value records = f_variable_struct_get(global[v_all_inputs], family);
  const Value names = f_struct_get_names(records);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value input = f_variable_struct_get(records, names[i]);
    if (input_check(input, INPUT_CHECK::PRESSED, device)) return input;
  }
  return -1;
}

// input_map_switch_console(map, family): every pad action to the family's record of its button.
TSL_SCRIPT_IN(game::inputs, input_map_switch_console, map, family) {
  const Value names = f_struct_get_names(map);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value input = f_variable_struct_get(map, names[i]);
    if (!f_is_struct(input)) continue;
    const Value console = input_index_get_console_input(input[v_index_check], family);
    if (console != -1) f_variable_struct_set(map, names[i], console);
  }
}

// input_map_simplify(map): a new map of [family, name] pairs.
TSL_SCRIPT_IN(game::inputs, input_map_simplify, map) {
  const Value simplified = tsl::NewStruct();
  const Value names = f_struct_get_names(map);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value input = f_variable_struct_get(map, names[i]);
    // An action left without a record (a file's pair that named nothing) is not written.
    if (!f_is_struct(input)) continue;
    f_variable_struct_set(simplified, names[i], tsl::NewArray({input[v_controller], input[v_name]}));
  }
  return simplified;
}

// input_map_unsimplify(simplified): a new map of the records the pairs name; a pair that names
// none (or is no pair of texts) gives its action no record.
TSL_SCRIPT_IN(game::inputs, input_map_unsimplify, simplified) {
  const Value map = tsl::NewStruct();
  if (!f_is_struct(simplified)) return map;
  const Value names = f_struct_get_names(simplified);
  for (int32_t i = 0; i < names.Length(); ++i)
    f_variable_struct_set(map, names[i], RecordOfPair(f_variable_struct_get(simplified, names[i])));
  return map;
}

// The save's completion: a file that was not written is logged.
TSL_SCRIPT_IN(game::inputs, anon_40_1_40_tsl_Script_save_inputs) {
  (void)async_save_written("Inputs.json"_s);
}

TSL_SCRIPT_IN(game::inputs, save_inputs, player, keyboard_and_mouse_map, gamepad_map) {
  if (global[v_async_type] == 1) return;
  const Value maps = tsl::NewStruct();
  f_variable_struct_set(maps, "keyboard_and_mouse_map"_s, input_map_simplify(keyboard_and_mouse_map));
  f_variable_struct_set(maps, "gamepad_map"_s, input_map_simplify(gamepad_map));
  const Value data = tsl::NewStruct();
  f_variable_struct_set(data, PlayerKey(player), maps);
  const Value text = f_json_stringify(data, true);
  const Value buffer = f_buffer_create(1, buffer_grow, 1);
  f_buffer_async_group_begin("save"_s);
  f_buffer_async_group_option("showdialog"_s, 0);
  f_buffer_write(buffer, buffer_text, text);
  f_buffer_save_async(buffer, "Inputs.json"_s, 0, f_buffer_get_size(buffer));
  const Value id = f_buffer_async_group_end();
  async_create_package(0, id, buffer, tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_save_inputs, nullptr));
}

// A map read from the file, keeping only the actions bound to a record of the map's families
// (p_second undefined for one family): a pair that named nothing or an input of the other
// device leaves its action to the defaults, or out for an action the game does not have.
Value ReadMap(const Value& p_player, const Value& p_member, const Value& p_first, const Value& p_second) {
  const Value map = input_map_unsimplify(f_variable_struct_get(p_player, p_member));
  const Value names = f_struct_get_names(map);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value record = f_variable_struct_get(map, names[i]);
    const bool fits =
        f_is_struct(record) && (record[v_controller] == p_first || record[v_controller] == p_second);
    if (!fits) f_variable_struct_remove(map, names[i]);
  }
  return map;
}

// The load's completion, with the package as self: the player's maps from the file, completed
// from the defaults, on every input manager.
TSL_SCRIPT_IN(game::inputs, anon_40_1_40_tsl_Script_load_inputs) {
  const Value text = f_buffer_read(self[v_buffer], buffer_text);
  Value data;
  try {
    if (f_is_string(text)) data = f_json_parse(text);
  } catch (const script::VVTSLException&) {
  }
  if (!f_is_struct(data)) {
    f_show_debug_message("Inputs.json load failed: the default bindings stay"_s);
    return;
  }
  const Value player = f_variable_struct_get(data, self[v_player_text]);
  if (!f_is_struct(player)) return;
  tsl::With(o_input, [&] {
    self[v_keyboard_and_mouse_map] = ReadMap(player, "keyboard_and_mouse_map"_s, "keyboard"_s, "mouse"_s);
    self[v_gamepad_map] = ReadMap(player, "gamepad_map"_s, "gamepad"_s, undefined);
    self[v_add_missing_inputs_to_map](self[v_keyboard_and_mouse_map], "keyboard_and_mouse"_s);
    self[v_add_missing_inputs_to_map](self[v_gamepad_map], "gamepad"_s);
  });
}

TSL_SCRIPT_IN(game::inputs, load_inputs, player) {
  const Value key = PlayerKey(player);
  if (!f_file_exists(f_string("{0}/Inputs.json"_s, "save"_s))) return;
  f_buffer_async_group_begin("save"_s);
  f_buffer_async_group_option("showdialog"_s, 0);
  const Value buffer = f_buffer_create(1, buffer_grow, 1);
  f_buffer_load_async(buffer, "Inputs.json"_s, 0, -1);
  const Value id = f_buffer_async_group_end();
  const Value package = async_create_package(
      1, id, buffer, tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_load_inputs, nullptr));
  package[v_player_text] = key;
}

}  // namespace game::inputs
