// scr_transition: whether the game is in a playing room (global.in_game) and whether a room
// transition runs (global.transitioning). Rooms 0, 1 and 2 (the logos, the title and the
// credits) are outside play; every other room, and noone, is a playing room.

#include "game/Game_Names.h"

// try_in_game(room = the current room): sets global.in_game for the room and returns it.
TSL_SCRIPT(try_in_game, room) {
  if (room.IsUndefined()) room = global[v_room];
  global[v_in_game] = room != rm_logo && room != rm_title && room != rm_credits;
  return global[v_in_game];
}

// The asset's top level: no transition runs. TODO(#37): room_transition and the two method
// globals once the transition objects are in the game.
TSL_GLOBAL_SCRIPT(scr_transition) { global[v_transitioning] = false; }
