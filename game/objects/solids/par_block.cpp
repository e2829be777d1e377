// par_block: the parent of the solid blocks that actors stand on and walk against. A block
// carries the ground material its footsteps sound of: none for a plain block.

#include "game/Game_Names.h"

TSL_EVENT(par_block, Create, 0) { self[v_material_type] = -1; }
