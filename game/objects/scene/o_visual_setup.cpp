// o_visual_setup: turns the plain rendering of a room into the underwater look. Create keeps the
// state its passes use (the ocean surface, the foreground and border sprites and the depths of
// their shaded bands, the biome's colour ramp, the god rays); Step brings the god rays in on its
// first unpaused step and then cycles each one through fading in, shining, fading out and moving
// on. Draw Begin staggers the island's sea layers; Draw End re-renders the finished room through a
// colour-ramp shader into the ocean surface with the island water and the god rays, and in the
// ocean mode lays the border and the animated foreground over the room (each only where its band
// shades the view); Draw GUI Begin tints the screen's edges red when oxygen runs low or the player
// was hurt; Draw GUI eases and draws the cutscenes' letterbox bars.
//
// Modes (global.game_mode): 0 on the two island rooms, anything else in the ocean.

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/Opaque_Draw.h"

namespace game::visual_setup {

// The screen edges' tint while oxygen runs low or the player was hurt.
constexpr int32_t kWarningRed = 255;
constexpr int32_t kDepth = -9999;
// The border sprite's drawn margin.
constexpr int32_t kBorderMargin = 16;

// --- God rays ----------------------------------------------------------------------------------
constexpr double kRayScaleLow = 0.8;
constexpr double kRayScaleHigh = 1;
// How far the rays follow the camera, and their alpha's shape and size factor.
constexpr double kRayParallax = 0.2;
constexpr double kRayAlphaPower = 1.5;
constexpr double kRayAlphaShare = 0.8;
// Where new rays are placed across the room, and their drift.
constexpr int32_t kRayLeft = 64;
constexpr int32_t kRayRightMargin = 128;
constexpr double kRayDrift = 0.2;

// A phase's length range in steps, and whether the phase's alpha waits a step for its timer.
struct RayPhase {
  const char* name;
  int32_t shortest, longest;
  bool waits_for_timer;
};
constexpr RayPhase kRayPhases[] = {
    {"in", 120, 160, true}, {"wait", 120, 200, false}, {"out", 200, 300, true}, {"gone", 60, 100, false}};

// One ray's phase rule: its timer chosen on first use, its alpha, and the next phase.
void RayPhaseStep(const Value& p_ray) {
  for (const RayPhase& phase : kRayPhases) {
    if (p_ray[v_state] != Value(phase.name)) continue;
    if (p_ray[v_timer] == -1) {
      p_ray[v_timer] = f_irandom_range(phase.shortest, phase.longest);
      if (phase.waits_for_timer) return;
    }
    const Value share = p_ray[v_delay] / p_ray[v_timer];
    const std::string_view name = phase.name;
    if (name == "in") p_ray[v_image_alpha] = share;
    if (name == "wait") p_ray[v_image_alpha] = 1;
    if (name == "out") p_ray[v_image_alpha] = 1 - share;
    if (name == "gone") p_ray[v_image_alpha] = 0;
    if (p_ray[v_delay] < p_ray[v_timer]) return;
    if (name == "in") p_ray[v_state] = "wait"_s;
    if (name == "wait") p_ray[v_state] = "out"_s;
    if (name == "out") p_ray[v_state] = "gone"_s;
    if (name == "gone") {
      p_ray[v_state] = "in"_s;
      p_ray[v_sprite_index] = -1;
    }
    return;
  }
}

// A ray (new, or done with "gone") placed anew: its sprite, where it starts and its drift.
void RayPlace(const Value& p_ray) {
  p_ray[v_sprite_index] =
      global[v_game_mode] == 0 ? f_choose(s_godray, s_godray, s_godray_wide) : Value(s_godray);
  p_ray[v_x] = f_random_range(kRayLeft, global[v_room_width] - kRayRightMargin);
  p_ray[v_y] = global[v_cam_y];
  const Value side = f_choose(-1, 1);
  p_ray[v_vel] = side * f_random_range(0, kRayDrift);
}

// The phase counter: a random start inside the first phase, then counting up, then 0 again.
void RayCount(const Value& p_ray) {
  if (p_ray[v_delay] == -1) {
    p_ray[v_delay] = f_irandom(p_ray[v_timer]);
  } else if (p_ray[v_delay] < p_ray[v_timer]) {
    p_ray[v_delay] += 1;
  } else {
    p_ray[v_delay] = 0;
  }
}

// --- Shaders -------------------------------------------------------------------------------------
void SetUniform(const Value& p_shader, const char* p_name, const Value& p_first) {
  f_shader_set_uniform_f(f_shader_get_uniform(p_shader, Value(p_name)), p_first);
}
void SetUniform(const Value& p_shader, const char* p_name, const Value& p_first, const Value& p_second) {
  f_shader_set_uniform_f(f_shader_get_uniform(p_shader, Value(p_name)), p_first, p_second);
}
void SetUniform(const Value& p_shader, const char* p_name, const Value& p_a, const Value& p_b,
                const Value& p_c, const Value& p_d) {
  f_shader_set_uniform_f(f_shader_get_uniform(p_shader, Value(p_name)), p_a, p_b, p_c, p_d);
}
// A colour-ramp shader made current with the ramp's frame 0 on its sampler.
void UseColourRamp(const Value& p_shader, const Value& p_ramp_sprite, const Value& p_intensity,
                   const Value& p_cam_x, const Value& p_cam_y) {
  f_shader_set(p_shader);
  SetUniform(p_shader, "u_time", global[v_time]);
  SetUniform(p_shader, "u_cam_pos", p_cam_x, p_cam_y);
  SetUniform(p_shader, "u_color_ramp_intensity", p_intensity);
  f_texture_set_stage(f_shader_get_sampler_index(p_shader, "u_color_ramp_texture"_s),
                      f_sprite_get_texture(p_ramp_sprite, 0));
}
// The texel size of a texture, as the shaders' u_texel.
void SetTexel(const Value& p_shader, const Value& p_texture) {
  SetUniform(p_shader, "u_texel", f_texture_get_texel_width(p_texture),
             f_texture_get_texel_height(p_texture));
}
// The frame's place on its page, as the shaders' u_uv.
void SetUv(const Value& p_shader, const Value& p_sprite, const Value& p_frame) {
  const Value uvs = f_sprite_get_uvs(p_sprite, p_frame);
  SetUniform(p_shader, "u_uv", uvs[0], uvs[1], uvs[2], uvs[3]);
}

// --- Draw End -------------------------------------------------------------------------------------
// The ocean surface, one pixel wider than the view on each side: made, or made anew when lost or
// when the view's size changed.
void KeepOceanSurface(tsl::Holder& self) {
  const Value w = global[v_camera_width] + 2;
  const Value h = global[v_camera_height] + 2;
  if (f_surface_exists(global[v_ocean_surf]) && w == self[v_ocean_surf_w] && h == self[v_ocean_surf_h])
    return;
  if (f_surface_exists(global[v_ocean_surf])) f_surface_free(global[v_ocean_surf]);
  self[v_ocean_surf_w] = w;
  self[v_ocean_surf_h] = h;
  global[v_ocean_surf] = f_surface_create(self[v_ocean_surf_w], self[v_ocean_surf_h]);
}

// The island water's mask into the surface's alpha, then its colour added (once per water).
void DrawIslandWater() {
  tsl::With(o_island_water, [] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    if (self[v_is_water_behind]) return;
    const Value shader = sh_island_water;
    f_shader_set(shader);
    SetUniform(shader, "u_is_mask", true);
    SetUniform(shader, "u_time", global[v_time]);
    SetTexel(shader, f_sprite_get_texture(self[v_sprite_index], self[v_image_index]));
    SetUv(shader, self[v_sprite_index], self[v_image_index]);
    SetUniform(shader, "u_cam_pos", f_round(global[v_cam_x]), f_round(global[v_cam_y]));
    f_gpu_set_colorwriteenable(false, false, false, true);
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_xx], self[v_yy], self[v_xscl],
                      self[v_yscl], self[v_image_angle], self[v_image_blend], 1);
    f_gpu_set_colorwriteenable(true, true, true, false);
    f_gpu_set_blendmode(kBlendAdd);
    SetUniform(shader, "u_is_mask", false);
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_xx], self[v_yy], self[v_xscl],
                      self[v_yscl], self[v_image_angle], self[v_image_blend], 0.6);
    f_shader_reset();
    f_gpu_set_blendmode(kBlendNormal);
  });
}

// The island: the room through its colour ramp, the water and the god rays in the surface, the
// surface composited over the view, and the god rays once more, fainter.
void DrawIsland(tsl::Holder& self) {
  f_surface_set_target(global[v_ocean_surf]);
  f_draw_clear_alpha(0, 0);
  f_gpu_set_colorwriteenable(true, true, true, false);
  UseColourRamp(sh_island_color_ramp, s_island_color_ramp, 1, global[v_cam_x], global[v_cam_y]);
  f_draw_surface_ext(global[v_application_surface], 0, 0, 1, 1, 0, -1, 1);
  f_shader_reset();
  const Value world = f_matrix_get(kMatrixWorld);
  f_matrix_set(kMatrixWorld, f_matrix_build(-global[v_cam_x], -global[v_cam_y], 0, 0, 0, 0, 1, 1, 1));
  DrawIslandWater();
  self[v_godrays_draw](1.5);
  f_gpu_set_colorwriteenable(true, true, true, true);
  f_matrix_set(kMatrixWorld, world);
  f_surface_reset_target();
  f_shader_set(sh_island_ocean_surface);
  SetTexel(sh_island_ocean_surface, f_surface_get_texture(global[v_ocean_surf]));
  {
    const OpaqueDrawScope opaque;  // the shader writes alpha 1 at full draw alpha
    f_draw_surface(global[v_ocean_surf], global[v_cam_x], global[v_cam_y]);
  }
  f_shader_reset();
  self[v_godrays_draw](0.4);
}

// The foreground drawn twice over the room plus a margin, the second copy a quarter turn round.
void DrawForegroundPair(tsl::Holder& self, double p_margin, const Value& p_colour) {
  const double half = -p_margin / 2;
  const Value room_w = global[v_room_width], room_h = global[v_room_height];
  f_draw_sprite_ext(self[v_fg], 0, half, half, (room_w + p_margin) / self[v_fg_w],
                    (room_h + p_margin) / self[v_fg_h], 0, p_colour, 1);
  f_draw_sprite_ext(self[v_fg], 0, half, half + room_h - 2 * half, (room_h + p_margin) / self[v_fg_w],
                    (room_w + p_margin) / self[v_fg_h], 90, p_colour, 1);
}

// --- Clear middles --------------------------------------------------------------------------------
// How far a drawn pixel's sample may lie from its place, in texels: the foreground shader moves
// each sample by at most a texel along each axis, and one more texel covers the rounding of
// positions, which is all a plain draw has.
constexpr double kForegroundSampleReach = 2;
constexpr double kPlainSampleReach = 1;
// The views a room has.
constexpr int32_t kViewCount = 8;

// The depth in texels of a sprite frame's shaded band: the smallest inset from every edge inside
// which each texel is wholly clear, read back from the frame drawn unblended. 0 when the read
// finds no texel that is not clear (a device that keeps no pixels reads so), the frame cannot be
// drawn into a surface or its origin is not its top-left corner (the bands' rectangles are taken
// from that corner): no middle is then known.
Value ClearInset(const Value& p_sprite) {
  const int32_t w = f_sprite_get_width(p_sprite).Int(), h = f_sprite_get_height(p_sprite).Int();
  if (w <= 0 || h <= 0 || f_sprite_get_xoffset(p_sprite) != 0 || f_sprite_get_yoffset(p_sprite) != 0)
    return 0;
  const Value surface = f_surface_create(w, h);
  if (!f_surface_exists(surface)) return 0;
  f_surface_set_target(surface);
  f_draw_clear_alpha(0, 0);
  const Value blended = f_gpu_get_blendenable();
  f_gpu_set_blendenable(false);
  f_draw_sprite_ext(p_sprite, 0, 0, 0, 1, 1, 0, kWhite, 1);
  f_gpu_set_blendenable(blended);
  f_surface_reset_target();
  const Value buffer = f_buffer_create(w * h * 4, buffer_fixed, 1);
  f_buffer_get_surface(buffer, surface, 0);
  int32_t inset = 0;
  bool shaded = false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (f_buffer_peek(buffer, (y * w + x) * 4 + 3, buffer_u8) == 0) continue;
      shaded = true;
      inset = std::max(inset, 1 + std::min({x, y, w - 1 - x, h - 1 - y}));
    }
  f_buffer_delete(buffer);
  f_surface_free(surface);
  return shaded ? inset : 0;
}

// A rectangle of target pixels, [x0, x1) x [y0, y1).
struct PixelRect {
  int32_t x0, y0, x1, y1;
  [[nodiscard]] bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// A sprite stretched over a room rectangle, whose frame is clear but for a band along its edges.
struct BandedQuad {
  double inset;               // the band's depth in texels (0: unknown)
  double reach;               // how far a sample may lie from its place, in texels
  double x, y, w, h;          // the rectangle it covers in the room
  double texels_w, texels_h;  // the frame's texels across each side (the fewest of its copies)
};

// p_draw (every copy of the quad) drawn only where it can change a pixel: the view's parts over
// the band, each through a scissor, so each pixel drawn is shaded exactly as by the whole quads
// and the clear middle, which would leave every pixel as it is, is not filled. Drawn whole when
// no clear middle is known or the view does not map straight onto the target (turned, not the
// application surface, or not its only view at its corner, which the surface's whole area shows)
// or when a clear texel could change a pixel (blending other than normal).
template <typename Draw>
void DrawOverBand(const BandedQuad& p_quad, const Draw& p_draw) {
  const Value camera = f_camera_get_active();
  const Value view = global[v_view_current];
  const Value target = f_surface_get_target();
  bool straight = p_quad.inset > 0 && camera >= 0 && f_camera_get_view_angle(camera) == 0 &&
                  target == global[v_application_surface] && f_view_get_xport(view) == 0 &&
                  f_view_get_yport(view) == 0 && f_gpu_get_blendenable() &&
                  f_gpu_get_blendmode() == kBlendNormal;
  for (int32_t other = 0; straight && other < kViewCount; ++other)
    if (other != view && f_view_get_visible(other)) straight = false;
  if (!straight) {
    p_draw();
    return;
  }
  // The clear middle in the room: the rectangle less the band (its texels and the samples'
  // reach) on each side.
  const double band = p_quad.inset + p_quad.reach;
  const double band_x = band * p_quad.w / p_quad.texels_w, band_y = band * p_quad.h / p_quad.texels_h;
  const double left = p_quad.x + band_x, right = p_quad.x + p_quad.w - band_x;
  const double top = p_quad.y + band_y, bottom = p_quad.y + p_quad.h - band_y;
  // The middle in target pixels, rounded inwards so that the band only grows.
  const double vx = f_camera_get_view_x(camera).Real(), vy = f_camera_get_view_y(camera).Real();
  const int32_t tw = f_surface_get_width(target).Int(), th = f_surface_get_height(target).Int();
  const double sx = tw / f_camera_get_view_width(camera).Real(),
               sy = th / f_camera_get_view_height(camera).Real();
  auto clamp_x = [&](double p_x) { return int32_t(std::clamp(p_x, 0.0, double(tw))); };
  auto clamp_y = [&](double p_y) { return int32_t(std::clamp(p_y, 0.0, double(th))); };
  const PixelRect middle{clamp_x(std::ceil((left - vx) * sx)), clamp_y(std::ceil((top - vy) * sy)),
                         clamp_x(std::floor((right - vx) * sx)), clamp_y(std::floor((bottom - vy) * sy))};
  if (middle.Empty()) {
    p_draw();
    return;
  }
  // The target less the middle: the rows above and below it, and its rows' parts left and right.
  const PixelRect parts[] = {{0, 0, tw, middle.y0},
                             {0, middle.y1, tw, th},
                             {0, middle.y0, middle.x0, middle.y1},
                             {middle.x1, middle.y0, tw, middle.y1}};
  const Value scissor = f_gpu_get_scissor();
  const int32_t sx0 = Value(scissor[v_x]).Int(), sy0 = Value(scissor[v_y]).Int();
  const int32_t sx1 = sx0 + Value(scissor[v_w]).Int(), sy1 = sy0 + Value(scissor[v_h]).Int();
  for (const PixelRect& part : parts) {
    const PixelRect kept{std::max(part.x0, sx0), std::max(part.y0, sy0), std::min(part.x1, sx1),
                         std::min(part.y1, sy1)};
    if (kept.Empty()) continue;
    f_gpu_set_scissor(kept.x0, kept.y0, kept.x1 - kept.x0, kept.y1 - kept.y0);
    p_draw();
  }
  f_gpu_set_scissor(scissor);
}

// The foreground pair over the band its frame shades: both copies cover the room plus the margin,
// the second turned, so the coarser of the frame's two sides sets the band on each axis.
void DrawForegroundPairOverBand(tsl::Holder& self, double p_margin, const Value& p_colour) {
  const double texels = std::min(Value(self[v_fg_w]).Real(), Value(self[v_fg_h]).Real());
  const BandedQuad quad{Value(self[v_fg_clear_inset]).Real(),
                        kForegroundSampleReach,
                        -p_margin / 2,
                        -p_margin / 2,
                        Value(global[v_room_width]).Real() + p_margin,
                        Value(global[v_room_height]).Real() + p_margin,
                        texels,
                        texels};
  DrawOverBand(quad, [&] { DrawForegroundPair(self, p_margin, p_colour); });
}

// The ocean: the room through the biome's colour ramp, the god rays, the border and the two
// passes of the animated foreground.
void DrawOcean(tsl::Holder& self) {
  f_surface_set_target(global[v_ocean_surf]);
  f_draw_clear_alpha(0, 0);
  UseColourRamp(sh_ocean_color_ramp, self[v_color_ramp_sprite], self[v_color_ramp_intensity],
                f_round(global[v_cam_x]), f_round(global[v_cam_y]));
  f_gpu_set_blendenable(false);
  f_draw_surface_ext(global[v_application_surface], 0, 0, 1, 1, 0, -1, 1);
  f_gpu_set_blendenable(true);
  f_shader_reset();
  f_surface_reset_target();
  {
    // Every texel of the graded copy that the view shows is opaque (the copy wrote alpha 1
    // unblended; only its two spare columns and rows, beyond the view, keep the clear).
    const OpaqueDrawScope opaque;
    f_draw_surface(global[v_ocean_surf], global[v_cam_x], global[v_cam_y]);
  }
  self[v_godrays_draw](0.4);
  const Value colour_in = global[v_biome_info][v_foreground_color_in];
  const Value colour_out = global[v_biome_info][v_foreground_color_out];
  const BandedQuad border{Value(self[v_border_clear_inset]).Real(),
                          kPlainSampleReach,
                          -Value(self[v_border_w_offset]).Real() / 2,
                          -Value(self[v_border_h_offset]).Real() / 2,
                          Value(self[v_border_w_offset] + global[v_room_width]).Real(),
                          Value(self[v_border_h_offset] + global[v_room_height]).Real(),
                          Value(self[v_border_w]).Real(),
                          Value(self[v_border_h]).Real()};
  DrawOverBand(border, [&] {
    f_draw_sprite_ext(s_ocean_border, 0, -self[v_border_w_offset] / 2, -self[v_border_h_offset] / 2,
                      (self[v_border_w_offset] + global[v_room_width]) / self[v_border_w],
                      (self[v_border_h_offset] + global[v_room_height]) / self[v_border_h], 0, colour_out, 1);
  });
  f_shader_set(sh_foreground);
  SetUniform(sh_foreground, "u_time", global[v_time]);
  SetUv(sh_foreground, self[v_fg], 0);
  SetTexel(sh_foreground, f_sprite_get_texture(self[v_fg], 0));
  DrawForegroundPairOverBand(self, 30, colour_in);
  SetUniform(sh_foreground, "u_time", global[v_time] * 0.25 + 160);
  DrawForegroundPairOverBand(self, 58, colour_out);
  f_shader_reset();
}

// --- The GUI passes -------------------------------------------------------------------------------
// The letterbox bars at the 360-pixel reference height and full amount, and their easing.
constexpr double kBarHeight = 32;
constexpr double kReferenceHeight = 360;
constexpr double kBarEaseSlow = 0.1;
constexpr double kBarEaseExtra = 0.2;
constexpr double kVignetteAlpha = 0.25;
constexpr double kVignetteVisible = 0.01;

// godrays_create(): a new god-ray record, not started, of one random size.
TSL_SCRIPT_IN(game::visual_setup, anon_40_1_40_tsl_Object_o_visual_setup_Create_0) {
  const Value scale = f_random_range(kRayScaleLow, kRayScaleHigh);
  return tsl::NewStruct({{v_state, -1},
                         {v_sprite_index, -1},
                         {v_image_alpha, 0},
                         {v_image_xscale, scale},
                         {v_image_yscale, scale},
                         {v_delay, -1},
                         {v_timer, -1}});
}

// godrays_draw(alpha_mult = 1): every god ray added to what is drawn, following the camera a
// little; larger rays are fainter.
TSL_SCRIPT_IN(game::visual_setup, anon_40_2_40_tsl_Object_o_visual_setup_Create_0, alpha_mult) {
  if (alpha_mult.IsUndefined()) alpha_mult = 1;
  f_gpu_set_blendmode(kBlendAdd);
  for (int32_t i = 0; self[v_godrays_number] > i && f_array_length(self[v_godrays]) > i; ++i) {
    const Value ray = self[v_godrays][i];
    const Value gx = ray[v_x] + global[v_cam_x] * kRayParallax;
    const Value gy = ray[v_y] + global[v_cam_y] * kRayParallax;
    const Value a = f_power(ray[v_image_alpha], kRayAlphaPower) * (1 - ray[v_image_xscale] / 2) *
                    kRayAlphaShare * alpha_mult;
    f_draw_sprite_ext(ray[v_sprite_index], 0, gx, gy, ray[v_image_xscale], ray[v_image_yscale], 0, kWhite,
                      a * global[v_level_info][v_godrays_alpha]);
  }
  f_gpu_set_blendmode(kBlendNormal);
}

TSL_EVENT_IN(game::visual_setup, o_visual_setup, Create, 0) {
  self[v_step] = true;
  self[v_depth] = kDepth;
  // A surface an earlier set-up left is let go before the handle is forgotten.
  if (!Value(global[v_ocean_surf]).IsUndefined() && f_surface_exists(global[v_ocean_surf]))
    f_surface_free(global[v_ocean_surf]);
  global[v_ocean_surf] = -1;
  self[v_ocean_surf_w] = -1;
  self[v_ocean_surf_h] = -1;
  self[v_color_ramp_sprite] = global[v_biome_info][v_color_ramp_sprite];
  self[v_color_ramp_intensity] = global[v_biome_info][v_color_ramp_intensity];
  self[v_fg] = s_ocean_foreground;
  self[v_fg_w] = f_sprite_get_width(self[v_fg]);
  self[v_fg_h] = f_sprite_get_height(self[v_fg]);
  self[v_fg_clear_inset] = ClearInset(self[v_fg]);
  self[v_border] = s_ocean_border;
  self[v_border_w] = f_sprite_get_width(self[v_border]);
  self[v_border_h] = f_sprite_get_height(self[v_border]);
  self[v_border_clear_inset] = ClearInset(self[v_border]);
  self[v_border_w_offset] = self[v_border_w] - kBorderMargin;
  self[v_border_h_offset] = self[v_border_h] - kBorderMargin;
  self[v_godrays_number] = global[v_level_info][v_godrays_number];
  self[v_godrays] = tsl::NewArray();
  self[v_godrays_create] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_visual_setup_Create_0, self);
  self[v_godrays_draw] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_visual_setup_Create_0, self);
}

// Step: the god rays made on the first unpaused step, then each moved through its phases.
TSL_EVENT_IN(game::visual_setup, o_visual_setup, Step, 0) {
  if (global[v_pause] || global[v_skill_tree_ui]) return;
  if (self[v_step]) {
    for (int32_t i = 0; self[v_godrays_number] > i; ++i)
      f_array_push(self[v_godrays], self[v_godrays_create]());
    self[v_step] = false;
  }
  for (int32_t i = 0; self[v_godrays_number] > i; ++i) {
    const Value ray = self[v_godrays][i];
    if (ray[v_state] == -1) ray[v_state] = f_choose("in"_s, "wait"_s, "out"_s, "gone"_s);
    RayPhaseStep(ray);
    if (ray[v_sprite_index] == -1) RayPlace(ray);
    RayCount(ray);
    ray[v_x] += ray[v_vel];
  }
}

// Draw Begin: on the island, each sea layer follows the camera's vertical motion less the
// further back it lies (its rank among the sea layers, kept once found).
TSL_EVENT_IN(game::visual_setup, o_visual_setup, Draw, 72) {
  if (global[v_room] != rm_main_island && global[v_room] != rm_main_island_bkup) return;
  tsl::With(par_ocean, [] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    if (Value(self[v_ocean_depth]).IsUndefined()) self[v_ocean_depth] = -1;
    if (self[v_ocean_depth] == -1) {
      const int32_t count = f_instance_number(par_ocean).Int();
      for (int32_t i = 0; i < count; ++i)
        if (f_instance_find(par_ocean, i) == self[v_id]) self[v_ocean_depth] = i + 1;
    }
    const Value cy = global[v_cam_y] - global[v_parallax_camera_yoffset];
    self[v_yoffset] = -cy * 0.12 * self[v_ocean_depth];
  });
}

// Draw End: the finished room through the colour ramp into the ocean surface and over the view.
TSL_EVENT_IN(game::visual_setup, o_visual_setup, Draw, 73) {
  if (global[v_skill_tree_disable_draw]) return;
  KeepOceanSurface(self);
  if (global[v_game_mode] == 0) {
    DrawIsland(self);
  } else {
    DrawOcean(self);
  }
}

// Draw GUI Begin: the red vignette of low oxygen and hurts.
TSL_EVENT_IN(game::visual_setup, o_visual_setup, Draw, 74) {
  const Value w = f_sprite_get_width(s_vignette);
  const Value h = f_sprite_get_height(s_vignette);
  const Value s = global[v_low_oxygen_lerp] + global[v_on_hurt_lerp];
  const Value a = f_min(s, f_sqrt(s));
  if (a > kVignetteVisible)
    f_draw_sprite_ext(s_vignette, 0, 0, 0, global[v_ui_width] / w, global[v_ui_height] / h, 0, kWarningRed,
                      a * kVignetteAlpha);
}

// Draw GUI: the letterbox eased towards the cutscene's goal (or the debug switch) while running,
// and its two bars, overhanging the screen's edges a little.
TSL_EVENT_IN(game::visual_setup, o_visual_setup, Draw, 64) {
  if (!global[v_pause]) {
    const Value goal = f_max(global[v_letterbox_goal], global[v_dbg_is_letterbox_enabled]);
    const Value speed = 1 - f_abs(global[v_letterbox_goal] - global[v_letterbox]);
    global[v_letterbox] = f_lerp(global[v_letterbox], goal, kBarEaseSlow + speed * kBarEaseExtra);
  }
  if (!(global[v_letterbox] > 0)) return;
  f_draw_set_colour(0);
  const Value bar =
      kBarHeight * global[v_ui_scale] * global[v_letterbox] * (global[v_ui_height] / kReferenceHeight);
  for (const int32_t side : {-1, 1}) {
    const Value yc = global[v_ui_height] / 2 + (global[v_ui_height] / 2 + 2) * side;
    const Value y2 = yc - bar * side;
    f_draw_rectangle(-1, f_min(yc, y2), global[v_ui_width] + 1, f_max(yc, y2), false);
  }
  f_draw_set_colour(kWhite);
}

}  // namespace game::visual_setup
