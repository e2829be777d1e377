// o_transition_circle: the plain iris. A black disc grows from the centre of the GUI layer with
// an accelerating ease, the room changes as soon as the screen is covered, the screen stays black
// for a moment in the new room, then a hole opens from the centre. The iris helpers here serve
// o_transition_circle_end too.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/transitions/Transition_Effect.h"

namespace game::transition::circle {

constexpr Iris kPlainIris{.start = 0.01, .closing_sound = snd_transition_circle_close};
// Share of the covered distance that speeds the ease up.
constexpr double kIrisSpeedUp = 0.3;
// Where the cover snaps to its end.
constexpr double kSnapClear = 0.01;
constexpr double kSnapCovered = 0.99;
// Steps the screen stays black in the new room.
constexpr int32_t kHoldOut = 30;

}  // namespace game::transition::circle

namespace game::transition {

void IrisStart(tsl::Holder& self, const IrisTimers& p_timers, const Value& p_opening_sound) {
  self[v_timer_start] = p_timers.start;
  self[v_timer_transition] = p_timers.change;
  self[v_delay_out] = 0;
  self[v_timer_out] = p_timers.hold;
  self[v_surf] = -1;
  self[v_when_change_sound] = p_opening_sound;
}

void IrisMove(tsl::Holder& self, const Iris& p_iris) {
  using namespace circle;
  const bool moving = (self[v_transition] && CountReached(self, v_delay_start, v_timer_start)) ||
                      (!self[v_transition] && CountReached(self, v_delay_transition, v_timer_transition));
  if (!moving) return;
  if (self[v_delay_start] >= self[v_timer_start] && self[v_do_play_sound_in]) {
    play_sound(p_iris.closing_sound, 0);
    self[v_do_play_sound_in] = false;
  }
  const Value p = self[v_progress];
  if (self[v_transition]) {
    self[v_progress] = f_lerp(p, 1, p_iris.start + kIrisSpeedUp * p);
  } else {
    self[v_progress] = f_lerp(p, 0, p_iris.start + kIrisSpeedUp * (1 - p));
  }
  if (!self[v_transition] && self[v_progress] <= kSnapClear) self[v_progress] = 0;
  if (self[v_transition] && self[v_progress] >= kSnapCovered) self[v_progress] = 1;
}

void IrisAllowChange(tsl::Holder& self) {
  self[v_can_transition] = false;
  if (self[v_transition] && self[v_progress] >= 1 &&
      CountReached(self, v_delay_transition, v_timer_transition))
    self[v_can_transition] = true;
}

void IrisHold(tsl::Holder& self) {
  if ((self[v_can_transition] || !self[v_transition]) &&
      (global[v_is_simulating] || self[v_delay_out] < self[v_timer_out])) {
    if (!global[v_is_simulating]) self[v_delay_out] += 1;
    self[v_progress] = 1;
  }
}

void IrisDrawCover(tsl::Holder& self) {
  const Value q = self[v_progress] * self[v_progress];
  KeepGuiSurface(self);
  const Value cx = self[v_surfw] / 2;
  const Value cy = self[v_surfh] / 2;
  const Value radius = f_max(global[v_ui_width], global[v_ui_height]) / 2 * f_sqrt(2);
  f_surface_set_target(self[v_surf]);
  if (!self[v_transition]) {
    f_draw_clear_alpha(kBlack, 1);
    const Value r = f_lerp(0, radius, 1 - q);
    if (r > 0) CutDisc(cx, cy, r);
  } else {
    f_draw_clear_alpha(kBlack, 0);
    const Value r = f_lerp(0, radius, q);
    if (r > 0) {
      f_draw_set_colour(kBlack);
      f_draw_circle(cx, cy, r, false);
      f_draw_set_colour(-1);
    }
  }
}

void PresentGuiSurface(tsl::Holder& self) {
  f_surface_reset_target();
  f_draw_surface_ext(self[v_surf], 0, 0, global[v_ui_scale], global[v_ui_scale], 0, -1, 1);
}

}  // namespace game::transition

namespace game::transition::circle {

// when_change_sound: the opening sound.
TSL_SCRIPT_IN(game::transition::circle, anon_40_1_40_tsl_Object_o_transition_circle_Create_0) {
  play_sound(snd_transition_circle_open, 0);
}

TSL_EVENT_IN(game::transition::circle, o_transition_circle, Create, 0) {
  f_event_inherited();
  IrisStart(self, {.start = 0, .change = 0, .hold = kHoldOut},
            tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_transition_circle_Create_0, self));
}

TSL_EVENT_IN(game::transition::circle, o_transition_circle, Step, 2) {
  IrisMove(self, kPlainIris);
  IrisAllowChange(self);
  IrisHold(self);
  f_event_inherited();
}

TSL_EVENT_IN(game::transition::circle, o_transition_circle, Draw, 75) {
  IrisDrawCover(self);
  PresentGuiSurface(self);
}

TSL_EVENT_IN(game::transition::circle, o_transition_circle, CleanUp, 0) {
  FreeGuiSurface(self);
}

}  // namespace game::transition::circle
