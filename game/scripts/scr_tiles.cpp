// scr_tiles: the material under an actor's feet and the footstep sound that fits it. A solid
// block (par_block) carries its own material_type; otherwise the tile under the feet on the
// three collision tile layers decides, front layer first, through the autotile set it belongs
// to in the level tile set (blocks of 10 x 5 tiles, three to a band of 150, below a first row
// that holds no autotiles).

#include "game/Game_Names.h"

namespace game::tiles {

// The level tile set's tiles are this many pixels square.
constexpr int32_t kTileSize = 16;
// An autotile set's block: kBlockWidth x kBlockHeight tiles, kBlocksPerBand side by side.
constexpr int32_t kBlockWidth = 10;
constexpr int32_t kBlockHeight = 5;
constexpr int32_t kBlocksPerBand = 3;
// No material, and no autotile set.
constexpr int32_t kNone = -1;
// The four footstep sounds of each material, 0 to 3.
constexpr int32_t kMaterialCount = 4;
constexpr int32_t kStepSounds[kMaterialCount][4] = {
    {snd_step_m0_1, snd_step_m0_2, snd_step_m0_3, snd_step_m0_4},
    {snd_step_m1_1, snd_step_m1_2, snd_step_m1_3, snd_step_m1_4},
    {snd_step_m2_1, snd_step_m2_2, snd_step_m2_3, snd_step_m2_4},
    {snd_step_m3_1, snd_step_m3_2, snd_step_m3_3, snd_step_m3_4},
};

// The autotile set of the tile at a point of one layer; -1 when none is there.
Value AutotileAt(const Value& p_layer, const Value& p_x, const Value& p_y) {
  return get_autotile_id(f_tilemap_get_at_pixel(p_layer, p_x, p_y));
}

// The autotile set under the caller's feet on one layer: under its origin, else the smaller of
// its two feet's sets when both stand on one, else the one that does.
Value AutotileUnderFeet(tsl::Holder& p_self, const Value& p_layer) {
  const Value feet_y = p_self[v_y] + 1;
  const Value id = AutotileAt(p_layer, p_self[v_x], feet_y);
  if (id != kNone) return id;
  const Value left = AutotileAt(p_layer, p_self[v_bbox_left], feet_y);
  const Value right = AutotileAt(p_layer, p_self[v_bbox_right], feet_y);
  if (left != kNone && right != kNone) return f_min(left, right);
  return f_max(left, right);
}

// get_autotile_id(tile): the autotile set of tile data, -1 for an empty cell.
TSL_SCRIPT_IN(game::tiles, get_autotile_id, tile) {
  if (!(tile > 0)) return Value(kNone);
  const Value columns = f_sprite_get_width(s_tileset_level) / kTileSize;
  const Value i = tile - columns * 1;
  const Value block = f_floor(i / kBlockWidth) % kBlocksPerBand;
  const Value band = f_floor(i / (kBlockWidth * kBlockHeight * kBlocksPerBand));
  return band * kBlocksPerBand + block;
}

// autotile_get_material(id): 0 for set 0, 2 for sets 1 and 2, 1 for sets 3 to 5, else -1.
TSL_SCRIPT_IN(game::tiles, autotile_get_material, id) {
  if (id == 0) return 0;
  if (id == 1 || id == 2) return 2;
  if (id == 3 || id == 4 || id == 5) return 1;
  return kNone;
}

// get_step_sound(): one of the four footstep sounds of the ground's material, -1 for none.
TSL_SCRIPT_IN(game::tiles, get_step_sound)->Value {
  Value material = kNone;
  const Value block = f_instance_place(self[v_x], self[v_y] + 1, par_block);
  if (block != noone) {
    material = block[v_material_type];
  } else {
    Value id = kNone;
    for (const Value& layer : {Value(global[v_tile_main_front_layer]), Value(global[v_tile_main_layer]),
                               Value(global[v_tile_main_back_layer])}) {
      id = AutotileUnderFeet(self, layer);
      if (id != kNone) break;
    }
    material = autotile_get_material(id);
  }
  if (material == kNone) return -1;
  for (int32_t row = 0; row < kMaterialCount; ++row) {
    const int32_t* sounds = kStepSounds[row];
    if (material == row) return f_choose(sounds[0], sounds[1], sounds[2], sounds[3]);
  }
  return undefined;
}

}  // namespace game::tiles

// The asset's top level: its functions as global methods.
TSL_GLOBAL_SCRIPT(scr_tiles) {
  global[v_get_autotile_id] = tsl::Method(tsl_Script_get_autotile_id, nullptr);
  global[v_autotile_get_material] = tsl::Method(tsl_Script_autotile_get_material, nullptr);
  global[v_get_step_sound] = tsl::Method(tsl_Script_get_step_sound, nullptr);
}
