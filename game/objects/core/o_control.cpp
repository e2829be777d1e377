// o_control: the game's controller, one persistent instance from the first room to the end of
// the run.
//
// Create runs the game's start-up. What it does before and after the steps here (the module
// loaders, the run-state reset, the reset hooks, the first room changes) arrives with the
// scripts it calls; the steps here touch only the controller's own state and the globals it
// owns.

#include "game/tsl/Tsl.h"

namespace {

tsl::Variable v_depth{"depth"};
tsl::Variable v_game_initialized{"game_initialized"};
tsl::Variable v_delay_screenshot{"delay_screenshot"};
tsl::Variable v_browser_view_first_update{"browser_view_first_update"};
tsl::Variable v_delay_browser_view_first_update{"delay_browser_view_first_update"};

}  // namespace

void tsl_Object_o_control_Create_0(script::VVObjectBase* self, script::VVObjectBase* other) {
  tsl::Scope scope("tsl_Object_o_control_Create_0", 1);
  tsl::Self me(self);
  me[v_depth] = -15000;
  scope.Line(2);
  // The Post-Draw event draws nothing until the game has run for a moment.
  tsl::Global()[v_game_initialized] = false;
  scope.Line(3);
  me[v_delay_screenshot] = 0;
  me[v_browser_view_first_update] = false;
  me[v_delay_browser_view_first_update] = 180;
}
