// par_prop: the parent of the plain decorative props, drawn as placed except while the skill-tree
// screen covers the world.

#include "game/Game_Names.h"

TSL_EVENT(par_prop, Draw, 0) {
  if (!global[v_skill_tree_disable_draw]) f_draw_self();
}
