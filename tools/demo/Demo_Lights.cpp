// Drawing the light and the jellyfish rays at their own size.
#include "tools/demo/Demo_Lights.h"

#include <algorithm>
#include <cmath>

namespace demo {

namespace {

// Large enough that the smallest lights (a tenth of it) and the largest (over its whole size) both
// come out soft on screen.
constexpr int32_t kLightSide = 512;
constexpr int32_t kRaysSide = 512;
constexpr int32_t kRaysSpokes = 8;
// How narrow the spokes are: the power of the cosine across a spoke.
constexpr float kSpokeSharpness = 6.0f;
// The rays' hub: a bright core a twentieth of the image across.
constexpr float kHubShare = 0.05f;

uint32_t WhiteAt(float p_opacity) {
  const uint32_t alpha = uint32_t(std::lround(std::clamp(p_opacity, 0.0f, 1.0f) * 255.0f));
  return 0x00FFFFFFu | alpha << 24;
}

// The distance of (p_x, p_y) from the image's centre, as a share of its half side (1 at the edge's
// middle), and its angle there.
struct Polar {
  float distance;
  float angle;
};
Polar PolarOf(int32_t p_side, int32_t p_x, int32_t p_y) {
  const float half = float(p_side) / 2.0f;
  const float dx = float(p_x) + 0.5f - half, dy = float(p_y) + 0.5f - half;
  return {std::hypot(dx, dy) / half, std::atan2(dy, dx)};
}

// The light: full over a small core, then falling off as the square of the distance left to the
// rim.
constexpr float kLightCore = 0.02f;
uint32_t LightPixel(int32_t p_x, int32_t p_y) {
  const float beyond = std::max(PolarOf(kLightSide, p_x, p_y).distance - kLightCore, 0.0f);
  const float left = 1.0f - beyond / (1.0f - kLightCore);
  return left <= 0 ? 0 : WhiteAt(left * left);
}

// The rays: spokes whose strength is a sharpened cosine across them, fading to the rim, over a
// hub that is solid at the centre and fades into them.
uint32_t RaysPixel(int32_t p_x, int32_t p_y) {
  const Polar at = PolarOf(kRaysSide, p_x, p_y);
  if (at.distance >= 1.0f) return 0;
  const float across = std::pow(std::fabs(std::cos(at.angle * kRaysSpokes / 2.0f)), kSpokeSharpness);
  const float fade = 1.0f - at.distance;
  const float hub = std::clamp(2.0f - at.distance / kHubShare, 0.0f, 1.0f);
  return WhiteAt(std::max(across * fade * fade, hub));
}

}  // namespace

std::optional<int32_t> LightArtSide(std::string_view p_name) {
  if (p_name == "s_light") return kLightSide;
  if (p_name == "s_jellyfish_rays") return kRaysSide;
  return std::nullopt;
}

uint32_t LightArtPixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  if (p_name == "s_light") return LightPixel(p_x, p_y);
  if (p_name == "s_jellyfish_rays") return RaysPixel(p_x, p_y);
  return 0;
}

}  // namespace demo
