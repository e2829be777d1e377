// o_island_water: the island's water, a parallax layer fixed in the room that the parallax parent
// places but does not draw. Water lying behind the player's layer takes the back-water sprite and
// draws itself through the water shader, animated by its own clock, at its own height and fully
// opaque; water in front of that layer draws nothing here (the ocean scene's passes read its
// place and scale, xx, yy, xscl and yscl).

#include "game/Game_Names.h"

namespace game::island_water {

constexpr int32_t kClockStep = 10;
constexpr int32_t kClockStart = 600;

TSL_EVENT_IN(game::island_water, o_island_water, Create, 0) {
  f_event_inherited();
  self[v_is_water_behind] = self[v_depth] > f_layer_get_depth(f_layer_get_id("inst_player"_s));
  if (self[v_is_water_behind]) self[v_sprite_index] = s_island_water_back;
  self[v_parallax_xfactor] = 0;
  self[v_repeat_vertically] = false;
  self[v_move_xfactor] = 0;
  self[v_do_draw_self] = false;
  self[v_time] = 0;
  self[v_visible] = true;
}

// Step: the shader clock, stopped while paused.
TSL_EVENT_IN(game::island_water, o_island_water, Step, 0) {
  if (global[v_pause] || global[v_skill_tree_ui]) return;
  self[v_time] += kClockStep;
}

// Draw: the parent's placement, the water's own height, and the back water through the shader.
TSL_EVENT_IN(game::island_water, o_island_water, Draw, 0) {
  f_event_inherited();
  self[v_yy] = self[v_y];
  if (!self[v_is_water_behind] || global[v_skill_tree_disable_draw]) return;
  const Value texture = f_sprite_get_texture(self[v_sprite_index], self[v_image_index]);
  const Value uvs = f_sprite_get_uvs(self[v_sprite_index], self[v_image_index]);
  f_shader_set(sh_island_water);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_island_water, "u_is_mask"_s), 1);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_island_water, "u_time"_s), self[v_time] + kClockStart);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_island_water, "u_texel"_s),
                         f_texture_get_texel_width(texture), f_texture_get_texel_height(texture));
  f_shader_set_uniform_f(f_shader_get_uniform(sh_island_water, "u_uv"_s), uvs[0], uvs[1], uvs[2], uvs[3]);
  f_shader_set_uniform_f(f_shader_get_uniform(sh_island_water, "u_cam_pos"_s), 0, 0);
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], self[v_xx], self[v_yy], self[v_xscl],
                    self[v_yscl], self[v_image_angle], self[v_image_blend], 1);
  f_shader_reset();
}

}  // namespace game::island_water
