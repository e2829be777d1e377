// Drawing the submarines' and the travel screen's placeholder art, each in a 32 x 32 cell.
#include "tools/demo/Demo_Submarine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/demo/Demo_Art.h"

namespace demo {

namespace {

constexpr int32_t kSubmarineLast = kArtCell - 1;

uint32_t SubmarineRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a = 255) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 | p_a << 24;
}

bool Edge(int32_t p_x, int32_t p_y, int32_t p_inset) {
  return p_x == p_inset || p_y == p_inset || p_x == kSubmarineLast - p_inset ||
         p_y == kSubmarineLast - p_inset;
}

// A yellow hull with a tower, two portholes and a dark outline; the propeller at the left.
uint32_t SubmarinePixel(int32_t p_x, int32_t p_y) {
  const float hx = (float(p_x) - 16.5f) / 13.0f, hy = (float(p_y) - 19.0f) / 7.0f;
  const float hull = hx * hx + hy * hy;
  const bool tower = p_x >= 14 && p_x <= 21 && p_y >= 7 && p_y < 13;
  const bool propeller = p_x <= 3 && std::abs(p_y - 19) <= 4;
  if (propeller) return SubmarineRgba(90, 90, 100);
  if (hull > 1.0f && !tower) return 0;
  if (hull > 0.8f && !tower) return SubmarineRgba(120, 90, 10);
  for (const int32_t porthole : {12, 21})
    if (std::hypot(float(p_x - porthole), float(p_y - 19)) < 2.5f) return SubmarineRgba(60, 150, 220);
  if (tower && (p_x == 14 || p_x == 21 || p_y == 7)) return SubmarineRgba(120, 90, 10);
  return SubmarineRgba(250, 200, 40);
}

// A small white bubble ring with a bright core, smaller each frame.
uint32_t TrailPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const float radius = 6.0f - 1.5f * float(p_frame);
  const float d = std::hypot(float(p_x) - 16.0f, float(p_y) - 16.0f);
  if (d > radius) return 0;
  if (d < 1.5f) return SubmarineRgba(255, 255, 255);
  return d > radius - 1.5f ? SubmarineRgba(255, 255, 255) : SubmarineRgba(200, 230, 255, 120);
}

// A pip at the cell's centre, where a frame's art is opaque like every named sprite's.
bool CentrePip(int32_t p_x, int32_t p_y) {
  return (p_x == 15 || p_x == 16) && (p_y == 15 || p_y == 16);
}

// A framed panel with a tick (confirm) or a cross (cancel).
uint32_t DialogPixel(bool p_confirm, int32_t p_x, int32_t p_y) {
  if (p_y < 6 || p_y > kSubmarineLast - 6 || p_x < 2 || p_x > kSubmarineLast - 2) return 0;
  if (p_y == 6 || p_y == kSubmarineLast - 6 || p_x == 2 || p_x == kSubmarineLast - 2)
    return SubmarineRgba(20, 30, 40);
  const int32_t dx = p_x - 16, dy = p_y - 16;
  const bool mark = p_confirm ? (std::abs(dy - (dx < 0 ? -dx : -dx / 2) + 2) <= 1 && dx >= -5 && dx <= 7)
                              : (std::abs(dx) <= 6 && (std::abs(dx - dy) <= 1 || std::abs(dx + dy) <= 1));
  if (mark) return SubmarineRgba(255, 255, 255);
  return p_confirm ? SubmarineRgba(60, 170, 80) : SubmarineRgba(190, 60, 60);
}

// A white hollow frame two pixels thick, with its centre pip.
uint32_t SubmarineSelectionFramePixel(int32_t p_x, int32_t p_y) {
  return Edge(p_x, p_y, 0) || Edge(p_x, p_y, 1) || CentrePip(p_x, p_y) ? SubmarineRgba(255, 255, 255) : 0;
}

// A four-pointed star, smaller each frame.
uint32_t SparkPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const int32_t reach = 6 - 2 * p_frame;
  const int32_t dx = std::abs(p_x - 16), dy = std::abs(p_y - 16);
  return (dx <= 1 && dy <= reach) || (dy <= 1 && dx <= reach) ? SubmarineRgba(255, 240, 160) : 0;
}

// A dark blue panel with a light rim.
uint32_t SubmarinePanelPixel(int32_t p_x, int32_t p_y) {
  if (Edge(p_x, p_y, 0)) return SubmarineRgba(150, 200, 240);
  return SubmarineRgba(20, 40, 80);
}

// A depth card: a sea-blue face, a gold frame, or a solid silhouette of the card.
uint32_t DepthCardPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_x < 2 || p_y < 2 || p_x > kSubmarineLast - 2 || p_y > kSubmarineLast - 2) return 0;
  switch (p_frame) {
    case 0:
      return SubmarineRgba(40, 110 + uint32_t(p_y) * 3, 170);
    case 1:
      return Edge(p_x, p_y, 2) || Edge(p_x, p_y, 3) || CentrePip(p_x, p_y) ? SubmarineRgba(240, 200, 90) : 0;
    default:
      return SubmarineRgba(255, 255, 255);
  }
}

// A biome card: a round sand face, or its frame.
uint32_t BiomeCardPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const float d = std::hypot(float(p_x) - 15.5f, float(p_y) - 15.5f);
  if (d > 15.0f) return 0;
  if (p_frame == 0) return d > 13.0f ? 0 : SubmarineRgba(220, 200, 150);
  return d > 13.0f || CentrePip(p_x, p_y) ? SubmarineRgba(240, 200, 90) : 0;
}

// A padlock: a grey shackle over a dark body.
uint32_t LockPixel(int32_t p_x, int32_t p_y) {
  const float d = std::hypot(float(p_x) - 15.5f, float(p_y) - 13.0f);
  if (p_y < 14 && d >= 4.0f && d <= 6.0f) return SubmarineRgba(200, 200, 210);
  if (p_y >= 14 && p_y <= 24 && p_x >= 9 && p_x <= 22)
    return (p_x == 15 || p_x == 16) && p_y <= 19 ? SubmarineRgba(20, 20, 20) : SubmarineRgba(90, 80, 70);
  return 0;
}

// A thin rounded bar across the cell.
uint32_t BarPixel(int32_t p_x, int32_t p_y) {
  if (p_y < 12 || p_y > 19) return 0;
  return p_y == 12 || p_y == 19 ? SubmarineRgba(120, 160, 200) : SubmarineRgba(40, 70, 110);
}

// A yellow arrow pointing down.
uint32_t SubmarineGuideArrowPixel(int32_t p_x, int32_t p_y) {
  const int32_t dx = std::abs(p_x - 16);
  if (p_y >= 16 && p_y < 28 && dx <= (28 - p_y)) return SubmarineRgba(255, 220, 40);
  if (p_y >= 4 && p_y < 16 && dx <= 3) return SubmarineRgba(255, 220, 40);
  return 0;
}

// The refill area's ring: a white circle line with four marks and a centre pip, tinted when drawn.
uint32_t RefillRingPixel(int32_t p_x, int32_t p_y) {
  const float d = std::hypot(float(p_x) - 16.0f, float(p_y) - 16.0f);
  const bool mark = (p_x == 16 || p_y == 16) && d > 11.0f && d <= 15.0f;
  return (d > 13.0f && d <= 15.0f) || mark || CentrePip(p_x, p_y) ? SubmarineRgba(255, 255, 255) : 0;
}

// The store chest (brown with a gold band) or the safe (grey with a dial); the lid lifts by two
// pixels a frame of opening, and closing runs the other way.
uint32_t ChestPixel(bool p_safe, bool p_opening, int32_t p_frame, int32_t p_x, int32_t p_y) {
  constexpr int32_t kFrames = 4;
  const int32_t lift = 2 * (p_opening ? p_frame : kFrames - 1 - p_frame);
  if (p_x < 4 || p_x > kSubmarineLast - 4) return 0;
  const bool body = p_y >= 14 && p_y <= 27;
  const bool lid = p_y >= 8 - lift && p_y <= 12 - lift;
  if (!body && !lid) return 0;
  if (p_x == 4 || p_x == kSubmarineLast - 4 || p_y == 27 || p_y == 14 || p_y == 8 - lift)
    return SubmarineRgba(40, 30, 20);
  if (p_safe) {
    if (body && std::hypot(float(p_x) - 16.0f, float(p_y) - 20.0f) < 3.0f)
      return SubmarineRgba(230, 230, 240);
    return SubmarineRgba(120, 125, 135);
  }
  if (p_y == 17 || p_y == 18) return SubmarineRgba(230, 190, 60);
  return SubmarineRgba(140, 85, 40);
}

// A grey shard of the old chest, smaller each frame.
uint32_t SafeDebrisPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const int32_t reach = 8 - 2 * p_frame;
  const int32_t dx = std::abs(p_x - 16), dy = std::abs(p_y - 16);
  return dx + dy * 2 <= reach ? SubmarineRgba(140, 120, 100) : 0;
}

}  // namespace

std::optional<uint32_t> SubmarineSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x,
                                             int32_t p_y) {
  if (p_name == "s_submarine") return SubmarinePixel(p_x, p_y);
  if (p_name == "s_submarine_trail") return TrailPixel(p_frame, p_x, p_y);
  if (p_name == "s_dialog_confirm") return DialogPixel(true, p_x, p_y);
  if (p_name == "s_dialog_cancel") return DialogPixel(false, p_x, p_y);
  if (p_name == "s_selection_frame") return SubmarineSelectionFramePixel(p_x, p_y);
  if (p_name == "s_dialog_spark" || p_name == "s_results_button_particle")
    return SparkPixel(p_frame, p_x, p_y);
  if (p_name == "s_ui_panel") return SubmarinePanelPixel(p_x, p_y);
  if (p_name == "s_depth_card") return DepthCardPixel(p_frame, p_x, p_y);
  if (p_name == "s_biome_card") return BiomeCardPixel(p_frame, p_x, p_y);
  if (p_name == "s_depth_lock") return LockPixel(p_x, p_y);
  if (p_name == "s_description_bar") return BarPixel(p_x, p_y);
  if (p_name == "s_guide_arrow") return SubmarineGuideArrowPixel(p_x, p_y);
  if (p_name == "s_refill_area") return RefillRingPixel(p_x, p_y);
  if (p_name == "s_store_chest_close") return ChestPixel(false, false, p_frame, p_x, p_y);
  if (p_name == "s_store_chest_open") return ChestPixel(false, true, p_frame, p_x, p_y);
  if (p_name == "s_store_safe_close") return ChestPixel(true, false, p_frame, p_x, p_y);
  if (p_name == "s_store_safe_open") return ChestPixel(true, true, p_frame, p_x, p_y);
  if (p_name == "s_safe_debris_01" || p_name == "s_safe_debris_02") return SafeDebrisPixel(p_frame, p_x, p_y);
  return std::nullopt;
}

std::optional<int32_t> SubmarineArtSide(std::string_view p_name) {
  constexpr int32_t kSubmarineSide = 2 * kArtCell;
  if (p_name == "s_submarine") return kSubmarineSide;
  return std::nullopt;
}

bool SubmarineOriginAtTopLeft(std::string_view p_name) {
  return p_name == "s_ui_panel";
}

}  // namespace demo
