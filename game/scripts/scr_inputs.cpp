// scr_inputs: the vocabulary of the game's input actions and the bindings file.
//
// Every bindable key, mouse button and pad button is an input record {sprite, name, index_check,
// controller} held once in global.all_inputs (a struct of the three families "keyboard",
// "mouse" and "gamepad", each a struct from record name to record); an input map binds action
// names to records of that table, never to copies. A check kind selects the test: 0 released,
// 2 pressed, any other value held.
//
// The bindings of one player live in save/Inputs.json as {"player_0<n + 1>":
// {"keyboard_and_mouse_map": simplified, "gamepad_map": simplified}}, a simplified map binding
// each action to the pair [family, input name]; pretty JSON text followed by zero bytes up to a
// power of two. A file that is not such JSON, or whose pairs name nothing, leaves the defaults in
// place for what it cannot give (one logged line for a file that is not JSON of an object), and
// is not written back: only the player's next save replaces it.

#include <cstdint>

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
const tsl::Constant k_xbox{"xbox"};
const tsl::Constant k_playstation{"playstation"};
const tsl::Constant k_glyph_format{"s_input_{0}_{1}"};
const tsl::Constant k_blank{" "};
const tsl::Constant k_underscore{"_"};
const tsl::Constant k_player_key{"player_0"};
const tsl::Constant k_keyboard_and_mouse{"keyboard_and_mouse"};
const tsl::Constant k_keyboard_and_mouse_map{"keyboard_and_mouse_map"};
const tsl::Constant k_gamepad_map{"gamepad_map"};
const tsl::Constant k_save{"save"};
const tsl::Constant k_inputs_path{"{0}/Inputs.json"};
const tsl::Constant k_inputs_file{"Inputs.json"};
const tsl::Constant k_showdialog{"showdialog"};
const tsl::Constant k_load_failed{"Inputs.json load failed: the default bindings stay"};

constexpr int kBufferGrow = 1;
constexpr int kBufferText = 13;
constexpr int kReleased = 0;
constexpr int kPressed = 2;

struct InputRow {
  const char* family;
  const char* name;
  int32_t code;
};

// The table of bindable inputs, in the order it is built.
constexpr InputRow kInputRows[] = {
    {"keyboard", "A", 65},          {"keyboard", "B", 66},          {"keyboard", "C", 67},
    {"keyboard", "D", 68},          {"keyboard", "E", 69},          {"keyboard", "F", 70},
    {"keyboard", "G", 71},          {"keyboard", "H", 72},          {"keyboard", "I", 73},
    {"keyboard", "J", 74},          {"keyboard", "K", 75},          {"keyboard", "L", 76},
    {"keyboard", "M", 77},          {"keyboard", "N", 78},          {"keyboard", "O", 79},
    {"keyboard", "P", 80},          {"keyboard", "Q", 81},          {"keyboard", "R", 82},
    {"keyboard", "S", 83},          {"keyboard", "T", 84},          {"keyboard", "U", 85},
    {"keyboard", "V", 86},          {"keyboard", "W", 87},          {"keyboard", "X", 88},
    {"keyboard", "Y", 89},          {"keyboard", "Z", 90},          {"keyboard", "1", 49},
    {"keyboard", "2", 50},          {"keyboard", "3", 51},          {"keyboard", "4", 52},
    {"keyboard", "5", 53},          {"keyboard", "6", 54},          {"keyboard", "7", 55},
    {"keyboard", "8", 56},          {"keyboard", "9", 57},          {"keyboard", "0", 48},
    {"keyboard", "ARROW_UP", 38},   {"keyboard", "ARROW_DOWN", 40}, {"keyboard", "ARROW_LEFT", 37},
    {"keyboard", "ARROW_RIGHT", 39}, {"keyboard", "TAB", 9},        {"keyboard", "SHIFT", 16},
    {"keyboard", "CTRL", 17},       {"keyboard", "ALT", 18},        {"keyboard", "SPACE", 32},
    {"keyboard", "ENTER", 13},      {"keyboard", "BACKSPACE", 8},   {"mouse", "LMB", 1},
    {"mouse", "RMB", 2},            {"mouse", "MIDDLE", 3},         {"gamepad", "A", 32769},
    {"gamepad", "B", 32770},        {"gamepad", "X", 32771},        {"gamepad", "Y", 32772},
    {"gamepad", "CROSS", 32769},    {"gamepad", "CIRCLE", 32770},   {"gamepad", "SQUARE", 32771},
    {"gamepad", "TRIANGLE", 32772}, {"gamepad", "PAD_UP", 32781},   {"gamepad", "PAD_DOWN", 32782},
    {"gamepad", "PAD_LEFT", 32783}, {"gamepad", "PAD_RIGHT", 32784}, {"gamepad", "LB", 32773},
    {"gamepad", "LT", 32775},       {"gamepad", "RB", 32774},       {"gamepad", "RT", 32776},
    {"gamepad", "L1", 32773},       {"gamepad", "L2", 32775},       {"gamepad", "R1", 32774},
    {"gamepad", "R2", 32776},
};

// The pad records of face, shoulder and trigger buttons 32769 to 32776, by family.
constexpr const char* kPlaystationButtons[] = {"CROSS", "CIRCLE", "SQUARE", "TRIANGLE", "L1", "R1", "L2", "R2"};
constexpr const char* kXboxButtons[] = {"A", "B", "X", "Y", "LB", "RB", "LT", "RT"};
constexpr const char* kPadDirections[] = {"PAD_UP", "PAD_DOWN", "PAD_LEFT", "PAD_RIGHT"};

// add_input(family, record): files the record in its family and names its glyph sprite.
void AddInput(const Value& p_family, const Value& p_record) {
  tsl::SetAt(p_record, v_controller, p_family);
  f_variable_struct_set(f_variable_struct_get(global[v_all_inputs], p_family), tsl::GetAt(p_record, v_name), p_record);
  Value name = tsl::GetAt(p_record, v_name);
  while (f_string_pos(k_blank, name) != 0) name = f_string_replace(name, k_blank, k_underscore);
  const Value sprite_name = f_string(k_glyph_format, p_family, f_string_lower(name));
  // TODO(#27): the record's sprite = asset_get_index(sprite_name) once asset lookup is in the
  // runner; until then every record has no glyph (-1).
  (void)sprite_name;
}

// The key of a player in the bindings file: "player_0" and the player's number plus one.
Value PlayerKey(const Value& p_player) { return Value(k_player_key) + f_string(p_player + 1); }

// The record a simplified pair [family, name] names, or undefined.
Value RecordOfPair(const Value& p_pair) {
  if (!f_is_array(p_pair) || f_array_length(p_pair) < 2) return Value();
  const Value family = p_pair.At(0);
  const Value name = p_pair.At(1);
  if (!f_is_string(family) || !f_is_string(name)) return Value();
  return tsl::Call(tsl_Script_input_get_input, family, name);
}

}  // namespace

// function inputs_scr_load()
RValue& tsl_Script_inputs_scr_load(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                   RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_inputs_scr_load, 0);
  const Value table = tsl::NewStruct();
  tsl::Holder families(table.Object());
  families[v_keyboard] = tsl::NewStruct();
  families[v_mouse] = tsl::NewStruct();
  families[v_gamepad] = tsl::NewStruct();
  global[v_all_inputs] = table;
  TSL_LINE(2);
  for (const InputRow& row : kInputRows) {
    const Value record = tsl::NewStruct();
    tsl::Holder fields(record.Object());
    fields[v_sprite] = -1;
    fields[v_name] = row.name;
    fields[v_index_check] = row.code;
    fields[v_controller] = row.family;
    AddInput(row.family, record);
  }
  return tsl::Return(r_result, Value());
}

// function input_get_input(family, name): undefined when the family has no such record (or the
// family is none of the three).
RValue& tsl_Script_input_get_input(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                   RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_get_input, 2);
  const Value records = f_variable_struct_get(global[v_all_inputs], arguments[0]);
  if (!f_is_struct(records)) return tsl::Return(r_result, Value());
  return tsl::Return(r_result, f_variable_struct_get(records, arguments[1]));
}

// function input_index_get_console_input(code, family): the family's record of a pad code, or -1.
RValue& tsl_Script_input_index_get_console_input(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                                 int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_index_get_console_input, 2);
  const Value code = arguments[0];
  const Value family = arguments[1];
  const bool face_shoulder_trigger = code >= 32769 && code <= 32776;
  if (face_shoulder_trigger && family == k_playstation)
    return tsl::Return(r_result, tsl::Call(tsl_Script_input_get_input, k_gamepad,
                                           kPlaystationButtons[(code - 32769).Int()]));
  TSL_LINE(2);
  if (face_shoulder_trigger && family == k_xbox)
    return tsl::Return(r_result,
                       tsl::Call(tsl_Script_input_get_input, k_gamepad, kXboxButtons[(code - 32769).Int()]));
  TSL_LINE(3);
  if (code >= 32781 && code <= 32784)
    return tsl::Return(r_result,
                       tsl::Call(tsl_Script_input_get_input, k_gamepad, kPadDirections[(code - 32781).Int()]));
  return tsl::Return(r_result, -1);
}

// function input_map_add(map, action, input)
RValue& tsl_Script_input_map_add(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                 RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_map_add, 3);
  f_variable_struct_set(arguments[0], arguments[1], arguments[2]);
  return tsl::Return(r_result, Value());
}

// function input_check(input, kind, device = -1)
RValue& tsl_Script_input_check(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                               RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_check, 3);
  const Value input = arguments[0];
  const Value kind = arguments[1];
  const Value code = tsl::GetAt(input, v_index_check);
  const Value controller = tsl::GetAt(input, v_controller);
  if (controller == k_keyboard) {
    if (kind == kReleased) return tsl::Return(r_result, f_keyboard_check_released(code));
    if (kind == kPressed) return tsl::Return(r_result, f_keyboard_check_pressed(code));
    return tsl::Return(r_result, f_keyboard_check(code));
  }
  TSL_LINE(2);
  if (controller == k_mouse) {
    if (kind == kReleased) return tsl::Return(r_result, f_mouse_check_button_released(code));
    if (kind == kPressed) return tsl::Return(r_result, f_mouse_check_button_pressed(code));
    return tsl::Return(r_result, f_mouse_check_button(code));
  }
  // TODO(#33): the gamepad family's tests (gamepad_button_check_released, _pressed and
  // gamepad_button_check of the device) once the pad built-ins are in the runner; until then no
  // pad is there, and a pad test is false.
  return tsl::Return(r_result, false);
}

// function input_map_check(map, action, kind = 1, device = -1): false for an action the map lacks.
RValue& tsl_Script_input_map_check(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                   RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_map_check, 4);
  const Value input = f_variable_struct_get(arguments[0], arguments[1]);
  if (!f_is_struct(input)) return tsl::Return(r_result, false);
  const Value kind = arguments[2].IsUndefined() ? Value(1) : arguments[2];
  const Value device = arguments[3].IsUndefined() ? Value(-1) : arguments[3];
  return tsl::Return(r_result, tsl::Call(tsl_Script_input_check, input, kind, device));
}

// function input_check_any(family, device = -1): the first record of the family pressed in this
// step, or -1.
RValue& tsl_Script_input_check_any(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                   RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_check_any, 2);
  const Value device = arguments[1].IsUndefined() ? Value(-1) : arguments[1];
  const Value records = f_variable_struct_get(global[v_all_inputs], arguments[0]);
  const Value names = f_struct_get_names(records);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value input = f_variable_struct_get(records, names.At(i));
    if (tsl::Call(tsl_Script_input_check, input, kPressed, device)) return tsl::Return(r_result, input);
  }
  return tsl::Return(r_result, -1);
}

// function input_map_switch_console(map, family): every pad action to the family's record of its
// button.
RValue& tsl_Script_input_map_switch_console(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                            int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_map_switch_console, 2);
  const Value map = arguments[0];
  const Value names = f_struct_get_names(map);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value input = f_variable_struct_get(map, names.At(i));
    if (!f_is_struct(input)) continue;
    const Value console =
        tsl::Call(tsl_Script_input_index_get_console_input, tsl::GetAt(input, v_index_check), arguments[1]);
    if (console != -1) f_variable_struct_set(map, names.At(i), console);
  }
  return tsl::Return(r_result, Value());
}

// function input_map_simplify(map): a new map of [family, name] pairs.
RValue& tsl_Script_input_map_simplify(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                      RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_map_simplify, 1);
  const Value map = arguments[0];
  const Value simplified = tsl::NewStruct();
  const Value names = f_struct_get_names(map);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value input = f_variable_struct_get(map, names.At(i));
    // An action left without a record (a file's pair that named nothing) is not written.
    if (!f_is_struct(input)) continue;
    f_variable_struct_set(simplified, names.At(i),
                          tsl::NewArray({tsl::GetAt(input, v_controller), tsl::GetAt(input, v_name)}));
  }
  return tsl::Return(r_result, simplified);
}

// function input_map_unsimplify(simplified): a new map of the records the pairs name; a pair that
// names none (or is no pair of texts) gives its action no record.
RValue& tsl_Script_input_map_unsimplify(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                        RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_input_map_unsimplify, 1);
  const Value simplified = arguments[0];
  const Value map = tsl::NewStruct();
  if (!f_is_struct(simplified)) return tsl::Return(r_result, map);
  const Value names = f_struct_get_names(simplified);
  for (int32_t i = 0; i < names.Length(); ++i)
    f_variable_struct_set(map, names.At(i), RecordOfPair(f_variable_struct_get(simplified, names.At(i))));
  return tsl::Return(r_result, map);
}

// The save's completion: nothing to do.
// tsl-name: tsl_Script_anon@1@tsl_Script_save_inputs
RValue& tsl_Script_anon_1_save_inputs(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                      RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_save_inputs, 0);
  return tsl::Return(r_result, Value());
}

// function save_inputs(player, keyboard_and_mouse_map, gamepad_map)
RValue& tsl_Script_save_inputs(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                               RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_save_inputs, 3);
  if (global[v_async_type] == 1) return tsl::Return(r_result, Value());
  TSL_LINE(2);
  const Value maps = tsl::NewStruct();
  f_variable_struct_set(maps, k_keyboard_and_mouse_map, tsl::Call(tsl_Script_input_map_simplify, arguments[1]));
  f_variable_struct_set(maps, k_gamepad_map, tsl::Call(tsl_Script_input_map_simplify, arguments[2]));
  const Value data = tsl::NewStruct();
  f_variable_struct_set(data, PlayerKey(arguments[0]), maps);
  TSL_LINE(4);
  const Value text = f_json_stringify(data, true);
  const Value buffer = f_buffer_create(1, kBufferGrow, 1);
  TSL_LINE(6);
  f_buffer_async_group_begin(k_save);
  f_buffer_async_group_option(k_showdialog, 0);
  f_buffer_write(buffer, kBufferText, text);
  f_buffer_save_async(buffer, k_inputs_file, 0, f_buffer_get_size(buffer));
  const Value id = f_buffer_async_group_end();
  tsl::Call(tsl_Script_async_create_package, 0, id, buffer, tsl::Method(tsl_Script_anon_1_save_inputs, nullptr));
  return tsl::Return(r_result, Value());
}

// The load's completion, with the package as self: the player's maps from the file, completed
// from the defaults, on every input manager.
// tsl-name: tsl_Script_anon@1@tsl_Script_load_inputs
RValue& tsl_Script_anon_1_load_inputs(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                      RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_load_inputs, 0);
  const Value text = f_buffer_read(self[v_buffer], kBufferText);
  Value data;
  try {
    if (f_is_string(text)) data = f_json_parse(text);
  } catch (const script::VVTSLException&) {
  }
  if (!f_is_struct(data)) {
    f_show_debug_message(k_load_failed);
    return tsl::Return(r_result, Value());
  }
  TSL_LINE(3);
  const Value player = f_variable_struct_get(data, self[v_player_text]);
  if (!f_is_struct(player)) return tsl::Return(r_result, Value());
  TSL_LINE(4);
  tsl::With(game::assets::o_input, [&] {
    self[v_keyboard_and_mouse_map] =
        tsl::Call(tsl_Script_input_map_unsimplify, f_variable_struct_get(player, k_keyboard_and_mouse_map));
    self[v_gamepad_map] = tsl::Call(tsl_Script_input_map_unsimplify, f_variable_struct_get(player, k_gamepad_map));
    tsl::Call(self[v_add_missing_inputs_to_map], self[v_keyboard_and_mouse_map], k_keyboard_and_mouse);
    tsl::Call(self[v_add_missing_inputs_to_map], self[v_gamepad_map], k_gamepad);
  });
  return tsl::Return(r_result, Value());
}

// function load_inputs(player)
RValue& tsl_Script_load_inputs(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                               RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_load_inputs, 1);
  const Value key = PlayerKey(arguments[0]);
  if (!f_file_exists(f_string(k_inputs_path, k_save))) return tsl::Return(r_result, Value());
  TSL_LINE(3);
  f_buffer_async_group_begin(k_save);
  f_buffer_async_group_option(k_showdialog, 0);
  const Value buffer = f_buffer_create(1, kBufferGrow, 1);
  f_buffer_load_async(buffer, k_inputs_file, 0, -1);
  const Value id = f_buffer_async_group_end();
  TSL_LINE(4);
  const Value package =
      tsl::Call(tsl_Script_async_create_package, 1, id, buffer, tsl::Method(tsl_Script_anon_1_load_inputs, nullptr));
  tsl::SetAt(package, v_player_text, key);
  return tsl::Return(r_result, Value());
}
