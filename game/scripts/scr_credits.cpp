// scr_credits: the credit lists, built once at game start. `credits` rolls on the credits screen
// (seven sections, the special thanks in groups divided by empty lines); `credits_end_game` is
// shown a section at a time by the final cutscene: copies of the role sections, the special
// thanks split into one section per group, and the very "credit_you" section that ends `credits`.
// A section is {title: the heading's text key, members: the names, drawn as they are}.

#include "game/Game_Names.h"

namespace game::credits_scripts {

// A credit section.
Value CreditsSection(const char* p_title, std::initializer_list<Value> p_members) {
  return tsl::NewStruct({{v_title, Value(p_title)}, {v_members, tsl::NewArray(p_members)}});
}

TSL_GLOBAL_SCRIPT_IN(game::credits_scripts, scr_credits) {
  global[v_credits] = tsl::NewArray({CreditsSection("credit_gamedesigner", {"Marina Coral"_s}),
                                     CreditsSection("credit_artist", {"Theo Reef"_s}),
                                     CreditsSection("credit_sounddesigner", {"Ondine Marsh"_s}),
                                     CreditsSection("credit_musiccomposer", {"Caspian Wells"_s}),
                                     CreditsSection("credit_balancing", {"Nerea Tide"_s, "Kai Shoal"_s})});
  global[v_credits_end_game] = f_variable_clone(global[v_credits]);
  const Value special = CreditsSection(
      "credit_specialthanks",
      {"Pearl Driftwood"_s, "Finn Harbour"_s, ""_s, "Isla Brine"_s, ""_s, "Moss Lagoon"_s, "Delta Kelp"_s,
       "Rory Current"_s, ""_s, "Sandy Cove"_s, "Wade Pier"_s, "Coral Bay"_s, "Morgan Deep"_s, ""_s});
  const Value you = CreditsSection("credit_you", {});
  f_array_push(global[v_credits], special);
  // The special thanks in groups: each group's names up to its empty line become a section.
  const Value working = f_variable_clone(special[v_members]);
  while (true) {
    const Value names = tsl::NewArray();
    const int32_t count = f_array_length(working).Int();
    for (int32_t i = 0; i < count; ++i) {
      if (working[i] == ""_s) {
        f_array_delete(working, 0, i + 1);
        break;
      }
      f_array_push(names, working[i]);
    }
    if (count <= 1) break;
    f_array_push(global[v_credits_end_game],
                 tsl::NewStruct({{v_title, special[v_title]}, {v_members, names}}));
  }
  f_array_push(global[v_credits], you);
  f_array_push(global[v_credits_end_game], you);
}

}  // namespace game::credits_scripts
