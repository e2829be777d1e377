// o_level_setup's Draw: the world overlays of other instances, drawn in one pass at the manager's
// depth (just in front of the back props): the robots' lights, the magma jellyfish's explosion
// warnings, the jellyfish capture bars and the blocks' life bars (unless the debug switch hides
// the game's interface), and the glow and turning rays of the rarer jellyfish. It keeps no state
// and leaves the blend mode normal and the fog off. Clean Up stops the ambience sound.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::level_setup_draw {

constexpr int32_t kCaptureGreen = 4652800;
constexpr int32_t kLifeRed = 2362607;
constexpr int32_t kJellyfishType = 2;
constexpr double kBarWidth = 28;
constexpr double kFillWidth = kBarWidth - 2;
constexpr double kBarGap = 6;
constexpr double kLightMinimum = 0.01;
constexpr double kGlowShare = 0.8, kGlowScale = 0.11, kRaysScale = 0.14;
constexpr double kRaysTurn = 25;

// A sprite at subimage 0, unrotated unless asked.
void Sprite(const Value& p_sprite, const Value& p_x, const Value& p_y, const Value& p_xscale,
            const Value& p_yscale, const Value& p_colour, const Value& p_alpha, const Value& p_angle = 0) {
  f_draw_sprite_ext(p_sprite, 0, p_x, p_y, p_xscale, p_yscale, p_angle, p_colour, p_alpha);
}

// A sprite drawn solid white through the fog.
void WhiteSprite(const Value& p_sprite, const Value& p_x, const Value& p_y, const Value& p_xscale,
                 const Value& p_alpha) {
  f_gpu_set_fog(true, kWhite, 0, 1);
  Sprite(p_sprite, p_x, p_y, p_xscale, 1, kWhite, p_alpha);
  f_gpu_set_fog(false, kWhite, 0, 1);
}

void RobotLights() {
  tsl::With(o_robot_friend, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    const Value a = self[v_light_alpha] * self[v_lerp_light];
    if (!(a > kLightMinimum)) return;
    f_gpu_set_blendmode(kBlendAdd);
    Sprite(self[v_light_sprite], self[v_x] + self[v__xoffset], self[v_y] + self[v__yoffset] + 1,
           self[v_light_scale] * self[v_xscl], self[v_light_scale] * self[v_yscl], self[v_light_color], a,
           self[v_angle]);
    f_gpu_set_blendmode(kBlendNormal);
  });
}

// The jellyfish bars fill as life is lost; the blocks' bars hang under the block and empty.
void HealthBars(const Value& p_frame_scale, const Value& p_fill_scale) {
  tsl::With(par_ocean_entity, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    if (self[v_type] != kJellyfishType) return;
    const Value alpha = self[v_health_bar_lerp];
    const Value x = self[v_x] + self[v_bar_xoffset];
    const Value y = self[v_y] + kBarGap + self[v_bar_yoffset];
    Sprite(s_capture_bar_frame, x, y, p_frame_scale, 1, kWhite, alpha);
    WhiteSprite(s_capture_bar_fill, x, y, p_fill_scale * f_max(1 - self[v_life_health_bar], 0), alpha);
    Sprite(s_capture_bar_fill, x, y, p_fill_scale * f_max(1 - self[v_white_health_bar], 0), 1, kCaptureGreen,
           alpha);
  });
  tsl::With(par_resource_block, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    const Value alpha = self[v_health_bar_lerp];
    const Value x = self[v_x] - kBarWidth / 2 + self[v_bar_xoffset];
    const Value y = self[v_bbox_bottom] + kBarGap + self[v_bar_yoffset];
    const double inset = (kBarWidth - kFillWidth) / 2;
    Sprite(s_block_bar_frame, x, y, p_frame_scale, 1, kWhite, alpha);
    WhiteSprite(s_block_bar_fill, x + inset, y, p_fill_scale * f_max(self[v_white_health_bar], 0), alpha);
    Sprite(s_block_bar_fill, x + inset, y, p_fill_scale * self[v_life_health_bar], 1, kLifeRed, alpha);
  });
}

void JellyfishGlows() {
  tsl::With(par_ocean_entity, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    if (self[v_type] != kJellyfishType || !self[v_do_draw_self] || !(self[v_jellyfish_type] > 0)) return;
    const Value a = 0.5 * self[v_base_light_alpha] * self[v_lerp_in] * self[v_lerp_in] * self[v_image_alpha];
    const Value glow = kGlowScale * self[v_scl] * self[v_light_scale];
    const Value rays = kRaysScale * self[v_scl];
    f_gpu_set_blendmode(kBlendAdd);
    Sprite(s_light, self[v_x], self[v_y], self[v_image_xscale] * glow, self[v_image_yscale] * glow,
           self[v_light_color], kGlowShare * a);
    if (self[v_do_draw_rays])
      Sprite(s_jellyfish_rays, self[v_x], self[v_y], self[v_image_xscale] * rays, self[v_image_yscale] * rays,
             kWhite, kGlowShare * a, global[v_time] / kRaysTurn);
    f_gpu_set_blendmode(kBlendNormal);
  });
}

TSL_EVENT_IN(game::level_setup_draw, o_level_setup, Draw, 0) {
  const Value frame_scale = kBarWidth / f_sprite_get_width(s_block_bar_frame);
  const Value fill_scale = kFillWidth / f_sprite_get_width(s_block_bar_fill);
  RobotLights();
  tsl::With(par_jellyfish_magma, [&] { tsl::Context::Innermost()->Self()[v_draw_explosion_warn](); });
  if (!global[v_dbg_hide_game_ui]) HealthBars(frame_scale, fill_scale);
  JellyfishGlows();
}

TSL_EVENT_IN(game::level_setup_draw, o_level_setup, CleanUp, 0) {
  f_audio_stop_sound(snd_ocean_ambience);
}

}  // namespace game::level_setup_draw
