// o_stair: a solid block of its own ground material, 3 (the platforms' and stairs' footsteps).

#include "game/Game_Names.h"

TSL_EVENT(o_stair, Create, 0) {
  f_event_inherited();
  self[v_material_type] = f_int64(3);
}
