// scr_discord: the presence line shown on the player's profile. The record global.discord_rp_info
// names the title, detail and picture keys; discord_rp_update_info changes it and marks it to be
// sent, and the controller's Begin Step sends it once in the next frame (o_control). The texts
// come from the presence's own table (global.discord_string_map), in English.

#include "game/Game_Names.h"

// discord_rp_update_info(title, large_image = "", details = "", small_image = "ds_small_icon"):
// an empty key leaves its field as it was.
TSL_SCRIPT(discord_rp_update_info, title, large_image, details, small_image) {
  if (large_image.IsUndefined()) large_image = ""_s;
  if (details.IsUndefined()) details = ""_s;
  if (small_image.IsUndefined()) small_image = "ds_small_icon"_s;
  if (!global[v_discord]) return;
  const Value info = global[v_discord_rp_info];
  info[v_title_text] = title;
  if (large_image != ""_s) info[v_large_image] = large_image;
  if (details != ""_s) info[v_details_text] = details;
  if (small_image != ""_s) info[v_small_image] = small_image;
  global[v_discord_rp_update] = true;
}

// The asset's top level: the mode, the send flag, the empty record and the table of texts.
TSL_GLOBAL_SCRIPT(scr_discord) {
  global[v_discord_own_string_mode] = true;
  global[v_discord_rp_update] = false;
  global[v_discord_rp_info] = tsl::NewStruct(
      {{v_title_text, ""_s}, {v_details_text, ""_s}, {v_small_image, ""_s}, {v_large_image, ""_s}});
  const Value texts = f_ds_map_create();
  global[v_discord_string_map] = texts;
  f_ds_map_add(texts, "prestige_text"_s, "Prestige"_s);
  f_ds_map_add(texts, "ds_main_menu"_s, "Snoozing out in the main menu"_s);
  f_ds_map_add(texts, "ds_island"_s, "Spending time in the beach"_s);
  f_ds_map_add(texts, "ds_shallows"_s, "Adventuring by the shallows"_s);
  f_ds_map_add(texts, "ds_glacial"_s, "Reaching glacial depths"_s);
  f_ds_map_add(texts, "ds_swamp"_s, "Swimming through swamp waters"_s);
  f_ds_map_add(texts, "ds_magma"_s, "Descending to a magma abyss"_s);
}
