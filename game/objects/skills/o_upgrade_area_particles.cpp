// The skill-tree screen's overlay particles: o_vfx instances that do not draw themselves, kept by
// the station in one array per panel and drawn by its Draw GUI relative to that panel (the
// description card's burst in tree coordinates, the experience bar's sparks and bubbles, the
// prestige title's burst and sparkles). Drawing a family forgets its dead entries, except the
// bubbles, which the station's Step prunes. While the bar is full, the Draw GUI spawns a spark
// every frame and a sparkle every 9 to 21 frames.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills::upgrade_area_particles {

constexpr int32_t kGreen = 0x22FF00;
// The sparks: the bar's half-size they start in, their scatter, their depth above the station.
constexpr double kBarHalfWidth = 55, kBarHalfHeight = 2.5;
constexpr double kScatter = 2, kCentreLineReach = 5;
constexpr int32_t kDepthAbove = 5;
constexpr double kSlowestAnimation = 0.6, kFastestAnimation = 1;
constexpr double kSlowest = 0.5, kFastest = 1, kLaunch = 1;
constexpr double kSlowing = 0.1;
constexpr int32_t kHueSpread = 10;
constexpr int32_t kSparkleWaitShortest = 8, kSparkleWaitLongest = 20;

// One particle's sprite at (x, y), with its own frame, scales and angle.
void DrawAt(const Value& p_particle, const Value& p_x, const Value& p_y, const Value& p_colour,
            const Value& p_alpha) {
  f_draw_sprite_ext(p_particle[v_sprite_index], p_particle[v_image_index], p_x, p_y,
                    p_particle[v_image_xscale], p_particle[v_image_yscale], p_particle[v_image_angle],
                    p_colour, p_alpha);
}

// A particle with a black shadow one pixel down and left, both about the anchor.
void DrawShadowed(const Value& p_particle, const Value& p_ax, const Value& p_ay, const Value& p_alpha) {
  DrawAt(p_particle, p_ax + p_particle[v_x] - 1, p_ay + p_particle[v_y] + 1, kBlack, p_alpha);
  DrawAt(p_particle, p_ax + p_particle[v_x], p_ay + p_particle[v_y], p_particle[v_image_blend], p_alpha);
}

void DrawDescriptionFamily(tsl::Holder& self, const ScreenFrame& p_frame) {
  const Value station = self;
  f_gpu_set_blendmode(kBlendAdd);
  game::skills::ForEachLive(station, v_description_particles, v_description_particles_n,
                            [&](const Value& particle) {
                              particle[v_x] += p_frame.zx;
                              particle[v_y] += p_frame.zy;
                              if (particle[v_delay_start] > 0) return;
                              DrawAt(particle, particle[v_x] - station[v_ui_xoffset],
                                     particle[v_y] - station[v_ui_yoffset], particle[v_image_blend], 1);
                            });
  f_gpu_set_blendmode(kBlendNormal);
}

// The bubbles, in the bar's own frame; dead ones stay for the Step to prune.
void DrawBubbleFamily(tsl::Holder& self, const ScreenFrame& p_frame, const Value& p_pa) {
  if (p_frame.fade < 0.999) return;
  for (Value i = 0; i < self[v_bubble_particles_n]; i += 1) {
    const Value particle = self[v_bubble_particles][i];
    if (f_instance_exists(particle))
      DrawAt(particle, particle[v_x], particle[v_y], particle[v_image_blend], particle[v_image_alpha] * p_pa);
  }
}

// The experience spark's step: its hue follows the bar's rainbow clock, shifted by its own offset.
TSL_SCRIPT_IN(game::skills::upgrade_area_particles, anon_40_1_40_tsl_Object_o_upgrade_area_Draw_64) {
  const Value station = o_upgrade_area;
  self[v_image_blend] = f_make_color_hsv((station[v_xp_rainbow_time] + self[v_color_offset]) % 256, 255, 255);
}

}  // namespace game::skills::upgrade_area_particles

namespace game::skills {

void DrawParticles(tsl::Holder& self, ParticleFamily p_family, const ScreenFrame& p_frame,
                   const Value& p_pa) {
  using namespace upgrade_area_particles;
  const Value station = self;
  switch (p_family) {
    case ParticleFamily::Description:
      DrawDescriptionFamily(self, p_frame);
      return;
    case ParticleFamily::Bubble:
      DrawBubbleFamily(self, p_frame, p_pa);
      return;
    case ParticleFamily::Experience:
      ForEachLive(station, v_xp_particles, v_xp_particles_n, [&](const Value& particle) {
        DrawShadowed(particle, station[v_xp_ui_x], station[v_xp_ui_y], p_pa);
      });
      return;
    case ParticleFamily::Prestige:
      ForEachLive(station, v_prestige_particles, v_prestige_particles_n, [&](const Value& particle) {
        DrawShadowed(particle, station[v_prestige_x], station[v_prestige_y], p_frame.fade);
      });
      return;
    case ParticleFamily::Sparkle:
      ForEachLive(station, v_sparkle_particles, v_sparkle_particles_n, [&](const Value& particle) {
        DrawAt(particle, station[v_prestige_x] + particle[v_x], station[v_prestige_y] + particle[v_y],
               particle[v_image_blend], p_pa);
      });
      return;
  }
}

void SpawnBarParticles(tsl::Holder& self) {
  using namespace upgrade_area_particles;
  const Value spark_delay = self[v_xp_particles_delay];
  self[v_xp_particles_delay] -= 1;
  if (spark_delay <= 0) {
    const Value ex = f_random_range(-kBarHalfWidth, kBarHalfWidth);
    const Value ey = f_random_range(-kBarHalfHeight, kBarHalfHeight);
    const Value spread = f_choose(-1, 1);
    const Value r = f_random(kScatter);
    const Value q = f_random(kCentreLineReach);
    const Value direction = f_point_direction(ex - f_sign(ex) * q, 0, ex, ey) + r * spread;
    const Value spark = f_instance_create_depth(ex, ey, self[v_depth] + kDepthAbove, o_vfx);
    spark[v_sprite_index] = s_hud_title_sparkle;
    spark[v_image_index] = f_choose(0, 1, 1, 2, 2);
    spark[v_imagespeed] = f_random_range(kSlowestAnimation, kFastestAnimation);
    spark[v_image_blend] = kGreen;
    spark[v_do_draw_self] = false;
    spark[v_direction] = direction;
    spark[v_speed] = f_random_range(kSlowest, kFastest) + kLaunch;
    spark[v_desacelec] = kSlowing;
    const Value hue_side = f_choose(-1, 1);
    const Value hue_shift = f_irandom(kHueSpread);
    spark[v_color_offset] = hue_side * hue_shift;
    spark[v_step] =
        f_method(spark, tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_upgrade_area_Draw_64, nullptr));
    f_array_push(self[v_xp_particles], spark);
    self[v_xp_particles_n] += 1;
    self[v_xp_particles_delay] = 0;
  }
  const Value sparkle_delay = self[v_sparkle_particles_delay];
  self[v_sparkle_particles_delay] -= 1;
  if (sparkle_delay > 0) return;
  self[v_create_sparkle_particle]();
  self[v_sparkle_particles_delay] = f_irandom_range(kSparkleWaitShortest, kSparkleWaitLongest);
}

}  // namespace game::skills
