// scr_init: which platform and store the game runs on and which services it uses, fixed once at
// start as global flags; and get_version_text, the version and the interface language's code
// that the title and pause menus show.

#include "game/Game_Names.h"

TSL_SCRIPT(get_version_text) {
  // The first character of a text upper-cased, followed by its second.
  const auto capitalised = [](const Value& p_text) {
    return f_string_upper(f_string_copy(p_text, 1, 1)) + f_string_copy(p_text, 2, 1);
  };
  const Value text = "v1.0.1.200"_s;
  Value code = capitalised(global[v_language]);
  const Value record = global[v_languages][global[v_language_index]];
  const Value name = f_string_lower(record[v_name]);
  if (f_string_pos("chinese"_s, name) != 0) code += capitalised(f_string_copy(name, 8, 2));
  return text + f_string(" - {0}"_s, code);
}

// The asset's top level: the platform and service flags, each from the ones before it.
TSL_GLOBAL_SCRIPT(scr_init) {
  // The store the game is built for; the store flags are worked out from it.
  const Value build_target = "steam"_s;
  global[v_steam] = true;
  global[v_discord] = true;
  global[v_is_platform_pc] = 1;
  global[v_is_itchio] = f_string_pos("itch.io"_s, build_target) != 0;
  global[v_is_kpgames] = false;
  global[v_is_browser] = global[v_is_itchio];
  global[v_is_xbox] = 0;
  global[v_is_playstation] = 0;
  global[v_is_nintendo] = 0;
  global[v_is_steam_deck] = f_steam_utils_is_steam_running_on_steam_deck();
  global[v_is_platform_console] = global[v_is_xbox] || global[v_is_playstation] || global[v_is_nintendo];
  global[v_is_platform_mobile] = 0;
  global[v_is_playstation_controller] = global[v_is_playstation];
  global[v_kpgames_current_challenge] = global[v_is_kpgames] ? kpc_get_query_param("challenge"_s) : ""_s;
}
