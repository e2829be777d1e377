// o_transition_circle_end: the iris that ends on the player. It closes more slowly at first and
// leaves a round window open around the player; at full cover the window waits 90 frames, then
// shrinks to nothing, and only then does the room change.

#include "game/Game_Names.h"
#include "game/objects/transitions/Transition_Effect.h"

namespace game::transition_circle_end {

using namespace game::transition;

constexpr Iris kSlowIris{.start = 0.001, .closing_sound = snd_transition_circle_end_close};
constexpr int32_t kHoldOut = 30;
// Frames at full cover before the player's window shrinks, its radius, and how it shrinks.
constexpr int32_t kWindowDelay = 90;
constexpr double kWindowRadius = 60;
constexpr double kWindowShrink = 0.2;
constexpr double kWindowGone = 0.001;
// The window's centre from the player's middle.
constexpr double kWindowXOffset = 2;
constexpr double kWindowYOffset = 20;
constexpr double kFullCover = 0.99;

// The player's window cut into the cover, then its countdown and shrinking at full cover; the
// change is allowed once the window is gone.
void DrawPlayerWindow(tsl::Holder& self, const Value& p_q) {
  // Inside the with, self is the player (the transition is other).
  const Value r = f_lerp(0, kWindowRadius, self[v_player_circle_lerp]);
  tsl::With(par_player, [&] {
    if (r > 0)
      CutDisc(self[v_x] - global[v_cam_x] + self[v_middle_xoffset] - kWindowXOffset,
              self[v_y] - global[v_cam_y] + self[v_middle_yoffset] - kWindowYOffset, r);
  });
  if (p_q >= kFullCover) {
    const Value before = self[v_player_circle_delay];
    self[v_player_circle_delay] -= 1;
    if (before <= 0) self[v_player_circle_lerp] = f_lerp(self[v_player_circle_lerp], 0, kWindowShrink);
  }
  self[v_can_transition] = self[v_player_circle_lerp] <= kWindowGone;
}

// when_change_sound: the opening sound.
TSL_SCRIPT_IN(game::transition_circle_end, anon_40_1_40_tsl_Object_o_transition_circle_end_Create_0) {
  play_sound(snd_transition_circle_open, 0);
}

TSL_EVENT_IN(game::transition_circle_end, o_transition_circle_end, Create, 0) {
  f_event_inherited();
  IrisStart(self, {.start = 0, .change = 0, .hold = kHoldOut},
            tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_transition_circle_end_Create_0, self));
  self[v_player_circle_delay] = kWindowDelay;
  self[v_player_circle_lerp] = 1;
  self[v_can_transition] = false;
}

// End Step: the movement and the hold, the parent's change, then the change's gate for the next
// step (the Draw GUI End event sets it again every frame).
TSL_EVENT_IN(game::transition_circle_end, o_transition_circle_end, Step, 2) {
  IrisMove(self, kSlowIris);
  IrisHold(self);
  f_event_inherited();
  IrisAllowChange(self);
}

TSL_EVENT_IN(game::transition_circle_end, o_transition_circle_end, Draw, 75) {
  IrisDrawCover(self);
  DrawPlayerWindow(self, self[v_progress] * self[v_progress]);
  PresentGuiSurface(self);
}

TSL_EVENT_IN(game::transition_circle_end, o_transition_circle_end, CleanUp, 0) {
  FreeGuiSurface(self);
}

}  // namespace game::transition_circle_end
