// The skill tree's prestige header, drawn by the station's Draw GUI once the player has a prestige
// level: the currency counters in the corner (inside the tree's surface), and over the faded tree
// the prestige title over its badge and under it the experience bar, with its number, a glow, a
// passing shine and a rainbow colour while a level-up plays. The bar's bubbles and shine are
// clipped to its target part by a destination-alpha mask. The title text and its sparkle region
// are written every frame, header shown or not.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills::upgrade_area_header {

constexpr int32_t kBarColour = 0xFFFA00;
constexpr int32_t kSourceAlpha = 5, kInverseSourceAlpha = 6, kDestinationAlpha = 7,
                  kInverseDestinationAlpha = 8;
constexpr double kCountersAt = 20;
constexpr int32_t kTwoDigitLevels = 10;
constexpr double kSparkleRoom = 20;
// Placement: the title's height and slide, the bar below it, the badge below the title.
constexpr double kTitleY = 22, kTitleSlide = 6, kBarDrop = 15, kBadgeDrop = 5, kTitleRaise = 3;
constexpr double kSpringPull = 0.5, kSpringEase = 0.2;
constexpr double kRainbowClock = 12;
constexpr double kBarWidth = 110, kBarEdge = 2, kGlowInset = 24;
constexpr double kShown = 0.01, kFullyFaded = 0.999;
constexpr int32_t kShineWait = 90;
constexpr double kShineChance = 5, kShineEase = 0.02, kShineGrowth = 0.4, kShineEnd = 0.999;
constexpr double kMaskAlpha = 0.01;
constexpr double kGlowAlpha = 0.2, kGlowAlphaPerFill = 0.15;
constexpr double kNumberFlashLength = 12;
constexpr int32_t kCentre = 1, kReset = -1;

Value UpgradeAreaHeaderText(const char* p_key) {
  return f_ds_map_find_value(global[v_string_map], Value(p_key));
}

// Step 2: the title text and the sparkle region, in the font current now.
void WriteTitle(tsl::Holder& self) {
  Value level = f_string(global[v_prestige_level]);
  if (self[v_is_prestige_on_max]) {
    level = UpgradeAreaHeaderText("skill_max");
  } else if (global[v_prestige_level] < kTwoDigitLevels) {
    level = "0"_s + level;
  }
  self[v_prestige_text] = f_string("{0} {1}"_s, UpgradeAreaHeaderText("prestige_title"), level);
  self[v_sparkle_region_w] = real_string_width(self[v_prestige_text]) + kSparkleRoom;
  self[v_sparkle_region_h] = real_string_height(self[v_prestige_text]);
}

// Step 4: the title slides into place and springs.
void PlaceTitle(tsl::Holder& self) {
  self[v_prestige_x] = global[v_ui_width] / 2;
  self[v_prestige_y] = kTitleY + kTitleSlide * (1 - self[v_prestige_lerp]);
  self[v_prestige_xscl_spd] =
      f_lerp(self[v_prestige_xscl_spd], (1 - self[v_prestige_xscl]) * kSpringPull, kSpringEase);
  self[v_prestige_yscl_spd] =
      f_lerp(self[v_prestige_yscl_spd], (1 - self[v_prestige_yscl]) * kSpringPull, kSpringEase);
  self[v_prestige_xscl] += self[v_prestige_xscl_spd];
  self[v_prestige_yscl] += self[v_prestige_yscl_spd];
  if (self[v_prestige_delay_white] > 0) self[v_prestige_delay_white] -= 1;
}

// The bar's values of one frame (step 5).
struct Bar {
  Value colour, p, g;
  bool full = false;
  Value bg_xs, fill_xs, goal_xs, glow_xs;
};

Bar MeasureBar(tsl::Holder& self) {
  Bar bar;
  self[v_xp_ui_x] = self[v_prestige_x];
  self[v_xp_ui_y] = self[v_prestige_y] + kBarDrop;
  self[v_xp_rainbow_time] = global[v_current_time] / kRainbowClock;
  bar.colour = kBarColour;
  if (self[v_progress_state] != "idle"_s)
    bar.colour = f_make_color_hsv(self[v_xp_rainbow_time] % 256, 255, 255);
  bar.p = f_round(self[v_xp_progress] * kBarWidth) / kBarWidth;
  bar.g = f_round(self[v_xp_progress_goal] * kBarWidth) / kBarWidth;
  bar.full = self[v_xp_levels] >= self[v_xp_levels_needed];
  bar.bg_xs = (kBarWidth - kBarEdge) / f_sprite_get_width(s_xp_bar_bg);
  const Value strip_w = f_sprite_get_width(s_xp_bar_strip);
  bar.fill_xs = (kBarWidth - kBarEdge) * bar.p / strip_w;
  bar.goal_xs = (kBarWidth - kBarEdge) * bar.g / strip_w;
  bar.glow_xs = 1 + (kBarWidth - kGlowInset) * bar.g / f_sprite_get_width(s_xp_bar_glow);
  return bar;
}

// Step 8: while the bar is full and a level is ahead, a shine crosses it now and then and the
// bar spills sparks and sparkles; off it, the shine is reset (not on the last level).
void Shine(tsl::Holder& self, const Bar& p_bar) {
  if (p_bar.full && !self[v_is_prestige_on_max]) {
    if (self[v_xp_shine_delay] < kShineWait) {
      self[v_xp_shine_delay] += 1;
    } else if (get_chance(kShineChance) || self[v_xp_shine_progress] > 0) {
      self[v_xp_shine_progress] = f_lerp(self[v_xp_shine_progress], 1,
                                         kShineEase + kShineGrowth * f_power(self[v_xp_shine_progress], 2));
      if (self[v_xp_shine_progress] >= kShineEnd) {
        self[v_xp_shine_progress] = 0;
        self[v_xp_shine_delay] = 0;
      }
    }
    game::skills::SpawnBarParticles(self);
  } else if (!self[v_is_prestige_on_max]) {
    self[v_xp_shine_progress] = 0;
    self[v_xp_shine_delay] = 0;
  }
}

// A strip of the bar, drawn from its centre toward both sides.
void DrawStrip(const Value& p_xscale, const Value& p_colour, const Value& p_alpha) {
  f_draw_sprite_ext(s_xp_bar_strip, 0, 0, 0, -p_xscale / 2, 1, 0, p_colour, p_alpha);
  f_draw_sprite_ext(s_xp_bar_strip, 0, 0, 0, p_xscale / 2, 1, 0, p_colour, p_alpha);
}

// Steps 9.4 to 9.7: the bubbles and the shine, only where the goal part lowered the mask.
void DrawMasked(tsl::Holder& self, const Bar& p_bar, const ScreenFrame& p_frame, const Value& p_pa) {
  game::skills::WriteAlpha();
  f_gpu_set_blendenable(false);
  f_gpu_set_alphatestenable(true);
  DrawStrip(p_bar.goal_xs, kWhite, (1 - p_frame.fade) + kMaskAlpha);
  game::skills::WriteAll();
  f_gpu_set_alphatestenable(false);
  f_gpu_set_blendenable(true);
  f_gpu_set_blendmode_ext(kInverseDestinationAlpha, kDestinationAlpha);
  f_gpu_set_alphatestenable(true);
  if (p_frame.fade >= kFullyFaded) {
    game::skills::DrawParticles(self, ParticleFamily::Bubble, p_frame, p_pa);
    if (p_bar.full && self[v_xp_shine_progress] > kShown) {
      const Value sw = f_sprite_get_width(s_xp_bar_shine);
      f_draw_sprite_ext(s_xp_bar_shine, 0,
                        -kBarWidth / 2 - sw / 2 + (kBarWidth + sw) * self[v_xp_shine_progress], 0, 1, 1, 0,
                        kWhite, 1);
    }
  }
  f_gpu_set_alphatestenable(false);
  f_gpu_set_blendmode_ext(kSourceAlpha, kInverseSourceAlpha);
}

void DrawNumber(tsl::Holder& self, const Value& p_pa) {
  draw_set_align(kCentre, kCentre);
  const Value text = self[v_is_prestige_on_max]
                         ? Value("MAX"_s)
                         : f_string("{0}/{1}"_s, self[v_xp_levels], self[v_xp_levels_needed]);
  const Value xs = self[v_xp_progress_number_xscl] * self[v_xp_progress_number_spring_xscl];
  const Value ys = self[v_xp_progress_number_yscl] * self[v_xp_progress_number_spring_yscl];
  draw_text_outline(0, -1, text, xs, ys, undefined, undefined, p_pa);
  if (self[v_xp_progress_number_delay_white] > 0)
    draw_text_outline(0, -2, text, xs, ys, kWhite, kWhite,
                      self[v_xp_progress_number_delay_white] / kNumberFlashLength * p_pa, undefined, kWhite);
  draw_set_align(kReset, kReset);
}

// Steps 6 to 9: the experience bar, drawn about its centre.
void DrawBar(tsl::Holder& self, const ScreenFrame& p_frame, const Value& p_pa) {
  const Bar bar = MeasureBar(self);
  game::skills::DrawParticles(self, ParticleFamily::Experience, p_frame, p_pa);
  game::skills::WriteAlpha();
  f_draw_set_alpha(1);
  f_draw_set_colour(kBlack);
  f_draw_rectangle(0, 0, self[v_bg_area_w], self[v_bg_area_h], false);
  f_draw_set_colour(kWhite);
  f_draw_set_alpha(1);
  game::skills::WriteAll();
  f_matrix_set(kMatrixWorld, f_matrix_build(self[v_xp_ui_x], self[v_xp_ui_y], 0, 0, 0, 0, 1, 1, 1));
  Shine(self, bar);
  f_draw_sprite_ext(s_xp_bar_bg, 0, 0, 0, bar.bg_xs, 1, 0, kWhite, p_pa);
  DrawStrip(bar.goal_xs, kWhite, p_pa);
  DrawStrip(bar.fill_xs, bar.colour, p_pa);
  DrawMasked(self, bar, p_frame, p_pa);
  DrawNumber(self, p_pa);
  if (bar.p > kShown) {
    f_gpu_set_blendmode(kBlendAdd);
    game::skills::WriteColour();
    f_draw_sprite_ext(s_xp_bar_glow, 0, 0, 0, bar.glow_xs, 1, 0, bar.colour,
                      (kGlowAlpha + kGlowAlphaPerFill * bar.p) * p_pa);
    game::skills::WriteAll();
    f_gpu_set_blendmode(kBlendNormal);
  }
  f_matrix_set(kMatrixWorld, p_frame.world);
}

// Step 10: the badge and the title with its flash.
void DrawTitle(tsl::Holder& self, const ScreenFrame& p_frame, const Value& p_pa) {
  if (self[v_prestige_lerp] <= kShown) return;
  const Value font = f_draw_get_font();
  const Value bx = self[v_prestige_x], by = self[v_prestige_y] + kBadgeDrop;
  game::skills::WriteAlpha();
  f_draw_sprite_ext(s_prestige_badge, 0, bx, by, 1, 1, 0, kWhite, 1);
  game::skills::WriteColour();
  f_draw_sprite_ext(s_prestige_badge, 0, bx, by, 1, 1, 0, kWhite, p_pa);
  game::skills::WriteAll();
  game::skills::DrawParticles(self, ParticleFamily::Prestige, p_frame, p_pa);
  if (!global[v_is_non_orthodox_language]) f_draw_set_font(fnt_title);
  f_draw_set_halign(kCentre);
  f_draw_set_valign(kCentre);
  draw_text_outline(self[v_prestige_x], self[v_prestige_y] - kTitleRaise, self[v_prestige_text],
                    self[v_prestige_xscl], self[v_prestige_yscl], undefined, undefined, p_pa);
  const Value flash = self[v_prestige_delay_white] / self[v_prestige_timer_white];
  if (flash > kShown)
    draw_text_outline(self[v_prestige_x], self[v_prestige_y], self[v_prestige_text], self[v_prestige_xscl],
                      self[v_prestige_yscl], kWhite, kWhite, flash * p_pa, undefined, kWhite);
  f_draw_set_halign(kReset);
  f_draw_set_valign(kReset);
  f_draw_set_font(font);
}

}  // namespace game::skills::upgrade_area_header

namespace game::skills {

void DrawCounters(tsl::Holder& self, const ScreenFrame& p_frame) {
  using namespace upgrade_area_header;
  if (self[v_prestige_lerp] <= 0 || global[v_prestige_level] <= 0 || global[v_dbg_hide_ui]) return;
  WriteColour();
  const Value alpha = p_frame.fade * self[v_prestige_lerp];
  tsl::With(par_player, [&] {
    tsl::Context::Innermost()->Self()[v_collectables_draw](kCountersAt, kCountersAt, 1, alpha, true);
  });
  WriteAll();
}

void DrawHeader(tsl::Holder& self, const ScreenFrame& p_frame) {
  using namespace upgrade_area_header;
  WriteTitle(self);
  const Value pa = self[v_prestige_lerp] * p_frame.fade;
  if (global[v_prestige_level] <= 0 || global[v_dbg_hide_ui]) return;
  PlaceTitle(self);
  DrawBar(self, p_frame, pa);
  DrawTitle(self, p_frame, pa);
  DrawParticles(self, ParticleFamily::Sparkle, p_frame, pa);
}

}  // namespace game::skills
