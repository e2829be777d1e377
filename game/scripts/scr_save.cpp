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
// Only the members the record of defaults names are read, each checked against its default's
// type and some against a range: a damaged member keeps its default with one logged line, and
// the game starts.

#include "game/Game_Names.h"
#include "runner/script/Script_Exception.h"

namespace game::save {

TSL_SCRIPT_IN(game::save, async_create_package, type, id, buffer, action) {
  const Value package = tsl::NewStruct({{v_id, id}, {v_buffer, buffer}, {v_action, action}});
  f_array_push(global[v_async_packages], package);
  global[v_async_type] = type;
  return package;
}

TSL_SCRIPT_IN(game::save, load_global_variables, record) {
  const Value names = f_struct_get_names(record);
  for (int32_t i = 0; i < names.Length(); ++i)
    f_variable_global_set(names[i], f_variable_struct_get(record, names[i]));
}

constexpr int32_t kFramesPerSecondAway = 60;

// Members whose value must lie in a range (an array's values each), with what the logged line
// says of a file's value outside it: an index of one of the game's own tables, a whole number from
// 0 below the table's length, or the game fails where it looks the entry up; a slider's fraction
// (a volume of 3 would play and show at 300%); a window side in whole pixels (a window of 0 pixels
// stops the window's set-up with an error); the island's frames still owed, a whole count from 0
// (a count below 0 would swallow every later catch-up) up to the largest whole number a double
// holds exactly (past it, taking a station's steps off may leave the count as it was, and the
// hub's catch-up would never end).
struct RangedMember {
  const tsl::Variable* name;
  double low, high;
  bool whole;
  const char* outside;  // {0} and {1}: the range's ends
};
constexpr int32_t kTools = 2;  // the bubble gun and the plasma gun
constexpr int32_t kHammockColours = 3;
// The largest texture side a Direct3D 11 renderer makes: the application surface takes the
// window's size.
constexpr double kLargestWindowSide = 16384;
constexpr double kLargestExactWhole = 9007199254740992;  // 2^53
constexpr const char* kNotItsType = "is not of its default's type";
constexpr const char* kNotAFraction = "is outside {0} to {1}";
constexpr const char* kNotAWholeNumber = "is not a whole number from {0} to {1}";
constexpr RangedMember kRangedMembers[] = {
    {&v_tool_index, 0, kTools - 1, true, kNotItsType},
    {&v_hammock_color, 0, kHammockColours - 1, true, kNotItsType},
    {&v_hammock_colors, 0, kHammockColours - 1, true, kNotItsType},
    {&v_volume_general, 0, 1, false, kNotAFraction},
    {&v_volume_music, 0, 1, false, kNotAFraction},
    {&v_volume_sounds, 0, 1, false, kNotAFraction},
    {&v_aim_assist, 0, 1, false, kNotAFraction},
    {&v_aim_offset, 0, 1, false, kNotAFraction},
    {&v_screenshake_amount, 0, 1, false, kNotAFraction},
    {&v_aberration_amount, 0, 1, false, kNotAFraction},
    {&v_resolution_w, 1, kLargestWindowSide, true, kNotAWholeNumber},
    {&v_resolution_h, 1, kLargestWindowSide, true, kNotAWholeNumber},
    {&v_island_simulate_frames, 0, kLargestExactWhole, true, kNotAWholeNumber},
};

bool IsWithin(const Value& p_value, const RangedMember& p_member) {
  return f_is_numeric(p_value) && (!p_member.whole || p_value == f_floor(p_value)) &&
         p_value >= p_member.low && p_value <= p_member.high;
}

// What the logged line says of the member p_name's value outside its range, or undefined when it
// lies within it (always for the members without a range).
Value OutsideItsRange(const Value& p_name, const Value& p_value) {
  for (const RangedMember& member : kRangedMembers) {
    if (p_name.Text() != member.name->Name()) continue;
    bool within = bool(f_is_array(p_value)) || IsWithin(p_value, member);
    for (int32_t i = 0; within && f_is_array(p_value) && i < f_array_length(p_value).Int(); ++i)
      within = IsWithin(p_value[i], member);
    if (!within) return f_string(Value(member.outside), member.low, member.high);
  }
  return undefined;
}

// Why a file's value may not stand where the default stands, or undefined when it may: a number
// or a truth value for either, a text for a text, an array for an array, a struct for a struct;
// a ranged member within its range.
Value WhyNotDefault(const Value& p_name, const Value& p_default, const Value& p_value) {
  bool fits = false;
  if (f_is_numeric(p_default)) fits = bool(f_is_numeric(p_value));
  if (f_is_string(p_default)) fits = bool(f_is_string(p_value));
  if (f_is_array(p_default)) fits = bool(f_is_array(p_value));
  if (f_is_struct(p_default)) fits = bool(f_is_struct(p_value));
  if (!fits) return Value(kNotItsType);
  return OutsideItsRange(p_name, p_value);
}

// load_known_variables(defaults, loaded, file): the globals the defaults name, each from the
// file's record when its value there is of the default's type (and within its range), else the
// default (a member that does not fit is logged once, with why). Names the defaults do not hold
// are never read, so a file sets no other global. The structs inside are checked by their
// readers: the inventories by set_inventory_load, the skill levels where they are taken.
TSL_SCRIPT_IN(game::save, load_known_variables, defaults, loaded, file) {
  const Value names = f_struct_get_names(defaults);
  for (int32_t i = 0; i < names.Length(); ++i) {
    const Value name = names[i];
    Value value = f_variable_struct_get(defaults, name);
    const Value stored = f_variable_struct_get(loaded, name);
    const Value why = WhyNotDefault(name, value, stored);
    if (why == undefined) {
      value = stored;
    } else if (f_variable_struct_exists(loaded, name)) {
      f_show_debug_message(f_string("{0}: {1} {2}; the default stays"_s, file, name, why));
    }
    f_variable_global_set(name, value);
  }
}

// async_save_written(file): within the completion of a save package (self), whether the runner
// wrote the request's file: the status the controller copied into the package from async_load
// is 1. A save that was not written is logged, never passed over as done; the file then keeps
// what it held, and the progress stays in memory for the next save.
TSL_SCRIPT_IN(game::save, async_save_written, file) {
  if (self[v_status] == 1) return true;
  f_show_debug_message(f_string("{0}: the save was not written"_s, file));
  return false;
}

// The save's completion: the snapshot of the inventories can go, on disk or not (the next save
// takes a fresh one).
TSL_SCRIPT_IN(game::save, anon_40_1_40_tsl_Script_save_game_progress) {
  if (async_save_written("Game.json"_s)) f_show_debug_message("saved successfully!"_s);
  global[v__all_inventories] = tsl::NewStruct();
}

TSL_SCRIPT_IN(game::save, save_game_progress) {
  if (global[v_async_type] == 1) {
    f_show_debug_message("tried to save while loading"_s);
    return;
  }
  set_inventory_save();
  global[v_current_unix_time] = unix_timestamp();
  const Value data = tsl::NewStruct();
  const Value names = f_struct_get_names(global[v_game_progress_base_struct]);
  for (int32_t i = 0; i < names.Length(); ++i)
    f_variable_struct_set(data, names[i], f_variable_global_get(names[i]));
  const Value text = f_json_stringify(data, true);
  const Value buffer = f_buffer_create(1, buffer_grow, 1);
  const Value list = f_ds_list_create();
  f_ds_list_set(list, 0, text);
  const Value list_text = f_ds_list_write(list);
  f_ds_list_destroy(list);
  f_buffer_async_group_begin("save"_s);
  f_buffer_async_group_option("showdialog"_s, 0);
  f_buffer_write(buffer, buffer_text, list_text);
  f_buffer_save_async(buffer, "Game.json"_s, 0, f_buffer_get_size(buffer));
  const Value id = f_buffer_async_group_end();
  async_create_package(0, id, buffer,
                       tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_save_game_progress, nullptr));
}

// The load's completion, with the package as self: the file's progress over the defaults.
TSL_SCRIPT_IN(game::save, anon_40_1_40_tsl_Script_save_scr_load) {
  f_show_debug_message("loaded successfully!"_s);
  // The file's text is a list whose one item is the JSON text of the progress.
  const Value text = f_buffer_read(self[v_buffer], buffer_text);
  Value progress_text;
  if (f_is_string(text) && text != ""_s) {
    const Value list = f_ds_list_create();
    try {
      f_ds_list_read(list, text);
      progress_text = f_ds_list_find_value(list, 0);
    } catch (const script::VVTSLException&) {
    }
    f_ds_list_destroy(list);
  }
  Value loaded;
  try {
    if (f_is_string(progress_text)) loaded = f_json_parse(progress_text);
  } catch (const script::VVTSLException&) {
  }
  if (!f_is_struct(loaded)) {
    f_show_debug_message("load failed"_s);
    return;
  }
  load_known_variables(struct_recursive_copy(global[v_game_progress_base_struct]), loaded, "Game.json"_s);
  // Sixty frames of island time for each second away. A clock set back since the save gives
  // nothing, and takes nothing from the frames still owed; the sum stays a count the hub's
  // catch-up can take steps off (a far-past save time is no reason to exceed it).
  const Value seconds_away = f_max(0, unix_timestamp() - global[v_current_unix_time]);
  global[v_island_simulate_frames] =
      f_min(global[v_island_simulate_frames] + seconds_away * kFramesPerSecondAway, kLargestExactWhole);
  set_inventory_load();
  global[v_total_skill_levels_upgraded] = 0;
  const Value skills = global[v_all_skills];
  const int32_t count = f_is_array(skills) ? f_array_length(skills).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value skill = skills[i];
    if (!f_is_struct(skill)) continue;
    const Value saved = f_variable_struct_get(global[v_skills_saved], skill[v_name]);
    if (saved.IsUndefined()) continue;
    if (!f_is_numeric(saved) || !f_is_numeric(skill[v_level_max])) {
      f_show_debug_message(
          f_string("Game.json: the level of skill {0} is unusable; it stays"_s, skill[v_name]));
      continue;
    }
    // A level below 0 (a damaged file) would price the node from before its first level; a part
    // of a level would give part of its bonus and leave the node short of its last level.
    skill[v_level] = f_max(0, f_min(f_floor(saved), skill[v_level_max]));
    global[v_total_skill_levels_upgraded] += skill[v_level];
  }
  if (global[v_debug_cheats][v_ignore_tutorial]) global[v_is_tutorial_finished] = true;
  if (f_instance_exists(o_upgrade_area)) Value{o_upgrade_area}[v_get_prestige_level]();
}

TSL_SCRIPT_IN(game::save, save_scr_load) {
  load_global_variables(struct_recursive_copy(global[v_game_progress_base_struct]));
  if (!f_file_exists(f_string("{0}/Game.json"_s, "save"_s))) {
    save_game_progress();
    return;
  }
  f_buffer_async_group_begin("save"_s);
  f_buffer_async_group_option("showdialog"_s, 0);
  const Value buffer = f_buffer_create(1, buffer_grow, 1);
  f_buffer_load_async(buffer, "Game.json"_s, 0, -1);
  const Value id = f_buffer_async_group_end();
  async_create_package(1, id, buffer, tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_save_scr_load, nullptr));
}

TSL_SCRIPT_IN(game::save, new_game_save) {
  set_skills();
  // A new game keeps the hammock's colours.
  const Value hammock_color = global[v_hammock_color];
  const Value hammock_colors = global[v_hammock_colors];
  load_global_variables(struct_recursive_copy(global[v_game_progress_base_struct]));
  global[v_hammock_color] = hammock_color;
  global[v_hammock_colors] = hammock_colors;
  set_inventory_load();
  save_game_progress();
  const Value skills = global[v_all_skills];
  const int32_t count = f_is_array(skills) ? f_array_length(skills).Int() : 0;
  for (int32_t i = 0; i < count; ++i) skills[i][v_level] = 0;
}

}  // namespace game::save

// The asset's top level: no package pending, and the record of the progress and its defaults.
TSL_GLOBAL_SCRIPT(scr_save) {
  global[v_async_packages] = tsl::NewArray();
  global[v_async_type] = f_int64(-1);
  global[v_game_progress_base_struct] = tsl::NewStruct({
      {v_current_unix_time, unix_timestamp()},
      {v_shell_coins, 0},
      {v_store_shell_coins, 0},
      {v_scrap_coins, 0},
      {v_crystal_coins, 0},
      {v_mushroom_coins, 0},
      {v_obsidian_coins, 0},
      {v_flask_coins, 0},
      {v_alchemy_shell_coins, 0},
      {v_store_flask_coins, 0},
      {v_oxygen_jellyfish_permanent_increase, 0},
      {v_oxygen_resource_permanent_increase, 0},
      {v_tool_index, 0},
      {v_tool_plasma_unlocked, false},
      {v_shellphone_unlocked, false},
      {v_island_simulate_frames, 0},
      {v_depths_unlocked_effected, 0},
      {v_depths_reveal_effected, false},
      {v_last_biome_visited, f_int64(-2)},
      {v__all_inventories, tsl::NewStruct()},
      {v_skills_saved, tsl::NewStruct()},
      {v_is_tutorial_finished, false},
      {v_was_plasma_tool_introduced, false},
      {v_global_chest, false},
      {v_jellyfish_transmutator_available, false},
      {v_alchemy_station_available, false},
      {v_submarine_storage_available, false},
      {v_show_restart_button, false},
      {v_has_revealed_hammock, false},
      {v_has_played_hammock_cutscene, false},
  });
  // The hammock's colour, and its other colours in ascending order.
  const Value progress = global[v_game_progress_base_struct];
  progress[v_hammock_color] = f_int64(0);
  progress[v_hammock_colors] = tsl::NewArray();
  for (int32_t colour = 0; colour <= 2; ++colour)
    if (Value(colour) != progress[v_hammock_color]) f_array_push(progress[v_hammock_colors], colour);
}
