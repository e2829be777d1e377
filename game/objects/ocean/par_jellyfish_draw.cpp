// par_jellyfish's drawing: the body through the jellyfish shader (its swimming time and strength,
// the rarity's colour ramp, the white hit blink, the blue arrival tint and the magma parent's red
// blink), a rainbow jellyfish first into its own surface with the animated rainbow layer added
// where the body is; and around a caught jellyfish the capture bubble: its body, a drifting
// texture and an overlay clipped to its shape through the destination alpha, and its white
// flash. Every draw leaves the blend mode, the colour write mask, fog and alpha test as it found
// them.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::jellyfish_draw {

constexpr int32_t kGolden = 2;
constexpr int32_t kRainbow = 3;
constexpr int32_t kGoldenLight = 0x40E9FB;
constexpr int32_t kBlue = 0xFF0000;
constexpr double kArrivalTintFade = 0.8;
constexpr double kPerChannel = 0.00392156862745098;  // 1 / 255
constexpr double kRainbowFramePeriod = 24;
constexpr double kRainbowAlpha = 0.9;
constexpr double kTextureAlpha = 0.3;
constexpr double kMaskEpsilon = 0.001;
constexpr double kOverlayEpsilon = 0.01;
// gpu_set_blendmode's modes and gpu_set_blendmode_ext's factors.
constexpr int32_t kFactorOne = 2;
constexpr int32_t kFactorSourceAlpha = 5;
constexpr int32_t kFactorInverseSourceAlpha = 6;
constexpr int32_t kFactorDestinationAlpha = 7;
constexpr int32_t kFactorInverseDestinationAlpha = 8;

Value Uniform(const char* p_name) {
  return f_shader_get_uniform(sh_jellyfish, Value(p_name));
}

// The body at the jellyfish's place, scale and angle in the given blend and opacity.
void DrawBody(tsl::Holder& self, const Value& p_xs, const Value& p_ys, const Value& p_blend,
              const Value& p_alpha) {
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_x], self[v_y], p_xs, p_ys,
                    self[v_imageangle], p_blend, p_alpha);
}

// The uniforms of the body pass: time, strength, the white blink of a hit, the frame's texel and
// its place on the texture page.
void SetBodyUniforms(tsl::Holder& self) {
  const Value texture = f_sprite_get_texture(self[v_sprite_index], self[v_image_index]);
  const Value uvs = f_sprite_get_uvs(self[v_sprite_index], self[v_image_index]);
  jellyfish_set_shader(self[v_jellyfish_type], false);
  f_shader_set_uniform_f(Uniform("u_time"), self[v_dir_shader_time]);
  f_shader_set_uniform_f(Uniform("u_amount"), self[v_dir_shader_amount]);
  f_shader_set_uniform_f(Uniform("u_blink_color"), 1, 1, 1);
  f_shader_set_uniform_f(Uniform("u_blink_alpha"),
                         global[v_flashing_effects_amount] * self[v_delay_white] / self[v_timer_white]);
  f_shader_set_uniform_f(Uniform("u_texel"), f_texture_get_texel_width(texture),
                         f_texture_get_texel_height(texture));
  f_shader_set_uniform_f(Uniform("u_uvs"), uvs[0], uvs[1], uvs[2], uvs[3]);
}

// A rainbow jellyfish draws into its own surface, the sprite's origin at the instance's place.
void BeginSurface(tsl::Holder& self) {
  if (!f_surface_exists(self[v_surf]))
    self[v_surf] = f_surface_create(self[v_sprite_width], self[v_sprite_height]);
  f_surface_set_target(self[v_surf]);
  f_draw_clear_alpha(0, 0);
  self[v_old_x] = self[v_x];
  self[v_old_y] = self[v_y];
  self[v_x] = self[v_sprite_xoffset];
  self[v_y] = self[v_sprite_yoffset];
}

// The rainbow layer added where the body is (the surface's alpha kept), then the surface drawn.
void EndSurface(tsl::Holder& self, const Value& p_xs, const Value& p_ys, const Value& p_alpha) {
  f_gpu_set_colorwriteenable(true, true, true, false);
  f_gpu_set_blendmode(kBlendAdd);
  f_draw_sprite_ext(global[v_rainbow_jellyfish_sprite], f_floor(global[v_time] / kRainbowFramePeriod),
                    self[v_x], self[v_y], p_xs, p_ys, self[v_imageangle], -1, p_alpha * kRainbowAlpha);
  f_gpu_set_blendmode(kBlendNormal);
  f_gpu_set_colorwriteenable(true, true, true, true);
  self[v_x] = self[v_old_x];
  self[v_y] = self[v_old_y];
  f_surface_reset_target();
  f_draw_surface(self[v_surf], self[v_x] - self[v_sprite_xoffset], self[v_y] - self[v_sprite_yoffset]);
}

// Destination-alpha writes only, without blending: the next draw sets the alpha it covers.
void BeginAlphaMask() {
  f_gpu_set_alphatestenable(true);
  f_gpu_set_colorwriteenable(false, false, false, true);
  f_gpu_set_blendenable(false);
}
void EndAlphaMask() {
  f_gpu_set_blendenable(true);
  f_gpu_set_colorwriteenable(true, true, true, true);
}

void DrawBubbleSprite(const Value& p_sprite, const Value& p_frame, const Value& p_x, const Value& p_y,
                      const Value& p_xs, const Value& p_ys, const Value& p_alpha) {
  f_draw_sprite_ext(p_sprite, p_frame, p_x, p_y, p_xs, p_ys, 0, -1, p_alpha);
}

// The bubble's drifting texture, added only inside the bubble's shape.
void DrawBubbleTexture(tsl::Holder& self, const Value& p_bx, const Value& p_by, const Value& p_bxs,
                       const Value& p_bys) {
  const Value ta = self[v_image_alpha] * kTextureAlpha;
  const Value tx = p_bx + self[v_bubble_texture_xoffset];
  const Value ty = p_by + self[v_bubble_texture_yoffset];
  BeginAlphaMask();
  DrawBubbleSprite(s_player_bubble_texture, 0, tx, ty, 1, 1, 1);
  EndAlphaMask();
  f_gpu_set_alphatestenable(false);
  BeginAlphaMask();
  DrawBubbleSprite(s_player_bubble_mask, 0, p_bx, p_by, p_bxs, p_bys, (1 - ta) + kMaskEpsilon);
  EndAlphaMask();
  f_gpu_set_blendmode_ext(kFactorInverseDestinationAlpha, kFactorOne);
  DrawBubbleSprite(s_player_bubble_texture, 0, tx, ty, 1, 1, 1);
  f_gpu_set_blendmode_ext(kFactorSourceAlpha, kFactorInverseSourceAlpha);
  f_gpu_set_alphatestenable(false);
}

// The overlay animation, clipped to the bubble's shape.
void DrawBubbleOverlay(tsl::Holder& self, const Value& p_bx, const Value& p_by, const Value& p_bxs,
                       const Value& p_bys) {
  BeginAlphaMask();
  DrawBubbleSprite(s_player_bubble_mask, 0, p_bx, p_by, p_bxs, p_bys,
                   (1 - self[v_image_alpha]) + kOverlayEpsilon);
  EndAlphaMask();
  f_gpu_set_blendmode_ext(kFactorInverseDestinationAlpha, kFactorDestinationAlpha);
  DrawBubbleSprite(s_player_bubble_overlay, self[v_bubble_overlay_frame], p_bx, p_by, p_bxs, p_bys, 1);
  f_gpu_set_blendmode_ext(kFactorSourceAlpha, kFactorInverseSourceAlpha);
  f_gpu_set_alphatestenable(false);
}

// The bubble's white flash, which holds while paused.
void DrawBubbleFlash(tsl::Holder& self, const Value& p_bx, const Value& p_by, const Value& p_bxs,
                     const Value& p_bys) {
  const Value w = self[v_bubble_white] / self[v_timer_white] * global[v_flashing_effects_amount];
  f_gpu_set_fog(true, kWhite, 0, 1);
  DrawBubbleSprite(s_player_bubble_mask, 0, p_bx, p_by, p_bxs, p_bys, w * self[v_image_alpha]);
  f_gpu_set_fog(false, kWhite, 0, 1);
  if (!global[v_pause]) self[v_bubble_white] -= 1;
}

// self_draw(alpha = image_alpha): the body through the jellyfish shader.
TSL_SCRIPT_IN(game::jellyfish_draw, anon_40_2341_40_tsl_Object_par_jellyfish_Create_0, alpha) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  if (self[v_jellyfish_type] == kGolden) self[v_light_color] = f_int64(kGoldenLight);
  if (self[v_jellyfish_type] == kRainbow) self[v_light_color] = global[v_jellyfish_rainbow_color];
  self[v_draw_on_surface] = self[v_jellyfish_type] == kRainbow;
  if (self[v_draw_on_surface]) BeginSurface(self);
  f_shader_set(sh_jellyfish);
  SetBodyUniforms(self);
  const Value xs = self[v_imagexscale] * self[v_springxscale] * self[v_scl];
  const Value ys = self[v_imageyscale] * self[v_springyscale] * self[v_scl];
  DrawBody(self, xs, ys, self[v_image_blend], alpha);
  if (self[v_lerp_in] < 1) DrawBody(self, xs, ys, kBlue, alpha * (1 - self[v__lerp_in] * kArrivalTintFade));
  if (self[v_red_blink] > 0) {
    const Value colour = self[v_red_blink_color];
    f_shader_set_uniform_f(Uniform("u_blink_color"), f_colour_get_red(colour) * kPerChannel,
                           f_colour_get_green(colour) * kPerChannel, f_colour_get_blue(colour) * kPerChannel);
    f_shader_set_uniform_f(Uniform("u_blink_alpha"), self[v_red_blink]);
    DrawBody(self, xs, ys, self[v_image_blend], alpha);
  }
  f_shader_reset();
  if (self[v_draw_on_surface]) EndSurface(self, xs, ys, alpha);
}

// Draw: the entity (through self_draw), then the capture bubble of a caught jellyfish.
TSL_EVENT_IN(game::jellyfish_draw, par_jellyfish, Draw, 0) {
  f_event_inherited();
  if (!self[v_do_draw_bubble]) return;
  const Value bxs = self[v_imagexscale] * self[v_bubble_xscl] * self[v_bubble_spring_xscl];
  const Value bys = self[v_imageyscale] * self[v_bubble_yscl] * self[v_bubble_spring_yscl];
  const Value offset = angular_offset(self[v_bubble_xoffset], self[v_bubble_yoffset], self[v_image_angle]);
  const Value bx = self[v_x] + offset[0];
  const Value by = self[v_y] + offset[1];
  DrawBubbleSprite(s_player_bubble, 0, bx, by, bxs, bys, self[v_image_alpha]);
  DrawBubbleTexture(self, bx, by, bxs, bys);
  if (self[v_do_draw_bubble_overlay]) DrawBubbleOverlay(self, bx, by, bxs, bys);
  if (self[v_bubble_white] > 0) DrawBubbleFlash(self, bx, by, bxs, bys);
}

}  // namespace game::jellyfish_draw
