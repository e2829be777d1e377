// o_submarine_leave: the submarine waiting at the dive site, the only way out of a dive. It glides
// in ("move"), lets the player out once no hub submarine is left, parks ("interact"), keeps a
// refill area (with the skills) in which the player's oxygen does not drain and refill ticks come
// at shrinking intervals, and ends the expedition when used: through its yes/no dialog
// ("confirm") while global.prestige_level is at most 1, the oxygen is not low and the inventory
// has room, at once (by holding interact) otherwise. Its dialog buttons are listed in buttons
// (confirm, cancel) and chosen by button_index on keys and pads.

#include "game/Game_Names.h"
#include "game/objects/submarine/Dialog_Button.h"

namespace game::submarine_leave {

constexpr int32_t kSoundPriority = 0;
constexpr double kSoundSpread = 0.05;
constexpr int32_t kGamepad = 1, kKeyboardAndMouse = 0;
constexpr int32_t kBubbleStartDelay = 48;
constexpr double kBubbleXOffset = -6, kBubbleYOffset = -24, kBubbleBobDivisor = 8;
constexpr int32_t kLightColour = 16215425;
constexpr double kLightScale = 0.66;
constexpr double kRange = 80, kRangeXOffset = -4, kRangeYOffset = -14;
constexpr int32_t kCancelTimer = 8;
constexpr double kOpenWobble = 1.1, kOpenAngle = 20;
constexpr double kResultsLeadIn = 24;
// The springs: the hull's squash and the dialog panel's scales and angle.
constexpr double kHullSpring = 0.5, kHullRate = 0.2, kPanelSpring = 0.6, kPanelRate = 0.3;
// The refill: the interval outside the area, its shrink per tick and its floor.
constexpr double kRefillInterval = 60, kRefillShrink = 8, kRefillFloor = 60.0 / 4;
constexpr double kFullPitch = 0.25;
constexpr int32_t kRefillSoundPriority = 2;
constexpr double kBurstBehind = 5;
constexpr double kRefillSquash = 1.15;
constexpr int32_t kRefillFlash = 12, kRefillInvulnerable = 60, kTankDelay = 24;
// The glide: slowing from 0.02 to 0.07 of the speed, turning towards 320 degrees.
constexpr double kSlowBase = 0.02, kSlowGrowth = 0.05;
constexpr double kStartHeading = 270, kRestHeading = 320, kHeadingEase = 0.01;
constexpr double kLetOut = 64, kLetOutAhead = 16;
constexpr double kStopped = 0.01;
// The dive-site press effect holds a pressed button this long.
constexpr int32_t kPressHold = -8;
constexpr int32_t kPressFlash = 12;
constexpr double kPressSquash = 1.4;
constexpr double kSelectAngle = 10;

Value SubmarineLeavePlayer(const tsl::Variable& p_name) {
  return par_player[p_name];
}

// s ← lerp(s, (target − v)·k, rate), then v ← v + s, for each pair in order.
void Springs(tsl::Holder& self) {
  self[v_springxscale_spd] =
      f_lerp(self[v_springxscale_spd], (1 - self[v_springxscale]) * kHullSpring, kHullRate);
  self[v_springyscale_spd] =
      f_lerp(self[v_springyscale_spd], (1 - self[v_springyscale]) * kHullSpring, kHullRate);
  self[v_springxscale] += self[v_springxscale_spd];
  self[v_springyscale] += self[v_springyscale_spd];
  self[v_ui_spring_angle_spd] =
      f_lerp(self[v_ui_spring_angle_spd], (0 - self[v_ui_spring_angle]) * kHullSpring, kHullRate);
  self[v_ui_spring_xscl_spd] =
      f_lerp(self[v_ui_spring_xscl_spd], (1 - self[v_ui_spring_xscl]) * kPanelSpring, kPanelRate);
  self[v_ui_spring_yscl_spd] =
      f_lerp(self[v_ui_spring_yscl_spd], (1 - self[v_ui_spring_yscl]) * kPanelSpring, kPanelRate);
  self[v_ui_spring_angle] += self[v_ui_spring_angle_spd];
  self[v_ui_spring_xscl] += self[v_ui_spring_xscl_spd];
  self[v_ui_spring_yscl] += self[v_ui_spring_yscl_spd];
}

// One refill tick: the oxygen (and with the skill the tanks) topped up by the recover amount; a
// tick that refilled anything sounds (higher when a meter is full) and makes the player flash.
void RefillTick(tsl::Holder& self) {
  const Value amount = self[v_bubble_recover_amount];
  bool refilled = false;
  bool full = false;
  const Value state = SubmarineLeavePlayer(v_state);
  if (state != "dead"_s && state != "leave"_s) {
    refilled = bool(SubmarineLeavePlayer(v_oxygen) < SubmarineLeavePlayer(v_oxygen_max));
    if (refilled) {
      SubmarineLeavePlayer(v_oxygen_change)(SubmarineLeavePlayer(v_oxygen_max) * amount);
      if (SubmarineLeavePlayer(v_oxygen) >= SubmarineLeavePlayer(v_oxygen_max)) full = true;
    }
    if (self[v_submarine_recover_all_tanks]) {
      tsl::With(par_player, [&] {
        tsl::Holder& player = tsl::Context::Innermost()->Self();
        const bool bubbles_low = bool(player[v_bubbles] < player[v_bubbles_max]);
        const bool plasma_low = bool(player[v_plasma] < player[v_plasma_max]);
        player[v_bubbles] += player[v_bubbles_max] * amount;
        player[v_plasma] += player[v_plasma_max] * amount;
        if (bubbles_low || plasma_low) refilled = true;
        if (bubbles_low) {
          player[v_delay_bubbles_real] = kTankDelay;
          if (player[v_bubbles] >= player[v_bubbles_max]) full = true;
        }
        if (plasma_low) {
          player[v_delay_plasma_real] = kTankDelay;
          if (player[v_plasma] >= player[v_plasma_max]) full = true;
        }
      });
    }
  }
  if (!refilled) return;
  f_audio_stop_sound(snd_submarine_refill);
  play_sound_at(self[v_x], self[v_y], snd_submarine_refill, kRefillSoundPriority,
                1 + kFullPitch * (full ? 1 : 0), kSoundSpread);
  tsl::With(par_player, [&] {
    tsl::Holder& player = tsl::Context::Innermost()->Self();
    create_part_system(player[v_x], player[v_y], player[v_depth] + kBurstBehind, ps_submarine_refill);
    player[v_springxscale] = kRefillSquash;
    player[v_springyscale] = 1 / player[v_springxscale];
    player[v_delay_white] = kRefillFlash;
    player[v_delay_extra_invulnerability] = kRefillInvulnerable;
    player[v_invulnerable] = true;
  });
}

// The refill area: ticks at shrinking intervals while the player is inside, and no drain there.
void RefillArea(tsl::Holder& self) {
  const Value distance = f_point_distance(self[v_bubble_x], self[v_bubble_y], SubmarineLeavePlayer(v_x),
                                          SubmarineLeavePlayer(v_y));
  if (distance > self[v_bubble_range] / 2) {
    self[v_bubble_timer] = kRefillInterval;
    self[v_bubble_delay] = 0;
    return;
  }
  const Value before = self[v_bubble_delay];
  self[v_bubble_delay] += 1;
  if (before >= self[v_bubble_timer]) {
    RefillTick(self);
    self[v_bubble_delay] = 0;
    self[v_bubble_timer] = f_max(kRefillFloor, self[v_bubble_timer] - kRefillShrink);
  }
  par_player[v_oxygen_invulnerable] = true;
}

// The glide to a stop, the player let out once the hub submarine is gone, then parked.
void SubmarineLeaveGlide(tsl::Holder& self) {
  self[v_vel] =
      f_lerp(self[v_vel], 0, kSlowBase + kSlowGrowth * inverse_lerp(self[v_vel_start], 0, self[v_vel]));
  const Value hsp = f_dcos(self[v_dir]) * self[v_vel];
  const Value vsp = -f_dsin(self[v_dir]) * self[v_vel];
  self[v_x] += hsp;
  self[v_y] += vsp;
  self[v_dir_start] = kStartHeading;
  if (self[v_dir] == -1) self[v_dir] = self[v_dir_start];
  self[v_dir] = lerp_dir(self[v_dir], kRestHeading, kHeadingEase);
  if (!f_instance_exists(o_submarine_travel) && self[v_create_player]) {
    const Value x = self[v_x] + kLetOut + hsp * kLetOutAhead;
    const Value y = self[v_y] + kLetOut;
    tsl::With(par_player, [&] {
      tsl::Holder& player = tsl::Context::Innermost()->Self();
      player[v_state] = "swim"_s;
      player[v_do_draw_self] = true;
      player[v_x] = x;
      player[v_y] = y;
    });
    self[v_create_player] = false;
  }
  if (!self[v_create_player] && self[v_vel] <= kStopped) {
    self[v_state] = "interact"_s;
    self[v_vel] = 0;
  }
}

// The open dialog is dismissed by the back input, by interact with keyboard and mouse, or by the
// player's death.
void DialogInput(tsl::Holder& self) {
  const Value input = o_input;
  const bool dismissed = bool(input[v_ui_back]) || (bool(input[v_interact]) && input[v_state] != kGamepad) ||
                         SubmarineLeavePlayer(v_state) == "dead"_s;
  if (!dismissed) return;
  self[v_close_ui]();
  input[v_pause] = false;
  input[v_interact] = false;
}

// Keys and pads: left and right move the selection by one button and wrap; a button is always
// selected once the dialog is shown.
void SubmarineLeaveNavigateButtons(tsl::Holder& self) {
  const Value input = o_input;
  const Value step = input[v_right_menu_pressed] - input[v_left_menu_pressed];
  bool any = false;
  for (Value i = 0; i < self[v_buttons_n] && !any; ++i) any = bool(self[v_buttons][i][v_is_selected]);
  if (step == 0 && any) return;
  for (Value i = 0; i < self[v_buttons_n]; ++i) self[v_buttons][i][v_is_selected] = false;
  self[v_button_index] += step;
  if (self[v_button_index] < 0) self[v_button_index] = self[v_buttons_n] - 1;
  self[v_button_index] = self[v_button_index] % self[v_buttons_n];
  self[v_buttons][self[v_button_index]][v_select]();
  input[v_left_menu_pressed] = false;
  input[v_right_menu_pressed] = false;
}

void ButtonInput(tsl::Holder& self, const Value& button, const Value& p_x, const Value& p_y, bool p_paused) {
  const bool mouse_mode = o_input[v_state] == kKeyboardAndMouse;
  const bool open = self[v_state] == "confirm"_s;
  const Value w = f_sprite_get_width(button[v_sprite]);
  const Value h = f_sprite_get_height(button[v_sprite]);
  if (open && mouse_mode) {
    if (mouse_gui(p_x - w / 2, p_y - h / 2, p_x + w / 2, p_y + h / 2)) {
      if (!button[v_is_selected] && !p_paused) button[v_select]();
    } else {
      button[v_is_selected] = false;
    }
  }
  if (open && !mouse_mode && !button[v_is_selected]) SubmarineLeaveNavigateButtons(self);
  if (button[v_is_selected] && o_input[v_enter_pressed] && self[v_can_use_buttons]) {
    button[v_action_effect]();
    button[v_action]();
  }
}

// can_interact(): parked, no screen open, no transition, the player free.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_1_40_tsl_Object_o_submarine_leave_Create_0) {
  if (!self[v_can_be_used] || self[v_state] != "interact"_s || global[v_interactable_ui] ||
      global[v_transitioning])
    return false;
  const Value state = SubmarineLeavePlayer(v_state);
  return state != "cutscene"_s && state != "leave"_s && state != "dead"_s;
}

// when_interact(): the dialog early in the game with air and room to spare; the leave otherwise.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_2_40_tsl_Object_o_submarine_leave_Create_0) {
  if (global[v_prestige_level] <= 1 && global[v_low_oxygen_lerp] <= 0 &&
      !SubmarineLeavePlayer(v_is_inventory_full))
    self[v_open_ui]();
  else
    self[v_confirm_button][v_action]();
}

// open_ui(): the dialog opens with a wobble.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_3_40_tsl_Object_o_submarine_leave_Create_0) {
  global[v_interactable_ui] = self[v_id];
  self[v_state] = "confirm"_s;
  play_sound(snd_submarine_ui_open, kSoundPriority);
  self[v_ui_spring_xscl] = kOpenWobble;
  self[v_ui_spring_yscl] = 1 / self[v_ui_spring_xscl];
  self[v_ui_spring_angle] = kOpenAngle;
}

// close_ui(): the dialog closes; neither button stays selected.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_4_40_tsl_Object_o_submarine_leave_Create_0) {
  global[v_interactable_ui] = noone;
  self[v_state] = "interact"_s;
  play_sound(snd_submarine_ui_close, kSoundPriority);
  self[v_confirm_button][v_is_selected] = false;
  self[v_cancel_button][v_is_selected] = false;
}

// The leave action: the expedition ends with a short lead-in to its results, the player boards.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_5_40_tsl_Object_o_submarine_leave_Create_0) {
  o_level_setup[v_timer_lerp_results] = kResultsLeadIn;
  o_level_setup[v_end_expedition]();
  self[v_submarine_enter]();
  par_player[v_state] = "leave"_s;
  self[v_close_ui]();
}

// The cancel action: the dialog closes and the press fires no tool.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_6_40_tsl_Object_o_submarine_leave_Create_0) {
  self[v_close_ui]();
  o_input[v_use_bubble_gun] = false;
  o_input[v_use_plasma_gun] = false;
}

// button_step(button).
TSL_SCRIPT_IN(game::submarine_leave, anon_40_7_40_tsl_Object_o_submarine_leave_Create_0, button) {
  game::submarine::StepDialogButton(self[v_state], button);
}

// button_draw(x, y, button, alpha): the button's input, then its drawing.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_8_40_tsl_Object_o_submarine_leave_Create_0, x, y, button,
              alpha) {
  const bool paused = bool(global[v_pause]);
  ButtonInput(self, button, x, y, paused);
  game::submarine::DrawDialogButton(button, x, y, alpha,
                                    {.angle = button[v_spring_angle], .frame = s_selection_frame});
}

// The button builder: a new record appended to buttons, its id its place there.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_9_40_tsl_Object_o_submarine_leave_Create_0) {
  const Value button = game::submarine::NewDialogButton();
  button[v_id] = self[v_buttons_n];
  button[v_select] =
      tsl::Method(tsl_Script_anon_40_10_40_tsl_Object_o_submarine_leave_Create_0, button.Object());
  button[v_action_effect] =
      tsl::Method(tsl_Script_anon_40_11_40_tsl_Object_o_submarine_leave_Create_0, button.Object());
  f_array_push(self[v_buttons], button);
  self[v_buttons_n] += 1;
  return button;
}

// select(): the button selected, with its sound only when it was not.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_10_40_tsl_Object_o_submarine_leave_Create_0) {
  if (!self[v_is_selected]) {
    f_audio_stop_sound(snd_dialog_select);
    play_sound(snd_dialog_select, kSoundPriority, undefined, kSoundSpread);
  }
  self[v_is_selected] = true;
  self[v_spring_angle] = kSelectAngle;
  self[v_selected_effect] = 1;
}

// action_effect(): the press: its sound, held on screen, a white flash, a squash and sparks.
TSL_SCRIPT_IN(game::submarine_leave, anon_40_11_40_tsl_Object_o_submarine_leave_Create_0) {
  f_audio_stop_sound(snd_dialog_press);
  play_sound(snd_dialog_press, kSoundPriority, undefined, kSoundSpread);
  self[v_delay] = kPressHold;
  self[v_delay_white] = kPressFlash;
  self[v_xscl] = kPressSquash;
  self[v_yscl] = 1 / self[v_xscl];
  game::submarine::BurstDialogButton(self, s_dialog_spark);
}

TSL_EVENT_IN(game::submarine_leave, o_submarine_leave, Create, 0) {
  const bool stored = global[v_submarine_leave_x] != -1 && global[v_submarine_leave_y] != -1;
  if (stored) {
    self[v_x] = global[v_submarine_leave_x];
    self[v_y] = global[v_submarine_leave_y];
  }
  global[v_submarine_leave_x] = -1;
  global[v_submarine_leave_y] = -1;
  self[v_step] = true;
  self[v_can_be_used] = true;
  self[v_can_interact] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_submarine_leave_Create_0, self);
  self[v_when_interact] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_submarine_leave_Create_0, self);
  self[v_create_player] = true;
  f_event_inherited();
  self[v_bubble_delay] = 0;
  self[v_bubble_timer] = 0;
  self[v_bubble_delay_start] = kBubbleStartDelay;
  if (global[v_level_was_restarted]) self[v_bubble_delay_start] = 0;
  self[v_bubble_x] = 0;
  self[v_bubble_y] = 0;
  self[v_bubble_xoffset] = kBubbleXOffset;
  self[v_bubble_yoffset] = kBubbleYOffset;
  self[v_bubble_range_lerp] = 0;
  self[v_bubble_range_lerp_spd] = 0;
  self[v_light_sprite] = s_light;
  self[v_light_color] = kLightColour;
  self[v_light_alpha] = 0;
  self[v_light_scale] = kLightScale;
  self[v_state] = "move"_s;
  self[v_lerp_ui] = 0;
  for (const tsl::Variable* one : {&v_springxscale, &v_springyscale}) self[*one] = 1;
  for (const tsl::Variable* zero : {&v_springxscale_spd, &v_springyscale_spd, &v_ui_spring_angle})
    self[*zero] = 0;
  for (const tsl::Variable* one : {&v_ui_spring_xscl, &v_ui_spring_yscl}) self[*one] = 1;
  for (const tsl::Variable* zero : {&v_ui_spring_angle_spd, &v_ui_spring_xscl_spd, &v_ui_spring_yscl_spd})
    self[*zero] = 0;
  self[v_open_ui] = tsl::Method(tsl_Script_anon_40_3_40_tsl_Object_o_submarine_leave_Create_0, self);
  self[v_close_ui] = tsl::Method(tsl_Script_anon_40_4_40_tsl_Object_o_submarine_leave_Create_0, self);
  self[v_buttons] = tsl::NewArray();
  self[v_buttons_n] = 0;
  self[v_button_index] = 0;
  self[v_can_use_buttons] = true;
  self[v_button_step] = tsl::Method(tsl_Script_anon_40_7_40_tsl_Object_o_submarine_leave_Create_0, self);
  self[v_button_draw] = tsl::Method(tsl_Script_anon_40_8_40_tsl_Object_o_submarine_leave_Create_0, self);
  const tsl::Script make_button{tsl_Script_anon_40_9_40_tsl_Object_o_submarine_leave_Create_0};
  self[v_confirm_button] = make_button();
  self[v_confirm_button][v_sprite] = s_dialog_confirm;
  self[v_confirm_button][v_action] =
      tsl::Method(tsl_Script_anon_40_5_40_tsl_Object_o_submarine_leave_Create_0, self);
  self[v_cancel_button] = make_button();
  self[v_cancel_button][v_sprite] = s_dialog_cancel;
  self[v_cancel_button][v_timer] = kCancelTimer;
  self[v_cancel_button][v_action] =
      tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_submarine_leave_Create_0, self);
  self[v_angle_offset] = 0;
  self[v_xoffset] = 0;
  self[v_yoffset] = 0;
  self[v_range] = kRange;
  self[v_range_xoffset] = kRangeXOffset;
  self[v_range_yoffset] = kRangeYOffset;
}

TSL_EVENT_IN(game::submarine_leave, o_submarine_leave, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  Springs(self);
  if (self[v_step]) {
    self[v_bubble_recover_amount] = SubmarineLeavePlayer(v_submarine_recover_amount);
    self[v_submarine_recover_all_tanks] = SubmarineLeavePlayer(v_submarine_recover_all_tanks);
    self[v_bubble_range] = SubmarineLeavePlayer(v_submarine_recover_area_range);
    self[v_bubble_range_base_scl] = self[v_bubble_range] / f_sprite_get_width(s_refill_area);
    self[v_step] = false;
  }
  self[v_bubble_x] = self[v_x] + self[v_bubble_xoffset];
  self[v_bubble_y] = self[v_y] + self[v_bubble_yoffset] + f_dcos(global[v_time] / kBubbleBobDivisor);
  const Value start = self[v_bubble_delay_start];
  self[v_bubble_delay_start] -= 1;
  if (start <= 0) {
    self[v_bubble_range_lerp_spd] =
        f_lerp(self[v_bubble_range_lerp_spd], (1 - self[v_bubble_range_lerp]) * 0.5, 0.3);
    self[v_bubble_range_lerp] += self[v_bubble_range_lerp_spd];
    self[v_light_alpha] = f_lerp(self[v_light_alpha], 1, 0.1 + 0.2 * self[v_light_alpha]);
  }
  if (self[v_bubble_range] > 0) RefillArea(self);
  if (self[v_state] == "move"_s) SubmarineLeaveGlide(self);
  self[v_interact_on_hold] = !(global[v_prestige_level] <= 1 && global[v_low_oxygen_lerp] <= 0);
  if (global[v_interactable_ui] == self[v_id]) {
    self[v_lerp_ui] = f_lerp(self[v_lerp_ui], 1, 0.1 + 0.25 * self[v_lerp_ui]);
    DialogInput(self);
  } else {
    self[v_lerp_ui] = f_lerp(self[v_lerp_ui], 0, 0.1 + 0.2 * (1 - self[v_lerp_ui]));
    if (self[v_lerp_ui] < 0.01) self[v_lerp_ui] = 0;
  }
  for (Value i = 0; i < self[v_buttons_n]; ++i) self[v_button_step](self[v_buttons][i]);
  f_event_inherited();
}

}  // namespace game::submarine_leave
