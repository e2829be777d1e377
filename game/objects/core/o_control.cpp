// o_control: the game's controller, one persistent instance from the first room to the end of
// the run.
//
// Create runs the game's start-up. What it does before and after the steps here (the module
// loaders, the run-state reset, the reset hooks, the first room changes) arrives with the
// scripts it calls; the steps here touch only the controller's own state and the globals it
// owns.

#include "game/Game_Names.h"

void tsl_Object_o_control_Create_0(script::VVObjectBase* p_self, script::VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_control_Create_0);
  self[v_depth] = -15000;
  TSL_LINE(2);
  // The Post-Draw event draws nothing until the game has run for a moment.
  global[v_game_initialized] = false;
  TSL_LINE(3);
  self[v_delay_screenshot] = 0;
  self[v_browser_view_first_update] = false;
  self[v_delay_browser_view_first_update] = 180;
}
