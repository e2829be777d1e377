// o_pause: the pause menu, a child of par_menu made by the controller when the player pauses. While
// it exists it holds the game paused (global.pause true, set again every step), every other sound
// is paused, the music is lowered and the game's audio effects ease back to rest. Its pages, kept
// in global.pause_menu: 0 the root (resume; options and main menu or exit, except on mobile),
// 2 options, 3 game, 4 audio, 5 video, 6 controls (the remapping panel, no buttons), 7 graphics,
// 8 screen, 9 language; the option pages end with a Back button.
//
// Every way back into the game goes through resume (the resume button, the back input on the root
// page, the controller's unpause): the history starts afresh, the buttons go, and once faded out
// the menu destroys itself and lets the game run (0.6, not false, while a hit-stop still holds).
// The main-menu or exit button leaves for the title room instead, saving first only once the
// tutorial is finished; the room change's reset then releases the pause.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/menus/Menu.h"

namespace game::pause {

using namespace game::menu;

// The pages besides the option pages (Menu.h).
enum PausePage : int32_t {
  kRoot = 0,
  kScreen = 8,
  kLanguage = 9,
};
constexpr int64_t kAlignLeft = 0;
constexpr int64_t kAlignCentre = 1;
constexpr int32_t kTitleMusic = 1;

// The backdrop's opacity while open, and the ease towards it and away.
constexpr double kOpenAlpha = 0.65;
constexpr double kOpenEase = 0.2;
constexpr double kClosedAlpha = -0.1;
constexpr double kCloseEase = 0.25;
constexpr double kSleepPause = 0.6;
// The logo's ease, faster as it comes in.
constexpr double kLogoEase = 0.1, kLogoEaseGain = 0.3;
// How far the music is lowered while open, and the eases towards it and back (slower while a room
// transition runs).
constexpr double kMusicLowered = 0.4;
constexpr double kMusicLowerEase = 0.1;
constexpr double kMusicRiseEase = 0.25;
constexpr double kMusicRiseTransitionSlowing = 0.15;
// The drawing: black backdrop, grey version line in the bottom-left corner, the logo in the
// top-right one, sliding in from the right.
constexpr int32_t kGreyVersion = 0xAAAAAA;
constexpr int32_t kVersionLeft = 10, kVersionBottom = 8;
constexpr int32_t kLogoMargin = 20, kLogoSlide = 16;
constexpr int32_t kAllColourBits = -1;
constexpr int32_t kAlignStart = 0, kAlignEnd = 2, kAlignReset = -1;

// The pause menu's option pages: its sub-page buttons' set-ups and its own numbers.
const OptionPages kOptionPages{.options = {tsl_Script_anon_40_6_40_tsl_Object_o_pause_Step_1,
                                           tsl_Script_anon_40_8_40_tsl_Object_o_pause_Step_1,
                                           tsl_Script_anon_40_10_40_tsl_Object_o_pause_Step_1,
                                           tsl_Script_anon_40_12_40_tsl_Object_o_pause_Step_1,
                                           tsl_Script_anon_40_14_40_tsl_Object_o_pause_Step_1},
                               .graphics = tsl_Script_anon_40_16_40_tsl_Object_o_pause_Step_1,
                               .screen = tsl_Script_anon_40_18_40_tsl_Object_o_pause_Step_1,
                               .language_page = kLanguage,
                               .screen_page = kScreen};

// The page asked for: the root page's buttons (only resume on mobile), or an option page.
void PauseBuildPage(tsl::Holder& self, const Value& p_page) {
  if (p_page.Int() != kRoot) {
    BuildOptionPage(self, int32_t(p_page.Int()), kOptionPages);
    return;
  }
  create_button(self[v_buttons], tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_pause_Step_1, self));
  if (global[v_is_platform_mobile]) return;
  create_button(self[v_buttons], tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_pause_Step_1, self));
  create_button(self[v_buttons], tsl::Method(tsl_Script_anon_40_20_40_tsl_Object_o_pause_Step_1, self));
}

// The closing fade; once faded out the menu goes and the game runs again.
void Fade(tsl::Holder& self) {
  if (!self[v_destroy]) {
    self[v_alpha] = f_lerp(self[v_alpha], kOpenAlpha, kOpenEase);
    return;
  }
  self[v_alpha] = f_lerp(self[v_alpha], kClosedAlpha, kCloseEase);
  if (self[v_alpha] > 0) return;
  f_instance_destroy();
  f_audio_resume_all();
  global[v_pause] = false;
  if (global[v_is_game_on_sleep]) global[v_pause] = kSleepPause;
  global[v_music_lowered] = 0;
}

// The music lowered while open and not leaving the room; raised again while closing or leaving.
void LowerMusic(tsl::Holder& self) {
  const bool transitioning = bool(global[v_transitioning]);
  if (self[v_lower_music] && !self[v_destroy] && !transitioning) {
    global[v_music_lowered] = f_lerp(global[v_music_lowered], kMusicLowered, kMusicLowerEase);
  } else if (self[v_destroy] || transitioning) {
    global[v_music_lowered] = f_lerp(global[v_music_lowered], 0,
                                     kMusicRiseEase - kMusicRiseTransitionSlowing * (transitioning ? 1 : 0));
  }
  self[v_lower_music] = !self[v_destroy] && !transitioning;
}

// resume(): the next pause opens on the root page; the menu's own buttons go at once (those of
// the level manager stay) and the close begins.
TSL_SCRIPT_IN(game::pause, anon_40_1_40_tsl_Object_o_pause_Create_0) {
  global[v_pause_menu] = game::menu::NewPageHistory();
  f_audio_stop_sound(snd_button_confirm);
  play_sound(snd_submarine_ui_open, 0);
  self[v_destroy] = true;
  self[v_buttons] = tsl::NewArray();
  tsl::With(par_menu_element, [] {
    tsl::Holder button = tsl::Context::Innermost()->Self();
    const Value creator = button[v_creator];
    if (!f_instance_exists(creator) || creator[v_object_index] != o_level_setup) f_instance_destroy();
  });
}

// Resume: also taken by the back input on the root page (deeper pages have used it up before).
TSL_SCRIPT_IN(game::pause, anon_40_1_40_tsl_Object_o_pause_Step_1) {
  self[v_change_text]("resume_button"_s);
  self[v_action] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_pause_Step_1, self);
  self[v_begin_step] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_pause_Step_1, self);
}
TSL_SCRIPT_IN(game::pause, anon_40_2_40_tsl_Object_o_pause_Step_1) {
  self[v_creator][v_resume]();
}
TSL_SCRIPT_IN(game::pause, anon_40_3_40_tsl_Object_o_pause_Step_1) {
  if (global[v_menu_inputs][v_back]) self[v_action]();
}

// The sub-page buttons: each its label and the page its action asks for (run for the menu).
TSL_SCRIPT_IN(game::pause, anon_40_4_40_tsl_Object_o_pause_Step_1) {
  SubPageButton(self, "options_button"_s, tsl_Script_anon_40_5_40_tsl_Object_o_pause_Step_1);
}
TSL_SCRIPT_IN(game::pause, anon_40_5_40_tsl_Object_o_pause_Step_1) {
  self[v_page] = kOptions;
}
TSL_SCRIPT_IN(game::pause, anon_40_6_40_tsl_Object_o_pause_Step_1) {
  SubPageButton(self, "game_button"_s, tsl_Script_anon_40_7_40_tsl_Object_o_pause_Step_1);
}
TSL_SCRIPT_IN(game::pause, anon_40_7_40_tsl_Object_o_pause_Step_1) {
  self[v_page] = kGameOptions;
}
TSL_SCRIPT_IN(game::pause, anon_40_8_40_tsl_Object_o_pause_Step_1) {
  SubPageButton(self, "audio_button"_s, tsl_Script_anon_40_9_40_tsl_Object_o_pause_Step_1);
}
TSL_SCRIPT_IN(game::pause, anon_40_9_40_tsl_Object_o_pause_Step_1) {
  self[v_page] = kAudio;
}
TSL_SCRIPT_IN(game::pause, anon_40_10_40_tsl_Object_o_pause_Step_1) {
  SubPageButton(self, "video_button"_s, tsl_Script_anon_40_11_40_tsl_Object_o_pause_Step_1);
}
TSL_SCRIPT_IN(game::pause, anon_40_11_40_tsl_Object_o_pause_Step_1) {
  self[v_page] = kVideo;
}
TSL_SCRIPT_IN(game::pause, anon_40_12_40_tsl_Object_o_pause_Step_1) {
  SubPageButton(self, "language_button"_s, tsl_Script_anon_40_13_40_tsl_Object_o_pause_Step_1);
}
TSL_SCRIPT_IN(game::pause, anon_40_13_40_tsl_Object_o_pause_Step_1) {
  self[v_page] = kLanguage;
}
TSL_SCRIPT_IN(game::pause, anon_40_14_40_tsl_Object_o_pause_Step_1) {
  SubPageButton(self, "controls_button"_s, tsl_Script_anon_40_15_40_tsl_Object_o_pause_Step_1);
}
TSL_SCRIPT_IN(game::pause, anon_40_15_40_tsl_Object_o_pause_Step_1) {
  self[v_page] = kControls;
}
TSL_SCRIPT_IN(game::pause, anon_40_16_40_tsl_Object_o_pause_Step_1) {
  SubPageButton(self, "graphics_button"_s, tsl_Script_anon_40_17_40_tsl_Object_o_pause_Step_1);
}
TSL_SCRIPT_IN(game::pause, anon_40_17_40_tsl_Object_o_pause_Step_1) {
  self[v_page] = kGraphics;
}
TSL_SCRIPT_IN(game::pause, anon_40_18_40_tsl_Object_o_pause_Step_1) {
  SubPageButton(self, "screen_button"_s, tsl_Script_anon_40_19_40_tsl_Object_o_pause_Step_1);
}
TSL_SCRIPT_IN(game::pause, anon_40_19_40_tsl_Object_o_pause_Step_1) {
  self[v_page] = kScreen;
}

// Main menu (saving first) once the tutorial is finished, else Exit (an unfinished tutorial is
// not saved); either asks first, then leaves for the title room and its music.
TSL_SCRIPT_IN(game::pause, anon_40_20_40_tsl_Object_o_pause_Step_1) {
  self[v_change_text](global[v_is_tutorial_finished] ? "mainmenu_button"_s : "exit_button"_s);
  self[v_confirm] = true;
  self[v_action] = tsl::Method(tsl_Script_anon_40_21_40_tsl_Object_o_pause_Step_1, self);
}
TSL_SCRIPT_IN(game::pause, anon_40_21_40_tsl_Object_o_pause_Step_1) {
  if (global[v_is_tutorial_finished]) save_game_progress();
  room_transition(rm_title, o_transition_circle,
                  tsl::Method(tsl_Script_anon_40_22_40_tsl_Object_o_pause_Step_1, self));
}
TSL_SCRIPT_IN(game::pause, anon_40_22_40_tsl_Object_o_pause_Step_1) {
  music_play(kTitleMusic);
}

// The per-index build of a new page: one column, and the entrance.
TSL_SCRIPT_IN(game::pause, anon_40_23_40_tsl_Object_o_pause_Step_1, index) {
  game::menu::PlaceButton(self, index);
}

// The per-index measure of every step: hidden while the interface is, and the column's size.
TSL_SCRIPT_IN(game::pause, anon_40_24_40_tsl_Object_o_pause_Step_1, index) {
  if (o_input[v_hide_ui]) self[v_invisible_frames] = 1;
  game::menu::MeasureButton(self, index);
}

TSL_EVENT_IN(game::pause, o_pause, Create, 0) {
  self[v_menu] = global[v_pause_menu];
  global[v_pause] = true;
  self[v_lower_music] = true;
  self[v_alpha] = 0;
  self[v_logo_in] = 0;
  self[v_resume] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_pause_Create_0, self);
  AlignMenu(global[v_is_platform_mobile] ? kAlignCentre : kAlignLeft, kAlignCentre);
  f_audio_pause_all();
  play_sound(snd_pause_open, 0);
  f_event_inherited();
}

// Begin Step: the parent's (back input, old buttons dropped), the game held paused, the page asked
// for built, the column measured, then the fades and the music.
TSL_EVENT_IN(game::pause, o_pause, Step, 1) {
  f_event_inherited();
  global[v_pause] = true;
  BuildAskedPage(self, PauseBuildPage, tsl_Script_anon_40_23_40_tsl_Object_o_pause_Step_1,
                 tsl_Script_anon_40_24_40_tsl_Object_o_pause_Step_1);
  Fade(self);
  self[v_logo_in] =
      f_lerp(self[v_logo_in], self[v_destroy] ? 0 : 1, kLogoEase + kLogoEaseGain * self[v_logo_in]);
  global[v_audio_effect_lerp_reset]();
  global[v_volume_update] = true;
  LowerMusic(self);
  self[v_back] = false;
}

// Draw GUI: the darkened screen, the version line and the logo (nothing while the interface is
// hidden).
TSL_EVENT_IN(game::pause, o_pause, Draw, 64) {
  if (o_input[v_hide_ui]) return;
  const Value s = global[v_ui_scale];
  const Value w = global[v_ui_width];
  const Value h = global[v_ui_height];
  f_draw_set_colour(kBlack);
  f_draw_set_alpha(self[v_alpha]);
  f_draw_rectangle(0, 0, w, h, false);
  f_draw_set_colour(kWhite);
  f_draw_set_alpha(1);
  draw_set_align(kAlignStart, kAlignEnd);
  draw_text_outline(kVersionLeft * s, h - kVersionBottom * s, get_version_text(), s, undefined, kGreyVersion,
                    undefined, self[v_alpha]);
  draw_set_align(kAlignReset, kAlignReset);
  const Value logo_w = f_sprite_get_width(s_menu_logo) * s;
  const Value logo_h = f_sprite_get_height(s_menu_logo) * s;
  const Value x = w - logo_w / 2 - kLogoMargin * s + kLogoSlide * s * (1 - self[v_logo_in]);
  const Value y = logo_h / 2 + kLogoMargin * s;
  f_draw_sprite_ext(s_pause_logo, 0, x, y, s, s, 0, kAllColourBits, self[v_logo_in]);
}

}  // namespace game::pause
