// o_pause: the pause menu, made by the controller when the player pauses. While it exists it
// holds the game paused (global.pause true, set again every step); its resume method starts the
// close, and once faded out it destroys itself and lets the game run again (0.6, not false, while
// a hit-stop still holds). While open, every other sound is paused and the music lowered; the
// game's audio effects ease back to rest. Its pages, buttons and drawing come with the menus.

#include "game/Game_Names.h"

namespace {

// The backdrop's opacity while open, and the ease towards it and away.
constexpr double kOpenAlpha = 0.65;
constexpr double kOpenEase = 0.2;
constexpr double kClosedAlpha = -0.1;
constexpr double kCloseEase = 0.25;
constexpr double kSleepPause = 0.6;
// How far the music is lowered while open, and the eases towards it and back (slower while a room
// transition runs).
constexpr double kMusicLowered = 0.4;
constexpr double kMusicLowerEase = 0.1;
constexpr double kMusicRiseEase = 0.25;
constexpr double kMusicRiseTransitionSlowing = 0.15;

}  // namespace

// resume(): starts closing the menu.
TSL_SCRIPT(anon_40_1_40_tsl_Object_o_pause_Create_0) {
  self[v_destroy] = true;
  self[v_buttons] = tsl::NewArray();
}

TSL_EVENT(o_pause, Create, 0) {
  global[v_pause] = true;
  self[v_lower_music] = true;
  self[v_alpha] = 0;
  self[v_logo_in] = 0;
  self[v_resume] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_pause_Create_0, self);
  f_audio_pause_all();
  play_sound(snd_pause_open, 0);
  self[v_destroy] = false;
  self[v_buttons] = tsl::NewArray();
}

// Begin Step: the pause held, then the fade: in while open, out while closing, and once out the
// menu goes and the game runs again.
TSL_EVENT(o_pause, Step, 1) {
  global[v_pause] = true;
  if (self[v_destroy]) {
    self[v_alpha] = f_lerp(self[v_alpha], kClosedAlpha, kCloseEase);
    if (self[v_alpha] <= 0) {
      f_instance_destroy();
      f_audio_resume_all();
      global[v_pause] = false;
      if (global[v_is_game_on_sleep]) global[v_pause] = kSleepPause;
      global[v_music_lowered] = 0;
    }
  } else {
    self[v_alpha] = f_lerp(self[v_alpha], kOpenAlpha, kOpenEase);
  }
  self[v_logo_in] = f_lerp(self[v_logo_in], self[v_destroy] ? 0 : 1, 0.1 + 0.3 * self[v_logo_in]);
  global[v_audio_effect_lerp_reset]();
  global[v_volume_update] = true;
  if (self[v_lower_music] && !self[v_destroy] && !global[v_transitioning]) {
    global[v_music_lowered] = f_lerp(global[v_music_lowered], kMusicLowered, kMusicLowerEase);
  } else if (self[v_destroy] || global[v_transitioning]) {
    global[v_music_lowered] =
        f_lerp(global[v_music_lowered], 0, kMusicRiseEase - kMusicRiseTransitionSlowing * global[v_transitioning]);
  }
  self[v_lower_music] = !self[v_destroy] && !global[v_transitioning];
}
