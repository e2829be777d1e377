// The dives' effects and the screens' small pictures in the demo data.
#include "tools/demo/Demo_Effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "tools/demo/Demo_Art.h"

namespace demo {

namespace {

constexpr float kMiddle = (kArtCell - 1) / 2.0f;
constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

uint32_t EffectRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a = 255) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 |
         std::min(p_a, 255u) << 24;
}
float FromMiddle(int32_t p_x, int32_t p_y) {
  return std::hypot(float(p_x) - kMiddle, float(p_y) - kMiddle);
}
// The angle of (x, y) about the middle, in degrees counter-clockwise from the right (y grows down).
float AngleAt(int32_t p_x, int32_t p_y) {
  const float degrees = std::atan2(kMiddle - float(p_y), float(p_x) - kMiddle) / kDegree;
  return degrees < 0 ? degrees + 360.0f : degrees;
}
// How far along its frames an animation is, 0 at the first and 1 at the last.
float Progress(int32_t p_frame, int32_t p_frames) {
  return p_frames > 1 ? float(p_frame) / float(p_frames - 1) : 0.0f;
}
bool Within(float p_value, float p_low, float p_high) {
  return p_value >= p_low && p_value <= p_high;
}

// A pop: the bubble's skin as a ring that widens and thins, thrown apart into six droplets that
// fly out beyond it and fade (pale, for the effect's tint).
uint32_t PopPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float t = Progress(p_frame, p_frames);
  const float radius = 6.0f + 7.0f * t, width = 2.5f - 1.5f * t;
  const uint32_t alpha = uint32_t(255.0f - 120.0f * t);
  const float d = FromMiddle(p_x, p_y);
  if (t < 1.0f && std::abs(d - radius) <= width / 2) return EffectRgba(235, 248, 255, alpha);
  if (p_frame == 0) return 0;
  const float reach = radius + 2.0f + 2.0f * t;
  for (int32_t drop = 0; drop < 6; ++drop) {
    const float angle = (30.0f + 60.0f * float(drop)) * kDegree;
    const float dx = float(p_x) - (kMiddle + reach * std::cos(angle));
    const float dy = float(p_y) - (kMiddle - reach * std::sin(angle));
    if (std::hypot(dx, dy) <= 1.6f - 0.6f * t) return EffectRgba(220, 240, 255, alpha);
  }
  return 0;
}

// The gun's muzzle flash, pointing right (the effect turns it to the shot): a burst of white
// light with a pale blue rim, its rays fanned ahead; smaller in the second frame.
uint32_t MuzzleFlashPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float scale = p_frame == 0 ? 1.0f : 0.6f;
  const float dx = float(p_x) - kMiddle, dy = float(p_y) - kMiddle;
  if (dx < -3.0f) return 0;
  const float body = std::hypot(dx / (11.0f * scale), dy / (6.0f * scale));
  if (body <= 0.6f) return EffectRgba(255, 255, 255);
  if (body <= 1.0f) return EffectRgba(170, 220, 255);
  const float angle = std::atan2(-dy, dx) / kDegree;
  const bool ray = std::fmod(std::abs(angle) + 7.5f, 30.0f) < 4.0f && std::abs(angle) <= 70.0f;
  const float length = std::hypot(dx, dy);
  return ray && length <= 15.0f * scale ? EffectRgba(200, 235, 255, 200) : 0;
}

// The bubble explosion's foam: a swelling ball of light with a thick rim and small bubbles inside,
// thinning and fading as it grows to the whole cell (the explosion's range).
uint32_t BubbleExplosionPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float t = Progress(p_frame, p_frames);
  const float radius = 9.0f + 6.5f * t, rim = 4.0f - 2.5f * t;
  const float d = FromMiddle(p_x, p_y);
  if (d > radius) return 0;
  const uint32_t fade = uint32_t(255.0f - 120.0f * t);
  if (d > radius - rim) return EffectRgba(225, 245, 255, fade);
  constexpr float kFoam[][3] = {{-5, -4, 2.5f}, {4, -5, 2},    {6, 3, 2.5f},
                                {-3, 5, 2},     {2, -2, 1.5f}, {-7, 1, 1.5f}};
  for (const auto& foam : kFoam) {
    const float spread = 0.6f + 0.6f * t;
    if (std::hypot(float(p_x) - kMiddle - foam[0] * spread, float(p_y) - kMiddle - foam[1] * spread) <=
        foam[2])
      return EffectRgba(255, 255, 255, fade);
  }
  return EffectRgba(150, 210, 250, uint32_t(110.0f * (1.0f - t)) + 40);
}

// An explosion's rim, drawn as its shadow and as its tinted highlight: a ring round the whole
// cell, thicker at the top left where the light falls.
uint32_t ExplosionRimPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y);
  const float angle = AngleAt(p_x, p_y);
  const float width = Within(angle, 100.0f, 170.0f) ? 3.5f : 1.8f;
  return d <= 15.5f && d >= 15.5f - width ? EffectRgba(255, 255, 255) : 0;
}

// The plasma explosion: a fireball with tongues of flame round its edge over a white-hot heart;
// its rim a ring of flames.
float FlameEdge(int32_t p_x, int32_t p_y) {
  return 12.5f + 2.5f * std::sin(7.0f * AngleAt(p_x, p_y) * kDegree);
}
uint32_t PlasmaExplosionPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y), edge = FlameEdge(p_x, p_y);
  if (d > edge) return 0;
  if (d < 5.0f) return EffectRgba(255, 250, 220);
  if (d < edge - 4.0f) return EffectRgba(255, 200, 60);
  return EffectRgba(240, 110, 30);
}
uint32_t PlasmaRimPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y), edge = FlameEdge(p_x, p_y) + 1.0f;
  return d <= edge && d >= edge - 2.5f ? EffectRgba(255, 170, 60) : 0;
}

// The plasma bolt: a white-hot ball in an amber glow whose four flickering spikes turn with the
// frames.
uint32_t PlasmaBoltPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y);
  if (d <= 3.5f) return EffectRgba(255, 255, 235);
  if (d <= 6.0f) return EffectRgba(255, 215, 90);
  const float turn = 45.0f * float(p_frame) / float(std::max(p_frames, 1));
  const float spike = std::fmod(AngleAt(p_x, p_y) + turn, 90.0f);
  const float reach = 8.0f + float(p_frame % 2) * 2.0f;
  if ((spike < 6.0f || spike > 84.0f) && d <= reach) return EffectRgba(255, 190, 70, 220);
  return d <= 8.0f ? EffectRgba(255, 160, 40, 130) : 0;
}

// The beam's end: a bright flare with four rays turning through the frames; its glow a soft
// halo fading outward, pulsing with them.
uint32_t BeamEndPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y);
  if (d <= 4.0f) return EffectRgba(255, 255, 230);
  if (d <= 7.0f) return EffectRgba(255, 230, 80);
  const float spike = std::fmod(AngleAt(p_x, p_y) + 22.5f * float(p_frame), 90.0f);
  return (spike < 7.0f || spike > 83.0f) && d <= 14.0f ? EffectRgba(255, 220, 90, 230) : 0;
}
uint32_t BeamEndGlowPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float reach = 13.0f + float(p_frame % 2) * 2.0f;
  const float d = FromMiddle(p_x, p_y);
  if (d > reach) return 0;
  return EffectRgba(255, 220, 100, uint32_t(230.0f * (1.0f - d / reach)) + 20);
}

// A resource block breaking: eight shards thrown out from the middle, longer and fainter each frame.
uint32_t BreakBurstPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float t = Progress(p_frame, p_frames);
  const float d = FromMiddle(p_x, p_y);
  const float inner = 2.0f + 8.0f * t, outer = 7.0f + 8.5f * t;
  if (d < inner || d > outer) return 0;
  const float shard = std::fmod(AngleAt(p_x, p_y) + 22.5f, 45.0f) - 22.5f;  // 0 along a shard
  const float half_width = 6.0f + 16.0f * (outer - d) / (outer - inner);    // narrowing outward
  return std::abs(shard) <= half_width ? EffectRgba(250, 245, 230, uint32_t(255.0f - 120.0f * t)) : 0;
}

// The glint over a caught bubble: a short bright arc on the bubble's rim that slides from the
// top left round to the right, fading.
uint32_t BubbleGlintPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float t = Progress(p_frame, p_frames);
  const float centre = 150.0f - 110.0f * t;
  const float d = FromMiddle(p_x, p_y), angle = AngleAt(p_x, p_y);
  if (!Within(d, 9.5f, 13.5f) || std::abs(angle - centre) > 30.0f) return 0;
  return EffectRgba(255, 255, 255, uint32_t(255.0f - 120.0f * t));
}

// A bubble of a colour: a ring round a tinted body with a white glint; the friendly bubble holds
// a small heart, the starfish's a star.
uint32_t TintedBubble(int32_t p_x, int32_t p_y, uint32_t p_r, uint32_t p_g, uint32_t p_b, float p_radius) {
  const float d = FromMiddle(p_x, p_y);
  if (d > p_radius) return 0;
  if (std::hypot(float(p_x) - kMiddle + p_radius * 0.35f, float(p_y) - kMiddle + p_radius * 0.4f) <
      p_radius * 0.2f)
    return EffectRgba(255, 255, 255);
  if (d > p_radius - 2.0f) return EffectRgba(p_r, p_g, p_b);
  return EffectRgba((p_r + 255) / 2, (p_g + 255) / 2, (p_b + 255) / 2, 150);
}
uint32_t FriendlyBubblePixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float hx = std::abs(float(p_x) - kMiddle), hy = float(p_y) - kMiddle;
  const bool lobe = std::hypot(hx - 2.5f, hy + 1.5f) <= 2.8f;
  const bool point = hy >= -1.5f && hy <= 5.0f && hx <= (5.0f - hy) * 1.05f;
  if (lobe || point) return EffectRgba(240, 80, 130);
  return TintedBubble(p_x, p_y, 255, 150, 200, 14.5f);
}
uint32_t FriendlyBubblePopPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const uint32_t pop = PopPixel(1, 3, p_x, p_y);
  return pop != 0 ? (pop & 0xFF000000u) | EffectRgba(255, 170, 210, 0) : 0;
}
uint32_t StarfishBubblePixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y);
  const float star = 2.0f + 3.0f * std::pow(std::abs(std::cos(2.5f * AngleAt(p_x, p_y) * kDegree)), 3.0f);
  if (d <= star) return EffectRgba(255, 160, 60);
  return TintedBubble(p_x, p_y, 255, 190, 120, 11.5f);
}

// The magma jellyfish's warning: a red-rimmed yellow triangle with a dark exclamation mark,
// across the whole cell.
uint32_t WarningPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  constexpr int32_t kTop = 2, kBottom = 29;
  if (p_y < kTop || p_y > kBottom) return 0;
  const float half = 14.5f * float(p_y - kTop) / float(kBottom - kTop);
  const float dx = std::abs(float(p_x) - kMiddle);
  if (dx > half) return 0;
  if (dx > half - 2.5f || p_y > kBottom - 2) return EffectRgba(210, 40, 20);
  const bool bar = dx <= 1.5f && p_y >= 11 && p_y <= 21;
  const bool dot = dx <= 1.5f && p_y >= 24 && p_y <= 25;
  return bar || dot ? EffectRgba(40, 20, 10) : EffectRgba(255, 210, 40);
}

// The skill node's light sweep: a slanted band of white crossing the node from its top left to
// its bottom right over the frames.
uint32_t LightSweepPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float t = Progress(p_frame, p_frames);
  const float along = float(p_x + p_y) - (4.0f + 54.0f * t);
  return std::abs(along) <= 4.0f ? EffectRgba(255, 255, 255, uint32_t(200.0f - 35.0f * std::abs(along))) : 0;
}

// The travel screen's biome icons, each on its card: the shallows a sun over a wave, the glacial
// waters a snowflake, the swamp reeds over a lily pad, the magma depths a volcano.
uint32_t ShallowsIconPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float wave = 19.0f + 2.0f * std::sin(float(p_x) * 0.5f);
  if (float(p_y) >= wave && p_y <= 27 && p_x >= 4 && p_x <= 27)
    return float(p_y) < wave + 2.0f ? EffectRgba(230, 250, 255) : EffectRgba(40, 150, 220);
  return std::hypot(float(p_x) - 16.0f, float(p_y) - 13.0f) <= 6.0f ? EffectRgba(255, 215, 60) : 0;
}
uint32_t GlacialIconPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y);
  if (d > 12.0f) return 0;
  const float arm = std::fmod(AngleAt(p_x, p_y) + 15.0f, 60.0f) - 15.0f;  // 0 along an arm
  const float off = d * std::sin(std::abs(arm) * kDegree);
  const bool twig = d > 6.0f && d < 10.0f && std::abs(off - (d - 6.0f)) <= 1.0f;
  return off <= 1.2f || twig || d <= 2.5f ? EffectRgba(210, 245, 255) : 0;
}
uint32_t SwampIconPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const bool pad = std::hypot((float(p_x) - 16.0f) / 11.0f, (float(p_y) - 24.0f) / 4.0f) <= 1.0f &&
                   !(p_x > 16 && p_x < 23 && p_y < 24 && p_y > 20);
  if (pad) return EffectRgba(70, 160, 60);
  for (const int32_t stem : {9, 14, 21})
    if (std::abs(p_x - stem) <= 0 && p_y >= 7 + stem % 4 && p_y <= 22) return EffectRgba(120, 150, 60);
  for (const int32_t stem : {9, 14, 21})
    if (std::abs(p_x - stem) <= 1 && p_y >= 5 + stem % 4 && p_y <= 9 + stem % 4)
      return EffectRgba(110, 70, 40);
  return 0;
}
uint32_t MagmaIconPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float dx = std::abs(float(p_x) - kMiddle);
  const bool mountain = p_y >= 11 && p_y <= 27 && dx <= 4.0f + float(p_y - 11) * 0.7f;
  if (mountain) return dx <= 2.0f && p_y <= 18 ? EffectRgba(255, 90, 20) : EffectRgba(80, 50, 50);
  const bool plume = std::hypot(float(p_x) - 16.0f, float(p_y) - 7.0f) <= 3.5f ||
                     std::hypot(float(p_x) - 20.0f, float(p_y) - 4.0f) <= 2.5f;
  return plume ? EffectRgba(255, 150, 40) : 0;
}

// A depth icon, on its card: a column of water darkening downward with one, two or three
// chevrons pointing down, the deepest in gold.
uint32_t DepthIconPixel(int32_t p_depth, int32_t p_x, int32_t p_y) {
  if (p_x < 6 || p_x > 25 || p_y < 4 || p_y > 27) return 0;
  constexpr int32_t kFirstRow = 6, kRowStep = 7, kReach = 5;
  for (int32_t chevron = 0; chevron <= p_depth; ++chevron) {
    const int32_t dy = p_y - (kFirstRow + kRowStep * chevron);
    if (dy >= 0 && dy <= kReach && std::abs(std::abs(p_x - 16) + dy - kReach) <= 1 &&
        std::abs(p_x - 16) <= kReach)
      return chevron == p_depth ? EffectRgba(255, 220, 70) : EffectRgba(235, 245, 255);
  }
  const uint32_t deep = uint32_t(std::max(0, 130 - 5 * (p_y - 4)));
  return EffectRgba(20, 50 + deep / 2, 90 + deep);
}
uint32_t Depth1Pixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  return DepthIconPixel(0, p_x, p_y);
}
uint32_t Depth2Pixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  return DepthIconPixel(1, p_x, p_y);
}
uint32_t Depth3Pixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  return DepthIconPixel(2, p_x, p_y);
}

// The touch controls, drawn see-through over the game: the stick's base a ring, its knob a
// shaded ball; the buttons round plates with a sign (interact an arrow pointing up, the stats
// three bars, and interact while a panel is open a cross that closes it).
uint32_t StickBasePixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y);
  if (d > 15.5f) return 0;
  return d > 13.0f ? EffectRgba(240, 240, 250, 220) : EffectRgba(60, 70, 90, 90);
}
uint32_t StickKnobPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const float d = FromMiddle(p_x, p_y);
  if (d > 9.0f) return 0;
  const float light = std::hypot(float(p_x) - 13.0f, float(p_y) - 12.0f);
  return light < 3.0f ? EffectRgba(255, 255, 255) : EffectRgba(200, 205, 220);
}
uint32_t ButtonPlate(int32_t p_x, int32_t p_y, bool p_sign) {
  const float d = FromMiddle(p_x, p_y);
  if (d > 14.5f) return 0;
  if (p_sign) return EffectRgba(255, 255, 255);
  return d > 12.5f ? EffectRgba(230, 235, 245, 230) : EffectRgba(50, 60, 80, 170);
}
uint32_t TouchInteractPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const int32_t dx = std::abs(p_x - 16);
  const bool head = p_y >= 9 && p_y <= 15 && dx <= p_y - 9;
  const bool shaft = p_y > 15 && p_y <= 23 && dx <= 1;
  return ButtonPlate(p_x, p_y, head || shaft);
}
uint32_t TouchStatsPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const bool bar = p_x >= 10 && p_x <= 21 &&
                   (Within(float(p_y), 10, 11) || Within(float(p_y), 15, 16) || Within(float(p_y), 20, 21));
  return ButtonPlate(p_x, p_y, bar && !(p_y > 18 && p_x > 17) && !(p_y < 12 && p_x > 19));
}
uint32_t TouchPanelPixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const int32_t dx = p_x - 16, dy = p_y - 16;
  const bool cross = std::abs(dx) <= 6 && std::abs(std::abs(dx) - std::abs(dy)) <= 1;
  return ButtonPlate(p_x, p_y, cross);
}

using EffectPixel = uint32_t (*)(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y);
struct EffectSprite {
  std::string_view name;
  EffectPixel pixel;
};
constexpr EffectSprite kEffectSprites[] = {
    {"s_bubble_pop", PopPixel},
    {"s_bubble_chain_pop", PopPixel},
    {"s_bubble_muzzle_flash", MuzzleFlashPixel},
    {"s_bubble_explosion", BubbleExplosionPixel},
    {"s_bubble_explosion_overlay", ExplosionRimPixel},
    {"s_plasma_explosion", PlasmaExplosionPixel},
    {"s_plasma_explosion_overlay", PlasmaRimPixel},
    {"s_plasma_hit", PlasmaBoltPixel},
    {"s_plasma_beam_end", BeamEndPixel},
    {"s_plasma_beam_end_glow", BeamEndGlowPixel},
    {"s_block_break_burst", BreakBurstPixel},
    {"s_player_bubble_overlay", BubbleGlintPixel},
    {"s_friendly_bubble", FriendlyBubblePixel},
    {"s_friendly_bubble_pop", FriendlyBubblePopPixel},
    {"s_bubble_starfish", StarfishBubblePixel},
    {"s_magma_warning", WarningPixel},
    {"s_skill_light_overlay", LightSweepPixel},
    {"s_icon_shallows", ShallowsIconPixel},
    {"s_icon_glacial", GlacialIconPixel},
    {"s_icon_swamp", SwampIconPixel},
    {"s_icon_magma", MagmaIconPixel},
    {"s_depth_01", Depth1Pixel},
    {"s_depth_02", Depth2Pixel},
    {"s_depth_03", Depth3Pixel},
    {"s_touch_stick_base", StickBasePixel},
    {"s_touch_stick_knob", StickKnobPixel},
    {"s_touch_interact", TouchInteractPixel},
    {"s_touch_interact_panel", TouchPanelPixel},
    {"s_touch_stats", TouchStatsPixel},
};

}  // namespace

std::optional<uint32_t> EffectSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_frames,
                                          int32_t p_x, int32_t p_y) {
  for (const EffectSprite& sprite : kEffectSprites)
    if (sprite.name == p_name) return sprite.pixel(p_frame, p_frames, p_x, p_y);
  return std::nullopt;
}

}  // namespace demo
