// The hub's dressing by the prestige level and the stations' work (Level_Hub.h). The hub room
// holds every plant, tree, house and trash prop that any level shows; the dressing removes or
// changes those the current level does not show, always the first ones in instance order.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "game/Game_Names.h"
#include "game/objects/expedition/Level_Hub.h"

namespace game::level {

namespace setup_hub {

// What the island shows from each prestige level on (the highest row reached holds); the stages
// of trees and houses are fractions before they are scaled by the stage before them.
struct Dressing {
  int32_t from_level;
  double plants, standing, planted, bloomed, trash, stage_1, stage_2, restored;
};
constexpr Dressing kDressings[] = {
    {0, 0, 0, 0, 0, 1, 0, 0, 0},          {2, 0.2, 0.5, 0, 0, 0.8, 0.5, 0, 0},
    {3, 0.2, 1, 0, 0, 0.4, 1, 0.5, 0.25}, {4, 0.5, 1, 0.5, 0, 0.2, 1, 1, 0.5},
    {5, 0.5, 1, 1, 0, 0, 1, 1, 0.75},     {6, 0.8, 1, 1, 0.5, 0, 1, 1, 0.75},
    {7, 0.8, 1, 1, 1, 0, 1, 1, 1},        {8, 1, 1, 1, 1, 0, 1, 1, 1},
};
constexpr int32_t kGreeneryFrom = 7;
// Inhabitants by restored houses (1, 2, 3, 4 or more), and the crowds of the highest levels.
constexpr int32_t kInhabitants[] = {0, 1, 4, 8, 14};
struct Crowd {
  int32_t from_level;
  double factor;
};
constexpr Crowd kCrowds[] = {{10, 1.25}, {11, 1.5}, {12, 2}};
constexpr int32_t kNpcDepthOffset = 50;

Dressing DressingOf(const Value& p_level) {
  Dressing chosen = kDressings[0];
  for (const Dressing& row : kDressings)
    if (p_level >= row.from_level) chosen = row;
  return chosen;
}

// The first floor(n * p_share) instances of p_object, in instance order (instance_find's).
std::vector<Value> FirstShare(const Value& p_object, double p_share) {
  const Value count = f_floor(f_instance_number(p_object) * p_share);
  std::vector<Value> first;
  for (Value i = 0; i < count; ++i) first.push_back(f_instance_find(p_object, i));
  return first;
}

// Every house abandoned, then the first ones at each repair stage, the first of all restored.
Value DressHouses(const Dressing& p_dressing) {
  const std::vector<Value> houses = FirstShare(par_npc_house, 1);
  for (const Value& house : houses) {
    house[v_can_be_used] = false;
    house[v_base_sprite] = house[v_sprite_index];
    house[v_sprite_index] = house[v_abandoned_sprite];
  }
  const double h = double(houses.size());
  const double stage_2 = p_dressing.stage_2 * p_dressing.stage_1;
  const double restored = p_dressing.restored * stage_2;
  struct Stage {
    double share;
    int32_t sprite;
  };
  for (const Stage stage : {Stage{p_dressing.stage_1, s_house_repair_01}, Stage{stage_2, s_house_repair_02}})
    for (size_t i = 0; i < size_t(std::floor(stage.share * h)); ++i) houses[i][v_sprite_index] = stage.sprite;
  const size_t restored_count = size_t(std::floor(restored * h));
  for (size_t i = 0; i < restored_count; ++i) {
    houses[i][v_sprite_index] = houses[i][v_base_sprite];
    houses[i][v_can_be_used] = true;
  }
  return double(restored_count);
}

// The trees not fixed by the room: the first ones stand, the first of those are planted, the
// first of those bloom; the rest go.
void DressTrees(const Dressing& p_dressing) {
  std::vector<Value> trees;
  for (const Value& tree : FirstShare(par_tree, 1))
    if (!tree[v_preserve_state]) trees.push_back(tree);
  const double t = double(trees.size());
  const double planted = p_dressing.planted * p_dressing.standing;
  const double bloomed = p_dressing.bloomed * planted;
  for (size_t i = 0; i < trees.size(); ++i) {
    const double place = double(i);
    if (place >= std::floor(p_dressing.standing * t)) {
      f_instance_destroy(trees[i]);
      continue;
    }
    trees[i][v_state] = "grounded"_s;
    if (place < std::floor(planted * t)) trees[i][v_state] = "planted"_s;
    if (place < std::floor(bloomed * t)) trees[i][v_state] = "bloomed"_s;
  }
}

// The trash removed is recorded (object, position) for the ending to bring back.
void ClearTrash(const Dressing& p_dressing) {
  global[v_trash_props] = tsl::NewArray();
  for (const Value& trash : FirstShare(par_trash, 1 - p_dressing.trash)) {
    f_array_push(
        global[v_trash_props],
        tsl::NewStruct({{v_object_index, trash[v_object_index]}, {v_x, trash[v_x]}, {v_y, trash[v_y]}}));
    f_instance_destroy(trash);
  }
}

// The inhabitants, each NPC object used once before any is used twice, at points of the walkers'
// areas, just behind the player.
void CreateInhabitants(tsl::Holder& p_self, const Value& p_restored) {
  Value count = kInhabitants[std::min<int32_t>(p_restored.Int(), int32_t(std::size(kInhabitants)) - 1)];
  for (const Crowd& crowd : kCrowds)
    if (global[v_prestige_level] >= crowd.from_level) count *= crowd.factor;
  count = f_floor(count);
  Value pool = tsl::NewArray();
  for (Value i = 0; i < count; ++i) {
    if (f_array_length(pool) == 0) pool = f_tag_get_asset_ids("NPC"_s, 0);
    const Value point = p_self[v_get_random_area_position](p_self[v_npc_areas]);
    const Value pick = f_irandom(f_array_length(pool) - 1);
    const Value npc = pool[pick];
    f_array_delete(pool, pick, 1);
    f_instance_create_depth(point[0], point[1], par_player[v_depth] + kNpcDepthOffset, npc);
  }
}

// The four stations in their order of work.
constexpr int32_t kStations[] = {o_alchemy_station, o_submarine_storage, o_jellyfish_transmutator,
                                 o_jellyfish_store};

// Calls p_work with each instance of each station, in order.
template <typename Work>
void EachStation(Work&& p_work) {
  for (const int32_t station : kStations)
    tsl::With(station, [&] { p_work(tsl::Context::Innermost()->Self()); });
}

}  // namespace setup_hub

void DressHub(tsl::Holder& p_self) {
  using namespace setup_hub;
  const Dressing dressing = DressingOf(global[v_prestige_level]);
  for (const Value& plant : FirstShare(par_plant, 1 - dressing.plants)) f_instance_destroy(plant);
  const Value restored = DressHouses(dressing);
  DressTrees(dressing);
  const bool greenery = global[v_prestige_level] >= kGreeneryFrom;
  f_layer_set_visible(f_layer_get_id("tl_main_dirt"_s), !greenery);
  f_layer_set_visible(f_layer_get_id("tl_props_front_grass"_s), greenery);
  if (!greenery) f_instance_destroy(par_grass);
  ClearTrash(dressing);
  CreateInhabitants(p_self, restored);
  p_self[v_set_island_prestige] = false;
}

void WorkStations() {
  using namespace setup_hub;
  while (true) {
    Value frames = f_max(1, global[v_island_simulate_frames]);
    const bool catching_up = frames > 1;
    bool busy = false;
    EachStation([&](tsl::Holder& p_station) {
      const Value until = p_station[v_get_store_work_time](catching_up);
      if (!(until > -1)) return;
      frames = f_min(until, frames);
      busy = true;
    });
    frames = f_max(frames, 1);
    EachStation([&](tsl::Holder& p_station) { p_station[v_store_work](frames); });
    if (global[v_island_simulate_frames] > 0) global[v_island_simulate_frames] -= frames;
    if (!busy) global[v_island_simulate_frames] = 0;
    if (global[v_island_simulate_frames] <= 0) return;
  }
}

}  // namespace game::level
