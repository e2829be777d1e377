// scr_biomes: the ocean's content table, built once at game start. ocean_biomes holds the four
// diving biomes (shallows, glacial, swamp, magma) at 0 to 3, each with three depth levels that
// name their room, depth, oxygen drain, god rays, spawn rhythm and weighted spawn lists; index 4
// is never written (the real number 0) and index 5 is the island hub, a deep copy of the
// shallows with 30 god rays at its first level. ocean_biome (-2: no entry) and ocean_depth select
// the current entry and level; the travel screen and the dive manager set them.

#include "game/Game_Names.h"

namespace game::biomes {

constexpr int32_t kNoBiome = -2;
constexpr int32_t kIslandEntry = 5;
constexpr int32_t kIslandGodrays = 30;
constexpr int32_t kLevels = 3;
constexpr int32_t kSpawnInterval = 60;
constexpr int32_t kMetresPerLevel = 100;

// One biome's record values.
struct BiomeRow {
  const char* name;
  const char* discord_name;
  int32_t icon_sprite;
  int32_t color_ramp_sprite;
  double color_ramp_intensity;
  int32_t foreground_color_in;
  int32_t foreground_color_out;
};

constexpr BiomeRow kBiomes[] = {
    {"shallows_title", "ds_shallows", s_icon_shallows, s_color_ramp_shallows, 0.2, 7083551, 3475718},
    {"glacial_title", "ds_glacial", s_icon_glacial, s_color_ramp_glacial, 0.25, 4791306, 2754822},
    {"swamp_title", "ds_swamp", s_icon_swamp, s_color_ramp_swamp, 0.25, 1389587, 858121},
    {"magma_title", "ds_magma", s_icon_magma, s_color_ramp_magma, 0.25, 265004, 66326},
};
constexpr int32_t kBiomeCount = int32_t(std::size(kBiomes));

// One weighted option of a spawn list; an object of -1 ends the list.
struct OptionRow {
  int32_t object;
  double weight;
};
constexpr OptionRow kEnd{-1, 0};

// One depth level's record values, its jellyfish list and its resource list.
struct LevelRow {
  int32_t room_level;
  double godrays_number;
  double godrays_alpha;
  double oxygen_drain_amount;
  double oxygen_drain_interval;
  double jellyfish_chance;
  double resource_chance;
  OptionRow jellyfish[4];
  OptionRow resources[4];
};

constexpr int32_t kDepthSprites[kLevels] = {s_depth_01, s_depth_02, s_depth_03};

constexpr LevelRow kLevelRows[kBiomeCount][kLevels] = {
    {{rm_shallows_01,
      10,
      1,
      3.5,
      60,
      12.5,
      10,
      {{o_jellyfish_shallows_pink, 1}, kEnd},
      {{o_scrap_block_01, 1}, kEnd}},
     {rm_shallows_02,
      15,
      1,
      7,
      60,
      15,
      15,
      {{o_jellyfish_shallows_pink, 6}, {o_jellyfish_shallows_green, 4}, kEnd},
      {{o_scrap_block_01, 7}, {o_scrap_block_02, 3}, kEnd}},
     {rm_shallows_03,
      20,
      1,
      18,
      60,
      20,
      20,
      {{o_jellyfish_shallows_green, 6}, {o_jellyfish_shallows_yellow, 3}, kEnd},
      {{o_scrap_block_01, 4}, {o_scrap_block_02, 3}, {o_scrap_block_03, 1}, kEnd}}},
    {{rm_glacial_01,
      10,
      0.4,
      40,
      50,
      12.5,
      10,
      {{o_jellyfish_glacial_purple, 1}, kEnd},
      {{o_crystal_block_01, 1}, kEnd}},
     {rm_glacial_02,
      15,
      0.4,
      90,
      50,
      15,
      15,
      {{o_jellyfish_glacial_purple, 6}, {o_jellyfish_glacial_red, 4}, kEnd},
      {{o_crystal_block_01, 7}, {o_crystal_block_02, 3}, kEnd}},
     {rm_glacial_03,
      20,
      0.4,
      200,
      50,
      20,
      20,
      {{o_jellyfish_glacial_red, 6}, {o_jellyfish_glacial_green, 3}, kEnd},
      {{o_crystal_block_01, 4}, {o_crystal_block_02, 3}, {o_crystal_block_03, 1}, kEnd}}},
    {{rm_swamp_01,
      15,
      1,
      200,
      40,
      14,
      20,
      {{o_jellyfish_swamp_big_purple, 1}, kEnd},
      {{o_mush_block_01, 1}, kEnd}},
     {rm_swamp_02,
      20,
      0.4,
      450,
      40,
      17.5,
      22.5,
      {{o_jellyfish_swamp_big_purple, 6}, {o_jellyfish_swamp_big_yellow, 4}, kEnd},
      {{o_mush_block_01, 7}, {o_mush_block_02, 3}, kEnd}},
     {rm_swamp_03,
      25,
      0.4,
      1500,
      40,
      20,
      25,
      {{o_jellyfish_swamp_big_yellow, 6}, {o_jellyfish_swamp_big_green, 3}, kEnd},
      {{o_mush_block_01, 4}, {o_mush_block_02, 3}, {o_mush_block_03, 1}, kEnd}}},
    {{rm_magma_01,
      15,
      1,
      4000,
      30,
      10,
      20,
      {{o_jellyfish_magma_blue, 1}, kEnd},
      {{o_obsidian_block_01, 1}, kEnd}},
     {rm_magma_02,
      20,
      0.4,
      7000,
      30,
      15,
      22.5,
      {{o_jellyfish_magma_blue, 6}, {o_jellyfish_magma_yellow, 4}, kEnd},
      {{o_obsidian_block_01, 7}, {o_obsidian_block_02, 3}, kEnd}},
     {rm_magma_03,
      25,
      0.4,
      25000,
      30,
      20,
      25,
      {{o_jellyfish_magma_red, 1}, {o_jellyfish_magma_red, 1}, {o_jellyfish_magma_red, 1}, kEnd},
      {{o_obsidian_block_01, 4}, {o_obsidian_block_02, 3}, {o_obsidian_block_03, 1}, kEnd}}},
};

// A spawn list: one option struct per row, {member: object, weight}, in list order.
Value SpawnOptions(const OptionRow* p_rows, const tsl::Variable& p_member) {
  Value options = tsl::NewArray();
  for (int32_t i = 0; p_rows[i].object >= 0; ++i)
    options[i] = tsl::NewStruct({{p_member, p_rows[i].object}, {v_weight, p_rows[i].weight}});
  return options;
}

// Level l of biome b, its depth in metres counted from the shallows' first level.
Value LevelInfo(int32_t p_biome, int32_t p_level) {
  const LevelRow& row = kLevelRows[p_biome][p_level];
  return tsl::NewStruct({{v_room_level, row.room_level},
                         {v_godrays_number, row.godrays_number},
                         {v_godrays_alpha, row.godrays_alpha},
                         {v_depth, kMetresPerLevel * (kLevels * p_biome + p_level + 1)},
                         {v_depth_sprite, kDepthSprites[p_level]},
                         {v_oxygen_drain_amount, row.oxygen_drain_amount},
                         {v_oxygen_drain_interval, row.oxygen_drain_interval},
                         {v_resource_extra_health, 0},
                         {v_jellyfish_extra_health, 0},
                         {v_jellyfish_frequency_decrease, 0},
                         {v_jellyfish_interval, kSpawnInterval},
                         {v_jellyfish_chance, row.jellyfish_chance},
                         {v_jellyfish_options, SpawnOptions(row.jellyfish, v_jellyfish)},
                         {v_resource_interval, kSpawnInterval},
                         {v_resource_chance, row.resource_chance},
                         {v_resource_options, SpawnOptions(row.resources, v_resource)}});
}

Value BiomeInfo(int32_t p_biome) {
  const BiomeRow& row = kBiomes[p_biome];
  Value levels = tsl::NewArray();
  for (int32_t level = 0; level < kLevels; ++level) levels[level] = LevelInfo(p_biome, level);
  return tsl::NewStruct({{v_name, Value(row.name)},
                         {v_discord_name, Value(row.discord_name)},
                         {v_icon_sprite, row.icon_sprite},
                         {v_color_ramp_sprite, row.color_ramp_sprite},
                         {v_color_ramp_intensity, row.color_ramp_intensity},
                         {v_foreground_color_in, row.foreground_color_in},
                         {v_foreground_color_out, row.foreground_color_out},
                         {v_level_info, levels}});
}

TSL_GLOBAL_SCRIPT_IN(game::biomes, scr_biomes) {
  global[v_ocean_biomes] = tsl::NewArray();
  global[v_ocean_biome] = kNoBiome;
  global[v_ocean_depth] = 0;
  for (int32_t biome = 0; biome < kBiomeCount; ++biome) global[v_ocean_biomes][biome] = BiomeInfo(biome);
  // The island hub: the shallows as its own copy, with more god rays at its first level.
  global[v_ocean_biomes][kIslandEntry] = f_variable_clone(global[v_ocean_biomes][0]);
  global[v_ocean_biomes][kIslandEntry][v_level_info][0][v_godrays_number] = kIslandGodrays;
  global[v_ocean_biomes][kIslandEntry][v_discord_name] = "ds_island"_s;
  for (int32_t entry = 0; entry <= kIslandEntry; ++entry)
    if (entry != kBiomeCount) global[v_ocean_biomes][entry][v_current_music_options] = tsl::NewArray();
}

}  // namespace game::biomes
