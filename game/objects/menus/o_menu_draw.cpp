// o_menu's drawing: the background of six layers that scroll sideways and, on the first title of a
// run, rise into view (Draw End, in the room); and on the interface (Draw GUI Begin) the intro (a
// dark pause, the logo's burst with its particles and sound, a second pause, then the rise), the
// darkening overlay, the springy logo with its white flash, the blinking start prompt on the
// press-start page and the version line on the others.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::menu_draw {

constexpr int32_t kAllColourBits = -1;
constexpr int32_t kGreyVersion = 11184810;
constexpr int32_t kPressStart = 0;
constexpr int32_t kGamepad = 1;

// The background layers, in drawing order: sideways speed and vertical depth factor. The fifth
// is drawn through the background shader, the sixth is the hammock, chosen by its colour.
struct BackgroundLayer {
  double speed;
  double depth;
};
constexpr BackgroundLayer kLayers[] = {{0.05, 0.1}, {0.1, 0.3}, {0, 0.8}, {0, 0.8}, {0, 0.8}, {0, 0.8}};
constexpr int32_t kShadedLayer = 4;
constexpr int32_t kHammockLayer = 5;
constexpr double kScrollSpeed = 0.5;
constexpr int32_t kMinWidth = 640, kMinHeight = 360;
constexpr int32_t kPageShift = 60;
constexpr int32_t kHammockFrameTime = 140;
constexpr int32_t kShaderTimeDivisor = 3;

// The intro: the dark pause, the pause after the burst, their short forms with the cheat, and the
// rise's rate and how it quickens.
constexpr int32_t kDarkPause = 120, kBurstPause = 90, kCheatPause = 10;
constexpr double kRiseRate = 0.01, kRiseQuickening = 0.001, kCheatQuickening = 0.4;
constexpr double kBurstAngle = 20, kBurstSquash = 1.4;
constexpr int32_t kWhiteFrames = 36, kWhiteFade = 12;
constexpr int32_t kBurstPriority = 2;
// The overlay's opacity on the press-start page, and what the other pages add.
constexpr double kOverlayBase = 0.2, kOverlayPages = 0.2, kOverlayEase = 0.2;
// The logo: top margin, bob, and how far it slides right on the other pages.
constexpr int32_t kLogoTop = 40, kLogoBob = 4, kLogoBobPeriod = 20, kLogoSlideBack = 20;
constexpr int32_t kShadowDrop = 2;
constexpr double kSpringPull = 0.5, kSpringEase = 0.2, kAngleSpringPull = 0.6, kAngleSpringEase = 0.1;
// The prompt: shown 1200 ms, hidden 600 ms, 40 pixels above the bottom; the version line's place.
constexpr int32_t kPromptPeriod = 600, kPromptPhases = 3, kPromptBottom = 40;
constexpr int32_t kVersionLeft = 10, kVersionBottom = 8;
constexpr double kRisen = 0.1;
// The burst's particles.
constexpr int32_t kBigParticles = 12, kSmallParticles = 36;
constexpr double kParticleSlowing = 0.12;
constexpr double kBigSquash = 1.8;
constexpr double kParticleSpring = 0.75, kParticleSpringEase = 0.3;

// The sixth layer's sprite: the hammock in its colour.
Value HammockSprite() {
  const Value colour = global[v_hammock_color];
  if (colour == 2) return Value(s_menu_bg_hammock_2);
  if (colour == 1) return Value(s_menu_bg_hammock_1);
  return Value(s_menu_bg_hammock_0);
}

// The shaded layer, through the background shader with its frame's texel size and rectangle.
void DrawShadedLayer(const Value& p_sprite, const Value& p_x, const Value& p_y) {
  f_shader_set(sh_menu_bg);
  const Value texture = f_sprite_get_texture(p_sprite, 0);
  const Value uvs = f_sprite_get_uvs(p_sprite, 0);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_menu_bg, "u_white_alpha"_s), 0);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_menu_bg, "u_time"_s),
                         global[v_current_time] / kShaderTimeDivisor);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_menu_bg, "u_texel"_s), f_texture_get_texel_width(texture),
                         f_texture_get_texel_height(texture));
  f_shader_set_uniform_f(f_shader_get_uniform(sh_menu_bg, "u_uvs"_s), uvs[0], uvs[1], uvs[2], uvs[3]);
  f_draw_sprite_ext(p_sprite, 0, p_x, p_y, 1, 1, 0, kAllColourBits, 1);
  f_shader_reset();
}

// The 12 large and 36 small particles of the logo's burst, as offsets from the logo.
void Burst(tsl::Holder& self) {
  for (int32_t i = 0; i < kBigParticles + kSmallParticles; ++i) {
    const bool big = i < kBigParticles;
    // Each axis draws its distance, then its side.
    const Value reach_x = big ? f_random_range(100, 190) : f_random_range(0, 150);
    const Value side_x = f_choose(-1, 1);
    const Value reach_y = big ? f_random_range(60, 80) : f_random_range(4, 30);
    const Value side_y = f_choose(-1, 1);
    const Value dx = reach_x * side_x;
    const Value dy = reach_y * side_y;
    const Value vfx = f_instance_create_depth(dx, dy, 0, o_vfx);
    if (big) {
      vfx[v_sprite_index] = s_menu_logo_particle_big;
      vfx[v_image_alpha] = 0;
      vfx[v_imagespeed] = f_random_range(0.25, 0.3);
      vfx[v_speed] = f_random_range(0.5, 0.8);
      vfx[v_image_xscale] = kBigSquash;
      vfx[v_image_yscale] = 1 / kBigSquash;
      vfx[v_image_xscale_spd] = 0;
      vfx[v_image_yscale_spd] = 0;
      vfx[v_step] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_menu_Draw_74, vfx.Object());
    } else {
      vfx[v_sprite_index] = s_menu_logo_particle_small;
      vfx[v_image_index] = f_choose(0, 1, 1, 2, 2);
      vfx[v_imagespeed] = f_random_range(0.7, 1);
      vfx[v_speed] = f_random_range(4, 4.5);
    }
    vfx[v_direction] = f_point_direction(0, 0, dx, dy);
    vfx[v_desacelec] = kParticleSlowing;
    vfx[v_do_draw_self] = false;
    f_array_push(self[v_logo_particles], vfx);
    self[v_logo_particles_n] += 1;
  }
}

// One frame of the intro: the dark pause, the burst, the second pause and the rise.
void StepIntro(tsl::Holder& self) {
  const bool faster = bool(global[v_debug_cheats][v_faster_cutscenes]);
  const Value state = self[v_state];
  if (state == ""_s) {
    self[v_show_logo] = false;
    if (self[v_delay_start] == -1) self[v_delay_start] = faster ? kCheatPause : kDarkPause;
    const Value before = self[v_delay_start];
    self[v_delay_start] -= 1;
    if (before <= 0) self[v_state] = "in"_s;
  } else if (state == "in"_s) {
    self[v_state] = "parallax"_s;
    self[v_delay_start] = faster ? kCheatPause : kBurstPause;
    self[v_show_logo] = true;
    self[v_logo_spring_angle] = kBurstAngle;
    self[v_logo_spring_xscl] = kBurstSquash;
    self[v_logo_spring_yscl] = 1 / kBurstSquash;
    self[v_logo_delay_white] = kWhiteFrames;
    play_sound(snd_menu_logo, kBurstPriority);
    Burst(self);
    self[v_parallax_lerp_speed] = kRiseRate;
  } else if (state == "parallax"_s) {
    const Value before = self[v_delay_start];
    self[v_delay_start] -= 1;
    if (before <= 0) {
      global[v_parallax_menu_offset_position] =
          f_lerp(global[v_parallax_menu_offset_position], 0, self[v_parallax_lerp_speed]);
      self[v_parallax_lerp_speed] =
          f_lerp(self[v_parallax_lerp_speed], 1, kRiseQuickening + (faster ? kCheatQuickening : 0));
    }
  }
}

// Each burst particle's sprite at its offset from the logo, in one colour (its own blend and
// alpha when p_colour is undefined), or a shadow in black two pixels lower.
void DrawParticles(tsl::Holder& self, const Value& p_x, const Value& p_y, bool p_shadow) {
  const Value particles = self[v_logo_particles];
  for (int32_t i = 0; i < self[v_logo_particles_n]; ++i) {
    const Value p = particles[i];
    if (!f_instance_exists(p)) continue;
    f_draw_sprite_ext(p[v_sprite_index], p[v_image_index], p_x + p[v_x],
                      p_y + (p_shadow ? kShadowDrop : 0) + p[v_y], p[v_image_xscale], p[v_image_yscale],
                      p[v_image_angle], p_shadow ? Value(kBlack) : p[v_image_blend], p[v_image_alpha]);
  }
}

// The logo (with its particles, its shadow and its white flash) at its place: centred on the
// press-start page, slid right on the others, bobbing.
void DrawLogo(tsl::Holder& self) {
  const Value s = global[v_ui_scale];
  const Value w = f_sprite_get_width(s_menu_logo) * s;
  const Value h = f_sprite_get_height(s_menu_logo) * s;
  const Value bob = f_dcos(global[v_current_time] / kLogoBobPeriod) * kLogoBob * s;
  const Value centre = global[v_ui_width] / 2;
  const Value x = f_lerp(centre, centre + w / 2 - kLogoSlideBack, 1 - self[v_logo_lerp]);
  const Value y = kLogoTop * s + bob + h / 2;
  const Value xs = self[v_logo_spring_xscl] * s;
  const Value ys = self[v_logo_spring_yscl] * s;
  const Value angle = self[v_logo_spring_angle];
  // Particles that have ended leave the list, the next one keeping its place in the walk.
  for (int32_t i = 0; i < self[v_logo_particles_n]; ++i) {
    if (f_instance_exists(self[v_logo_particles][i])) continue;
    f_array_delete(self[v_logo_particles], i, 1);
    self[v_logo_particles_n] -= 1;
    --i;
  }
  if (!self[v_show_logo]) return;
  DrawParticles(self, x, y, true);
  f_draw_sprite_ext(s_menu_logo, 0, x, y + kShadowDrop, xs, ys, angle, kBlack, 1);
  f_draw_sprite_ext(s_menu_logo, 0, x, y, xs, ys, angle, kAllColourBits, 1);
  if (self[v_logo_delay_white] > 0) {
    f_gpu_set_fog(true, kWhite, 0, 1);
    f_draw_sprite_ext(s_menu_logo, 0, x, y, xs, ys, angle, kAllColourBits,
                      self[v_logo_delay_white] / kWhiteFade);
    f_gpu_set_fog(false, kWhite, 0, 1);
    self[v_logo_delay_white] -= 1;
  }
  DrawParticles(self, x, y, false);
}

// The logo's springs: its squash and its wobble ease back to rest.
void SpringLogo(tsl::Holder& self) {
  self[v_logo_spring_xscl_spd] =
      f_lerp(self[v_logo_spring_xscl_spd], (1 - self[v_logo_spring_xscl]) * kSpringPull, kSpringEase);
  self[v_logo_spring_yscl_spd] =
      f_lerp(self[v_logo_spring_yscl_spd], (1 - self[v_logo_spring_yscl]) * kSpringPull, kSpringEase);
  self[v_logo_spring_xscl] += self[v_logo_spring_xscl_spd];
  self[v_logo_spring_yscl] += self[v_logo_spring_yscl_spd];
  self[v_logo_spring_angle_spd] =
      f_lerp(self[v_logo_spring_angle_spd], -self[v_logo_spring_angle] * kAngleSpringPull, kAngleSpringEase);
  self[v_logo_spring_angle] += self[v_logo_spring_angle_spd];
}

// The start prompt, blinking, on the press-start page once the background has risen.
void DrawPrompt(tsl::Holder& self) {
  draw_set_align(1, 2);
  const bool hidden = (f_floor(global[v_current_time] / kPromptPeriod) + 1) % kPromptPhases == 0;
  if (global[v_parallax_menu_offset_position] > kRisen || self[v_current_page] != kPressStart || hidden)
    return;
  const bool gamepad = o_input[v_state] == kGamepad;
  const Value arguments = tsl::NewArray({gamepad ? "START"_s : "ENTER"_s});
  const Value text = f_string_ext(f_ds_map_find_value(global[v_string_map], "press_start"_s), arguments);
  draw_text_outline(global[v_ui_width] / 2, global[v_ui_height] - kPromptBottom, text, global[v_ui_scale]);
}

// A large burst particle's step: shown, its squash springing back.
TSL_SCRIPT_IN(game::menu_draw, anon_40_1_40_tsl_Object_o_menu_Draw_74) {
  self[v_image_alpha] = 1;
  self[v_image_xscale_spd] =
      f_lerp(self[v_image_xscale_spd], (1 - self[v_image_xscale]) * kParticleSpring, kParticleSpringEase);
  self[v_image_yscale_spd] =
      f_lerp(self[v_image_yscale_spd], (1 - self[v_image_yscale]) * kParticleSpring, kParticleSpringEase);
  self[v_image_xscale] += self[v_image_xscale_spd];
  self[v_image_yscale] += self[v_image_yscale_spd];
}

// Draw End: the background layers, scrolled and lifted by the title's offset.
TSL_EVENT_IN(game::menu_draw, o_menu, Draw, 73) {
  self[v_parallax_x] -= kScrollSpeed;
  const Value w = f_max(global[v_camera_width], kMinWidth);
  const Value h = f_max(global[v_camera_height], kMinHeight);
  const Value sprites =
      tsl::NewArray({s_menu_bg_1, s_menu_bg_2, s_menu_bg_3, s_menu_bg_4, s_menu_bg_5, HammockSprite()});
  if (global[v_parallax_menu_offset_position] == -1)
    global[v_parallax_menu_offset_position] = h / kLayers[0].depth;
  const Value sw = f_sprite_get_width(sprites[0]);
  const Value sh = f_sprite_get_height(sprites[0]);
  const Value shift = (1 - self[v_logo_lerp]) * kPageShift;
  Value xscale = 3 * w / sw;
  const Value yscale = h / sh;
  for (int32_t i = 0; i < int32_t(std::size(kLayers)); ++i) {
    const Value frame = i == kHammockLayer ? f_floor(global[v_current_time] / kHammockFrameTime) : Value(0);
    Value x = global[v_cam_x] + (self[v_parallax_x] * kLayers[i].speed + shift) % sw;
    const Value y = global[v_cam_y] + global[v_parallax_menu_offset_position] * kLayers[i].depth;
    if (kLayers[i].speed > 0)
      x -= w;
    else
      xscale = w / sw;
    if (i == kShadedLayer)
      DrawShadedLayer(sprites[i], x + w - sw, y + h - sh);
    else
      f_draw_sprite_ext(sprites[i], frame, x, y, xscale, yscale, 0, kAllColourBits, 1);
  }
}

// Draw GUI Begin: the intro's frame, the overlay, the logo, the prompt and the version line.
TSL_EVENT_IN(game::menu_draw, o_menu, Draw, 74) {
  StepIntro(self);
  const Value target = (1 - self[v_logo_lerp]) * kOverlayPages + kOverlayBase;
  self[v_alpha] = f_lerp(self[v_alpha], target, kOverlayEase);
  f_draw_set_alpha(self[v_alpha]);
  f_draw_set_colour(kBlack);
  f_draw_rectangle(0, 0, global[v_ui_width], global[v_ui_height], false);
  f_draw_set_colour(kWhite);
  f_draw_set_alpha(1);
  DrawLogo(self);
  SpringLogo(self);
  DrawPrompt(self);
  draw_set_align(0, 2);
  const Value s = global[v_ui_scale];
  draw_text_outline(kVersionLeft * s, global[v_ui_height] - kVersionBottom * s, get_version_text(), s,
                    undefined, kGreyVersion, undefined, 1 - self[v_logo_lerp]);
  draw_set_align(-1, -1);
}

}  // namespace game::menu_draw
