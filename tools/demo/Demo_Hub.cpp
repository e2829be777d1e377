// Drawing the hub stations' placeholder art, each in a 32 x 32 cell.
#include "tools/demo/Demo_Hub.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/demo/Demo_Art.h"

namespace demo {

namespace {

constexpr int32_t kLast = kArtCell - 1;
constexpr int32_t kNpcFrames = 4, kLidFrames = 4;

uint32_t HubRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a = 255) {
  return std::min(p_r, 255u) | std::min(p_g, 255u) << 8 | std::min(p_b, 255u) << 16 | p_a << 24;
}

// The storage crate: a wooden box with a cross brace on a float ring; broken, its planks split
// apart in the middle and no brace.
uint32_t StorageCratePixel(bool p_broken, int32_t p_x, int32_t p_y) {
  if (p_x < 5 || p_x > kLast - 5 || p_y < 8 || p_y > kLast - 4) return 0;
  const bool centre = (p_x == 15 || p_x == 16) && (p_y == 15 || p_y == 16);
  if (p_broken && !centre && std::abs(p_x - 16) <= 1 + (p_y % 5)) return 0;
  if (p_y >= kLast - 7) return HubRgba(220, 80, 60);
  if (p_x == 5 || p_x == kLast - 5 || p_y == 8 || p_y == kLast - 8) return HubRgba(60, 40, 20);
  if (!p_broken && (std::abs(p_x - p_y) <= 1 || std::abs(p_x + p_y - kLast) <= 1))
    return HubRgba(110, 75, 35);
  return p_y == 16 ? HubRgba(90, 60, 30) : HubRgba(170, 120, 60);
}

// The store: a sand-coloured hut under a striped awning, a dark doorway at the left and a counter.
uint32_t StorePixel(int32_t p_x, int32_t p_y) {
  if (p_x < 1 || p_x > kLast - 1 || p_y < 4) return 0;
  if (p_y < 12) return (p_x / 4) % 2 == 0 ? HubRgba(220, 60, 60) : HubRgba(250, 240, 230);
  if (p_x >= 4 && p_x <= 11 && p_y >= 16) return HubRgba(40, 30, 30);
  if (p_y >= 20 && p_y <= 22 && p_x >= 14) return HubRgba(120, 80, 40);
  if (p_x == 1 || p_x == kLast - 1 || p_y == kLast) return HubRgba(90, 70, 40);
  return HubRgba(230, 200, 140);
}

// The store's panel: a dark teal plate with a light rim; its slot a lighter square with a rim.
uint32_t PanelPixel(bool p_slot, int32_t p_x, int32_t p_y) {
  const bool rim = p_x == 0 || p_y == 0 || p_x == kLast || p_y == kLast;
  if (p_slot) return rim ? HubRgba(200, 230, 230) : HubRgba(60, 110, 120);
  return rim ? HubRgba(150, 210, 200) : HubRgba(20, 60, 70);
}

// The shopkeeper: a green turtle with a brown shell, its head turned further into the doorway
// (left) with each frame of p_turn.
uint32_t ShopkeeperPixel(int32_t p_turn, int32_t p_x, int32_t p_y) {
  const float shell = std::hypot(float(p_x) - 16.0f, (float(p_y) - 18.0f) * 1.3f);
  const float head_x = 22.0f - 4.0f * float(p_turn);
  const float head = std::hypot(float(p_x) - head_x, float(p_y) - 11.0f);
  if (head < 3.5f) return HubRgba(90, 190, 90);
  if (shell < 8.0f) return shell > 6.5f ? HubRgba(70, 45, 20) : HubRgba(150, 100, 50);
  if (p_y >= 23 && p_y <= 26 && (std::abs(p_x - 11) <= 1 || std::abs(p_x - 21) <= 1))
    return HubRgba(90, 190, 90);
  return 0;
}

// The alchemy chest: a purple chest with a gold band, its lid lifting two pixels a frame of
// opening (closing runs the other way); broken, its lid lies askew and its body is cracked.
uint32_t AlchemyChestPixel(int32_t p_lift, bool p_broken, int32_t p_x, int32_t p_y) {
  if (p_x < 4 || p_x > kLast - 4) return 0;
  const bool body = p_y >= 14 && p_y <= 27;
  const int32_t top = p_broken ? 8 + (p_x - 4) / 4 : 8 - p_lift;
  const bool lid = p_y >= top && p_y <= top + 4;
  if (!body && !lid) return 0;
  if (p_broken && body && std::abs(p_x - 16) == (p_y - 14) / 2) return HubRgba(20, 10, 20);
  if (p_x == 4 || p_x == kLast - 4 || p_y == 27 || p_y == 14 || p_y == top) return HubRgba(40, 20, 40);
  if (p_y == 17 || p_y == 18) return HubRgba(230, 190, 60);
  return HubRgba(120, 60, 150);
}

// The alchemy station: a green flask-shaped still on a stone base; working, its liquid bubbles
// up a row a frame; finishing, it glows brighter a frame; broken, its glass is dark and cracked.
uint32_t AlchemyStationPixel(std::string_view p_look, int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_y >= 26 && p_x >= 4 && p_x <= kLast - 4) return HubRgba(110, 110, 120);
  const float bulb = std::hypot(float(p_x) - 16.0f, float(p_y) - 18.0f);
  const bool neck = std::abs(p_x - 16) <= 2 && p_y >= 4 && p_y < 12;
  if (bulb > 8.0f && !neck) return 0;
  if (p_look == "destroy") return (p_x + p_y) % 5 == 0 ? HubRgba(10, 10, 10) : HubRgba(50, 60, 50);
  if (bulb > 7.0f || (neck && std::abs(p_x - 16) == 2)) return HubRgba(200, 230, 220);
  const uint32_t glow = p_look == "finish" ? uint32_t(40 * p_frame) : 0;
  if (p_look == "work" && (p_y + p_frame) % 4 == 0 && bulb < 5.0f) return HubRgba(200, 255, 200);
  return HubRgba(60 + glow, 180 + glow / 2, 90);
}

// The alchemy worker: a small purple-robed figure; starting up, it raises its arms a little more
// each frame.
uint32_t AlchemyWorkerPixel(int32_t p_raise, int32_t p_x, int32_t p_y) {
  const float head = std::hypot(float(p_x) - 16.0f, float(p_y) - 9.0f);
  if (head < 3.5f) return HubRgba(240, 200, 160);
  if (p_y >= 13 && p_y <= 27 && std::abs(p_x - 16) <= 2 + (p_y - 13) / 3) return HubRgba(110, 60, 160);
  const int32_t arm_y = 16 - std::min(p_raise, 6);
  if (std::abs(p_y - arm_y) <= 1 && std::abs(p_x - 16) <= 9) return HubRgba(110, 60, 160);
  return 0;
}

// The transmutator: a grey machine with a glass dome on top; working, its dome glows and its
// light blinks with the frame; broken, the dome is dark and cracked.
uint32_t TransmutatorPixel(std::string_view p_look, int32_t p_frame, int32_t p_x, int32_t p_y) {
  const float dome = std::hypot(float(p_x) - 16.0f, float(p_y) - 12.0f);
  const bool body = p_y >= 14 && p_y <= kLast - 2 && p_x >= 5 && p_x <= kLast - 5;
  if (dome < 8.0f && p_y < 14) {
    if (p_look == "destroy") return (p_x + p_y) % 4 == 0 ? HubRgba(10, 10, 10) : HubRgba(40, 50, 60);
    return p_look == "on" ? HubRgba(150, 240, 255) : HubRgba(100, 170, 200);
  }
  if (!body) return 0;
  if (p_x == 5 || p_x == kLast - 5 || p_y == kLast - 2) return HubRgba(50, 50, 60);
  if (p_y >= 20 && p_y <= 22 && p_x >= 14 && p_x <= 17)
    return p_look == "on" && p_frame % 2 == 0 ? HubRgba(255, 80, 80) : HubRgba(120, 40, 40);
  return HubRgba(140, 145, 160);
}

// The transmutator's attendant: a small orange figure; at the lever its arm swings down with the
// frame.
uint32_t AttendantPixel(int32_t p_swing, int32_t p_x, int32_t p_y) {
  const float head = std::hypot(float(p_x) - 14.0f, float(p_y) - 9.0f);
  if (head < 3.5f) return HubRgba(240, 200, 160);
  if (p_y >= 13 && p_y <= 27 && std::abs(p_x - 14) <= 3) return HubRgba(230, 130, 40);
  const int32_t arm_y = 12 + 2 * p_swing;
  if (p_x >= 17 && p_x <= 24 && std::abs(p_y - arm_y) <= 1) return HubRgba(230, 130, 40);
  return 0;
}

// A white arrow pointing right.
uint32_t HubArrowPixel(int32_t p_x, int32_t p_y) {
  const int32_t dy = std::abs(p_y - 16);
  if (p_x >= 18 && p_x <= 26 && dy <= 26 - p_x) return HubRgba(255, 255, 255);
  if (p_x >= 6 && p_x < 18 && dy <= 2) return HubRgba(255, 255, 255);
  return 0;
}

// Where the stations draw their workers, left of their own origin, and the figures' columns and
// feet in their cells: each figure's middle comes to stand this far left of its machine's origin.
constexpr int32_t kAlchemyWorkerLeft = 60, kAttendantLeft = 84;
constexpr int32_t kAlchemyWorkerMiddle = 16, kAttendantMiddle = 14, kWorkerFeet = 28;
constexpr int32_t kBesideMachine = 24;

}  // namespace

std::optional<HubOrigin> HubWorkerOrigin(std::string_view p_name) {
  const auto beside = [](int32_t p_left, int32_t p_middle) {
    return HubOrigin{p_middle - (p_left - kBesideMachine), kWorkerFeet};
  };
  if (p_name == "s_station_worker" || p_name.starts_with("s_alchemy_worker_"))
    return beside(kAlchemyWorkerLeft, kAlchemyWorkerMiddle);
  if (p_name.starts_with("s_transmutator_worker_")) return beside(kAttendantLeft, kAttendantMiddle);
  return std::nullopt;
}

std::optional<uint32_t> HubSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_name == "s_submarine_storage") return StorageCratePixel(false, p_x, p_y);
  if (p_name == "s_submarine_storage_destroy") return StorageCratePixel(true, p_x, p_y);
  if (p_name == "s_jellyfish_store") return StorePixel(p_x, p_y);
  if (p_name == "s_store_inventory_bg") return PanelPixel(false, p_x, p_y);
  if (p_name == "s_store_inventory_slot") return PanelPixel(true, p_x, p_y);
  if (p_name == "s_store_npc_idle") return ShopkeeperPixel(0, p_x, p_y);
  if (p_name == "s_store_npc_in") return ShopkeeperPixel(p_frame, p_x, p_y);
  if (p_name == "s_store_npc_out") return ShopkeeperPixel(kNpcFrames - 1 - p_frame, p_x, p_y);
  if (p_name == "s_alchemy_chest_destroy") return AlchemyChestPixel(0, true, p_x, p_y);
  if (p_name == "s_alchemy_chest_close")
    return AlchemyChestPixel(2 * (kLidFrames - 1 - p_frame), false, p_x, p_y);
  if (p_name == "s_alchemy_chest_open") return AlchemyChestPixel(2 * p_frame, false, p_x, p_y);
  if (p_name.starts_with("s_alchemy_station_"))
    return AlchemyStationPixel(p_name.substr(std::string_view("s_alchemy_station_").size()), p_frame, p_x,
                               p_y);
  if (p_name == "s_station_worker" || p_name == "s_alchemy_worker_rest")
    return AlchemyWorkerPixel(0, p_x, p_y);
  if (p_name == "s_alchemy_worker_start") return AlchemyWorkerPixel(p_frame, p_x, p_y);
  if (p_name.starts_with("s_transmutator_") && !p_name.starts_with("s_transmutator_worker") &&
      !p_name.starts_with("s_transmutator_inventory") && p_name != "s_transmutator_arrow")
    return TransmutatorPixel(p_name.substr(std::string_view("s_transmutator_").size()), p_frame, p_x, p_y);
  if (p_name == "s_transmutator_worker_idle") return AttendantPixel(0, p_x, p_y);
  if (p_name == "s_transmutator_worker_lever") return AttendantPixel(p_frame, p_x, p_y);
  if (p_name == "s_transmutator_arrow") return HubArrowPixel(p_x, p_y);
  if (p_name == "s_transmutator_inventory_bg") return PanelPixel(false, p_x, p_y);
  if (p_name == "s_transmutator_inventory_slot") return PanelPixel(true, p_x, p_y);
  return std::nullopt;
}

}  // namespace demo
