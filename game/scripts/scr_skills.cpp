// scr_skills: the test of a skill node's prerequisites, and the reset of the skill tree's view
// state and prestige.

#include "game/Game_Names.h"

TSL_SCRIPT(set_skills) {
  global[v_prestige_level] = 0;
  global[v_total_skill_levels_upgraded] = 0;
  global[v_last_skill_selected_id] = 0;
  global[v_skill_ui_xoffset] = 0;
  global[v_skill_ui_yoffset] = 0;
  global[v_ui_zoom_factor_goal] = 1;
  global[v_is_plasma_tool_available] = false;
  global[v_hammock_available] = false;
}

// is_skill_unlocked(skill): every any-level prerequisite bought, then every max-level one at its
// last level. Runs with the skill as self; with no skill the test does not run and the result is
// undefined.
TSL_SCRIPT(is_skill_unlocked, skill) {
  Value unlocked;
  tsl::With(skill, [&] {
    const Value any_level = self[v_skills_needed_at_any_level];
    for (int32_t i = 0; i < f_array_length(any_level).Int(); ++i) {
      if (global[v_all_skills][any_level[i]][v_level] <= 0) {
        unlocked = false;
        return;
      }
    }
    const Value max_level = self[v_skills_needed_at_max_level];
    for (int32_t i = 0; i < f_array_length(max_level).Int(); ++i) {
      const Value needed = global[v_all_skills][max_level[i]];
      if (needed[v_level] < needed[v_level_max]) {
        unlocked = false;
        return;
      }
    }
    unlocked = true;
  });
  return unlocked;
}

// The asset's top level: no plasma explosion range yet, and the skill globals at their start.
TSL_GLOBAL_SCRIPT(scr_skills) {
  global[v_plasma_explosion_range] = -1;
  set_skills();
}
