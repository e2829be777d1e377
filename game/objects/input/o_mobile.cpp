// o_mobile: the touch controls of mobile platforms, one instance made by the input manager: a
// virtual stick at the bottom left and two buttons (stats, interact) at the bottom right of the
// GUI layer.
//
// The GUI passes read up to device_max touch points and draw the controls; the next Begin Step
// hands the stick (with the movement flags it gives), the two buttons' one-shot presses and the
// held interact button to every input manager, so a touch of one frame reaches the input manager
// at the next frame's Begin Step; while a pad is in use the pad's own values stand. A control is usable only
// in a playing room and while the keyboard-and-mouse family is in use; the stick and the stats button also
// not while a station's panel is open. Each control fades towards its availability.

#include "game/Game_Names.h"
#include "game/objects/input/Input_Tilts.h"

namespace game::mobile {

// The input managers' gamepad family, under which the controls stand aside.
constexpr int32_t kGamepadState = 1;
// The stick's travel from its centre, in unscaled GUI pixels; past two thirds of it the stick is
// at full strength.
constexpr double kStickTravel = 40;
constexpr double kStrengthGain = 1.5;
// Offsets of the two buttons' centres from the reference corner, in unscaled GUI pixels.
constexpr double kStatsDx = 24;
constexpr double kStatsDy = -70;
constexpr double kInteractDx = -10;
constexpr double kInteractDy = 32;
// The touch point's "finger down" button, and the colour that leaves a sprite as drawn.
constexpr int32_t kFingerButton = 1;
constexpr int32_t kWhiteAllBits = -1;

// Whether (x, y) lies strictly inside the rectangle of size (w, h) centred on (cx, cy).
bool Inside(const Value& p_x, const Value& p_y, const Value& p_cx, const Value& p_cy, const Value& p_w,
            const Value& p_h) {
  return p_x > p_cx - p_w / 2 && p_x < p_cx + p_w / 2 && p_y > p_cy - p_h / 2 && p_y < p_cy + p_h / 2;
}

// Whether any of the scanned fingers is down inside the rectangle of size (w, h) centred on
// (cx, cy).
bool FingerInside(tsl::Holder& self, const Value& p_cx, const Value& p_cy, const Value& p_w,
                  const Value& p_h) {
  bool inside = false;
  for (int32_t device = 0; device < self[v_device_max]; ++device) {
    if (!f_device_mouse_check_button(device, kFingerButton)) continue;
    if (Inside(f_device_mouse_x_to_gui(device), f_device_mouse_y_to_gui(device), p_cx, p_cy, p_w, p_h))
      inside = true;
  }
  return inside;
}

// A button of the right-hand side: its press (the one-shot flag on the first frame a finger is
// inside) and its held state, then its sprite at its centre, dimmed while held.
void TouchButton(tsl::Holder& self, const Value& p_sprite, const Value& p_cx, const Value& p_cy,
                 const Value& p_fade, const Value& p_available, const tsl::Variable& p_pressed,
                 const tsl::Variable& p_held) {
  const Value scale = global[v_ui_scale];
  Value opacity = self[v_alpha] * p_fade;
  if (p_available) {
    const bool pressing = FingerInside(self, p_cx, p_cy, f_sprite_get_width(p_sprite) * scale,
                                       f_sprite_get_height(p_sprite) * scale);
    if (pressing && !self[p_held]) self[p_pressed] = true;
    self[p_held] = pressing;
  } else {
    self[p_held] = false;
  }
  if (self[p_held]) opacity *= self[v_press_alpha_multiplier];
  f_draw_sprite_ext(p_sprite, 0, p_cx, p_cy, scale, scale, 0, kWhiteAllBits, opacity);
}

// The stick: taken by a finger that lands in its grab area (of several, the highest device), it
// follows that finger until it lifts; its direction and strength come from the finger's place.
void TouchStick(tsl::Holder& self) {
  const Value scale = global[v_ui_scale];
  const Value base_opacity = self[v_alpha] * self[v_stick_alpha];
  const Value width = f_sprite_get_width(s_touch_stick_knob) * scale;
  const Value height = f_sprite_get_height(s_touch_stick_knob) * scale;
  const Value cx = self[v_base_xoffset] * scale;
  const Value cy = global[v_ui_height] - self[v_base_yoffset] * scale;
  Value kx = cx;
  Value ky = cy;
  if (self[v_stick_available]) {
    if (!self[v_stick_follow]) {
      for (int32_t device = 0; device < self[v_device_max]; ++device) {
        if (!f_device_mouse_check_button(device, kFingerButton)) continue;
        if (!Inside(f_device_mouse_x_to_gui(device), f_device_mouse_y_to_gui(device), cx, cy, width, height))
          continue;
        self[v_stick_follow] = true;
        self[v_stick_device] = device;
      }
    }
    if (self[v_stick_follow]) {
      const Value device = self[v_stick_device];
      if (f_device_mouse_check_button(device, kFingerButton)) {
        const Value mx = f_device_mouse_x_to_gui(device);
        const Value my = f_device_mouse_y_to_gui(device);
        kx = mx;
        ky = my;
        const Value travel = kStickTravel * scale;
        self[v_stick_dir] = f_point_direction(cx, cy, mx, my);
        const Value distance = f_point_distance(cx, cy, mx, my);
        self[v_stick_strength] = distance / travel;
        self[v_stick_strength] = f_min(self[v_stick_strength] * kStrengthGain, 1);
        if (distance > travel) {
          kx = cx + f_dcos(self[v_stick_dir]) * travel;
          ky = cy - f_dsin(self[v_stick_dir]) * travel;
        }
      } else {
        self[v_reset_stick]();
      }
    }
  }
  if (!self[v_stick_available]) self[v_reset_stick]();
  Value knob_opacity = base_opacity;
  if (self[v_stick_follow]) knob_opacity *= self[v_press_alpha_multiplier];
  f_draw_sprite_ext(s_touch_stick_base, 0, cx, cy, scale, scale, 0, kWhiteAllBits, base_opacity);
  f_draw_sprite_ext(s_touch_stick_knob, 0, kx, ky, scale, scale, 0, kWhiteAllBits, knob_opacity);
}

// reset_stick(): the stick back at rest, held by no finger.
TSL_SCRIPT_IN(game::mobile, anon_40_1_40_tsl_Object_o_mobile_Create_0) {
  self[v_stick_device] = -1;
  self[v_stick_follow] = false;
  self[v_stick_dir] = -1;
  self[v_stick_strength] = 0;
}

TSL_EVENT_IN(game::mobile, o_mobile, Create, 0) {
  self[v_alpha] = 0.6;
  self[v_base_xoffset] = 120;
  self[v_base_yoffset] = 110;
  self[v_press_alpha_multiplier] = 0.7;
  self[v_device_max] = 3;
  self[v_button_interact] = false;
  self[v_button_interact_pressing] = false;
  self[v_button_stats] = false;
  self[v_button_stats_pressing] = false;
  self[v_stick_available] = false;
  self[v_interact_available] = false;
  self[v_stats_available] = false;
  self[v_reset_stick] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_mobile_Create_0, self);
  self[v_reset_stick]();
  self[v_stick_alpha] = 0;
  self[v_interact_alpha] = 0;
  self[v_stats_alpha] = 0;
}

// Begin Step: which controls may be used, their fades, and last frame's touches handed to every
// input manager (the presses once).
TSL_EVENT_IN(game::mobile, o_mobile, Step, 1) {
  const bool panel_open = bool(global[v_interactable_ui]);
  const bool touch_family = o_input[v_state] != kGamepadState;
  const bool in_game = bool(global[v_in_game]);
  self[v_stick_available] = !panel_open && touch_family && in_game;
  self[v_interact_available] = touch_family && in_game;
  self[v_stats_available] = touch_family && in_game && !panel_open;
  for (const auto& [fade, available] :
       {std::pair{&v_stick_alpha, &v_stick_available}, std::pair{&v_interact_alpha, &v_interact_available},
        std::pair{&v_stats_alpha, &v_stats_available}}) {
    const Value target = self[*available] ? 1 : 0;
    self[*fade] = f_lerp(self[*fade], target, 0.2 + 0.1 * target);
  }
  const Value strength = self[v_stick_strength];
  const Value direction = self[v_stick_dir];
  const Value interact = self[v_button_interact];
  const Value stats = self[v_button_stats];
  // The movement flags the player moves by, as a pad's stick gives them, and the held interact
  // button: the input manager leaves these to the touch controls on mobile platforms.
  const Value held = self[v_stick_follow];
  const bool moving = strength != 0;
  const bool horizontal = moving && f_abs(strength * f_dcos(direction)) > input::kHorizontalThreshold;
  const Value interact_held = self[v_button_interact_pressing];
  // A pad in use gives the input manager its own movement and interact: the controls, standing
  // aside, hand nothing over then.
  if (touch_family) {
    tsl::With(o_input, [&] {
      self[v_move_force] = strength;
      self[v_dir_move] = direction;
      self[v_interact] = interact;
      self[v_stats] = stats;
      self[v_is_moving] = held;
      self[v_is_moving_any] = moving;
      self[v_is_moving_horizontal] = horizontal;
      self[v_interact_hold] = interact_held;
    });
  }
  self[v_button_interact] = false;
  self[v_button_stats] = false;
}

// Draw GUI Begin: the stick, then the stats button.
TSL_EVENT_IN(game::mobile, o_mobile, Draw, 74) {
  TouchStick(self);
  const Value scale = global[v_ui_scale];
  const Value cx = global[v_ui_width] - self[v_base_xoffset] * scale + kStatsDx * scale;
  const Value cy = global[v_ui_height] - self[v_base_yoffset] * scale + kStatsDy * scale;
  TouchButton(self, s_touch_stats, cx, cy, self[v_stats_alpha], self[v_stats_available], v_button_stats,
              v_button_stats_pressing);
}

// Draw GUI: the interact button, which shows the panel's glyph while a station's panel is open.
TSL_EVENT_IN(game::mobile, o_mobile, Draw, 64) {
  const Value scale = global[v_ui_scale];
  const Value cx = global[v_ui_width] - self[v_base_xoffset] * scale + kInteractDx * scale;
  const Value cy = global[v_ui_height] - self[v_base_yoffset] * scale + kInteractDy * scale;
  const Value sprite = global[v_interactable_ui] ? s_touch_interact_panel : s_touch_interact;
  TouchButton(self, sprite, cx, cy, self[v_interact_alpha], self[v_interact_available], v_button_interact,
              v_button_interact_pressing);
}

}  // namespace game::mobile
