// par_block: the parent of the solid blocks that actors stand on and walk against. A block
// carries the ground material its footsteps sound of: none for a plain block. Blocks are drawn
// as placed, except while the skill-tree screen covers the world (they still collide then).

#include "game/Game_Names.h"

TSL_EVENT(par_block, Create, 0) {
  self[v_material_type] = f_int64(-1);
}

TSL_EVENT(par_block, Draw, 0) {
  if (!global[v_skill_tree_disable_draw]) f_draw_self();
}
