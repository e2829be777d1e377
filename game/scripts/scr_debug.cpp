// scr_debug: the development switches, all off in normal play.

#include "game/Game_Names.h"

using script::RValue;
using script::VVObjectBase;

// The asset's top level: the cheats struct and the debug settings.
RValue& tsl_GlobalScript_scr_debug(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                   RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_GlobalScript_scr_debug, 0);
  const tsl::Value cheats = tsl::NewStruct();
  tsl::Holder switches(cheats.Object());
  // The tutorial counts as finished after loading.
  switches[v_ignore_tutorial] = false;
  // The player keeps the spawn point chosen for debugging.
  switches[v_debug_spawn] = false;
  global[v_debug_cheats] = cheats;
  global[v_dbg_hide_glyph_ui] = false;
  global[v_dbg_hide_cursor] = false;
  global[v_dbg_biome_index] = 0;
  global[v_dbg_biome_depth] = 0;
  return tsl::Return(r_result, tsl::Value());
}
