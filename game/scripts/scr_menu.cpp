// scr_menu: what every menu shares: the alignment defaults that new buttons copy (each menu sets
// them before it builds its buttons), the cursor menu_pos that keys and pads move through a
// menu's buttons, the title background's offset (-1 until the first title screen sets it), and
// the page histories of the title screen and the pause menu. A page history {pages, last_xpos,
// last_ypos} lists the pages opened, oldest first (the last is shown), and the cursor's place
// when each was left, so that going back restores both.

#include "game/Game_Names.h"

namespace {

constexpr int64_t kCentred = 1;
constexpr double kNoTitleYet = -1;
// The menus' input mode of keyboard and mouse (1 is a gamepad).
constexpr int32_t kKeyboardAndMouse = 0;

// A fresh page history at a menu's first page.
Value NewPageHistory() {
  return tsl::NewStruct({{v_pages, tsl::NewArray({f_int64(0)})}, {v_last_xpos, tsl::NewArray()}, {v_last_ypos, tsl::NewArray()}});
}

}  // namespace

// set_menu_pages(): both menus start afresh with new histories; menus holding the old ones keep them.
TSL_SCRIPT(set_menu_pages) {
  global[v_main_menu] = NewPageHistory();
  global[v_pause_menu] = NewPageHistory();
}

// mouse_gui(x1, y1, x2, y2, force = false): whether the pointer of device 0 lies strictly inside
// the rectangle of the two corners (in either order), in GUI pixels; unless forced, false while
// the menus are not driven by keyboard and mouse or the GUI cursor is not available.
TSL_SCRIPT(mouse_gui, x1, y1, x2, y2, force) {
  if (!bool(force)) {
    const Value input = global[v_menu_inputs];
    if (!f_instance_exists(input) || tsl::GetAt(input, v_state) != kKeyboardAndMouse) return false;
    if (!f_instance_exists(global[v_cursor]) || !bool(tsl::GetAt(global[v_cursor], v_available))) return false;
  }
  const Value x = f_device_mouse_x_to_gui(0);
  const Value y = f_device_mouse_y_to_gui(0);
  return x > f_min(x1, x2) && x < f_max(x1, x2) && y > f_min(y1, y2) && y < f_max(y1, y2);
}

// The asset's top level: the defaults centred both ways, no title background yet, the histories
// and the cursor.
TSL_GLOBAL_SCRIPT(scr_menu) {
  global[v_menu_formath] = f_int64(kCentred);
  global[v_menu_formatv] = f_int64(kCentred);
  global[v_menu_text_formath] = f_int64(kCentred);
  global[v_menu_text_formatv] = f_int64(kCentred);
  global[v_parallax_menu_offset_position] = kNoTitleYet;
  set_menu_pages();
  global[v_menu_pos] = tsl::NewStruct({{v_xpos, 0}, {v_ypos, 0}, {v_xsize, 0}, {v_ysize, 0}});
}
