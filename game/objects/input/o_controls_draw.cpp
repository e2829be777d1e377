// o_controls's layout and drawing on the interface: the column of its buttons laid out afresh
// every step (the rows, then the reset and back buttons below an extra gap), the glyph of each
// row's bound input at a fixed distance right of the row, and the panel's title above the column
// once a button has been available.
//
// All sizes scale with global.ui_scale. The glyph keeps its place while the row's caption slides
// in: the entrance offset the menus add to the row is taken back.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/input/Controls_Layout.h"

namespace game::controls::draw {

// The column's first gap, the glyphs' distance from their row, and the extra gap above the reset
// and back buttons (the reset button takes this part of it, the back button the rest).
constexpr int32_t kFirstGap = 10;
constexpr int32_t kGlyphDistance = 240;
constexpr int32_t kExtraGap = 24;
constexpr double kResetGapShare = 2.2;
// The glyph's shift as the row becomes selected, and the title's lift above the column.
constexpr int32_t kSelectedShift = 5;
constexpr int32_t kTitleLift = 4;
constexpr int32_t kEntered = -1;
constexpr int32_t kNotYet = -1;
constexpr int32_t kAlignStart = 0, kAlignMiddle = 1, kAlignEnd = 2;

}  // namespace game::controls::draw

namespace game::controls {

void ResetLayout(tsl::Holder& self) {
  using namespace draw;
  const Value s = global[v_ui_scale];
  self[v_buttons_current_y] = kFirstGap * s;
  self[v_buttons_total_height] = 0;
  self[v_inputs_total_xoffset] = kGlyphDistance * s;
  self[v_inputs_total_yoffset] = kExtraGap * s;
  self[v_buttons_total_height] += self[v_inputs_total_yoffset];
  if (self[v_destroy]) return;
  adapt_buttons(self[v_buttons], tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_controls_Step_1, self),
                self[v_position_rule]);
}

}  // namespace game::controls

namespace game::controls::draw {

// The measuring step: the button at the interface's scale, its height and the gap below it (none
// below the last) added to the column's.
TSL_SCRIPT_IN(game::controls::draw, anon_40_1_40_tsl_Object_o_controls_Step_1, index) {
  self[v_scale] = global[v_ui_scale];
  const Value panel = self[v_creator];
  Value height = self[v_button_height];
  if (index < f_array_length(panel[v_buttons]) - 1) height += self[v_sep] * self[v_scale];
  panel[v_buttons_total_height] += height;
}

// position_rule(): the button's place in the column, anchored by its alignment, below the ones
// placed before it this step; the reset and back buttons share the extra gap above them.
TSL_SCRIPT_IN(game::controls::draw, anon_40_11_40_tsl_Object_o_controls_Create_0) {
  const Value panel = self[v_creator];
  const Value s = global[v_ui_scale];
  Value extra = 0;
  if (self[v_is_reset])
    extra = panel[v_inputs_total_yoffset] / kResetGapShare;
  else if (self[v_is_back])
    extra = panel[v_inputs_total_yoffset];
  panel[v_buttons_current_y] += extra;
  panel[v_inputs_total_yoffset] -= extra;
  const Value x = global[v_ui_width] / 2 * self[v_formath] - (self[v_formath] - 1) * self[v_borderx] * s -
                  self[v_button_width] / 2 * self[v_text_formath];
  const Value y = global[v_ui_height] / 2 * self[v_formatv] - (self[v_formatv] - 1) * self[v_bordery] * s -
                  panel[v_buttons_total_height] / 2 * self[v_text_formatv];
  self[v_xgui] = x;
  self[v_ygui] = y + panel[v_buttons_current_y];
  panel[v_buttons_current_y] = panel[v_buttons_current_y] + self[v_button_height] + self[v_sep] * s;
}

// A row's glyph, once its entrance is over: the bound input's sprite with its right edge at the
// panel's distance right of the row, on the row's middle. An input without a sprite shows its
// name there instead.
TSL_SCRIPT_IN(game::controls::draw, anon_40_5_40_tsl_Object_o_controls_Create_0) {
  if (self[v_delay_start] != kEntered) return;
  const Value k = self[v_scale];
  const Value sx = self[v_image_xscale] * k;
  const Value sy = self[v_image_xscale] * k;
  const Value record = f_variable_struct_get(global[v_menu_inputs][v_current_map], self[v_input_name]);
  if (!f_is_struct(record)) return;
  const Value glyph = record[v_sprite];
  const Value right =
      self[v_xgui] + self[v_creator][v_inputs_total_xoffset] +
      (self[v_offset] + kSelectedShift * self[v_lerp_selected]) * (self[v_text_formath] - 1) * k;
  const Value y = self[v_ygui] + self[v_button_height] / 2;
  if (!f_sprite_exists(glyph)) {
    draw_set_align(kAlignEnd, kAlignMiddle);
    draw_text_outline(right, y, record[v_name], k);
    draw_set_align(self[v_text_formath], self[v_text_formatv]);
    return;
  }
  const Value x = right + (f_sprite_get_xoffset(glyph) - f_sprite_get_width(glyph)) * sx;
  f_draw_sprite_ext(glyph, 0, x, y, sx, sy, 0, kWhite, 1);
}

// Draw GUI: the title, left of the column and above it, placed whenever a button is available.
TSL_EVENT_IN(game::controls::draw, o_controls, Draw, 64) {
  const Value s = global[v_ui_scale];
  const int32_t count = f_instance_number(o_button).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value button = f_instance_find(o_button, i);
    if (!button[v_available]) continue;
    self[v_inputs_title_x] = button[v_borderx] * s;
    self[v_inputs_title_y] = global[v_ui_height] / 2 - self[v_buttons_total_height] / 2 - kTitleLift * s;
    break;
  }
  if (self[v_inputs_title_x] == kNotYet || self[v_inputs_title_y] == kNotYet) return;
  draw_set_align(kAlignStart, kAlignMiddle);
  draw_text_outline(self[v_inputs_title_x], self[v_inputs_title_y],
                    f_ds_map_find_value(global[v_string_map], "inputs_panel"_s));
  draw_set_align(kAlignStart, kAlignStart);
}

}  // namespace game::controls::draw
