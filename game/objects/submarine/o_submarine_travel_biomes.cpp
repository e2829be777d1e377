// The hub submarine's selection model: set_biomes builds one biome_slot per depth of each of the
// four biomes (in biome order, slot k unlocked exactly when k < global.prestige_level, the first
// three always revealed, the rest once the reveal has played), one biome_holder_info per biome
// and each slot's description list of area_info_entry lines; select_biome_slot highlights one,
// confirm_biome_slot confirms one and opens the confirm view. The confirm button's action starts
// the dive (destination, room transition, the submarine off in "travel", the player boarding);
// the cancel button's goes back to the biomes.

#include "game/Game_Names.h"
#include "game/objects/submarine/Submarine_Travel.h"

namespace game::submarine::travel_biomes {

constexpr int32_t kBiomeCount = 4;
constexpr int32_t kSoundPriority = 0;
constexpr double kPitchSpread = 0.1;
constexpr int32_t kGamepad = 1;
// The unlock effects' stagger: the first waits 60 steps, each next 10 more and 0.02 higher.
constexpr double kStaggerDelay = 60, kStaggerDelayStep = 10, kStaggerPitchStep = 0.02;
// The springs kicked by a selection and a confirmation.
constexpr double kSelectKick = 1.1, kSelectAngle = 20;
constexpr double kConfirmSelector = 1.3, kConfirmKick = 1.4;
constexpr int32_t kConfirmFlash = 12;
constexpr double kPanelWobble = 1.05;
constexpr double kOpenWobble = 1.2, kOpenAngle = 20, kAgainWobble = 1.1, kAgainAngle = 10;
constexpr double kAgainFade = 0.4;
constexpr int32_t kLinesFirstDelay = -6, kLinesAgainDelay = -4;
// The departure: the flash, the squash and the burst in front of the hull.
constexpr int32_t kDepartFlash = 24;
constexpr double kDepartSquash = 1.2;
constexpr double kBurstInFront = 50;
constexpr int32_t kFollowSubmarine = 3;
constexpr double kBoardEase = 0.2;

// One line per option of a spawn list, with its chance in percent, under its subtitle.
void AddOptionLines(const Value& p_lines, const Value& p_options, const tsl::Variable& p_object,
                    const char* p_subtitle) {
  f_array_push(p_lines, tsl::New(tsl_Script_area_info_entry, -1, Value(p_subtitle)));
  if (!f_is_array(p_options)) return;
  Value total = 0;
  const Value count = f_array_length(p_options);
  for (Value i = 0; i < count; ++i) total += p_options[i][v_weight];
  for (Value i = 0; i < count; ++i) {
    const Value option = p_options[i];
    const Value chance = f_string("{0}%"_s, f_string_format(option[v_weight] / total * 100, 0, 1));
    f_array_push(p_lines,
                 tsl::New(tsl_Script_area_info_entry, f_object_get_sprite(option[p_object]), chance));
  }
}

// The slot of depth j of biome i, and the counters the build carries from slot to slot.
struct Build {
  Value count = 0;
  Value pitch = 1;
  Value delay = kStaggerDelay;
};
Value MakeSlot(tsl::Holder& self, const Value& p_biome, const Value& p_holder, const Value& p_i,
               const Value& p_j, const Value& p_depths, Build& r_build) {
  const Value level = p_biome[v_level_info][p_j];
  const bool revealed =
      self[v_biome_slots_n] < self[v_depths_to_start_revealing] || bool(global[v_depths_reveal_effected]);
  const Value depth_name = f_string_format(level[v_depth], 4, 0) + "m"_s;
  const Value slot = tsl::New(tsl_Script_biome_slot, p_biome[v_name], revealed, p_i, p_biome[v_icon_sprite],
                              p_holder, level[v_depth_sprite], depth_name, p_j, p_depths);
  const Value selected = self[v_biome_slot_selected];
  if (selected != -1 && selected[v_biome_index] == p_i && selected[v_depth_index] == p_j) {
    self[v_biome_slot_selected] = slot;
    slot[v_is_selected] = true;
  }
  const Value lines = tsl::NewArray();
  // A level may lack either list.
  AddOptionLines(lines, f_variable_struct_get(level, "jellyfish_options"_s), v_jellyfish,
                 "jellyfishes_subtitle");
  AddOptionLines(lines, f_variable_struct_get(level, "resource_options"_s), v_resource, "resources_subtitle");
  slot[v_area_info] = lines;
  slot[v_area_info_n] = f_array_length(lines);
  slot[v_is_unlocked] = r_build.count <= global[v_prestige_level] - 1;
  slot[v_is_unlocked_effected] = r_build.count <= global[v_depths_unlocked_effected];
  slot[v_unlock_particle] = -1;
  slot[v_delay_unlock] = -1;
  slot[v_pitch_unlock] = 1;
  if (slot[v_is_unlocked] && !slot[v_is_unlocked_effected]) {
    slot[v_delay_unlock] = r_build.delay;
    slot[v_pitch_unlock] = r_build.pitch;
    r_build.pitch += kStaggerPitchStep;
    r_build.delay += kStaggerDelayStep;
  }
  return slot;
}

// The fade-in of a slot's description lines starts again after p_delay steps.
void RestartLines(const Value& p_slot, int32_t p_delay) {
  for (Value k = 0; k < p_slot[v_area_info_n]; ++k) {
    p_slot[v_area_info][k][v_delay] = p_delay;
    p_slot[v_area_info][k][v_lerp_in] = 0;
  }
}

}  // namespace game::submarine::travel_biomes

TSL_CONSTRUCTOR(biome_slot, name, is_revealed, biome_index, biome_icon, biome_holder, depth_icon, depth_name,
                depth_index, depth_number) {
  self[v_name] = name;
  self[v_is_revealed] = is_revealed;
  self[v_biome_index] = biome_index;
  self[v_biome_icon] = biome_icon;
  self[v_biome_holder] = biome_holder;
  self[v_depth_icon] = depth_icon;
  self[v_depth_name] = depth_name;
  self[v_depth_index] = depth_index;
  self[v_depth_number] = depth_number;
  self[v_xscl] = 1;
  self[v_yscl] = 1;
  self[v_spring_angle] = 0;
  self[v_spring_angle_spd] = 0;
  self[v_selector_scl] = 1;
  self[v_delay_white] = 0;
  self[v_is_selected] = false;
  self[v_is_confirmed] = false;
  self[v_lerp_selected] = 0;
  self[v_lerp_confirmed] = 0;
}

TSL_CONSTRUCTOR(biome_holder_info, id) {
  self[v_id] = id;
  self[v_confirm_effect] = 0;
  self[v_delay_white] = 0;
  self[v_is_confirmed] = false;
  self[v_lerp_confirmed] = 0;
}

TSL_CONSTRUCTOR(area_info_entry, sprite, text) {
  self[v_sprite] = sprite;
  self[v_text] = text;
  self[v_delay] = 0;
  self[v_lerp_in] = 0;
}

namespace game::submarine::travel_biomes {

// set_biomes(): the slots and holders built anew from the biome table, the prestige level and
// the effects already shown; a selection carries over to the new record of its slot.
TSL_SCRIPT_IN(game::submarine::travel_biomes, anon_40_12_40_tsl_Object_o_submarine_travel_Create_0) {
  self[v_biome_slots] = tsl::NewArray();
  self[v_biome_slots_n] = 0;
  self[v_biome_holders] = tsl::NewArray();
  self[v_biome_holders_n] = 0;
  global[v_depths_unlocked_effected] =
      f_min(global[v_depths_unlocked_effected], global[v_prestige_level] - 1);
  Build build;
  for (int32_t i = 0; i < kBiomeCount; ++i) {
    const Value biome = global[v_ocean_biomes][i];
    const Value levels = f_variable_struct_get(biome, "level_info"_s);  // a biome may have none
    const Value depths = f_is_array(levels) ? f_array_length(levels) : Value(0);
    const Value holder = tsl::New(tsl_Script_biome_holder_info, i);
    f_array_push(self[v_biome_holders], holder);
    self[v_biome_holders_n] += 1;
    for (Value j = 0; j < depths; ++j) {
      f_array_push(self[v_biome_slots], MakeSlot(self, biome, holder, i, j, depths, build));
      self[v_biome_slots_n] += 1;
      build.count += 1;
    }
  }
}

// select_biome_slot(index, play_select_sound = true): the slot at index highlighted (-1: none).
TSL_SCRIPT_IN(game::submarine::travel_biomes, anon_40_10_40_tsl_Object_o_submarine_travel_Create_0, index,
              play_select_sound) {
  if (play_select_sound.IsUndefined()) play_select_sound = true;
  if (index == self[v_biome_slot_selected_index] && self[v_biome_slot_selected] != -1) return;
  if (self[v_biome_slot_selected] != -1) {
    self[v_biome_slot_selected][v_is_selected] = false;
    self[v_biome_slot_selected] = -1;
  }
  self[v_biome_slot_selected_index] = -1;
  if (index == -1) return;
  global[v_last_biome_slot_selected] = index;
  const Value slot = self[v_biome_slots][index];
  self[v_biome_slot_selected] = slot;
  slot[v_is_selected] = true;
  self[v_biome_slot_selected_index] = index;
  if (play_select_sound) {
    f_audio_stop_sound(snd_biome_slot_select);
    play_sound(snd_biome_slot_select, kSoundPriority, undefined, kPitchSpread);
  }
  slot[v_xscl] = kSelectKick;
  slot[v_yscl] = 1 / slot[v_xscl];
  slot[v_spring_angle] = kSelectAngle;
}

// confirm_biome_slot(slot): the slot confirmed; the confirm view opens, or shows the new slot.
TSL_SCRIPT_IN(game::submarine::travel_biomes, anon_40_11_40_tsl_Object_o_submarine_travel_Create_0, slot) {
  if (self[v_biome_slot_confirmed] != -1) self[v_biome_slot_confirmed][v_is_confirmed] = false;
  self[v_biome_slot_confirmed] = slot;
  self[v_biome_slot_desc_confirmed] = slot;
  f_audio_stop_sound(snd_biome_slot_confirm);
  play_sound(snd_biome_slot_confirm, kSoundPriority, undefined, kPitchSpread);
  slot[v_selector_scl] = kConfirmSelector;
  slot[v_is_confirmed] = true;
  slot[v_xscl] = kConfirmKick;
  slot[v_yscl] = 1 / slot[v_xscl];
  slot[v_delay_white] = kConfirmFlash;
  if (o_input[v_state] == kGamepad) self[v_confirm_button][v_select]();
  self[v_ui_spring_xscl] = kPanelWobble;
  self[v_ui_spring_yscl] = 1 / self[v_ui_spring_xscl];
  if (self[v_state] != "confirm"_s) {
    play_sound(snd_confirm_panel_open, kSoundPriority);
    self[v_state] = "confirm"_s;
    self[v_confirm_ui_spring_xscl] = kOpenWobble;
    self[v_confirm_ui_spring_yscl] = 1 / self[v_confirm_ui_spring_xscl];
    self[v_confirm_ui_spring_angle] = kOpenAngle;
    self[v_lerp_confirm] = 1;
    for (Value i = 0; i < self[v_biome_slots_n]; ++i) RestartLines(self[v_biome_slots][i], kLinesFirstDelay);
  } else {
    RestartLines(slot, kLinesAgainDelay);
    self[v_lerp_confirm] = self[v_lerp_confirm] * kAgainFade;
    self[v_confirm_ui_spring_xscl] = kAgainWobble;
    self[v_confirm_ui_spring_yscl] = 1 / self[v_confirm_ui_spring_xscl];
    self[v_confirm_ui_spring_angle] = kAgainAngle;
  }
}

// The confirm action: the crates follow, the destination is set from the confirmed slot (biome
// 0, depth 0 without one), the transition starts, the screen closes, the submarine sets off and
// the player boards.
TSL_SCRIPT_IN(game::submarine::travel_biomes, anon_40_13_40_tsl_Object_o_submarine_travel_Create_0) {
  tsl::With(o_submarine_storage, [&] { self[v_follow_submarine](); });
  tsl::With(o_submarine_travel, [&] {
    self[v_camera_yoffset] = par_player[v_y] - self[v_y];
    const Value slot = self[v_biome_slot_confirmed];
    global[v_ocean_biome] = slot != -1 ? slot[v_biome_index] : f_int64(0);
    global[v_ocean_depth] = slot != -1 ? slot[v_depth_index] : Value(0);
    const Value destination =
        global[v_ocean_biomes][global[v_ocean_biome]][v_level_info][global[v_ocean_depth]][v_room_level];
    const Value transition = room_transition(destination, o_transition_submarine_travel);
    transition[v_when_change] = f_method(
        transition, tsl::Method(tsl_Script_anon_40_15_40_tsl_Object_o_submarine_travel_Create_0, nullptr));
    o_camera[v_state] = kFollowSubmarine;
    self[v_back_ui]();
    self[v_close_ui]();
    self[v_state] = "travel"_s;
    self[v_delay_white] = kDepartFlash;
    self[v_springxscale] = kDepartSquash;
    self[v_springyscale] = 1 / self[v_springxscale];
    create_part_system(f_lerp(self[v_bbox_left], self[v_bbox_right], 0.5),
                       f_lerp(self[v_bbox_top], self[v_bbox_bottom], 0.5), self[v_depth] - kBurstInFront,
                       ps_submarine_travel);
    tsl::With(par_player, [&] {
      self[v_state] = "cutscene"_s;
      self[v_ignore_step_movement] = true;
      self[v_cutscene_function] =
          tsl::Method(tsl_Script_anon_40_16_40_tsl_Object_o_submarine_travel_Create_0, self);
    });
  });
}

// The cancel action: back to the biomes.
TSL_SCRIPT_IN(game::submarine::travel_biomes, anon_40_14_40_tsl_Object_o_submarine_travel_Create_0) {
  self[v_back_ui]();
}

// The dive's start, at the change of room: the stations' running timers kept in the globals,
// the progress saved once the tutorial is done.
TSL_SCRIPT_IN(game::submarine::travel_biomes, anon_40_15_40_tsl_Object_o_submarine_travel_Create_0) {
  tsl::With(o_jellyfish_store, [&] { global[v_delay_sell_jellyfish] = self[v_delay_sell_jellyfish]; });
  tsl::With(o_jellyfish_transmutator,
            [&] { global[v_delay_transmute_jellyfish] = self[v_delay_transmute_jellyfish]; });
  tsl::With(o_alchemy_station, [&] { global[v_delay_create_flask] = self[v_delay_create_flask]; });
  if (global[v_is_tutorial_finished]) save_game_progress();
}

// The boarding (the player's cutscene function): hidden, gliding into the submarine.
TSL_SCRIPT_IN(game::submarine::travel_biomes, anon_40_16_40_tsl_Object_o_submarine_travel_Create_0) {
  self[v_do_draw_self] = false;
  if (!f_variable_instance_exists(self[v_id], "travel_lerp"_s) || Value(self[v_travel_lerp]).IsUndefined())
    self[v_travel_lerp] = 0;
  self[v_travel_lerp] = f_lerp(self[v_travel_lerp], 1, kBoardEase);
  self[v_x] = f_lerp(self[v_x], o_submarine_travel[v_x], self[v_travel_lerp]);
  self[v_y] = f_lerp(self[v_y], o_submarine_travel[v_y], self[v_travel_lerp]);
}

}  // namespace game::submarine::travel_biomes

namespace game::submarine {

void InstallSelection(tsl::Holder& self) {
  self[v_select_biome_slot] =
      tsl::Method(tsl_Script_anon_40_10_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_confirm_biome_slot] =
      tsl::Method(tsl_Script_anon_40_11_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_set_biomes] = tsl::Method(tsl_Script_anon_40_12_40_tsl_Object_o_submarine_travel_Create_0, self);
}

}  // namespace game::submarine
