// par_menu: the parent of the title menu and the pause menu. It keeps the page on screen and the
// page asked for (`page`, -1 when none), the page's buttons, and the page history in the child's
// `menu` descriptor, which outlives the instance. Its Begin Step takes the back input (going back
// one page while the history holds more than one) and, when a page is asked for, drops the old
// buttons and puts the cursor on the first row unless it went back; the child then builds the
// page in the same Begin Step. The buttons place themselves in one column (position_rule) after
// the menus' Begin Steps have summed the column, and enter one after another (effect_setting).
//
// The option rows of the option pages (volumes, toggles, language, resolution) are made by set-ups
// that belong with the options menu (TODO(#59)); until they join, those pages hold their Back
// button only.

#include "game/Game_Names.h"

namespace {

constexpr int32_t kMenuDepth = -15050;
constexpr int32_t kNoPage = -1;
// The entrance: buttons come three frames apart, hidden until then, sliding in from this offset.
constexpr int32_t kEntranceSpacing = 3;
constexpr int32_t kEntranceOffset = 10;
constexpr double kEntranceEase = 0.2;
constexpr double kHiddenXScale = 1.4;
constexpr double kEnteredYScale = 0.5;
constexpr double kEntrancePitch = 0.9, kEntrancePitchStep = 0.05;
constexpr int32_t kEntered = -1;
constexpr int32_t kTitleFirstPage = 0;

}  // namespace

// back_menu_page(): one page back, the cursor where it stood when that page was left; the
// settings changed on the page left are saved.
TSL_SCRIPT(anon_40_1_40_tsl_Object_par_menu_Create_0) {
  self[v_back] = true;
  play_sound(snd_button_confirm, 0);
  save_settings();
  const Value menu = self[v_menu];
  const int32_t pages = f_array_length(menu[v_pages]).Int();
  self[v_page] = menu[v_pages][pages - 2];
  f_array_delete(menu[v_pages], pages - 1, 1);
  const Value menu_pos = global[v_menu_pos];
  menu_pos[v_xpos] = f_array_last(menu[v_last_xpos]);
  menu_pos[v_ypos] = f_array_last(menu[v_last_ypos]);
  f_array_delete(menu[v_last_xpos], f_array_length(menu[v_last_xpos]) - 1, 1);
  f_array_delete(menu[v_last_ypos], f_array_length(menu[v_last_ypos]) - 1, 1);
}

// The Back button's action: the confirm sound it started gives way to the going back's own.
TSL_SCRIPT(anon_40_2_40_tsl_Object_par_menu_Create_0) {
  f_audio_stop_sound(snd_button_confirm);
  tsl::GetAt(self[v_creator], v_back_menu_page)();
}

// back_button: the set-up of a push button that goes back one page.
TSL_SCRIPT(anon_40_3_40_tsl_Object_par_menu_Create_0) {
  self[v_change_text]("back_button"_s);
  self[v_action] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_menu_Create_0, self);
}

// position_rule: the button's place in its menu's column: anchored on the left (past the border),
// the middle or the right of the interface, the column centred by its text alignment, each
// button below the ones that placed themselves before it this frame.
TSL_SCRIPT(anon_40_4_40_tsl_Object_par_menu_Create_0) {
  const Value scale = global[v_ui_scale];
  const Value creator = self[v_creator];
  self[v_xgui] = global[v_ui_width] / 2 * self[v_formath] + self[v_borderx] * scale * (1 - self[v_formath]) -
                 self[v_button_width] / 2 * self[v_text_formath];
  self[v_ygui] = global[v_ui_height] / 2 * self[v_formatv] + self[v_bordery] * scale * (1 - self[v_formatv]) -
                 tsl::GetAt(creator, v_buttons_total_height) / 2 * self[v_text_formatv] +
                 tsl::GetAt(creator, v_buttons_current_y);
  tsl::SetAt(creator, v_buttons_current_y,
             tsl::GetAt(creator, v_buttons_current_y) + self[v_button_height] + self[v_sep] * scale);
}

// The entrance step: hidden until the button's turn (three frames per place in the column), then
// available, growing back and sliding in, with a rising sound (none on the title's first page or
// during a room transition).
TSL_SCRIPT(anon_40_5_40_tsl_Object_par_menu_Create_0) {
  const bool transitioning = bool(global[v_transitioning]);
  const Value scale = global[v_ui_scale];
  if (self[v_delay_start] != kEntered) {
    const Value before = self[v_delay_start];
    self[v_delay_start] += 1;
    if (before >= self[v_order_index] * kEntranceSpacing + 1) {
      self[v_delay_start] = kEntered;
      self[v_imageyscale] = kEnteredYScale;
      self[v_set_available](true);
      const Value creator = self[v_creator];
      const bool title_first_page = f_instance_exists(creator) && tsl::GetAt(creator, v_object_index) == o_menu &&
                                    tsl::GetAt(creator, v_current_page) == kTitleFirstPage;
      if (!title_first_page && !transitioning) {
        f_audio_stop_sound(snd_button_enter);
        play_sound(snd_button_enter, 0, kEntrancePitch + kEntrancePitchStep * self[v_order_index]);
      }
    } else {
      self[v_imagexscale] = kHiddenXScale;
      self[v_imageyscale] = 0;
    }
  }
  if (self[v_delay_start] == kEntered) self[v_offset] = f_lerp(self[v_offset], 0, kEntranceEase);
  self[v_xgui] += self[v_offset] * scale * -f_sign(self[v_text_formath] - 1);
}

// effect_setting: the button waits, unavailable, for its entrance.
TSL_SCRIPT(anon_40_6_40_tsl_Object_par_menu_Create_0) {
  self[v_delay_start] = 0;
  self[v_available] = false;
  self[v_offset] = kEntranceOffset;
  self[v_effect_step] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_par_menu_Create_0, self);
}

TSL_EVENT(par_menu, Create, 0) {
  self[v_depth] = kMenuDepth;
  self[v_page] = f_array_last(self[v_menu][v_pages]);
  self[v_current_page] = kNoPage;
  self[v_buttons] = tsl::NewArray();
  self[v_buttons_current_y] = 0;
  self[v_buttons_total_width] = 0;
  self[v_buttons_total_height] = 0;
  self[v_back] = false;
  self[v_destroy] = false;
  // TODO(#59): the option set-ups (the volumes, toggles, language, resolution and window rows).
  self[v_back_button] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_menu_Create_0, self);
  self[v_position_rule] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_par_menu_Create_0, self);
  self[v_effect_setting] = tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_par_menu_Create_0, self);
  self[v_back_menu_page] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_menu_Create_0, self);
}

// Begin Step: the column's sums start again; the back input goes back a page (not during a room
// transition, and not from the first page, where it is left for the child); a page asked for
// drops the old buttons.
TSL_EVENT(par_menu, Step, 1) {
  const Value inputs = global[v_menu_inputs];
  self[v_buttons_current_y] = 0;
  self[v_buttons_total_width] = 0;
  self[v_buttons_total_height] = 0;
  const Value pages = self[v_menu][v_pages];
  if (tsl::GetAt(inputs, v_back) && !global[v_transitioning] && f_is_array(pages) && f_array_length(pages) > 1) {
    tsl::SetAt(inputs, v_back, false);
    self[v_back_menu_page]();
  }
  if (self[v_page] == kNoPage) return;
  self[v_buttons] = tsl::NewArray();
  tsl::With(par_menu_element, [&] { tsl::Context::Innermost()->Self()[v_destroy] = true; });
  if (!self[v_back]) {
    global[v_menu_pos][v_xpos] = 0;
    global[v_menu_pos][v_ypos] = 0;
  }
}
