// o_debug: the developers' shortcuts on the GUI layer, in the rooms the game data gives one. It
// turns the engine's debug overlay off shortly after it is made and toggles it with F1; it shows
// the system cursor only over the overlay or while the debug switch asks for it (the game draws
// its own otherwise); F2 sends the travel screen to the debug biome and depth, F3 fills the
// player's collectable counters with random amounts. It draws nothing.

#include "game/Game_Names.h"

namespace game::debug {

constexpr int32_t kDepth = -15300;
// Frames after creation at which the overlay is switched off.
constexpr int32_t kOverlayOffAfter = 10;
constexpr int32_t kUnitsFrames = 1;
// The window's cursors: the default arrow, or none.
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorNone = -1;
// F3's upper bound (inclusive) of each collectable counter, entries 1 to 6 of the player's list
// (entry 0 is left alone).
constexpr double kCollectableBounds[] = {100000000000.0, 5000, 20000, 80000, 300000, 10};

// The overlay off, once, after the first frames.
TSL_SCRIPT_IN(game::debug, anon_40_1_40_tsl_Object_o_debug_Create_0) {
  f_show_debug_overlay(false, true);
}

TSL_EVENT_IN(game::debug, o_debug, Create, 0) {
  load_base_font();
  self[v_depth] = kDepth;
  f_call_later(kOverlayOffAfter, kUnitsFrames,
               tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_debug_Create_0, self));
}

// Draw GUI End: F1 toggles the overlay, the system cursor shows only over it (or by the debug
// switch), F2 sets the travel screen out, F3 fills the collectable counters.
TSL_EVENT_IN(game::debug, o_debug, Draw, 75) {
  if (f_keyboard_check_pressed(vk_f1)) f_show_debug_overlay(!f_is_debug_overlay_open(), true);
  const bool arrow = f_is_mouse_over_debug_overlay() || global[v_dbg_hide_cursor];
  f_window_set_cursor(arrow ? kCursorArrow : kCursorNone);
  if (f_keyboard_check_pressed(vk_f2)) {
    tsl::With(o_submarine_travel, [&] {
      global[v_ocean_biome] = global[v_dbg_biome_index];
      global[v_ocean_depth] = global[v_dbg_biome_depth];
      self[v_confirm_button][v_action]();
    });
  }
  if (f_keyboard_check_pressed(vk_f3)) {
    tsl::With(par_player, [&] {
      const Value collectables = self[v_collectables];
      int32_t entry = 1;
      for (const double bound : kCollectableBounds) {
        f_variable_global_set(collectables[entry][v_name], f_irandom(bound));
        ++entry;
      }
    });
  }
}

}  // namespace game::debug
