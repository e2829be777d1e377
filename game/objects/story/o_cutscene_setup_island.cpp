// The island's transformation in the ending (Cutscene.h): twelve steps, each a method of the
// director called with its progress p from 0 to 1 (the first call of a step with
// island_function_first_step set). The inhabitants, trees and plants fade away, the front grass
// gives way to bare dirt, the houses are abandoned, trash fades in, the stations break, four
// pauses pass and the travel submarine fades out. Fading is image_alpha = 1 - p; a step's end is
// its call with p = 1.

#include "game/Game_Names.h"
#include "game/objects/story/Cutscene.h"

namespace game::cutscene::setup_island {

// The whole transformation's tile drawers hold tilemaps of these layers.
constexpr const char* kGrassLayer = "tl_props_front_grass";
constexpr const char* kDirtLayer = "tl_main_dirt";
constexpr const char* kTrashLayer = "inst_props_back";

bool IsOver(const Value& p) {
  return bool(p >= 1);
}

// The current instance fades; at the end it is gone.
void FadeAway(tsl::Holder& self, const Value& p) {
  self[v_image_alpha] = 1 - p;
  if (IsOver(p)) f_instance_destroy();
}

// A tile drawer: an effect instance at the layer's depth that neither ends with its animation nor
// when transparent, drawing the tilemap through its end_draw.
Value TileDrawer(const Value& p_layer, const Value& p_tilemap) {
  const Value drawer = f_instance_create_depth(0, 0, f_layer_get_depth(p_layer), o_vfx);
  drawer[v_animation_kills] = false;
  drawer[v_alpha_kills] = false;
  drawer[v_tilemap] = p_tilemap;
  tsl::With(drawer, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    self[v_end_draw] =
        tsl::Method(tsl_Script_anon_40_6024_40_anon_40_5195_40_tsl_Object_o_cutscene_setup_Step_0, self);
  });
  return drawer;
}

// The tile drawer's drawing: its tilemap at its opacity.
TSL_SCRIPT_IN(game::cutscene::setup_island,
              anon_40_6024_40_anon_40_5195_40_tsl_Object_o_cutscene_setup_Step_0) {
  f_shader_set(sh_tile_alpha);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_tile_alpha, "u_alpha"_s), self[v_image_alpha]);
  f_draw_tilemap(self[v_tilemap], self[v_x], self[v_y]);
  f_shader_reset();
}

// 1: the inhabitants fade away; at the end the houses close and the inhabitants leave.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_4596_40_tsl_Object_o_cutscene_setup_Step_0, p) {
  tsl::With(par_npc, [&] {
    self[v_image_alpha] = 1 - p;
    if (!IsOver(p)) return;
    tsl::With(par_npc_house, [&] { self[v_can_be_used] = false; });
    f_instance_destroy();
  });
}

// 2: the trees fade away, except those whose room keeps their state.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_4838_40_tsl_Object_o_cutscene_setup_Step_0, p) {
  tsl::With(par_tree, [&] {
    if (!self[v_preserve_state]) FadeAway(self, p);
  });
}

// 3: the plants fade away.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_5034_40_tsl_Object_o_cutscene_setup_Step_0, p) {
  tsl::With(par_plant, [&] { FadeAway(self, p); });
}

// 4: the front grass (hidden, drawn by its tile drawer) fades out over the dirt fading in; at the
// end the dirt layer itself shows and the drawers go.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_5195_40_tsl_Object_o_cutscene_setup_Step_0, p) {
  const Value grass = f_layer_get_id(Value(kGrassLayer));
  const Value dirt = f_layer_get_id(Value(kDirtLayer));
  if (self[v_island_function_first_step]) {
    f_layer_set_visible(grass, false);
    const Value grass_tiles = f_layer_tilemap_get_id(grass);
    const Value dirt_tiles = f_layer_tilemap_get_id(dirt);
    self[v_grass_instance] = TileDrawer(grass, grass_tiles);
    self[v_dirt_instance] = TileDrawer(dirt, dirt_tiles);
  }
  self[v_grass_instance][v_image_alpha] = 1 - p;
  self[v_dirt_instance][v_image_alpha] = p;
  if (!IsOver(p)) return;
  f_layer_set_visible(dirt, true);
  f_instance_destroy(self[v_grass_instance]);
  f_instance_destroy(self[v_dirt_instance]);
}

// 5: the houses are abandoned: their abandoned look shows through as the whole one fades.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_6669_40_tsl_Object_o_cutscene_setup_Step_0, p) {
  tsl::With(par_npc_house, [&] {
    self[v_draw_destroied_version] = true;
    self[v_image_alpha] = 1 - p;
    if (!IsOver(p)) return;
    self[v_sprite_index] = self[v_abandoned_sprite];
    self[v_image_alpha] = 1;
    self[v_draw_destroied_version] = false;
    self[v_can_be_used] = false;
  });
}

// 6: the trash the island had lost comes back, invisible, and fades in with what is left.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_6989_40_tsl_Object_o_cutscene_setup_Step_0, p) {
  if (self[v_island_function_first_step]) {
    const Value trash = global[v_trash_props];
    const Value depth = f_layer_get_depth(f_layer_get_id(Value(kTrashLayer)));
    for (Value i = 0; i < f_array_length(trash); ++i) {
      const Value record = trash[i];
      const Value made = f_instance_create_depth(record[v_x], record[v_y], depth, record[v_object_index]);
      made[v_image_alpha] = 0;
    }
  }
  tsl::With(par_trash, [&] { self[v_image_alpha] = p; });
}

// 7: the stations break (the submarine and the hammock aside): back at their places, broken,
// unusable; the chest closed on its last frame.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_7534_40_tsl_Object_o_cutscene_setup_Step_0, p) {
  tsl::With(par_interactable, [&] {
    if (self[v_object_index] == o_submarine_travel || self[v_object_index] == o_hammock) return;
    self[v_draw_destroied_version] = true;
    self[v_image_alpha] = 1 - p;
    if (!IsOver(p)) return;
    self[v_x] = self[v_xstart];
    self[v_y] = self[v_ystart];
    self[v_do_draw_npc] = false;
    self[v_state] = "destroy"_s;
    self[v_sprite_index] = self[v_destroied_sprite];
    self[v_image_alpha] = 1;
    self[v_draw_destroied_version] = false;
    self[v_can_be_used] = false;
    if (self[v_object_index] != o_store_chest) return;
    self[v_sprites] = self[v_base_sprites];
    self[v_sprite_index] = self[v_sprites][v_close];
    self[v_image_index] = self[v_image_number] - 1;
  });
}

// 8 to 11: pauses.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_8221_40_tsl_Object_o_cutscene_setup_Step_0) {}
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_8247_40_tsl_Object_o_cutscene_setup_Step_0) {}
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_8273_40_tsl_Object_o_cutscene_setup_Step_0) {}
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_8299_40_tsl_Object_o_cutscene_setup_Step_0) {}

// 12: the travel submarine fades away.
TSL_SCRIPT_IN(game::cutscene::setup_island, anon_40_8345_40_tsl_Object_o_cutscene_setup_Step_0, p) {
  tsl::With(o_submarine_travel, [&] { FadeAway(self, p); });
}

}  // namespace game::cutscene::setup_island

namespace game::cutscene {

Value IslandTransformSteps(tsl::Holder& self) {
  Value steps = tsl::NewArray();
  for (const script::CompiledFunction step : {tsl_Script_anon_40_4596_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_4838_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_5034_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_5195_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_6669_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_6989_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_7534_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_8221_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_8247_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_8273_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_8299_40_tsl_Object_o_cutscene_setup_Step_0,
                                              tsl_Script_anon_40_8345_40_tsl_Object_o_cutscene_setup_Step_0})
    f_array_push(steps, tsl::Method(step, self));
  return steps;
}

}  // namespace game::cutscene
