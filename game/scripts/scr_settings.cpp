// scr_settings: the player's settings, globals named by the members of one record of defaults,
// global.settings_base_struct, kept in save/Settings.json as pretty JSON text followed by zero
// bytes up to a power of two. Both directions go through the packages of scr_save.
//
// A Settings.json that is empty or is not JSON of an object leaves the defaults in place with one
// logged line and is not written back: only the next save replaces it. Only the known settings
// are read, each checked against its default's type and range (load_known_variables): a slider's
// setting must lie from 0 to 1, a window side be a whole number of pixels from 1 to 16384.

#include "game/Game_Names.h"
#include "runner/script/Script_Exception.h"

// The save's completion: a file that was not written is logged.
TSL_SCRIPT(anon_40_1_40_tsl_Script_save_settings) {
  (void)async_save_written("Settings.json"_s);
}

TSL_SCRIPT(save_settings) {
  if (global[v_async_type] == 1) return;
  const Value data = tsl::NewStruct();
  const Value names = f_struct_get_names(global[v_settings_base_struct]);
  for (int32_t i = 0; i < names.Length(); ++i)
    f_variable_struct_set(data, names[i], f_variable_global_get(names[i]));
  const Value text = f_json_stringify(data, true);
  const Value buffer = f_buffer_create(1, buffer_grow, 1);
  f_buffer_async_group_begin("save"_s);
  f_buffer_async_group_option("showdialog"_s, 0);
  f_buffer_write(buffer, buffer_text, text);
  f_buffer_save_async(buffer, "Settings.json"_s, 0, f_buffer_get_size(buffer));
  const Value id = f_buffer_async_group_end();
  async_create_package(0, id, buffer, tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_save_settings, nullptr));
}

// The load's completion, with the package as self: the file's settings over the defaults.
TSL_SCRIPT(anon_40_1_40_tsl_Script_settings_scr_load) {
  const Value text = f_buffer_read(self[v_buffer], buffer_text);
  Value loaded;
  try {
    if (f_is_string(text)) loaded = f_json_parse(text);
  } catch (const script::VVTSLException&) {
  }
  if (!f_is_struct(loaded)) {
    f_show_debug_message("Settings.json load failed: the default settings stay"_s);
    return;
  }
  load_known_variables(global[v_settings_base_struct], loaded, "Settings.json"_s);
  // The audio groups' gains follow the volumes only on request: the loaded ones are asked for.
  global[v_volume_update] = true;
  get_language_index();
  load_language();
}

TSL_SCRIPT(settings_scr_load) {
  load_global_variables(global[v_settings_base_struct]);
  if (!f_file_exists(f_string("{0}/Settings.json"_s, "save"_s))) {
    save_settings();
    return;
  }
  f_buffer_async_group_begin("save"_s);
  f_buffer_async_group_option("showdialog"_s, 0);
  const Value buffer = f_buffer_create(1, buffer_grow, 1);
  f_buffer_load_async(buffer, "Settings.json"_s, 0, -1);
  const Value id = f_buffer_async_group_end();
  async_create_package(1, id, buffer,
                       tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_settings_scr_load, nullptr));
}

// The asset's top level: the record of the settings and their defaults, and the display and
// aiming constants.
TSL_GLOBAL_SCRIPT(scr_settings) {
  global[v_settings_base_struct] = tsl::NewStruct({
      {v_pause_out_of_focus, false},
      {v_resolution_w, 1280},
      {v_resolution_h, 720},
      {v_speedrun_timer, false},
      {v_open_inventory_when_full, true},
      {v_aim_assist, true},
      {v_aim_offset, 1},
      {v_volume_general, 1},
      {v_volume_music, 0.5},
      {v_volume_sounds, 0.5},
      {v_language, f_os_get_language()},
      {v_fullscreen, true},
      {v_reduced_flashing_effects, 0},
      {v_screenshake_amount, 1},
      {v_aberration_amount, 1},
      {v_screenshot_index, 0},
  });
  global[v_pixel_perfect] = true;
  global[v_aim_offset_base] = 32;
  global[v_aim_offset_start] = 16;
  global[v_aim_assist_base] = 30;
  global[v_flashing_effects_amount] = 1;
}
