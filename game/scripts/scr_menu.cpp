// scr_menu: what every menu shares: the alignment defaults that new buttons copy (each menu sets
// them before it builds its buttons), the cursor menu_pos that keys and pads move through a
// menu's buttons, the title background's offset (-1 until the first title screen sets it), and
// the page histories of the title screen and the pause menu. A page history {pages, last_xpos,
// last_ypos} lists the pages opened, oldest first (the last is shown), and the cursor's place
// when each was left, so that going back restores both.
//
// The module's functions build buttons (create_button, adapt_buttons), test the pointer against
// a rectangle of the interface (mouse_gui) and draw the control guide bar (draw_guide): a stack of
// input glyphs, each beside what it does, in a corner of the screen.

#include "game/Game_Names.h"
#include "game/objects/menus/Menu.h"

namespace game::menu_scripts {

constexpr int64_t kCentred = 1;
constexpr double kNoTitleYet = -1;
// The guide bar: its margin to the screen's edges, the gap between a glyph and its text and
// between two rows (all scaled), and its default corner and opacity.
constexpr int32_t kGuideMargin = 10;
constexpr int32_t kGuideTextGap = 3;
constexpr int32_t kGuideRowGap = 2;
constexpr int32_t kGuideBottomRight = 2;
constexpr double kGuideAlpha = 0.8;
constexpr int32_t kAllColourBits = -1;
// Text alignment codes.
constexpr int32_t kAlignStart = 0;
constexpr int32_t kAlignCentre = 1;
constexpr int32_t kKeyboardAndMouse = 0;
constexpr int32_t kNoArray = -1;

}  // namespace game::menu_scripts

Value game::menu::NewPageHistory() {
  return tsl::NewStruct({{v_pages, tsl::NewArray({f_int64(0)})},
                         {v_last_xpos, tsl::NewArray()},
                         {v_last_ypos, tsl::NewArray()}});
}

namespace game::menu_scripts {

// set_menu_pages(): both menus start afresh with new histories; menus holding the old ones keep them.
TSL_SCRIPT_IN(game::menu_scripts, set_menu_pages) {
  global[v_main_menu] = game::menu::NewPageHistory();
  global[v_pause_menu] = game::menu::NewPageHistory();
}

// mouse_gui(x1, y1, x2, y2, force = false): whether the pointer of device 0 lies strictly inside
// the rectangle of the two corners (in either order), in GUI pixels; unless forced, false while
// the menus are not driven by keyboard and mouse or the GUI cursor is not available.
TSL_SCRIPT_IN(game::menu_scripts, mouse_gui, x1, y1, x2, y2, force) {
  if (!bool(force)) {
    const Value input = global[v_menu_inputs];
    if (!f_instance_exists(input) || input[v_state] != kKeyboardAndMouse) return false;
    if (!f_instance_exists(global[v_cursor]) || !bool(global[v_cursor][v_available])) return false;
  }
  const Value x = f_device_mouse_x_to_gui(0);
  const Value y = f_device_mouse_y_to_gui(0);
  return x > f_min(x1, x2) && x < f_max(x1, x2) && y > f_min(y1, y2) && y < f_max(y1, y2);
}

// create_button(buttons = -1, set_up = nothing): a new button made by the caller; the set-up runs
// with the button as self, the button measures itself and, given an array, joins its end.
// Returns the button.
TSL_SCRIPT_IN(game::menu_scripts, create_button, buttons, set_up) {
  if (buttons.IsUndefined()) buttons = kNoArray;
  const Value button = f_instance_create_depth(0, 0, 0, o_button, tsl::NewStruct({{v_creator, self[v_id]}}));
  if (!set_up.IsUndefined()) f_method(button, set_up)();
  button[v_get_dimensions]();
  if (buttons != kNoArray) {
    button[v_order_index] = f_array_length(buttons);
    f_array_push(buttons, button);
  }
  return button;
}

// adapt_buttons(buttons, per_index = nothing, positioning = -1): the per-index set-up runs on
// every button with its index, then each button takes the positioning as its adjust_position.
TSL_SCRIPT_IN(game::menu_scripts, adapt_buttons, buttons, per_index, positioning) {
  if (positioning.IsUndefined()) positioning = kNoArray;
  const int32_t count = f_array_length(buttons).Int();
  if (!per_index.IsUndefined())
    for (int32_t i = 0; i < count; ++i) f_method(buttons[i], per_index)(i);
  if (positioning == kNoArray) return;
  for (int32_t i = 0; i < count; ++i) buttons[i][v_adjust_position] = f_method(buttons[i], positioning);
}

// draw_guide(rows, halign = 2, valign = 2, alpha = 0.8): rows of [glyph sprite, text] stacked from
// a corner, edge or the middle of the interface, the first row nearest the anchor's edge; each
// glyph centred in its row with its text beside it, on the screen's side.
TSL_SCRIPT_IN(game::menu_scripts, draw_guide, rows, halign, valign, alpha) {
  if (halign.IsUndefined()) halign = kGuideBottomRight;
  if (valign.IsUndefined()) valign = kGuideBottomRight;
  if (alpha.IsUndefined()) alpha = kGuideAlpha;
  const Value s = global[v_ui_scale];
  const Value dh = halign - 1;
  const Value dv = valign - 1;
  const Value x = global[v_ui_width] / 2 + (global[v_ui_width] / 2 - kGuideMargin * s) * dh;
  Value y = global[v_ui_height] / 2 + (global[v_ui_height] / 2 - kGuideMargin * s) * dv;
  // Anchored at the top, the rows grow downwards: the list is walked from its end.
  const Value list = valign == 0 ? f_array_reverse(rows) : rows;
  const int32_t count = f_array_length(list).Int();
  for (int32_t i = 0; i < count; ++i) {
    const Value glyph = list[i][0];
    const Value text = list[i][1];
    const Value gw = f_sprite_get_width(glyph) * s;
    const Value gh = f_sprite_get_height(glyph) * s;
    const Value xoffset = f_sprite_get_xoffset(glyph);
    const Value yoffset = f_sprite_get_yoffset(glyph);
    const Value tw = real_string_width(text) * s;
    const Value th = real_string_height(text) * s;
    const Value row = f_max(gh, th);
    const Value gx = x - gw / 2 * dh;
    const Value tx = gx - (gw / 2 + kGuideTextGap * s + tw / 2) * dh;
    const Value cy = y - row / 2 * dv;
    draw_set_align(kAlignCentre, kAlignCentre);
    f_sprite_set_offset(glyph, gw / (2 * s), gh / (2 * s));
    f_draw_sprite_ext(glyph, 0, gx, cy, s, s, 0, kAllColourBits, alpha);
    f_sprite_set_offset(glyph, xoffset, yoffset);
    draw_text_outline(tx, cy - s, text, s, undefined, undefined, undefined, alpha, 0);
    draw_set_align(kAlignStart, kAlignStart);
    y = cy - (row / 2 + kGuideRowGap * s) * dv;
  }
}

// The asset's top level: the defaults centred both ways, no title background yet, the histories,
// the cursor, and the module's functions as global methods.
TSL_GLOBAL_SCRIPT_IN(game::menu_scripts, scr_menu) {
  global[v_menu_formath] = f_int64(kCentred);
  global[v_menu_formatv] = f_int64(kCentred);
  global[v_menu_text_formath] = f_int64(kCentred);
  global[v_menu_text_formatv] = f_int64(kCentred);
  global[v_parallax_menu_offset_position] = kNoTitleYet;
  global[v_set_menu_pages] = tsl::Method(tsl_Script_set_menu_pages, nullptr);
  set_menu_pages();
  global[v_menu_pos] = tsl::NewStruct({{v_xpos, 0}, {v_ypos, 0}, {v_xsize, 0}, {v_ysize, 0}});
  global[v_mouse_gui] = tsl::Method(tsl_Script_mouse_gui, nullptr);
  global[v_create_button] = tsl::Method(tsl_Script_create_button, nullptr);
  global[v_adapt_buttons] = tsl::Method(tsl_Script_adapt_buttons, nullptr);
  global[v_draw_guide] = tsl::Method(tsl_Script_draw_guide, nullptr);
}

}  // namespace game::menu_scripts
