// par_tree: the parent of the trees. A tree's growth state is handed out by a dive's level set-up
// unless the tree keeps its own (a room may say so in the tree's pre-create code). A tree draws
// itself through self_draw while do_draw_self holds; whatever takes over its drawing (the hammock
// hung on it) clears do_draw_self and calls self_draw itself.

#include "game/Game_Names.h"
#include "game/objects/hub/Interactable.h"

TSL_EVENT(par_tree, PreCreate, 0) { self[v_preserve_state] = false; }

// self_draw(alpha = image_alpha, white = 0): the tree at its place at that opacity, then that
// much of its white silhouette over it.
TSL_SCRIPT(anon_40_1_40_tsl_Object_par_tree_Create_0, alpha, white) {
  if (alpha.IsUndefined()) alpha = self[v_image_alpha];
  if (white.IsUndefined()) white = 0;
  const game::hub::SpriteDraw tree{.sprite = self[v_sprite_index],
                                   .frame = self[v_image_index],
                                   .x = self[v_x],
                                   .y = self[v_y],
                                   .xscale = self[v_image_xscale],
                                   .yscale = self[v_image_yscale],
                                   .angle = self[v_image_angle],
                                   .colour = self[v_image_blend],
                                   .alpha = alpha};
  game::hub::Draw(tree);
  if (white > 0) game::hub::DrawWhite(tree, white);
}

TSL_EVENT(par_tree, Create, 0) {
  self[v_do_draw_self] = true;
  self[v_self_draw] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_tree_Create_0, self);
}

TSL_EVENT(par_tree, Draw, 0) {
  if (self[v_do_draw_self]) self[v_self_draw]();
}
