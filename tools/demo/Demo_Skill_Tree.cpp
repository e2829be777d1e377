#include "tools/demo/Demo_Skill_Tree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/demo/Demo_Art.h"
#include "tools/demo/Demo_Skill_Icons.h"

namespace demo {

namespace {

uint32_t TreeRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 |
         std::min(p_a, 255u) << 24;
}
uint32_t White(float p_alpha) {
  return TreeRgba(255, 255, 255, uint32_t(std::clamp(p_alpha, 0.0f, 1.0f) * 255.0f));
}

constexpr float kTreeCentre = (kArtCell - 1) / 2.0f;
float TreeFromCentre(int32_t p_x, int32_t p_y) {
  return std::hypot(float(p_x) - kTreeCentre, float(p_y) - kTreeCentre);
}
// How far a row lies from the cell's middle row, in pixels.
float FromMiddleRow(int32_t p_y) {
  return std::fabs(float(p_y) - kTreeCentre);
}

// A line: a white strip four pixels high; dotted, in dashes of four; its glow, a soft band.
uint32_t LinePixel(int32_t, int32_t p_y) {
  return FromMiddleRow(p_y) <= 2.0f ? White(1) : 0;
}
uint32_t DottedPixel(int32_t p_x, int32_t p_y) {
  return FromMiddleRow(p_y) <= 2.0f && (p_x / 4) % 2 == 0 ? White(1) : 0;
}
uint32_t LineGlowPixel(int32_t, int32_t p_y) {
  return White(1.2f * (1.0f - FromMiddleRow(p_y) / 8.0f));
}
// The layout room's arrow from a node to the node that needs it: an orange shaft ten pixels high from
// the tail (the origin, at the left) with its head at seven tenths of the way, where a one-cell
// arrow stretched between two nodes meets the edge of the head node's icon.
uint32_t LayoutArrowPixel(int32_t p_x, int32_t p_y) {
  constexpr float kHeadTip = kArtCell * 0.7f, kHeadLength = 8.0f, kHeadHalfHeight = 10.0f,
                  kShaftHalfHeight = 5.0f;
  const uint32_t orange = TreeRgba(255, 140, 40, 255);
  const float behind_tip = kHeadTip - float(p_x);
  if (behind_tip >= 0 && behind_tip <= kHeadLength &&
      FromMiddleRow(p_y) <= kHeadHalfHeight * behind_tip / kHeadLength)
    return orange;
  return float(p_x) < kHeadTip - kHeadLength / 2 && FromMiddleRow(p_y) <= kShaftHalfHeight ? orange : 0;
}
// A node's glow: a soft white disc.
uint32_t GlowPixel(int32_t p_x, int32_t p_y) {
  return White(1.2f * (1.0f - TreeFromCentre(p_x, p_y) / 16.0f));
}
// Selection corner q, placed at q quarter turns from the node's right: a chevron whose tip, at the
// sprite's origin, points back at the node.
uint32_t CornerPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  float along = float(p_x) - kTreeCentre, across = float(p_y) - kTreeCentre;  // frame 0: pointing left
  if (p_frame == 1) along = float(p_y) - kTreeCentre, across = float(p_x) - kTreeCentre;
  if (p_frame == 2) along = kTreeCentre - float(p_x);
  if (p_frame == 3) along = kTreeCentre - float(p_y), across = float(p_x) - kTreeCentre;
  const float arm = std::fabs(std::fabs(across) - along);
  return along >= -1.0f && arm <= 1.5f && along <= 8.0f ? White(1) : 0;
}
// The backdrop: deep water darkening downwards (stretched over the whole tree, so without specks,
// which would grow into blocks).
uint32_t BackdropPixel(int32_t, int32_t p_y) {
  return TreeRgba(10, 30 + uint32_t(32 - p_y), 60 + 2 * uint32_t(32 - p_y), 255);
}
// The opening edge: a bright band across the cell fading above and below.
uint32_t EdgePixel(int32_t, int32_t p_y) {
  return TreeRgba(160, 230, 255,
                  uint32_t(std::min(1.0f, 1.2f * (1.0f - FromMiddleRow(p_y) / 16.0f)) * 255.0f));
}
// The description card's background, drawn from its top-left corner and stretched over the card: a
// dark panel for the white texts.
uint32_t CardPixel(int32_t, int32_t) {
  return TreeRgba(22, 26, 58, 255);
}
// The card's border piece (a two-pixel strip) and the price bar (a rounded strip).
uint32_t BorderPiecePixel(int32_t, int32_t p_y) {
  return FromMiddleRow(p_y) <= 1.0f ? White(1) : 0;
}
uint32_t PriceBarPixel(int32_t p_x, int32_t p_y) {
  const int32_t end = std::min(p_x, kArtCell - 1 - p_x);
  return FromMiddleRow(p_y) <= 7.0f - float(std::max(0, 3 - end)) ? White(1) : 0;
}
// The prestige badge: a dark plate with a golden rim, as low as the gap between the title it sits
// under and the experience bar's count below it (the badge is drawn over the bar, 5 pixels below
// the title's place, and the count stands 14 below it).
uint32_t BadgePixel(int32_t p_x, int32_t p_y) {
  const float dx = std::fabs(float(p_x) - kTreeCentre) / 15.5f,
              dy = std::fabs(float(p_y) - kTreeCentre) / 4.0f;
  const float d = std::max(dx, dy);
  if (d > 1.0f) return 0;
  return d > 0.85f ? TreeRgba(230, 190, 70, 255) : TreeRgba(30, 20, 60, 255);
}
// The experience bar: a dark rounded trough, a white strip, a soft glow and a slanted shine.
uint32_t BarBackgroundPixel(int32_t, int32_t p_y) {
  const float d = FromMiddleRow(p_y);
  return d > 5.0f ? 0 : d > 4.0f ? TreeRgba(200, 200, 220, 255) : TreeRgba(20, 15, 40, 255);
}
uint32_t BarStripPixel(int32_t, int32_t p_y) {
  return FromMiddleRow(p_y) <= 3.0f ? White(1) : 0;
}
uint32_t BarGlowPixel(int32_t p_x, int32_t p_y) {
  const float dx = std::fabs(float(p_x) - kTreeCentre) / 16.0f, dy = FromMiddleRow(p_y) / 10.0f;
  return White(1.2f * (1.0f - std::max(dx, dy)));
}
uint32_t ShinePixel(int32_t p_x, int32_t p_y) {
  return std::abs(p_x - 16 + (p_y - 16) / 2) <= 2 ? White(1) : 0;
}

// A purchase's star: a yellow four-pointed star, smaller each frame; a crumb: a brown shard.
uint32_t StarPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const float dx = std::fabs(float(p_x) - kTreeCentre), dy = std::fabs(float(p_y) - kTreeCentre);
  const float reach = 10.0f - 3.0f * float(p_frame);
  return dx * dy <= 4.0f && dx + dy <= reach ? TreeRgba(255, 230, 90, 255) : 0;
}
uint32_t CrumbPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const int32_t side = 6 - 2 * p_frame;
  return std::abs(p_x - 16) + std::abs(p_y - 16) <= side ? TreeRgba(150, 100, 60, 255) : 0;
}
// A bubble: a pale ring, larger in the later frames.
uint32_t TreeBubblePixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const float d = TreeFromCentre(p_x, p_y), radius = 3.0f + 2.0f * float(p_frame);
  if (d > radius) return 0;
  if (d > radius - 1.5f || d < 1.0f) return TreeRgba(200, 240, 255, 255);  // the ring and a glint
  return TreeRgba(150, 210, 250, 120);
}
// The station: a console on a stand with a screen that scrolls a bright line frame by frame.
uint32_t StationPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_x >= 14 && p_x <= 17 && p_y >= 22) return TreeRgba(90, 90, 100, 255);
  if (p_x < 6 || p_x > 25 || p_y < 6 || p_y > 22) return 0;
  if (p_x == 6 || p_x == 25 || p_y == 6 || p_y == 22) return TreeRgba(60, 60, 80, 255);
  const bool line = p_y == 9 + 3 * p_frame;
  return line ? TreeRgba(150, 255, 200, 255) : TreeRgba(20, 70, 60, 255);
}
// The repaired station: the same console, its screen lit with the tree's three rows, and the
// shellphone, a coral shell, resting on its top.
uint32_t PhoneStationPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const float shell = std::hypot(float(p_x) - 20.0f, (float(p_y) - 4.0f) * 1.6f);
  if (shell <= 4.0f)
    return (p_x + p_y) % 3 == 0 ? TreeRgba(250, 200, 170, 255) : TreeRgba(240, 130, 110, 255);
  if (p_x >= 14 && p_x <= 17 && p_y >= 22) return TreeRgba(90, 90, 100, 255);
  if (p_x < 6 || p_x > 25 || p_y < 6 || p_y > 22) return 0;
  if (p_x == 6 || p_x == 25 || p_y == 6 || p_y == 22) return TreeRgba(150, 150, 170, 255);
  const bool row = (p_y == 10 || p_y == 14 || p_y == 18) && p_x >= 9 && p_x <= 22 - (p_y - 10) / 2;
  return row ? TreeRgba(200, 255, 220, 255) : TreeRgba(30, 120, 100, 255);
}
// The antenna: a mast with a light at its tip that blinks through the frames.
uint32_t AntennaPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_x == 16 && p_y >= 10 && p_y <= 28) return TreeRgba(120, 120, 130, 255);
  const float glow = (p_frame % 2 == 0 ? 4.0f : 2.5f);
  return std::hypot(float(p_x) - 16.0f, float(p_y) - 8.0f) <= glow ? TreeRgba(255, 80, 80, 255) : 0;
}

struct AnimatedArt {
  std::string_view name;
  uint32_t (*pixel)(int32_t, int32_t, int32_t);
};
constexpr AnimatedArt kAnimatedArt[] = {
    {"s_skill_selected_corners", CornerPixel},
    {"s_skill_star", StarPixel},
    {"s_skill_crumb", CrumbPixel},
    {"s_skill_bubble", TreeBubblePixel},
    {"s_upgrade_area", StationPixel},
    {"s_upgrade_area_phone", PhoneStationPixel},
    {"s_upgrade_area_antenna", AntennaPixel},
};

struct SkillTreeArt {
  std::string_view name;
  uint32_t (*pixel)(int32_t, int32_t);
};
constexpr SkillTreeArt kArt[] = {
    {"s_skill_line", LinePixel},
    {"s_skill_line_dotted", DottedPixel},
    {"s_skill_arrow", LayoutArrowPixel},
    {"s_skill_line_glow", LineGlowPixel},
    {"s_skill_glow", GlowPixel},
    {"s_skill_tree_backdrop", BackdropPixel},
    {"s_skill_tree_edge", EdgePixel},
    {"s_area_marker", CardPixel},
    {"s_skill_card_border", BorderPiecePixel},
    {"s_skill_price_bar", PriceBarPixel},
    {"s_prestige_badge", BadgePixel},
    {"s_xp_bar_bg", BarBackgroundPixel},
    {"s_xp_bar_glow", BarGlowPixel},
    {"s_xp_bar_shine", ShinePixel},
    {"s_xp_bar_strip", BarStripPixel},
};

}  // namespace

std::optional<uint32_t> SkillTreeSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x,
                                             int32_t p_y) {
  if (const std::optional<uint32_t> pixel = SkillIconPixel(p_name, p_frame, p_x, p_y)) return pixel;
  for (const AnimatedArt& art : kAnimatedArt)
    if (art.name == p_name) return art.pixel(p_frame, p_x, p_y);
  for (const SkillTreeArt& art : kArt)
    if (art.name == p_name) return art.pixel(p_x, p_y);
  return std::nullopt;
}

bool SkillTreeOriginAtLeft(std::string_view p_name) {
  return p_name == "s_skill_line" || p_name == "s_skill_line_dotted" || p_name == "s_skill_line_glow" ||
         p_name == "s_skill_arrow" || p_name == "s_skill_card_border" || p_name == "s_skill_price_bar" ||
         p_name == "s_xp_bar_strip";
}

std::optional<int32_t> SkillTreeYOrigin(std::string_view p_name) {
  // Where the station draws the antenna above its feet, the console's top above them, and the
  // mast's foot in the antenna's cell.
  constexpr int32_t kAntennaAbove = 80, kConsoleTop = kArtCell - 6, kMastFoot = 28;
  if (p_name != "s_upgrade_area_antenna") return std::nullopt;
  return kMastFoot - (kAntennaAbove - kConsoleTop);
}

bool SkillTreeOriginAtTopLeft(std::string_view p_name) {
  return p_name == "s_skill_tree_backdrop" || p_name == "s_skill_tree_edge" || p_name == "s_area_marker";
}

std::optional<int32_t> SkillTreeSpriteHeight(std::string_view p_name) {
  // The card's contents from 4 pixels down: the title's baseline 17 below, a description line of
  // 12, the value line 5 below it and the price bar's middle 28 below that (66 down), the bar
  // reaching 7 below its middle; a few pixels of panel under it.
  constexpr int32_t kCardHeight = 76;
  if (p_name == "s_area_marker") return kCardHeight;
  return std::nullopt;
}

}  // namespace demo
