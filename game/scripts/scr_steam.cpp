// scr_steam: the store's achievements. Every question goes to the store client (nothing is
// cached); with the store service off (global.steam false) nothing is asked or sent. The last
// achievement, "ACH_ALL_ACHIEVEMENTS", is granted here once every regular one is held.

#include "game/Game_Names.h"

// get_achievement(id): true when unlocked; -1 with the service off.
TSL_SCRIPT(get_achievement, id)->Value {
  if (!global[v_steam]) return -1;
  return f_steam_get_achievement(id);
}

TSL_SCRIPT(set_achievement, id) {
  if (!global[v_steam] || get_achievement(id)) return;
  f_steam_set_achievement(id);
  if (has_all_achievements()) f_steam_set_achievement("ACH_ALL_ACHIEVEMENTS"_s);
}

TSL_SCRIPT(reset_achievement, id) {
  if (global[v_steam] && get_achievement(id)) f_steam_clear_achievement(id);
}

// has_all_achievements(): whether every regular achievement is unlocked, asking no further than
// the first locked one; -1 with the service off.
TSL_SCRIPT(has_all_achievements)->Value {
  if (!global[v_steam]) return -1;
  const Value ids = global[v_all_achievements];
  for (int32_t i = 0; i < ids.Length(); ++i)
    if (!get_achievement(ids[i])) return false;
  return true;
}

// The asset's top level: the regular achievements, in the store's order.
TSL_GLOBAL_SCRIPT(scr_steam) {
  global[v_all_achievements] =
      tsl::NewArray({"ACH_DEPTH_01"_s, "ACH_DEPTH_02"_s, "ACH_DEPTH_03"_s, "ACH_DEPTH_04"_s,
                     "ACH_SHELLS_01"_s, "ACH_SHELLS_02"_s, "ACH_SHELLS_03"_s, "ACH_SHELLS_04"_s, "ACH_WAVE"_s,
                     "ACH_RAINBOW"_s, "ACH_REST"_s, "ACH_ALL_SKILLS"_s});
}
