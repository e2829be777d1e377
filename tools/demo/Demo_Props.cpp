#include "tools/demo/Demo_Props.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "game/assets/Asset_Names.h"

namespace demo {

namespace {

using namespace game::assets;

uint32_t PropRgba(uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a = 255) {
  return p_r | p_g << 8 | p_b << 16 | p_a << 24;
}

struct Prop {
  int32_t object;
  int32_t x;
  int32_t y;
  const char* layer = "";  // empty: the room's first instances layer
  float xscale = 1.0f;
  float yscale = 1.0f;
  uint32_t colour = 0xFFFFFFFFu;  // the instance's blend, alpha in the top byte
};

// The back instance layers: the background layers' and the back water's.
constexpr const char* kBackground = "inst_background_front";
constexpr const char* kBack = "inst_props_back";
// Where a 32-pixel prop centred on its origin stands on the island's and the dives' floors.
constexpr int32_t kIslandStanding = 416;
constexpr int32_t kDiveStanding = 656;
// The background layers: 32-pixel silhouettes stretched to this height, back to front from
// these tops, lighter behind.
constexpr float kLayerStretch = 4.0f;
constexpr uint32_t kLayerTints[] = {0xFFFFE0D0u, 0xFFE8D0C0u, 0xFFD0C0B0u, 0xFFB8B0A0u, 0xFFA0A090u};
// The island's hills, centred on their origins: each layer's middle, the farthest highest, so
// that their skylines step down towards the horizon under the sky and their feet lie behind the
// back water (their 128-pixel height ending above its bottom), never hanging from the top of the
// view over the sky.
constexpr int32_t kIslandHillsFarthest = 336, kIslandHillsStep = 12;

// The island: its background layers, its back water, its grass, and the trash that the lower
// prestige levels leave lying about (the dressing takes away the first ones in this order).
const Prop kPropsIsland[] = {
    {o_island_bg_01, 0, kIslandHillsFarthest, kBackground, 1, kLayerStretch, kLayerTints[0]},
    {o_island_bg_02, 0, kIslandHillsFarthest + kIslandHillsStep, kBackground, 1, kLayerStretch,
     kLayerTints[1]},
    {o_island_bg_03, 0, kIslandHillsFarthest + 2 * kIslandHillsStep, kBackground, 1, kLayerStretch,
     kLayerTints[2]},
    {o_island_bg_04, 0, kIslandHillsFarthest + 3 * kIslandHillsStep, kBackground, 1, kLayerStretch,
     kLayerTints[3]},
    {o_island_bg_05, 0, kIslandHillsFarthest + 4 * kIslandHillsStep, kBackground, 1, kLayerStretch,
     kLayerTints[4]},
    {o_island_water, 0, 424, kBack, 1, 2},
    {o_grass_03, 150, kIslandStanding},
    {o_grass_06, 420, kIslandStanding},
    {o_grass_01, 700, kIslandStanding},
    {o_grass_07, 980, kIslandStanding},
    {o_grass_02, 1120, kIslandStanding},
    {par_trash, 260, kIslandStanding, kBack},
    {par_trash, 555, kIslandStanding, kBack},
    {par_trash, 610, kIslandStanding, kBack},
    {par_trash, 745, kIslandStanding, kBack},
    {par_trash, 1140, kIslandStanding, kBack},
};

// Each dive room: its biome's layers, then the same corals and bubble corals on the floor.
const Prop kDiveFloor[] = {
    {o_coral_02, 420, kDiveStanding},        {o_coral_09, 900, kDiveStanding},
    {o_coral_15, 1180, kDiveStanding},       {o_coral_bubble_01, 300, kDiveStanding},
    {o_coral_bubble_07, 640, kDiveStanding}, {o_coral_bubble_10, 1040, kDiveStanding},
};
struct Biome {
  int32_t rooms[3];     // its depth levels' dive rooms
  int32_t first_layer;  // its layers' objects follow each other in index order
  int32_t layers;
};
constexpr Biome kBiomes[] = {{{rm_shallows_01, rm_shallows_02, rm_shallows_03}, o_shallows_bg_01, 5},
                             {{rm_glacial_01, rm_glacial_02, rm_glacial_03}, o_glacial_bg_01, 5},
                             {{rm_swamp_01, rm_swamp_02, rm_swamp_03}, o_swamp_bg_01, 4},
                             {{rm_magma_01, rm_magma_02, rm_magma_03}, o_magma_bg_01, 4}};
constexpr int32_t kDiveLayerTop = 170, kDiveLayerStep = 40;

void Place(const Prop& p_prop, wad::RoomDesc& r_room, int32_t& r_next_id,
           std::vector<LayerPlacement>& r_layers) {
  wad::RoomInstanceDesc instance;
  instance.object = p_prop.object;
  instance.x = p_prop.x;
  instance.y = p_prop.y;
  instance.xscale = p_prop.xscale;
  instance.yscale = p_prop.yscale;
  instance.colour = p_prop.colour;
  instance.id = r_next_id++;
  if (*p_prop.layer) r_layers.push_back({instance.id, p_prop.layer});
  r_room.instances.push_back(instance);
  r_room.creation_order.push_back(instance.id);
}

// --- Art ---------------------------------------------------------------------------------------

uint32_t GrassPixel(int32_t p_x, int32_t p_y) {
  if (p_x < 3 || p_x > 28 || p_x % 4 == 3) return 0;
  const int32_t top = 6 + (p_x * 7) % 11;
  if (p_y < top) return 0;
  const uint32_t shade = uint32_t(90 + (31 - p_y) * 4);
  return PropRgba(40, shade, 50);
}

uint32_t CoralPixel(int32_t p_x, int32_t p_y) {
  const int32_t dx = p_x - 16;
  const bool trunk = std::abs(dx) <= 1 && p_y >= 14;
  const bool branch =
      p_y >= 6 && p_y < 24 && (std::abs(std::abs(dx) - (24 - p_y) / 2) <= 1) && std::abs(dx) <= 10;
  const bool tip = p_y >= 4 && p_y < 8 && (std::abs(dx - 9) <= 1 || std::abs(dx + 9) <= 1);
  if (!(trunk || branch || tip)) return 0;
  return tip ? PropRgba(255, 180, 200) : PropRgba(230, 100, 140);
}

uint32_t BubbleCoralPixel(int32_t p_x, int32_t p_y) {
  const float dx = (float(p_x) - 15.5f) / 14.0f, dy = (float(p_y) - 22.0f) / 10.0f;
  if (std::hypot(dx, dy) > 1.0f || p_y > 31) return 0;
  const bool hole = (p_x % 6 == 2 && p_y % 5 == 1) || (p_x % 6 == 5 && p_y % 5 == 3);
  return hole ? PropRgba(150, 70, 20) : PropRgba(240, 140, 50);
}

uint32_t BackWaterPixel(int32_t p_x, int32_t p_y) {
  if (p_y < 4) return 0;
  if (p_y < 6) return PropRgba(220, 245, 255);
  return PropRgba(70, 190, 230);
}

uint32_t MoundPixel(int32_t p_x, int32_t p_y) {
  const float dx = (float(p_x) - 15.5f) / 11.0f, dy = (float(p_y) - 22.0f) / 8.0f;
  return std::hypot(dx, dy) <= 1.0f && p_y <= 31 ? PropRgba(120, 80, 40) : 0;
}

// A seedling in its mound: a stem and two leaves, in the colour of its kind.
uint32_t SeedlingPixel(int32_t p_kind, int32_t p_x, int32_t p_y) {
  static constexpr uint32_t kLeaves[][3] = {{90, 200, 90}, {60, 170, 120}, {150, 200, 60}, {200, 160, 80}};
  const uint32_t* leaf = kLeaves[p_kind];
  if ((p_x == 15 || p_x == 16) && p_y >= 16 && p_y < 28) return PropRgba(60, 140, 60);
  if (p_y >= 14 && p_y <= 18 && ((p_x >= 10 && p_x < 15) || (p_x > 16 && p_x <= 21)))
    return PropRgba(leaf[0], leaf[1], leaf[2]);
  return MoundPixel(p_x, p_y);
}

// The island tree: frame 0 whole, 1 its trunk, 2 its crown.
uint32_t TreeFramePixel(int32_t p_frame, int32_t p_x, int32_t p_y) {
  const bool trunk = p_y >= 12 && std::abs(p_x - 16 + (31 - p_y) / 10) <= 1;
  const float d = std::hypot(float(p_x) - 16.0f, (float(p_y) - 10.0f) * 1.6f);
  const bool crown = d <= 11.0f;
  if (crown && p_frame != 1) return d > 9.5f ? PropRgba(20, 90, 30) : PropRgba(50, 170, 60);
  if (trunk && p_frame != 2) return PropRgba(120, 75, 35);
  return 0;
}

// A biome's background silhouette: a ragged skyline filled below, in the biome's colour. A sea
// layer stretched down from its top (p_low_skyline false) keeps its skyline within its first three
// rows, so that it starts near its anchor however far it is stretched.
uint32_t BackgroundPixel(const uint32_t p_rgb[3], float p_phase, bool p_low_skyline, int32_t p_x,
                         int32_t p_y) {
  const float ragged = 2.0f * std::sin(float(p_x) * 0.2f + p_phase) + std::sin(float(p_x) * 0.7f);
  const float top = p_low_skyline ? 8.0f + 2.0f * ragged : 1.5f + 0.5f * ragged;
  if (float(p_y) < top) return 0;
  const float shade = 1.0f - 0.25f * float(p_y) / 31.0f;
  return PropRgba(uint32_t(float(p_rgb[0]) * shade), uint32_t(float(p_rgb[1]) * shade),
                  uint32_t(float(p_rgb[2]) * shade));
}

// A trash prop: a grey-brown heap of junk on the ground, a rusty can on its side and a green
// bottle standing in it.
uint32_t TrashPixel(int32_t p_x, int32_t p_y) {
  const float dx = (float(p_x) - 15.5f) / 13.0f, dy = (float(p_y) - 31.0f) / 19.0f;
  if (dx * dx + dy * dy > 1.0f) return 0;
  if (p_x >= 5 && p_x <= 12 && p_y >= 21 && p_y <= 28)
    return (p_y - 21) % 3 == 0 ? PropRgba(120, 60, 30) : PropRgba(180, 100, 50);
  if (p_x >= 18 && p_x <= 21 && p_y >= 14 && p_y <= 28)
    return p_x == 18 ? PropRgba(90, 190, 110) : PropRgba(40, 120, 60);
  return (p_x + 2 * p_y) % 7 == 0 ? PropRgba(70, 62, 55) : PropRgba(110, 100, 86);
}

}  // namespace

void PlaceProps(int32_t p_room, wad::RoomDesc& r_room, int32_t& r_next_id,
                std::vector<LayerPlacement>& r_layers) {
  if (p_room == rm_main_island) {
    for (const Prop& prop : kPropsIsland) Place(prop, r_room, r_next_id, r_layers);
    return;
  }
  for (const Biome& biome : kBiomes) {
    if (std::find(std::begin(biome.rooms), std::end(biome.rooms), p_room) == std::end(biome.rooms)) continue;
    for (int32_t i = 0; i < biome.layers; ++i)
      Place({biome.first_layer + i, 0, kDiveLayerTop + kDiveLayerStep * i, kBackground, 1, kLayerStretch,
             kLayerTints[i]},
            r_room, r_next_id, r_layers);
    for (const Prop& prop : kDiveFloor) Place(prop, r_room, r_next_id, r_layers);
  }
}

int32_t PropInstanceCount() {
  int32_t count = int32_t(std::size(kPropsIsland));
  for (const Biome& biome : kBiomes)
    count += int32_t(std::size(biome.rooms)) * (biome.layers + int32_t(std::size(kDiveFloor)));
  return count;
}

bool PropOriginAtTopLeft(std::string_view p_name) {
  return p_name == "s_bg_magma" || p_name == "s_bg_swamp";
}

std::optional<uint32_t> PropSpritePixel(std::string_view p_name, int32_t p_frame, int32_t p_x, int32_t p_y) {
  if (p_name == "s_plant_grass") return GrassPixel(p_x, p_y);
  if (p_name == "s_trash") return TrashPixel(p_x, p_y);
  if (p_name == "s_plant_coral") return CoralPixel(p_x, p_y);
  if (p_name == "s_bubble_coral") return BubbleCoralPixel(p_x, p_y);
  if (p_name == "s_island_water_back") return BackWaterPixel(p_x, p_y);
  if (p_name == "s_seedling_empty") return MoundPixel(p_x, p_y);
  if (p_name.starts_with("s_seedling_planted_0")) return SeedlingPixel(p_name.back() - '1', p_x, p_y);
  if (p_name == "s_island_tree") return TreeFramePixel(p_frame, p_x, p_y);
  struct Silhouette {
    std::string_view name;
    uint32_t rgb[3];
    float phase;
  };
  // The dives' view is graded by brightness into the biome's hue, so each sea's silhouettes differ
  // in brightness from its room's water to stand out of it: the swamp's lighter, the magma vents'
  // darker (lighter ones would match the brightness of the corals in front of them).
  static constexpr Silhouette kSilhouettes[] = {{"s_bg_glacial", {200, 230, 245}, 0.0f},
                                                {"s_bg_island", {70, 150, 90}, 1.0f},
                                                {"s_bg_magma", {40, 10, 6}, 2.0f},
                                                {"s_bg_shallows", {40, 140, 140}, 3.0f},
                                                {"s_bg_swamp", {120, 170, 80}, 4.0f}};
  for (const Silhouette& silhouette : kSilhouettes)
    if (silhouette.name == p_name)
      return BackgroundPixel(silhouette.rgb, silhouette.phase, !PropOriginAtTopLeft(p_name), p_x, p_y);
  return std::nullopt;
}

}  // namespace demo
