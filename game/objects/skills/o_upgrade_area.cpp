// o_upgrade_area: the upgrade station in the hub, through which the player reaches the skill
// tree. Its Create builds the whole state of the full-screen tree: the view, the surfaces, the
// frame, one skill holder per entry of all_skills (the screen's record of a node, at the node's
// skill index), the restored selection, the prestige thresholds and the methods that open, close,
// reveal, select and buy (o_upgrade_area_methods.cpp, o_upgrade_area_prestige.cpp); the three
// rainbow backgrounds of rare nodes are built once per game and kept in globals.
//
// Invariants: skill_holders[i].skill is all_skills[i] for every i, and skill_holders_n is their
// count; last_skill_selected is always a holder. The tree's set-up (o_skills_setup) has run
// before a station is created.

#include "game/Game_Names.h"

namespace game::upgrade_area {

constexpr int32_t kStationRange = 50;
// The screen's node scratch surface, and how much larger than the area the frame is drawn.
constexpr int32_t kSkillSurfaceSide = 48;
constexpr int32_t kBorderInset = 16;
// The backdrop area is three quarters of the layout room.
constexpr double kAreaScale = 0.75;
constexpr int32_t kRainbowPhaseRange = 400;
constexpr int32_t kFirstTutorialStateWithStation = 3;
constexpr double kXpVelocityStart = 0.1;
constexpr int32_t kPrestigeFlashLength = 12;
// The repair: its sound's priority, flash, stretch, and the sparkle cloud (count, half-width,
// height above the origin and half-height, animation speeds).
constexpr int32_t kRepairSoundPriority = 2;
constexpr int32_t kRepairFlash = 48;
constexpr double kRepairStretch = 1.4;
constexpr int32_t kRepairSparklesFewest = 20, kRepairSparklesMost = 28;
constexpr double kRepairHalfWidth = 64, kRepairRise = 48, kRepairHalfHeight = 24;
constexpr double kRepairSparkleSlowest = 0.2, kRepairSparkleFastest = 0.3;

// The prestige ladder: the first threshold and the increments that follow it (the last
// threshold, every level of the tree, is appended after them).
constexpr int32_t kFirstPrestigeThreshold = 1;
constexpr int32_t kPrestigeIncrements[] = {49, 45, 45, 60, 50, 50, 60, 70, 70, 80, 60};

// The rare nodes' rainbow backgrounds: the global, the base colour and the draw callback.
struct RainbowBackground {
  const tsl::Variable& global_name;
  int32_t colour;
  script::CompiledFunction draw;
};

// A node's title base and numeral from its object name: "o_skill_oxygen_tank_01" gives
// "o_skill_oxygen_tank" and " I"; a name without digits after its last '_' keeps itself whole.
void SplitSkillName(const Value& p_name, Value& r_base, Value& r_numeral) {
  r_base = p_name;
  r_numeral = ""_s;
  const Value last = f_string_last_pos("_"_s, p_name);
  const Value suffix = f_string_copy(p_name, last + 1, f_string_length(p_name) - last);
  if (f_string_digits(suffix) == ""_s) return;
  r_numeral = " "_s + number_to_roman_numerals(f_real(suffix));
  r_base = f_string_copy(p_name, 1, last - 1);
}

// The screen's record of one node, its members in the order the screen's Parts list them.
Value NewSkillHolder(const Value& p_skill) {
  Value base, numeral;
  SplitSkillName(p_skill[v_name], base, numeral);
  Value holder = tsl::NewStruct({{v_skill, p_skill},
                                 {v_sprite, p_skill[v_sprite]},
                                 {v_sprite_bg, p_skill[v_sprite_bg]},
                                 {v_name, base + "_name"_s},
                                 {v_description, base + "_description"_s},
                                 {v_roman_number, numeral},
                                 {v_x, p_skill[v_x]},
                                 {v_y, p_skill[v_y]},
                                 {v_is_selected, false},
                                 {v_lerp_in, 0},
                                 {v_delay_in, 0},
                                 {v_delay_cascade, -1},
                                 {v_delay_cascade_max, 0},
                                 {v_do_draw_self, false},
                                 {v_frame_offset, f_irandom(kRainbowPhaseRange)},
                                 {v_delay_white, 0},
                                 {v_xscl, 1},
                                 {v_yscl, 1},
                                 {v_is_line_on_max, false},
                                 {v_delay_line_max, -1},
                                 {v_timer_line_max, 0},
                                 {v_selected_effect, 0},
                                 {v_spring_xscl, 1},
                                 {v_spring_yscl, 1},
                                 {v_spring_xscl_spd, 0},
                                 {v_spring_yscl_spd, 0},
                                 {v_spring_angle, 0},
                                 {v_spring_angle_spd, 0},
                                 {v_lerp_first_level, 0},
                                 {v_lerp_level, 0},
                                 {v_lerp_max_level, 0},
                                 {v_delay_lerp_max_level, 0},
                                 {v_spring_buy_angle, 0},
                                 {v_spring_buy_angle_spd, 0},
                                 {v_stream_particle, -1},
                                 {v_stream_particle_state, ""_s},
                                 {v_stream_particle_delay, 0},
                                 {v_delay_sparkle_particle, 0},
                                 {v_overlay_particle, -1},
                                 {v_buy_particles, tsl::NewArray()},
                                 {v_buy_particles_n, 0},
                                 {v_do_draw_light_overlay, false},
                                 {v_light_overlay_sprite, s_skill_light_overlay},
                                 {v_light_overlay_frame, 0},
                                 {v_delay_light_overlay, -1},
                                 {v_delay_light_overlay_increment, 0}});
  holder[v_xx] = global[v_ui_width] / 2;
  holder[v_yy] = global[v_ui_height] / 2;
  return holder;
}

// A rare node's background particle, drawn at its place shifted by (dx, dy) in a colour of hue
// centre + m * spread, m running from -1 to 1 with the particle's colour offset.
void DrawRainbowParticle(tsl::Holder& p_self, const Value& p_dx, const Value& p_dy, double p_hue,
                         double p_spread, bool p_wrap) {
  const Value m = (p_self[v_color_offset] - 127.5) / 127.5;
  Value hue = p_hue + m * p_spread;
  if (p_wrap) hue = hue % 256;
  const Value colour = f_make_color_hsv(hue, 255, 255 + m * 10);
  f_draw_sprite_ext(p_self[v_sprite_index], p_self[v_image_index], p_self[v_x] + p_dx, p_self[v_y] + p_dy,
                    p_self[v_image_xscale], p_self[v_image_yscale], p_self[v_image_angle], colour,
                    p_self[v_image_alpha]);
}

void CreateRainbowBackgrounds(tsl::Holder& p_self);
void CreateSkillHolders(tsl::Holder& p_self);
void RestoreSelection(tsl::Holder& p_self);

// can_interact(): the station is usable, the player may interact, and no transition, open screen
// or cutscene is in the way.
TSL_SCRIPT_IN(game::upgrade_area, anon_40_1_40_tsl_Object_o_upgrade_area_Create_0) {
  if (!self[v_can_be_used]) return false;
  if (!Value{par_player}[v_can_interact]) return false;
  if (global[v_transitioning]) return false;
  if (global[v_skill_tree_ui]) return false;
  return !global[v_in_cutscene];
}

// when_interact(): opens the screen.
TSL_SCRIPT_IN(game::upgrade_area, anon_40_2_40_tsl_Object_o_upgrade_area_Create_0) {
  self[v_open_ui]();
}

// The rare backgrounds' particle update: shown from its first update, gone once it has slowed.
TSL_SCRIPT_IN(game::upgrade_area, anon_40_3_40_tsl_Object_o_upgrade_area_Create_0) {
  self[v_image_alpha] = 1;
  if (self[v_speed] <= 0.01) f_instance_destroy();
}

// The particle draws of the affordable, unaffordable and fully bought backgrounds.
TSL_SCRIPT_IN(game::upgrade_area, anon_40_4_40_tsl_Object_o_upgrade_area_Create_0, dx, dy) {
  DrawRainbowParticle(self, dx, dy, 257.0 / 3, 50, false);
}
TSL_SCRIPT_IN(game::upgrade_area, anon_40_5_40_tsl_Object_o_upgrade_area_Create_0, dx, dy) {
  DrawRainbowParticle(self, dx, dy, 454.66666666666663, 40, true);
}
TSL_SCRIPT_IN(game::upgrade_area, anon_40_6_40_tsl_Object_o_upgrade_area_Create_0, dx, dy) {
  DrawRainbowParticle(self, dx, dy, 385.0 / 3, 30, false);
}

// repair_self(): the station shown repaired, with its sound, flash, spring and a cloud of sparkles.
TSL_SCRIPT_IN(game::upgrade_area, anon_40_15_40_tsl_Object_o_upgrade_area_Create_0) {
  self[v_sprite_index] = s_upgrade_area_phone;
  play_sound(snd_safe_upgrade, kRepairSoundPriority);
  self[v_delay_white] = kRepairFlash;
  self[v_springxscale] = kRepairStretch;
  self[v_springyscale] = 1 / self[v_springxscale];
  const Value count = f_irandom_range(kRepairSparklesFewest, kRepairSparklesMost);
  for (Value i = 0; i < count; i += 1) {
    // Each axis draws its distance, then its side.
    const Value reach_x = f_random_range(0, kRepairHalfWidth);
    const Value side_x = f_choose(-1, 1);
    const Value reach_y = f_random_range(0, kRepairHalfHeight);
    const Value side_y = f_choose(-1, 1);
    const Value x = self[v_x] + reach_x * side_x;
    const Value y = self[v_y] - kRepairRise + reach_y * side_y;
    const Value sparkle = f_instance_create_depth(x, y, 0, o_vfx);
    sparkle[v_sprite_index] = f_choose(s_menu_logo_particle_big, s_safe_debris_01);
    sparkle[v_image_index] = f_choose(0, 1, 1, 2, 2);
    sparkle[v_imagespeed] = f_random_range(kRepairSparkleSlowest, kRepairSparkleFastest);
  }
}

void CreateRainbowBackgrounds(tsl::Holder& p_self) {
  const RainbowBackground backgrounds[] = {
      {v_skill_bg_rainbow_can_buy, 0x22FF00, tsl_Script_anon_40_4_40_tsl_Object_o_upgrade_area_Create_0},
      {v_skill_bg_rainbow_cant_buy, 0x3E00FF, tsl_Script_anon_40_5_40_tsl_Object_o_upgrade_area_Create_0},
      {v_skill_bg_rainbow_max, 0xFFFA00, tsl_Script_anon_40_6_40_tsl_Object_o_upgrade_area_Create_0}};
  const Value update = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_upgrade_area_Create_0, p_self);
  for (const RainbowBackground& background : backgrounds) {
    if (global[background.global_name] != -1) continue;
    global[background.global_name] =
        skill_sprite_create(background.colour, update, tsl::Method(background.draw, p_self));
  }
}

void CreateSkillHolders(tsl::Holder& p_self) {
  p_self[v_skill_holders] = tsl::NewArray();
  p_self[v_skill_holders_n] = f_array_length(global[v_all_skills]);
  p_self[v_skill_appear] = tsl::Method(tsl_Script_anon_40_9_40_tsl_Object_o_upgrade_area_Create_0, p_self);
  p_self[v_skill_cascade] = tsl::Method(tsl_Script_anon_40_10_40_tsl_Object_o_upgrade_area_Create_0, p_self);
  for (Value i = 0; i < p_self[v_skill_holders_n]; i += 1)
    f_array_push(p_self[v_skill_holders], NewSkillHolder(global[v_all_skills][i]));
}

// The last selection again, or, when its node is locked, the first node without prerequisites.
void RestoreSelection(tsl::Holder& p_self) {
  p_self[v_last_skill_selected] = p_self[v_skill_holders][global[v_last_skill_selected_id]];
  if (p_self[v_last_skill_selected][v_skill][v_is_unlocked]) return;
  for (Value i = 0; i < f_array_length(global[v_all_skills]); i += 1) {
    const Value skill = global[v_all_skills][i];
    if (skill[v_skills_needed_at_any_level_n] > 0 || skill[v_skills_needed_at_max_level_n] > 0) continue;
    global[v_last_skill_selected_id] = skill[v_id];
    p_self[v_last_skill_selected] = p_self[v_skill_holders][skill[v_id]];
    return;
  }
}

Value PrestigeThresholds() {
  Value ladder = tsl::NewArray({kFirstPrestigeThreshold});
  for (int32_t increment : kPrestigeIncrements)
    f_array_push(ladder, ladder[f_array_length(ladder) - 1] + increment);
  f_array_push(ladder, global[v_all_skill_levels]);
  return ladder;
}

void NewParticleList(tsl::Holder& p_self, const tsl::Variable& p_list, const tsl::Variable& p_count) {
  p_self[p_list] = tsl::NewArray();
  p_self[p_count] = 0;
}

// Step 1 to 2 of the Create: use, interaction, opening, panning, surfaces and frame.
void CreateScreenState(tsl::Holder& self) {
  self[v_can_be_used] = global[v_is_tutorial_finished];
  if (!self[v_can_be_used] && f_instance_exists(o_tutorial_setup))
    self[v_can_be_used] = Value{o_tutorial_setup}[v_tutorial_state] >= kFirstTutorialStateWithStation;
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_when_interact] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_lerp_ui] = 0;
  self[v_can_select_skills] = false;
  self[v_delay_cutscene_hold] = 0;
  self[v_camera_free_speed] = 0;
  self[v_camera_free_speed_dir] = 0;
  self[v_line_dotted_color] = f_make_color_hsv(385.0 / 3, 153, 255);
  self[v_open_ui] = tsl::Method(tsl_Script_anon_40_7_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_close_ui] = tsl::Method(tsl_Script_anon_40_8_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_next_frame_to_stop] = -1;
  self[v_delay_stopped] = 0;
  self[v_ui_surf] = -1;
  self[v_ui_surfw] = 0;
  self[v_ui_surfh] = 0;
  self[v_ui_zoom_factor] = 1;
  self[v_skill_surf] = -1;
  self[v_skill_surfw] = kSkillSurfaceSide;
  self[v_skill_surfh] = kSkillSurfaceSide;
  self[v_bg_area_w] = global[v_skill_tree_area_w] * kAreaScale;
  self[v_bg_area_h] = global[v_skill_tree_area_h] * kAreaScale;
  self[v_border] = s_ocean_border;
  self[v_border_w] = f_sprite_get_width(self[v_border]);
  self[v_border_h] = f_sprite_get_height(self[v_border]);
  self[v_border_w_offset] = self[v_border_w] - kBorderInset;
  self[v_border_h_offset] = self[v_border_h] - kBorderInset;
  self[v_can_ui_offset_vel] = false;
  self[v_ui_offset_vel_lerp] = 0;
  self[v_ui_xoffset] = global[v_skill_ui_xoffset];
  self[v_ui_yoffset] = global[v_skill_ui_yoffset];
  self[v_ui_xoffset_increment] = 0;
  self[v_ui_yoffset_increment] = 0;
  self[v_ui_xoffset_increment_vel] = 0;
  self[v_fg] = s_ocean_foreground;
  self[v_fg_w] = f_sprite_get_width(self[v_fg]);
  self[v_fg_h] = f_sprite_get_height(self[v_fg]);
  self[v_last_mouse_x] = -1;
  self[v_last_mouse_y] = -1;
  self[v_lerp_ui_surface] = 0;
  self[v_lerp_foreground_front] = 0;
  self[v_lerp_foreground_back] = 0;
}

// Steps 5 and 6: selection, purchase streak, description panel and prestige header.
void CreateSelectionState(tsl::Holder& self) {
  NewParticleList(self, v_bubble_particles, v_bubble_particles_n);
  self[v_delay_bubble_particles] = 0;
  NewParticleList(self, v_rainbow_buy_particles, v_rainbow_buy_particles_n);
  self[v_delay_rainbow_buy_particles] = 0;
  self[v_skill_selected] = -1;
  self[v_next_skill_selected] = -1;
  self[v_delay_skill_selected] = 0;
  RestoreSelection(self);
  self[v_pitch_popin] = 0;
  self[v_pitch_increase] = 0;
  self[v_delay_pitch_increase] = 0;
  self[v_skill_select] = tsl::Method(tsl_Script_anon_40_11_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_skill_upgrade] = tsl::Method(tsl_Script_anon_40_12_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_skill_desc_surf] = -1;
  self[v_skill_desc_surfx] = 0;
  self[v_skill_desc_surfy] = 0;
  self[v_skill_desc_surfw] = 0;
  self[v_skill_desc_surfh] = 0;
  self[v_surf_xside] = 1;
  self[v_skill_desc_holder] = -1;
  self[v_skill_desc_lerp] = 0;
  self[v_skill_desc_delay_white] = 0;
  self[v_skill_collectable_highlight] = -1;
  self[v_skill_collectable_highlight_lerp] = 0;
  self[v_is_hovering_collectable] = false;
  self[v_prestige_lerp] = 0;
  self[v_progress_state] = "idle"_s;
  self[v_prestige_text] = ""_s;
  self[v_prestige_xscl] = 1;
  self[v_prestige_yscl] = 1;
  self[v_prestige_xscl_spd] = 0;
  self[v_prestige_yscl_spd] = 0;
  self[v_prestige_delay_white] = 0;
  self[v_prestige_timer_white] = kPrestigeFlashLength;
  NewParticleList(self, v_description_particles, v_description_particles_n);
  NewParticleList(self, v_prestige_particles, v_prestige_particles_n);
  self[v_prestige_upgrade] = tsl::Method(tsl_Script_anon_40_13_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_prestige_upgrade_effect] =
      tsl::Method(tsl_Script_anon_40_16_40_tsl_Object_o_upgrade_area_Create_0, self);
}

// Steps 7 and 8: the prestige ladder and level, and the experience bar.
void CreateExperienceState(tsl::Holder& self) {
  self[v_prestige_xp] = PrestigeThresholds();
  self[v_prestige_xp_n] = f_array_length(self[v_prestige_xp]);
  self[v_get_prestige_level] = tsl::Method(tsl_Script_anon_40_14_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_get_prestige_level]();
  self[v_xp_progress] = 0;
  self[v_xp_progress_goal] = 0;
  self[v_delay_xp_progress] = 0;
  self[v_xp_progress_vel_start] = kXpVelocityStart;
  self[v_xp_progress_vel] = self[v_xp_progress_vel_start];
  self[v_xp_progress_number_xscl] = 1;
  self[v_xp_progress_number_yscl] = 1;
  self[v_xp_progress_number_spring_xscl] = 1;
  self[v_xp_progress_number_spring_yscl] = 1;
  self[v_xp_progress_number_spring_xscl_spd] = 0;
  self[v_xp_progress_number_spring_yscl_spd] = 0;
  self[v_xp_progress_number_delay_white] = 0;
  self[v_xp_shine_delay] = 0;
  self[v_xp_shine_progress] = 0;
  self[v_xp_rainbow_time] = 0;
  self[v_sparkle_particles_delay] = 0;
  NewParticleList(self, v_sparkle_particles, v_sparkle_particles_n);
  self[v_create_sparkle_particle] =
      tsl::Method(tsl_Script_anon_40_17_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_xp_particles_delay] = 0;
  NewParticleList(self, v_xp_particles, v_xp_particles_n);
}

TSL_EVENT_IN(game::upgrade_area, o_upgrade_area, Create, 0) {
  CreateScreenState(self);
  CreateRainbowBackgrounds(self);
  self[v_skill_lerp_in] = 0;
  CreateSkillHolders(self);
  CreateSelectionState(self);
  CreateExperienceState(self);
  f_event_inherited();
  if (global[v_shellphone_unlocked]) self[v_sprite_index] = s_upgrade_area_phone;
  self[v_antenna_frame] = -1;
  self[v_repair_self] = tsl::Method(tsl_Script_anon_40_15_40_tsl_Object_o_upgrade_area_Create_0, self);
  self[v_springxscale] = 1;
  self[v_springyscale] = 1;
  self[v_springxscale_spd] = 0;
  self[v_springyscale_spd] = 0;
  self[v_range] = kStationRange;
  self[v_range_xoffset] = 0;
  self[v_range_yoffset] = 0;
}

TSL_EVENT_IN(game::upgrade_area, o_upgrade_area, CleanUp, 0) {
  for (const tsl::Variable* surface : {&v_ui_surf, &v_skill_desc_surf, &v_skill_surf})
    if (f_surface_exists(self[*surface])) f_surface_free(self[*surface]);
  // The nodes' affordability streams are plain systems, which outlive the room: they go with
  // the station, or every visit would leave its streams running.
  const Value holders = self[v_skill_holders];
  for (Value i = 0; i < self[v_skill_holders_n]; i += 1) {
    const Value stream = holders[i][v_stream_particle];
    if (stream != -1 && f_part_system_exists(stream)) f_part_system_destroy(stream);
  }
}

}  // namespace game::upgrade_area
