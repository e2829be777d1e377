// The skill-tree screen's buy action and debug refund, run for each drawn node (Upgrade_Area.h).

#include "game/Game_Names.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills {

namespace upgrade_area_buy {

constexpr int32_t kSoundPriority = 0;
constexpr double kRefusedPitchSpread = 0.05;
constexpr double kRefundAngle = -40;
constexpr double kRefusedAngle = 26;

void RequestSave() {
  Value{o_level_setup}[v_save_state] = "save"_s;
}

// p_amount added to the holder's currency; false, and nothing changed, for a free node, whose
// record names no currency global.
bool AddToCurrency(const Value& p_holder, const Value& p_amount) {
  if (p_holder[v_skill][v_currency] == 0) return false;
  f_variable_global_set(p_holder[v_currency_name],
                        f_variable_global_get(p_holder[v_currency_name]) + p_amount);
  return true;
}

void Refund(const Value& p_holder) {
  const Value skill = p_holder[v_skill];
  skill[v_level] -= 1;
  f_variable_struct_set(global[v_skills_saved], skill[v_name], skill[v_level]);
  AddToCurrency(p_holder, p_holder[v_current_price]);
  p_holder[v_spring_angle] = kRefundAngle;
  RequestSave();
}

// The price taken; shell coins gone below nothing are taken from the shell chest instead.
void Pay(const Value& p_holder) {
  if (!AddToCurrency(p_holder, 0 - p_holder[v_current_price])) return;
  if (global[v_shell_coins] < 0) {
    global[v_store_shell_coins] += global[v_shell_coins];
    global[v_shell_coins] = 0;
  }
}

}  // namespace upgrade_area_buy

void DebugRefund(const Value& p_holder) {
  using namespace upgrade_area_buy;
  const Value skill = p_holder[v_skill];
  if (global[v_debug_cheats][v_downgrade_skills] && skill[v_level] > 0 && p_holder[v_is_selected] &&
      global[v_skill_tree_ui] && f_mouse_check_button_pressed(mb_right))
    Refund(p_holder);
}

void BuyNextLevel(tsl::Holder& p_station, const Value& p_holder) {
  using namespace upgrade_area_buy;
  const Value skill = p_holder[v_skill];
  if (skill[v_level] >= skill[v_level_max]) return;
  const Value input = o_input;
  if (!p_holder[v_is_selected] || !input[v_enter_pressed] || !global[v_skill_tree_ui]) return;
  if (!p_holder[v_has_enough_money]) {
    f_audio_stop_sound(snd_skill_refused);
    play_sound(snd_skill_refused, kSoundPriority, 1, kRefusedPitchSpread);
    p_holder[v_spring_angle] = kRefusedAngle;
  } else {
    p_station[v_skill_upgrade](p_holder);
    Pay(p_holder);
  }
  input[v_enter_pressed] = false;
}

void BuyOrRefund(tsl::Holder& p_station, const Value& p_holder) {
  DebugRefund(p_holder);
  BuyNextLevel(p_station, p_holder);
}

}  // namespace game::skills
