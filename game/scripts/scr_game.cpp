// scr_game: the state of the current run, never saved: its first values when the game starts,
// and restart_game, which puts it back to a fresh start (the saved progress, the settings,
// global.in_game, global.pause and global.time stay as they are).

#include "game/Game_Names.h"

namespace game::game {

// The window's cursor kind that shows no system cursor: the game draws its own.
constexpr int32_t kNoSystemCursor = -1;

TSL_SCRIPT_IN(game::game, restart_game) {
  load_base_font();
  f_window_set_cursor(kNoSystemCursor);
  global[v_game_mode] = f_int64(0);
  global[v_is_showing_results] = false;
  // The controller's End Step destroys every particle system it manages.
  global[v_part_system_clear_all] = true;
  global[v_parallax_camera_yoffset] = 0;
  global[v_completion_time] = 0;
  global[v_jellyfishes_collected] = 0;
  global[v_scrap_collected] = 0;
  global[v_crystal_collected] = 0;
  global[v_mushroom_collected] = 0;
  global[v_obsidian_collected] = 0;
  global[v_is_simulating] = false;
  global[v_in_cutscene] = false;
  global[v_low_oxygen_lerp] = 0;
  global[v_on_hurt_lerp] = 0;
  global[v_lerp_ui] = 0;
  global[v_interactable_ui] = noone;
  global[v_skill_tree_ui] = false;
  global[v_skill_tree_ui_lerp] = 0;
  global[v_skill_tree_disable_draw] = false;
  global[v_room_camera_yoffset] = 0;
  global[v_letterbox] = 0;
  global[v_letterbox_goal] = 0;
  global[v_player_inventory_open] = false;
  global[v_store_inventory] = -1;
  global[v_jellyfish_execute_threshold] = 0;
  global[v_jellyfish_amount] = 0;
  global[v_last_jellyfish_amount] = 0;
  if (!global[v_in_game]) {
    f_instance_destroy(o_submarine_travel);
    f_instance_destroy(o_unnamed_run_object);
    if (!global[v_debug_cheats][v_debug_spawn]) global[v_player_spawn] = f_int64(1);
  }
  global[v_is_on_final_cutscene] = false;
  global[v_auto_music_system] = true;
}

}  // namespace game::game

// The asset's top level: the run's first values.
TSL_GLOBAL_SCRIPT(scr_game) {
  global[v_time] = 0;
  global[v_pause] = false;
  global[v_in_game] = false;
  global[v_submarine_leave_x] = -1;
  global[v_submarine_leave_y] = -1;
  global[v_level_was_restarted] = false;
  global[v_is_plasma_tool_available] = false;
  global[v_hammock_available] = false;
  global[v_last_biome_slot_selected] = 0;
  global[v_storage_position_x] = 0;
  global[v_storage_position_y] = 0;
  global[v_jellyfish_rainbow_color] = -1;
  global[v_delay_sell_jellyfish] = 0;
  global[v_delay_transmute_jellyfish] = 0;
  global[v_delay_create_flask] = 0;
}
