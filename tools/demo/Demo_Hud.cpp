#include "tools/demo/Demo_Hud.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/demo/Demo_Art.h"

namespace demo {

namespace {

constexpr float kCentre = (kArtCell - 1) / 2.0f;

uint32_t HudRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a = 255) {
  return p_r | p_g << 8 | p_b << 16 | p_a << 24;
}

float Distance(int32_t p_x, int32_t p_y) {
  return std::hypot(float(p_x) - kCentre, float(p_y) - kCentre);
}

// A dial: frame 0 its silhouette, frame 1 its dark backing, frame 2 a light rim around a small
// bubble at its centre.
uint32_t DialPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const float d = Distance(p_x, p_y);
  if (d > 15.5f) return 0;
  if (p_frame == 0) return HudRgba(255, 255, 255);
  if (p_frame == 1) return HudRgba(20, 40, 80);
  if (d >= 13.5f) return HudRgba(230, 240, 255);
  return d <= 3.0f ? HudRgba(180, 230, 255) : 0;
}

// An icon: a pale bubble (bubbles) or a yellow bolt (plasma).
uint32_t BubbleIconPixel(int32_t p_x, int32_t p_y) {
  const float d = Distance(p_x, p_y);
  if (d > 8.5f) return 0;
  return d > 7.0f ? HudRgba(230, 250, 255) : HudRgba(110, 200, 255);
}
uint32_t BoltIconPixel(int32_t p_x, int32_t p_y) {
  const int32_t dy = p_y - kArtCell / 2;
  if (std::abs(dy) > 9) return 0;
  const int32_t axis = kArtCell / 2 - dy / 2;
  return std::abs(p_x - axis) <= 2 ? HudRgba(255, 215, 40) : 0;
}

// The new-catch bubble: a dark box with a light rim over a small tail at its lower left, the HUD's
// panel colours, so that the count the game writes on it in white reads.
uint32_t SpeechBubblePixel(int32_t p_x, int32_t p_y) {
  constexpr int32_t kTop = 8, kBottom = 23, kLeft = 1, kRight = kArtCell - 2, kTailX = 4, kTailEnd = 27;
  const uint32_t fill = HudRgba(20, 40, 80), rim = HudRgba(230, 240, 255);
  if (p_y >= kTop && p_y <= kBottom && p_x >= kLeft && p_x <= kRight) {
    if ((p_x == kLeft || p_x == kRight) && (p_y == kTop || p_y == kBottom)) return 0;  // rounded corners
    const bool over_tail = p_y == kBottom && p_x > kTailX && p_x < kTailX + (kTailEnd - kBottom);
    const bool edge = p_x == kLeft || p_x == kRight || p_y == kTop || (p_y == kBottom && !over_tail);
    return edge ? rim : fill;
  }
  const int32_t tail_right = kTailX + (kTailEnd - p_y);
  if (p_y > kBottom && p_y <= kTailEnd && p_x >= kTailX && p_x <= tail_right)
    return p_x == kTailX || p_x == tail_right ? rim : fill;
  return 0;
}

// The tool slot: a dark rounded square with a light edge; the selection ring: a white ring with a
// dot at its centre.
uint32_t ToolSlotPixel(int32_t p_x, int32_t p_y) {
  if (p_x < 3 || p_y < 3 || p_x > kArtCell - 4 || p_y > kArtCell - 4) return 0;
  const bool edge = p_x < 5 || p_y < 5 || p_x > kArtCell - 6 || p_y > kArtCell - 6;
  return edge ? HudRgba(200, 220, 240) : HudRgba(30, 50, 90);
}
uint32_t SelectionRingPixel(int32_t p_x, int32_t p_y) {
  const float d = Distance(p_x, p_y);
  if (d <= 1.5f) return HudRgba(255, 255, 255);
  return d >= 13.5f && d <= 15.5f ? HudRgba(255, 255, 255) : 0;
}

// The reload bar: a thin dark bar across the cell; its marker: a short white upright.
uint32_t ReloadBarPixel(int32_t p_x, int32_t p_y) {
  if (std::abs(p_y - kArtCell / 2) > 2) return 0;
  return (p_x == 0 || p_x == kArtCell - 1) ? HudRgba(230, 230, 230) : HudRgba(40, 40, 50);
}
uint32_t ReloadMarkerPixel(int32_t p_x, int32_t p_y) {
  return std::abs(p_x - kArtCell / 2) <= 1 && std::abs(p_y - kArtCell / 2) <= 4 ? HudRgba(255, 255, 255) : 0;
}

// The aim guide: a white arrow pointing right (the sprite is turned to the aim).
uint32_t AimGuidePixel(int32_t p_x, int32_t p_y) {
  const int32_t dx = p_x - kArtCell / 2, dy = std::abs(p_y - kArtCell / 2);
  const bool shaft = dx >= -8 && dx <= 2 && dy <= 1;
  const bool head = dx >= 0 && dx <= 8 && dy <= 8 - dx;
  return shaft || head ? HudRgba(255, 255, 255) : 0;
}

// A sparkle: a four-pointed star, smaller at each later frame.
uint32_t SparklePixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const int32_t dx = std::abs(p_x - kArtCell / 2), dy = std::abs(p_y - kArtCell / 2);
  const int32_t reach = 9 - 3 * p_frame;
  return (dx <= 1 && dy <= reach) || (dy <= 1 && dx <= reach) ? HudRgba(255, 250, 200) : 0;
}

// The title logo's large burst particle: a sparkle of broader arms reaching 12 pixels at its first
// frame and two fewer at each later one.
uint32_t BigSparklePixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const int32_t dx = std::abs(p_x - kArtCell / 2), dy = std::abs(p_y - kArtCell / 2);
  const int32_t reach = 12 - 2 * p_frame;
  const bool arm = (dx <= 2 && dy <= reach - dx) || (dy <= 2 && dx <= reach - dy);
  return arm || dx * dx + dy * dy <= 8 ? HudRgba(255, 250, 200) : 0;
}

// The mobile interaction glyph: a round white button with a dark dot; the counter bar: a pale
// strip fading at its right end.
uint32_t InteractGlyphPixel(int32_t p_x, int32_t p_y) {
  const float d = Distance(p_x, p_y);
  if (d > 10.5f) return 0;
  return d <= 3.0f ? HudRgba(40, 40, 60) : HudRgba(240, 240, 240);
}
uint32_t CounterBarPixel(int32_t p_x, int32_t p_y) {
  if (std::abs(p_y - kArtCell / 2) > 6) return 0;
  return HudRgba(40, 70, 120, uint32_t(std::clamp(255 - 8 * (p_x - kArtCell / 2 - 2), 80, 255)));
}

// An inventory panel's background: a dark blue plate with a light rim (stretched to the panel); a
// slot: a lighter framed square; the storage's in greens; the guide's key: a pale key cap.
uint32_t HudPanelPixel(int32_t p_x, int32_t p_y, uint32_t p_r, uint32_t p_g, uint32_t p_b) {
  const bool rim = p_x == 0 || p_y == 0 || p_x == kArtCell - 1 || p_y == kArtCell - 1;
  return rim ? HudRgba(200, 220, 240) : HudRgba(p_r, p_g, p_b);
}
uint32_t SlotPixel(int32_t p_x, int32_t p_y, uint32_t p_r, uint32_t p_g, uint32_t p_b) {
  if (p_x < 1 || p_y < 1 || p_x > kArtCell - 2 || p_y > kArtCell - 2) return 0;
  const bool edge = p_x < 3 || p_y < 3 || p_x > kArtCell - 4 || p_y > kArtCell - 4;
  return edge ? HudRgba(p_r / 2, p_g / 2, p_b / 2) : HudRgba(p_r, p_g, p_b);
}
uint32_t InventoryBgPixel(int32_t p_x, int32_t p_y) {
  return HudPanelPixel(p_x, p_y, 20, 35, 70);
}
uint32_t InventorySlotPixel(int32_t p_x, int32_t p_y) {
  return SlotPixel(p_x, p_y, 60, 90, 150);
}
uint32_t StorageBgPixel(int32_t p_x, int32_t p_y) {
  return HudPanelPixel(p_x, p_y, 20, 60, 45);
}
uint32_t StorageSlotPixel(int32_t p_x, int32_t p_y) {
  return SlotPixel(p_x, p_y, 60, 140, 100);
}
uint32_t GuideKeyPixel(int32_t p_x, int32_t p_y) {
  if (std::abs(p_x - kArtCell / 2) > 8 || std::abs(p_y - kArtCell / 2) > 7) return 0;
  const bool edge = std::abs(p_x - kArtCell / 2) == 8 || std::abs(p_y - kArtCell / 2) == 7;
  return edge ? HudRgba(90, 90, 110) : HudRgba(230, 230, 240);
}

// The air bubble around the player: its outline a pale ring with a white glint at its upper left,
// clear inside so that the player shows through; its mask the whole disc; its texture, seen only
// inside the bubble, opaque diagonal bands of light and deeper blue (opaque everywhere, so that
// none of it shows outside the mask).
constexpr float kBubbleEdge = 15.5f, kBubbleRim = 13.5f, kGlintFrom = 10.0f, kGlintTo = 12.0f;
constexpr int32_t kTextureBand = 4;
uint32_t PlayerBubblePixel(int32_t p_x, int32_t p_y) {
  const float d = Distance(p_x, p_y);
  if (d > kBubbleEdge) return 0;
  if (d >= kBubbleRim) return HudRgba(215, 240, 255);
  const bool upper_left = float(p_x) < kCentre - 3 && float(p_y) < kCentre - 3;
  return upper_left && d >= kGlintFrom && d <= kGlintTo ? HudRgba(255, 255, 255) : 0;
}
uint32_t PlayerBubbleMaskPixel(int32_t p_x, int32_t p_y) {
  return Distance(p_x, p_y) <= kBubbleEdge ? HudRgba(255, 255, 255) : 0;
}
uint32_t PlayerBubbleTexturePixel(int32_t p_x, int32_t p_y) {
  return ((p_x + p_y) / kTextureBand) % 2 == 0 ? HudRgba(170, 225, 255) : HudRgba(60, 120, 190);
}

}  // namespace

std::optional<uint32_t> HudSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_name == "s_hud_dial_big" || p_name == "s_hud_dial_small") return DialPixel(p_frame, p_x, p_y);
  if (p_name == "s_hud_title_sparkle" || p_name == "s_menu_logo_particle_small")
    return SparklePixel(p_frame, p_x, p_y);
  if (p_name == "s_menu_logo_particle_big") return BigSparklePixel(p_frame, p_x, p_y);
  struct Drawn {
    std::string_view name;
    uint32_t (*pixel)(int32_t, int32_t);
  };
  constexpr Drawn kDrawn[] = {
      {"s_hud_icon_bubbles", BubbleIconPixel},
      {"s_hud_icon_plasma", BoltIconPixel},
      {"s_hud_new_catch_bubble", SpeechBubblePixel},
      {"s_hud_tool_slot", ToolSlotPixel},
      {"s_hud_tool_selected", SelectionRingPixel},
      {"s_reload_bar", ReloadBarPixel},
      {"s_reload_marker", ReloadMarkerPixel},
      {"s_hud_aim_guide", AimGuidePixel},
      {"s_mobile_interact_glyph", InteractGlyphPixel},
      {"s_skill_collectable_bar", CounterBarPixel},
      {"s_inventory_bg", InventoryBgPixel},
      {"s_inventory_slot", InventorySlotPixel},
      {"s_submarine_inventory_bg", StorageBgPixel},
      {"s_submarine_inventory_slot", StorageSlotPixel},
      {"s_inventory_guide_key", GuideKeyPixel},
      {"s_player_bubble", PlayerBubblePixel},
      {"s_player_bubble_mask", PlayerBubbleMaskPixel},
      {"s_player_bubble_texture", PlayerBubbleTexturePixel},
  };
  for (const Drawn& drawn : kDrawn)
    if (drawn.name == p_name) return drawn.pixel(p_x, p_y);
  return std::nullopt;
}

bool HudOriginAtLeft(std::string_view p_name) {
  // The skill tree's row bar is drawn from the left end of its row, as the reload bar is; the
  // new-catch bubble is drawn from its left end, half its stretched width left of its count.
  return p_name == "s_reload_bar" || p_name == "s_skill_collectable_bar" ||
         p_name == "s_hud_new_catch_bubble";
}

std::optional<int32_t> HudArtSide(std::string_view p_name) {
  constexpr int32_t kBubbleTextureSide = 4 * kArtCell;
  // Each dial frames the ring the player makes for it: the oxygen ring reaches 29 pixels out, the
  // tools' rings 19; the display lays the counters out beside the oxygen dial by its size.
  constexpr int32_t kBigDialSide = 64, kSmallDialSide = 40;
  if (p_name == "s_player_bubble_texture") return kBubbleTextureSide;
  if (p_name == "s_hud_dial_big") return kBigDialSide;
  if (p_name == "s_hud_dial_small") return kSmallDialSide;
  return std::nullopt;
}

}  // namespace demo
