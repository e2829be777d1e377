// o_island_water: the island's water, a parallax layer whose place and scale the ocean scene's
// passes read (xx, yy, xscl, yscl). Water lying behind the player's layer is left out of the
// scene's water pass.

#include "game/Game_Names.h"

TSL_EVENT(o_island_water, Create, 0) {
  f_event_inherited();
  self[v_is_water_behind] = self[v_depth] > f_layer_get_depth("inst_player"_s);
}
