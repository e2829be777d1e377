// par_player: the parent of the playable character.
//
// Create builds the player's run-time state on the base values its child set: control flags,
// the land or water start, invulnerability, the bonus names with their defaults, the meters,
// and the movement values. Begin Step rebuilds, every step and from scratch, every number
// through which the bought skills act: the stat totals (total_<bonus name>), the fixed bases,
// the inventory sizes, the meter maxima and the meters' display values. Nothing of a previous
// step's totals survives, so a change of a skill level needs no undo.

#include <array>

#include "game/Game_Names.h"
#include "game/objects/player/Player_Counts.h"
#include "game/objects/player/Player_Hud.h"

namespace game::player::object {

using game::player::FloorWithinTolerance;

// The skill system's stat names, in the order the rebuild copies them; each is also the
// player's own base value of that bonus.
constexpr std::array kBonusNames = {"bonus_player_invulnerable_time",
                                    "bonus_damage_resistance",
                                    "bonus_shock_frequency",
                                    "bonus_player_movement_speed",
                                    "bonus_player_jellyfish_kept",
                                    "bonus_player_inventory_slot_number",
                                    "bonus_player_inventory_slot_capacity",
                                    "bonus_entity_arrival_speed",
                                    "bonus_jellyfish_multiply_amount",
                                    "bonus_jellyfish_silver_chance",
                                    "bonus_jellyfish_golden_chance",
                                    "bonus_jellyfish_rainbow_chance",
                                    "bonus_jellyfish_value",
                                    "bonus_resource_amount",
                                    "bonus_jellyfish_store",
                                    "bonus_station_output",
                                    "bonus_store_sell_speed",
                                    "bonus_store_extra_sell_chance",
                                    "bonus_store_transmutate_sell_chance",
                                    "bonus_store_transmutate_chance",
                                    "bonus_store_expedition_sell_speed_times",
                                    "bonus_store_inventory_slot_number",
                                    "bonus_store_inventory_slot_capacity",
                                    "bonus_chest_speed",
                                    "bonus_transmutate_speed",
                                    "bonus_transmutator_inventory_slot_number",
                                    "bonus_alchemy_speed",
                                    "bonus_alchemy_double_chance",
                                    "bonus_player_oxygen_bubble_damage",
                                    "bonus_player_oxygen_plasma_damage",
                                    "bonus_player_oxygen_max",
                                    "bonus_player_oxygen_regen_amount",
                                    "bonus_player_oxygen_regen_speed",
                                    "bonus_player_oxygen_drain_amount_resistance",
                                    "bonus_player_oxygen_drain_rate_resistance",
                                    "bonus_player_bubbles_max",
                                    "bonus_player_plasma_max",
                                    "bonus_player_jellyfish_frequency",
                                    "bonus_player_scrap_frequency",
                                    "bonus_player_crystal_frequency",
                                    "bonus_player_mushroom_frequency",
                                    "bonus_player_obsidian_frequency",
                                    "bonus_player_scrap_amount",
                                    "bonus_player_crystal_amount",
                                    "bonus_player_mushroom_amount",
                                    "bonus_player_obsidian_amount",
                                    "bonus_player_pickup_range",
                                    "bonus_bubble_damage",
                                    "bonus_bubble_first_strike",
                                    "bonus_bubble_smite",
                                    "bonus_bubble_execute_threshold",
                                    "bonus_bubble_fire_rate",
                                    "bonus_bubble_reload_speed",
                                    "bonus_bubble_ammo",
                                    "bonus_bubble_critical_chance",
                                    "bonus_bubble_critical_damage",
                                    "bonus_bubble_extra_shot_chance",
                                    "bonus_bubble_projectile_speed",
                                    "bonus_bubble_projectile_size",
                                    "bonus_bubble_penetration",
                                    "bonus_bubble_armor_penetration",
                                    "bonus_bubble_life_time",
                                    "bonus_starfish_damage",
                                    "bonus_starfish_fire_rate",
                                    "bonus_robot_damage",
                                    "bonus_robot_fire_rate",
                                    "bonus_robot_penetration",
                                    "bonus_friendly_bubble_chance",
                                    "bonus_friendly_bubble_damage",
                                    "bonus_plasma_explosion_chance",
                                    "bonus_plasma_explosion_damage",
                                    "bonus_plasma_overheat_speed",
                                    "bonus_plasma_overheat_damage",
                                    "bonus_doppel_bubble_chance",
                                    "bonus_chain_bubble_chance",
                                    "bonus_plasma_damage",
                                    "bonus_plasma_range",
                                    "bonus_plasma_fire_rate",
                                    "bonus_plasma_start_speed",
                                    "bonus_plasma_reload_speed",
                                    "bonus_plasma_ammo",
                                    "bonus_plasma_chain_number",
                                    "bonus_plasma_chain_damage",
                                    "bonus_plasma_lightning_chance",
                                    "bonus_plasma_lightning_damage",
                                    "bonus_plasma_lightning_range"};
static_assert(kBonusNames.size() == 86, "the skill system has 86 stats");

// Invulnerable steps after a hit before skills.
constexpr int32_t kTimerInvulnerable = 60;
// Steps before the companions are summoned in a dive.
constexpr int32_t kDelaySummonHelpers = 10;
// A meter of -1 is filled to its maximum by the next rebuild.
constexpr int32_t kUnfilled = -1;
// The display values move 15 % of their gap a step; the trailing value snaps within a
// twentieth of the maximum.
constexpr double kDisplayLerp = 0.15;
constexpr double kDisplaySnap = 20;
// Inventory widths in slots, by slot count.
constexpr int32_t kHsizeNarrow = 2, kHsizeMiddle = 3, kHsizeWide = 4;
constexpr int32_t kHsizeMiddleFrom = 9, kHsizeWideFrom = 16;
// Steps a jump press is remembered, and after leaving the ground in which a jump still counts.
constexpr int32_t kJumpBufferTimer = 8;
constexpr int32_t kJumpCoyoteTimer = 12;
// A tool holder's get_available of a tool that is always available, and its ammunition before
// the tool has run once.
constexpr int32_t kAlwaysAvailable = -1;
constexpr int32_t kNoAmmoYet = -1;
// A newly selected tool's appear animation starts here, and it stays hidden this many frames.
constexpr double kToolLerpIn = 0.4;
constexpr int32_t kToolInvisibleFrames = 1;
// The camera's look-ahead distance in pixels.
constexpr int32_t kLookAheadAmount = 32;
// The interface's pie sprites: outer and inner radius, fill steps and the angle the fill starts at.
constexpr int32_t kPieRadius = 19, kPieInner = 12, kPieIconRadius = 29, kPieIconInner = 21;
constexpr int32_t kPieSteps = 128, kPieStart = 100;
// The oxygen fractions at which the low-oxygen warning starts and is full.
constexpr double kOxygenWarnStart = 0.3, kOxygenWarnMax = 0.1;
// The grace before the first drain of a dive and the base regeneration period, in steps.
constexpr int32_t kDrainGrace = 60, kRegenPeriod = 240;
// The air bubble drawn around the player: its offset and diameter in pixels.
constexpr int32_t kBubbleYOffset = -8, kBubbleSize = 48;
// The biome title card: its flash length and the steps before it comes in.
constexpr int32_t kTitleTimerWhite = 12, kTitleDelay = 120;

// Section: identity, control and the land or water start.
void CreateControl(tsl::Holder& self) {
  self[v_type] = f_int64(0);
  self[v_lerp_ui] = 1;
  self[v_delay_lerp_ui] = 0;
  self[v_input] = f_instance_find(o_input, 0);
  self[v_is_on_keyboard] = self[v_input][v_state] == 0;
  self[v_can_use_tool] = true;
  // The stations that step before the player read this in the room's first step: nothing may be
  // handed over until the player's own step has worked it out.
  self[v_can_interact] = false;
  self[v_is_moving] = false;
  self[v_ignore_step_movement] = false;
  self[v_update_position] = true;
  self[v_do_ignore_ammo_consumption] = !global[v_is_tutorial_finished];
  self[v_delay_depth_achievement] = 0;
  self[v_is_underwater] = global[v_game_mode] != 0;
  if (self[v_is_underwater]) {
    self[v_state] = "swim"_s;
    self[v_mask_index] = self[v_sprites][v_swim_front_water];
  } else {
    self[v_state] = "idle"_s;
    self[v_mask_index] = self[v_sprites][v_idle_ground];
  }
  self[v_delay_invulnerable] = 0;
  self[v_timer_invulnerable] = kTimerInvulnerable;
  self[v_oxygen_invulnerable] = false;
  self[v_delay_extra_invulnerability] = 0;
  self[v_homing_bubbles] = false;
  self[v_delay_summon_helpers] = kDelaySummonHelpers;
  self[v_summon_helpers] = true;
  self[v_starfish_travel_immediately] = global[v_level_was_restarted];
  self[v_transmutator_auto_output] = false;
  self[v_storage_auto_output] = false;
}

// Section: the bonus names, each bonus the child did not set made 0.
void CreateBonuses(tsl::Holder& self) {
  tsl::Value names = tsl::NewArray();
  for (const char* name : kBonusNames) f_array_push(names, name);
  self[v_all_bonuses] = names;
  self[v_all_bonuses_n] = f_array_length(names);
  for (int32_t i = 0; tsl::Value(i) < self[v_all_bonuses_n]; ++i) {
    const tsl::Value name = self[v_all_bonuses][i];
    if (f_variable_struct_get(self[v_id], name).IsUndefined()) f_variable_struct_set(self[v_id], name, 0);
  }
}

// Section: the three meters, unfilled, with their display values and countdowns.
void CreateMeters(tsl::Holder& self) {
  self[v_oxygen] = kUnfilled;
  self[v_oxygen_start] = self[v_base_oxygen];
  self[v_oxygen_real] = kUnfilled;
  self[v_oxygen_white] = kUnfilled;
  self[v_delay_oxygen_real] = 0;
  self[v_delay_oxygen_white] = 0;
  self[v_bubbles] = kUnfilled;
  self[v_bubbles_real] = kUnfilled;
  self[v_bubbles_white] = kUnfilled;
  self[v_bubbles_start] = self[v_base_bubbles];
  self[v_delay_bubbles_real] = 0;
  self[v_delay_bubbles_white] = 0;
  self[v_plasma] = kUnfilled;
  self[v_plasma_real] = kUnfilled;
  self[v_plasma_white] = kUnfilled;
  self[v_plasma_start] = self[v_base_plasma];
  self[v_delay_plasma_real] = 0;
  self[v_delay_plasma_white] = 0;
  self[v_oxygen_change] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_par_player_Create_0, self);
  self[v_delay_oxygen_drain] = 0;
  self[v_delay_oxygen_drain_start] = kDrainGrace;
  self[v_delay_oxygen_gain] = 0;
  self[v_delay_oxygen_gain_start] = kRegenPeriod;
  // The level's drain comes from the expedition manager's level_info; a room without one has no
  // drain (nothing taken, at no interval).
  const Value level = global[v_level_info];
  const bool has_level = bool(f_is_struct(level));
  self[v_rate_oxygen_drain] = has_level ? Value(level[v_oxygen_drain_amount]) : Value(0);
  self[v_timer_oxygen_drain] = has_level ? Value(level[v_oxygen_drain_interval]) : Value(0);
}

// Section: the interface state the HUD reads and the step animates, all at rest.
void CreateInterface(tsl::Holder& self) {
  const Value ignore_tutorial = global[v_debug_cheats][v_ignore_tutorial];
  self[v_can_use_ui] = global[v_prestige_level] > 0 || bool(ignore_tutorial) || global[v_game_mode] == 1;
  self[v_pie_ui_sprite] = create_pie_sprite(kPieRadius, kPieInner, kPieSteps, kPieStart);
  self[v_pie_ui_sprite_number] = f_sprite_get_number(self[v_pie_ui_sprite]);
  self[v_pie_icon_ui_sprite] = create_pie_sprite(kPieIconRadius, kPieIconInner, kPieSteps, kPieStart);
  self[v_pie_icon_ui_sprite_number] = f_sprite_get_number(self[v_pie_icon_ui_sprite]);
  self[v_oxygen_warn_amount] = 0;
  self[v_oxygen_warn_time] = 0;
  self[v_oxygen_warn_start] = kOxygenWarnStart;
  self[v_oxygen_warn_max] = kOxygenWarnMax;
  self[v_lerp_int_hint] = 0;
  self[v_do_show_plasma_hint] = !global[v_was_plasma_tool_introduced] && !ignore_tutorial;
  for (const tsl::Variable* zero : {&v_delay_plasma_hint,
                                    &v_lerp_plasma_hint,
                                    &v_delay_icon_element,
                                    &v_delay_bubble_element,
                                    &v_delay_plasma_element,
                                    &v_shake_icon_amount,
                                    &v_shake_icon_x,
                                    &v_shake_icon_y,
                                    &v_shake_bubble_amount,
                                    &v_shake_bubble_x,
                                    &v_shake_bubble_y,
                                    &v_shake_plasma_amount,
                                    &v_shake_plasma_x,
                                    &v_shake_plasma_y,
                                    &v_lerp_guide_inventory,
                                    &v_lerp_icon_element,
                                    &v_lerp_bubble_element,
                                    &v_lerp_plasma_element,
                                    &v_lerp_icon_element_spd,
                                    &v_lerp_bubble_element_spd,
                                    &v_lerp_plasma_element_spd,
                                    &v_lerp_collectables})
    self[*zero] = 0;
  self[v_do_play_icon_element_sound] = true;
  self[v_do_play_bubble_element_sound] = true;
  self[v_do_play_plasma_element_sound] = true;
}

// Section: the player's own jellyfish inventory and the submarine storage's (both registered by
// name, so a new player instance gets the catch back), the panels' state and the new-catch bubble.
void CreateInventories(tsl::Holder& self) {
  self[v_open_inventory_when_full] = true;
  self[v_delay_lock_inventory_close] = 0;
  self[v_delay_open_inventory] = 0;
  self[v_inventory] = inventory_create("player_inventory"_s, self[v_inventory_slot_base_number],
                                       self[v_inventory_slot_base_capacity]);
  self[v_inventory_total_w] = 0;
  self[v_inventory_total_h] = 0;
  self[v_submarine_inventory] = inventory_create("submarine_inventory"_s, self[v_submarine_slot_base_number],
                                                 self[v_submarine_slot_base_capacity]);
  self[v_submarine_inventory][v_bg_sprite] = s_submarine_inventory_bg;
  self[v_submarine_inventory][v_slot_sprite] = s_submarine_inventory_slot;
  self[v_inventory_camera_offset] = 0;
  self[v_inventory_side] = false;
  self[v_lerp_inventory_side] = 0;
  self[v_is_inventory_full] = false;
  self[v_new_fish_bubble_amount] = 0;
  self[v_new_fish_bubble_amount_full] = false;
  self[v_new_fish_bubble_lerp_in] = 0;
  self[v_new_fish_bubble_xscl] = 1;
  self[v_new_fish_bubble_yscl] = 1;
  self[v_refresh_inventory] = tsl::Method(tsl_Script_anon_40_22_40_tsl_Object_par_player_Create_0, self);
}

// Section: the biome's title card, which comes in at the start of a dive that was not restarted.
void CreateTitleCard(tsl::Holder& self) {
  self[v_title_state] = ""_s;
  if (global[v_game_mode] == 1 && !global[v_level_was_restarted]) self[v_title_state] = "in"_s;
  // Before a biome is chosen (or on an index the table leaves empty) there is no name to show.
  const Value biome = global[v_ocean_biome];
  const Value biomes = global[v_ocean_biomes];
  const bool has_entry =
      f_is_array(biomes) && biome >= 0 && biome < f_array_length(biomes) && f_is_struct(biomes[biome.Int()]);
  self[v_title_name] = has_entry ? f_string("{0}"_s, biomes[biome.Int()][v_name]) : ""_s;
  self[v_title_lerp] = 0;
  self[v_title_xscl] = 1;
  self[v_title_yscl] = 1;
  self[v_title_xscl_spd] = 0;
  self[v_title_yscl_spd] = 0;
  self[v_title_delay_white] = 0;
  self[v_title_timer_white] = kTitleTimerWhite;
  self[v_delay_title] = kTitleDelay;
}

// Section: movement, jumping, effects and aiming, all at rest.
void CreateMovement(tsl::Holder& self) {
  self[v_is_tired] = false;
  self[v_timer_tired] = 0;
  self[v_vel] = 0;
  self[v_vel_bonus] = 0;
  self[v_vel_progress] = 0;
  self[v_vel_dir] = 0;
  self[v_weapon_knockbackh] = 0;
  self[v_weapon_knockbackv] = 0;
  for (const tsl::Variable* counter :
       {&v_delay_step_vfx, &v_delay_swim_vfx, &v_delay_breath_vfx, &v_delay_step_sound, &v_timer_step_vfx,
        &v_timer_swim_vfx, &v_timer_step_sound})
    self[*counter] = 0;
  self[v_step_action] = tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_par_player_Create_0, self);
  self[v_play_swim_sound] = false;
  self[v_bubble_move_sound] = -1;
  self[v_bubble_move_sound_lerp] = 0;
  self[v_play_sleep_sound] = false;
  self[v_collect_sound] = -1;
  self[v_current_jumps_available] = 0;
  self[v_jump_buffer_timer] = kJumpBufferTimer;
  self[v_jump_coyote_timer] = kJumpCoyoteTimer;
  self[v_jump_buffer] = 0;
  self[v_jump_coyote] = 0;
  self[v_can_jump_be_cut_short] = false;
  self[v_is_affected_by_gravity] = true;
  self[v_is_on_floor] = false;
  self[v_ygravity] = 0.2;
  self[v_yspeed] = 0;
  self[v_yspeed_frac] = 0;
  self[v_yspeed_max] = 4;
  self[v_yjump_speed] = -4;
  self[v_xspeed] = 0;
  self[v_xspeed_frac] = 0;
  self[v_lerp_submarine] = 0;
  self[v_delay_to_submarine] = 0;
  self[v_look_ahead_amount] = kLookAheadAmount;
  self[v_look_ahead_offseth] = 0;
  self[v_look_ahead_offsetv] = 0;
  self[v_look_ahead_lerp_speed] = 0;
  self[v_when_hit] = tsl::NewArray();
  self[v_when_kill] = tsl::NewArray();
  self[v_when_critical] = tsl::NewArray();
  for (const tsl::Variable* aim : {&v_aim_dir, &v_aim_offset, &v_aim_guide_lerp, &v_aim_guide_dir,
                                   &v_delay_rest_dir, &v_aim_xoffset, &v_aim_yoffset})
    self[*aim] = 0;
  self[v_alternative_camera_focus] = noone;
}

// Section: the air bubble drawn around the player, its overlay and its drifting texture.
void PlayerCreateBubble(tsl::Holder& self) {
  self[v_do_draw_bubble] = false;
  self[v_bubble_xoffset] = 0;
  self[v_bubble_yoffset] = kBubbleYOffset;
  self[v_bubble_size] = kBubbleSize;
  self[v_bubble_sprite] = s_player_bubble;
  self[v_bubble_xscl] = self[v_bubble_size] / f_sprite_get_width(self[v_bubble_sprite]);
  self[v_bubble_yscl] = self[v_bubble_size] / f_sprite_get_height(self[v_bubble_sprite]);
  self[v_bubble_white] = 0;
  self[v_do_draw_bubble_overlay] = false;
  self[v_bubble_overlay] = s_player_bubble_overlay;
  self[v_bubble_overlay_frame] = 0;
  self[v_bubble_overlay_number] = f_sprite_get_number(self[v_bubble_overlay]);
  self[v_bubble_overlay_delay] = 0;
  self[v_bubble_texture_xoffset] = f_irandom_range(-32, 32);
  self[v_bubble_texture_yoffset] = f_irandom_range(-32, 32);
  self[v_bubble_texture_time] = f_irandom(360);
  self[v_bubble_texture_time_side] = f_choose(-1, 1);
  self[v_bubble_texture_time_vel] = f_random_range(0.25, 0.5);
}

// Section: the hooks and methods that other code calls.
void CreateHooks(tsl::Holder& self) {
  self[v_cutscene_function] = tsl::Method(tsl_Script_anon_40_9_40_tsl_Object_par_player_Create_0, self);
  self[v_player_xoffset] = 0;
  self[v_player_yoffset] = 0;
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_8_40_tsl_Object_par_player_Create_0, self);
  self[v_jump_action] = tsl::Method(tsl_Script_anon_40_7_40_tsl_Object_par_player_Create_0, self);
  self[v_when_hurt] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_player_Create_0, self);
  self[v_when_die] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_par_player_Create_0, self);
  self[v_jellyfish_lose] = tsl::Method(tsl_Script_anon_40_21_40_tsl_Object_par_player_Create_0, self);
  self[v_resource_lose] = tsl::Method(tsl_Script_anon_40_10_40_tsl_Object_par_player_Create_0, self);
  self[v_did_lose_jellyfish] = false;
}

// A tool holder: the tool's object, how its availability is found, and nothing of it yet.
tsl::Value ToolHolder(const tsl::Value& p_object, const tsl::Value& p_get_available, bool p_is_available) {
  return tsl::NewStruct({{v_inst_index, noone},
                         {v_get_available, p_get_available},
                         {v_is_available, p_is_available},
                         {v_is_selected, false},
                         {v_object_index, p_object},
                         {v_sprite_index, f_object_get_sprite(p_object)},
                         {v_lerp_selected, 0},
                         {v_selected_effect, 0},
                         {v_ammo_amount_saved, kNoAmmoYet},
                         {v_ammo_amount_max, kNoAmmoYet}});
}

// Section: the two tool holders (the bubble gun always available, the plasma gun once unlocked),
// the selected tool's number and the switch between them; the step makes the instances.
void CreateTools(tsl::Holder& self) {
  self[v_tool_index] = global[v_tool_index];
  self[v_current_tool] = noone;
  const tsl::Value bubble_gun = ToolHolder(o_bubble_gun, kAlwaysAvailable, true);
  const tsl::Value plasma_gun = ToolHolder(
      o_plasma_gun, tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_player_Create_0, nullptr), false);
  self[v_tools] = tsl::NewArray({bubble_gun, plasma_gun});
  self[v_tools_n] = f_array_length(self[v_tools]);
  self[v_switch_tool] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_player_Create_0, self);
  self[v_create_tools] = true;
}

// The rebuild's fixed bases and resets, which skill actions then raise or switch.
void ResetBases(tsl::Holder& self) {
  global[v_total_all_inventory_slot_capacity] = self[v_all_inventory_slot_base_capacity];
  self[v_total_bonus_player_inventory_slot_number] = self[v_inventory_slot_base_number];
  self[v_total_bonus_player_inventory_slot_capacity] = self[v_inventory_slot_base_capacity];
  self[v_total_bonus_store_inventory_slot_number] = self[v_store_slot_base_number];
  self[v_total_bonus_store_inventory_slot_capacity] = self[v_store_slot_base_capacity];
  self[v_total_bonus_transmutator_inventory_slot_number] = self[v_transmutator_slot_base_number];
  self[v_total_bonus_submarine_inventory_slot_number] = self[v_submarine_slot_base_number];
  self[v_total_bonus_bubble_ammo] = self[v_base_bubble_capacity];
  self[v_total_bonus_plasma_ammo] = self[v_base_plasma_capacity];
  self[v_total_bonus_player_jellyfish_kept] = self[v_base_jellyfish_lost];
  self[v_base_oxygen] = self[v_oxygen_start];
  self[v_base_bubbles] = self[v_bubbles_start];
  self[v_base_plasma] = self[v_plasma_start];
  self[v_submarine_recover_area_range] = 0;
  self[v_submarine_recover_amount] = 0;
  self[v_submarine_recover_all_tanks] = false;
  self[v_plasma_chain_further_damage] = false;
  self[v_mult_reload] = true;
  self[v_robot_trigger_lightning] = false;
  self[v_double_laser] = false;
  self[v_jellyfish_transmutation_type] = f_int64(1);
  self[v_bubble_smite_threshold] = 0.5;
  self[v_bonus_store_extra_sell_amount] = 1;
  self[v_catch_oxygen] = 0;
  self[v_starfish_number] = 0;
  self[v_robot_number] = 0;
  self[v_multbubble_number] = 2;
  self[v_jellyfish_oxygen_max_increase] = 0;
  self[v_resource_oxygen_max_increase] = 0;
}

// Every bought skill's action once, in passes of rising priority, each pass in all_skills order.
// A record whose priority is not a number would be carried from pass to pass for ever: it is
// dropped, so the passes always end.
void ApplySkills(tsl::Holder& self) {
  int32_t pass = 0;
  tsl::Value pending = f_is_array(global[v_all_skills]) ? tsl::Value(global[v_all_skills]) : tsl::NewArray();
  int32_t count = f_array_length(pending).Int();
  while (count > 0) {
    tsl::Value next = tsl::NewArray();
    int32_t next_count = 0;
    for (int32_t i = 0; i < count; ++i) {
      const tsl::Value record = pending[i];
      const tsl::Value priority = record[v_priority];
      if (!f_is_numeric(priority)) continue;
      if (priority <= pass) {
        if (record[v_level] > 0) record[v_action](self[v_id], record[v_level]);
      } else {
        f_array_push(next, record);
        ++next_count;
      }
    }
    ++pass;
    pending = next;
    count = next_count;
  }
}

// The player's and the submarine storage's inventory sizes, and the width the HUD draws.
void SizeInventories(tsl::Holder& self) {
  self[v_submarine_inventory_slot_number] = f_round(self[v_total_bonus_submarine_inventory_slot_number]);
  self[v_submarine_inventory_slot_capacity] = f_round(global[v_total_all_inventory_slot_capacity]);
  inventory_step(self[v_submarine_inventory], self[v_submarine_inventory_slot_number],
                 self[v_submarine_inventory_slot_capacity], false);
  self[v_inventory_slot_number] = f_round(self[v_total_bonus_player_inventory_slot_number]);
  self[v_inventory_slot_capacity] = f_round(global[v_total_all_inventory_slot_capacity]);
  inventory_step(self[v_inventory], self[v_inventory_slot_number], self[v_inventory_slot_capacity], true);
  if (self[v_inventory_slot_number] < kHsizeMiddleFrom)
    self[v_inventory_hsize] = kHsizeNarrow;
  else if (self[v_inventory_slot_number] < kHsizeWideFrom)
    self[v_inventory_hsize] = kHsizeMiddle;
  else
    self[v_inventory_hsize] = kHsizeWide;
}

// The maxima (rounded down within the runtime's tolerance, Player_Counts.h), the damage that
// oxygen capacity gives, and the meters filled and held inside them.
void LimitMeters(tsl::Holder& self) {
  const tsl::Value oxygen_base = self[v_base_oxygen] + global[v_oxygen_jellyfish_permanent_increase] +
                                 global[v_oxygen_resource_permanent_increase];
  self[v_oxygen_max] = FloorWithinTolerance(oxygen_base * (1 + self[v_total_bonus_player_oxygen_max]));
  self[v_bubbles_max] =
      FloorWithinTolerance(self[v_base_bubbles] * (1 + self[v_total_bonus_player_bubbles_max]));
  self[v_plasma_max] =
      FloorWithinTolerance(self[v_base_plasma] * (1 + self[v_total_bonus_player_plasma_max]));
  self[v_total_bonus_bubble_damage] +=
      self[v_oxygen_max] * self[v_total_bonus_player_oxygen_bubble_damage] * 0.01;
  self[v_total_bonus_plasma_damage] +=
      self[v_oxygen_max] * self[v_total_bonus_player_oxygen_plasma_damage] * 0.01;
  if (self[v_oxygen] == kUnfilled || global[v_game_mode] == 0) self[v_oxygen] = self[v_oxygen_max];
  if (self[v_bubbles] == kUnfilled) self[v_bubbles] = self[v_bubbles_max];
  if (self[v_plasma] == kUnfilled) self[v_plasma] = self[v_plasma_max];
  self[v_oxygen] = f_real(f_clamp(self[v_oxygen], 0, self[v_oxygen_max]));
  self[v_bubbles] = f_real(f_clamp(self[v_bubbles], 0, self[v_bubbles_max]));
  self[v_plasma] = f_real(f_clamp(self[v_plasma], 0, self[v_plasma_max]));
}

// One meter's display values: the trailing value climbs toward the meter (and snaps near it) once
// its countdown has run out and falls with it at once; the loss trail holds a higher value until
// its countdown has run out, then falls toward the meter.
void MoveDisplay(tsl::Holder& self, const tsl::Variable& p_meter, const tsl::Variable& p_max,
                 const tsl::Variable& p_real, const tsl::Variable& p_white, const tsl::Variable& p_delay_real,
                 const tsl::Variable& p_delay_white) {
  const tsl::Value meter = self[p_meter];
  const tsl::Value delay_real = self[p_delay_real];
  self[p_delay_real] = delay_real - 1;
  if (delay_real <= 0) {
    self[p_real] = f_lerp(self[p_real], meter, kDisplayLerp);
    if (meter - self[p_real] <= self[p_max] / kDisplaySnap) self[p_real] = meter;
  }
  self[p_real] = f_min(self[p_real], meter);
  const tsl::Value delay_white = self[p_delay_white];
  self[p_delay_white] = delay_white - 1;
  if (delay_white <= 0) self[p_white] = f_lerp(self[p_white], meter, kDisplayLerp);
  self[p_white] = f_max(self[p_white], meter);
}

// The plasma gun holder's get_available: whether the plasma gun is unlocked.
TSL_SCRIPT_IN(game::player::object, anon_40_1_40_tsl_Object_par_player_Create_0) {
  return global[v_is_plasma_tool_available];
}

// switch_tool(holder): the holder's tool becomes the current one, selected, ready to fire at once,
// pointing where the player aims and appearing anew; the holder flashes on the tools bar. The
// holder's tool instance must exist.
TSL_SCRIPT_IN(game::player::object, anon_40_2_40_tsl_Object_par_player_Create_0, holder) {
  if (self[v_current_tool] != noone) self[v_current_tool][v_is_selected] = false;
  self[v_current_tool] = holder[v_inst_index];
  const tsl::Value tool = self[v_current_tool];
  tool[v_delay_fire_rate] = 0;
  tool[v_is_selected] = true;
  tool[v_dir] = self[v_aim_dir];
  tool[v_lerp_in] = kToolLerpIn;
  tool[v_invisible_frames] = kToolInvisibleFrames;
  holder[v_selected_effect] = 1;
}

TSL_EVENT_IN(game::player::object, par_player, Create, 0) {
  f_event_inherited();
  CreateControl(self);
  CreateBonuses(self);
  CreateInterface(self);
  CreateMeters(self);
  game::player::CreateCounters(self);
  CreateInventories(self);
  CreateMovement(self);
  CreateTools(self);
  CreateTitleCard(self);
  PlayerCreateBubble(self);
  CreateHooks(self);
}

TSL_EVENT_IN(game::player::object, par_player, Step, 1) {
  if (global[v_pause]) return;
  for (int32_t i = 0; tsl::Value(i) < self[v_all_bonuses_n]; ++i) {
    const tsl::Value name = self[v_all_bonuses][i];
    f_variable_struct_set(self[v_id], f_string("total_{0}"_s, name), f_variable_struct_get(self[v_id], name));
  }
  ResetBases(self);
  ApplySkills(self);
  global[v_jellyfish_execute_threshold] = self[v_total_bonus_bubble_execute_threshold];
  self[v_total_timer_invulnerable] =
      self[v_timer_invulnerable] * (1 + self[v_total_bonus_player_invulnerable_time]);
  SizeInventories(self);
  LimitMeters(self);
  MoveDisplay(self, v_oxygen, v_oxygen_max, v_oxygen_real, v_oxygen_white, v_delay_oxygen_real,
              v_delay_oxygen_white);
  MoveDisplay(self, v_bubbles, v_bubbles_max, v_bubbles_real, v_bubbles_white, v_delay_bubbles_real,
              v_delay_bubbles_white);
  MoveDisplay(self, v_plasma, v_plasma_max, v_plasma_real, v_plasma_white, v_delay_plasma_real,
              v_delay_plasma_white);
  if (!self[v_is_underwater]) self[v_oxygen_white] = self[v_oxygen_max];
}

}  // namespace game::player::object
