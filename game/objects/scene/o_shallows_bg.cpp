// o_shallows_bg_01 to o_shallows_bg_05: the shallows' background layers, back to front, each following the
// camera's horizontal motion at its own share; the backmost also follows most of its vertical motion and
// repeats across the view.

#include "game/Game_Names.h"

TSL_EVENT(o_shallows_bg_01, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.95;
  self[v_parallax_yfactor] = 0.9;
  self[v_repeat_horizontally] = true;
}

TSL_EVENT(o_shallows_bg_02, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.9;
}

TSL_EVENT(o_shallows_bg_03, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.85;
}

TSL_EVENT(o_shallows_bg_04, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.75;
}

TSL_EVENT(o_shallows_bg_05, Create, 0) {
  f_event_inherited();
  self[v_parallax_xfactor] = 0.5;
}
