// Drawing the island inhabitants' placeholder art, each in a 32 x 32 cell.
#include "tools/demo/Demo_Npc.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "tools/demo/Demo_Art.h"

namespace demo {

namespace {

constexpr int32_t kNpcLast = kArtCell - 1;
constexpr int32_t kDoorFrames = 5;

uint32_t NpcRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a = 255) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 | p_a << 24;
}

// The number that follows p_prefix in p_name ("s_npc_03_idle" -> 3), or 0.
int32_t NumberAfter(std::string_view p_name, std::string_view p_prefix) {
  int32_t number = 0;
  if (!p_name.starts_with(p_prefix)) return 0;
  const std::string_view rest = p_name.substr(p_prefix.size());
  std::from_chars(rest.data(), rest.data() + rest.size(), number);
  return number;
}

// Each turtle kind's shell colour.
constexpr uint32_t kShells[][3] = {{150, 100, 50}, {200, 80, 60},  {80, 120, 200}, {200, 170, 60},
                                   {150, 80, 170}, {60, 160, 150}, {220, 120, 160}};

// A turtle facing right: a domed shell with a rim, its head in front, two legs stepping while it
// walks (p_walking), standing still otherwise.
uint32_t TurtlePixel(int32_t p_kind, bool p_walking, int32_t p_frame, int32_t p_x, int32_t p_y) {
  const uint32_t* shell = kShells[std::clamp(p_kind - 1, 0, 6)];
  const uint32_t skin = NpcRgba(110, 190, 100);
  const float bob = p_walking ? float(p_frame % 2) : 0.0f;
  const float dome = std::hypot(float(p_x) - 14.0f, (float(p_y) - 20.0f + bob) * 1.4f);
  if (std::hypot(float(p_x) - 24.0f, float(p_y) - 14.0f + bob) < 4.0f)
    return (p_x == 25 && p_y == 13) ? NpcRgba(20, 20, 20) : skin;
  if (dome < 10.0f && p_y <= 22)
    return dome > 8.5f ? NpcRgba(shell[0] / 3, shell[1] / 3, shell[2] / 3)
                       : NpcRgba(shell[0], shell[1], shell[2]);
  const int32_t stride = p_walking ? (p_frame % 2 == 0 ? 2 : -2) : 0;
  if (p_y >= 23 && p_y <= 27 && (std::abs(p_x - (8 + stride)) <= 1 || std::abs(p_x - (20 - stride)) <= 1))
    return skin;
  return 0;
}

// A speech bubble: a white rounded box with a dark rim and a tail under it (towards the speaker's
// side), holding the picture's symbol: a shape and colour of its own for each picture.
uint32_t BubblePixel(int32_t p_picture, int32_t p_frame, int32_t p_x, int32_t p_y) {
  const int32_t x = p_frame == 0 ? p_x : kNpcLast - p_x;
  const bool in_box =
      x >= 3 && x <= 28 && p_y >= 3 && p_y <= 22 && !((x < 5 || x > 26) && (p_y < 5 || p_y > 20));
  const bool in_tail = p_y > 22 && p_y <= 28 && x >= 6 && x <= 6 + (28 - p_y);
  if (!in_box && !in_tail) return 0;
  const bool rim = in_box && (x == 3 || x == 28 || p_y == 3 || (p_y == 22 && !(x >= 6 && x <= 11)));
  if (rim || (in_tail && (x == 6 || x == 6 + (28 - p_y)))) return NpcRgba(40, 40, 60);
  const float dx = float(p_x) - 15.5f, dy = float(p_y) - 12.5f;
  const uint32_t colours[][3] = {
      {230, 60, 60}, {60, 150, 230}, {240, 190, 40}, {80, 190, 90}, {180, 90, 200}};
  const uint32_t* colour = colours[p_picture % 5];
  bool symbol = false;
  switch (p_picture % 4) {
    case 0:
      symbol = std::hypot(dx, dy) < 5.5f;
      break;  // a dot
    case 1:
      symbol = std::abs(dx) + std::abs(dy) < 6.0f;
      break;  // a diamond
    case 2:
      symbol = std::abs(dx) < 1.5f || std::abs(dy) < 1.5f;
      break;  // a cross
    default:
      symbol = dy > -5.0f && dy < 5.0f && std::abs(dx) < (dy + 5.0f) * 0.6f;
      break;  // a peak
  }
  if (symbol && std::abs(dx) < 7.0f && std::abs(dy) < 7.0f) return NpcRgba(colour[0], colour[1], colour[2]);
  return NpcRgba(250, 250, 245);
}

// A house's two repair stages: the ruin's gaps boarded with planks inside a frame of poles, then
// the walls whole and the roof's rafters up with its left half tiled.
std::optional<uint32_t> RepairPixel(int32_t p_stage, int32_t p_x, int32_t p_y) {
  const int32_t roof_edge = 12 - std::abs(p_x - 16) * 11 / 13;
  if (p_stage == 1) {
    const bool pole = (p_x == 2 || p_x == kNpcLast - 2) && p_y >= 6;
    const bool rail = (p_y == 6 || p_y == 19) && p_x >= 2 && p_x <= kNpcLast - 2;
    if (pole || rail) return NpcRgba(150, 105, 55);
    const bool plank = ((p_x > 8 && p_x < 12 && p_y < 20) || (p_x > 20 && p_x < 26 && p_y < 16)) && p_y >= 12;
    if (plank) return p_y % 3 == 0 ? NpcRgba(120, 80, 40) : NpcRgba(185, 135, 75);
    return std::nullopt;  // the ruin's walls
  }
  if (p_y >= roof_edge && p_y < 12) {
    if (p_x <= 16) return p_y == roof_edge ? NpcRgba(120, 30, 30) : NpcRgba(200, 60, 50);
    return p_y == roof_edge || (p_x % 5 == 0) ? NpcRgba(150, 105, 55) : 0u;  // the bare rafters
  }
  return std::nullopt;  // the walls, whole
}

// A house: sandy walls under a red roof, its door a dark opening that widens from shut (frame 0)
// to open (the last frame); in ruins, grey walls with gaps and no roof; under repair (stage 1 or
// 2), as RepairPixel draws it over the ruin or the walls.
uint32_t HousePixel(bool p_ruined, int32_t p_frame, int32_t p_x, int32_t p_y, int32_t p_repair = 0) {
  if (p_repair > 0)
    if (const std::optional<uint32_t> repair = RepairPixel(p_repair, p_x, p_y)) return *repair;
  if (p_x < 3 || p_x > kNpcLast - 3) return 0;
  const int32_t roof_edge = 12 - std::abs(p_x - 16) * 11 / 13;
  if (!p_ruined && p_repair == 0 && p_y >= roof_edge && p_y < 12)
    return p_y == roof_edge ? NpcRgba(120, 30, 30) : NpcRgba(200, 60, 50);
  if (p_y < 12) return 0;
  if (p_ruined) {
    const bool gap = (p_x > 8 && p_x < 12 && p_y < 20) || (p_x > 20 && p_x < 26 && p_y < 16);
    if (gap) return 0;
    return (p_x + p_y) % 7 == 0 ? NpcRgba(70, 70, 70) : NpcRgba(130, 130, 125);
  }
  const int32_t half_open = 1 + 3 * std::clamp(p_frame, 0, kDoorFrames - 1) / (kDoorFrames - 1);
  if (p_y >= 18 && std::abs(p_x - 16) <= 4) {
    if (std::abs(p_x - 16) < half_open) return NpcRgba(30, 20, 20);
    return NpcRgba(120, 75, 35);
  }
  if (p_x == 3 || p_x == kNpcLast - 3 || p_y == kNpcLast) return NpcRgba(110, 85, 50);
  return NpcRgba(225, 200, 150);
}

}  // namespace

std::optional<uint32_t> NpcSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_name.starts_with("s_npc_bubble_"))
    return BubblePixel(NumberAfter(p_name, "s_npc_bubble_"), p_frame, p_x, p_y);
  if (p_name == "s_house_repair_01") return HousePixel(true, 0, p_x, p_y, 1);
  if (p_name == "s_house_repair_02") return HousePixel(false, 0, p_x, p_y, 2);
  if (p_name.starts_with("s_npc_house_"))
    return HousePixel(p_name.ends_with("_abandoned"), p_frame, p_x, p_y);
  if (p_name.starts_with("s_npc_0"))
    return TurtlePixel(NumberAfter(p_name, "s_npc_"), p_name.ends_with("_move"), p_frame, p_x, p_y);
  return std::nullopt;
}

}  // namespace demo
