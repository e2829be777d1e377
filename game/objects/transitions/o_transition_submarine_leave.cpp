// o_transition_submarine_leave: the effect that closes a dive. A black disc grows from the
// screen's centre and the room changes at full cover; on the island the screen stays black while
// the interactables and the player fade in as ramp-coloured figures and the hub submarine drives
// back into view; once it has come 30% of its way home and four more steps have passed, a hole
// opens from the centre until the island is fully visible.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/transitions/Transition_Effect.h"

namespace game::transition_submarine_leave {

using namespace game::transition;

constexpr int32_t kRevealWait = 4;
// How fast the figures fade in, and how far the submarine must have come before the reveal.
constexpr double kFigureFade = 0.2;
constexpr double kEntryBeforeReveal = 0.3;

// The island's interactables and players as figures at the fade k.
void DrawFigures(const Value& p_fade) {
  tsl::With(par_interactable, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    UseFigureRamp();
    self[v_x] -= global[v_cam_x];
    self[v_y] -= global[v_cam_y];
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y],
                      self[v_imagexscale] * f_sign(self[v_image_xscale]), self[v_imageyscale],
                      self[v_image_angle], self[v_image_blend], self[v_image_alpha] * p_fade);
    self[v_x] += global[v_cam_x];
    self[v_y] += global[v_cam_y];
    f_shader_reset();
  });
  tsl::With(par_player, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    UseFigureRamp();
    self[v_x] -= global[v_cam_x];
    self[v_y] -= global[v_cam_y];
    self[v_self_draw](p_fade);
    self[v_x] += global[v_cam_x];
    self[v_y] += global[v_cam_y];
    f_shader_reset();
  });
}

// The hub submarine: drawn while it enters, sent on its way home on the first reveal frame, and
// the reveal let go once it has come far enough (or when the island has no such submarine).
// Inside the visit self is the submarine and the effect is other.
void DrawEnteringSubmarine(tsl::Holder& p_effect) {
  if (!f_instance_exists(o_submarine_travel)) p_effect[v_is_animating] = false;
  tsl::With(o_submarine_travel, [&] {
    tsl::Holder& sub = tsl::Context::Innermost()->Self();
    tsl::Holder& effect = tsl::Context::Innermost()->Other();
    if (sub[v_state] == "enter"_s) {
      DrawSubmarineFigure(sub);
    } else if (effect[v_is_animating]) {
      sub[v_state] = "enter"_s;
      sub[v_x] -= global[v_ui_width] - sub[v_sprite_width];
      sub[v_xtravel_start] = sub[v_x];
    }
    if (sub[v_enter_progress] >= kEntryBeforeReveal) effect[v_is_animating] = false;
  });
}

// when_change_sound: the reveal sound.
TSL_SCRIPT_IN(game::transition_submarine_leave,
              anon_40_1_40_tsl_Object_o_transition_submarine_leave_Create_0) {
  play_sound(snd_transition_circle_open, 0);
}

TSL_EVENT_IN(game::transition_submarine_leave, o_transition_submarine_leave, Create, 0) {
  f_event_inherited();
  self[v_is_animating] = true;
  self[v_lerp_others] = 0;
  IrisStart(self, {.start = 0, .change = 0, .hold = kRevealWait},
            tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_transition_submarine_leave_Create_0, self));
}

TSL_EVENT_IN(game::transition_submarine_leave, o_transition_submarine_leave, Step, 2) {
  SubmarineStep(self, {.cover_sound = snd_transition_circle_close,
                       .sound_at_half = false,
                       .holding = bool(self[v_is_animating])});
  f_event_inherited();
}

// Draw GUI End: the cover as a disc while closing; on the island black with the figures and the
// entering submarine, and the hole from the centre once the reveal runs.
TSL_EVENT_IN(game::transition_submarine_leave, o_transition_submarine_leave, Draw, 75) {
  if (self[v_transition]) {
    IrisDrawCover(self);
    PresentGuiSurface(self);
    return;
  }
  const Value p = self[v_progress] * self[v_progress];
  KeepGuiSurface(self);
  const Value radius = f_max(global[v_ui_width], global[v_ui_height]) / 2 * f_sqrt(2);
  f_surface_set_target(self[v_surf]);
  f_draw_clear_alpha(kBlack, 1);
  const Value d = f_lerp(0, radius, 1 - p);
  if (d > 0) CutDisc(self[v_surfw] / 2, self[v_surfh] / 2, d);
  f_gpu_set_colorwriteenable(true, true, true, false);
  const Value fade = self[v_lerp_others];
  DrawFigures(fade);
  self[v_lerp_others] = f_lerp(self[v_lerp_others], 1, kFigureFade);
  DrawEnteringSubmarine(self);
  DrawStorageCrates();
  f_gpu_set_colorwriteenable(true, true, true, true);
  PresentGuiSurface(self);
}

TSL_EVENT_IN(game::transition_submarine_leave, o_transition_submarine_leave, CleanUp, 0) {
  FreeGuiSurface(self);
}

}  // namespace game::transition_submarine_leave
