// scr_settings: the player's settings, globals named by the members of one record of defaults,
// global.settings_base_struct, kept in save/Settings.json as pretty JSON text followed by zero
// bytes up to a power of two. Both directions go through the packages of scr_save.
//
// A Settings.json that is empty or is not JSON of an object leaves the defaults in place with one
// logged line and is not written back: only the next save replaces it.

#include "game/Game_Names.h"
#include "game/tsl/Tsl_Constant.h"

using script::RValue;
using script::VVObjectBase;

namespace {

using tsl::Value;

const tsl::Constant k_save{"save"};
const tsl::Constant k_settings_path{"{0}/Settings.json"};
const tsl::Constant k_settings_file{"Settings.json"};
const tsl::Constant k_showdialog{"showdialog"};
const tsl::Constant k_load_failed{"Settings.json load failed: the default settings stay"};

constexpr int kBufferGrow = 1;
constexpr int kBufferText = 13;

// The JSON text of a settings file as a struct; undefined when it holds no JSON object.
Value ParseSettings(const Value& p_text) {
  if (!f_is_string(p_text)) return Value();
  try {
    const Value loaded = f_json_parse(p_text);
    if (f_is_struct(loaded)) return loaded;
  } catch (const script::VVTSLException&) {
  }
  return Value();
}

}  // namespace

// The save's completion: nothing to do.
// tsl-name: tsl_Script_anon@1@tsl_Script_save_settings
RValue& tsl_Script_anon_1_save_settings(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                        RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_save_settings, 0);
  return tsl::Return(r_result, Value());
}

// function save_settings()
RValue& tsl_Script_save_settings(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                 RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_save_settings, 0);
  if (global[v_async_type] == 1) return tsl::Return(r_result, Value());
  TSL_LINE(2);
  const Value data = tsl::NewStruct();
  const Value names = f_struct_get_names(global[v_settings_base_struct]);
  for (int32_t i = 0; i < names.Length(); ++i) f_variable_struct_set(data, names.At(i), f_variable_global_get(names.At(i)));
  TSL_LINE(3);
  const Value text = f_json_stringify(data, true);
  const Value buffer = f_buffer_create(1, kBufferGrow, 1);
  TSL_LINE(5);
  f_buffer_async_group_begin(k_save);
  f_buffer_async_group_option(k_showdialog, 0);
  f_buffer_write(buffer, kBufferText, text);
  f_buffer_save_async(buffer, k_settings_file, 0, f_buffer_get_size(buffer));
  const Value id = f_buffer_async_group_end();
  TSL_LINE(6);
  tsl::Call(tsl_Script_async_create_package, 0, id, buffer, tsl::Method(tsl_Script_anon_1_save_settings, nullptr));
  return tsl::Return(r_result, Value());
}

// The load's completion, with the package as self: the file's settings over the defaults.
// tsl-name: tsl_Script_anon@1@tsl_Script_settings_scr_load
RValue& tsl_Script_anon_1_settings_scr_load(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                            int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_settings_scr_load, 0);
  const Value loaded = ParseSettings(f_buffer_read(self[v_buffer], kBufferText));
  if (loaded.IsUndefined()) {
    f_show_debug_message(k_load_failed);
    return tsl::Return(r_result, Value());
  }
  TSL_LINE(3);
  tsl::Call(tsl_Script_struct_copy_missing_variables, global[v_settings_base_struct], loaded);
  tsl::Call(tsl_Script_load_global_variables, loaded);
  // TODO(#37): get_language_index() and load_language() once the language module is in the game.
  return tsl::Return(r_result, Value());
}

// function settings_scr_load()
RValue& tsl_Script_settings_scr_load(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                     RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_settings_scr_load, 0);
  tsl::Call(tsl_Script_load_global_variables, global[v_settings_base_struct]);
  TSL_LINE(2);
  if (!f_file_exists(f_string(k_settings_path, k_save))) {
    tsl::Call(tsl_Script_save_settings);
    return tsl::Return(r_result, Value());
  }
  TSL_LINE(4);
  f_buffer_async_group_begin(k_save);
  f_buffer_async_group_option(k_showdialog, 0);
  const Value buffer = f_buffer_create(1, kBufferGrow, 1);
  f_buffer_load_async(buffer, k_settings_file, 0, -1);
  const Value id = f_buffer_async_group_end();
  tsl::Call(tsl_Script_async_create_package, 1, id, buffer,
            tsl::Method(tsl_Script_anon_1_settings_scr_load, nullptr));
  return tsl::Return(r_result, Value());
}

// The asset's top level: the record of the settings and their defaults, and the display and
// aiming constants.
RValue& tsl_GlobalScript_scr_settings(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                      RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_GlobalScript_scr_settings, 0);
  const Value record = tsl::NewStruct();
  tsl::Holder settings(record.Object());
  settings[v_pause_out_of_focus] = false;
  settings[v_resolution_w] = 1280;
  settings[v_resolution_h] = 720;
  settings[v_speedrun_timer] = false;
  settings[v_open_inventory_when_full] = true;
  settings[v_aim_assist] = true;
  settings[v_aim_offset] = 1;
  settings[v_volume_general] = 1;
  settings[v_volume_music] = 0.5;
  settings[v_volume_sounds] = 0.5;
  settings[v_language] = f_os_get_language();
  settings[v_fullscreen] = true;
  settings[v_reduced_flashing_effects] = 0;
  settings[v_screenshake_amount] = 1;
  settings[v_aberration_amount] = 1;
  settings[v_screenshot_index] = 0;
  global[v_settings_base_struct] = record;
  TSL_LINE(2);
  global[v_pixel_perfect] = true;
  TSL_LINE(3);
  global[v_aim_offset_base] = 32;
  global[v_aim_offset_start] = 16;
  global[v_aim_assist_base] = 30;
  global[v_flashing_effects_amount] = 1;
  return tsl::Return(r_result, Value());
}
