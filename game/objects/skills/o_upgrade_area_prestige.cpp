// The upgrade station's prestige rules, installed by its Create and bound to the station: the
// prestige level is the number of thresholds of prestige_xp that the skill levels bought have
// reached (get_prestige_level works it out afresh; prestige_upgrade raises it by one when the
// screen finds the next threshold reached). Reaching the last threshold grants the all-skills
// achievement. Prestige never takes levels away.

#include "game/Game_Names.h"

namespace {

constexpr int32_t kSoundPriority = 0;
constexpr int32_t kFirstLevelCutsceneHold = 30;

void GrantWhenAllReached(tsl::Holder& p_self) {
  if (global[v_prestige_level] >= p_self[v_prestige_xp_n]) set_achievement("ACH_ALL_SKILLS"_s);
}

}  // namespace

// prestige_upgrade(): one prestige level more; the first one starts the submarine's cutscene.
TSL_SCRIPT(anon_40_13_40_tsl_Object_o_upgrade_area_Create_0) {
  global[v_discord_rp_update] = true;
  play_sound(snd_skill_level_up, kSoundPriority);
  self[v_prestige_lerp] = 1;
  self[v_progress_state] = "level"_s;
  self[v_delay_progress_state] = -1;
  global[v_prestige_level] += 1;
  if (global[v_prestige_level] <= 1 && !global[v_debug_cheats][v_ignore_tutorial]) {
    f_instance_create_depth(0, 0, 0, o_cutscene_setup, tsl::NewStruct({{v_state, "submarine"_s}}));
    self[v_delay_skill_selected] = kFirstLevelCutsceneHold;
  }
  GrantWhenAllReached(self);
}

// get_prestige_level(): the thresholds reached by the skill levels bought.
TSL_SCRIPT(anon_40_14_40_tsl_Object_o_upgrade_area_Create_0) {
  global[v_prestige_level] = 0;
  while (global[v_prestige_level] < self[v_prestige_xp_n] &&
         global[v_total_skill_levels_upgraded] >= self[v_prestige_xp][global[v_prestige_level]])
    global[v_prestige_level] += 1;
  GrantWhenAllReached(self);
}
