// o_transition_submarine_travel: the effect that starts a dive. After a pause, black closes in
// as a shrinking hole round the submarine, which stays on the black with its storage crate as
// ramp-coloured figures; the full cover is held before the room changes; in the new room the
// cover waits for the level's simulation and a few steps more, then the hole reopens round the
// new room's submarine. The submarine helpers here serve o_transition_submarine_leave too.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/transitions/Transition_Effect.h"

namespace game::transition::submarine_travel {

// Steps before the cover starts, at full cover before the change, and in the new room.
constexpr int32_t kStartWait = 30;
constexpr int32_t kCoverWait = 30;
constexpr int32_t kRevealWait = 8;
// The ease: closing by 0.3 of the progress plus a little, opening by 0.2 of the cover plus a
// little, snapping near the ends.
constexpr double kCloseShare = 0.3;
constexpr double kCloseStart = 0.001;
constexpr double kOpenShare = 0.2;
constexpr double kOpenStart = 0.01;
constexpr double kSnapCovered = 0.95;
constexpr double kSnapClear = 0.05;
constexpr double kCoverSoundAt = 0.5;
// How far the iris reaches past the screen's corners.
constexpr double kIrisMargin = 64;

// The last submarine a with over par_submarine reaches, or noone.
Value LastSubmarine() {
  Value found = noone;
  tsl::With(par_submarine, [&] { found = tsl::Context::Innermost()->Self()[v_id]; });
  return found;
}

}  // namespace game::transition::submarine_travel

namespace game::transition {

void SubmarineStep(tsl::Holder& self, const SubmarineDrive& p_drive) {
  using namespace submarine_travel;
  const bool passed = self[v_transition] ? CountReached(self, v_delay_start, v_timer_start)
                                         : CountReached(self, v_delay_transition, v_timer_transition);
  if (passed) {
    const bool half = !p_drive.sound_at_half || self[v_progress] >= kCoverSoundAt;
    if (self[v_delay_start] >= self[v_timer_start] && half && self[v_do_play_sound_in]) {
      play_sound(p_drive.cover_sound, 0);
      self[v_do_play_sound_in] = false;
    }
    const Value p = self[v_progress];
    if (self[v_transition]) {
      self[v_progress] = f_lerp(p, 1, kCloseShare * p + kCloseStart);
      if (self[v_progress] >= kSnapCovered) self[v_progress] = 1;
    } else {
      self[v_progress] = f_lerp(p, 0, kOpenShare * (1 - p) + kOpenStart);
      if (self[v_progress] <= kSnapClear) self[v_progress] = 0;
    }
  }
  self[v_can_transition] = false;
  if (self[v_transition] && self[v_progress] >= 1 &&
      CountReached(self, v_delay_transition, v_timer_transition))
    self[v_can_transition] = true;
  if ((self[v_can_transition] || !self[v_transition]) &&
      (p_drive.holding || self[v_delay_out] < self[v_timer_out])) {
    if (!p_drive.holding) self[v_delay_out] += 1;
    self[v_progress] = 1;
  }
}

void UseFigureRamp() {
  f_shader_set(sh_color_ramp);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_color_ramp, "u_color_ramp_intensity"_s), 1);
  f_texture_set_stage(f_shader_get_sampler_index(sh_color_ramp, "u_color_ramp_texture"_s),
                      f_sprite_get_texture(s_color_ramp, 0));
}

void DrawSubmarineFigure(tsl::Holder& sub) {
  const Value gx = sub[v_x] + sub[v_xoffset] - global[v_cam_x];
  const Value gy = sub[v_y] + sub[v_yoffset] - global[v_cam_y];
  sub[v_draw_particles](gx, gy);
  UseFigureRamp();
  f_draw_sprite_ext(sub[v_sprite_index], sub[v_image_index], gx, gy, sub[v_imagexscale] * sub[v_springxscale],
                    sub[v_imageyscale] * sub[v_springyscale], sub[v_image_angle] + sub[v_angle_offset],
                    sub[v_image_blend], sub[v_image_alpha]);
  f_shader_reset();
  f_gpu_set_colorwriteenable(true, true, true, true);
}

void DrawStorageCrates() {
  tsl::With(o_submarine_storage, [] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    if (self[v_state] == "destroy"_s) return;
    f_gpu_set_colorwriteenable(true, true, true, false);
    UseFigureRamp();
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x] - global[v_cam_x],
                      self[v_y] - global[v_cam_y], self[v_imagexscale] * self[v_springxscale],
                      self[v_imageyscale] * self[v_springyscale], self[v_image_angle], self[v_image_blend],
                      self[v_image_alpha]);
    f_shader_reset();
    f_gpu_set_colorwriteenable(true, true, true, true);
  });
}

}  // namespace game::transition

namespace game::transition::submarine_travel {

// when_change_sound: the reveal sound.
TSL_SCRIPT_IN(game::transition::submarine_travel,
              anon_40_1_40_tsl_Object_o_transition_submarine_travel_Create_0) {
  play_sound(snd_transition_submarine_open, 0);
}

TSL_EVENT_IN(game::transition::submarine_travel, o_transition_submarine_travel, Create, 0) {
  f_event_inherited();
  IrisStart(self, {.start = kStartWait, .change = kCoverWait, .hold = kRevealWait},
            tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_transition_submarine_travel_Create_0, self));
}

TSL_EVENT_IN(game::transition::submarine_travel, o_transition_submarine_travel, Step, 2) {
  SubmarineStep(self, {.cover_sound = snd_transition_submarine_close,
                       .sound_at_half = true,
                       .holding = bool(global[v_is_simulating])});
  f_event_inherited();
}

// Draw GUI End: black with the submarines and crates as figures, and the hole round the last
// submarine (round the screen's centre when the room has none).
TSL_EVENT_IN(game::transition::submarine_travel, o_transition_submarine_travel, Draw, 75) {
  const Value p = self[v_progress] * self[v_progress];
  const Value submarine = LastSubmarine();
  KeepGuiSurface(self);
  Value cx = self[v_surfw] / 2;
  Value cy = self[v_surfh] / 2;
  if (submarine != noone) {
    cx = f_lerp(submarine[v_bbox_left], submarine[v_bbox_right], 0.5) - global[v_cam_x];
    cy = f_lerp(submarine[v_bbox_top], submarine[v_bbox_bottom], 0.5) - global[v_cam_y];
  }
  const Value radius = f_max(global[v_ui_width], global[v_ui_height]) / 2 * f_sqrt(2) + kIrisMargin;
  const Value d = f_lerp(0, radius, 1 - p);
  f_surface_set_target(self[v_surf]);
  f_draw_clear_alpha(kBlack, 1);
  tsl::With(par_submarine, [] {
    f_gpu_set_colorwriteenable(true, true, true, false);
    DrawSubmarineFigure(tsl::Context::Innermost()->Self());
  });
  DrawStorageCrates();
  if (d > 0) CutDisc(cx, cy, d);
  PresentGuiSurface(self);
}

TSL_EVENT_IN(game::transition::submarine_travel, o_transition_submarine_travel, CleanUp, 0) {
  FreeGuiSurface(self);
}

}  // namespace game::transition::submarine_travel
