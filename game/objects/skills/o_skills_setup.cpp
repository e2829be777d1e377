// o_skills_setup: turns the skill tree's layout room into data. Its first Begin Step gathers the
// skill struct of every placed node (par_skill's children, in instance order) into the global
// all_skills, each struct's id being its index; reads the arrows (tail node needs-by head node)
// into prerequisite lists and their reverse, the dependents; numbers each node's depth from the
// root (the longest chain); stores each node's position relative to the root; and evaluates
// which nodes are unlocked. Every Begin Step publishes the room's size as the tree's area.
//
// Invariants after the set-up: ids run from 0 without gaps; every id A listed in B's
// skills_needed has B listed in A's skills_need_self (once per arrow); each _n member is its
// array's length; every level is 0 (the saved levels come with the game's load).

#include "game/Game_Names.h"

namespace game::skills_setup {

// The arrow's sprite reaches this far into the head node beyond the point that is tested.
constexpr double kArrowTipInset = 3;
// The snapping grid of adjust_skill_position: eight directions, whole multiples of 64 pixels.
constexpr double kSnapAngle = 45;
constexpr double kSnapDistance = 64;

// The node under the point, or noone.
Value NodeAt(const Value& p_x, const Value& p_y) {
  return f_instance_position(p_x, p_y, par_skill);
}

// Links every arrow of the object from its tail node to its head node: the head's skill needs the
// tail's, in the named list and in skills_needed.
void LinkArrows(const Value& p_arrow_object, const tsl::Variable& p_list, const tsl::Variable& p_count) {
  tsl::With(p_arrow_object, [&] {
    tsl::Holder& self = tsl::Context::Innermost()->Self();
    const Value length = self[v_sprite_width] - kArrowTipInset;
    const Value angle = self[v_image_angle];
    const Value from = NodeAt(self[v_x], self[v_y]);
    const Value to = NodeAt(self[v_x] + f_dcos(angle) * length, self[v_y] - f_dsin(angle) * length);
    if (from == noone || to == noone) return;
    const Value needed = f_variable_instance_get(from, "skill"_s)[v_id];
    const Value skill = f_variable_instance_get(to, "skill"_s);
    f_array_push(skill[p_list], needed);
    f_array_push(skill[v_skills_needed], needed);
    skill[p_count] += 1;
    skill[v_skills_needed_n] += 1;
  });
}

// Gives every struct its id, empty lists and level 0, and appends it to all_skills.
void GatherSkills() {
  tsl::With(par_skill, [] {
    tsl::Holder& node = tsl::Context::Innermost()->Self();
    tsl::With(node[v_skill], [] {
      tsl::Holder& skill = tsl::Context::Innermost()->Self();
      skill[v_id] = f_array_length(global[v_all_skills]);
      skill[v_skills_need_self] = tsl::NewArray();
      skill[v_skills_needed_at_any_level] = tsl::NewArray();
      skill[v_skills_needed_at_max_level] = tsl::NewArray();
      skill[v_skills_needed] = tsl::NewArray();
      skill[v_skills_need_self_info] = tsl::NewArray();
      skill[v_skills_need_self_n] = 0;
      skill[v_skills_needed_at_any_level_n] = 0;
      skill[v_skills_needed_at_max_level_n] = 0;
      skill[v_skills_needed_n] = 0;
      skill[v_level] = 0;
      f_array_push(global[v_all_skills], skill);
    });
    global[v_all_skill_levels] += node[v_skill][v_level_max];
  });
}

// Fills the dependents, the unlock states, and returns the root node (noone when none).
Value LinkDependents() {
  Value root = noone;
  tsl::With(par_skill, [&] {
    tsl::Holder& node = tsl::Context::Innermost()->Self();
    const Value skill = node[v_skill];
    for (Value i = 0; i < skill[v_skills_needed_n]; i += 1) {
      const Value needed = global[v_all_skills][skill[v_skills_needed][i]];
      f_array_push(needed[v_skills_need_self], skill[v_id]);
      needed[v_skills_need_self_n] += 1;
    }
    skill[v_is_unlocked] = is_skill_unlocked(skill);
    if (skill[v_skills_needed_n] <= 0) root = node[v_id];
  });
  return root;
}

// Breadth first from the root, layer by layer; a node met again in a deeper layer takes that
// depth, so each ends with its longest chain from the root. A layout whose arrows form a cycle
// stops after as many layers as there are nodes instead of walking for ever.
void NumberDepths(const Value& p_root) {
  Value layer = tsl::NewArray({f_variable_instance_get(p_root, "skill"_s)});
  Value depth = 0;
  while (f_array_length(layer) > 0 && depth <= f_array_length(global[v_all_skills])) {
    Value next = tsl::NewArray();
    for (Value i = 0; i < f_array_length(layer); i += 1) {
      const Value skill = layer[i];
      skill[v_depth] = depth;
      for (Value k = 0; k < f_array_length(skill[v_skills_need_self]); k += 1)
        f_array_push(next, global[v_all_skills][skill[v_skills_need_self][k]]);
    }
    layer = next;
    depth += 1;
  }
}

// Positions relative to the root, the direction and distance to each dependent, and the snapping
// flag cleared.
void PlaceSkills(const Value& p_root) {
  const Value root_x = f_variable_instance_get(p_root, "x"_s);
  const Value root_y = f_variable_instance_get(p_root, "y"_s);
  tsl::With(par_skill, [&] {
    tsl::Holder& node = tsl::Context::Innermost()->Self();
    node[v_skill][v_x] = node[v_x] - root_x;
    node[v_skill][v_y] = node[v_y] - root_y;
  });
  tsl::With(par_skill, [] {
    const Value skill = tsl::Context::Innermost()->Self()[v_skill];
    for (Value i = 0; i < skill[v_skills_need_self_n]; i += 1) {
      const Value dependent = global[v_all_skills][skill[v_skills_need_self][i]];
      f_array_push(skill[v_skills_need_self_info],
                   tsl::NewArray({f_point_direction(skill[v_x], skill[v_y], dependent[v_x], dependent[v_y]),
                                  f_point_distance(skill[v_x], skill[v_y], dependent[v_x], dependent[v_y])}));
    }
    skill[v_was_adjusted] = false;
  });
}

// adjust_skill_position(): snaps each dependent not yet placed to the nearest of eight directions
// and a whole multiple of 64 pixels from this skill, then walks on down the tree.
TSL_SCRIPT_IN(game::skills_setup, anon_40_1_40_tsl_Object_o_skills_setup_Step_1) {
  for (Value i = 0; i < f_array_length(self[v_skills_need_self]); i += 1) {
    const Value dependent = global[v_all_skills][self[v_skills_need_self][i]];
    if (dependent[v_was_adjusted]) continue;
    const Value info = self[v_skills_need_self_info][i];
    const Value direction = f_round(info[0] / kSnapAngle) * kSnapAngle;
    const Value distance = f_ceil(info[1] / kSnapDistance) * kSnapDistance;
    dependent[v_x] = self[v_x] + f_dcos(direction) * distance;
    dependent[v_y] = self[v_y] - f_dsin(direction) * distance;
    dependent[v_was_adjusted] = true;
  }
  const Value walk = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_skills_setup_Step_1, nullptr);
  for (Value i = 0; i < f_array_length(self[v_skills_need_self]); i += 1)
    f_method(global[v_all_skills][self[v_skills_need_self][i]], walk)();
}

TSL_EVENT_IN(game::skills_setup, o_skills_setup, Create, 0) {
  self[v_do_setup_skills] = true;
  global[v_all_skills] = tsl::NewArray();
  global[v_all_skill_levels] = 0;
}

TSL_EVENT_IN(game::skills_setup, o_skills_setup, Step, 1) {
  global[v_skill_tree_area_w] = global[v_room_width];
  global[v_skill_tree_area_h] = global[v_room_height];
  if (!self[v_do_setup_skills]) return;
  tsl::With(par_skill, [] {
    const Value skill = tsl::Context::Innermost()->Self()[v_skill];
    if (skill[v_currency] == 1) skill[v_currency] = f_int64(2);
  });
  GatherSkills();
  const bool any_is_max = bool(global[v_arrow_max_equals_arrow_any]);
  LinkArrows(any_is_max ? Value(par_skill_arrow) : Value(o_skill_arrow_any), v_skills_needed_at_any_level,
             v_skills_needed_at_any_level_n);
  if (!any_is_max)
    LinkArrows(o_skill_arrow_max, v_skills_needed_at_max_level, v_skills_needed_at_max_level_n);
  const Value root = LinkDependents();
  // A layout without a root leaves depths and positions unset rather than reading a missing node.
  if (root != noone) {
    NumberDepths(root);
    PlaceSkills(root);
  }
  self[v_adjust_skill_position] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_skills_setup_Step_1, self);
  self[v_do_setup_skills] = false;
}

}  // namespace game::skills_setup
