// Drawing the placeholder art.
#include "tools/demo/Demo_Art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "game/assets/Asset_Manifest.h"
#include "tools/demo/Demo_Effects.h"
#include "tools/demo/Demo_Glyphs.h"
#include "tools/demo/Demo_Ground.h"
#include "tools/demo/Demo_Hub.h"
#include "tools/demo/Demo_Hud.h"
#include "tools/demo/Demo_Lights.h"
#include "tools/demo/Demo_Npc.h"
#include "tools/demo/Demo_Props.h"
#include "tools/demo/Demo_Scene.h"
#include "tools/demo/Demo_Skeleton.h"
#include "tools/demo/Demo_Skill_Tree.h"
#include "tools/demo/Demo_Submarine.h"
#include "tools/demo/Demo_Tools.h"
#include "tools/wad/Wad_Textures.h"

namespace demo {

namespace {

// A hue (0..1) at full saturation, as red, green and blue bytes.
void HueToRgb(float p_hue, uint32_t* out_rgb) {
  const float h = p_hue * 6.0f;
  const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
  float r = 0, g = 0, b = 0;
  switch (int(h) % 6) {
    case 0:
      r = 1, g = x;
      break;
    case 1:
      r = x, g = 1;
      break;
    case 2:
      g = 1, b = x;
      break;
    case 3:
      g = x, b = 1;
      break;
    case 4:
      r = x, b = 1;
      break;
    default:
      r = 1, b = x;
      break;
  }
  out_rgb[0] = uint32_t(r * 255), out_rgb[1] = uint32_t(g * 255), out_rgb[2] = uint32_t(b * 255);
}

uint32_t Word(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 | p_a << 24;
}

// Pixel (x, y) of a named sprite's disc: shaded by distance, outlined, with a highlight.
uint32_t DiscPixel(int32_t p_x, int32_t p_y, const uint32_t p_rgb[3]) {
  const float centre = (kArtCell - 1) / 2.0f;
  const float radius = kArtCell / 2.0f - 1.0f;
  const float d = std::hypot(float(p_x) - centre, float(p_y) - centre) / radius;
  if (d > 1.0f) return 0;
  if (d > 0.85f) return Word(p_rgb[0] / 3, p_rgb[1] / 3, p_rgb[2] / 3, 255);
  const float highlight = std::hypot(float(p_x) - centre * 0.6f, float(p_y) - centre * 0.6f) / radius;
  const float shade = 1.0f - 0.4f * d + (highlight < 0.25f ? 0.5f : 0.0f);
  return Word(uint32_t(float(p_rgb[0]) * shade), uint32_t(float(p_rgb[1]) * shade),
              uint32_t(float(p_rgb[2]) * shade), 255);
}

// The mouse cursor: a white arrowhead with a dark outline, its tip on the cell's centre (the
// sprite's origin), pointing up and to the left.
bool InArrow(int32_t p_x, int32_t p_y) {
  constexpr int32_t kArrowLength = 14;
  const int32_t dx = p_x - kArtCell / 2;
  const int32_t dy = p_y - kArtCell / 2;
  const bool head = dx >= 0 && dy >= dx / 2 && dx >= dy / 2 - 1 && dx + dy <= kArrowLength;
  const bool tail = dx >= dy - 3 && dx <= dy + 1 && dx + dy > kArrowLength / 2 && dx + dy <= kArrowLength + 4;
  return head || tail;
}
uint32_t ArrowPixel(int32_t p_x, int32_t p_y) {
  if (!InArrow(p_x, p_y)) return 0;
  const bool edge =
      !InArrow(p_x - 1, p_y) || !InArrow(p_x + 1, p_y) || !InArrow(p_x, p_y - 1) || !InArrow(p_x, p_y + 1);
  return edge ? Word(30, 30, 40, 255) : Word(255, 255, 255, 255);
}

// The diver (the player's animation sprites): a brass helmet with a dark window over a
// sea-green suit with a belt and two boots, standing on the cell's centre line; the diver's hand
// is a small glove.
uint32_t DiverPixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  const auto within = [&](float p_cx, float p_cy, float p_r) {
    return std::hypot(float(p_x) - p_cx, float(p_y) - p_cy) <= p_r;
  };
  if (p_name == "s_player_hand") return within(16, 16, 4) ? Word(200, 170, 120, 255) : 0;
  if (within(17, 10, 3)) return Word(20, 40, 60, 255);    // the helmet's window
  if (within(16, 10, 7)) return Word(190, 140, 50, 255);  // the brass helmet
  const bool suit = p_x >= 11 && p_x <= 21 && p_y >= 16 && p_y <= 26;
  if (suit) return p_y == 22 ? Word(60, 40, 20, 255) : Word(40, 140, 120, 255);  // belt, suit
  const bool boots = p_y >= 27 && p_y <= 30 && ((p_x >= 11 && p_x <= 14) || (p_x >= 18 && p_x <= 21));
  return boots ? Word(50, 50, 60, 255) : 0;
}

// A puff of dust: a pale sand-white blob with a softer rim, on the cell's centre (the landing's
// dust, and the plasma gun's charge sparks, which the gun tints).
uint32_t DustPixel(int32_t p_x, int32_t p_y) {
  const float d = std::hypot(float(p_x) - 15.5f, float(p_y) - 15.5f);
  if (d > 6) return 0;
  return d > 4 ? Word(225, 215, 190, 150) : Word(245, 240, 225, 255);
}

// A colour named in a sprite's name (the jellyfish species and the currencies), or grey.
void NamedColour(std::string_view p_name, uint32_t* out_rgb) {
  struct Named {
    const char* word;
    uint32_t r, g, b;
  };
  constexpr Named kColours[] = {
      {"pink", 255, 120, 200},    {"green", 90, 230, 120},   {"yellow", 250, 220, 70},
      {"purple", 170, 100, 250},  {"red", 240, 70, 60},      {"blue", 80, 150, 255},
      {"shell", 250, 200, 60},    {"scrap", 170, 150, 120},  {"crystal", 120, 230, 250},
      {"mushroom", 220, 90, 160}, {"obsidian", 90, 60, 130}, {"flask", 110, 240, 170}};
  out_rgb[0] = out_rgb[1] = out_rgb[2] = 160;
  for (const Named& named : kColours)
    if (p_name.find(named.word) != std::string_view::npos)
      out_rgb[0] = named.r, out_rgb[1] = named.g, out_rgb[2] = named.b;
}

// A jellyfish: a translucent bell in its species' colour, lighter at the top, around an opaque
// core, over four wavy tentacles; a hurt sprite is paler. Through its frames the bell squeezes
// and opens once (a stroke) and the tentacles sway.
uint32_t JellyfishPixel(std::string_view p_name, int32_t p_x, int32_t p_y, int32_t p_frame,
                        int32_t p_frames) {
  uint32_t rgb[3];
  NamedColour(p_name, rgb);
  const uint32_t lift = p_name.ends_with("_hurt") ? 80 : 0;
  const double phase = p_frames > 1 ? double(p_frame) / double(p_frames) : 0.0;
  const float squeeze = 1.0f - 0.25f * float(std::sin(phase * 3.14159265358979));
  const float bx = (float(p_x) - 15.5f) / (12.0f * squeeze);
  const float by = (float(p_y) - 17.0f) / 12.0f;
  const float bell = bx * bx + by * by;
  if (by <= 0.0f && bell <= 1.0f) {
    const uint32_t shine = uint32_t(40.0f * -by);
    const uint32_t alpha = bell < 0.2f ? 255 : 190;
    return Word(rgb[0] + lift + shine, rgb[1] + lift + shine, rgb[2] + lift + shine, alpha);
  }
  if (p_y > 17 && p_y < 31) {
    const int32_t sway = int32_t(std::lround(1.5 * std::sin(double(p_y) * 0.6 + phase * 6.2831853)));
    for (const int32_t root : {8, 13, 18, 23})
      if (p_x == root + sway)
        return Word(rgb[0] * 3 / 4 + lift, rgb[1] * 3 / 4 + lift, rgb[2] * 3 / 4 + lift, 150);
  }
  return 0;
}

// A magma jellyfish's shock, drawn over it while it swims: five short jagged sparks in a pale tint
// of its species' colour over the outer part of its bell, turned a little each frame. The bell's
// middle stays clear, so that the body under it (and the body's blinks) stays in sight, and so
// does the water around the bell, where the rarer ones' glow and rays show.
uint32_t ShockPixel(std::string_view p_name, int32_t p_x, int32_t p_y, int32_t p_frame) {
  constexpr float kInner = 8.0f, kOuter = 11.5f, kHalfWidth = 0.9f, kZigzag = 0.12f, kTurn = 0.7f;
  constexpr float kFullTurn = 6.2831853f;
  constexpr int32_t kSparks = 5;
  uint32_t rgb[3];
  NamedColour(p_name, rgb);
  const float dx = float(p_x) - 15.5f, dy = float(p_y) - 17.0f;
  const float radius = std::hypot(dx, dy);
  if (radius < kInner || radius > kOuter) return 0;
  const float zigzag = int32_t(radius) % 2 == 0 ? kZigzag : -kZigzag;
  for (int32_t spark = 0; spark < kSparks; ++spark) {
    const float along = float(p_frame) * kTurn + float(spark) * kFullTurn / kSparks + zigzag;
    if (std::abs(std::remainder(std::atan2(dy, dx) - along, kFullTurn)) * radius <= kHalfWidth)
      return Word((rgb[0] + 510) / 3, (rgb[1] + 510) / 3, (rgb[2] + 510) / 3, 235);
  }
  return 0;
}

// A resource block: a faceted rock in its kind's colour, lit from the top left, larger for the
// larger sizes (_01 to _03).
uint32_t ResourceBlockPixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  uint32_t rgb[3];
  NamedColour(p_name, rgb);
  const int32_t half = p_name.ends_with("_03") ? 15 : p_name.ends_with("_02") ? 12 : 9;
  const int32_t dx = std::abs(p_x - 16);
  const int32_t dy = std::abs(p_y - 16);
  if (dx > half || dy > half || dx + dy > half * 3 / 2) return 0;
  if (dx + dy > half * 3 / 2 - 2 || dx == half || dy == half)
    return Word(rgb[0] / 2, rgb[1] / 2, rgb[2] / 2, 255);
  const uint32_t shade = (p_x < 16 && p_y < 16) ? 50 : (p_x >= 16 && p_y >= 16) ? 0 : 25;
  return Word(rgb[0] * 3 / 4 + shade, rgb[1] * 3 / 4 + shade, rgb[2] * 3 / 4 + shade, 255);
}

// A coin or a currency icon: a disc in its currency's colour with a darker rim and a bright
// stamp in the middle.
uint32_t CoinPixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  uint32_t rgb[3];
  NamedColour(p_name, rgb);
  const float d = std::hypot(float(p_x) - 15.5f, float(p_y) - 15.5f);
  if (d > 9.0f) return 0;
  if (d > 7.5f) return Word(rgb[0] / 2, rgb[1] / 2, rgb[2] / 2, 255);
  if (d < 3.0f) return Word(rgb[0] + 60, rgb[1] + 60, rgb[2] + 60, 255);
  return Word(rgb[0], rgb[1], rgb[2], 255);
}

// A piece of a broken block: a small shard (a diamond) in its kind's colour, lit on one side.
uint32_t DebrisPixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  uint32_t rgb[3];
  NamedColour(p_name, rgb);
  const int32_t dx = std::abs(p_x - 16);
  const int32_t dy = std::abs(p_y - 16);
  if (dx * 2 + dy > 12) return 0;
  const uint32_t shade = p_x < 16 ? 40 : 0;
  return Word(rgb[0] + shade, rgb[1] + shade, rgb[2] + shade, 255);
}

uint32_t CheckerPixel(int32_t p_x, int32_t p_y) {
  return ((p_x / 8 + p_y / 8) % 2) != 0 ? 0xFF909090u : 0xFF606060u;
}

// The island's things, each filling its cell as its collision box does.
// A block of masonry, bevelled (light top and left edges, dark bottom and right ones): three
// courses of grey stones in dark mortar, each course's joints half a stone along from the one
// above, each stone lit along its top and a shade of its own.
uint32_t BlockPixel(int32_t p_x, int32_t p_y) {
  constexpr int32_t kBevel = 2, kCourse = 10, kStone = 14;
  if (p_x < kBevel || p_y < kBevel) return Word(170, 170, 160, 255);
  if (p_x >= kArtCell - kBevel || p_y >= kArtCell - kBevel) return Word(70, 70, 65, 255);
  const int32_t y = p_y - kBevel, course = y / kCourse;
  const int32_t x = p_x - kBevel + (course % 2) * kStone / 2, stone = x / kStone;
  if (y % kCourse == kCourse - 1 || x % kStone == kStone - 1) return Word(62, 60, 55, 255);
  if (y % kCourse == 0) return Word(150, 150, 140, 255);
  const uint32_t shade = uint32_t((course * 3 + stone * 5) % 4) * 8;
  return Word(108 + shade, 108 + shade, 100 + shade, 255);
}
// A wooden crate of planks: brown boards with dark seams every eight rows.
uint32_t PlatformPixel(int32_t p_x, int32_t p_y) {
  if (p_y % 8 == 7 || p_x == 0 || p_x == kArtCell - 1) return Word(80, 45, 20, 255);
  return Word(160, 100, 50, 255);
}
// The island's stairs: frame 0 a block of planks (as a platform), frame 1 a wooden ramp falling one
// pixel per pixel to the right, its planks' seams along its slope. Each frame fills what its
// collision mask holds (ArtMaskRows).
enum StairFrame : int32_t { kStairBlock = 0, kStairRamp = 1 };
bool StairSolid(int32_t p_frame, int32_t p_x, int32_t p_y) {
  return p_frame != kStairRamp || p_y >= p_x;
}
uint32_t StairPixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_frame != kStairRamp) return PlatformPixel(p_x, p_y);
  if (!StairSolid(p_frame, p_x, p_y)) return 0;
  const int32_t depth = p_y - p_x;
  return depth < 2 || depth % 8 == 7 ? Word(80, 45, 20, 255) : Word(160, 100, 50, 255);
}
// A palm: a brown trunk up the middle under a green crown.
uint32_t TreePixel(int32_t p_x, int32_t p_y) {
  const int32_t dx = p_x - kArtCell / 2;
  if (p_y >= kArtCell / 2 && dx >= -2 && dx <= 1) return Word(110, 70, 30, 255);
  const float d = std::hypot(float(dx), float(p_y - kArtCell / 3));
  if (d < kArtCell / 3.0f) return d > kArtCell / 3.0f - 2 ? Word(20, 90, 30, 255) : Word(50, 170, 60, 255);
  return 0;
}
// A camera zone, never drawn in the game: a pale blue panel with a dashed white outline.
uint32_t ZonePixel(int32_t p_x, int32_t p_y) {
  const bool edge = p_x == 0 || p_y == 0 || p_x == kArtCell - 1 || p_y == kArtCell - 1;
  return edge && ((p_x + p_y) / 4) % 2 == 0 ? Word(255, 255, 255, 255) : Word(150, 190, 230, 255);
}

// A bar's frame: a dark outline around a thin strip across the cell; a bar's fill: the strip in
// white, tinted when drawn.
constexpr int32_t kBarTop = kArtCell / 2 - 3, kBarBottom = kArtCell / 2 + 2;
uint32_t BarFramePixel(int32_t p_x, int32_t p_y) {
  if (p_y < kBarTop || p_y > kBarBottom) return 0;
  const bool edge = p_y == kBarTop || p_y == kBarBottom || p_x == 0 || p_x == kArtCell - 1;
  return edge ? Word(20, 20, 30, 255) : Word(60, 60, 70, 255);
}
uint32_t BarFillPixel(int32_t p_x, int32_t p_y) {
  return p_y > kBarTop && p_y < kBarBottom ? Word(255, 255, 255, 255) : 0;
}
// A results button: a framed panel with a light face.
uint32_t ButtonPixel(int32_t p_x, int32_t p_y) {
  if (p_y < 8 || p_y > kArtCell - 9 || p_x < 2 || p_x > kArtCell - 3) return 0;
  const bool edge = p_y == 8 || p_y == kArtCell - 9 || p_x == 2 || p_x == kArtCell - 3;
  return edge ? Word(40, 60, 90, 255) : Word(220, 230, 240, 255);
}
// The results' buttons: the framed panel with what it does written across it in the edge's blue.
uint32_t LabelledButtonPixel(std::string_view p_label, int32_t p_x, int32_t p_y) {
  if (GlyphLabelCovers(p_label, 1, kArtCell / 2, p_x, p_y)) return Word(40, 60, 90, 255);
  return ButtonPixel(p_x, p_y);
}
uint32_t LeaveButtonPixel(int32_t p_x, int32_t p_y) {
  return LabelledButtonPixel("LEAVE", p_x, p_y);
}
uint32_t RestartButtonPixel(int32_t p_x, int32_t p_y) {
  return LabelledButtonPixel("RETRY", p_x, p_y);
}
// A results button's selection frame: a white outline around the button's face, and at its very
// centre a dot of the face's own colour (every named sprite is opaque at its centre).
uint32_t SelectionFramePixel(int32_t p_x, int32_t p_y) {
  if (std::abs(p_x - kArtCell / 2) <= 1 && std::abs(p_y - kArtCell / 2) <= 1) return Word(220, 230, 240, 255);
  if (p_y < 6 || p_y > kArtCell - 7) return 0;
  const bool edge = p_y < 8 || p_y > kArtCell - 9 || p_x < 2 || p_x > kArtCell - 3;
  return edge ? Word(255, 255, 255, 255) : 0;
}
// A results row's plate: a pale strip across the cell, faded at both ends.
uint32_t RowPlatePixel(int32_t p_x, int32_t p_y) {
  if (p_y < kArtCell / 2 - 6 || p_y > kArtCell / 2 + 5) return 0;
  const int32_t from_end = std::min(p_x, kArtCell - 1 - p_x);
  return Word(120, 160, 220, uint32_t(std::min(255, 64 + 48 * from_end)));
}
// The guide arrow: a yellow triangle pointing down at the button under it.
uint32_t GuideArrowPixel(int32_t p_x, int32_t p_y) {
  const int32_t dx = std::abs(p_x - kArtCell / 2);
  return p_y >= 8 && p_y < 24 && dx <= (24 - p_y) / 2 ? Word(255, 220, 40, 255) : 0;
}
// The starfish companion: a pink five-armed star with a paler centre.
uint32_t StarfishPixel(int32_t p_x, int32_t p_y) {
  const float dx = float(p_x) - (kArtCell - 1) / 2.0f, dy = float(p_y) - (kArtCell - 1) / 2.0f;
  const float d = std::hypot(dx, dy);
  const float arms = 0.5f + 0.5f * std::cos(5.0f * std::atan2(dx, -dy));
  if (d > 4.0f + 10.0f * arms) return 0;
  return d < 4.0f ? Word(255, 200, 230, 255) : Word(255, 101, 200, 255);
}
// The robot companion: a grey rounded body with an orange eye; its bolt an orange spark.
uint32_t RobotPixel(int32_t p_x, int32_t p_y) {
  const float dx = float(p_x) - (kArtCell - 1) / 2.0f, dy = float(p_y) - (kArtCell - 1) / 2.0f;
  if (std::hypot(dx - 3.0f, dy + 1.0f) < 3.0f) return Word(253, 114, 48, 255);
  // A rounded box: within 4 pixels of the inner 12 x 8 rectangle.
  const float ox = std::max(std::fabs(dx) - 6.0f, 0.0f), oy = std::max(std::fabs(dy) - 4.0f, 0.0f);
  return std::hypot(ox, oy) < 4.0f ? Word(170, 180, 195, 255) : 0;
}
uint32_t BoltPixel(int32_t p_x, int32_t p_y) {
  const float dx = float(p_x) - (kArtCell - 1) / 2.0f, dy = float(p_y) - (kArtCell - 1) / 2.0f;
  return std::fabs(dy) < 2.0f && std::fabs(dx) < 7.0f ? Word(253, 160, 90, 255) : 0;
}

// The start-up logo: a violet jellyfish, a domed bell with a pale rim over four wavy tentacles.
uint32_t LogoPixel(int32_t p_x, int32_t p_y) {
  const float bell = std::hypot(float(p_x - 16) / 13.0f, float(p_y - 17) / 12.0f);
  if (p_y <= 17 && bell < 1.0f) return bell > 0.8f ? Word(230, 200, 255, 255) : Word(150, 80, 220, 255);
  for (int32_t tentacle = 0; tentacle < 4; ++tentacle) {
    const float x = 7.0f + 6.0f * float(tentacle) + 1.5f * std::sin(float(p_y) * 0.7f + float(tentacle));
    if (p_y > 17 && p_y < 31 && std::fabs(float(p_x) - x) < 1.0f) return Word(200, 150, 255, 220);
  }
  return 0;
}

// The title's logo, wider than a cell: the jellyfish at its left and the game's name beside it in
// large white letters with a dark purple edge.
constexpr ArtSize kTitleLogoSize{240, 60};
constexpr int32_t kTitleLogoJellyWidth = 44;
constexpr int32_t kTitleLogoLetterScale = 5;
constexpr char kGameName[] = "TESSARINE";
bool TitleNameCovers(int32_t p_x, int32_t p_y) {
  return GlyphTextCovers(kGameName, kTitleLogoLetterScale,
                         kTitleLogoJellyWidth + (kTitleLogoSize.width - kTitleLogoJellyWidth) / 2,
                         kTitleLogoSize.height / 2, p_x, p_y);
}
uint32_t TitleLogoPixel(int32_t p_x, int32_t p_y) {
  if (p_x < kTitleLogoJellyWidth)
    return LogoPixel(p_x * kArtCell / kTitleLogoJellyWidth, p_y * kArtCell / kTitleLogoSize.height);
  if (TitleNameCovers(p_x, p_y)) return Word(255, 255, 255, 255);
  for (int32_t dy = -2; dy <= 2; ++dy)
    for (int32_t dx = -2; dx <= 2; ++dx)
      if (TitleNameCovers(p_x + dx, p_y + dy)) return Word(70, 30, 120, 255);
  return 0;
}

// The menus' arrows: a white triangle pointing right (the option arrow) or left (the selection
// arrow) with a dark edge.
uint32_t ArrowRightPixel(int32_t p_x, int32_t p_y) {
  const int32_t dy = std::abs(p_y - 16);
  if (p_x < 10 || p_x > 22 || dy > (22 - p_x) / 2 + 1) return 0;
  return dy == (22 - p_x) / 2 + 1 || p_x == 10 ? Word(40, 40, 60, 255) : Word(255, 255, 255, 255);
}
uint32_t ArrowLeftPixel(int32_t p_x, int32_t p_y) {
  return ArrowRightPixel(kArtCell - 1 - p_x, p_y);
}
// The slider: a white ball; the track's pieces a rounded end and a middle, grey when empty and
// white when filled, over the middle rows.
uint32_t SliderBallPixel(int32_t p_x, int32_t p_y) {
  const float d = std::hypot(float(p_x) - 15.5f, float(p_y) - 15.5f);
  return d > 7.0f ? 0 : d > 5.5f ? Word(40, 40, 60, 255) : Word(255, 255, 255, 255);
}
uint32_t TrackPixel(int32_t p_x, int32_t p_y, bool p_end, uint32_t p_shade) {
  const int32_t dy = std::abs(p_y - 16);
  if (dy > 4 || (p_end && p_x < 4 && dy > p_x)) return 0;
  return Word(p_shade, p_shade, p_shade, 255);
}
uint32_t TrackEdgePixel(int32_t p_x, int32_t p_y) {
  return TrackPixel(p_x, p_y, true, 90);
}
uint32_t TrackMiddlePixel(int32_t p_x, int32_t p_y) {
  return TrackPixel(p_x, p_y, false, 90);
}
uint32_t TrackFilledEdgePixel(int32_t p_x, int32_t p_y) {
  return TrackPixel(p_x, p_y, true, 250);
}
uint32_t TrackFilledPixel(int32_t p_x, int32_t p_y) {
  return TrackPixel(p_x, p_y, false, 250);
}
// The title's background layers, each stretched over the screen: the deep sea fading to a lighter
// top, a band of distant waves, the island's sand, its palms, the near water, and the hammock
// hung between two posts (its colour in the hammock sprites' names: 0 red, 1 green, 2 blue).
uint32_t MenuSeaPixel(int32_t p_x, int32_t p_y) {
  return Word(20, 60 + 2 * uint32_t(32 - p_y), 110 + 3 * uint32_t(32 - p_y), 255);
}
uint32_t MenuWavesPixel(int32_t p_x, int32_t p_y) {
  const int32_t crest = 14 + int32_t(std::lround(2.0 * std::sin(double(p_x) * 0.4)));
  return p_y < crest ? 0 : p_y == crest ? Word(200, 230, 255, 255) : Word(30, 90, 160, 255);
}
uint32_t MenuSandPixel(int32_t p_x, int32_t p_y) {
  const float d = std::hypot((float(p_x) - 16.0f) / 14.0f, (float(p_y) - 24.0f) / 10.0f);
  return d < 1.0f ? Word(230, 200, 130, 255) : 0;
}
uint32_t MenuPalmPixel(int32_t p_x, int32_t p_y) {
  return p_y > 8 ? TreePixel(p_x, p_y) : 0;
}
uint32_t MenuWaterPixel(int32_t p_x, int32_t p_y) {
  return p_y > 14 ? Word(40, 140, 200, 255) : 0;
}
uint32_t HammockPixel(int32_t p_x, int32_t p_y, uint32_t p_r, uint32_t p_g, uint32_t p_b) {
  if ((p_x == 6 || p_x == 25) && p_y > 10 && p_y < 28) return Word(110, 70, 30, 255);
  const int32_t sag = 12 + int32_t(std::lround(4.0 * std::sin((double(p_x) - 6.0) / 19.0 * 3.14159)));
  return p_x > 6 && p_x < 25 && p_y >= sag && p_y <= sag + 1 ? Word(p_r, p_g, p_b, 255) : 0;
}
uint32_t Hammock0Pixel(int32_t p_x, int32_t p_y) {
  return HammockPixel(p_x, p_y, 220, 60, 60);
}
uint32_t Hammock1Pixel(int32_t p_x, int32_t p_y) {
  return HammockPixel(p_x, p_y, 60, 200, 90);
}
uint32_t Hammock2Pixel(int32_t p_x, int32_t p_y) {
  return HammockPixel(p_x, p_y, 70, 120, 230);
}

// The island's hammock, in the colour its name gives (s_hammock_<colour>_<look>): whole, broken
// (torn on both sides of a middle scrap, the ends hanging from the posts), or holding the diver, who lies in
// it, drops in through the frames of the jump, and rises through the frames of the get-up.
uint32_t IslandHammockPixel(std::string_view p_name, int32_t p_frame, int32_t p_frames, int32_t p_x,
                            int32_t p_y) {
  constexpr uint32_t kCloth[3][3] = {{220, 60, 60}, {60, 200, 90}, {70, 120, 230}};
  const uint32_t* cloth = kCloth[std::clamp(int32_t(p_name[10] - '0'), 0, 2)];
  if ((p_x == 4 || p_x == 27) && p_y > 8) return Word(110, 70, 30, 255);
  const int32_t sag = 11 + int32_t(std::lround(5.0 * std::sin((double(p_x) - 4.0) / 23.0 * 3.14159)));
  const bool broken = p_name.ends_with("_destroy");
  const bool torn_off = broken && ((p_x > 8 && p_x < 14) || (p_x > 18 && p_x < 23));
  if (p_x > 4 && p_x < 27 && p_y >= sag && p_y <= sag + 2 && !torn_off)
    return Word(cloth[0], cloth[1], cloth[2], 255);
  if (broken && (p_x == 6 || p_x == 25) && p_y > 14 && p_y < 24)
    return Word(cloth[0], cloth[1], cloth[2], 255);
  if (broken || p_name.ends_with("_idle")) return 0;
  int32_t lift = 0;
  if (p_name.ends_with("_bed_jump")) lift = 2 * (p_frames - 1 - p_frame);
  if (p_name.ends_with("_get_up")) lift = p_frame;
  const int32_t top = 11 - lift;
  if (std::hypot(float(p_x) - 10.0f, float(p_y) - float(top + 2)) <= 4.0f) return Word(190, 140, 50, 255);
  return p_x >= 13 && p_x <= 23 && p_y >= top && p_y <= top + 4 ? Word(40, 140, 120, 255) : 0;
}

// Pixel (x, y) of frame p_frame of the square transition's tile: a white square grown from the
// middle, empty in the first frame and the whole tile in the last (the effect tints it).
uint32_t TransitionTilePixel(int32_t p_frame, int32_t p_frames, int32_t p_x, int32_t p_y) {
  const int32_t half = p_frames > 1 ? kArtCell * p_frame / (2 * (p_frames - 1)) : kArtCell / 2;
  const int32_t low = kArtCell / 2 - half, high = kArtCell / 2 + half;
  return p_x >= low && p_x < high && p_y >= low && p_y < high ? Word(255, 255, 255, 255) : 0;
}

// Pixel (x, y) of a sprite's art: the logo's jellyfish, the cursor's arrow, the island's things,
// the diver, a jellyfish, a coin, a piece of debris, a named sprite's disc, a placeholder's checker.
struct DrawnSprite {
  std::string_view name;
  uint32_t (*pixel)(int32_t, int32_t);
};
constexpr DrawnSprite kDrawnSprites[] = {
    {"s_cursor", ArrowPixel},
    {"s_block", BlockPixel},
    {"s_platform", PlatformPixel},
    {"s_camera_zone", ZonePixel},
    {"s_logo", LogoPixel},
    {"s_pause_logo", LogoPixel},
    {"s_option_arrow", ArrowRightPixel},
    {"s_selected_arrow", ArrowLeftPixel},
    {"s_slider_ball", SliderBallPixel},
    {"s_slider_bg_edge", TrackEdgePixel},
    {"s_slider_bg", TrackMiddlePixel},
    {"s_slider_bg_white_edge", TrackFilledEdgePixel},
    {"s_slider_bg_white", TrackFilledPixel},
    {"s_menu_bg_1", MenuSeaPixel},
    {"s_menu_bg_2", MenuWavesPixel},
    {"s_menu_bg_3", MenuSandPixel},
    {"s_menu_bg_4", MenuPalmPixel},
    {"s_menu_bg_5", MenuWaterPixel},
    {"s_menu_bg_hammock_0", Hammock0Pixel},
    {"s_menu_bg_hammock_1", Hammock1Pixel},
    {"s_menu_bg_hammock_2", Hammock2Pixel},
    {"s_block_bar_frame", BarFramePixel},
    {"s_capture_bar_frame", BarFramePixel},
    {"s_block_bar_fill", BarFillPixel},
    {"s_capture_bar_fill", BarFillPixel},
    {"s_results_leave_button", LeaveButtonPixel},
    {"s_results_restart_button", RestartButtonPixel},
    {"s_results_guide_arrow", GuideArrowPixel},
    {"s_results_button_frame", SelectionFramePixel},
    {"s_results_row_plate", RowPlatePixel},
};
uint32_t SpritePixel(const game::assets::Asset& p_sprite, int32_t p_frame, int32_t p_x, int32_t p_y,
                     const uint32_t p_rgb[3]) {
  if (p_sprite.placeholder) return CheckerPixel(p_x, p_y);
  if (const std::optional<uint32_t> pixel = SubmarineSpritePixel(p_sprite.name, p_frame, p_x, p_y))
    return *pixel;
  if (const std::optional<uint32_t> pixel = InputGlyphPixel(p_sprite.name, p_x, p_y)) return *pixel;
  if (const std::optional<uint32_t> pixel = SkillTreeSpritePixel(p_sprite.name, p_frame, p_x, p_y))
    return *pixel;
  if (const std::optional<uint32_t> pixel = HubSpritePixel(p_sprite.name, p_frame, p_x, p_y)) return *pixel;
  if (const std::optional<uint32_t> pixel = NpcSpritePixel(p_sprite.name, p_frame, p_x, p_y)) return *pixel;
  if (const std::optional<uint32_t> pixel = HudSpritePixel(p_sprite.name, p_frame, p_x, p_y)) return *pixel;
  if (const std::optional<uint32_t> pixel = PropSpritePixel(p_sprite.name, p_frame, p_x, p_y)) return *pixel;
  if (const std::optional<uint32_t> pixel = SceneSpritePixel(p_sprite.name, p_x, p_y)) return *pixel;
  if (const std::optional<uint32_t> pixel = SkeletonSpritePixel(p_sprite.name, p_x, p_y)) return *pixel;
  if (const std::optional<uint32_t> pixel =
          EffectSpritePixel(p_sprite.name, p_frame, p_sprite.frames, p_x, p_y))
    return *pixel;
  for (const DrawnSprite& drawn : kDrawnSprites)
    if (drawn.name == p_sprite.name) return drawn.pixel(p_x, p_y);
  if (const PixelFunction tool = ToolSpritePixel(p_sprite.name)) return tool(p_x, p_y);
  const std::string_view name = p_sprite.name;
  if (name == "s_stair") return StairPixel(p_frame, p_x, p_y);
  if (name == "s_transition_square") return TransitionTilePixel(p_frame, p_sprite.frames, p_x, p_y);
  if (name.starts_with("s_hammock_")) return IslandHammockPixel(name, p_frame, p_sprite.frames, p_x, p_y);
  if (name == "s_player_land_dust") return DustPixel(p_x, p_y);
  // The air bubble around the player (s_player_bubble*) is no part of the diver.
  if (name.starts_with("s_player_") && !name.starts_with("s_player_bubble"))
    return DiverPixel(name, p_x, p_y);
  if (name.starts_with("s_jellyfish_") && name.ends_with("_shock"))
    return ShockPixel(name, p_x, p_y, p_frame);
  if (name.starts_with("s_jellyfish_") && !name.starts_with("s_jellyfish_ramp"))
    return JellyfishPixel(name, p_x, p_y, p_frame, p_sprite.frames);
  if (name.ends_with("_block_01") || name.ends_with("_block_02") || name.ends_with("_block_03"))
    return ResourceBlockPixel(name, p_x, p_y);
  if (name.starts_with("s_coin_") || name.starts_with("s_ui_")) return CoinPixel(name, p_x, p_y);
  if (name.starts_with("s_debris_")) return DebrisPixel(name, p_x, p_y);
  if (name.starts_with("s_starfish_")) return StarfishPixel(p_x, p_y);
  if (name == "s_robot_bolt") return BoltPixel(p_x, p_y);
  if (name.starts_with("s_robot_")) return RobotPixel(p_x, p_y);
  return DiscPixel(p_x, p_y, p_rgb);
}

// Pixel (x, y) of tile image t (1 up): a bevelled block in a hue of the tile's own; the animated
// tiles are a band of light that moves down one quarter of the tile each frame.
uint32_t TilePixel(int32_t p_tile, int32_t p_x, int32_t p_y) {
  if (p_tile >= kTileCount - kAnimatedTiles) {
    const int32_t frame = p_tile - (kTileCount - kAnimatedTiles);
    const bool lit = (p_y / (kTileSize / kAnimatedTiles)) == frame;
    return lit ? Word(160, 230, 255, 255) : Word(20, 70, 140, 255);
  }
  uint32_t rgb[3];
  HueToRgb(std::fmod(float(p_tile) * 0.618034f, 1.0f), rgb);
  const bool edge = p_x == 0 || p_y == 0 || p_x == kTileSize - 1 || p_y == kTileSize - 1;
  const bool light = p_x + p_y < kTileSize / 2;
  const uint32_t shade = edge ? 1 : light ? 4 : 3;
  return Word(rgb[0] * shade / 4, rgb[1] * shade / 4, rgb[2] * shade / 4, 255);
}

// Pixel (x, y) of tile t of the named tile set: the ground's sand, rock and weed, else a block.
uint32_t TilesetPixel(std::string_view p_name, int32_t p_tile, int32_t p_x, int32_t p_y) {
  if (p_name == kGroundTileset)
    return GroundTilePixel(p_tile, p_x, p_y, kTileSize, kTileCount, kAnimatedTiles);
  return TilePixel(p_tile, p_x, p_y);
}

TilesetArt DrawTileset(std::string_view p_name, bool p_placeholder, std::string* out_error) {
  const int32_t cell = kTileSize + 2 * kTileBorder;
  const int32_t rows = (kTileCount + kTileColumns - 1) / kTileColumns;
  const int32_t side_x = kTileColumns * cell;
  const int32_t side_y = rows * cell;
  std::vector<uint32_t> pixels(size_t(side_x) * size_t(side_y), 0);
  for (int32_t tile = 1; tile < kTileCount; ++tile) {
    const int32_t left = (tile % kTileColumns) * cell + kTileBorder;
    const int32_t top = (tile / kTileColumns) * cell + kTileBorder;
    // The border repeats the tile's edge pixels, so filtering never reads a neighbour.
    for (int32_t y = -kTileBorder; y < kTileSize + kTileBorder; ++y) {
      for (int32_t x = -kTileBorder; x < kTileSize + kTileBorder; ++x) {
        const int32_t tx = std::clamp(x, 0, kTileSize - 1);
        const int32_t ty = std::clamp(y, 0, kTileSize - 1);
        pixels[size_t(top + y) * size_t(side_x) + size_t(left + x)] =
            p_placeholder ? CheckerPixel(tx * 2, ty * 2) : TilesetPixel(p_name, tile, tx, ty);
      }
    }
  }
  TilesetArt art;
  std::optional<wad::TexturePageDesc> page =
      wad::TexturePageFromPixels(pixels, uint32_t(side_x), uint32_t(side_y), out_error);
  if (!page) return {};
  art.page = std::move(*page);
  wad::BackgroundDesc& tileset = art.tileset;
  tileset.transparent = true;
  tileset.tile_width = tileset.tile_height = kTileSize;
  tileset.border_x = tileset.border_y = kTileBorder;
  tileset.columns = kTileColumns;
  tileset.frames_per_tile = kAnimatedTiles;
  tileset.tile_count = kTileCount;
  tileset.frame_time = kTileFrameMicroseconds;
  const int32_t first_animated = kTileCount - kAnimatedTiles;
  for (int32_t tile = 0; tile < kTileCount; ++tile)
    for (int32_t frame = 0; frame < kAnimatedTiles; ++frame)
      tileset.frame_table.push_back(
          tile < first_animated ? tile : first_animated + (tile - first_animated + frame) % kAnimatedTiles);
  return art;
}

// The pixel of a large image (LargeArtSize).
uint32_t LargeArtPixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  if (p_name == "s_menu_logo") return TitleLogoPixel(p_x, p_y);
  return LightArtPixel(p_name, p_x, p_y);
}

}  // namespace

std::optional<ArtSize> LargeArtSize(std::string_view p_name) {
  if (p_name == "s_menu_logo") return kTitleLogoSize;
  if (const std::optional<int32_t> side = LightArtSide(p_name)) return ArtSize{*side, *side};
  return std::nullopt;
}

std::vector<TilesetArt> DrawTilesetArt(std::string* out_error) {
  std::vector<TilesetArt> sets;
  for (const game::assets::Asset& asset : game::assets::Tilesets()) {
    TilesetArt art = DrawTileset(asset.name, asset.placeholder, out_error);
    if (art.page.image.empty()) return {};
    art.tileset.name = asset.name;
    sets.push_back(std::move(art));
  }
  return sets;
}

PlaceholderArt DrawPlaceholderArt(std::string* out_error) {
  PlaceholderArt art;
  const auto sprites = game::assets::Sprites();
  // The cells' grid first, then the large images left to right in bands below it, each band as
  // high as its tallest image.
  int32_t cells = 0;
  for (const game::assets::Asset& sprite : sprites)
    if (!LargeArtSize(sprite.name)) cells += sprite.frames;
  int32_t columns = 1;
  while (columns * columns < cells) columns *= 2;
  int32_t side_x = columns * kArtCell;
  for (const game::assets::Asset& sprite : sprites)
    if (const std::optional<ArtSize> large = LargeArtSize(sprite.name))
      side_x = std::max(side_x, large->width);
  const int32_t grid_bottom = (cells + columns - 1) / columns * kArtCell;
  int32_t band_x = 0, band_top = grid_bottom, band_bottom = grid_bottom;
  std::vector<wad::TexturePageEntryDesc> entries;
  for (const game::assets::Asset& sprite : sprites) {
    const std::optional<ArtSize> large = LargeArtSize(sprite.name);
    if (!large) continue;
    if (band_x + large->width > side_x) band_x = 0, band_top = band_bottom;
    wad::TexturePageEntryDesc entry;
    entry.x = int16_t(band_x);
    entry.y = int16_t(band_top);
    entry.width = entry.crop_width = entry.full_width = int16_t(large->width);
    entry.height = entry.crop_height = entry.full_height = int16_t(large->height);
    entries.push_back(entry);
    band_x += large->width;
    band_bottom = std::max(band_bottom, band_top + large->height);
  }
  const int32_t side_y = std::max(band_bottom, columns * kArtCell);
  std::vector<uint32_t> pixels(size_t(side_x) * size_t(side_y), 0);
  int32_t cell = 0;
  size_t large_at = 0;
  for (int32_t index = 0; index < int32_t(sprites.size()); ++index) {
    const game::assets::Asset& sprite = sprites[size_t(index)];
    art.first_entry.push_back(int32_t(art.entries.size()));
    if (LargeArtSize(sprite.name)) {
      const wad::TexturePageEntryDesc& entry = entries[large_at++];
      for (int32_t y = 0; y < entry.height; ++y)
        for (int32_t x = 0; x < entry.width; ++x)
          pixels[size_t(entry.y + y) * size_t(side_x) + size_t(entry.x + x)] =
              LargeArtPixel(sprite.name, x, y);
      art.entries.insert(art.entries.end(), size_t(sprite.frames), entry);
      continue;
    }
    uint32_t rgb[3];
    HueToRgb(std::fmod(float(index) * 0.618034f, 1.0f), rgb);
    for (int32_t frame = 0; frame < sprite.frames; ++frame, ++cell) {
      const int32_t left = (cell % columns) * kArtCell;
      const int32_t top = (cell / columns) * kArtCell;
      for (int32_t y = 0; y < kArtCell; ++y)
        for (int32_t x = 0; x < kArtCell; ++x)
          pixels[size_t(top + y) * size_t(side_x) + size_t(left + x)] = SpritePixel(sprite, frame, x, y, rgb);
      wad::TexturePageEntryDesc entry;
      entry.x = int16_t(left);
      entry.y = int16_t(top);
      entry.width = entry.height = entry.crop_width = entry.crop_height = entry.full_width =
          entry.full_height = int16_t(kArtCell);
      art.entries.push_back(entry);
    }
  }
  std::optional<wad::TexturePageDesc> page =
      wad::TexturePageFromPixels(pixels, uint32_t(side_x), uint32_t(side_y), out_error);
  if (!page) return {};
  art.page = std::move(*page);
  return art;
}

bool ArtOriginAtTopLeft(std::string_view p_name) {
  return p_name.starts_with("s_menu_bg_");
}

bool ArtOriginAtLeft(std::string_view p_name) {
  return p_name == "s_block_bar_frame" || p_name == "s_block_bar_fill";
}

std::vector<std::string> ArtMaskRows(std::string_view p_name, int32_t p_frame) {
  if (p_name != "s_stair") return {};
  std::vector<std::string> rows;
  for (int32_t y = 0; y < kArtCell; ++y) {
    std::string row;
    for (int32_t x = 0; x < kArtCell; ++x) row += StairSolid(p_frame, x, y) ? '#' : '.';
    rows.push_back(std::move(row));
  }
  return rows;
}

bool ArtOriginAtFeet(std::string_view p_name) {
  // The hammock's sleeping and waking frames are the player's body too, drawn where it stands.
  const bool in_hammock =
      p_name.starts_with("s_hammock_") && !p_name.ends_with("_idle") && !p_name.ends_with("_destroy");
  // The hub's stations, whose range to the player is measured from their origin to its feet.
  constexpr std::string_view kStations[] = {
      "s_upgrade_area",   "s_store_chest_",         "s_jellyfish_store",   "s_alchemy_station_",
      "s_alchemy_chest_", "s_transmutator_destroy", "s_transmutator_idle", "s_transmutator_on"};
  const bool station =
      std::any_of(std::begin(kStations), std::end(kStations), [&](std::string_view p_station) {
        return p_name.starts_with(p_station) && p_name != "s_upgrade_area_antenna";
      });
  return in_hammock || station ||
         (p_name.starts_with("s_player_") && !p_name.starts_with("s_player_bubble") &&
          p_name != "s_player_hand" && p_name != "s_player_land_dust");
}

}  // namespace demo
