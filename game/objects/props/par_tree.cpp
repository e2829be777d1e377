// par_tree: the parent of the trees. A tree's growth state is handed out by a dive's level set-up
// unless the tree keeps its own (a room may say so in the tree's pre-create code).

#include "game/Game_Names.h"

TSL_EVENT(par_tree, PreCreate, 0) { self[v_preserve_state] = false; }
