// scr_save: the player's progress and the game's asynchronous file protocol.
//
// Progress is a set of globals named by the members of one record of defaults,
// global.game_progress_base_struct, built once by the top level and never changed; every reset
// and every filling of missing members takes a deep copy of it, so live progress never shares
// its structs or arrays. Progress lives in save/Game.json: its pretty JSON text as the one item
// of a list, in the list's hexadecimal text form, followed by zero bytes up to a power of two.
//
// Every file request of the game (progress, settings, bindings) queues a package {id, buffer,
// action} in global.async_packages; global.async_type holds the kind of the latest one (-1 none
// pending, 0 save, 1 load) and writers do nothing while it is 1. The controller's asynchronous
// save and load event completes a package: removes it, runs its action with the package as
// self, then deletes its buffer.
//
// A Game.json that cannot be read, is empty, or whose text is not a list holding JSON leaves the
// defaults in place with one logged line and is not written back: only the next save replaces it.

#include "game/Game_Names.h"
#include "game/assets/Asset_Names.h"
#include "game/tsl/Tsl_Constant.h"

using script::RValue;
using script::VVObjectBase;

namespace {

using tsl::Value;
using tsl::global;

const tsl::Constant k_save{"save"};
const tsl::Constant k_game_path{"{0}/Game.json"};
const tsl::Constant k_game_file{"Game.json"};
const tsl::Constant k_showdialog{"showdialog"};
const tsl::Constant k_empty{""};
const tsl::Constant k_saved{"saved successfully!"};
const tsl::Constant k_loaded{"loaded successfully!"};
const tsl::Constant k_load_failed{"load failed"};
const tsl::Constant k_save_while_loading{"tried to save while loading"};

constexpr int kBufferGrow = 1;
constexpr int kBufferText = 13;

// The record's member names of the globals that hold the progress.
Value ProgressNames() { return f_struct_get_names(global[v_game_progress_base_struct]); }

// The text of a Game.json as a loaded progress struct; undefined when it holds none (a text that
// is not a list, or whose item is not JSON of an object).
Value ParseProgress(const Value& p_text) {
  const Value list = f_ds_list_create();
  Value progress_text;
  try {
    f_ds_list_read(list, p_text);
    progress_text = f_ds_list_find_value(list, 0);
  } catch (const script::VVTSLException&) {
  }
  f_ds_list_destroy(list);
  if (!f_is_string(progress_text)) return Value();
  try {
    const Value loaded = f_json_parse(progress_text);
    if (f_is_struct(loaded)) return loaded;
  } catch (const script::VVTSLException&) {
  }
  return Value();
}

}  // namespace

// function async_create_package(type, id, buffer, action)
RValue& tsl_Script_async_create_package(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                        RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_async_create_package, 4);
  const Value package = tsl::NewStruct();
  tsl::Holder fields(package.Object());
  fields[v_id] = arguments[1];
  fields[v_buffer] = arguments[2];
  fields[v_action] = arguments[3];
  TSL_LINE(2);
  f_array_push(global[v_async_packages], package);
  global[v_async_type] = arguments[0];
  return tsl::Return(r_result, package);
}

// function load_global_variables(record)
RValue& tsl_Script_load_global_variables(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                         RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_load_global_variables, 1);
  const Value record = arguments[0];
  const Value names = f_struct_get_names(record);
  for (int32_t i = 0; i < names.Length(); ++i)
    f_variable_global_set(names.At(i), f_variable_struct_get(record, names.At(i)));
  return tsl::Return(r_result, Value());
}

// The save's completion: the snapshot of the inventories is on disk and can go.
// tsl-name: tsl_Script_anon@1@tsl_Script_save_game_progress
RValue& tsl_Script_anon_1_save_game_progress(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                             int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_save_game_progress, 0);
  f_show_debug_message(k_saved);
  global[v__all_inventories] = tsl::NewStruct();
  return tsl::Return(r_result, Value());
}

// function save_game_progress()
RValue& tsl_Script_save_game_progress(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                      RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_save_game_progress, 0);
  if (global[v_async_type] == 1) {
    f_show_debug_message(k_save_while_loading);
    return tsl::Return(r_result, Value());
  }
  // TODO(#37): set_inventory_save() here once the inventory module is in the game.
  TSL_LINE(3);
  global[v_current_unix_time] = tsl::Call(tsl_Script_unix_timestamp);
  TSL_LINE(4);
  const Value data = tsl::NewStruct();
  const Value names = ProgressNames();
  for (int32_t i = 0; i < names.Length(); ++i) f_variable_struct_set(data, names.At(i), f_variable_global_get(names.At(i)));
  TSL_LINE(5);
  const Value text = f_json_stringify(data, true);
  const Value buffer = f_buffer_create(1, kBufferGrow, 1);
  TSL_LINE(7);
  const Value list = f_ds_list_create();
  f_ds_list_set(list, 0, text);
  const Value list_text = f_ds_list_write(list);
  f_ds_list_destroy(list);
  TSL_LINE(8);
  f_buffer_async_group_begin(k_save);
  f_buffer_async_group_option(k_showdialog, 0);
  f_buffer_write(buffer, kBufferText, list_text);
  f_buffer_save_async(buffer, k_game_file, 0, f_buffer_get_size(buffer));
  const Value id = f_buffer_async_group_end();
  TSL_LINE(9);
  tsl::Call(tsl_Script_async_create_package, 0, id, buffer,
            tsl::Method(tsl_Script_anon_1_save_game_progress, nullptr));
  return tsl::Return(r_result, Value());
}

// The load's completion, with the package as self: the file's progress over the defaults.
// tsl-name: tsl_Script_anon@1@tsl_Script_save_scr_load
RValue& tsl_Script_anon_1_save_scr_load(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                        RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_save_scr_load, 0);
  f_show_debug_message(k_loaded);
  TSL_LINE(2);
  const Value text = f_buffer_read(self[v_buffer], kBufferText);
  const Value loaded = f_is_string(text) && text != k_empty ? ParseProgress(text) : Value();
  if (loaded.IsUndefined()) {
    f_show_debug_message(k_load_failed);
    return tsl::Return(r_result, Value());
  }
  TSL_LINE(6);
  tsl::Call(tsl_Script_struct_copy_missing_variables,
            tsl::Call(tsl_Script_struct_recursive_copy, global[v_game_progress_base_struct]), loaded);
  tsl::Call(tsl_Script_load_global_variables, loaded);
  TSL_LINE(8);
  // Sixty frames of island time for each second away.
  global[v_island_simulate_frames] += (tsl::Call(tsl_Script_unix_timestamp) - global[v_current_unix_time]) * 60;
  // TODO(#37): set_inventory_load() here once the inventory module is in the game.
  TSL_LINE(10);
  global[v_total_skill_levels_upgraded] = 0;
  const Value skills = global[v_all_skills];
  const int32_t count = f_is_array(skills) ? f_array_length(skills).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value skill = skills.At(i);
    const Value saved = f_variable_struct_get(global[v_skills_saved], tsl::GetAt(skill, v_name));
    if (saved.IsUndefined()) continue;
    tsl::SetAt(skill, v_level, saved);
    tsl::SetAt(skill, v_level, f_min(tsl::GetAt(skill, v_level), tsl::GetAt(skill, v_level_max)));
    global[v_total_skill_levels_upgraded] += tsl::GetAt(skill, v_level);
  }
  TSL_LINE(11);
  if (tsl::GetAt(global[v_debug_cheats], v_ignore_tutorial)) global[v_is_tutorial_finished] = true;
  TSL_LINE(12);
  if (f_instance_exists(game::assets::o_upgrade_area))
    tsl::Call(tsl::GetAt(game::assets::o_upgrade_area, v_get_prestige_level));
  return tsl::Return(r_result, Value());
}

// function save_scr_load()
RValue& tsl_Script_save_scr_load(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                 RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_save_scr_load, 0);
  tsl::Call(tsl_Script_load_global_variables,
            tsl::Call(tsl_Script_struct_recursive_copy, global[v_game_progress_base_struct]));
  TSL_LINE(2);
  if (!f_file_exists(f_string(k_game_path, k_save))) {
    tsl::Call(tsl_Script_save_game_progress);
    return tsl::Return(r_result, Value());
  }
  TSL_LINE(4);
  f_buffer_async_group_begin(k_save);
  f_buffer_async_group_option(k_showdialog, 0);
  const Value buffer = f_buffer_create(1, kBufferGrow, 1);
  f_buffer_load_async(buffer, k_game_file, 0, -1);
  const Value id = f_buffer_async_group_end();
  tsl::Call(tsl_Script_async_create_package, 1, id, buffer, tsl::Method(tsl_Script_anon_1_save_scr_load, nullptr));
  return tsl::Return(r_result, Value());
}

// function new_game_save()
RValue& tsl_Script_new_game_save(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                 RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_new_game_save, 0);
  tsl::Call(tsl_Script_set_skills);
  TSL_LINE(2);
  // A new game keeps the hammock's colours.
  const Value hammock_color = global[v_hammock_color];
  const Value hammock_colors = global[v_hammock_colors];
  tsl::Call(tsl_Script_load_global_variables,
            tsl::Call(tsl_Script_struct_recursive_copy, global[v_game_progress_base_struct]));
  global[v_hammock_color] = hammock_color;
  global[v_hammock_colors] = hammock_colors;
  // TODO(#37): set_inventory_load() here once the inventory module is in the game.
  TSL_LINE(6);
  tsl::Call(tsl_Script_save_game_progress);
  TSL_LINE(7);
  const Value skills = global[v_all_skills];
  const int32_t count = f_is_array(skills) ? f_array_length(skills).Int() : 0;
  for (int32_t i = 0; i < count; ++i) tsl::SetAt(skills.At(i), v_level, 0);
  return tsl::Return(r_result, Value());
}

// The asset's top level: no package pending, and the record of the progress and its defaults.
RValue& tsl_GlobalScript_scr_save(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                  RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_GlobalScript_scr_save, 0);
  global[v_async_packages] = tsl::NewArray();
  global[v_async_type] = f_int64(-1);
  TSL_LINE(2);
  const Value record = tsl::NewStruct();
  tsl::Holder progress(record.Object());
  progress[v_current_unix_time] = tsl::Call(tsl_Script_unix_timestamp);
  progress[v_shell_coins] = 0;
  progress[v_store_shell_coins] = 0;
  progress[v_scrap_coins] = 0;
  progress[v_crystal_coins] = 0;
  progress[v_mushroom_coins] = 0;
  progress[v_obsidian_coins] = 0;
  progress[v_flask_coins] = 0;
  progress[v_alchemy_shell_coins] = 0;
  progress[v_store_flask_coins] = 0;
  progress[v_oxygen_jellyfish_permanent_increase] = 0;
  progress[v_oxygen_resource_permanent_increase] = 0;
  progress[v_tool_index] = 0;
  progress[v_tool_plasma_unlocked] = false;
  progress[v_shellphone_unlocked] = false;
  progress[v_island_simulate_frames] = 0;
  progress[v_depths_unlocked_effected] = 0;
  progress[v_depths_reveal_effected] = false;
  progress[v_last_biome_visited] = f_int64(-2);
  progress[v__all_inventories] = tsl::NewStruct();
  progress[v_skills_saved] = tsl::NewStruct();
  progress[v_is_tutorial_finished] = false;
  progress[v_was_plasma_tool_introduced] = false;
  progress[v_global_chest] = false;
  progress[v_jellyfish_transmutator_available] = false;
  progress[v_alchemy_station_available] = false;
  progress[v_submarine_storage_available] = false;
  progress[v_show_restart_button] = false;
  progress[v_has_revealed_hammock] = false;
  progress[v_has_played_hammock_cutscene] = false;
  global[v_game_progress_base_struct] = record;
  TSL_LINE(3);
  // The hammock's colour, and its other colours in ascending order.
  progress[v_hammock_color] = f_int64(0);
  progress[v_hammock_colors] = tsl::NewArray();
  for (int32_t colour = 0; colour <= 2; ++colour)
    if (Value(colour) != progress[v_hammock_color]) f_array_push(progress[v_hammock_colors], colour);
  return tsl::Return(r_result, Value());
}
