// The hub submarine's yes/no dialog buttons: two deep copies of one dialog_button record (their
// select and action_effect bound to each copy, owner the submarine), stepped by the owner's button_step every
// step and drawn, with all their input, by its button_draw in the Draw GUI pass. The partner of a button is
// the owner's variable named by other_button; select and action_effect reach the owner
// through the record's owner. A button slides in once the owner is in "confirm" (the cancel one 8 steps after
// the confirm one), takes hover or left/right selection, and on the confirm input flashes,
// squashes, bursts into sparks and runs its action.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"
#include "game/objects/submarine/Dialog_Button.h"
#include "game/objects/submarine/Submarine_Travel.h"

namespace game::submarine::travel_buttons {

constexpr int32_t kCancelTimer = 8;
constexpr int32_t kSoundPriority = 0;
constexpr double kSoundSpread = 0.05;
constexpr double kSelectAngle = 10;
constexpr int32_t kPressFlash = 12;
constexpr double kPressSquash = 1.4;
constexpr double kPressHoldShare = 1.5;
constexpr int32_t kSparksFewest = 8, kSparksMost = 12;
constexpr double kSparkSpreadX = 24, kSparkSpreadY = 4;
constexpr double kSparkSlowing = 0.08;
constexpr double kEase = 0.2, kSpringPull = -0.5;
constexpr double kSlide = 8, kLift = 2;
constexpr double kShadowOffset = 2;
constexpr double kFrameBase = 4, kFramePulse = 2, kFrameEffect = 4, kPulseDivisor = 6;
constexpr int32_t kKeyboardAndMouse = 0;

// The sparks of a button, each at its offset from the given centre; ended ones leave the list.
void DrawSparks(const Value& button, const Value& p_x, const Value& p_y, const Value& p_colour,
                const Value& p_alpha) {
  for (Value i = 0; i < button[v_particles_n]; ++i) {
    const Value spark = button[v_particles][i];
    if (!f_instance_exists(spark)) {
      f_array_delete(button[v_particles], i, 1);
      button[v_particles_n] -= 1;
      i -= 1;
      continue;
    }
    tsl::With(spark, [&] {
      tsl::Holder& self = tsl::Context::Innermost()->Self();
      f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], p_x + self[v_x], p_y + self[v_y], 1, 1, 0,
                        p_colour, p_alpha);
    });
  }
}

// Hover and left/right selection, then the press, while the dialog is open.
void SubmarineTravelButtonsButtonInput(tsl::Holder& self, const Value& button, const Value& p_x,
                                       const Value& p_y) {
  const Value input = o_input;
  const bool mouse_mode = input[v_state] == kKeyboardAndMouse;
  const bool open = self[v_state] == "confirm"_s;
  const Value w = f_sprite_get_width(button[v_sprite]);
  const Value h = f_sprite_get_height(button[v_sprite]);
  if (open && mouse_mode) {
    if (mouse_gui(p_x - w / 2, p_y - h / 2, p_x + w / 2, p_y + h / 2)) {
      if (!button[v_is_selected]) button[v_select]();
    } else {
      button[v_is_selected] = false;
    }
  }
  if (open && !mouse_mode && !button[v_is_selected] &&
      (input[v_left_menu_pressed] || input[v_right_menu_pressed])) {
    button[v_select]();
    input[v_left_menu_pressed] = false;
    input[v_right_menu_pressed] = false;
  }
  if (button[v_is_selected] && input[v_enter_pressed]) {
    f_audio_stop_sound(snd_dialog_press);
    play_sound(snd_dialog_press, kSoundPriority, undefined, kSoundSpread);
    button[v_action_effect]();
    button[v_action]();
  }
}

// select(): this button selected (its sound, its spring kick), its partner (the owner's variable
// named by other_button) not.
TSL_SCRIPT_IN(game::submarine::travel_buttons, anon_40_8_40_tsl_Object_o_submarine_travel_Create_0) {
  f_audio_stop_sound(snd_dialog_select);
  play_sound(snd_dialog_select, kSoundPriority, undefined, kSoundSpread);
  self[v_is_selected] = true;
  self[v_spring_angle] = kSelectAngle;
  self[v_selected_effect] = 1;
  f_variable_instance_get(self[v_owner], self[v_other_button])[v_is_selected] = false;
}

// action_effect(): the press: held on screen (two thirds of the owner's timer_ui_scroll), a white
// flash, a squash, a burst of sparks.
TSL_SCRIPT_IN(game::submarine::travel_buttons, anon_40_9_40_tsl_Object_o_submarine_travel_Create_0) {
  self[v_delay] = -self[v_owner][v_timer_ui_scroll] / kPressHoldShare;
  self[v_delay_white] = kPressFlash;
  self[v_xscl] = kPressSquash;
  self[v_yscl] = 1 / self[v_xscl];
  game::submarine::BurstDialogButton(self, s_dialog_spark);
}

// button_step(button): its easings, its appearance in "confirm" after its timer (its shrinking
// otherwise, once a press's hold has run out), and its spring.
TSL_SCRIPT_IN(game::submarine::travel_buttons, anon_40_6_40_tsl_Object_o_submarine_travel_Create_0, button) {
  game::submarine::StepDialogButton(self[v_state], button);
}

// button_draw(x, y, button, alpha): the button's input, then its sparks' shadows, its shadow, its
// lifted face, its flash, its selection frame and its sparks.
TSL_SCRIPT_IN(game::submarine::travel_buttons, anon_40_7_40_tsl_Object_o_submarine_travel_Create_0, x, y,
              button, alpha) {
  SubmarineTravelButtonsButtonInput(self, button, x, y);
  game::submarine::DrawDialogButton(button, x, y, alpha,
                                    {.angle = button[v_spring_angle], .frame = s_selection_frame});
}

}  // namespace game::submarine::travel_buttons

namespace game::submarine {

Value NewDialogButton() {
  const Value button = tsl::NewStruct({{v_lerp_in, 0},
                                       {v_lerp_selected, 0},
                                       {v_is_selected, false},
                                       {v_xscl, 1},
                                       {v_yscl, 1},
                                       {v_selected_effect, 0},
                                       {v_delay, 0},
                                       {v_timer, 0},
                                       {v_delay_white, 0},
                                       {v_spring_angle, 0},
                                       {v_spring_angle_spd, 0}});
  button[v_particles] = tsl::NewArray();
  button[v_particles_n] = 0;
  return button;
}

void EaseDialogButton(const Value& button) {
  using namespace travel_buttons;
  button[v_xscl] = f_lerp(button[v_xscl], 1, kEase);
  button[v_yscl] = f_lerp(button[v_yscl], 1, kEase);
  button[v_selected_effect] = f_lerp(button[v_selected_effect], 0, kEase);
  const Value lifted = button[v_lerp_selected];
  button[v_lerp_selected] =
      button[v_is_selected] ? f_lerp(lifted, 1, 0.1 + 0.2 * lifted) : f_lerp(lifted, 0, 0.3);
  if (button[v_delay_white] > 0) button[v_delay_white] -= 1;
}

void SwingDialogButton(const Value& button) {
  using namespace travel_buttons;
  button[v_spring_angle_spd] =
      f_lerp(button[v_spring_angle_spd], kSpringPull * button[v_spring_angle], kEase);
  button[v_spring_angle] += button[v_spring_angle_spd];
}

void StepDialogButton(const Value& p_owner_state, const Value& button) {
  const bool open = p_owner_state == "confirm"_s;
  EaseDialogButton(button);
  const Value shown = button[v_lerp_in];
  if (open) {
    const bool started = button[v_delay] >= button[v_timer];
    button[v_delay] += 1;
    if (started) button[v_lerp_in] = f_lerp(shown, 1, 0.1 + 0.2 * shown);
  } else if (button[v_delay] < 0) {
    button[v_delay] += 1;
  } else {
    button[v_delay] = 0;
    button[v_lerp_in] = f_lerp(shown, 0, 0.3 + 0.1 * shown);
  }
  SwingDialogButton(button);
}

void DrawDialogButton(const Value& button, const Value& p_x, const Value& p_y, const Value& p_alpha,
                      const DialogButtonLook& p_look) {
  using namespace travel_buttons;
  const Value time = global[v_time];
  const Value px = p_x;
  Value py = p_y + kSlide * (1 - button[v_lerp_in]);
  const Value a = p_alpha * button[v_lerp_in];
  const Value w = f_sprite_get_width(button[v_sprite]);
  const Value h = f_sprite_get_height(button[v_sprite]);
  DrawSparks(button, px - kShadowOffset, py + kShadowOffset, kBlack, a);
  game::hub::SpriteDraw face{.sprite = button[v_sprite],
                             .frame = 0,
                             .x = px,
                             .y = py,
                             .xscale = button[v_xscl],
                             .yscale = button[v_yscl],
                             .angle = p_look.angle,
                             .colour = kBlack,
                             .alpha = a};
  game::hub::Draw(face);
  py -= kLift * button[v_lerp_selected];
  face.y = py;
  face.colour = kWhite;
  game::hub::Draw(face);
  if (button[v_delay_white] > 0) game::hub::DrawWhite(face, a * button[v_delay_white] / kPressFlash);
  if (button[v_is_selected]) {
    const Value off =
        kFrameBase + kFramePulse * f_dcos(time / kPulseDivisor) + kFrameEffect * button[v_selected_effect];
    f_draw_sprite_ext(p_look.frame, 0, px, py, button[v_xscl] * (w + off) / f_sprite_get_width(p_look.frame),
                      button[v_yscl] * (h + off) / f_sprite_get_height(p_look.frame), p_look.angle, kWhite,
                      a);
  }
  DrawSparks(button, px, py, kWhite, a);
}

void BurstDialogButton(tsl::Holder& button, int32_t p_spark) {
  using namespace travel_buttons;
  const Value count = f_irandom_range(kSparksFewest, kSparksMost);
  for (Value i = 0; i < count; ++i) {
    const Value dir = f_irandom(359);
    const Value sx = f_random(kSparkSpreadX) * f_dcos(dir);
    const Value sy = f_random(kSparkSpreadY) * -f_dsin(dir);
    const Value spark = f_instance_create_depth(sx, sy, 0, o_vfx);
    tsl::With(spark, [&] {
      tsl::Holder& self = tsl::Context::Innermost()->Self();
      self[v_sprite_index] = p_spark;
      self[v_image_index] = f_choose(0, 1, 1, 2);
      self[v_speed] = f_random_range(2, 3);
      self[v_desacelec] = kSparkSlowing;
      self[v_direction] = dir;
      self[v_do_draw_self] = false;
    });
    f_array_push(button[v_particles], spark);
    button[v_particles_n] += 1;
  }
}

void MakeTravelButtons(tsl::Holder& self) {
  using namespace travel_buttons;
  const Value template_button = NewDialogButton();
  template_button[v_select] =
      tsl::Method(tsl_Script_anon_40_8_40_tsl_Object_o_submarine_travel_Create_0, template_button.Object());
  template_button[v_action_effect] =
      tsl::Method(tsl_Script_anon_40_9_40_tsl_Object_o_submarine_travel_Create_0, template_button.Object());
  self[v_button_step] = tsl::Method(tsl_Script_anon_40_6_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_button_draw] = tsl::Method(tsl_Script_anon_40_7_40_tsl_Object_o_submarine_travel_Create_0, self);
  // Each copy knows its submarine, which its select and action_effect act for.
  template_button[v_owner] = self[v_id];
  self[v_confirm_button] = f_variable_clone(template_button);
  self[v_confirm_button][v_sprite] = s_dialog_confirm;
  self[v_confirm_button][v_other_button] = "cancel_button"_s;
  self[v_confirm_button][v_action] =
      tsl::Method(tsl_Script_anon_40_13_40_tsl_Object_o_submarine_travel_Create_0, self);
  self[v_cancel_button] = f_variable_clone(template_button);
  self[v_cancel_button][v_sprite] = s_dialog_cancel;
  self[v_cancel_button][v_timer] = kCancelTimer;
  self[v_cancel_button][v_other_button] = "confirm_button"_s;
  self[v_cancel_button][v_action] =
      tsl::Method(tsl_Script_anon_40_14_40_tsl_Object_o_submarine_travel_Create_0, self);
}

}  // namespace game::submarine
