// par_skill: the parent of every skill node. A node's own Create builds its skill struct (prices,
// currency, action and description) and then runs this Create, which completes the struct with
// what every node shares: its kind and priority, its object's name (the key its bought level is
// saved under), its icon and backdrop, and its number of levels (the length of its prices).
// The node instance itself then only serves the tree's set-up, which finds it at arrow ends by
// its mask.

#include "game/Game_Names.h"

TSL_EVENT(par_skill, Create, 0) {
  const Value kind = self[v_type];
  const Value priority = self[v_priority];
  const Value object = self[v_object_index];
  tsl::With(self[v_skill], [&] {
    tsl::Holder& skill = tsl::Context::Innermost()->Self();
    skill[v_type] = kind;
    skill[v_priority] = priority;
    skill[v_name] = f_object_get_name(object);
    skill[v_sprite] = f_object_get_sprite(object);
    skill[v_sprite_bg] = s_skill_base_shape;
    skill[v_level_max] = f_is_array(skill[v_prices]) ? f_array_length(skill[v_prices]) : Value(0);
  });
  self[v_mask_index] = s_skill_mask;
}
