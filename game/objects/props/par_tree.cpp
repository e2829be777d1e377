// par_tree: the parent of the island's trees. A tree shows its growth state: an empty seedling
// spot ("grounded"), a planted seedling ("planted") or the grown tree ("bloomed"), which the
// island's level set-up hands out unless the tree keeps its own (a room may say so in the tree's
// pre-create code). A grown tree's sprite holds, after frame image_index, the trunk (drawn
// plainly) and the crown (drawn through the tree's sway shader, whitened on demand), the trunk
// below or above the crown. The drawing is the method self_draw, so that another object (the
// hammock) may draw the tree itself after setting its do_draw_self to false.

#include "game/Game_Names.h"

namespace game::tree {

// The shader clock's range of phases (400 pi), its step per unpaused step and its slowing.
constexpr double kPhaseRange = 1256.6370614359173;
constexpr int32_t kClockStep = 10;
constexpr double kClockSlowing = 1.2;
constexpr int32_t kTrunkFrame = 1, kCrownFrame = 2;

// A child's Create: the parent's, then its planted seedling, and where its trunk lies and its
// crown's shader when they differ from the parent's.
void Tree(tsl::Holder& self, int32_t p_planted, bool p_log_below = false, int32_t p_shader = -1) {
  f_event_inherited();
  self[v_seedling_planted_sprite] = p_planted;
  if (p_log_below) self[v_log_below] = true;
  if (p_shader != -1) self[v_tree_shader] = p_shader;
}

void DrawTrunk(tsl::Holder& self, const Value& p_alpha) {
  f_draw_sprite_ext(self[v_sprite_index], self[v_image_index] + kTrunkFrame, self[v_x], self[v_y],
                    self[v_image_xscale], self[v_image_yscale], self[v_image_angle], self[v_image_blend],
                    p_alpha);
}

// The crown through the tree's shader: whitened by p_white (less with reduced flashing), its sway
// clock, and its frame's texel size and rectangle on its page.
void DrawCrown(tsl::Holder& self, const Value& p_alpha, const Value& p_white) {
  const Value sprite = self[v_sprite_index];
  const Value frame = self[v_image_index] + kCrownFrame;
  const Value texture = f_sprite_get_texture(sprite, frame);
  const Value uvs = f_sprite_get_uvs(sprite, frame);
  const Value shader = self[v_tree_shader];
  f_shader_set(shader);
  f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_white_alpha"_s),
                         p_white * global[v_flashing_effects_amount]);
  f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_time"_s),
                         self[v_time] / kClockSlowing + self[v_time_offset]);
  f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_texel"_s), f_texture_get_texel_width(texture),
                         f_texture_get_texel_height(texture));
  f_shader_set_uniform_f(f_shader_get_uniform(shader, "u_uvs"_s), uvs[0], uvs[1], uvs[2], uvs[3]);
  f_draw_sprite_ext(sprite, frame, self[v_x], self[v_y], self[v_image_xscale], self[v_image_yscale],
                    self[v_image_angle], self[v_image_blend], p_alpha);
  f_shader_reset();
}

// self_draw(alpha = image_alpha, white = 0): a seedling plainly; a grown tree's trunk and crown.
TSL_SCRIPT_IN(game::tree, anon_40_1_40_tsl_Object_par_tree_Create_0, alpha, white) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  if (white.IsUndefined()) white = 0;
  if (global[v_skill_tree_disable_draw]) return;
  if (self[v_image_number] <= 1) {
    DrawTrunk(self, alpha);
    return;
  }
  if (self[v_log_below]) DrawTrunk(self, alpha);
  DrawCrown(self, alpha, white);
  if (!self[v_log_below]) DrawTrunk(self, alpha);
}

TSL_EVENT_IN(game::tree, par_tree, PreCreate, 0) {
  f_event_inherited();
  self[v_preserve_state] = false;
}

TSL_EVENT_IN(game::tree, par_tree, Create, 0) {
  f_event_inherited();
  self[v_tree_sprite] = self[v_sprite_index];
  self[v_state] = "bloomed"_s;
  self[v_seedling_empty_sprite] = s_seedling_empty;
  self[v_do_draw_self] = true;
  self[v_time] = 0;
  self[v_time_offset] = f_random(kPhaseRange);
  self[v_imagespeed] = 0;
  self[v_log_below] = false;
  self[v_tree_shader] = sh_tree_sway;
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_tree_Create_0, self);
}

// Step: frozen while paused; else the sprite of the growth state and the shader clock.
TSL_EVENT_IN(game::tree, par_tree, Step, 0) {
  if (global[v_pause] || global[v_skill_tree_ui]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  const Value state = self[v_state];
  if (state == "grounded"_s)
    self[v_sprite_index] = self[v_seedling_empty_sprite];
  else if (state == "planted"_s)
    self[v_sprite_index] = self[v_seedling_planted_sprite];
  else if (state == "bloomed"_s)
    self[v_sprite_index] = self[v_tree_sprite];
  self[v_time] += kClockStep;
}

TSL_EVENT_IN(game::tree, par_tree, Draw, 0) {
  if (self[v_do_draw_self]) self[v_self_draw]();
}

TSL_EVENT_IN(game::tree, o_island_tree_01, Create, 0) {
  Tree(self, s_seedling_planted_01, true, sh_menu_bg);
}
TSL_EVENT_IN(game::tree, o_island_tree_02, Create, 0) {
  Tree(self, s_seedling_planted_01, true, sh_menu_bg);
}
TSL_EVENT_IN(game::tree, o_island_tree_03, Create, 0) {
  Tree(self, s_seedling_planted_02);
}
TSL_EVENT_IN(game::tree, o_island_tree_04, Create, 0) {
  Tree(self, s_seedling_planted_02);
}
TSL_EVENT_IN(game::tree, o_island_tree_05, Create, 0) {
  Tree(self, s_seedling_planted_02);
}
TSL_EVENT_IN(game::tree, o_island_tree_06, Create, 0) {
  Tree(self, s_seedling_planted_02);
}
TSL_EVENT_IN(game::tree, o_island_tree_07, Create, 0) {
  Tree(self, s_seedling_planted_03);
}
TSL_EVENT_IN(game::tree, o_island_tree_08, Create, 0) {
  Tree(self, s_seedling_planted_04);
}

}  // namespace game::tree
