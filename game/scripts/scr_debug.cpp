// scr_debug: the development switches, all off in normal play. The switches are made once, when
// the asset's top level runs at start-up; the objects that read them read them every time they
// run, so a switch changed at run time takes effect at its next read.

#include "game/Game_Names.h"

// The asset's top level: two design switches of the skill tree, the cheats, the debug settings
// and the tool bonuses; then every cheat is switched off once more.
TSL_GLOBAL_SCRIPT(scr_debug) {
  global[v_arrow_max_equals_arrow_any] = true;
  global[v_rare_upgrade_equals_rainbow_title] = true;
  global[v_debug_cheats] = tsl::NewStruct({
      {v_skip_intro, false},          // the logo screen skips its wait
      {v_skip_transition, false},     // each half of a room transition ends at once
      {v_debug_spawn, false},         // the player keeps the spawn point chosen for debugging
      {v_carry_player, false},        // the mouse drags the player
      {v_all_skills_free, false},     // every skill costs 0
      {v_downgrade_skills, false},    // a click on the selected skill lowers it and refunds it
      {v_faster_cutscenes, false},    // timed waits of cutscenes and travel become short
      {v_ignore_tutorial, false},     // the tutorial counts as finished
      {v_unlimited_oxygen, false},    // oxygen never drains, jellyfish do no touch damage
      {v_block_entity_spawn, false},  // a dive generates no entities
  });
  global[v_dbg_biome_index] = 0;
  global[v_dbg_biome_depth] = 0;
  global[v_dbg_camera_can_go_out_of_bounds] = false;
  global[v_dbg_camera_free] = false;
  global[v_dbg_camera_free_speed] = 5;
  global[v_dbg_is_letterbox_enabled] = false;
  global[v_dbg_hide_cursor] = false;
  global[v_dbg_hide_player] = false;
  global[v_dbg_hide_ui] = false;
  global[v_dbg_hide_game_ui] = false;
  global[v_dbg_hide_glyph_ui] = false;
  global[v_create_debug_skill_manager] = false;
  global[v_tool_bonus] = tsl::NewStruct({{v_jellyfish_frequency, 0}, {v_resource_frequency, 0}});
  const Value names = f_struct_get_names(global[v_debug_cheats]);
  for (int32_t i = 0; i < names.Length(); ++i) f_variable_struct_set(global[v_debug_cheats], names[i], false);
}
