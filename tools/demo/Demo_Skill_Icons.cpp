// Drawing the skill nodes' shape sheet and family icons.
#include "tools/demo/Demo_Skill_Icons.h"

#include <algorithm>
#include <cmath>

#include "tools/demo/Demo_Art.h"

namespace demo {

namespace {

struct Rgb {
  uint32_t r, g, b;
};

uint32_t IconWord(Rgb p_rgb, float p_shade = 1.0f) {
  const auto channel = [&](uint32_t p_value) { return std::min(uint32_t(float(p_value) * p_shade), 255u); };
  return channel(p_rgb.r) | channel(p_rgb.g) << 8 | channel(p_rgb.b) << 16 | 255u << 24;
}

// Coordinates from the cell's centre, y growing downwards.
struct At {
  float u, v;
};
At FromCentre(int32_t p_x, int32_t p_y) {
  constexpr float kCentre = (kArtCell - 1) / 2.0f;
  return {float(p_x) - kCentre, float(p_y) - kCentre};
}

bool Disc(At p, float p_cx, float p_cy, float p_r) {
  return std::hypot(p.u - p_cx, p.v - p_cy) <= p_r;
}
bool IconRing(At p, float p_cx, float p_cy, float p_r, float p_width) {
  return std::fabs(std::hypot(p.u - p_cx, p.v - p_cy) - p_r) <= p_width / 2;
}
bool Box(At p, float p_x0, float p_y0, float p_x1, float p_y1) {
  return p.u >= p_x0 && p.u <= p_x1 && p.v >= p_y0 && p.v <= p_y1;
}
// Within p_width / 2 of the segment from (x0, y0) to (x1, y1).
bool Stroke(At p, float p_x0, float p_y0, float p_x1, float p_y1, float p_width) {
  const float dx = p_x1 - p_x0, dy = p_y1 - p_y0;
  const float t = std::clamp(((p.u - p_x0) * dx + (p.v - p_y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(p.u - (p_x0 + t * dx), p.v - (p_y0 + t * dy)) <= p_width / 2;
}

// What a pictogram puts at a point: nothing (the disc shows), its main colour or its accent.
enum class Ink : uint8_t { None, Main, Accent };
Ink Main(bool p_in) {
  return p_in ? Ink::Main : Ink::None;
}

// Three bubbles stacked as in a magazine.
Ink AmmoInk(At p) {
  return Main(IconRing(p, 0, -7, 3.5f, 1.8f) || IconRing(p, 0, 0, 3.5f, 1.8f) ||
              IconRing(p, 0, 7, 3.5f, 1.8f));
}
// A bubble bursting into eight spikes.
Ink DamageInk(At p) {
  const float angle = std::atan2(p.v, p.u);
  const float spike = std::pow(std::max(0.0f, std::cos(4 * angle)), 3.0f);
  if (Disc(p, 0, 0, 3)) return Ink::Accent;
  return Main(std::hypot(p.u, p.v) <= 4 + 6 * spike);
}
// A bubble speeding right with three trailing lines.
Ink ShotInk(At p) {
  if (IconRing(p, 3, 0, 5, 2)) return Ink::Main;
  return Main(Stroke(p, -10, -3, -4, -3, 1.4f) || Stroke(p, -11, 0, -3, 0, 1.4f) ||
              Stroke(p, -10, 3, -4, 3, 1.4f));
}
// A battery with its charge bars.
Ink CellInk(At p) {
  const bool shell = Box(p, -5.5f, -8, 5.5f, 10) && !Box(p, -4, -6.5f, 4, 8.5f);
  if (shell || Box(p, -2, -10, 2, -8)) return Ink::Main;
  return Box(p, -3, -1, 3, 1) || Box(p, -3, 3, 3, 5) || Box(p, -3, 6.5f, 3, 7.5f) ? Ink::Accent : Ink::None;
}
// A flame with a bright core.
Ink FlameInk(At p) {
  const auto flame = [&](float p_w, float p_h, float p_base) {
    const bool below = (p.u / p_w) * (p.u / p_w) + ((p.v - p_base) / p_h) * ((p.v - p_base) / p_h) <= 1;
    const float tip = p_base - 2.2f * p_h;
    const bool above = p.v <= p_base && p.v >= tip && std::fabs(p.u) <= p_w * (p.v - tip) / (p_base - tip);
    return below || above;
  };
  if (flame(3, 3, 5)) return Ink::Accent;
  return Main(flame(6.5f, 4.5f, 3.5f));
}
// A lightning bolt.
Ink BoltInk(At p) {
  return Main(Stroke(p, 4, -10, -3, 0, 2.4f) || Stroke(p, -3, 0, 3, 0, 2.4f) ||
              Stroke(p, 3, 0, -4, 10, 2.4f));
}
// An air tank with its valve.
Ink TankInk(At p) {
  if (Box(p, -1.5f, -10, 1.5f, -6.5f) || Box(p, -4.5f, 0, 4.5f, 1.5f)) return Ink::Accent;
  return Main(Box(p, -4.5f, -4, 4.5f, 8) || Disc(p, 0, -4, 4.5f) || Disc(p, 0, 8, 4.5f));
}
// Two chevrons pointing ahead.
Ink SpeedInk(At p) {
  return Main(Stroke(p, -8, -7, -2, 0, 2.2f) || Stroke(p, -2, 0, -8, 7, 2.2f) ||
              Stroke(p, 1, -7, 7, 0, 2.2f) || Stroke(p, 7, 0, 1, 7, 2.2f));
}
// Four slots of an inventory.
Ink SlotsInk(At p) {
  const bool slot =
      Box(p, -8, -8, -1, -1) || Box(p, 1, -8, 8, -1) || Box(p, -8, 1, -1, 8) || Box(p, 1, 1, 8, 8);
  if (!slot) return Ink::None;
  const bool inner = Box(p, -6.5f, -6.5f, -2.5f, -2.5f) || Box(p, 2.5f, -6.5f, 6.5f, -2.5f) ||
                     Box(p, -6.5f, 2.5f, -2.5f, 6.5f) || Box(p, 2.5f, 2.5f, 6.5f, 6.5f);
  return inner ? Ink::Accent : Ink::Main;
}
// A robot's head with its antenna.
Ink RobotInk(At p) {
  if (Disc(p, -3, 1, 1.8f) || Disc(p, 3, 1, 1.8f) || Box(p, -3, 4.5f, 3, 5.5f)) return Ink::Accent;
  return Main(Box(p, -7, -4, 7, 8) || Stroke(p, 0, -4, 0, -8, 1.4f) || Disc(p, 0, -9.5f, 1.8f));
}
// A jellyfish: a bell over four wavy tentacles.
Ink JellyInk(At p) {
  const bool bell = p.v <= 0 && (p.u / 8) * (p.u / 8) + ((p.v) / 8) * ((p.v) / 8) <= 1;
  if (bell) return Disc(p, -3, -4, 1.5f) ? Ink::Accent : Ink::Main;
  if (p.v < 0 || p.v > 10) return Ink::None;
  for (const float root : {-5.0f, -1.7f, 1.7f, 5.0f})
    if (std::fabs(p.u - root - 1.2f * std::sin(p.v * 0.9f)) <= 0.8f) return Ink::Main;
  return Ink::None;
}
// A cut gem with its facets.
Ink GemInk(At p) {
  const bool crown = p.v >= -7 && p.v <= -2 && std::fabs(p.u) <= 5 + (p.v + 7) * 0.6f;
  const bool pavilion = p.v > -2 && p.v <= 10 && std::fabs(p.u) <= 8 * (10 - p.v) / 12;
  if (!crown && !pavilion) return Ink::None;
  const bool facet = std::fabs(p.v + 2) <= 0.6f || (pavilion && std::fabs(p.u) <= 0.6f);
  return facet ? Ink::Accent : Ink::Main;
}
// A coin with a rim and a mark.
Ink CoinInk(At p) {
  if (!Disc(p, 0, 0, 9)) return Ink::None;
  return IconRing(p, 0, 0, 6.5f, 1.4f) || Box(p, -1, -4, 1, 4) ? Ink::Accent : Ink::Main;
}
// Two arrows turning round each other.
Ink CycleInk(At p) {
  const bool ring = IconRing(p, 0, 0, 7, 2.4f) && !(std::fabs(p.u) < 1.5f && std::fabs(p.v) > 4);
  const bool top_head = p.u >= -2.5f && p.u <= 1.5f && std::fabs(p.v + 7) <= (1.5f - p.u) * 0.9f;
  const bool bottom_head = p.u >= -1.5f && p.u <= 2.5f && std::fabs(p.v - 7) <= (p.u + 1.5f) * 0.9f;
  if (top_head || bottom_head) return Ink::Accent;
  return Main(ring);
}
// A submarine with its tower, periscope and portholes.
Ink SubmarineInk(At p) {
  const bool hull = (p.u / 9.5f) * (p.u / 9.5f) + ((p.v - 2) / 4.5f) * ((p.v - 2) / 4.5f) <= 1;
  if (hull && (Disc(p, -4, 2, 1.4f) || Disc(p, 0, 2, 1.4f) || Disc(p, 4, 2, 1.4f))) return Ink::Accent;
  return Main(hull || Box(p, -3, -5, 2, -2) || Box(p, 0, -9, 1, -5) || Box(p, 0, -9, 3, -8));
}
// A round flask, its liquid in the accent.
Ink FlaskInk(At p) {
  const bool bulb = Disc(p, 0, 4, 6.5f);
  if (bulb && p.v >= 4) return Ink::Accent;
  return Main(bulb || Box(p, -2, -8, 2, -1) || Box(p, -3.5f, -9.5f, 3.5f, -8));
}
// A house with its door.
Ink HouseInk(At p) {
  if (Box(p, -2, 3, 2, 8)) return Ink::Accent;
  const bool roof = p.v >= -9 && p.v <= -1 && std::fabs(p.u) <= (p.v + 9) * 9.0f / 8.0f;
  return Main(Box(p, -6.5f, -1, 6.5f, 8) || roof);
}

struct Icon {
  std::string_view name;
  Ink (*ink)(At);
  Rgb disc, main, accent;
};
constexpr Icon kIcons[] = {
    {"s_skill_icon_bubble_ammo", AmmoInk, {20, 70, 130}, {170, 230, 255}, {255, 255, 255}},
    {"s_skill_icon_bubble_damage", DamageInk, {110, 30, 60}, {255, 170, 200}, {255, 250, 250}},
    {"s_skill_icon_bubble_shot", ShotInk, {20, 90, 110}, {160, 250, 250}, {255, 255, 255}},
    {"s_skill_icon_plasma_cell", CellInk, {60, 30, 110}, {210, 170, 255}, {120, 255, 200}},
    {"s_skill_icon_plasma_damage", FlameInk, {100, 35, 20}, {255, 140, 40}, {255, 240, 140}},
    {"s_skill_icon_plasma_arc", BoltInk, {40, 30, 100}, {255, 240, 90}, {255, 255, 255}},
    {"s_skill_icon_oxygen", TankInk, {20, 60, 90}, {200, 240, 255}, {80, 160, 220}},
    {"s_skill_icon_movement", SpeedInk, {20, 80, 40}, {150, 255, 150}, {255, 255, 255}},
    {"s_skill_icon_inventory", SlotsInk, {70, 45, 25}, {230, 190, 130}, {110, 75, 45}},
    {"s_skill_icon_companion", RobotInk, {50, 55, 65}, {200, 210, 225}, {90, 220, 255}},
    {"s_skill_icon_catch", JellyInk, {80, 25, 80}, {255, 150, 230}, {255, 255, 255}},
    {"s_skill_icon_resources", GemInk, {40, 45, 70}, {130, 230, 250}, {240, 255, 255}},
    {"s_skill_icon_store", CoinInk, {90, 60, 10}, {250, 205, 70}, {170, 120, 20}},
    {"s_skill_icon_transmutator", CycleInk, {15, 80, 75}, {120, 240, 210}, {255, 255, 255}},
    {"s_skill_icon_submarine", SubmarineInk, {20, 50, 100}, {250, 210, 60}, {60, 120, 200}},
    {"s_skill_icon_alchemy", FlaskInk, {50, 80, 20}, {225, 240, 220}, {130, 240, 70}},
    {"s_skill_icon_hub", HouseInk, {95, 50, 20}, {250, 170, 90}, {120, 60, 25}},
};

// The plate's radius, the rim's inner radius and the icon disc's radius.
constexpr float kPlateRadius = 14.5f;
constexpr float kRimInner = 12.0f;
constexpr float kIconRadius = kArtCell / 2.0f;
// The icon disc darkens towards its edge by this share, and its outline starts at this share of it.
constexpr float kDiscShading = 0.35f;
constexpr float kOutlineStart = 0.9f;

uint32_t IconPixel(const Icon& p_icon, int32_t p_x, int32_t p_y) {
  const At at = FromCentre(p_x, p_y);
  const float d = std::hypot(at.u, at.v) / kIconRadius;
  if (d > 1.0f) return 0;
  switch (p_icon.ink(at)) {
    case Ink::Main:
      return IconWord(p_icon.main);
    case Ink::Accent:
      return IconWord(p_icon.accent);
    case Ink::None:
      break;
  }
  return d > kOutlineStart ? IconWord(p_icon.disc, 0.5f) : IconWord(p_icon.disc, 1.0f - kDiscShading * d);
}

// The shape sheet: a white silhouette, the dark plate, and a light rim (tinted by the tree) with a
// darker inner edge.
uint32_t ShapePixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const At at = FromCentre(p_x, p_y);
  const float d = std::hypot(at.u, at.v);
  if (d > kPlateRadius) return 0;
  switch (p_frame) {
    case kShapeFlashFrame:
      return IconWord({255, 255, 255});
    case kShapePlateFrame:
      return IconWord({25, 30, 50}, 1.0f - 0.3f * d / kPlateRadius);
    default:
      break;
  }
  if (d < kRimInner) return 0;
  return d < kRimInner + 1 ? IconWord({150, 150, 150}) : IconWord({255, 255, 255});
}

}  // namespace

std::optional<uint32_t> SkillIconPixel(std::string_view p_name, int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_name == "s_skill_base_shape") return ShapePixel(p_frame, p_x, p_y);
  for (const Icon& icon : kIcons)
    if (icon.name == p_name) return IconPixel(icon, p_x, p_y);
  return std::nullopt;
}

}  // namespace demo
