// par_menu's option rows: the button set-ups that the menus place on their option pages. Each runs
// once with the new o_button as self and binds the button to one global setting: an on/off
// selector that wraps (toggles), a slider over [0, 1] (volumes and amounts), the language
// selector, the window-size selector with its Resize button, and the full-screen switch.
//
// A control shows its global as it was when the page was built; every change is written to the
// global at once, and the settings file is written when the page is left (back_menu_page). The
// language and window rows keep their availability up to date in their begin_step: no language
// choice while a file loads or with one language, no window size in full-screen display.

#include "game/Game_Names.h"
#include "game/objects/menus/Button.h"

namespace game::menu_options {

using namespace game::button;

// The value texts a slider may show are no wider than this one.
constexpr const char* kWidestPercent = "100.0%";
constexpr int32_t kPercent = 100;
// While the music slider is selected, the lowered music eases back to full by this factor.
constexpr double kMusicRaiseEase = 0.1;
// Steps the interface stays hidden while a new pixel-perfect setting settles the sizes.
constexpr int32_t kSettleFrames = 2;

// An on/off selector of a setting: label, the setting's value now, its action.
void Toggle(tsl::Holder& self, const Value& p_label, const Value& p_current,
            script::CompiledFunction p_action) {
  self[v_type] = kOptionSelector;
  self[v_change_text](p_label);
  self[v_value] = p_current;
  self[v_value_limit] = tsl::NewArray({0, 1});
  self[v_action] = tsl::Method(p_action, self);
  self[v_get_value_text] = tsl::Method(tsl_Script_anon_40_38_40_tsl_Object_par_menu_Create_0, self);
  self[v_roll] = true;
}

// A slider of a setting over [0, 1], its value column as wide as "100.0%"; p_end_step, when
// given, runs at the end of each of the button's steps.
void Slider(tsl::Holder& self, const Value& p_label, const Value& p_current,
            script::CompiledFunction p_action, script::CompiledFunction p_end_step = nullptr) {
  self[v_type] = kSlider;
  self[v_change_text](p_label);
  self[v_value] = p_current;
  self[v_value_limit] = tsl::NewArray({0, 1});
  self[v_update_value_size] = false;
  self[v_value_text_width] = real_string_width(Value(kWidestPercent));
  self[v_value_text_height] = real_string_height(Value(kWidestPercent));
  if (p_end_step) self[v_end_step] = tsl::Method(p_end_step, self);
  self[v_action] = tsl::Method(p_action, self);
  self[v_get_value_text] = tsl::Method(tsl_Script_anon_40_39_40_tsl_Object_par_menu_Create_0, self);
}

// A volume's new value: written, and the game core asked to apply the gains.
void SetVolume(const tsl::Variable& p_volume, const Value& p_value) {
  global[p_volume] = p_value;
  global[v_volume_update] = true;
}

// Every instance of p_object stays hidden for the next steps.
void HideFor(const Value& p_object, int32_t p_frames) {
  tsl::With(p_object, [p_frames] { tsl::Context::Innermost()->Self()[v_invisible_frames] = p_frames; });
}

// The toggles.
TSL_SCRIPT_IN(game::menu_options, anon_40_7_40_tsl_Object_par_menu_Create_0) {
  Toggle(self, "pause_out_of_focus_panel"_s, global[v_pause_out_of_focus],
         tsl_Script_anon_40_8_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_8_40_tsl_Object_par_menu_Create_0, value) {
  global[v_pause_out_of_focus] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_9_40_tsl_Object_par_menu_Create_0) {
  Toggle(self, "auto_inventory_panel"_s, global[v_open_inventory_when_full],
         tsl_Script_anon_40_10_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_10_40_tsl_Object_par_menu_Create_0, value) {
  global[v_open_inventory_when_full] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_11_40_tsl_Object_par_menu_Create_0) {
  Toggle(self, "stopwatch_panel"_s, global[v_speedrun_timer],
         tsl_Script_anon_40_12_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_12_40_tsl_Object_par_menu_Create_0, value) {
  global[v_speedrun_timer] = value;
}

// The volumes.
TSL_SCRIPT_IN(game::menu_options, anon_40_13_40_tsl_Object_par_menu_Create_0) {
  Slider(self, "general_panel"_s, global[v_volume_general],
         tsl_Script_anon_40_14_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_14_40_tsl_Object_par_menu_Create_0, value) {
  SetVolume(v_volume_general, value);
}

TSL_SCRIPT_IN(game::menu_options, anon_40_15_40_tsl_Object_par_menu_Create_0) {
  Slider(self, "music_panel"_s, global[v_volume_music], tsl_Script_anon_40_16_40_tsl_Object_par_menu_Create_0,
         tsl_Script_anon_40_17_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_16_40_tsl_Object_par_menu_Create_0, value) {
  SetVolume(v_volume_music, value);
}

// The music slider's end step: while it is selected the menu stops lowering the music, so the
// player hears the volume being set.
TSL_SCRIPT_IN(game::menu_options, anon_40_17_40_tsl_Object_par_menu_Create_0) {
  if (!self[v_selected]) return;
  self[v_creator][v_lower_music] = false;
  global[v_music_lowered] = f_lerp(global[v_music_lowered], 0, kMusicRaiseEase);
}

TSL_SCRIPT_IN(game::menu_options, anon_40_18_40_tsl_Object_par_menu_Create_0) {
  Slider(self, "sounds_panel"_s, global[v_volume_sounds],
         tsl_Script_anon_40_19_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_19_40_tsl_Object_par_menu_Create_0, value) {
  SetVolume(v_volume_sounds, value);
}

// Pixel-perfect: the sizes worked out again for the current view, the interface hidden while
// they settle.
TSL_SCRIPT_IN(game::menu_options, anon_40_20_40_tsl_Object_par_menu_Create_0) {
  Toggle(self, "pixel_perfect_panel"_s, global[v_pixel_perfect],
         tsl_Script_anon_40_21_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_21_40_tsl_Object_par_menu_Create_0, value) {
  global[v_pixel_perfect] = value;
  update_resolution(global[v_view_width], global[v_view_height]);
  HideFor(o_input, kSettleFrames);
  HideFor(o_button, kSettleFrames);
  HideFor(o_cursor, kSettleFrames);
}

// The aiming and feedback amounts.
TSL_SCRIPT_IN(game::menu_options, anon_40_22_40_tsl_Object_par_menu_Create_0) {
  Slider(self, "aim_assist_panel"_s, global[v_aim_assist],
         tsl_Script_anon_40_23_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_23_40_tsl_Object_par_menu_Create_0, value) {
  global[v_aim_assist] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_24_40_tsl_Object_par_menu_Create_0) {
  Slider(self, "aim_offset_panel"_s, global[v_aim_offset],
         tsl_Script_anon_40_25_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_25_40_tsl_Object_par_menu_Create_0, value) {
  global[v_aim_offset] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_26_40_tsl_Object_par_menu_Create_0) {
  Toggle(self, "damage_number_panel"_s, global[v_show_damage_details],
         tsl_Script_anon_40_27_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_27_40_tsl_Object_par_menu_Create_0, value) {
  global[v_show_damage_details] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_28_40_tsl_Object_par_menu_Create_0) {
  Toggle(self, "enemy_health_bar_panel"_s, global[v_show_enemy_health_bar],
         tsl_Script_anon_40_29_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_29_40_tsl_Object_par_menu_Create_0, value) {
  global[v_show_enemy_health_bar] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_30_40_tsl_Object_par_menu_Create_0) {
  Toggle(self, "enemy_debuffs_panel"_s, global[v_show_enemy_debuffs],
         tsl_Script_anon_40_31_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_31_40_tsl_Object_par_menu_Create_0, value) {
  global[v_show_enemy_debuffs] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_32_40_tsl_Object_par_menu_Create_0) {
  Toggle(self, "reduced_flashing_effects_panel"_s, global[v_reduced_flashing_effects],
         tsl_Script_anon_40_33_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_33_40_tsl_Object_par_menu_Create_0, value) {
  global[v_reduced_flashing_effects] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_34_40_tsl_Object_par_menu_Create_0) {
  Slider(self, "screenshake_panel"_s, global[v_screenshake_amount],
         tsl_Script_anon_40_35_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_35_40_tsl_Object_par_menu_Create_0, value) {
  global[v_screenshake_amount] = value;
}

TSL_SCRIPT_IN(game::menu_options, anon_40_36_40_tsl_Object_par_menu_Create_0) {
  Slider(self, "aberration_panel"_s, global[v_aberration_amount],
         tsl_Script_anon_40_37_40_tsl_Object_par_menu_Create_0);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_37_40_tsl_Object_par_menu_Create_0, value) {
  global[v_aberration_amount] = value;
}

// A toggle's value text: "off" at 0 or below, else "on", in the current language.
TSL_SCRIPT_IN(game::menu_options, anon_40_38_40_tsl_Object_par_menu_Create_0, value) {
  return f_ds_map_find_value(global[v_string_map], value <= 0 ? "off"_s : "on"_s);
}

// A slider's value text: the percentage with one decimal (0.375 shows 37.5%).
TSL_SCRIPT_IN(game::menu_options, anon_40_39_40_tsl_Object_par_menu_Create_0, value) {
  return f_string_format(value * kPercent, 0, 1) + "%"_s;
}

// language_panel: the languages in a ring; the name shown is the loaded language's own, so it
// follows the choice once the file has been read. The value column fits the longest name.
TSL_SCRIPT_IN(game::menu_options, anon_40_40_40_tsl_Object_par_menu_Create_0) {
  self[v_type] = kOptionSelector;
  self[v_roll] = true;
  self[v_change_text]("language_button"_s);
  self[v_value] = global[v_language_index];
  self[v_value_limit] = tsl::NewArray({0, f_array_length(global[v_languages]) - 1});
  self[v_begin_step] = tsl::Method(tsl_Script_anon_40_41_40_tsl_Object_par_menu_Create_0, self);
  self[v_action] = tsl::Method(tsl_Script_anon_40_42_40_tsl_Object_par_menu_Create_0, self);
  self[v_update_value_size] = false;
  self[v_get_value_text] = tsl::Method(tsl_Script_anon_40_43_40_tsl_Object_par_menu_Create_0, self);
  const Value languages = global[v_languages];
  const int32_t count = f_array_length(languages).Int();
  for (int32_t i = 0; i < count; ++i) {
    self[v_value_text_width] = f_max(self[v_value_text_width], real_string_width(languages[i][v_name]));
    self[v_value_text_height] = f_max(self[v_value_text_height], real_string_height(languages[i][v_name]));
  }
}

// The language row is usable with more than one language and while none is loading.
TSL_SCRIPT_IN(game::menu_options, anon_40_41_40_tsl_Object_par_menu_Create_0) {
  const Value languages = global[v_languages];
  self[v_set_available](f_is_array(languages) && f_array_length(languages) > 1 &&
                        !global[v_language_loading]);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_42_40_tsl_Object_par_menu_Create_0, value) {
  global[v_language_index] = value;
  load_language();
}
TSL_SCRIPT_IN(game::menu_options, anon_40_43_40_tsl_Object_par_menu_Create_0, value) {
  return f_ds_map_find_value(global[v_string_map], "language_name"_s);
}

// resolution_panel: the listed window sizes, stopping at both ends; it opens on the current view
// size (the last matching entry, the first entry when none matches). Choosing only remembers the
// size; Resize applies it.
TSL_SCRIPT_IN(game::menu_options, anon_40_44_40_tsl_Object_par_menu_Create_0) {
  const Value width = global[v_view_width];
  const Value height = global[v_view_height];
  self[v_type] = kOptionSelector;
  self[v_change_text]("resolution_panel"_s);
  self[v_value] = 0;
  global[v_new_resolution] = 0;
  const Value sizes = global[v_resolutions];
  const int32_t count = f_array_length(sizes).Int();
  for (int32_t i = 0; i < count; ++i) {
    if (sizes[i][0] == width && sizes[i][1] == height) {
      global[v_new_resolution] = i;
      self[v_value] = i;
    }
  }
  self[v_value_limit] = tsl::NewArray({0, count - 1});
  self[v_begin_step] = tsl::Method(tsl_Script_anon_40_45_40_tsl_Object_par_menu_Create_0, self);
  self[v_action] = tsl::Method(tsl_Script_anon_40_46_40_tsl_Object_par_menu_Create_0, self);
  self[v_get_value_text] = tsl::Method(tsl_Script_anon_40_47_40_tsl_Object_par_menu_Create_0, self);
}

// The window rows are usable only in windowed display.
TSL_SCRIPT_IN(game::menu_options, anon_40_45_40_tsl_Object_par_menu_Create_0) {
  const bool wanted = !global[v_fullscreen];
  if (wanted != bool(self[v_available])) self[v_set_available](wanted);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_46_40_tsl_Object_par_menu_Create_0, value) {
  global[v_new_resolution] = value;
}

// The size as "WxH"; in full-screen display, the display's.
TSL_SCRIPT_IN(game::menu_options, anon_40_47_40_tsl_Object_par_menu_Create_0, value) {
  if (global[v_fullscreen]) return f_string("{0}x{1}"_s, f_display_get_width(), f_display_get_height());
  const Value size = global[v_resolutions][value];
  return f_string(size[0]) + "x"_s + f_string(size[1]);
}

// resize_button: the chosen size applied to a bordered window, and kept in the settings as the
// size the view took.
TSL_SCRIPT_IN(game::menu_options, anon_40_48_40_tsl_Object_par_menu_Create_0) {
  self[v_change_text]("resize_button"_s);
  self[v_begin_step] = tsl::Method(tsl_Script_anon_40_45_40_tsl_Object_par_menu_Create_0, self);
  self[v_action] = tsl::Method(tsl_Script_anon_40_49_40_tsl_Object_par_menu_Create_0, self);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_49_40_tsl_Object_par_menu_Create_0) {
  global[v_fullscreen] = false;
  const Value size = global[v_resolutions][global[v_new_resolution]];
  update_resolution(size[0], size[1]);
  global[v_resolution_w] = global[v_view_width];
  global[v_resolution_h] = global[v_view_height];
}

// fullscreen_button: the display mode flipped; the controller changes the window.
TSL_SCRIPT_IN(game::menu_options, anon_40_50_40_tsl_Object_par_menu_Create_0) {
  self[v_change_text]("fullscreen_button"_s);
  self[v_action] = tsl::Method(tsl_Script_anon_40_51_40_tsl_Object_par_menu_Create_0, self);
}
TSL_SCRIPT_IN(game::menu_options, anon_40_51_40_tsl_Object_par_menu_Create_0) {
  global[v_fullscreen] = !global[v_fullscreen];
}

}  // namespace game::menu_options
