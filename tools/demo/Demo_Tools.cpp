// The tools' sprites in the demo data.
#include "tools/demo/Demo_Tools.h"

#include <cmath>

#include "game/assets/Asset_Names.h"
#include "tools/demo/Demo_Art.h"

namespace demo {

namespace {

using namespace game::assets;

struct ToolSpriteRow {
  int32_t object;
  int32_t sprite;
};
constexpr ToolSpriteRow kToolSprites[] = {
    {o_bubble_gun, s_bubble_gun},
    {o_plasma_gun, s_plasma_gun},
    {o_bubble_projectile, s_bubble},
    {o_plasma_projectile, s_plasma_hit},
    {o_bubble_explosion_, s_bubble_explosion},
};

// The beams are an 8-pixel strip across the cell's middle.
constexpr int32_t kBeamTop = 12;
constexpr int32_t kBeamBottom = 19;

// The gun stretches the glow by the beam's length plus 52 over the glow's own length, which it
// takes to be the beam sprite's plus 50: so drawn, the glow runs 26 pixels beyond either end.
constexpr int32_t kGlowBeyondBeam = 50;

struct NamedShape {
  std::string_view sprite;
  ToolSpriteShape shape;
};
constexpr NamedShape kShapes[] = {
    {"s_plasma_beam", {.origin_at_left = true, .box_top = kBeamTop, .box_bottom = kBeamBottom}},
    {"s_plasma_beam_glow",
     {.origin_at_left = true,
      .box_top = kBeamTop,
      .box_bottom = kBeamBottom,
      .width = kArtCell + kGlowBeyondBeam}},
};

uint32_t ToolRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
  return p_r | p_g << 8 | p_b << 16 | p_a << 24;
}

float ToolFromCentre(int32_t p_x, int32_t p_y) {
  const float centre = (kArtCell - 1) / 2.0f;
  return std::hypot(float(p_x) - centre, float(p_y) - centre);
}

// A bubble: a pale ring around a light body, with a white glint.
uint32_t ToolBubblePixel(int32_t p_x, int32_t p_y) {
  const float d = ToolFromCentre(p_x, p_y);
  if (d > 15) return 0;
  if (std::hypot(float(p_x) - 11, float(p_y) - 10) < 3) return ToolRgba(255, 255, 255, 255);
  return d > 13 ? ToolRgba(200, 240, 255, 255) : ToolRgba(150, 210, 250, 255);
}
// A gun seen from the side, pointing right, in bubble blue or plasma amber: a barrel from the
// cell's middle to its right edge, and behind it a stock and a grip back to the cell's left edge,
// where the diver's hand holds it (the guns put the hand 15 and 18 pixels behind their centre).
uint32_t GunPixel(int32_t p_x, int32_t p_y, uint32_t p_r, uint32_t p_g, uint32_t p_b) {
  constexpr int32_t kMuzzle = 29, kStockEnd = 8;
  const bool barrel = p_x >= kStockEnd && p_x <= kMuzzle && p_y >= 12 && p_y <= 18;
  const bool stock = p_x < kStockEnd && p_y >= 13 && p_y <= 18;
  const bool grip = p_x >= 1 && p_x <= 6 && p_y > 18 && p_y <= 25;
  if (!barrel && !stock && !grip) return 0;
  const bool edge = p_y == 12 || p_y == 18 || p_x == kMuzzle || p_x == 0 || (stock && p_y == 13) ||
                    (grip && (p_x == 1 || p_x == 6 || p_y == 25));
  return edge ? ToolRgba(p_r / 2, p_g / 2, p_b / 2, 255) : ToolRgba(p_r, p_g, p_b, 255);
}
uint32_t BubbleGunPixel(int32_t p_x, int32_t p_y) {
  return GunPixel(p_x, p_y, 70, 150, 230);
}
uint32_t PlasmaGunPixel(int32_t p_x, int32_t p_y) {
  return GunPixel(p_x, p_y, 240, 170, 40);
}
// The beam: a white-hot core in a yellow strip; its glow a softer, wider band.
uint32_t BeamPixel(int32_t p_x, int32_t p_y) {
  if (p_y < kBeamTop || p_y > kBeamBottom) return 0;
  return p_y >= 15 && p_y <= 16 ? ToolRgba(255, 255, 230, 255) : ToolRgba(255, 230, 70, 255);
}
uint32_t BeamGlowPixel(int32_t p_x, int32_t p_y) {
  const int32_t off = std::abs(2 * p_y - (kArtCell - 1));
  if (off > kArtCell - 2) return 0;
  return ToolRgba(255, 220, 90, off <= 2 ? 255u : uint32_t(200 - off * 6));
}
// A lightning bolt across the cell: a zig-zag band of pale blue through the middle.
uint32_t ToolBoltPixel(int32_t p_x, int32_t p_y) {
  const int32_t zig = ((p_x / 4) % 2 == 0 ? p_x % 4 : 4 - p_x % 4) - 2;
  return std::abs(p_y - kArtCell / 2 - zig) <= 2 ? ToolRgba(190, 220, 255, 255) : 0;
}

struct NamedPixel {
  std::string_view sprite;
  PixelFunction pixel;
};
constexpr NamedPixel kPictures[] = {
    {"s_bubble", ToolBubblePixel},       {"s_bubble_critical", ToolBubblePixel},
    {"s_bubble_chain", ToolBubblePixel}, {"s_bubble_chain_critical", ToolBubblePixel},
    {"s_bubble_gun", BubbleGunPixel},    {"s_plasma_gun", PlasmaGunPixel},
    {"s_plasma_beam", BeamPixel},        {"s_plasma_beam_glow", BeamGlowPixel},
    {"s_lightning_bolt", ToolBoltPixel}, {"s_lightning_glow", ToolBoltPixel},
};

}  // namespace

int32_t ToolObjectSprite(int32_t p_object) {
  for (const ToolSpriteRow& row : kToolSprites)
    if (row.object == p_object) return row.sprite;
  return -1;
}

ToolSpriteShape ToolSpriteShapeOf(std::string_view p_name) {
  for (const NamedShape& row : kShapes)
    if (row.sprite == p_name) return row.shape;
  return {};
}

PixelFunction ToolSpritePixel(std::string_view p_name) {
  for (const NamedPixel& row : kPictures)
    if (row.sprite == p_name) return row.pixel;
  return nullptr;
}

}  // namespace demo
