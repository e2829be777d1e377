// o_store_sell_vfx: the store's money popup. It is the general sprite effect (o_vfx: its
// variables, hooks and rules) as an object of its own, so that iterating it reaches the store's
// popups and nothing else; the store replaces its step and begin_draw hooks to place, draw and end
// each popup.

#include "game/Game_Names.h"

TSL_EVENT(o_store_sell_vfx, Create, 0) {
  tsl_Object_o_vfx_Create_0(self.Get(), other.Get());
}

TSL_EVENT(o_store_sell_vfx, Step, 0) {
  tsl_Object_o_vfx_Step_0(self.Get(), other.Get());
}

// Animation End.
TSL_EVENT(o_store_sell_vfx, Other, 7) {
  tsl_Object_o_vfx_Other_7(self.Get(), other.Get());
}

TSL_EVENT(o_store_sell_vfx, Draw, 0) {
  tsl_Object_o_vfx_Draw_0(self.Get(), other.Get());
}

// Draw GUI Begin.
TSL_EVENT(o_store_sell_vfx, Draw, 74) {
  tsl_Object_o_vfx_Draw_74(self.Get(), other.Get());
}
