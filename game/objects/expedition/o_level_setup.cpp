// o_level_setup: the level manager of every playable room, the island hub and each dive room.
//
// Create decides the mode (the hub, or a dive of the chosen biome and depth), takes the biome's
// and the level's records, finds the room's tilemaps and collision targets, the drawing depths,
// the music range, the spawn timers and chances, reads the spawn-area markers into three lists
// of rectangles (and destroys the markers), puts a player inside the submarine when the room has
// none, and builds the results list and the results buttons. The methods it installs:
// get_random_area_position (a random point of an area list), end_expedition (the switch to the
// results), and the buttons' methods (o_level_setup_buttons.cpp).
//
// Step (o_level_setup_step.cpp) runs the room and its results sequence; Begin Step
// (o_level_setup_music.cpp) rotates the music; Draw and Clean Up (o_level_setup_draw.cpp) draw
// the world overlays and stop the ambience; Draw GUI (o_level_setup_results.cpp) draws the
// results screen, whose buttons' button_draw is in o_level_setup_buttons.cpp.
//
// Modes: global.game_mode 0 in rm_main_island (state "idle", global.ocean_biome 5, the island
// entry), 1 elsewhere (state "expedition").

#include "game/Game_Names.h"

namespace game::level_setup {

constexpr int32_t kHubMode = 0;
constexpr int32_t kDiveMode = 1;
constexpr int32_t kIslandBiome = 5;
// The manager draws just in front of the back props; spawned things start just behind the
// player's layer.
constexpr int32_t kManagerDepthOffset = -10;
constexpr int32_t kEntityDepthOffset = 50;
constexpr int32_t kBehindDepthOffset = -5;
constexpr int32_t kDepthAchievementDelay = 60;
constexpr int32_t kResultsLeadIn = 60;
constexpr int32_t kMusicTransitionDelay = 60;
constexpr int32_t kSimulatedFrames = 30;
constexpr int32_t kFriendlyBubbleTimer = 60;
constexpr int32_t kNotRunning = -1;
// The restart button slides in this many steps after the leave button.
constexpr int32_t kRestartButtonTimer = 10;

// A biome's music range: the tracks strictly between low and high are its own.
struct MusicRange {
  int32_t biome;
  int32_t low;
  int32_t high;
};
constexpr MusicRange kMusicRanges[] = {
    {kIslandBiome, 2, 6}, {0, 7, 11}, {1, 12, 16}, {2, 17, 21}, {3, 22, 26}};

// The index of each biome's resource in global.all_collectables_info.
struct BiomeResource {
  int32_t biome;
  int32_t resource_type;
};
constexpr BiomeResource kBiomeResources[] = {{0, 3}, {1, 4}, {2, 5}, {3, 6}};

// Step 10: the biome's own tracks, and whether the one playing is none of them.
void CreateMusic(tsl::Holder& self) {
  self[v_music_options] = tsl::NewArray();
  Value low = 0;
  Value high = 0;
  for (const MusicRange& range : kMusicRanges) {
    if (global[v_ocean_biome] != range.biome) continue;
    low = range.low;
    high = range.high;
  }
  for (Value track = low + 1; track < high; ++track) f_array_push(self[v_music_options], track);
  self[v_current_music_options] = global[v_biome_info][v_current_music_options];
  self[v_music_transition_delay] = kMusicTransitionDelay;
  self[v_music_loops] = 0;
  self[v_update_music] = global[v_current_music] <= low || global[v_current_music] >= high;
  self[v_delay_update_music] = 0;
  self[v_music_track_progress] = 0;
  self[v_last_music_track_progress] = 0;
  self[v_do_music_goto_noone] = false;
  self[v_ambience_sound] = -1;
  self[v_ambience_sound_offset] = sound_get_random_timeoffset(snd_ocean_ambience);
}

// Steps 11 and 12: the three main tilemaps, the collision targets and the depths of what spawns
// (created behind the back props, taking their own depth when they start).
void CreateLayers(tsl::Holder& self) {
  global[v_tile_main_back_layer] = f_layer_tilemap_get_id(f_layer_get_id("tl_main_back"_s));
  global[v_tile_main_layer] = f_layer_tilemap_get_id(f_layer_get_id("tl_main"_s));
  global[v_tile_main_front_layer] = f_layer_tilemap_get_id(f_layer_get_id("tl_main_front"_s));
  global[v_all_collisions] = tsl::NewArray({par_block, global[v_tile_main_layer],
                                            global[v_tile_main_back_layer], global[v_tile_main_front_layer]});
  self[v_behind_depth] = f_layer_get_depth(f_layer_get_id("inst_props_back"_s)) + kBehindDepthOffset;
  self[v_npc_depth] = f_layer_get_depth(f_layer_get_id("inst_player"_s)) + kEntityDepthOffset;
  self[v_jellyfish_depth] = f_layer_get_depth(f_layer_get_id("inst_player"_s)) + kEntityDepthOffset;
  self[v_resource_depth] = f_layer_get_depth(f_layer_get_id("inst_player"_s)) + kEntityDepthOffset;
}

// Step 13: the warm-up simulation and the spawn timers and chances of the level.
void CreateSpawning(tsl::Holder& self) {
  global[v_entity_arrival_speed] = 0;
  self[v_simulate_frames_start] = kSimulatedFrames;
  self[v_simulate_frames] = self[v_simulate_frames_start];
  global[v_is_simulating] = true;
  self[v_do_generate_entities] = true;
  if (global[v_debug_cheats][v_block_entity_spawn]) self[v_do_generate_entities] = false;
  self[v_delay_jellyfish] = kNotRunning;
  self[v_delay_resource] = kNotRunning;
  self[v_delay_friendly_bubble] = kNotRunning;
  const Value level = global[v_level_info];
  global[v_jellyfish_extra_health] = level[v_jellyfish_extra_health];
  global[v_resource_extra_health] = level[v_resource_extra_health];
  self[v_base_timer_jellyfish] = level[v_jellyfish_interval];
  self[v_base_timer_resource] = level[v_resource_interval];
  self[v_base_timer_friendly_bubble] = kFriendlyBubbleTimer;
  self[v_base_chance_jellyfish] = level[v_jellyfish_chance];
  self[v_base_chance_resource] = level[v_resource_chance];
  self[v_jellyfish_options] = level[v_jellyfish_options];
  self[v_resource_options] = level[v_resource_options];
}

// The area of a rectangle marker, or the line along the bottom of a walkers' marker.
Value MarkerArea(const Value& p_marker, bool p_is_line) {
  if (p_is_line)
    return tsl::NewArray({p_marker[v_x], p_marker[v_bbox_bottom], p_marker[v_x] + p_marker[v_sprite_width],
                          p_marker[v_bbox_bottom]});
  return tsl::NewArray({p_marker[v_x], p_marker[v_y], p_marker[v_x] + p_marker[v_sprite_width],
                        p_marker[v_y] + p_marker[v_sprite_height]});
}

// Step 14: the three area lists from their markers, in the markers' instance order; then the
// markers go.
void CreateAreas(tsl::Holder& self) {
  self[v_npc_areas] = tsl::NewArray();
  self[v_npc_areas_n] = f_instance_number(o_npc_area);
  self[v_jellyfish_areas] = tsl::NewArray();
  self[v_jellyfish_areas_n] = f_instance_number(o_jellyfish_area);
  self[v_resource_areas] = tsl::NewArray();
  self[v_resource_areas_n] = f_instance_number(o_resource_area);
  for (Value i = 0; i < self[v_jellyfish_areas_n]; ++i)
    f_array_push(self[v_jellyfish_areas], MarkerArea(f_instance_find(o_jellyfish_area, i), false));
  for (Value i = 0; i < self[v_resource_areas_n]; ++i)
    f_array_push(self[v_resource_areas], MarkerArea(f_instance_find(o_resource_area, i), false));
  for (Value i = 0; i < self[v_npc_areas_n]; ++i)
    f_array_push(self[v_npc_areas], MarkerArea(f_instance_find(o_npc_area, i), true));
  f_instance_destroy(o_jellyfish_area);
  f_instance_destroy(o_resource_area);
  f_instance_destroy(o_npc_area);
  self[v_get_random_area_position] =
      tsl::Method(tsl_Script_anon_40_6658_40_tsl_Object_o_level_setup_Create_0, self);
}

// Step 15: a room without a player gets one, riding hidden inside the submarine.
void CreatePlayer() {
  if (f_instance_exists(par_player)) return;
  const Value player = f_instance_create_layer(0, 0, "inst_player"_s, o_turtle_player);
  player[v_state] = "cutscene"_s;
  player[v_cutscene_function] =
      f_method(player, tsl::Method(tsl_Script_anon_40_7168_40_tsl_Object_o_level_setup_Create_0, nullptr));
}

// Step 17: the results list; the biome's resource row only outside the hub.
void CreateResults(tsl::Holder& self) {
  self[v_results] = tsl::NewArray();
  self[v_results_n] = 0;
  const tsl::Script add_result{tsl_Script_anon_40_7531_40_tsl_Object_o_level_setup_Create_0};
  add_result("total_time"_s, "completion_time"_s);
  add_result(""_s, ""_s);
  add_result("jellyfish_collected"_s, "jellyfishes_collected"_s);
  for (const BiomeResource& row : kBiomeResources)
    if (global[v_ocean_biome] == row.biome) global[v_resource_type] = row.resource_type;
  if (global[v_ocean_biome] != kIslandBiome) {
    const Value name = global[v_all_collectables_info][global[v_resource_type]][v_total_collected_name];
    add_result(name, name);
  }
}

// Steps 18 to 20: the buttons and their methods, the leave button, the transfer's state, and the
// restart button once the tutorial is over.
void CreateButtons(tsl::Holder& self) {
  self[v_buttons] = tsl::NewArray();
  self[v_buttons_n] = 0;
  self[v_button_index] = 0;
  self[v_can_use_buttons] = true;
  self[v_button_step] = tsl::Method(tsl_Script_anon_40_10232_40_tsl_Object_o_level_setup_Create_0, self);
  self[v_button_draw] = tsl::Method(tsl_Script_anon_40_10977_40_tsl_Object_o_level_setup_Create_0, self);
  const tsl::Script make_button{tsl_Script_anon_40_8800_40_tsl_Object_o_level_setup_Create_0};
  self[v_leave_button] = make_button();
  self[v_leave_button][v_sprite] = s_results_leave_button;
  self[v_leave_button][v_action] =
      tsl::Method(tsl_Script_anon_40_14411_40_tsl_Object_o_level_setup_Create_0, self);
  self[v_start_transition] = false;
  self[v_pitch_update_quantity] = 0;
  self[v_filling_inventory] = false;
  self[v_inventory_filling_index] = -1;
  self[v_delay_inventory_filling] = 0;
  self[v_delay_restart] = 0;
  if (!global[v_is_tutorial_finished]) return;
  self[v_restart_button] = make_button();
  const Value restart = self[v_restart_button];
  restart[v_sprite] = s_results_restart_button;
  restart[v_timer] = kRestartButtonTimer;
  restart[v_action] = tsl::Method(tsl_Script_anon_40_15510_40_tsl_Object_o_level_setup_Create_0, self);
  restart[v_arrow_lerp] = 0;
  restart[v_arrow_lerp_goal] = 0;
  restart[v_shake_delay] = 0;
  restart[v_special_draw] = f_method(
      self[v_id], tsl::Method(tsl_Script_anon_40_16405_40_tsl_Object_o_level_setup_Create_0, nullptr));
}

// get_random_area_position(areas): a random point of a random area of the list, every area as
// likely as another whatever its size.
TSL_SCRIPT_IN(game::level_setup, anon_40_6658_40_tsl_Object_o_level_setup_Create_0, areas) {
  const Value area = areas[f_irandom(f_array_length(areas) - 1)];
  return tsl::NewArray({f_random_range(area[0], area[2]), f_random_range(area[1], area[3])});
}

// The new player's cutscene function: hidden, at the submarine.
TSL_SCRIPT_IN(game::level_setup, anon_40_7168_40_tsl_Object_o_level_setup_Create_0) {
  self[v_do_draw_self] = false;
  self[v_x] = par_submarine[v_x];
  self[v_y] = par_submarine[v_y];
}

// add_result(name, value key): a result row, or the spacer -1 when either text is empty.
TSL_SCRIPT_IN(game::level_setup, anon_40_7531_40_tsl_Object_o_level_setup_Create_0, name, value_ref) {
  Value entry = -1;
  if (name != ""_s && value_ref != ""_s)
    entry = tsl::NewStruct({{v_name, name},
                            {v_value_ref, value_ref},
                            {v_xscl, 1},
                            {v_yscl, 1},
                            {v_delay_in, 0},
                            {v_delay_white, 0},
                            {v_lerp_in, 0}});
  f_array_push(self[v_results], entry);
  self[v_results_n] += 1;
}

// end_expedition(): the companions stop, the results show, the progress is saved, and the
// restart button's guide is on when a carried jellyfish would still fit into the storage.
TSL_SCRIPT_IN(game::level_setup, anon_40_1250_40_tsl_Object_o_level_setup_Create_0) {
  o_robot_friend[v_can_attack] = false;
  o_starfish_friend[v_can_attack] = false;
  self[v_state] = "results"_s;
  global[v_interactable_ui] = self[v_id];
  if (global[v_is_tutorial_finished]) save_game_progress();
  tsl::With(par_player, [&] {
    inventory_sort(self[v_inventory]);
    inventory_sort(self[v_submarine_inventory]);
  });
  self[v_show_restart_guide_button] = global[v_show_restart_button];
  if (self[v_show_restart_guide_button]) {
    const Value inventory = par_player[v_inventory];
    const Value storage = par_player[v_submarine_inventory];
    bool fits = false;
    for (int32_t i = 0; i < f_array_length(inventory[v_slots]).Int() && !fits; ++i) {
      const Value jellyfish = inventory[v_slots][i][v_jellyfish];
      fits =
          jellyfish[v_quantity] > 0 && bool(inventory_can_add(storage, jellyfish[v_id], jellyfish[v_type]));
    }
    if (!fits) self[v_show_restart_guide_button] = false;
  }
  if (global[v_is_tutorial_finished])
    self[v_restart_button][v_arrow_lerp_goal] = self[v_show_restart_guide_button];
}

TSL_EVENT_IN(game::level_setup, o_level_setup, Create, 0) {
  if (global[v_room] == rm_main_island) {
    global[v_game_mode] = kHubMode;
    global[v_ocean_biome] = kIslandBiome;
  } else {
    global[v_game_mode] = kDiveMode;
  }
  self[v_depth] = f_layer_get_depth(f_layer_get_id("inst_props_back"_s)) + kManagerDepthOffset;
  global[v_can_use_store] = global[v_is_tutorial_finished];
  if (!global[v_is_tutorial_finished] && global[v_game_mode] == kHubMode &&
      !f_instance_exists(o_tutorial_setup))
    f_instance_create_depth(0, 0, self[v_depth], o_tutorial_setup);
  f_layer_set_visible(f_layer_get_id("inst_background_front"_s), true);
  self[v_check_depth_achievement] = true;
  self[v_delay_depth_achievement] = kDepthAchievementDelay;
  global[v_biome_info] = global[v_ocean_biomes][global[v_ocean_biome]];
  global[v_level_info] = global[v_biome_info][v_level_info][global[v_ocean_depth]];
  discord_rp_update_info(global[v_biome_info][v_discord_name], global[v_biome_info][v_discord_name],
                         undefined, undefined);
  self[v_change_submarine] = true;
  self[v_state] = "idle"_s;
  if (global[v_game_mode] == kDiveMode) self[v_state] = "expedition"_s;
  self[v_delay_lerp_results] = 0;
  self[v_timer_lerp_results] = kResultsLeadIn;
  self[v_lerp_results] = 0;
  self[v_end_expedition] = tsl::Method(tsl_Script_anon_40_1250_40_tsl_Object_o_level_setup_Create_0, self);
  self[v_save_state] = ""_s;
  self[v_save_attempts] = 0;
  self[v_set_island_prestige] = true;
  self[v_last_music] = -1;
  CreateMusic(self);
  CreateLayers(self);
  CreateSpawning(self);
  CreateAreas(self);
  CreatePlayer();
  self[v_last_current_time] = global[v_current_time];
  self[v_do_title_effect] = true;
  self[v_lerp_inventory_division] = 0;
  self[v_set_inventories] = true;
  self[v_title_particles] = tsl::NewArray();
  self[v_title_particles_n] = 0;
  CreateResults(self);
  CreateButtons(self);
}

}  // namespace game::level_setup
