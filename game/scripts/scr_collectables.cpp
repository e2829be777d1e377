// scr_collectables: the currencies (all_collectables_info, indexed by a coin's type, a block's
// coin_type and a skill's currency: 0 none, 1 shells, 2 shells with the store chest, 3 scrap,
// 4 crystal, 5 mushroom, 6 obsidian, 7 flasks), each naming the global that holds the player's
// amount and the one that counts what dives gathered, its icon and coin sprites; and
// collectables_create, which splits an amount into a few coins around a point whose values add
// up to it.

#include "game/Game_Names.h"

namespace game::collectables {

constexpr int32_t kNoCounter = -1;
constexpr int32_t kRecordsWithCoins = 1;  // record 0 has no coin count and is never shown

// name, total_collected_name (nullptr: no counter member, "": the number -1), ui sprite, coins.
struct CurrencyRow {
  const char* name;
  const char* total_collected_name;
  int32_t ui_sprite;
  int32_t coin_sprites[2];
  bool counts_chest;
};
constexpr CurrencyRow kCurrencies[] = {
    {"undefined", nullptr, s_ui_shell, {s_coin_shell_01, s_coin_shell_02}, false},
    {"shell_coins", "", s_ui_shell, {s_coin_shell_01, s_coin_shell_02}, false},
    {"shell_coins", "", s_ui_shell, {s_coin_shell_01, s_coin_shell_02}, true},
    {"scrap_coins", "scrap_collected", s_ui_scrap, {s_coin_scrap_01, s_coin_scrap_02}, false},
    {"crystal_coins", "crystal_collected", s_ui_crystal, {s_coin_crystal_01, s_coin_crystal_02}, false},
    {"mushroom_coins", "mushroom_collected", s_ui_mushroom, {s_coin_mushroom_01, s_coin_mushroom_02}, false},
    {"obsidian_coins", "obsidian_collected", s_ui_obsidian, {s_coin_obsidian_01, s_coin_obsidian_02}, false},
    {"flask_coins", "flask_collected", s_ui_flask, {s_coin_flask_01, s_coin_flask_02}, false},
};

// The root that splits a value: the cube root up to 500, then the 4th, 5th and 6th above these.
struct RootStep {
  double above;
  int32_t root;
};
constexpr RootStep kRoots[] = {{500, 4}, {2000, 5}, {5000, 6}};
constexpr int32_t kSmallestRoot = 3;

Value CurrencyRecord(const CurrencyRow& p_row) {
  Value record = tsl::NewStruct({{v_name, Value(p_row.name)}});
  if (p_row.total_collected_name != nullptr)
    record[v_total_collected_name] =
        *p_row.total_collected_name != 0 ? Value(p_row.total_collected_name) : Value(kNoCounter);
  record[v_ui_sprite] = p_row.ui_sprite;
  record[v_sprites] = tsl::NewArray({p_row.coin_sprites[0], p_row.coin_sprites[1]});
  record[v_get_value] =
      tsl::Method(p_row.counts_chest ? tsl_Script_anon_40_2_40_tsl_GlobalScript_scr_collectables
                                     : tsl_Script_anon_40_1_40_tsl_GlobalScript_scr_collectables,
                  record.Object());
  return record;
}

// get_value of a currency: the global its record names.
TSL_SCRIPT_IN(game::collectables, anon_40_1_40_tsl_GlobalScript_scr_collectables) {
  return f_variable_global_get(self[v_name]);
}

// get_value of the shells a shop may take from the store chest too.
TSL_SCRIPT_IN(game::collectables, anon_40_2_40_tsl_GlobalScript_scr_collectables)->Value {
  const Value amount = f_variable_global_get(self[v_name]);
  return global[v_global_chest] ? amount + global[v_store_shell_coins] : amount;
}

// collectables_create(x, y, depth, spread width, spread height, type, value, non_collectable):
// coins of currency type worth value in all, each within half the spread of (x, y). Every coin
// but the last is worth floor(value / ceil(value's root)); a coin is worth at least 1 (or the
// whole remainder when less is left), so a fractional value still ends.
TSL_SCRIPT_IN(game::collectables, collectables_create, x, y, depth, spread_width, spread_height, type, value,
              non_collectable) {
  if (non_collectable.IsUndefined()) non_collectable = false;
  if (value <= 0) return;
  const Value record = global[v_all_collectables_info][type.Int()];
  const Value sprites = record[v_sprites];
  const Value sprites_n = record[v_sprites_n];
  int32_t root = kSmallestRoot;
  for (const RootStep& step : kRoots)
    if (value > step.above) root = step.root;
  const Value base = f_ceil(f_power(value, 1.0 / root));
  Value coin = f_max(f_floor(value / base), 1);
  Value remaining = value;
  while (remaining > 0) {
    coin = f_min(coin, remaining);
    const Value cx = x + f_random_range(-spread_width / 2, spread_width / 2);
    const Value cy = y + f_random_range(-spread_height / 2, spread_height / 2);
    const Value created =
        f_instance_create_depth(cx, cy, depth, par_collectable,
                                tsl::NewStruct({{v_type, type}, {v_non_collectable, non_collectable}}));
    tsl::With(created, [&] {
      tsl::Holder& made = tsl::Context::Innermost()->Self();
      made[v_sprite_index] = sprites[f_irandom(sprites_n - 1).Int()];
      made[v_value] = coin;
    });
    remaining -= coin;
  }
}

// The asset's top level: the eight currency records, and the coin count and shop flag of the
// seven real ones.
TSL_GLOBAL_SCRIPT_IN(game::collectables, scr_collectables) {
  global[v_all_collectables_info] = tsl::NewArray();
  for (int32_t index = 0; index < int32_t(std::size(kCurrencies)); ++index)
    global[v_all_collectables_info][index] = CurrencyRecord(kCurrencies[index]);
  for (int32_t index = kRecordsWithCoins; index < int32_t(std::size(kCurrencies)); ++index) {
    Value record = global[v_all_collectables_info][index];
    record[v_sprites_n] = f_array_length(record[v_sprites]);
    record[v_show_at_shop] = false;
  }
}

}  // namespace game::collectables
