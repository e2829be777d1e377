// Drawing the ocean scene's placeholder art, each in a 32 x 32 cell.
#include "tools/demo/Demo_Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/demo/Demo_Art.h"
#include "tools/demo/Demo_Skills.h"

namespace demo {

namespace {

constexpr int32_t kSceneLast = kArtCell - 1;
constexpr float kSceneOpaque = 255.0f;

uint32_t SceneRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 |
         std::min(p_a, 255u) << 24;
}

// White at an opacity of p_share (0 to 1), for art that its drawing tints.
uint32_t SceneWhiteAt(float p_share) {
  return SceneRgba(255, 255, 255, uint32_t(std::lround(std::clamp(p_share, 0.0f, 1.0f) * kSceneOpaque)));
}

// How many pixels (x, y) lies inside the cell's nearest edge.
int32_t EdgeDistance(int32_t p_x, int32_t p_y) {
  return std::min({p_x, p_y, kSceneLast - p_x, kSceneLast - p_y});
}

// The foreground: clear in the middle, thickening towards every edge over p_reach pixels up to
// p_most, so that the room's edges darken but what swims there still shows.
uint32_t EdgeShadePixel(int32_t p_reach, float p_most, int32_t p_x, int32_t p_y) {
  return SceneWhiteAt(p_most * (1.0f - float(EdgeDistance(p_x, p_y)) / float(p_reach)));
}

// The border frame: a solid rim a pixel wide; the room shows through the rest. Stretched over
// the room, the rim becomes a band of rock.
uint32_t BorderPixel(int32_t p_x, int32_t p_y) {
  return EdgeDistance(p_x, p_y) == 0 ? SceneWhiteAt(1.0f) : 0;
}

// The border is drawn over an area plus its own size less kBorderMargin, from minus half that;
// the skill-tree screen's copy fixed to the screen stands there too, its scale that of the
// tree's area (three quarters of the layout room). A border b pixels across shows its one-pixel
// rim b / kArtCell wide, so the fixed copy's rim reaches (b - margin + area) / kArtCell -
// (b - margin) / 2 into the screen: kBorderBand pixels for b = margin + (area - kArtCell *
// band) / (kArtCell / 2 - 1). That copy is as large as the area, so only its top and left rims
// could ever show, as a black band along two edges of the screen that reads as a fault: its rim
// lies just past the screen's edges, and the frame a player sees is the area's own.
constexpr int32_t kBorderMargin = 16;
constexpr double kBorderBand = -2;
constexpr double kTreeAreaShare = 0.75;

int32_t BorderSide(int32_t p_room_side) {
  const double area = p_room_side * kTreeAreaShare;
  return kBorderMargin + int32_t(std::lround((area - kArtCell * kBorderBand) / (kArtCell / 2.0 - 1)));
}

// The red vignette: clear inside an ellipse, opaque towards the corners.
uint32_t VignettePixel(int32_t p_x, int32_t p_y) {
  const float dx = (float(p_x) - 15.5f) / 16.0f, dy = (float(p_y) - 15.5f) / 16.0f;
  return SceneWhiteAt((std::hypot(dx, dy) - 0.6f) / 0.6f);
}

// A god ray: a soft vertical beam of p_half_width pixels each side of the middle, fading towards
// its foot.
uint32_t GodrayPixel(float p_half_width, int32_t p_x, int32_t p_y) {
  const float across = 1.0f - std::abs(float(p_x) - 15.5f) / p_half_width;
  const float along = 1.0f - float(p_y) / float(kArtCell);
  return SceneWhiteAt(across * along);
}

// A colour ramp: dark to light from left to right in the biome's hue (the same on every row).
uint32_t RampPixel(const uint32_t p_rgb[3], int32_t p_x) {
  const uint32_t step = uint32_t(p_x) * 255u / uint32_t(kSceneLast);
  return SceneRgba(p_rgb[0] * step / 255u, p_rgb[1] * step / 255u, p_rgb[2] * step / 255u, 255u);
}

struct SceneRamp {
  std::string_view name;
  uint32_t rgb[3];
};
constexpr SceneRamp kSceneRamps[] = {
    {"s_island_color_ramp", {255, 230, 170}},  {"s_color_ramp_shallows", {120, 220, 230}},
    {"s_color_ramp_glacial", {190, 230, 255}}, {"s_color_ramp_swamp", {150, 210, 110}},
    {"s_color_ramp_magma", {255, 140, 80}},    {"s_color_ramp", {200, 200, 230}},
};

constexpr int32_t kForegroundReach = 6, kGodrayHalf = 5, kWideGodrayHalf = 12;
constexpr float kForegroundMost = 0.6f;

}  // namespace

std::optional<uint32_t> SceneSpritePixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  if (p_name == "s_ocean_foreground") return EdgeShadePixel(kForegroundReach, kForegroundMost, p_x, p_y);
  if (p_name == "s_ocean_border") return BorderPixel(p_x, p_y);
  if (p_name == "s_vignette") return VignettePixel(p_x, p_y);
  if (p_name == "s_godray") return GodrayPixel(float(kGodrayHalf), p_x, p_y);
  if (p_name == "s_godray_wide") return GodrayPixel(float(kWideGodrayHalf), p_x, p_y);
  for (const SceneRamp& ramp : kSceneRamps)
    if (ramp.name == p_name) return RampPixel(ramp.rgb, p_x);
  return std::nullopt;
}

std::optional<ArtSize> SceneArtSize(std::string_view p_name) {
  if (p_name != "s_ocean_border") return std::nullopt;
  const ArtSize room = SkillTreeRoomSize();
  return ArtSize{BorderSide(room.width), BorderSide(room.height)};
}

bool SceneArtOriginAtTopLeft(std::string_view p_name) {
  return p_name == "s_ocean_foreground" || p_name == "s_ocean_border" || p_name == "s_vignette" ||
         p_name.starts_with("s_godray");
}

}  // namespace demo
