// o_menu: the title screen, a child of par_menu in the title room. Its pages: 0 press start, 1 the
// main page, 2 options, 3 game options, 4 audio, 5 video, 6 controls (the key-remapping panel),
// 7 graphics, 8 language, 9 screen. Each Begin Step works out the press-start input, runs the
// parent's (back input, old buttons dropped), builds the page asked for, and sums the column the
// buttons place themselves in. The main page starts or continues the game, starts a new one
// (asking first), opens the options, the credits and the community link, and ends the game.
// The intro, logo and background are drawn by o_menu_draw.

#include "game/Game_Names.h"
#include "game/objects/menus/Menu.h"

namespace game::menu::object {

// The pages besides the option pages (Menu.h).
enum Page : int32_t {
  kPressStart = 0,
  kMainPage = 1,
  kLanguage = 8,
  kScreen = 9,
};
constexpr int64_t kAlignLeft = 0;
constexpr int64_t kAlignMiddle = 1;
constexpr int32_t kGameMusic = 0;
constexpr int32_t kTitleMusic = 1;
constexpr int32_t kPlayTransitionFrames = 60;
// The background must have risen this close to its rest before the start input counts.
constexpr double kRisen = 0.1;
constexpr double kLogoEase = 0.2;
// The community server's invitation.
constexpr const char* kCommunityLink = "https://discord.gg/tessarine";

// The buttons of the main page.
void BuildMainPage(tsl::Holder& self) {
  const Value buttons = self[v_buttons];
  create_button(buttons, tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_menu_Step_1, self));
  if (global[v_is_tutorial_finished])
    create_button(buttons, tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_menu_Step_1, self));
  create_button(buttons, tsl::Method(tsl_Script_anon_40_10_40_tsl_Object_o_menu_Step_1, self));
  create_button(buttons, tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_menu_Step_1, self));
  if (!global[v_is_steam_deck] && (global[v_is_platform_pc] || global[v_is_kpgames]))
    create_button(buttons, tsl::Method(tsl_Script_anon_40_8_40_tsl_Object_o_menu_Step_1, self));
  if (!global[v_is_kpgames])
    create_button(buttons, tsl::Method(tsl_Script_anon_40_9_40_tsl_Object_o_menu_Step_1, self));
}

// The title's option pages: its sub-page buttons' set-ups and its own numbers.
const OptionPages kOptionPages{.options = {tsl_Script_anon_40_11_40_tsl_Object_o_menu_Step_1,
                                           tsl_Script_anon_40_12_40_tsl_Object_o_menu_Step_1,
                                           tsl_Script_anon_40_13_40_tsl_Object_o_menu_Step_1,
                                           tsl_Script_anon_40_14_40_tsl_Object_o_menu_Step_1,
                                           tsl_Script_anon_40_15_40_tsl_Object_o_menu_Step_1},
                               .graphics = tsl_Script_anon_40_16_40_tsl_Object_o_menu_Step_1,
                               .screen = tsl_Script_anon_40_17_40_tsl_Object_o_menu_Step_1,
                               .language_page = kLanguage,
                               .screen_page = kScreen};

// The buttons of the page asked for.
void BuildPage(tsl::Holder& self, const Value& p_page) {
  switch (p_page.Int()) {
    case kPressStart:
      create_button(self[v_buttons], tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_menu_Step_1, self));
      return;
    case kMainPage:
      BuildMainPage(self);
      return;
    default:
      BuildOptionPage(self, int32_t(p_page.Int()), kOptionPages);
  }
}

// The start hook of the press-start button: the start input, once the background has risen,
// opens the main page.
TSL_SCRIPT_IN(game::menu::object, anon_40_0_40_tsl_Object_o_menu_Step_1) {
  const Value menu = self[v_creator];
  const Value offset = global[v_parallax_menu_offset_position];
  if (!menu[v_pressed_enter] || offset == -1 || offset > kRisen) return;
  global[v_parallax_menu_offset_position] = 0;
  menu[v_page] = kMainPage;
  self[v_adjust_menu]();
  play_sound(snd_button_confirm, 0);
}

// The press-start button: no label, the start hook.
TSL_SCRIPT_IN(game::menu::object, anon_40_1_40_tsl_Object_o_menu_Step_1) {
  self[v_begin_step] = tsl::Method(tsl_Script_anon_40_0_40_tsl_Object_o_menu_Step_1, self);
}

// Play, or Continue once the tutorial is finished.
TSL_SCRIPT_IN(game::menu::object, anon_40_2_40_tsl_Object_o_menu_Step_1) {
  self[v_change_text](global[v_is_tutorial_finished] ? "continue_button"_s : "play_button"_s);
  self[v_action] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_menu_Step_1, self);
}

// The play action: a fresh progress when the tutorial is not finished, then into the game.
TSL_SCRIPT_IN(game::menu::object, anon_40_3_40_tsl_Object_o_menu_Step_1) {
  if (!global[v_is_tutorial_finished]) new_game_save();
  if (global[v_transitioning]) return;
  music_play(kGameMusic);
  room_transition(rm_main_island, o_transition_circle)[v_timer_transition] = kPlayTransitionFrames;
}

// New game, asking first.
TSL_SCRIPT_IN(game::menu::object, anon_40_4_40_tsl_Object_o_menu_Step_1) {
  self[v_change_text]("new_game_button"_s);
  self[v_confirm] = true;
  self[v_action] = tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_menu_Step_1, self);
}

// The new-game action: into the game, the progress started afresh.
TSL_SCRIPT_IN(game::menu::object, anon_40_5_40_tsl_Object_o_menu_Step_1) {
  if (global[v_transitioning]) return;
  music_play(kGameMusic);
  room_transition(rm_main_island, o_transition_circle)[v_timer_transition] = kPlayTransitionFrames;
  new_game_save();
}

// Credits.
TSL_SCRIPT_IN(game::menu::object, anon_40_6_40_tsl_Object_o_menu_Step_1) {
  self[v_change_text]("credits_button"_s);
  self[v_action] = tsl::Method(tsl_Script_anon_40_7_40_tsl_Object_o_menu_Step_1, self);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_7_40_tsl_Object_o_menu_Step_1) {
  room_transition(rm_credits, o_transition_circle);
}

// The community server.
TSL_SCRIPT_IN(game::menu::object, anon_40_8_40_tsl_Object_o_menu_Step_1) {
  self[v_change_text]("discord_button"_s);
  self[v_action] = tsl::Method(tsl_Script_anon_40_18_40_tsl_Object_o_menu_Step_1, self);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_18_40_tsl_Object_o_menu_Step_1) {
  f_url_open(Value(kCommunityLink));
}

// Exit, asking first.
TSL_SCRIPT_IN(game::menu::object, anon_40_9_40_tsl_Object_o_menu_Step_1) {
  self[v_change_text]("exit_button"_s);
  self[v_confirm] = true;
  self[v_action] = tsl::Method(tsl_Script_anon_40_19_40_tsl_Object_o_menu_Step_1, self);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_19_40_tsl_Object_o_menu_Step_1) {
  f_game_end();
}

// The sub-page buttons: each its label and the page its action asks for (run for the menu).
TSL_SCRIPT_IN(game::menu::object, anon_40_10_40_tsl_Object_o_menu_Step_1) {
  SubPageButton(self, "options_button"_s, tsl_Script_anon_40_20_40_tsl_Object_o_menu_Step_1);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_11_40_tsl_Object_o_menu_Step_1) {
  SubPageButton(self, "game_button"_s, tsl_Script_anon_40_21_40_tsl_Object_o_menu_Step_1);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_12_40_tsl_Object_o_menu_Step_1) {
  SubPageButton(self, "audio_button"_s, tsl_Script_anon_40_22_40_tsl_Object_o_menu_Step_1);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_13_40_tsl_Object_o_menu_Step_1) {
  SubPageButton(self, "video_button"_s, tsl_Script_anon_40_23_40_tsl_Object_o_menu_Step_1);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_14_40_tsl_Object_o_menu_Step_1) {
  SubPageButton(self, "language_button"_s, tsl_Script_anon_40_24_40_tsl_Object_o_menu_Step_1);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_15_40_tsl_Object_o_menu_Step_1) {
  SubPageButton(self, "controls_button"_s, tsl_Script_anon_40_25_40_tsl_Object_o_menu_Step_1);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_16_40_tsl_Object_o_menu_Step_1) {
  SubPageButton(self, "graphics_button"_s, tsl_Script_anon_40_26_40_tsl_Object_o_menu_Step_1);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_17_40_tsl_Object_o_menu_Step_1) {
  SubPageButton(self, "screen_button"_s, tsl_Script_anon_40_27_40_tsl_Object_o_menu_Step_1);
}
TSL_SCRIPT_IN(game::menu::object, anon_40_20_40_tsl_Object_o_menu_Step_1) {
  self[v_page] = kOptions;
}
TSL_SCRIPT_IN(game::menu::object, anon_40_21_40_tsl_Object_o_menu_Step_1) {
  self[v_page] = kGameOptions;
}
TSL_SCRIPT_IN(game::menu::object, anon_40_22_40_tsl_Object_o_menu_Step_1) {
  self[v_page] = kAudio;
}
TSL_SCRIPT_IN(game::menu::object, anon_40_23_40_tsl_Object_o_menu_Step_1) {
  self[v_page] = kVideo;
}
TSL_SCRIPT_IN(game::menu::object, anon_40_24_40_tsl_Object_o_menu_Step_1) {
  self[v_page] = kLanguage;
}
TSL_SCRIPT_IN(game::menu::object, anon_40_25_40_tsl_Object_o_menu_Step_1) {
  self[v_page] = kControls;
}
TSL_SCRIPT_IN(game::menu::object, anon_40_26_40_tsl_Object_o_menu_Step_1) {
  self[v_page] = kGraphics;
}
TSL_SCRIPT_IN(game::menu::object, anon_40_27_40_tsl_Object_o_menu_Step_1) {
  self[v_page] = kScreen;
}

// The per-index build of a new page: one column, and the entrance.
TSL_SCRIPT_IN(game::menu::object, anon_40_28_40_tsl_Object_o_menu_Step_1, index) {
  game::menu::PlaceButton(self, index);
}

// The per-index measure of every step: the column's size.
TSL_SCRIPT_IN(game::menu::object, anon_40_29_40_tsl_Object_o_menu_Step_1, index) {
  game::menu::MeasureButton(self, index);
}

TSL_EVENT_IN(game::menu::object, o_menu, Create, 0) {
  self[v_state] = ""_s;
  // The presence's title and picture (the detail line is left as it stands).
  discord_rp_update_info("ds_main_menu"_s, "ds_main_menu"_s);
  self[v_menu] = global[v_main_menu];
  self[v_alpha] = 0;
  self[v_logo_lerp] = 1;
  self[v_logo_delay_white] = 0;
  self[v_logo_spring_angle] = 0;
  self[v_logo_spring_angle_spd] = 0;
  self[v_logo_spring_xscl] = 1;
  self[v_logo_spring_yscl] = 1;
  self[v_logo_spring_xscl_spd] = 0;
  self[v_logo_spring_yscl_spd] = 0;
  self[v_logo_particles] = tsl::NewArray();
  self[v_logo_particles_n] = 0;
  self[v_delay_start] = -1;
  self[v_show_logo] = true;
  self[v_parallax_x] = 0;
  // A title entered again after the background has come to rest skips the intro.
  const Value offset = global[v_parallax_menu_offset_position];
  if (offset <= 0 && offset != -1) self[v_state] = "over"_s;
  AlignMenu(kAlignLeft, kAlignMiddle);
  if (global[v_current_music] != kTitleMusic) music_play(kTitleMusic);
  f_event_inherited();
}

// Begin Step: the start input, the parent's back and page handling, the page asked for built
// (one column, the cursor sized to it), the column measured, the logo eased in on the press-start
// page and out on the others.
TSL_EVENT_IN(game::menu::object, o_menu, Step, 1) {
  const Value inputs = global[v_menu_inputs];
  const bool key = f_keyboard_check_pressed(vk_anykey) && !f_keyboard_check_pressed(vk_f11) &&
                   !f_keyboard_check_pressed(vk_shift) && !f_keyboard_check_pressed(vk_escape);
  const bool pad =
      f_gamepad_button_check_pressed(inputs[v_gamepad_device], gp_start) || inputs[v_enter_pressed];
  self[v_pressed_enter] = key || pad;
  f_event_inherited();
  BuildAskedPage(self, BuildPage, tsl_Script_anon_40_28_40_tsl_Object_o_menu_Step_1,
                 tsl_Script_anon_40_29_40_tsl_Object_o_menu_Step_1);
  self[v_logo_lerp] = f_lerp(self[v_logo_lerp], self[v_current_page] == kPressStart ? 1 : 0, kLogoEase);
  self[v_back] = false;
}

}  // namespace game::menu::object
