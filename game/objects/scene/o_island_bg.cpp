// o_island_bg_01 to o_island_bg_05: the island's background layers, back to front, each following the
// camera's horizontal motion at its own share; the three front layers also drift left with the game's time,
// the nearer the faster.

#include "game/Game_Names.h"

TSL_EVENT(o_island_bg_01, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.95;
  self[v_parallax_yfactor] = 0.9;
  self[v_move_xfactor] = 0;
  self[v_repeat_horizontally] = true;
}

TSL_EVENT(o_island_bg_02, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.9;
}

TSL_EVENT(o_island_bg_03, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.85;
  self[v_move_xfactor] = -0.002;
}

TSL_EVENT(o_island_bg_04, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.75;
  self[v_move_xfactor] = -0.005;
}

TSL_EVENT(o_island_bg_05, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.5;
  self[v_move_xfactor] = -0.009;
}
