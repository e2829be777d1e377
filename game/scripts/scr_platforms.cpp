// scr_platforms: the start of the outside services on the PC platform (the store client and the
// presence service), once, from the controller's Create; a service that does not start stays
// off for the run. Also the settings that depend on the platform.

#include "game/Game_Names.h"

TSL_SCRIPT(platforms_scr_load) {
  global[v_steam] = global[v_steam] && global[v_is_platform_pc] ? Value(f_steam_initialised()) : Value(false);
  if (global[v_is_platform_pc]) {
    // The presence application's id, then the store application's id.
    global[v_discord] = f_np_initdiscord("100000000000000001"_s, true, "100001"_s);
    // The elapsed time is shown from now on, whether or not the service started.
    f_np_setpresence_timestamps(unix_timestamp(), 0, true);
  } else {
    global[v_discord] = false;
  }
  if (global[v_is_kpgames]) global[v_pixel_perfect] = true;
  if (global[v_is_platform_mobile]) {
    global[v_pixel_perfect] = true;
    global[v_aberration_amount] = 0.5;
    global[v_volume_music] = 0.9750000000000001;
    global[v_volume_sounds] = 0.75;
    global[v_language] = "pt"_s;
    global[v_language_index] = 1;
    load_language();
  }
}
