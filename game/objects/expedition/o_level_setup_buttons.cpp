// o_level_setup's results buttons: plain structs made by the Create's make_button, stepped by the
// manager's button_step every "results" frame and drawn by its button_draw much as the
// submarines' dialog buttons are (Dialog_Button.h); the leave and restart actions, which record the
// room transition to run and block the buttons (the Step moves the catch and then calls the
// transition); and the restart button's guide, an arrow that bobs above it with a periodic shake.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/submarine/Dialog_Button.h"

namespace game::level_setup_buttons {

constexpr double kSelectSpring = 10;
constexpr int32_t kWhiteFrames = 12;
constexpr double kPressSquash = 1.4;
// The guide arrow: its easing, height over the button, bob, drop-in, and the shake's period and
// angle; a restart press stills it for good.
constexpr double kArrowEase = 0.3;
constexpr double kArrowHeight = 24, kArrowBob = 2, kArrowBobPeriod = 14, kArrowDrop = 8;
constexpr int32_t kShakePeriod = 120;
constexpr double kShakeAngle = 8;
constexpr int32_t kShakeNever = 999;
// The buttons' select and press sounds: interface priority, a slight random pitch.
constexpr int32_t kButtonSoundPriority = 0;
constexpr double kButtonSoundPitchSpread = 0.05;

// Cuts the sound off wherever it plays and starts it again.
void RestartButtonSound(const Value& p_sound) {
  f_audio_stop_sound(p_sound);
  play_sound(p_sound, kButtonSoundPriority, undefined, kButtonSoundPitchSpread);
}

// make_button(): a new results button appended to the manager's buttons.
TSL_SCRIPT_IN(game::level_setup_buttons, anon_40_8800_40_tsl_Object_o_level_setup_Create_0) {
  const Value button = game::submarine::NewDialogButton();
  button[v_id] = self[v_buttons_n];
  button[v_select] = tsl::Method(
      tsl_Script_anon_40_9133_40____struct___274_40_anon_40_8800_40_tsl_Object_o_level_setup_Create_0,
      button.Object());
  button[v_action_effect] = tsl::Method(
      tsl_Script_anon_40_9391_40____struct___274_40_anon_40_8800_40_tsl_Object_o_level_setup_Create_0,
      button.Object());
  button[v_special_draw] = tsl::Method(
      tsl_Script_anon_40_10068_40____struct___274_40_anon_40_8800_40_tsl_Object_o_level_setup_Create_0,
      button.Object());
  f_array_push(self[v_buttons], button);
  self[v_buttons_n] += 1;
  return button;
}

// select(): the button takes the focus.
TSL_SCRIPT_IN(game::level_setup_buttons,
              anon_40_9133_40____struct___274_40_anon_40_8800_40_tsl_Object_o_level_setup_Create_0) {
  if (!self[v_is_selected]) RestartButtonSound(snd_button_select);
  self[v_is_selected] = true;
  self[v_spring_angle] = kSelectSpring;
  self[v_selected_effect] = 1;
}

// action_effect(): the press feedback, a white flash, a squash and a burst of particles whose
// positions are offsets from the button's centre.
TSL_SCRIPT_IN(game::level_setup_buttons,
              anon_40_9391_40____struct___274_40_anon_40_8800_40_tsl_Object_o_level_setup_Create_0) {
  RestartButtonSound(snd_button_confirm);
  self[v_delay_white] = kWhiteFrames;
  self[v_xscl] = kPressSquash;
  self[v_yscl] = 1 / self[v_xscl];
  game::submarine::BurstDialogButton(self, s_results_button_particle);
}

// The default special_draw(x, y): nothing.
TSL_SCRIPT_IN(game::level_setup_buttons,
              anon_40_10068_40____struct___274_40_anon_40_8800_40_tsl_Object_o_level_setup_Create_0, x, y) {}

// button_step(button): the button's easings, its appearance after its timer, and its spring.
TSL_SCRIPT_IN(game::level_setup_buttons, anon_40_10232_40_tsl_Object_o_level_setup_Create_0, button) {
  game::submarine::EaseDialogButton(button);
  const bool started = button[v_delay] >= button[v_timer];
  button[v_delay] += 1;
  if (started) button[v_lerp_in] = f_lerp(button[v_lerp_in], 1, 0.1 + 0.2 * button[v_lerp_in]);
  game::submarine::SwingDialogButton(button);
}

// Keyboard and gamepad navigation, run while an unselected usable button is drawn: a left or right
// press, or no focus at all, moves the focus to the next button (wrapping), once per frame.
void NavigateButtons(const Value& p_manager, const Value& p_input) {
  const Value move = p_input[v_right_menu_pressed] - p_input[v_left_menu_pressed];
  bool any_selected = false;
  for (Value i = 0; i < p_manager[v_buttons_n]; ++i)
    if (p_manager[v_buttons][i][v_is_selected]) any_selected = true;
  if (move == 0 && any_selected) return;
  for (Value i = 0; i < p_manager[v_buttons_n]; ++i) p_manager[v_buttons][i][v_is_selected] = false;
  p_manager[v_button_index] += move;
  if (p_manager[v_button_index] < 0) p_manager[v_button_index] = p_manager[v_buttons_n] - 1;
  p_manager[v_button_index] = p_manager[v_button_index] % p_manager[v_buttons_n];
  p_manager[v_buttons][p_manager[v_button_index]][v_select]();
  p_input[v_left_menu_pressed] = false;
  p_input[v_right_menu_pressed] = false;
}

// button_draw(x, y, button, alpha): the button's input (pointer hover over its resting place, or
// keyboard and gamepad focus, and the press) and its drawing: the particles' and its own shadow,
// the button lifted by its selection, its white flash, the breathing selection frame, the
// particles, and its special_draw.
TSL_SCRIPT_IN(game::level_setup_buttons, anon_40_10977_40_tsl_Object_o_level_setup_Create_0, x, y, button,
              alpha) {
  const Value manager = self[v_id];
  const Value input = f_instance_find(o_input, 0);
  const bool pointer = input[v_state] == 0;
  const bool usable = manager[v_state] == "results"_s && manager[v_can_use_buttons];
  tsl::With(button, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    if (!usable) self[v_is_selected] = false;
    // The angle before this frame's input: a selection's kick shows from the next frame on.
    const Value angle = self[v_spring_angle];
    const Value w = f_sprite_get_width(self[v_sprite]);
    const Value h = f_sprite_get_height(self[v_sprite]);
    if (usable && pointer) {
      if (mouse_gui(x - w / 2, y - h / 2, x + w / 2, y + h / 2)) {
        if (!self[v_is_selected]) self[v_select]();
      } else {
        self[v_is_selected] = false;
      }
    }
    if (usable && !pointer && !self[v_is_selected]) NavigateButtons(manager, input);
    if (self[v_is_selected] && input[v_enter_pressed] && manager[v_can_use_buttons]) {
      self[v_action_effect]();
      self[v_action]();
    }
    game::submarine::DrawDialogButton(button, x, y, alpha, {.angle = angle, .frame = s_results_button_frame});
    self[v_special_draw](x, y);
  });
}

// The leave action: the catch goes into the storage only with the automatic storage output.
TSL_SCRIPT_IN(game::level_setup_buttons, anon_40_14411_40_tsl_Object_o_level_setup_Create_0) {
  if (global[v_transitioning]) return;
  self[v_start_transition] = true;
  self[v_filling_inventory] = par_player[v_storage_auto_output];
  self[v_can_use_buttons] = false;
  global[v_last_jellyfish_amount] = global[v_jellyfish_amount];
  global[v_level_was_restarted] = false;
  self[v_transition_function] =
      tsl::Method(tsl_Script_anon_40_14704_40_anon_40_14411_40_tsl_Object_o_level_setup_Create_0, self);
}

// The leave transition: the storage crates follow the submarine back to the island.
TSL_SCRIPT_IN(game::level_setup_buttons,
              anon_40_14704_40_anon_40_14411_40_tsl_Object_o_level_setup_Create_0) {
  o_submarine_storage[v_state] = "submarine_leave"_s;
  const Value transition = room_transition(rm_main_island, o_transition_submarine_leave);
  transition[v_when_change] = tsl::Method(
      tsl_Script_anon_40_15010_40_anon_40_14704_40_anon_40_14411_40_tsl_Object_o_level_setup_Create_0, self);
}

// The leave callback, at the change of room: the progress is saved and the leaving crates snap
// to their place.
TSL_SCRIPT_IN(game::level_setup_buttons,
              anon_40_15010_40_anon_40_14704_40_anon_40_14411_40_tsl_Object_o_level_setup_Create_0) {
  save_game_progress();
  tsl::With(o_submarine_storage, [&] {
    tsl::Holder& crate = tsl::Context::Innermost()->Self();
    if (crate[v_state] == "submarine_leave"_s) crate[v_snap_position] = true;
  });
}

// The restart action: the catch goes into the storage whenever it can, and the next dive's
// submarine takes this one's place.
TSL_SCRIPT_IN(game::level_setup_buttons, anon_40_15510_40_tsl_Object_o_level_setup_Create_0) {
  if (global[v_transitioning]) return;
  self[v_start_transition] = true;
  self[v_filling_inventory] = true;
  self[v_can_use_buttons] = false;
  global[v_last_jellyfish_amount] = global[v_jellyfish_amount];
  global[v_level_was_restarted] = true;
  self[v_restart_button][v_arrow_lerp_goal] = 0;
  self[v_restart_button][v_shake_delay] = kShakeNever;
  global[v_submarine_leave_x] = o_submarine_leave[v_x];
  global[v_submarine_leave_y] = o_submarine_leave[v_y];
  self[v_transition_function] =
      tsl::Method(tsl_Script_anon_40_15975_40_anon_40_15510_40_tsl_Object_o_level_setup_Create_0, self);
}

// The restart transition: the same level's room again.
TSL_SCRIPT_IN(game::level_setup_buttons,
              anon_40_15975_40_anon_40_15510_40_tsl_Object_o_level_setup_Create_0) {
  const Value level = global[v_ocean_biomes][global[v_ocean_biome]][v_level_info][global[v_ocean_depth]];
  const Value transition = room_transition(level[v_room_level], o_transition_circle);
  transition[v_when_change] = tsl::Method(
      tsl_Script_anon_40_16220_40_anon_40_15975_40_anon_40_15510_40_tsl_Object_o_level_setup_Create_0, self);
}

// The restart callback: nothing.
TSL_SCRIPT_IN(game::level_setup_buttons,
              anon_40_16220_40_anon_40_15975_40_anon_40_15510_40_tsl_Object_o_level_setup_Create_0) {}

// The restart button's guide (its special_draw, on the manager): the arrow over a first slot that
// holds jellyfish, and a shake every 121 draws.
TSL_SCRIPT_IN(game::level_setup_buttons, anon_40_16405_40_tsl_Object_o_level_setup_Create_0, x, y) {
  const Value button = self[v_restart_button];
  button[v_arrow_lerp] = f_lerp(button[v_arrow_lerp], button[v_arrow_lerp_goal], kArrowEase);
  if (!self[v_show_restart_guide_button] && !(button[v_arrow_lerp] > 0)) return;
  const Value inventory = par_player[v_inventory];
  if (inventory[v_slots][0][v_jellyfish][v_quantity] > 0) {
    const Value arrow_y = y - kArrowHeight + kArrowBob * f_dcos(global[v_current_time] / kArrowBobPeriod) -
                          kArrowDrop * (1 - button[v_arrow_lerp]);
    f_draw_sprite_ext(s_results_guide_arrow, 0, x, arrow_y, 1, 1, 0, kWhite, button[v_arrow_lerp]);
  }
  const bool shake = button[v_shake_delay] <= 0;
  button[v_shake_delay] -= 1;
  if (!shake) return;
  button[v_shake_delay] = kShakePeriod;
  button[v_spring_angle] = f_choose(kShakeAngle, -kShakeAngle);
}

}  // namespace game::level_setup_buttons
