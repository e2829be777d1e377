// o_input's Draw GUI: the on-screen button guides, with the glyphs of the device family in use
// (global.menu_inputs's input_guide): the menu row in the title room and in an open pause menu
// (less while the hide-interface input is held or the menu closes), the skill tree's row while
// the tree is open, and in the title room, past its first page, the hint on how to change
// between keyboard and pad.

#include "game/Game_Names.h"

namespace game::input_draw {

constexpr int32_t kAlignStart = 0, kAlignEnd = 2;
constexpr int32_t kKeyboardAndMouse = 0, kGamepad = 1;
constexpr int32_t kTitleFirstPage = 0;
// The hint's inset from the interface's bottom-right corner.
constexpr int32_t kHintRight = 7, kHintBottom = 2;

// One guide entry: the glyph of p_glyph in the guide set in use, beside the text of p_key.
Value Entry(const Value& p_guide, const tsl::Variable& p_glyph, const Value& p_key) {
  return tsl::NewArray({p_guide[p_glyph], f_ds_map_find_value(global[v_string_map], p_key)});
}

// The menu row, where a menu is on screen: back, enter and select, led by hide-interface outside
// the title room.
void DrawMenuRow(const Value& p_manager, bool p_title) {
  if (!p_title) {
    if (!f_instance_exists(o_pause) || o_pause[v_destroy] || p_manager[v_hide_ui]) return;
  }
  const Value guide = p_manager[v_input_guide];
  const Value row = tsl::NewArray();
  if (!p_title) f_array_push(row, Entry(guide, v_hide_ui, "controls_guide_hide_ui"_s));
  f_array_push(row, Entry(guide, v_back, "controls_guide_back"_s));
  f_array_push(row, Entry(guide, v_enter, "controls_guide_enter"_s));
  f_array_push(row, Entry(guide, v_pad, "controls_guide_select"_s));
  draw_guide(row);
}

// The skill tree's row: zoom, move and upgrade.
void DrawSkillTreeRow(const Value& p_manager) {
  const Value guide = p_manager[v_input_guide];
  draw_guide(
      tsl::NewArray({Entry(guide, v_zoom, "controls_st_zoom"_s), Entry(guide, v_move, "controls_st_move"_s),
                     Entry(guide, v_upgrade, "controls_st_upgrade"_s)}));
}

// The title's hint, past its first page (or paused outside the game): how to switch to the pad
// while the keyboard is in use and a pad is connected, how to switch back while a pad is in use.
void DrawDeviceHint(const Value& p_manager) {
  draw_set_align(kAlignEnd, kAlignEnd);
  const bool show = (f_instance_exists(o_menu) && o_menu[v_current_page] != kTitleFirstPage) ||
                    (!global[v_in_game] && global[v_pause]);
  const Value s = global[v_ui_scale];
  const Value x = global[v_ui_width] - kHintRight * s;
  const Value y = global[v_ui_height] - kHintBottom * s;
  if (show) {
    const Value state = p_manager[v_state];
    Value key = undefined;
    if (state == kKeyboardAndMouse && !f_ds_list_empty(p_manager[v_gamepad_devices]))
      key = "controls_switch_gamepad"_s;
    else if (state == kGamepad)
      key = "controls_switch_keyboard"_s;
    if (!key.IsUndefined())
      draw_text_outline(x, y, f_ds_map_find_value(global[v_string_map], key), s / 2, s / 2);
  }
  draw_set_align(kAlignStart, kAlignStart);
}

// Draw GUI: nothing during the invisible frames; the rows unless the debug switch hides them; the
// title room's hint (never on the Steam Deck).
TSL_EVENT_IN(game::input_draw, o_input, Draw, 64) {
  if (self[v_invisible_frames] > 0) {
    self[v_invisible_frames] -= 1;
    return;
  }
  const Value manager = global[v_menu_inputs];
  const bool title = global[v_room] == rm_title;
  if (!global[v_dbg_hide_glyph_ui]) {
    DrawMenuRow(manager, title);
    if (global[v_skill_tree_ui]) DrawSkillTreeRow(manager);
  }
  if (!global[v_is_steam_deck] && title) DrawDeviceHint(manager);
}

}  // namespace game::input_draw
