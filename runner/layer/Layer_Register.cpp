// The registration of the layer group: every layer, element, tilemap and tile built-in in the
// group's fixed order, which decides their indices in the built-in table.
#include <string_view>
#include <unordered_map>

#include "runner/layer/Layer.h"
#include "runner/layer/Layer_Builtin_Args.h"

namespace layer {

namespace {

// The order of registration. A name no module implements yet is left out.
constexpr const char* kRegistrationOrder[] = {
    // Layers.
    "layer_get_id", "layer_get_id_at_depth", "layer_get_depth", "layer_create", "layer_destroy",
    "layer_destroy_instances", "layer_add_instance", "layer_has_instance", "layer_set_visible", "layer_get_visible",
    "layer_exists", "layer_x", "layer_y", "layer_get_x", "layer_get_y", "layer_hspeed", "layer_vspeed",
    "layer_get_hspeed", "layer_get_vspeed", "layer_get_flexpanel_node", "layer_script_begin", "layer_script_end",
    "layer_shader", "layer_get_script_begin", "layer_get_script_end", "layer_get_shader", "layer_set_target_room",
    "layer_get_target_room", "layer_reset_target_room", "layer_get_all", "layer_get_all_elements", "layer_get_name",
    "layer_depth", "layer_get_element_layer", "layer_get_element_type", "layer_element_move",
    "layer_force_draw_depth", "layer_is_draw_depth_forced", "layer_get_forced_depth", "layer_get_type",
    // Background elements.
    "layer_background_get_id", "layer_background_exists", "layer_background_create", "layer_background_destroy",
    "layer_background_visible", "layer_background_htiled", "layer_background_vtiled", "layer_background_xscale",
    "layer_background_yscale", "layer_background_stretch", "layer_background_blend", "layer_background_alpha",
    "layer_background_index", "layer_background_speed", "layer_background_sprite", "layer_background_change",
    "layer_background_get_visible", "layer_background_get_sprite", "layer_background_get_htiled",
    "layer_background_get_vtiled", "layer_background_get_xscale", "layer_background_get_yscale",
    "layer_background_get_stretch", "layer_background_get_blend", "layer_background_get_alpha",
    "layer_background_get_index", "layer_background_get_speed",
    // Sprite elements.
    "layer_sprite_get_id", "layer_sprite_exists", "layer_sprite_create", "layer_sprite_destroy", "layer_sprite_change",
    "layer_sprite_index", "layer_sprite_speed", "layer_sprite_xscale", "layer_sprite_yscale", "layer_sprite_angle",
    "layer_sprite_blend", "layer_sprite_alpha", "layer_sprite_x", "layer_sprite_y", "layer_sprite_get_sprite",
    "layer_sprite_get_index", "layer_sprite_get_speed", "layer_sprite_get_xscale", "layer_sprite_get_yscale",
    "layer_sprite_get_angle", "layer_sprite_get_blend", "layer_sprite_get_alpha", "layer_sprite_get_x",
    "layer_sprite_get_y",
    // Instances by layer.
    "instance_activate_layer", "instance_deactivate_layer",
    // Tilemap elements.
    "layer_tilemap_get_id", "layer_tilemap_exists", "layer_tilemap_create", "layer_tilemap_destroy",
    // Tilemaps, tile sets, tile drawing and tile words.
    "tilemap_tileset", "tilemap_x", "tilemap_y", "tilemap_set", "tilemap_set_at_pixel", "tileset_get_texture",
    "tileset_get_uvs", "tileset_get_name", "tileset_get_info", "tilemap_get_tileset", "tilemap_get_tile_width",
    "tilemap_get_tile_height", "tilemap_get_width", "tilemap_get_height", "tilemap_set_width", "tilemap_set_height",
    "tilemap_get_x", "tilemap_get_y", "tilemap_get", "tilemap_get_at_pixel", "tilemap_get_cell_x_at_pixel",
    "tilemap_get_cell_y_at_pixel", "tilemap_clear", "draw_tilemap", "draw_tile", "tilemap_set_global_mask",
    "tilemap_get_global_mask", "tilemap_set_mask", "tilemap_get_mask", "tilemap_get_frame", "tile_set_empty",
    "tile_set_index", "tile_set_flip", "tile_set_mirror", "tile_set_rotate", "tile_get_empty", "tile_get_index",
    "tile_get_flip", "tile_get_mirror", "tile_get_rotate",
    // Tile elements.
    "layer_tile_exists", "layer_tile_create", "layer_tile_destroy", "layer_tile_change", "layer_tile_xscale",
    "layer_tile_yscale", "layer_tile_blend", "layer_tile_alpha", "layer_tile_x", "layer_tile_y", "layer_tile_region",
    "layer_tile_visible", "layer_tile_get_sprite", "layer_tile_get_xscale", "layer_tile_get_yscale",
    "layer_tile_get_blend", "layer_tile_get_alpha", "layer_tile_get_x", "layer_tile_get_y", "layer_tile_get_region",
    "layer_tile_get_visible",
    // Instance elements.
    "layer_instance_get_instance",
    // Sequence elements.
    "layer_sequence_create", "layer_sequence_destroy", "layer_sequence_exists", "layer_sequence_x",
    "layer_sequence_y", "layer_sequence_angle", "layer_sequence_xscale", "layer_sequence_yscale",
    "layer_sequence_headpos", "layer_sequence_headdir", "layer_sequence_pause", "layer_sequence_play",
    "layer_sequence_speedscale", "layer_sequence_get_x", "layer_sequence_get_y", "layer_sequence_get_angle",
    "layer_sequence_get_xscale", "layer_sequence_get_yscale", "layer_sequence_get_headpos",
    "layer_sequence_get_headdir", "layer_sequence_get_sequence", "layer_sequence_get_instance",
    "layer_sequence_is_paused", "layer_sequence_is_finished", "layer_sequence_get_speedscale",
    "layer_sequence_get_length", "sequence_instance_exists",
    // Text items.
    "layer_text_get_id", "layer_text_exists", "layer_text_create", "layer_text_destroy", "layer_text_x",
    "layer_text_y", "layer_text_angle", "layer_text_xscale", "layer_text_yscale", "layer_text_blend",
    "layer_text_alpha", "layer_text_font", "layer_text_xorigin", "layer_text_yorigin", "layer_text_text",
    "layer_text_halign", "layer_text_valign", "layer_text_charspacing", "layer_text_linespacing", "layer_text_framew",
    "layer_text_frameh", "layer_text_wrap", "layer_text_get_x", "layer_text_get_y", "layer_text_get_xscale",
    "layer_text_get_yscale", "layer_text_get_angle", "layer_text_get_blend", "layer_text_get_alpha",
    "layer_text_get_font", "layer_text_get_xorigin", "layer_text_get_yorigin", "layer_text_get_text",
    "layer_text_get_halign", "layer_text_get_valign", "layer_text_get_charspacing", "layer_text_get_linespacing",
    "layer_text_get_framew", "layer_text_get_frameh", "layer_text_get_wrap",
};
// A name added or dropped by accident would shift the place of those after it, so the build stops
// until the number is changed on purpose. Only the count is tested: two names swapped, or one
// misspelt, still compile, and a misspelt name finds no row and is passed over.
static_assert(std::size(kRegistrationOrder) == 226, "the layer group registers 226 names");

// The modules' tables; each name of them appears once in the order above.
using RowTable = std::span<const LayerBuiltinRow> (*)();
// The entries are functions, called when the registration runs. A new module's table has to be
// added here, since rows outside these tables are not looked at and their names would be skipped
// as unimplemented. The order of the entries does not affect the order of registration.
constexpr RowTable kRowTables[] = {
    LayerGeneralBuiltins,      LayerContentBuiltins,    BackgroundElementBuiltins,
    SpriteElementBuiltins,     TextItemElementBuiltins, TileElementBuiltins,
};

}  // namespace

// Works in two passes: the rows of all tables are first gathered by name, then the fixed list is
// walked and each name's row registered. This lets a module arrange its own table freely, or move
// a row to another table, without changing the order of registration.
void RegisterLayerBuiltins() {
  // The keys are string views so that names compare by their characters; with plain char pointers,
  // equal names in two files could count as different. Keys and values both point into the
  // modules' tables, which must therefore outlive this map; it is gone when the function returns.
  std::unordered_map<std::string_view, const LayerBuiltinRow*> rows;
  // The inner loop takes each row by reference because its address is stored: the address of a
  // loop copy would dangle after the step. emplace keeps the first row under a name, so if two
  // tables held the same one, the row of the earlier table in kRowTables would be used.
  for (RowTable table : kRowTables)
    for (const LayerBuiltinRow& row : table()) rows.emplace(row.name, &row);
  // The walk goes over the list and not over the map, whose iteration order is unspecified and
  // could give the built-ins other places from one library to the next.
  for (const char* name : kRegistrationOrder) {
    const auto found = rows.find(name);
    // A skipped name leaves no gap. If the second of three names has no row, the third is
    // registered second; once a module supplies that row, the third moves back to third place, and
    // so does everything after it by one. A row whose name is not in the list is passed over just
    // as quietly.
    if (found == rows.end()) continue;
    // The arguments are not in the order of the row's initialiser: a table writes name, count,
    // function, while this call takes name, function, count. The name passed is the row's own
    // pointer into its table, not the list's.
    script::RegisterBuiltinFunction(found->second->name, found->second->function, found->second->argument_count);
  }
}

}  // namespace layer
