// scr_skills: the test of a skill node's prerequisites, and the reset of the skill tree's view
// state and prestige.

#include "game/Game_Names.h"

using script::RValue;
using script::VVObjectBase;

namespace {

using tsl::Value;
using tsl::global;

// The level of the skill at position p_position of global.all_skills.
Value LevelOf(const Value& p_position) { return tsl::GetAt(Value(global[v_all_skills]).At(p_position.Int()), v_level); }

}  // namespace

// function set_skills()
RValue& tsl_Script_set_skills(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                              RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_set_skills, 0);
  global[v_prestige_level] = 0;
  global[v_total_skill_levels_upgraded] = 0;
  global[v_last_skill_selected_id] = 0;
  global[v_skill_ui_xoffset] = 0;
  global[v_skill_ui_yoffset] = 0;
  global[v_ui_zoom_factor_goal] = 1;
  global[v_is_plasma_tool_available] = false;
  global[v_hammock_available] = false;
  return tsl::Return(r_result, Value());
}

// function is_skill_unlocked(skill): every any-level prerequisite bought, then every max-level
// one at its last level. Runs with the skill as self; with no skill the test does not run and
// the result is undefined.
RValue& tsl_Script_is_skill_unlocked(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                     RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_is_skill_unlocked, 1);
  Value unlocked;
  tsl::With(arguments[0], [&] {
    const Value any_level = self[v_skills_needed_at_any_level];
    for (int32_t i = 0; i < f_array_length(any_level).Int(); ++i) {
      if (LevelOf(any_level.At(i)) <= 0) {
        unlocked = false;
        return;
      }
    }
    TSL_LINE(2);
    const Value max_level = self[v_skills_needed_at_max_level];
    for (int32_t i = 0; i < f_array_length(max_level).Int(); ++i) {
      const Value needed = Value(global[v_all_skills]).At(max_level.At(i).Int());
      if (tsl::GetAt(needed, v_level) < tsl::GetAt(needed, v_level_max)) {
        unlocked = false;
        return;
      }
    }
    unlocked = true;
  });
  return tsl::Return(r_result, unlocked);
}

// The asset's top level: no plasma explosion range yet, and the skill globals at their start.
RValue& tsl_GlobalScript_scr_skills(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result, int p_argc,
                                    RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_GlobalScript_scr_skills, 0);
  global[v_plasma_explosion_range] = -1;
  tsl::Call(tsl_Script_set_skills);
  return tsl::Return(r_result, Value());
}
