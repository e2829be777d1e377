// o_button: the widget every menu is built from, drawn on the interface. Its `type` makes it a push
// button (0: a label that acts when confirmed, optionally only after a second press), an option
// selector (1) or a slider (2). A button is selected while the pointer is over it or, while the
// pointer is not in use, while the shared cursor menu_pos stands on its cell `selector`; a
// selected push button is confirmed by the menu confirm input. Menus give it hooks (action,
// begin_step, end_step, effect_step, begin_draw, end_draw, adjust_position, get_value_text), all
// bound to the button and doing nothing until set. `creator` (the menu) comes in the creation
// struct and holds the menu's select sound, shared by its buttons. Drawing: o_button_draw.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/menus/Button.h"

namespace game::button::object {

constexpr int32_t kDepth = -15100;
constexpr int32_t kBorder = 20;
constexpr int32_t kSeparation = 4;
constexpr int32_t kSelectedArrowOffset = 5;
constexpr int32_t kOptionOffset = 5;
constexpr int32_t kSliderLength = 100;
constexpr int32_t kSliderXOffset = 10, kSliderYOffset = 5;
constexpr double kSliderStep = 0.005;
constexpr int32_t kRepeatPeriod = 5, kRepeatDelay = 30;
// The label's colours: grey, white, red while asking, dark teal when unavailable; black outlines.
constexpr int32_t kColourUnselected = 11184810;
constexpr int32_t kColourSelected = kWhite;
constexpr int32_t kColourConfirm = 2763519;
constexpr int32_t kColourUnavailable = 3881256;
// The squash of a selection or a press, and the ease of the squash and the selection.
constexpr double kSquishX = 1.2, kSquishY = 0.8;
constexpr double kEase = 0.2;
// A select sound younger than this (seconds) is not restarted.
constexpr double kSelectSoundFresh = 0.025;
constexpr int32_t kNoSound = -1;

// Every hook's default: nothing.
Value Nothing(tsl::Holder& self) {
  return tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_button_Create_0, self);
}

// The label's text in the current language.
Value Label(const Value& p_key) {
  return f_ds_map_find_value(global[v_string_map], p_key);
}

// The button takes the selection: the menu's select sound (unless it has only just started),
// the squash and the selected colours.
void ButtonSelect(tsl::Holder& self) {
  const Value creator = self[v_creator];
  if (!f_variable_instance_exists(creator, "select_sound"_s) || creator[v_select_sound].Get().IsUndefined())
    creator[v_select_sound] = kNoSound;
  const Value playing = creator[v_select_sound];
  if (!(f_audio_is_playing(playing) && f_audio_sound_get_track_position(playing) <= kSelectSoundFresh)) {
    f_audio_stop_sound(snd_button_select);
    creator[v_select_sound] = play_sound(snd_button_select, 0);
  }
  self[v_squish]();
  self[v_color] = self[v_color_selected];
  self[v_outline_color] = self[v_outline_color_selected];
  self[v_selected] = true;
}

// The selection leaves: a question asked goes, the label comes back.
void Deselect(tsl::Holder& self) {
  if (!self[v_selected]) return;
  self[v_selected] = false;
  self[v_text] = self[v_text_base];
  self[v_color] = self[v_color_unselected];
  self[v_outline_color] = self[v_outline_color_unselected];
  self[v_confirmed] = false;
}

// A confirm press on a selected push button: asks first when it must, else acts.
void Confirm(tsl::Holder& self) {
  global[v_menu_inputs][v_enter_released] = false;
  f_audio_stop_sound(snd_button_confirm);
  play_sound(snd_button_confirm, 0);
  self[v_squish]();
  if (self[v_confirm] && !self[v_confirmed]) {
    self[v_text] = "confirm_ask"_s;
    self[v_confirmed] = true;
    self[v_color] = self[v_color_confirm];
    self[v_outline_color] = self[v_outline_color_confirm];
    return;
  }
  self[v_confirmed] = false;
  self[v_text] = self[v_text_base];
  self[v_color] = self[v_color_selected];
  self[v_outline_color] = self[v_outline_color_selected];
  if (self[v_sub_menu])
    self[v_adjust_menu]();
  else
    self[v_action]();
}

// An option selector's box: the widest and tallest value text from index 0 to the upper limit
// (measured only while asked to, never shrinking) between the two arrows, over the label.
void MeasureOption(tsl::Holder& self) {
  const Value scale = self[v_scale];
  if (self[v_update_value_size]) {
    for (Value i = 0; i <= self[v_value_limit][1]; ++i) {
      const Value text = self[v_get_value_text](i);
      self[v_value_text_width] = f_max(self[v_value_text_width], real_string_width(text));
      self[v_value_text_height] = f_max(self[v_value_text_height], real_string_height(text));
    }
  }
  const Value arrow = self[v_sprite_option_arrow];
  self[v_button_width] =
      self[v_value_text_width] * scale + 2 * (self[v_option_xoff] + f_sprite_get_width(arrow)) * scale;
  self[v_button_width] = f_max(self[v_button_width], self[v_text_width]);
  self[v_button_height] = f_max(self[v_value_text_height] * scale, f_sprite_get_height(arrow) * scale) +
                          self[v_option_yoff] * scale + self[v_text_height];
}

// A slider's box: the track and the value text beside it, under the label.
void MeasureSlider(tsl::Holder& self) {
  const Value scale = self[v_scale];
  if (self[v_update_value_size]) {
    self[v_value_text_width] = real_string_width(self[v_value_text]);
    self[v_value_text_height] = real_string_height(self[v_value_text]);
  }
  self[v_button_width] =
      self[v_value_text_width] * scale + (self[v_slider_length] + self[v_slider_xoff]) * scale;
  self[v_button_width] = f_max(self[v_button_width], self[v_text_width]);
  const Value tallest = f_max(self[v_value_text_height], f_sprite_get_height(self[v_sprite_slider_ball]),
                              f_sprite_get_height(self[v_sprite_slider_bg]),
                              f_sprite_get_height(self[v_sprite_slider_bg_edge]));
  self[v_button_height] = tallest * scale + self[v_slider_yoff] * scale + self[v_text_height];
}

// The hooks' default: nothing.
TSL_SCRIPT_IN(game::button::object, anon_40_1_40_tsl_Object_o_button_Create_0) {}

// get_dimensions(): the label's size (the question's too for a confirm button) and the box's.
TSL_SCRIPT_IN(game::button::object, anon_40_2_40_tsl_Object_o_button_Create_0) {
  if (self[v_text] != ""_s) {
    self[v_text_width] = real_string_width(Label(self[v_text])) * self[v_scale];
    self[v_text_height] = real_string_height(Label(self[v_text])) * self[v_scale];
  }
  const Value type = self[v_type];
  if (type == kPushButton && self[v_confirm]) {
    self[v_text_width] =
        f_max(self[v_text_width], real_string_width(Label(self[v_text_base])) * self[v_scale]);
    self[v_text_height] =
        f_max(self[v_text_height], real_string_height(Label(self[v_text_base])) * self[v_scale]);
  }
  if (type == kPushButton) {
    self[v_button_width] = self[v_text_width];
    self[v_button_height] = self[v_text_height];
  } else if (type == kOptionSelector) {
    MeasureOption(self);
  } else if (type == kSlider) {
    MeasureSlider(self);
  }
}

// change_text(text, change_base = true).
TSL_SCRIPT_IN(game::button::object, anon_40_3_40_tsl_Object_o_button_Create_0, text, change_base) {
  self[v_text] = text;
  if (change_base.IsUndefined() || change_base) self[v_text_base] = text;
}

// set_available(available): available again, the label and its colours come back; unavailable,
// the greyed colours (the label stays).
TSL_SCRIPT_IN(game::button::object, anon_40_4_40_tsl_Object_o_button_Create_0, available) {
  self[v_available] = available;
  if (available) {
    self[v_text] = self[v_text_base];
    self[v_color] = self[v_color_unselected];
    self[v_outline_color] = self[v_outline_color_unselected];
  } else {
    self[v_color] = self[v_color_unavailable];
    self[v_outline_color] = self[v_outline_color_unavailable];
  }
}

// squish(): the label squashed; the step eases it back.
TSL_SCRIPT_IN(game::button::object, anon_40_5_40_tsl_Object_o_button_Create_0) {
  self[v_imagexscale] = kSquishX;
  self[v_imageyscale] = kSquishY;
}

// adjust_menu(): the action runs for the menu, then the page it asked for and the cursor's place
// join the menu's history.
TSL_SCRIPT_IN(game::button::object, anon_40_6_40_tsl_Object_o_button_Create_0) {
  const Value creator = self[v_creator];
  f_method(creator, self[v_action])();
  const Value menu = creator[v_menu];
  if (creator[v_page] != -1) f_array_push(menu[v_pages], creator[v_page]);
  f_array_push(menu[v_last_xpos], global[v_menu_pos][v_xpos]);
  f_array_push(menu[v_last_ypos], global[v_menu_pos][v_ypos]);
}

TSL_EVENT_IN(game::button::object, o_button, Create, 0) {
  self[v_depth] = kDepth;
  self[v_ignore_pause] = true;
  self[v_type] = kPushButton;
  self[v_order_index] = 0;
  self[v_sub_menu] = false;
  self[v_available] = true;
  self[v_confirm] = false;
  self[v_roll] = false;
  self[v_always_selected] = false;
  self[v_invisible_frames] = 0;
  self[v_destroy] = false;
  self[v_exit_destroy] = false;
  self[v_formath] = global[v_menu_formath];
  self[v_formatv] = global[v_menu_formatv];
  self[v_text_formath] = global[v_menu_text_formath];
  self[v_text_formatv] = global[v_menu_text_formatv];
  self[v_borderx] = kBorder;
  self[v_bordery] = kBorder;
  self[v_sep] = kSeparation;
  self[v_selected_arrow_offset] = kSelectedArrowOffset;
  self[v_option_xoff] = kOptionOffset;
  self[v_option_yoff] = kOptionOffset;
  self[v_slider_length] = kSliderLength;
  self[v_slider_xoff] = kSliderXOffset;
  self[v_slider_yoff] = kSliderYOffset;
  self[v_selector] = tsl::NewStruct({{v_xpos, 0}, {v_ypos, 0}});
  self[v_xgui] = 0;
  self[v_ygui] = 0;
  self[v_scale] = global[v_ui_scale];
  self[v_imagexscale] = 1;
  self[v_imageyscale] = 1;
  self[v_text_width] = 0;
  self[v_text_height] = 0;
  self[v_button_width] = 0;
  self[v_button_height] = 0;
  self[v_text] = ""_s;
  self[v_text_base] = ""_s;
  self[v_value_text] = ""_s;
  self[v_value] = 0;
  self[v_value_limit] = tsl::NewArray({0, 0});
  self[v_update_value_size] = true;
  self[v_value_text_width] = 0;
  self[v_value_text_height] = 0;
  self[v_slider_following] = false;
  self[v_slider_vel] = kSliderStep;
  self[v_delay_increment] = 0;
  self[v_delay_start_increment] = 0;
  self[v_timer_increment] = kRepeatPeriod;
  self[v_timer_start_increment] = kRepeatDelay;
  self[v_selected] = false;
  self[v_confirmed] = false;
  self[v_lerp_selected] = 0;
  self[v_color_unselected] = kColourUnselected;
  self[v_color_selected] = kColourSelected;
  self[v_color_confirm] = kColourConfirm;
  self[v_color_unavailable] = kColourUnavailable;
  self[v_outline_color_unselected] = kBlack;
  self[v_outline_color_selected] = kBlack;
  self[v_outline_color_confirm] = kBlack;
  self[v_outline_color_unavailable] = kBlack;
  self[v_color] = self[v_color_unselected];
  self[v_outline_color] = self[v_outline_color_unselected];
  self[v_sprite_selected_arrow] = s_selected_arrow;
  self[v_sprite_option_arrow] = s_option_arrow;
  self[v_sprite_slider_ball] = s_slider_ball;
  self[v_sprite_slider_bg_edge] = s_slider_bg_edge;
  self[v_sprite_slider_bg] = s_slider_bg;
  self[v_sprite_slider_bg_white_edge] = s_slider_bg_white_edge;
  self[v_sprite_slider_bg_white] = s_slider_bg_white;
  for (const tsl::Variable* hook : {&v_action, &v_begin_step, &v_end_step, &v_effect_step, &v_begin_draw,
                                    &v_end_draw, &v_adjust_position, &v_get_value_text})
    self[*hook] = Nothing(self);
  self[v_get_dimensions] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_button_Create_0, self);
  self[v_change_text] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_button_Create_0, self);
  self[v_set_available] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_button_Create_0, self);
  self[v_squish] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_button_Create_0, self);
  self[v_adjust_menu] = tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_button_Create_0, self);
}

// Step: the menu's hook first; a button asked to go leaves; then (unless paused for a button that
// keeps to the pause) the easings, the selection by pointer or cursor, the confirmation of a push
// button, and the measuring, placing and menu hooks.
TSL_EVENT_IN(game::button::object, o_button, Step, 0) {
  self[v_begin_step]();
  if (self[v_destroy]) {
    self[v_exit_destroy] = true;
    f_instance_destroy();
  }
  if (self[v_exit_destroy] || (global[v_pause] && !self[v_ignore_pause])) return;
  self[v_imagexscale] = f_lerp(self[v_imagexscale], 1, kEase);
  self[v_imageyscale] = f_lerp(self[v_imageyscale], 1, kEase);
  self[v_lerp_selected] = f_lerp(self[v_lerp_selected], bool(self[v_selected]) ? 1 : 0, kEase);
  const Value menu_pos = global[v_menu_pos];
  const Value selector = self[v_selector];
  const bool over = bool(mouse_gui(self[v_xgui], self[v_ygui], self[v_xgui] + self[v_button_width],
                                   self[v_ygui] + self[v_button_height]));
  if (over) {
    menu_pos[v_xpos] = selector[v_xpos];
    menu_pos[v_ypos] = selector[v_ypos];
  }
  const bool on_cell = menu_pos[v_xpos] == selector[v_xpos] && menu_pos[v_ypos] == selector[v_ypos];
  const bool pointed = over || (!global[v_cursor][v_available] && on_cell);
  if (!self[v_available]) {
    self[v_selected] = false;
  } else if (self[v_text] == ""_s || global[v_transitioning] || !(pointed || self[v_always_selected])) {
    Deselect(self);
  } else {
    if (!self[v_selected]) ButtonSelect(self);
    if (self[v_type] == kPushButton && global[v_menu_inputs][v_enter_pressed] && !global[v_transitioning])
      Confirm(self);
  }
  self[v_value_text] = self[v_get_value_text](self[v_value]);
  self[v_get_dimensions]();
  self[v_adjust_position]();
  self[v_effect_step]();
  self[v_end_step]();
}

}  // namespace game::button::object
