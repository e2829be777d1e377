// o_button's Draw GUI: the label in its colours with the selection arrows beside it while
// selected; an option selector adds its value between two arrows, a slider its track, ball and
// value text. Both value kinds take their value input here, after drawing, so that a change shows
// from the next frame on; every change calls the button's action with the new value.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/menus/Button.h"

namespace game::button_draw {

using namespace game::button;

constexpr int32_t kAllColourBits = -1;
// A selected left-aligned label slides this far (scaled) to the right, a right-aligned one left.
constexpr int32_t kSelectedSlide = 5;
// An option arrow at its limit (without rolling over) is dimmed.
constexpr double kArrowDimmed = 0.6;
constexpr int32_t kResetAlign = -1;
// The rightmost text alignment code.
constexpr int32_t kAlignEnd = 2;
constexpr int32_t kCentred = 1;

// The scales the label is drawn with: squash times scale.
struct Scales {
  Value sx, sy;
};
Scales ScalesOf(tsl::Holder& self) {
  return {self[v_imagexscale] * self[v_scale], self[v_imageyscale] * self[v_scale]};
}

// The label's text in the current language; a button without a label key (the press-start page's)
// draws no text.
Value ButtonDrawLabel(tsl::Holder& self) {
  if (self[v_text] == ""_s) return ""_s;
  return f_ds_map_find_value(global[v_string_map], self[v_text]);
}

// A text in the button's current colours.
void DrawText(tsl::Holder& self, const Value& p_x, const Value& p_y, const Value& p_text) {
  const Scales scales = ScalesOf(self);
  draw_text_outline(p_x, p_y, p_text, scales.sx, scales.sy, self[v_color], self[v_outline_color]);
}

// The confirm sound, restarted.
void SoundConfirm() {
  f_audio_stop_sound(snd_button_confirm);
  play_sound(snd_button_confirm, 0);
}

// The selection arrows beside the label anchored at (x, y), sliding outwards as the selection
// eases in; a left-aligned label has only the right one, a right-aligned one only the left one.
void DrawSelectionArrows(tsl::Holder& self, const Value& p_x, const Value& p_y) {
  if (!self[v_selected]) return;
  const Value scale = self[v_scale];
  const Value w = self[v_text_width];
  const Value h = self[v_text_height];
  const Value offset = self[v_selected_arrow_offset] * scale * self[v_lerp_selected];
  const Value fh = self[v_text_formath] - 1;
  const Value left = p_x - self[v_text_formath] * w / 2;
  const Value middle = p_y - (self[v_text_formatv] - 1) * h / 2;
  const Value arrow = self[v_sprite_selected_arrow];
  if (fh >= 0) f_draw_sprite_ext(arrow, 0, left - offset, middle, -scale, scale, 0, kAllColourBits, 1);
  if (fh <= 0) f_draw_sprite_ext(arrow, 0, left + w + offset, middle, scale, scale, 0, kAllColourBits, 1);
}

void DrawPushButton(tsl::Holder& self) {
  const Value fh = self[v_text_formath] - 1;
  const Value x = self[v_xgui] + self[v_text_formath] * self[v_button_width] / 2 -
                  fh * kSelectedSlide * self[v_scale] * self[v_lerp_selected];
  const Value y = self[v_ygui] + self[v_text_formatv] * self[v_button_height] / 2;
  DrawSelectionArrows(self, x, y);
  DrawText(self, x, y, ButtonDrawLabel(self));
}

// One step of an option selector's value: left down (or to the top when rolling), then right up
// (or to the bottom when rolling); a change squashes, sounds and is reported.
void StepOption(tsl::Holder& self, bool p_left, bool p_right) {
  const Value low = self[v_value_limit][0];
  const Value high = self[v_value_limit][1];
  const Value old = self[v_value];
  if (p_left) {
    if (self[v_value] > low)
      self[v_value] -= 1;
    else if (self[v_roll])
      self[v_value] = high;
  }
  if (p_right) {
    if (self[v_value] < high)
      self[v_value] += 1;
    else if (self[v_roll])
      self[v_value] = low;
  }
  if (self[v_value] == old) return;
  self[v_squish]();
  SoundConfirm();
  self[v_action](self[v_value]);
  self[v_value_text] = self[v_get_value_text](self[v_value]);
}

void DrawOptionSelector(tsl::Holder& self) {
  const Scales scales = ScalesOf(self);
  const Value scale = self[v_scale];
  const Value fh = self[v_text_formath] - 1;
  const Value x = self[v_xgui] + self[v_button_width] / 2 * self[v_text_formath];
  const Value y = self[v_ygui] + self[v_text_height] / 2 * self[v_text_formatv];
  const Value vw = real_string_width(self[v_value_text]) * scales.sx;
  const Value vh = real_string_height(self[v_value_text]) * scales.sy;
  const Value vx = self[v_xgui] + self[v_button_width] / 2 + vw / 2 * fh;
  const Value vy =
      self[v_ygui] + self[v_text_height] + self[v_option_yoff] * scale + vh / 2 * self[v_text_formatv];
  DrawSelectionArrows(self, x, y);
  DrawText(self, x, y, ButtonDrawLabel(self));
  DrawText(self, vx, vy, self[v_value_text]);
  const Value arrow = self[v_sprite_option_arrow];
  const Value aw = f_sprite_get_width(arrow) * scale;
  const Value ah = f_sprite_get_height(arrow) * scale;
  const Value axo = f_sprite_get_xoffset(arrow) * scale;
  const Value ayo = f_sprite_get_yoffset(arrow) * scale;
  const Value lx = self[v_xgui] + axo;
  const Value rx = self[v_xgui] + self[v_button_width] - axo;
  const Value ay = self[v_ygui] + vh + self[v_option_yoff] * scale + ayo;
  const bool rolls = bool(self[v_roll]);
  const double left_alpha = !rolls && self[v_value] <= self[v_value_limit][0] ? kArrowDimmed : 1;
  const double right_alpha = !rolls && self[v_value] >= self[v_value_limit][1] ? kArrowDimmed : 1;
  f_draw_sprite_ext(arrow, 0, lx, ay, scales.sx, scales.sy, 0, kAllColourBits, left_alpha);
  f_draw_sprite_ext(arrow, 0, rx, ay, -scales.sx, scales.sy, 0, kAllColourBits, right_alpha);
  const Value inputs = global[v_menu_inputs];
  const bool enter = bool(inputs[v_enter_pressed]);
  const Value top = ay - ayo;
  const Value right_edge = self[v_xgui] + self[v_button_width];
  const bool left = (enter && bool(mouse_gui(self[v_xgui], top, self[v_xgui] + aw, top + ah))) ||
                    bool(inputs[v_left_menu_pressed]);
  const bool right = (enter && bool(mouse_gui(right_edge, top, right_edge - aw, top + ah))) ||
                     bool(inputs[v_right_menu_pressed]);
  if (self[v_selected] && (left || right)) StepOption(self, left, right);
}

// The slider's held left or right: one step at once, then after the start delay a double step on
// every repeat.
void HoldSlider(tsl::Holder& self, const Value& p_low, const Value& p_high) {
  const Value inputs = global[v_menu_inputs];
  const Value held = inputs[v_right_menu] - inputs[v_left_menu];
  if (!self[v_selected] || held == 0) {
    self[v_delay_increment] = 0;
    self[v_delay_start_increment] = 0;
    return;
  }
  const Value start_before = self[v_delay_start_increment];
  self[v_delay_start_increment] += 1;
  if (!(start_before == 0 || self[v_delay_start_increment] >= self[v_timer_start_increment])) return;
  const Value repeat_before = self[v_delay_increment];
  self[v_delay_increment] += 1;
  if (!(repeat_before == 0 || self[v_delay_increment] >= self[v_timer_increment])) return;
  const int32_t speed = self[v_delay_start_increment] >= self[v_timer_start_increment] ? 2 : 1;
  const Value next = f_clamp(self[v_value] + self[v_slider_vel] * held * speed, p_low, p_high);
  if (next != self[v_value]) {
    SoundConfirm();
    self[v_value] = next;
    self[v_action](self[v_value]);
  }
  self[v_delay_increment] = self[v_delay_increment] >= self[v_timer_increment] ? 0 : 1;
}

void DrawSlider(tsl::Holder& self) {
  const Value scale = self[v_scale];
  const Value fv = self[v_text_formatv] - 1;
  const Value low = self[v_value_limit][0];
  const Value high = self[v_value_limit][1];
  const Value length = self[v_slider_length];
  const Value x = self[v_xgui] + self[v_button_width] / 2 * self[v_text_formath];
  const Value y = self[v_ygui] + self[v_text_height] / 2 * self[v_text_formatv];
  const Value bgw = f_sprite_get_width(self[v_sprite_slider_bg]) * scale;
  const Value bgh = f_sprite_get_height(self[v_sprite_slider_bg]) * scale;
  const Value ew = f_sprite_get_width(self[v_sprite_slider_bg_edge]) * scale;
  const Value span = bgw * length;
  const int32_t direction = self[v_text_formath] == kAlignEnd ? -1 : 1;
  const Value tx = self[v_xgui] + (self[v_button_width] - span) / 2 * self[v_text_formath];
  const Value ty = self[v_ygui] + self[v_text_height] + self[v_slider_yoff] * scale;
  const Value x1 = tx;
  const Value x2 = x1 + ew;
  const Value x3 = x2 + length * scale - ew;
  Value vx = tx + span + self[v_slider_xoff] * scale * direction;
  if (direction == -1) vx -= span;
  if (self[v_text_formath] == kCentred) vx += self[v_value_text_width] * scale / 2;
  const Value vy = ty + bgh / 2 + self[v_value_text_height] * scale / 2 * fv;
  DrawSelectionArrows(self, x, y);
  f_draw_sprite_ext(self[v_sprite_slider_bg_edge], 0, x1, ty, scale, scale, 0, kAllColourBits, 1);
  f_draw_sprite_ext(self[v_sprite_slider_bg], 0, x2, ty, (length * scale - 2 * ew) / (bgw / scale), scale, 0,
                    kAllColourBits, 1);
  f_draw_sprite_ext(self[v_sprite_slider_bg_edge], 0, x3, ty, -scale, scale, 0, kAllColourBits, 1);
  const Value fill = (self[v_value] - low) / (high - low) * length;
  if (fill >= ew / scale) {
    f_draw_sprite_ext(self[v_sprite_slider_bg_white_edge], 0, x1, ty, scale, scale, 0, kAllColourBits, 1);
    f_draw_sprite_ext(self[v_sprite_slider_bg_white], 0, x2, ty, scale * (fill - ew / scale) / (bgw / scale),
                      scale, 0, kAllColourBits, 1);
    if (fill > length - ew / scale)
      f_draw_sprite_ext(self[v_sprite_slider_bg_white_edge], 0, x3, ty, -scale, scale, 0, kAllColourBits, 1);
  }
  const Value ball = self[v_sprite_slider_ball];
  const Value bxo = f_sprite_get_xoffset(ball) * scale;
  const Value byo = f_sprite_get_yoffset(ball) * scale;
  const Value bw = f_sprite_get_width(ball) * scale;
  const Value bh = f_sprite_get_height(ball) * scale;
  const Value bx = x1 + scale * fill + bxo - bw / 2;
  const Value by = ty + byo - bh / 4;
  f_draw_sprite_ext(ball, 0, bx, by, scale, scale, 0, kAllColourBits, 1);
  DrawText(self, x, y, ButtonDrawLabel(self));
  DrawText(self, vx, vy, self[v_value_text]);
  if (self[v_destroy]) return;
  const Value inputs = global[v_menu_inputs];
  if (inputs[v_enter_pressed] && mouse_gui(tx, by - byo, tx + length * scale, by - byo + bh) &&
      !self[v_slider_following]) {
    SoundConfirm();
    self[v_slider_following] = true;
  }
  if (self[v_slider_following] && (inputs[v_enter_released] || !global[v_cursor][v_available]))
    self[v_slider_following] = false;
  if (self[v_slider_following]) {
    self[v_value] =
        f_clamp(low + (f_device_mouse_x_to_gui(0) - tx) / (length * scale) * (high - low), low, high);
    self[v_action](self[v_value]);
  }
  HoldSlider(self, low, high);
}

// Draw GUI: nothing while the button is to stay hidden; else the kind's drawing between the menu's
// draw hooks, and the colour and alignment reset after it.
TSL_EVENT_IN(game::button_draw, o_button, Draw, 64) {
  if (self[v_invisible_frames] > 0) {
    self[v_invisible_frames] -= 1;
    return;
  }
  draw_set_align(self[v_text_formath], self[v_text_formatv]);
  self[v_begin_draw]();
  const Value type = self[v_type];
  if (type == kPushButton)
    DrawPushButton(self);
  else if (type == kOptionSelector)
    DrawOptionSelector(self);
  else if (type == kSlider)
    DrawSlider(self);
  f_draw_set_colour(kWhite);
  draw_set_align(kResetAlign, kResetAlign);
  self[v_end_draw]();
}

}  // namespace game::button_draw
