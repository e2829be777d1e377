// scr_jellyfishes: the jellyfish content tables, built once at game start: the rarities
// (jellyfish_type_info, indexed by a jellyfish's jellyfish_type), the twelve species
// (jellyfishes_info, indexed by jellyfish_id; ids run three a biome, shallows, glacial, swamp,
// magma), the magma jellyfish's explosion ranges with their run-time sprites; and the species
// lookup and the rarity colour-ramp shading around a jellyfish's drawing. Entries are shared:
// get_jellyfish_info hands out the table's own record.

#include "game/Game_Names.h"

namespace game::jellyfishes {

constexpr int32_t kNoJellyfish = -1;
constexpr int32_t kFramesPerSecond = 60;
constexpr int32_t kGolden = 2;
constexpr int32_t kRainbow = 3;

// value_bonus, health_bonus, time_bonus, transmute_time_bonus, by rarity.
struct RarityRow {
  double value_bonus, health_bonus, time_bonus, transmute_time_bonus;
};
constexpr RarityRow kRarities[] = {{1, 1, 1, 1}, {10, 2, 2, 2}, {25, 3, 3, 3}, {100, 4, 4, 4}};

// name, sprite, value, sell figure (seconds), by species id.
struct JellyfishesSpeciesRow {
  const char* name;
  int32_t sprite;
  double value;
  double sell_seconds;
};
constexpr JellyfishesSpeciesRow kSpecies[] = {
    {"jl_shallows_pink", s_jellyfish_shallows_pink_idle, 10, 6},
    {"jl_shallows_green", s_jellyfish_shallows_green_idle, 30, 12},
    {"jl_shallows_yellow", s_jellyfish_shallows_yellow_idle, 100, 36},
    {"jl_glacial_purple", s_jellyfish_glacial_purple_idle, 500, 144},
    {"jl_glacial_red", s_jellyfish_glacial_red_idle, 2500, 288},
    {"jl_glacial_green", s_jellyfish_glacial_green_idle, 12500, 864},
    {"jl_swamp_purple", s_jellyfish_swamp_purple_small_idle, 90000, 3456},
    {"jl_swamp_yellow", s_jellyfish_swamp_yellow_small_idle, 450000, 9000},
    {"jl_swamp_green", s_jellyfish_swamp_green_small_idle, 2250000, 40000},
    {"jl_magma_blue", s_jellyfish_magma_blue_idle, 30000000, 150000},
    {"jl_magma_yellow", s_jellyfish_magma_yellow_idle, 120000000, 400000},
    {"jl_magma_red", s_jellyfish_magma_red_idle, 1000000000, 1400000},
};

// The magma explosions' diameters, blue, yellow, red.
constexpr double kMagmaRanges[] = {100, 120, 150};

Value RarityEntry(const RarityRow& p_row) {
  return tsl::NewStruct({{v_value_bonus, p_row.value_bonus},
                         {v_health_bonus, p_row.health_bonus},
                         {v_time_bonus, p_row.time_bonus},
                         {v_transmute_time_bonus, p_row.transmute_time_bonus}});
}

void AddSpecies(int32_t p_id, const JellyfishesSpeciesRow& p_row) {
  global[v_jellyfishes_info][p_id] = tsl::NewStruct({{v_name, Value(p_row.name)},
                                                     {v_sprite, p_row.sprite},
                                                     {v_value, p_row.value},
                                                     {v_sell_time, p_row.sell_seconds * kFramesPerSecond}});
}

// get_jellyfish_info(id, target): the species record of id (a fresh empty one for -1); with a
// target struct, copies the record's members into it instead and gives undefined.
TSL_SCRIPT_IN(game::jellyfishes, get_jellyfish_info, id, target)->Value {
  const Value record =
      id == kNoJellyfish
          ? tsl::NewStruct({{v_name, ""_s}, {v_sprite, undefined}, {v_value, 0}, {v_sell_time, 0}})
          : global[v_jellyfishes_info][f_floor(id).Int()];
  if (target.IsUndefined()) return record;
  const Value names = f_struct_get_names(record);
  for (int32_t i = 0; i < f_array_length(names).Int(); ++i)
    f_variable_struct_set(target, names[i], f_variable_struct_get(record, names[i]));
  return undefined;
}

// jellyfish_set_shader(type, set_shader): the colour ramp of a silver or golden jellyfish on the
// ramp shader (set here), or on the body shader the caller has set when set_shader is false;
// every other rarity draws with no ramp.
TSL_SCRIPT_IN(game::jellyfishes, jellyfish_set_shader, type, set_shader) {
  if (set_shader.IsUndefined()) set_shader = true;
  const Value shader = set_shader ? Value(sh_jellyfish_ramp) : Value(sh_jellyfish);
  if (set_shader) f_shader_set(shader);
  if (type > 0 && type < kRainbow) {
    const Value ramp = type == kGolden ? s_jellyfish_ramp_golden : s_jellyfish_ramp_silver;
    f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_color_ramp_intensity"_s), 1.0);
    f_texture_set_stage(f_shader_get_sampler_index(shader, "u_color_ramp_texture"_s),
                        f_sprite_get_texture(ramp, 0));
  } else {
    f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_color_ramp_intensity"_s), 0.0);
  }
}

TSL_SCRIPT_IN(game::jellyfishes, jellyfish_reset_shader) {
  f_shader_reset();
}

// The asset's top level: the rarities, the species and the magma explosions.
TSL_GLOBAL_SCRIPT_IN(game::jellyfishes, scr_jellyfishes) {
  global[v_jellyfish_type_info] = tsl::NewArray();
  for (int32_t type = 0; type < int32_t(std::size(kRarities)); ++type)
    global[v_jellyfish_type_info][type] = RarityEntry(kRarities[type]);
  global[v_jellyfishes_info] = tsl::NewArray();
  for (int32_t id = 0; id < int32_t(std::size(kSpecies)); ++id) AddSpecies(id, kSpecies[id]);
  global[v_magma_jellyfish_range_01] = kMagmaRanges[0];
  global[v_magma_jellyfish_range_02] = kMagmaRanges[1];
  global[v_magma_jellyfish_range_03] = kMagmaRanges[2];
  global[v_magma_jellyfish_explosion_sprite_01] =
      create_explosion_sprite(global[v_magma_jellyfish_range_01] / 2);
  global[v_magma_jellyfish_explosion_sprite_02] =
      create_explosion_sprite(global[v_magma_jellyfish_range_02] / 2);
  global[v_magma_jellyfish_explosion_sprite_03] =
      create_explosion_sprite(global[v_magma_jellyfish_range_03] / 2);
}

}  // namespace game::jellyfishes
