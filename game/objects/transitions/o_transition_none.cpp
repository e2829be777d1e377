// o_transition_none: the cut. It draws nothing, changes the room in its first End Step and
// finishes in its second, giving a room change the callback, the resets and the transitioning
// flag of every transition without a visible effect.

#include "game/Game_Names.h"

// when_change_sound: the cut has no opening sound.
TSL_SCRIPT(anon_40_1_40_tsl_Object_o_transition_none_Create_0) {}

TSL_EVENT(o_transition_none, Create, 0) {
  f_event_inherited();
  self[v_when_change_sound] =
      tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_transition_none_Create_0, self);
}

// End Step: full cover while closing, clear while opening.
TSL_EVENT(o_transition_none, Step, 2) {
  self[v_progress] = self[v_transition];
  f_event_inherited();
}
