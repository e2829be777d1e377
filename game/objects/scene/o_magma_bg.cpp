// o_magma_bg_01 to o_magma_bg_04: the magma vents' background layers, back to front, each following the
// camera's horizontal motion at its own share.

#include "game/Game_Names.h"

TSL_EVENT(o_magma_bg_01, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.9;
}

TSL_EVENT(o_magma_bg_02, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.85;
}

TSL_EVENT(o_magma_bg_03, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.75;
}

TSL_EVENT(o_magma_bg_04, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.5;
}
