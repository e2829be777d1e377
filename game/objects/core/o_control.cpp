// o_control: the game's controller, one persistent instance from the first room to the end of
// the run.
//
// Create runs the game's start-up: the module loaders in their fixed order, the run-state reset,
// the reset hooks that other modules call, the controller's own state, and the rainbow laid over
// rainbow jellyfish (a sprite painted by sparkles at start-up). Begin Step keeps the
// game running (one-step flags, the store and presence ticks, the volumes, finished emitters and
// the master audio effects, screenshots, the view following the window's size, the fullscreen
// toggle, the in-game clock and the sounds' cool-downs, hit-stops); End Step pauses and resumes and plays the
// music playlist; Game End closes the outside services. Pre-Draw clears the window and Post-Draw shows the
// frame through the post-processing shader (aberration, saturation, the light surface's darkening). The
// asynchronous save and load event completes the packages of the game's file requests
// (scr_save).

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/Opaque_Draw.h"

namespace game::control {

// Run time (milliseconds) after which the game counts as initialised.
constexpr int32_t kInitialisedAfter = 800;
// Steps between two screenshots, and before the forced first resolution check.
constexpr int32_t kScreenshotDelay = 10;
constexpr int32_t kFirstResolutionCheck = 180;
// Steps from start-up to the window set-up (Alarm 0).
constexpr int32_t kWindowSetUpDelay = 15;
// In-game clock units a running step adds.
constexpr int32_t kClockStep = 10;
// global.pause of a hit-stop; anything above 0.5 counts as paused, 1 is a menu's pause.
constexpr double kSleepPause = 0.6;
constexpr int32_t kMenuPause = 1;
// The share of the music's gain.
constexpr double kMusicShare = 0.8;
// The filters' cut-off range (hertz) and the curves the amounts follow.
constexpr double kCutoffTop = 20000;
constexpr double kLowPassCurve = 0.1;
constexpr double kHighPassCurve = 4;
// The music's playing priority.
constexpr int32_t kMusicPriority = 4;
// The base picture whose whole-number zoom scales the aberration, the aberration's cap and the
// share of it the shader gets, and the black the window is cleared to.
constexpr int32_t kBaseWidth = 640;
constexpr int32_t kBaseHeight = 360;
constexpr double kMaxAberration = 2;
constexpr double kAberrationShare = 0.25;
// The depth of the pause menu.
constexpr int32_t kPauseMenuDepth = -15050;
// The rainbow jellyfish sprite: its painting (base colour, simulated steps, square size, sparkles
// spawned a step) and its sparkles' look: the slowing they ease towards (negative: they speed
// up), the swerve of their heading, their fade-in, the pace of their hue and when they count as
// stopped.
constexpr int32_t kRainbowBaseColour = 0x22FF00;
constexpr int32_t kRainbowSteps = 236;
constexpr int32_t kRainbowSize = 96;
constexpr int32_t kRainbowSparklesPerStep = 2;
constexpr double kRainbowSlowingGoal = -0.1;
constexpr double kRainbowSlowingEase = 0.1;
constexpr double kRainbowSwerve = 1.1;
constexpr double kRainbowSwerveBack = 0.9090909090909091;
constexpr double kRainbowFadeIn = 0.1;
constexpr double kRainbowFadeInGrowth = 0.8;
constexpr double kRainbowHuePace = 20;
constexpr int32_t kHueRange = 256;
constexpr double kRainbowStopped = 0.01;

// The presence line, when one was asked for: the title and the detail line (for every title but
// the main menu's, the prestige line) from the presence's own table or the language's.
void SendPresence() {
  const Value info = global[v_discord_rp_info];
  const Value map = global[v_discord_own_string_mode] ? global[v_discord_string_map] : global[v_string_map];
  const Value title = f_ds_map_find_value(map, info[v_title_text]);
  Value details = f_ds_map_find_value(map, info[v_details_text]);
  if (info[v_title_text] != "ds_main_menu"_s) {
    Value level = f_string(global[v_prestige_level]);
    if (global[v_prestige_level] < 10) level = "0"_s + level;
    if (global[v_prestige_level] > 12) level = "Max"_s;
    details =
        f_string("- {0} {1}"_s, f_ds_map_find_value(global[v_discord_string_map], "prestige_text"_s), level);
  }
  f_np_setpresence(title, details, info[v_large_image], info[v_small_image]);
  global[v_discord_rp_update] = false;
}

// The screenshot key (or the store's request), at most once every kScreenshotDelay + 1 steps.
void TakeScreenshot(tsl::Holder& self) {
  const Value requested = global[v_steam] ? Value(f_steam_is_screenshot_requested()) : Value(false);
  const Value old = self[v_delay_screenshot];
  self[v_delay_screenshot] -= 1;
  if (old > 0 || !(f_keyboard_check_pressed(vk_f12) || requested)) return;
  const Value name = f_string("screenshots/Tidewright_{0}.png"_s, global[v_screenshot_index]);
  f_screen_save(name);
  if (requested) f_steam_send_screenshot(name, f_window_get_width(), f_window_get_height());
  global[v_screenshot_index] += 1;
  save_settings();
  self[v_delay_screenshot] = kScreenshotDelay;
}

// The view follows the window (the browser's canvas in a browser): a new size, or the forced
// first check, updates the resolution; a window smaller than the design size (but not empty)
// is brought back up to it.
void CheckWindowSize(tsl::Holder& self) {
  Value w = f_window_get_width(), h = f_window_get_height();
  if (global[v_is_browser]) {
    w = global[v_browser_width];
    h = global[v_browser_height];
  }
  if (w >= kBaseWidth && h >= kBaseHeight) {
    if (self[v_browser_view_first_update] || global[v_view_width] != w || global[v_view_height] != h) {
      update_resolution(w, h);
      self[v_browser_view_first_update] = false;
    }
  } else if (w > 0 && h > 0) {
    update_resolution(kBaseWidth, kBaseHeight);
  }
}

// F11 or Alt+Enter flips the fullscreen setting once the window is set up, on a PC; a window
// whose border disagrees with the setting (flipped here or by the options) is brought in line
// and the settings are saved.
void ToggleFullscreen(tsl::Holder& self) {
  if (self[v_alarm][0] > 0 || !global[v_is_platform_pc]) return;
  if (f_keyboard_check_pressed(vk_f11) || (f_keyboard_check(vk_alt) && f_keyboard_check_pressed(vk_enter)))
    global[v_fullscreen] = !global[v_fullscreen];
  const bool fullscreen = bool(global[v_fullscreen]);
  if (fullscreen == !bool(f_window_get_showborder())) return;
  if (fullscreen)
    update_resolution(f_display_get_width(), f_display_get_height());
  else
    update_resolution(global[v_resolution_w], global[v_resolution_h]);
  f_window_set_showborder(!fullscreen);
  save_settings();
}

// The in-game clock and what follows it, in playing rooms.
void AdvanceClock() {
  global[v_flashing_effects_amount] = global[v_reduced_flashing_effects] ? 0.2 : 1;
  if (global[v_pause]) return;
  if (!global[v_skill_tree_ui]) global[v_time] += kClockStep;
  // The sounds' cool-downs: every counter named in global.sound_delays above 0 counts down.
  const Value names = f_struct_get_names(global[v_sound_delays]);
  for (int32_t i = 0; i < names.Length(); ++i)
    if (f_variable_global_get(names[i]) > 0)
      f_variable_global_set(names[i], f_variable_global_get(names[i]) - 1);
  global[v_aberration] = f_lerp(global[v_aberration], 0, 0.16);
  global[v_jellyfish_rainbow_color] = f_make_color_hsv(f_floor(global[v_time] / 6) % 255, 255, 255);
}

// The volume settings into the three audio groups' gains, once per request.
void ApplyVolumes() {
  if (!global[v_volume_update]) return;
  const Value sounds = global[v_volume_sounds] * global[v_volume_general];
  f_audio_group_set_gain(audiogroup_interface, sounds, 0);
  f_audio_group_set_gain(audiogroup_effects, sounds * (1 - global[v_game_sfx_lowered]), 0);
  const Value music = global[v_volume_music] * global[v_volume_general] * (1 - global[v_music_lowered]) *
                      (1 - global[v_game_music_lowered]) * kMusicShare;
  f_audio_group_set_gain(audiogroup_music, music, 0);
  global[v_volume_update] = false;
}

// The emitters of positional sounds whose sound has stopped are freed and leave the list.
void FreeFinishedEmitters() {
  const Value holders = global[v_emitter_holders];
  int32_t count = f_is_array(holders) ? f_array_length(holders).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value holder = global[v_emitter_holders][i];
    if (f_audio_is_playing(holder[v_audio])) continue;
    f_audio_emitter_free(holder[v_emitter]);
    f_array_delete(global[v_emitter_holders], i, 1);
    --i;
    --count;
  }
}

// The master effects follow their amounts: the low-pass closes fast as its amount rises, the
// high-pass rises slowly at first. With the audio off there are no effects to drive.
void DriveMasterEffects(tsl::Holder& self) {
  if (!f_is_struct(self[v_audio_ef_gain])) return;
  self[v_audio_ef_gain][v_gain] = global[v_ef_gain_amount];
  self[v_audio_ef_lpf][v_cutoff] = f_lerp(kCutoffTop, 0, f_power(global[v_ef_lpf_amount], kLowPassCurve));
  self[v_audio_ef_hpf][v_cutoff] = f_lerp(0, kCutoffTop, f_power(global[v_ef_hpf_amount], kHighPassCurve));
  self[v_audio_ef_distortion][v_mix] = global[v_ef_distortion_amount];
  self[v_audio_ef_reverb][v_mix] = global[v_ef_reverb_amount];
}

// The track position of the first other piece of the playlist (after p_index, wrapping) playing
// the same music, 0 when there is none.
Value SharedTrackPosition(int32_t p_index, int32_t p_count) {
  const Value piece = global[v_playlist][p_index];
  for (int32_t j = p_index + 1; j % p_count != p_index; ++j) {
    const Value other = global[v_playlist][j % p_count];
    if (other[v_music_index] == piece[v_music_index]) return f_audio_sound_get_track_position(other[v_audio]);
  }
  return 0;
}

// The music playlist, every step, paused or not. Oldest first, each piece's sound is kept
// playing (started looped, at the track position of another piece of the same music, when it is
// not) and its fade-in advanced; a piece that has faded in fully removes every older piece. Then,
// newest first, each piece sounds at its own progress times the share the newer ones leave.
void PlayPlaylist() {
  int32_t count = f_array_length(global[v_playlist]).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value piece = global[v_playlist][i];
    if (piece[v_music_index] != 0) {
      if (f_audio_is_playing(piece[v_audio])) {
        f_audio_resume_sound(piece[v_audio]);
      } else {
        piece[v_audio] = f_audio_play_sound(piece[v_music_audio], kMusicPriority, true);
        if (count > 1) f_audio_sound_set_track_position(piece[v_audio], SharedTrackPosition(i, count));
      }
    }
    if (!piece[v_automatic_progress]) continue;
    if (piece[v_progress_change] < 1) piece[v_progress_change] += 1 / piece[v_timer_base];
    if (piece[v_progress_change] >= 1 && i != 0) {
      for (int32_t removed = 0; removed < i; ++removed) {
        const Value oldest = global[v_playlist][0];
        if (oldest[v_music_index] != 0) f_audio_stop_sound(oldest[v_audio]);
        f_array_delete(global[v_playlist], 0, 1);
      }
      count -= i;
      i = 0;
    }
  }
  Value factor = 1;
  for (int32_t i = count - 1; i >= 0; --i) {
    const Value piece = global[v_playlist][i];
    const Value gain = factor * piece[v_progress_change] * global[v_volume_general] * global[v_volume_music] *
                       (1 - global[v_music_lowered]) * (1 - global[v_game_music_lowered]) * kMusicShare;
    if (piece[v_music_index] != 0) f_audio_sound_gain(piece[v_audio], gain, 0);
    factor = factor * (1 - piece[v_progress_change]);
  }
}

// The hit-stop holders: waiting (not while paused), holding the game at kSleepPause (the count
// stands still while the pause menu is open), then ending (unpausing unless the menu is open).
void RunSleepHolders() {
  global[v_is_game_on_sleep] = false;
  const Value holders = global[v_sleep_holders];
  int32_t count = f_is_array(holders) ? f_array_length(holders).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value holder = global[v_sleep_holders][i];
    if (holder[v_delay_sleep] > 0) {
      if (!global[v_pause]) holder[v_delay_sleep] -= 1;
    } else if (holder[v_sleep_frames] > 0) {
      global[v_is_game_on_sleep] = true;
      global[v_pause] = f_max(global[v_pause], kSleepPause);
      if (!f_instance_exists(o_pause)) holder[v_sleep_frames] -= 1;
    } else {
      if (!f_instance_exists(o_pause)) global[v_pause] = false;
      f_array_delete(global[v_sleep_holders], i, 1);
      --i;
      --count;
    }
  }
}

// The managed particle systems (scr_draw), once per unpaused step: each is advanced by one
// step and counts its remaining updates down; one whose count had run out, or every one when a
// clear was asked for, is destroyed after that last update. Holders of systems that no longer
// exist leave the list, which stays in registration order.
void RunPartSystemHolders() {
  if (global[v_pause]) return;
  const Value holders = global[v_part_system_holders];
  int32_t count = f_is_array(holders) ? f_array_length(holders).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value holder = global[v_part_system_holders][i];
    bool exists = bool(f_part_system_exists(holder[v_id]));
    if (exists) {
      f_part_system_update(holder[v_id]);
      // A holder without a time never runs out (undefined is neither counted down nor compared).
      const Value before = holder[v_time];
      const bool timed = !before.IsUndefined();
      if (timed) holder[v_time] -= 1;
      if ((timed && before <= 0) || global[v_part_system_clear_all]) {
        f_part_system_destroy(holder[v_id]);
        exists = false;
      }
    }
    if (!exists) {
      f_array_delete(global[v_part_system_holders], i, 1);
      --i;
      --count;
    }
  }
  global[v_part_system_clear_all] = false;
}

// global.post_process_reset(): the post-processing values back to neutral.
TSL_SCRIPT_IN(game::control, anon_40_1_40_tsl_Object_o_control_Create_0) {
  global[v_light_darken_amount] = 0;
  global[v_light_darken_color] = 0;
  global[v_light_surf] = -1;
  global[v_aberration] = 0;
  global[v_saturation] = 1;
}

// global.all_reset(): the transient state of the run back to its start.
TSL_SCRIPT_IN(game::control, anon_40_2_40_tsl_Object_o_control_Create_0) {
  global[v_pause] = false;
  global[v_camera_shake_holders] = tsl::NewArray();
  global[v_audio_reset]();
  global[v_post_process_reset]();
}

// The rainbow jellyfish's particle step (self is a sparkle of skill_sprite_create): it eases
// towards speeding up, swerves at random, fades in, cycles its hue, and ends once stopped.
TSL_SCRIPT_IN(game::control, anon_40_3_40_tsl_Object_o_control_Create_0) {
  self[v_desacelec] = f_lerp(self[v_desacelec], kRainbowSlowingGoal, kRainbowSlowingEase);
  self[v_direction] = self[v_direction] * f_choose(kRainbowSwerve, kRainbowSwerveBack);
  self[v_image_alpha] =
      f_lerp(self[v_image_alpha], 1, kRainbowFadeIn + kRainbowFadeInGrowth * self[v_image_alpha]);
  self[v_image_blend] =
      f_make_color_hsv((self[v_time] / kRainbowHuePace + self[v_color_offset]) % kHueRange, 255, 255);
  if (self[v_speed] <= kRainbowStopped) f_instance_destroy();
}

// The rainbow jellyfish's particle draw (self is a sparkle): its sprite as it stands, moved by
// the offset to the painted frame's centre.
TSL_SCRIPT_IN(game::control, anon_40_4_40_tsl_Object_o_control_Create_0, xoffset, yoffset) {
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], xoffset + self[v_x], yoffset + self[v_y],
                    self[v_image_xscale], self[v_image_yscale], self[v_image_angle], self[v_image_blend],
                    self[v_image_alpha]);
}

TSL_EVENT_IN(game::control, o_control, Create, 0) {
  // The module loaders, in this order.
  camera_scr_load();
  save_scr_load();
  settings_scr_load();
  language_scr_load();
  inputs_scr_load();
  platforms_scr_load();
  audio_scr_load();
  inventory_scr_load();
  restart_game();
  f_randomize();
  self[v_depth] = f_int64(-15000);
  // The Post-Draw event draws nothing until the game has run for a moment.
  global[v_game_initialized] = false;
  global[v_has_light_surf] = !global[v_is_kpgames];
  // The input manager (its first instance) is placed after the controller: it exists, its Create
  // has not run yet.
  global[v_menu_inputs] = f_instance_find(o_input, 0);
  self[v_delay_screenshot] = 0;
  self[v_browser_view_first_update] = false;
  self[v_delay_browser_view_first_update] = kFirstResolutionCheck;
  self[v_alarm][0] = kWindowSetUpDelay;
  // The Post-Draw event shows the application surface, through the post-processing shader.
  f_application_surface_draw_enable(false);
  global[v_post_process_reset] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_control_Create_0, self);
  global[v_all_reset] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_control_Create_0, self);
  global[v_all_reset]();
  // The start room first, then on through the cut to the logo.
  f_room_goto(rm_start);
  room_transition(rm_logo, o_transition_none);
  // The rainbow laid over rainbow jellyfish: painted by sparkles, without the base shape.
  global[v_rainbow_jellyfish_sprite] = skill_sprite_create(
      f_int64(kRainbowBaseColour), tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_control_Create_0, self),
      tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_control_Create_0, self), kRainbowSteps, kRainbowSize,
      kRainbowSize, false, kRainbowSparklesPerStep);
  // The painting drew thousands of numbers; the generator goes back to where the fresh seed left
  // it, so that the run's rolls, and a seeded run, do not depend on the painting.
  f_random_set_seed(f_random_get_seed());
}

// Alarm 0, once after start-up: the window at the display's size when fullscreen (without a
// border), else at the saved resolution; the logo in the logo room.
TSL_EVENT_IN(game::control, o_control, Alarm, 0) {
  if (global[v_fullscreen]) {
    update_resolution(f_display_get_width(), f_display_get_height());
    f_window_set_showborder(!global[v_fullscreen]);
  } else {
    update_resolution(global[v_resolution_w], global[v_resolution_h]);
  }
  if (global[v_room] == rm_logo) f_instance_create_depth(0, 0, 0, o_logo);
}

// Async Save/Load: the package of the finished request leaves the queue, its action runs with the
// package as self, then its buffer is freed (after the action, which may still read it). The
// request's status goes into the package first, so that a save's action can tell whether its
// file was written.
TSL_EVENT_IN(game::control, o_control, Other, 72) {
  const Value packages = global[v_async_packages];
  int32_t count = f_is_array(packages) ? f_array_length(packages).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value package = global[v_async_packages][i];
    if (f_ds_map_find_value(self[v_async_load], "id"_s) != package[v_id]) continue;
    f_array_delete(global[v_async_packages], i, 1);
    --count;
    --i;
    if (count <= 0) global[v_async_type] = f_int64(-1);
    package[v_status] = f_ds_map_find_value(self[v_async_load], "status"_s);
    f_method(package, package[v_action])();
    f_buffer_delete(package[v_buffer]);
  }
}

// Begin Step: the game's upkeep, every step.
TSL_EVENT_IN(game::control, o_control, Step, 1) {
  global[v_camera_resizing] = false;
  if (global[v_language_updating] > 0) global[v_language_updating] -= 1;
  if (global[v_current_time] >= kInitialisedAfter) global[v_game_initialized] = true;
  try_in_game(global[v_room]);
  if (global[v_steam]) f_steam_update();
  if (global[v_discord]) {
    f_np_update();
    if (global[v_discord_rp_update]) SendPresence();
  }
  ApplyVolumes();
  FreeFinishedEmitters();
  DriveMasterEffects(self);
  TakeScreenshot(self);
  CheckWindowSize(self);
  ToggleFullscreen(self);
  if (self[v_delay_browser_view_first_update] > 0) {
    self[v_delay_browser_view_first_update] -= 1;
    if (self[v_delay_browser_view_first_update] <= 0) self[v_browser_view_first_update] = true;
  }
  if (global[v_in_game]) AdvanceClock();
  RunSleepHolders();
}

// The pause method (back = noone): opens the pause menu unless the game is paused already or a
// results screen, cutscene, station panel or the skill tree is open; the menu is driven by back,
// or by the first input manager.
TSL_SCRIPT_IN(game::control, anon_40_1_40_tsl_Object_o_control_Step_2, back) {
  if (back.IsUndefined()) back = noone;
  if (!(global[v_pause] < kMenuPause) || global[v_is_showing_results] || global[v_in_cutscene] ||
      global[v_interactable_ui] || global[v_skill_tree_ui])
    return;
  f_instance_create_depth(0, 0, kPauseMenuDepth, o_pause);
  global[v_menu_inputs] = back == noone ? f_instance_find(o_input, 0) : back;
}

// The resume method: asks the open pause menu to close.
TSL_SCRIPT_IN(game::control, anon_40_2_40_tsl_Object_o_control_Step_2) {
  if (f_instance_exists(o_pause)) o_pause[v_resume]();
}

// End Step: pausing on focus loss (when the player asked for it), on the loss of the pad in use
// and on an input manager's pause action; resuming on the menu driver's unpause action. Nothing
// pauses during a room transition or outside the playing rooms. Then, unless paused, the held
// particle systems.
TSL_EVENT_IN(game::control, o_control, Step, 2) {
  const Value pause = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_control_Step_2, self);
  const Value resume = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_control_Step_2, self);
  if (!global[v_transitioning] && global[v_in_game]) {
    const bool lost_focus = !f_window_has_focus() && global[v_pause_out_of_focus];
    const Value first_input = f_instance_find(o_input, 0);
    const bool pad_lost = first_input[v_state] == 1 && !f_gamepad_is_connected(first_input[v_gamepad_device]);
    if (global[v_pause] < kMenuPause && (lost_focus || pad_lost)) {
      pause();
    } else {
      const int32_t count = f_instance_number(o_input).Int();
      for (int32_t i = 0; i < count; ++i) {
        const Value input = f_instance_find(o_input, i);
        if (input[v_pause] && !f_instance_exists(o_pause)) {
          pause(input);
          if (input[v_state] != 0) global[v_cursor][v_available] = false;
          continue;
        }
        if (input[v_unpause] && input == global[v_menu_inputs] && f_instance_exists(o_pause)) resume();
      }
    }
  }
  RunPartSystemHolders();
  PlayPlaylist();
}

// Game End: the presence is cleared, then the store client shut down.
TSL_EVENT_IN(game::control, o_control, Other, 3) {
  if (global[v_discord]) f_np_clearpresence();
  if (global[v_steam]) f_steam_shutdown();
}

// Whether Post-Draw shows the application surface this frame.
bool ShowsSurface() {
  return global[v_game_initialized] && f_surface_exists(global[v_application_surface]);
}

// Pre-Draw: the window cleared to black before the views draw: opaque when Post-Draw will cover it
// (its alpha then stays as the pass finds it where the pass writes colour alone), transparent
// otherwise.
TSL_EVENT_IN(game::control, o_control, Draw, 76) {
  f_draw_clear_alpha(kBlack, ShowsSurface() ? 1 : 0);
}

// The post-processing pass over the window (Post-Draw), p_shown once the picture is shown (the
// aberration's cap is then kept).
void DrawPostProcess(bool p_shown) {
  Value width = f_window_get_width();
  Value height = f_window_get_height();
  if (global[v_is_itchio]) {
    width = f_display_get_width();
    height = f_display_get_height();
  }
  const Value scale = f_min(f_floor(width / kBaseWidth), f_floor(height / kBaseHeight));
  const Value capped = f_min(global[v_aberration], kMaxAberration);
  if (p_shown) global[v_aberration] = capped;
  const Value aberration = capped * scale * kAberrationShare * global[v_aberration_amount];
  const bool full_alpha = f_draw_get_alpha() == 1;
  if (!full_alpha && p_shown) f_draw_clear_alpha(kBlack, 0);  // unshown, Pre-Draw cleared it so
  if (aberration == 0 && global[v_light_surf] == -1 && global[v_saturation] == 1 && full_alpha) {
    f_gpu_set_colorwriteenable(true, true, true, false);
    {
      const OpaqueDrawScope opaque;
      f_draw_surface_stretched(global[v_application_surface], 0, 0, width, height);
    }
    f_gpu_set_colorwriteenable(true, true, true, true);
    return;
  }
  if (aberration == 0 && global[v_light_surf] == -1) {
    f_shader_set(sh_post_process_plain);
    f_shader_set_uniform_f(f_shader_get_uniform(sh_post_process_plain, "u_saturation"_s),
                           global[v_saturation]);
    {
      const OpaqueDrawScope opaque;  // the post-processing shaders write alpha 1 at full draw alpha
      f_draw_surface_stretched(global[v_application_surface], 0, 0, width, height);
    }
    f_shader_reset();
    return;
  }
  const Value shader = sh_post_process;
  f_shader_set(shader);
  const Value texture = f_surface_get_texture(global[v_application_surface]);
  const Value light = f_surface_get_texture(global[v_light_surf]);
  f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_texel"_s), f_texture_get_texel_width(texture),
                         f_texture_get_texel_height(texture));
  f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_aberration"_s), aberration);
  f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_saturation"_s), global[v_saturation]);
  if (global[v_light_surf] != -1) {
    const Value colour = global[v_light_darken_color];
    f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_light_darken"_s), global[v_light_darken_amount]);
    f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_light_darken_color"_s),
                           f_colour_get_red(colour) / 255, f_colour_get_green(colour) / 255,
                           f_colour_get_blue(colour) / 255);
    f_texture_set_stage(f_shader_get_sampler_index(shader, "light_texture"_s), light);
  } else {
    f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_light_darken"_s), -1);
  }
  {
    const OpaqueDrawScope opaque;
    f_draw_surface_stretched(global[v_application_surface], 0, 0, width, height);
  }
  f_shader_reset();
}

// Post-Draw: the application surface stretched over the window (the display on the web portal)
// through the post-processing shader, with the aberration (capped, scaled by the whole-number zoom
// of the base picture), the saturation and, while a light surface exists, its darkening; nothing
// until the game has run for a moment. With no aberration and no light surface the plain variant
// draws the same picture for a quarter of the texels; at full saturation and draw alpha as well,
// the built-in shader draws the texels themselves, colour alone, over the opaque clear: the
// post-processing shaders' alpha 1 without their arithmetic. (A copy writing alpha too would go
// down the software rasteriser's fast path, whose colours from the RGBA surface into the BGRA
// window hang on its shader cache: red taken from blue on a cold one.) A blended pass (draw
// alpha below 1) is drawn over the transparent clear it was made for. Until the pass is shown it
// is drawn through an empty scissor, writing no pixel, so that the rasteriser has made its code
// for the pass's states by the time it is shown, rather than in that frame.
TSL_EVENT_IN(game::control, o_control, Draw, 77) {
  if (!f_surface_exists(global[v_application_surface])) return;
  const bool shown = global[v_game_initialized] ? true : false;  // ShowsSurface(), the surface known to exist
  const Value scissor = shown ? Value() : f_gpu_get_scissor();
  if (!shown) f_gpu_set_scissor(0, 0, 0, 0);
  DrawPostProcess(shown);
  if (!shown) f_gpu_set_scissor(scissor);
}

}  // namespace game::control
