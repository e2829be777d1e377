// The skill-tree screen's particle bursts and sparks: o_vfx instances that do not draw themselves,
// appended to an array that the screen draws. A purchase throws stars and crumbs around the node
// (more, faster and hue-cycling when it reached the node's maximum, with staggered sparkles), and a
// burst around the description card (rising in a row, or flying outward at the maximum). The
// station's Step spawns rainbow sparks for rare nodes, sparkles for a selected rare node and
// bubbles inside the experience bar. Each particle's step method is bound to the particle.

#include "game/Game_Names.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills::upgrade_area_bursts {

constexpr int32_t kCyan = 0xFFFA00, kGreen = 0x22FF00;
// The spring that brings a stretched particle back to scale 1.
constexpr double kSpringPull = 0.75, kSpringEase = 0.3, kStretch = 1.8;
// The hue clock of colour-cycling particles, in milliseconds per hue step.
constexpr double kHueClock = 4;
// Sparks: their distance from the anchor on each axis, animation, speed and slowing.
constexpr double kSparkNearest = 6, kSparkFarthest = 20;
constexpr double kSparkAnimationSlowest = 0.25, kSparkAnimationFastest = 0.3;
constexpr double kSparkSlowest = 0.5, kSparkFastest = 0.8, kSparkSlowing = 0.12;
constexpr int32_t kMaxSparkles = 16, kSparkleGapShortest = 2, kSparkleGapLongest = 12;
// Stars and crumbs: counts, extra per colour factor, speeds and animation.
constexpr int32_t kStarsFewest = 10, kStarsMost = 12, kCrumbsFewest = 12, kCrumbsMost = 14,
                  kExtraPerFactor = 20;
constexpr double kStarAnimationSlowest = 0.8, kStarAnimationFastest = 1;
constexpr double kStarSlowest = 2, kStarFastest = 3.5, kColourfulStarFastest = 6.5,
                 kColourfulCrumbFastest = 7.5;
constexpr double kCrumbAnimation = 0.6, kBurstSlowing = 0.08;
constexpr int32_t kCrumbLifeShortest = 8, kCrumbLifeLongest = 26;
constexpr double kCrumbGravity = 0.02;
// The description card's bursts.
constexpr int32_t kMaxBurstFewest = 20, kMaxBurstMost = 30, kRowBurstFewest = 16, kRowBurstMost = 24;
constexpr double kCardReach = 4, kRowDrop = 10, kRowSnap = 4;
constexpr double kMaxBurstSlowest = 5, kMaxBurstFastest = 8, kMaxBurstSpeedShare = 0.75;
constexpr double kCardAnimationSlowest = 0.8, kCardAnimationFastest = 1.4, kMaxBurstAnimationShare = 0.9;
constexpr double kRiseSlowest = 2, kRiseFastest = 5, kRiseFactor = -1.5, kFallCap = 1.5;
constexpr int32_t kCardFlash = 16;
// Bubbles: their spread under the bar, speed, alpha and the height at which they end.
constexpr int32_t kBubbleSpread = 60;
constexpr double kBubbleTop = 10, kBubbleBottom = 30, kBubbleSlowest = 0.3, kBubbleFastest = 0.35;
constexpr double kBubbleFaintest = 0.2, kBubbleStrongest = 0.8, kBubbleGone = -50, kBubbleWaitShare = 0.4;
constexpr double kUp = 90;
constexpr int32_t kSparkEvery = 16;

Value NewParticle(const Value& p_x, const Value& p_y) {
  return f_instance_create_depth(p_x, p_y, 0, o_vfx);
}

// One axis of a spark's offset: its distance, then its side, drawn in that order.
Value SparkOffset() {
  const Value reach = f_random_range(kSparkNearest, kSparkFarthest);
  const Value side = f_choose(-1, 1);
  return reach * side;
}

// A distance from p_low to p_high on a random side, the side drawn first.
Value SidedReach(const Value& p_low, const Value& p_high) {
  const Value side = f_choose(-1, 1);
  return side * f_random_range(p_low, p_high);
}

void Append(const Value& p_owner, const tsl::Variable& p_list, const tsl::Variable& p_count,
            const Value& p_particle) {
  f_array_push(p_owner[p_list], p_particle);
  p_owner[p_count] += 1;
}

// The particle's step method, bound to the particle (an instance id).
void UpgradeAreaBurstsBind(const Value& p_particle, script::CompiledFunction p_step) {
  p_particle[v_step] = f_method(p_particle, tsl::Method(p_step, nullptr));
}

void SpringScale(tsl::Holder& self) {
  self[v_image_xscale_spd] =
      f_lerp(self[v_image_xscale_spd], (1 - self[v_image_xscale]) * kSpringPull, kSpringEase);
  self[v_image_yscale_spd] =
      f_lerp(self[v_image_yscale_spd], (1 - self[v_image_yscale]) * kSpringPull, kSpringEase);
  self[v_image_xscale] += self[v_image_xscale_spd];
  self[v_image_yscale] += self[v_image_yscale_spd];
}

Value CycledHue(tsl::Holder& self) {
  return f_make_color_hsv((global[v_current_time] / kHueClock + self[v_color_offset]) % 256, 255, 255);
}

void ColourCycle(tsl::Holder& self) {
  if (self[v_is_colorful]) self[v_image_blend] = CycledHue(self);
}

Value NewSpark(script::CompiledFunction p_step) {
  const Value x = SparkOffset();
  const Value y = SparkOffset();
  const Value spark = NewParticle(x, y);
  spark[v_sprite_index] = s_menu_logo_particle_big;
  spark[v_image_alpha] = 0;
  spark[v_imagespeed] = f_random_range(kSparkAnimationSlowest, kSparkAnimationFastest);
  spark[v_do_draw_self] = false;
  spark[v_speed] = f_random_range(kSparkSlowest, kSparkFastest);
  spark[v_direction] = f_point_direction(0, 0, x, y);
  spark[v_desacelec] = kSparkSlowing;
  spark[v_image_xscale] = kStretch;
  spark[v_image_yscale] = 1 / spark[v_image_xscale];
  spark[v_color_offset] = f_irandom(255);
  spark[v_image_xscale_spd] = 0;
  spark[v_image_yscale_spd] = 0;
  UpgradeAreaBurstsBind(spark, p_step);
  return spark;
}

// Spring scale: the stretched particle wobbles back to scale 1.
TSL_SCRIPT_IN(game::skills::upgrade_area_bursts, anon_40_18_40_tsl_Object_o_upgrade_area_Create_0) {
  SpringScale(self);
}

// Colour cycle: a colourful particle turns through the hues from its own offset.
TSL_SCRIPT_IN(game::skills::upgrade_area_bursts, anon_40_19_40_tsl_Object_o_upgrade_area_Create_0) {
  ColourCycle(self);
}

// Falling: the colour cycle, a growing fall, and the end once its time has run out.
TSL_SCRIPT_IN(game::skills::upgrade_area_bursts, anon_40_20_40_tsl_Object_o_upgrade_area_Create_0) {
  ColourCycle(self);
  self[v_grav] += kCrumbGravity;
  self[v_y] += self[v_grav];
  const Value left = self[v_delay_disappear];
  self[v_delay_disappear] -= 1;
  if (left <= 0) f_instance_destroy();
}

// Rising: the particle drifts up, slowing, and springs back to scale 1.
TSL_SCRIPT_IN(game::skills::upgrade_area_bursts, anon_40_21_40_tsl_Object_o_upgrade_area_Create_0) {
  self[v_x] += self[v_velh];
  self[v_y] += f_min(self[v_velv] + self[v_gravspeed], kFallCap);
  self[v_velh] = f_lerp(self[v_velh], 0, self[v_desacelec]);
  self[v_velv] = f_lerp(self[v_velv], 0, self[v_desacelec]);
  SpringScale(self);
}

// The rainbow and sparkle sparks: a hue of their own, shown from their first step, springing.
TSL_SCRIPT_IN(game::skills::upgrade_area_bursts, anon_40_22_40_tsl_Object_o_upgrade_area_Create_0) {
  self[v_image_blend] = CycledHue(self);
  self[v_image_alpha] = 1;
  SpringScale(self);
}

// A bubble ends once it has risen above the bar.
TSL_SCRIPT_IN(game::skills::upgrade_area_bursts, anon_40_23_40_tsl_Object_o_upgrade_area_Create_0) {
  if (self[v_y] <= kBubbleGone) f_instance_destroy();
}

}  // namespace game::skills::upgrade_area_bursts

namespace game::skills {

Value NewColourSpark() {
  using namespace upgrade_area_bursts;
  return NewSpark(tsl_Script_anon_40_22_40_tsl_Object_o_upgrade_area_Create_0);
}

void MaxLevelSparkles(const Value& p_holder) {
  using namespace upgrade_area_bursts;
  Value delay = 0;
  for (int32_t i = 0; i < kMaxSparkles; ++i) {
    const Value x = SparkOffset();
    const Value y = SparkOffset();
    const Value sparkle = NewParticle(x, y);
    sparkle[v_sprite_index] = s_menu_logo_particle_big;
    sparkle[v_delay_start] = delay;
    sparkle[v_imagespeed] = f_random_range(kSparkAnimationSlowest, kSparkAnimationFastest);
    sparkle[v_do_draw_self] = false;
    sparkle[v_speed] = f_random_range(kSparkSlowest, kSparkFastest);
    sparkle[v_direction] = f_point_direction(0, 0, x, y);
    sparkle[v_desacelec] = kSparkSlowing;
    sparkle[v_image_xscale] = kStretch;
    sparkle[v_image_yscale] = 1 / kStretch;
    sparkle[v_image_xscale_spd] = 0;
    sparkle[v_image_yscale_spd] = 0;
    UpgradeAreaBurstsBind(sparkle, tsl_Script_anon_40_18_40_tsl_Object_o_upgrade_area_Create_0);
    Append(p_holder, v_buy_particles, v_buy_particles_n, sparkle);
    delay += f_irandom_range(kSparkleGapShortest, kSparkleGapLongest);
  }
}

void NodeBurst(const Value& p_holder, double p_colour_factor) {
  using namespace upgrade_area_bursts;
  const bool colourful = p_colour_factor > 0;
  const Value stars = f_irandom_range(kStarsFewest, kStarsMost) + kExtraPerFactor * p_colour_factor;
  for (Value i = 0; i < stars; i += 1) {
    const Value star = NewParticle(0, 0);
    star[v_sprite_index] = s_skill_star;
    star[v_image_index] = f_choose(0, 1, 1, 2, 2);
    star[v_imagespeed] = f_random_range(kStarAnimationSlowest, kStarAnimationFastest);
    star[v_direction] = f_irandom(360);
    star[v_speed] = f_random_range(kStarSlowest, kStarFastest);
    if (colourful) star[v_speed] = f_random_range(kStarSlowest, kColourfulStarFastest);
    star[v_is_colorful] = colourful;
    if (colourful) star[v_color_offset] = f_irandom(255);
    star[v_desacelec] = kBurstSlowing;
    star[v_do_draw_self] = false;
    UpgradeAreaBurstsBind(star, tsl_Script_anon_40_19_40_tsl_Object_o_upgrade_area_Create_0);
    Append(p_holder, v_buy_particles, v_buy_particles_n, star);
  }
  const Value crumbs = f_irandom_range(kCrumbsFewest, kCrumbsMost) + kExtraPerFactor * p_colour_factor;
  for (Value i = 0; i < crumbs; i += 1) {
    const Value crumb = NewParticle(0, 0);
    crumb[v_sprite_index] = s_skill_crumb;
    crumb[v_image_index] = f_choose(0, 1, 1, 2, 2);
    crumb[v_imagespeed] = kCrumbAnimation;
    crumb[v_delay_disappear] = f_irandom_range(kCrumbLifeShortest, kCrumbLifeLongest);
    crumb[v_direction] = f_irandom(360);
    crumb[v_is_colorful] = colourful;
    if (colourful) {
      crumb[v_speed] = f_random_range(kStarSlowest, kColourfulCrumbFastest);
      crumb[v_color_offset] = f_irandom(255);
    }
    crumb[v_desacelec] = kBurstSlowing;
    crumb[v_do_draw_self] = false;
    crumb[v_grav] = 0;
    UpgradeAreaBurstsBind(crumb, tsl_Script_anon_40_20_40_tsl_Object_o_upgrade_area_Create_0);
    Append(p_holder, v_buy_particles, v_buy_particles_n, crumb);
  }
}

void DescriptionBurst(tsl::Holder& self, bool p_on_max) {
  using namespace upgrade_area_bursts;
  const Value station = self;
  const Value half_w = self[v_skill_desc_surfw] * 0.5 + kCardReach;
  if (p_on_max) {
    const Value count = f_irandom_range(kMaxBurstFewest, kMaxBurstMost);
    for (Value i = 0; i < count; i += 1) {
      const Value delay = f_choose(0, 0, 1, 2);
      const Value x = SidedReach(kCardReach, half_w);
      const Value y = SidedReach(kCardReach, self[v_skill_desc_surfh] * 0.5 + kCardReach);
      const Value particle = NewParticle(self[v_skill_desc_surfx] + x, self[v_skill_desc_surfy] + y);
      particle[v_sprite_index] = s_hud_title_sparkle;
      particle[v_speed] = f_random_range(kMaxBurstSlowest, kMaxBurstFastest) * kMaxBurstSpeedShare;
      particle[v_image_index] = f_choose(0, 0, 0, 1, 1, 2);
      particle[v_image_blend] = kCyan;
      particle[v_delay_start] = delay;
      particle[v_imagespeed] =
          f_random_range(kCardAnimationSlowest, kCardAnimationFastest) * kMaxBurstAnimationShare;
      particle[v_do_draw_self] = false;
      particle[v_direction] = f_point_direction(0, 0, x, y);
      particle[v_desacelec] = kSparkSlowing;
      Append(station, v_description_particles, v_description_particles_n, particle);
    }
    self[v_skill_desc_delay_white] = kCardFlash;
    return;
  }
  const Value count = 2 * f_irandom_range(kRowBurstFewest, kRowBurstMost);
  for (Value i = 0; i < count; i += 1) {
    const Value delay = f_choose(0, 1, 2);
    const Value x = f_floor(SidedReach(kCardReach, half_w) / kRowSnap) * kRowSnap;
    const Value y = -self[v_skill_desc_surfh] * 0.5 + kRowDrop;
    const Value particle = NewParticle(self[v_skill_desc_surfx] + x, self[v_skill_desc_surfy] + y);
    particle[v_sprite_index] = s_hud_title_sparkle;
    particle[v_image_index] = f_choose(0, 1, 1, 2, 2);
    particle[v_image_blend] = kGreen;
    particle[v_delay_start] = delay;
    particle[v_imagespeed] = f_random_range(kCardAnimationSlowest, kCardAnimationFastest);
    particle[v_do_draw_self] = false;
    particle[v_velh] = 0;
    particle[v_velv] = f_random_range(kRiseSlowest, kRiseFastest) * kRiseFactor;
    particle[v_gravspeed] = 0;
    particle[v_direction] = f_point_direction(0, 0, x, y);
    particle[v_desacelec] = kSparkSlowing;
    particle[v_image_xscale] = kStretch;
    particle[v_image_yscale] = 1 / kStretch;
    particle[v_image_xscale_spd] = 0;
    particle[v_image_yscale_spd] = 0;
    UpgradeAreaBurstsBind(particle, tsl_Script_anon_40_21_40_tsl_Object_o_upgrade_area_Create_0);
    Append(station, v_description_particles, v_description_particles_n, particle);
  }
}

void StepRainbowSparks(tsl::Holder& self) {
  using namespace upgrade_area_bursts;
  const Value station = self;
  const Value gathered = self[v_delay_rainbow_buy_particles];
  self[v_delay_rainbow_buy_particles] += 1;
  if (gathered >= kSparkEvery) {
    Append(station, v_rainbow_buy_particles, v_rainbow_buy_particles_n, NewColourSpark());
    self[v_delay_rainbow_buy_particles] -= kSparkEvery;
  }
  ForEachLive(station, v_rainbow_buy_particles, v_rainbow_buy_particles_n, [](const Value&) {});
}

void StepBubbles(tsl::Holder& self) {
  using namespace upgrade_area_bursts;
  const Value station = self;
  if (global[v_skill_tree_ui]) {
    const Value delay = self[v_delay_bubble_particles];
    self[v_delay_bubble_particles] -= 1;
    if (delay <= 0) {
      const Value spread = f_irandom(kBubbleSpread);
      const Value side = f_choose(-1, 1);
      const Value rise = f_random_range(kBubbleTop, kBubbleBottom);
      const Value bubble = NewParticle(spread * side, rise);
      bubble[v_sprite_index] = s_skill_bubble;
      bubble[v_image_index] = f_choose(1, 1, 2, 2, 2);
      bubble[v_imagespeed] = 0;
      bubble[v_image_alpha] = f_random_range(kBubbleFaintest, kBubbleStrongest);
      bubble[v_do_draw_self] = false;
      bubble[v_animation_kills] = false;
      UpgradeAreaBurstsBind(bubble, tsl_Script_anon_40_23_40_tsl_Object_o_upgrade_area_Create_0);
      bubble[v_direction] = kUp;
      bubble[v_speed] = f_random_range(kBubbleSlowest, kBubbleFastest);
      bubble[v_desacelec] = 0;
      Append(station, v_bubble_particles, v_bubble_particles_n, bubble);
      self[v_delay_bubble_particles] = f_choose(30, 40, 50, 60) * kBubbleWaitShare;
    }
  }
  ForEachLive(station, v_bubble_particles, v_bubble_particles_n, [](const Value&) {});
}

}  // namespace game::skills
