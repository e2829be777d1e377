// scr_debug: the development switches, all off in normal play.

#include "game/Game_Names.h"

// The asset's top level: the cheats struct and the debug settings.
TSL_GLOBAL_SCRIPT(scr_debug) {
  global[v_debug_cheats] = tsl::NewStruct({
      {v_ignore_tutorial, false},  // the tutorial counts as finished after loading
      {v_debug_spawn, false},      // the player keeps the spawn point chosen for debugging
  });
  global[v_dbg_hide_glyph_ui] = false;
  global[v_dbg_hide_cursor] = false;
  global[v_dbg_biome_index] = 0;
  global[v_dbg_biome_depth] = 0;
}
