// par_menu: the parent of the title menu and the pause menu. It keeps the page on screen and the
// page asked for (`page`, -1 when none), the page's buttons, and the page history in the child's
// `menu` descriptor, which outlives the instance. Its Begin Step takes the back input (going back
// one page while the history holds more than one) and, when a page is asked for, drops the old
// buttons and puts the cursor on the first row unless it went back; the child then builds the
// page in the same Begin Step. The buttons place themselves in one column (position_rule) after
// the menus' Begin Steps have summed the column, and enter one after another (effect_setting).
// The option rows' set-ups (toggles, sliders, language and window rows) are in par_menu_options.

#include "game/Game_Names.h"
#include "game/objects/menus/Menu.h"

namespace game::menu::menu {

constexpr int32_t kDepth = -15050;
// The entrance: buttons come three frames apart, hidden until then, sliding in from this offset.
constexpr int32_t kEntranceSpacing = 3;
constexpr int32_t kEntranceOffset = 10;
constexpr double kEntranceEase = 0.2;
constexpr double kHiddenXScale = 1.4;
constexpr double kEnteredYScale = 0.5;
constexpr double kEntrancePitch = 0.9, kEntrancePitchStep = 0.05;
constexpr int32_t kEntered = -1;
constexpr int32_t kTitleFirstPage = 0;

}  // namespace game::menu::menu

namespace game::menu {

void PlaceSetUps(tsl::Holder& p_menu, std::initializer_list<const tsl::Variable*> p_set_ups) {
  for (const tsl::Variable* set_up : p_set_ups) create_button(p_menu[v_buttons], p_menu[*set_up]);
}

void PlaceOptionRows(tsl::Holder& p_menu, OptionRows p_rows) {
  switch (p_rows) {
    case OptionRows::kGame:
      PlaceSetUps(p_menu, {&v_aim_offset_panel, &v_auto_inventory_panel});
      if (!global[v_is_platform_console] && !global[v_is_steam_deck])
        PlaceSetUps(p_menu, {&v_background_pause_panel});
      return;
    case OptionRows::kAudio:
      PlaceSetUps(p_menu, {&v_general_panel, &v_music_panel, &v_sound_panel});
      return;
    case OptionRows::kGraphics:
      PlaceSetUps(p_menu, {&v_reduced_flashing_effects_panel, &v_screenshake_panel, &v_aberration_panel});
      return;
    case OptionRows::kLanguage:
      PlaceSetUps(p_menu, {&v_language_panel});
      return;
    case OptionRows::kScreen:
      PlaceSetUps(p_menu, {&v_resolution_panel, &v_resize_button, &v_fullscreen_button});
      return;
  }
}

bool BuildOptionPage(tsl::Holder& p_menu, int32_t p_page, const OptionPages& p_pages) {
  const auto sub_page_button = [&](script::CompiledFunction p_set_up) {
    create_button(p_menu[v_buttons], tsl::Method(p_set_up, p_menu));
  };
  if (p_page == kOptions) {
    for (script::CompiledFunction set_up : p_pages.options) sub_page_button(set_up);
  } else if (p_page == kVideo) {
    sub_page_button(p_pages.graphics);
    if (global[v_is_platform_pc] && !global[v_is_steam_deck]) sub_page_button(p_pages.screen);
  } else if (p_page == kControls) {
    f_instance_create_depth(0, 0, 0, o_controls, tsl::NewStruct({{v_creator, p_menu[v_id]}}));
    return true;
  } else if (p_page == kGameOptions) {
    PlaceOptionRows(p_menu, OptionRows::kGame);
  } else if (p_page == kAudio) {
    PlaceOptionRows(p_menu, OptionRows::kAudio);
  } else if (p_page == kGraphics) {
    PlaceOptionRows(p_menu, OptionRows::kGraphics);
  } else if (p_page == p_pages.language_page) {
    PlaceOptionRows(p_menu, OptionRows::kLanguage);
  } else if (p_page == p_pages.screen_page) {
    PlaceOptionRows(p_menu, OptionRows::kScreen);
  } else {
    return false;
  }
  PlaceSetUps(p_menu, {&v_back_button});
  return true;
}

void BuildAskedPage(tsl::Holder& p_menu, void (*p_build)(tsl::Holder&, const Value&),
                    script::CompiledFunction p_place, script::CompiledFunction p_measure) {
  if (p_menu[v_page] != kNoPage) {
    p_build(p_menu, p_menu[v_page]);
    adapt_buttons(p_menu[v_buttons], tsl::Method(p_place, p_menu), p_menu[v_position_rule]);
    p_menu[v_current_page] = p_menu[v_page];
    p_menu[v_page] = kNoPage;
    global[v_menu_pos][v_xsize] = 0;
    global[v_menu_pos][v_ysize] = f_array_length(p_menu[v_buttons]) - 1;
  }
  adapt_buttons(p_menu[v_buttons], tsl::Method(p_measure, p_menu));
}

void AlignMenu(int64_t p_horizontal, int64_t p_vertical) {
  global[v_menu_formath] = f_int64(p_horizontal);
  global[v_menu_formatv] = f_int64(p_vertical);
  global[v_menu_text_formath] = global[v_menu_formath];
  global[v_menu_text_formatv] = global[v_menu_formatv];
}

void SubPageButton(tsl::Holder& p_button, const Value& p_label, script::CompiledFunction p_action) {
  p_button[v_sub_menu] = true;
  p_button[v_change_text](p_label);
  p_button[v_action] = tsl::Method(p_action, p_button);
}

void PlaceButton(tsl::Holder& p_button, const Value& p_index) {
  p_button[v_selector][v_xpos] = 0;
  p_button[v_selector][v_ypos] = p_button[v_order_index];
  f_method(p_button, p_button[v_creator][v_effect_setting])(p_index);
}

void MeasureButton(tsl::Holder& p_button, const Value& p_index) {
  p_button[v_scale] = global[v_ui_scale];
  const Value menu = p_button[v_creator];
  menu[v_buttons_total_width] = f_max(menu[v_buttons_total_width], p_button[v_button_width]);
  Value height = menu[v_buttons_total_height] + p_button[v_button_height];
  if (p_index < f_array_length(menu[v_buttons]) - 1) height += p_button[v_sep] * p_button[v_scale];
  menu[v_buttons_total_height] = height;
}

}  // namespace game::menu

namespace game::menu::menu {

// back_menu_page(): one page back, the cursor where it stood when that page was left; the
// settings changed on the page left are saved.
TSL_SCRIPT_IN(game::menu::menu, anon_40_1_40_tsl_Object_par_menu_Create_0) {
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
TSL_SCRIPT_IN(game::menu::menu, anon_40_2_40_tsl_Object_par_menu_Create_0) {
  f_audio_stop_sound(snd_button_confirm);
  self[v_creator][v_back_menu_page]();
}

// back_button: the set-up of a push button that goes back one page.
TSL_SCRIPT_IN(game::menu::menu, anon_40_3_40_tsl_Object_par_menu_Create_0) {
  self[v_change_text]("back_button"_s);
  self[v_action] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_menu_Create_0, self);
}

// position_rule: the button's place in its menu's column: anchored on the left (past the border),
// the middle or the right of the interface, the column centred by its text alignment, each
// button below the ones that placed themselves before it this frame.
TSL_SCRIPT_IN(game::menu::menu, anon_40_4_40_tsl_Object_par_menu_Create_0) {
  const Value scale = global[v_ui_scale];
  const Value creator = self[v_creator];
  self[v_xgui] = global[v_ui_width] / 2 * self[v_formath] + self[v_borderx] * scale * (1 - self[v_formath]) -
                 self[v_button_width] / 2 * self[v_text_formath];
  self[v_ygui] = global[v_ui_height] / 2 * self[v_formatv] + self[v_bordery] * scale * (1 - self[v_formatv]) -
                 creator[v_buttons_total_height] / 2 * self[v_text_formatv] + creator[v_buttons_current_y];
  creator[v_buttons_current_y] = creator[v_buttons_current_y] + self[v_button_height] + self[v_sep] * scale;
}

// The entrance step: hidden until the button's turn (three frames per place in the column), then
// available, growing back and sliding in, with a rising sound (none on the title's first page or
// during a room transition).
TSL_SCRIPT_IN(game::menu::menu, anon_40_5_40_tsl_Object_par_menu_Create_0) {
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
      const bool title_first_page = f_instance_exists(creator) && creator[v_object_index] == o_menu &&
                                    creator[v_current_page] == kTitleFirstPage;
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
TSL_SCRIPT_IN(game::menu::menu, anon_40_6_40_tsl_Object_par_menu_Create_0) {
  self[v_delay_start] = 0;
  self[v_available] = false;
  self[v_offset] = kEntranceOffset;
  self[v_effect_step] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_par_menu_Create_0, self);
}

TSL_EVENT_IN(game::menu::menu, par_menu, Create, 0) {
  self[v_depth] = kDepth;
  self[v_page] = f_array_last(self[v_menu][v_pages]);
  self[v_current_page] = kNoPage;
  self[v_buttons] = tsl::NewArray();
  self[v_buttons_current_y] = 0;
  self[v_buttons_total_width] = 0;
  self[v_buttons_total_height] = 0;
  self[v_back] = false;
  self[v_destroy] = false;
  // The set-ups, in the order the option pages name them: toggles and sliders, then the language
  // and window rows, then this file's own.
  const struct {
    const tsl::Variable* name;
    script::CompiledFunction set_up;
  } set_ups[] = {
      {&v_background_pause_panel, tsl_Script_anon_40_7_40_tsl_Object_par_menu_Create_0},
      {&v_auto_inventory_panel, tsl_Script_anon_40_9_40_tsl_Object_par_menu_Create_0},
      {&v_stopwatch_panel, tsl_Script_anon_40_11_40_tsl_Object_par_menu_Create_0},
      {&v_general_panel, tsl_Script_anon_40_13_40_tsl_Object_par_menu_Create_0},
      {&v_music_panel, tsl_Script_anon_40_15_40_tsl_Object_par_menu_Create_0},
      {&v_sound_panel, tsl_Script_anon_40_18_40_tsl_Object_par_menu_Create_0},
      {&v_pixel_perfect_panel, tsl_Script_anon_40_20_40_tsl_Object_par_menu_Create_0},
      {&v_aim_assist_panel, tsl_Script_anon_40_22_40_tsl_Object_par_menu_Create_0},
      {&v_aim_offset_panel, tsl_Script_anon_40_24_40_tsl_Object_par_menu_Create_0},
      {&v_damage_details_panel, tsl_Script_anon_40_26_40_tsl_Object_par_menu_Create_0},
      {&v_enemy_health_bar_panel, tsl_Script_anon_40_28_40_tsl_Object_par_menu_Create_0},
      {&v_enemy_debuffs_panel, tsl_Script_anon_40_30_40_tsl_Object_par_menu_Create_0},
      {&v_reduced_flashing_effects_panel, tsl_Script_anon_40_32_40_tsl_Object_par_menu_Create_0},
      {&v_screenshake_panel, tsl_Script_anon_40_34_40_tsl_Object_par_menu_Create_0},
      {&v_aberration_panel, tsl_Script_anon_40_36_40_tsl_Object_par_menu_Create_0},
      {&v_language_panel, tsl_Script_anon_40_40_40_tsl_Object_par_menu_Create_0},
      {&v_resolution_panel, tsl_Script_anon_40_44_40_tsl_Object_par_menu_Create_0},
      {&v_resize_button, tsl_Script_anon_40_48_40_tsl_Object_par_menu_Create_0},
      {&v_fullscreen_button, tsl_Script_anon_40_50_40_tsl_Object_par_menu_Create_0},
  };
  for (const auto& set_up : set_ups) self[*set_up.name] = tsl::Method(set_up.set_up, self);
  self[v_back_button] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_par_menu_Create_0, self);
  self[v_position_rule] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_par_menu_Create_0, self);
  self[v_effect_setting] = tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_par_menu_Create_0, self);
  self[v_back_menu_page] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_menu_Create_0, self);
}

// Begin Step: the column's sums start again; the back input goes back a page (not during a room
// transition, and not from the first page, where it is left for the child); a page asked for
// drops the old buttons.
TSL_EVENT_IN(game::menu::menu, par_menu, Step, 1) {
  const Value inputs = global[v_menu_inputs];
  self[v_buttons_current_y] = 0;
  self[v_buttons_total_width] = 0;
  self[v_buttons_total_height] = 0;
  const Value pages = self[v_menu][v_pages];
  if (inputs[v_back] && !global[v_transitioning] && f_is_array(pages) && f_array_length(pages) > 1) {
    inputs[v_back] = false;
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

}  // namespace game::menu::menu
