// scr_transition: every room change behind a transition effect (room_transition), whether the
// game is in a playing room (global.in_game) and whether a room transition runs
// (global.transitioning). Rooms 0, 1 and 2 (the logos, the title and the credits) are outside
// play; every other room, and noone, is a playing room.

#include "game/Game_Names.h"

namespace game::transition_scripts {

// The depth every transition effect draws at: in front of the interface and the menus.
constexpr int32_t kDepth = -15200;

// The default change callback: nothing.
TSL_SCRIPT_IN(game::transition_scripts, anon_40_1_40_tsl_Script_room_transition) {}

// room_transition(destination, transition object, when_change = nothing, do_play_sound_in = true,
// do_play_sound_out = true): creates the effect that covers the screen, changes to destination
// (noone restarts the room) at full cover and uncovers it again; returns the effect's id.
TSL_SCRIPT_IN(game::transition_scripts, room_transition, destination, transition_object, when_change,
              do_play_sound_in, do_play_sound_out) {
  if (when_change.IsUndefined())
    when_change = tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_room_transition, self);
  if (do_play_sound_in.IsUndefined()) do_play_sound_in = true;
  if (do_play_sound_out.IsUndefined()) do_play_sound_out = true;
  const Value settings = tsl::NewStruct({{v_destination, destination},
                                         {v_do_play_sound_in, do_play_sound_in},
                                         {v_do_play_sound_out, do_play_sound_out}});
  const Value effect = f_instance_create_depth(0, 0, kDepth, transition_object, settings);
  effect[v_when_change] = when_change;
  return effect;
}

// try_in_game(room = the current room): sets global.in_game for the room and returns it.
TSL_SCRIPT_IN(game::transition_scripts, try_in_game, room) {
  if (room.IsUndefined()) room = global[v_room];
  global[v_in_game] = room != rm_logo && room != rm_title && room != rm_credits;
  return global[v_in_game];
}

}  // namespace game::transition_scripts

// The asset's top level: no transition runs; both functions are reachable as global methods.
TSL_GLOBAL_SCRIPT(scr_transition) {
  global[v_transitioning] = false;
  global[v_room_transition] = tsl::Method(tsl_Script_room_transition, nullptr);
  global[v_try_in_game] = tsl::Method(tsl_Script_try_in_game, nullptr);
}
