// o_transition_fade: darkens the whole GUI layer to a flat colour at a constant rate, changes the
// room at full cover and lightens it again at the same rate. No sounds.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/transitions/Transition_Effect.h"

namespace game::transition_fade {

using namespace game::transition;

// Change of the cover per step: 40 steps each way.
constexpr double kFadeSpeed = 0.025;

// when_change_sound: the fade has no opening sound.
TSL_SCRIPT_IN(game::transition_fade, anon_40_1_40_tsl_Object_o_transition_fade_Create_0) {}

TSL_EVENT_IN(game::transition_fade, o_transition_fade, Create, 0) {
  f_event_inherited();
  self[v_fade_vel] = kFadeSpeed;
  self[v_fade_color] = kBlack;
  self[v_when_change_sound] =
      tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_transition_fade_Create_0, self);
}

// End Step: the cover rises while closing (transition 1) and falls while opening (transition 0).
TSL_EVENT_IN(game::transition_fade, o_transition_fade, Step, 2) {
  const Value direction = (self[v_transition] - 0.5) / 0.5;
  self[v_progress] += self[v_fade_vel] * direction;
  f_event_inherited();
}

TSL_EVENT_IN(game::transition_fade, o_transition_fade, Draw, 75) {
  f_draw_set_alpha(self[v_progress]);
  f_draw_set_colour(self[v_fade_color]);
  f_draw_rectangle(0, 0, global[v_ui_width], global[v_ui_height], false);
  f_draw_set_colour(kWhite);
  f_draw_set_alpha(1);
}

}  // namespace game::transition_fade
