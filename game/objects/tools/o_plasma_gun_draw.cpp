// The plasma gun's drawing: the gun itself (the tool parent's Draw), then under the heat shader
// every chain laser, the main beam, and while charging the muzzle effect, the charge particles and
// the muzzle glow. A beam is its stretched sprite, an animated end effect and an additive glow
// whose colour runs from warm yellow to red with the heat; the double-laser skill draws every beam
// twice, either side of its line. The blend mode and shader are back to normal after every call.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::plasma_gun_draw {

constexpr int32_t kDoubleOffset = 6;
constexpr int32_t kGlowBehind = -26;
constexpr int32_t kGlowLonger = 52;
constexpr int32_t kGlowDivisorMargin = 50;
constexpr int32_t kGlowTaller = 28;
constexpr double kGlowAlpha = 0.4;
// The glow colour at no heat (255, 255, 64) and at full heat (255, 30, 30).
constexpr int32_t kGlowRed = 255;
constexpr int32_t kGlowGreenCold = 255, kGlowGreenHot = 30;
constexpr int32_t kGlowBlueCold = 64, kGlowBlueHot = 30;
constexpr int32_t kEndFrameAhead = 4;
constexpr int32_t kWhiteAllBits = -1;
// The frame counter's pace: the global time over this.
constexpr int32_t kFramePace = 40;
constexpr int32_t kStartBack = -3, kMuzzleAhead = 5;
constexpr double kBeamVisible = 0.01;
constexpr double kFormed = 0.999;
constexpr int32_t kParticleColour = 4254203;
constexpr int32_t kNoFrame = -1;
constexpr int32_t kHalfTurn = 180;

// The glow's length for a beam of length p_len drawn at scale p_xscale (shortened as a growing
// link is); a beam of no length has no glow.
Value GlowXScale(tsl::Holder& self, const Value& p_len, const Value& p_xscale) {
  return (p_len + kGlowLonger) / (self[v_laserw] + kGlowDivisorMargin) *
         (p_xscale / (p_len / self[v_laserw]));
}

// draw_laser_single(x1, y1, x2, y2, len, xscale, yscale, angle, alpha, with_end, colour = white).
TSL_SCRIPT_IN(game::plasma_gun_draw, anon_40_9_40_tsl_Object_o_plasma_gun_Create_0, x1, y1, x2, y2, len,
              xscale, yscale, angle, alpha, with_end, colour) {
  if (colour.IsUndefined()) colour = kWhiteAllBits;
  const Value glow_alpha = kGlowAlpha * alpha;
  f_draw_sprite_ext(self[v_laser], 0, x1, y1, xscale, yscale, angle, colour, alpha);
  if (with_end)
    f_draw_sprite_ext(s_plasma_beam_end, self[v_vfx_frame] + kEndFrameAhead, x2, y2, 1, yscale, angle, colour,
                      alpha);
  const Value back = angular_offset(kGlowBehind, 0, angle);
  f_gpu_set_blendmode(kBlendAdd);
  // A link that never connected has no length: its glow would be 0 / 0 and is left out.
  if (len != 0) {
    const Value glow_yscale = (yscale * self[v_laserh] + kGlowTaller) / self[v_laser_lighth];
    const Value heat = self[v_overheat_amount];
    const Value glow_colour =
        f_make_colour_rgb(kGlowRed, f_floor(f_lerp(kGlowGreenCold, kGlowGreenHot, heat)),
                          f_floor(f_lerp(kGlowBlueCold, kGlowBlueHot, heat)));
    f_draw_sprite_ext(self[v_laser_light], 0, x1 + back[0], y1 + back[1], GlowXScale(self, len, xscale),
                      glow_yscale, angle, glow_colour, glow_alpha);
  }
  if (with_end)
    f_draw_sprite_ext(s_plasma_beam_end_glow, self[v_vfx_frame] + kEndFrameAhead, x2, y2, 1, yscale, angle,
                      colour, glow_alpha);
  f_gpu_set_blendmode(kBlendNormal);
}

// draw_laser(same arguments): the beam, or twice beside its line with the double-laser skill.
TSL_SCRIPT_IN(game::plasma_gun_draw, anon_40_8_40_tsl_Object_o_plasma_gun_Create_0, x1, y1, x2, y2, len,
              xscale, yscale, angle, alpha, with_end, colour) {
  if (colour.IsUndefined()) colour = kWhiteAllBits;
  if (!self[v_double_laser]) {
    self[v_draw_laser_single](x1, y1, x2, y2, len, xscale, yscale, angle, alpha, with_end, colour);
    return;
  }
  const Value offset = angular_offset(0, kDoubleOffset, angle);
  for (const int32_t side : {-1, 1}) {
    const Value dx = offset[0] * side, dy = offset[1] * side;
    self[v_draw_laser_single](x1 + dx, y1 + dy, x2 + dx, y2 + dy, len, xscale, yscale, angle, alpha, with_end,
                              colour);
  }
}

// The muzzle effect, the charge particles about it and its glow, sized by the charge.
void DrawCharge(tsl::Holder& self, const Value& p_start_x, const Value& p_start_y, const Value& p_angle) {
  Value size = f_power(self[v_firing_laser_progress], 2);
  if (self[v_state] == "reload"_s) size *= self[v_laser_alpha];
  const Value front = angular_offset(kMuzzleAhead, 0, p_angle);
  const Value mx = p_start_x + front[0] + self[v_firing_laser_shake_x];
  const Value my = p_start_y + front[1] + self[v_firing_laser_shake_y];
  f_draw_sprite_ext(s_plasma_beam_end, self[v_vfx_frame], mx, my, size, size, p_angle + kHalfTurn,
                    kWhiteAllBits, size);
  f_gpu_set_blendmode(kBlendAdd);
  for (int32_t i = 0; self[v_firing_particles_n] > i; ++i) {
    tsl::With(self[v_firing_particles][i], [&] {
      if (self[v_image_index] == kNoFrame) return;
      f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], mx + self[v_x], my + self[v_y],
                        self[v_image_xscale], self[v_image_yscale], self[v_image_angle], kParticleColour, 1);
    });
  }
  f_draw_sprite_ext(s_plasma_beam_end_glow, self[v_vfx_frame], mx, my, size, size, p_angle + kHalfTurn,
                    kWhiteAllBits, kGlowAlpha * size);
  f_gpu_set_blendmode(kBlendNormal);
}

TSL_EVENT_IN(game::plasma_gun_draw, o_plasma_gun, Draw, 0) {
  f_event_inherited();
  const Value angle = self[v_image_angle];
  self[v_vfx_frame] = global[v_time] / kFramePace;
  const Value back = angular_offset(kStartBack, 0, angle);
  const Value fx = self[v_laser_flick_amount] * f_dcos(self[v_laser_flick_dir]) + back[0];
  const Value fy = self[v_laser_flick_amount] * -f_dsin(self[v_laser_flick_dir]) + back[1];
  const Value start_x = self[v_laser_x] + fx, start_y = self[v_laser_y] + fy;
  f_shader_set(sh_plasma_heat);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_plasma_heat, "u_red_amount"_s), self[v_overheat_amount]);
  for (int32_t i = 0; self[v_extra_lasers_n] > i; ++i) {
    const Value link = self[v_extra_lasers][i];
    self[v_draw_laser](link[v_source_xx], link[v_source_yy], link[v_target_xx], link[v_target_yy],
                       link[v_range], link[v_xscl], link[v_yscl], link[v_angle], link[v_alpha],
                       link[v_lerp_in] > kFormed, kWhiteAllBits);
  }
  if (self[v_laser_alpha] > kBeamVisible)
    self[v_draw_laser](start_x, start_y, self[v_laser_projec_x] + fx, self[v_laser_projec_y] + fy,
                       self[v_current_laser_range], self[v_laser_xscl], self[v_laser_yscl], angle,
                       self[v_laser_alpha], self[v_is_hitting_resource], kWhiteAllBits);
  if (self[v_firing_laser_progress] > 0) DrawCharge(self, start_x, start_y, angle);
  f_shader_reset();
}

}  // namespace game::plasma_gun_draw
