// The upgrade station's screen methods, installed by its Create and bound to the station:
// open_ui and close_ui (the screen opens with every node hidden but the root, which the step then
// pops in, each popped node scheduling its reachable dependents), skill_appear (one node's pop,
// run with a holder as self), skill_cascade (pops scheduled from a node back to the root),
// skill_select (the selected node, its tick, pop and the gamepad's view glide) and skill_upgrade
// (one level bought: saved level, dependents unlocked and scheduled, sounds, springs, the
// experience bar nudged, the purchase counted and a save requested; the caller checks and pays).

#include "game/Game_Names.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills::upgrade_area_methods {

// The reveal speeds up with the prestige level: the speed-up of the last threshold reached.
struct RevealSpeedUp {
  int32_t prestige;
  double speed_up;
};
constexpr RevealSpeedUp kRevealSpeedUps[] = {{3, 1}, {6, 2}, {9, 2.5}, {12, 3}};
constexpr int32_t kHiddenDelay = 99999;
constexpr double kPopInPitchPerDepth = 0.025;
constexpr int32_t kSoundPriority = 0;
constexpr int32_t kFlashSteps = 24;
constexpr double kPopSquash = 1.8;
constexpr double kPopAngle = -40;
constexpr int32_t kCascadeStep = 4;
// Selection.
constexpr int32_t kSelectionHold = 2;
constexpr double kSelectPitchSpread = 0.05;
constexpr int32_t kSelectSoundCooldown = 2;
constexpr double kSelectSquash = 1.4;
constexpr int32_t kSelectSparkles = 60;
constexpr double kSelectAngle = 30;
constexpr double kGlideSpeed = 0.1;
constexpr int32_t kKeyboardAndMouse = 0;
// Purchases.
constexpr double kStreakPitchStep = 0.004;
constexpr double kStreakPitchCap = 0.15;
constexpr double kPopInStreakStep = 0.02;
constexpr int32_t kStreakSteps = 60;
constexpr int32_t kLineMaxTimer = 16;
constexpr int32_t kDependentDelayStep = 3;
constexpr double kDependentPitchStep = 0.02;
constexpr int32_t kMaxLevelAnimationDelay = 20;
constexpr double kLevelPitchRange = 0.2;
constexpr double kBuyPitchSpread = 0.01;
constexpr double kMaxSecondPitchCap = 1.5;
constexpr double kBuySquash = 1.6;
constexpr double kMaxBuyAngle = 120;
constexpr int32_t kMaxBuyFlash = 36;
constexpr double kBuyAngle = 50;
constexpr double kMaxColourFactor = 2;
constexpr int32_t kLightOverlayDelay = 30;
constexpr double kXpNumberSquash = 1.2;
constexpr int32_t kXpDelay = 20;
constexpr double kMaxShakeOffset = 16, kMaxShakeDecrease = 0.8;
constexpr double kShakeOffset = 6, kShakeDecrease = 0.6;

// 3, 6, 9, ... for n nodes, in random order.
Value ShuffledDelays(const Value& p_count) {
  Value delays = tsl::NewArray();
  for (Value i = 0; i < p_count; i += 1) f_array_push(delays, kDependentDelayStep * (i + 1));
  f_array_shuffle(delays);
  return delays;
}

// Re-evaluates the bought skill's dependents; each newly unlocked one pops in after its own
// delay, at a pitch rising with it.
void ScheduleUnlockedDependents(const Value& p_skill, const Value& p_holders) {
  const Value delays = ShuffledDelays(p_skill[v_skills_need_self_n]);
  for (Value i = 0; i < p_skill[v_skills_need_self_n]; i += 1) {
    const Value k = p_skill[v_skills_need_self][i];
    const Value dependent = global[v_all_skills][k];
    const Value holder = p_holders[k];
    const bool was_unlocked = bool(dependent[v_is_unlocked]);
    dependent[v_is_unlocked] = is_skill_unlocked(dependent);
    if (was_unlocked || !dependent[v_is_unlocked]) continue;
    const Value delay = delays[0];
    holder[v_delay_in] = delay;
    holder[v_pitch_popin] = 1 + (delay / kDependentDelayStep) * kDependentPitchStep;
    f_array_delete(delays, 0, 1);
  }
}

}  // namespace game::skills::upgrade_area_methods

namespace game::skills {

Value NewOverlayParticle() {
  const Value system = create_part_system(0, 0, 0, ps_skill_pop);
  f_part_system_automatic_draw(system, false);
  return system;
}

}  // namespace game::skills

namespace game::skills::upgrade_area_methods {

// open_ui(): the screen opens; every node hidden and re-evaluated, the root grown at once.
TSL_SCRIPT_IN(game::skills::upgrade_area_methods, anon_40_7_40_tsl_Object_o_upgrade_area_Create_0) {
  self[v_can_ui_offset_vel] = false;
  play_sound(snd_skill_tree_open, kSoundPriority);
  global[v_skill_tree_ui] = true;
  self[v_delay_cutscene_hold] = 0;
  self[v_can_select_skills] = true;
  self[v_lerp_guide_arrow_goal] = 0;
  self[v_progress_state] = "idle"_s;
  double speed_up = 0;
  for (const RevealSpeedUp& step : kRevealSpeedUps)
    if (global[v_prestige_level] >= step.prestige) speed_up = step.speed_up;
  self[v_skill_lerp_in_start] = 1 / (8 - 2 * speed_up);
  self[v_skill_lerp_in_end] = 1 / (4 - speed_up);
  self[v_skill_lerp_in] = self[v_skill_lerp_in_start];
  for (Value i = 0; i < self[v_bubble_particles_n]; i += 1) {
    const Value bubble = self[v_bubble_particles][i];
    if (!f_instance_exists(bubble)) continue;
    f_instance_destroy(bubble);
    f_array_delete(self[v_bubble_particles], i, 1);
    i -= 1;
    self[v_bubble_particles_n] -= 1;
  }
  tsl::With(par_player, [] {
    tsl::Holder& player = tsl::Context::Innermost()->Self();
    for (Value i = 0; i < player[v_collectables_n]; i += 1) {
      const Value counter = player[v_collectables][i];
      counter[v_delay_in_all] = 0;
      counter[v_lerp_in_all] = 0;
      counter[v_lerp_in_all_spd] = 0;
    }
  });
  for (Value i = 0; i < self[v_skill_holders_n]; i += 1) {
    const Value holder = self[v_skill_holders][i];
    const Value skill = holder[v_skill];
    holder[v_lerp_in] = 0;
    holder[v_delay_in] = kHiddenDelay;
    holder[v_pitch_popin] = 1 + skill[v_depth] * kPopInPitchPerDepth;
    holder[v_do_draw_self] = false;
    skill[v_is_unlocked] = is_skill_unlocked(skill);
    if (skill[v_is_unlocked]) global[v_all_collectables_info][skill[v_currency]][v_show_at_shop] = true;
    if (skill[v_level] > 0) holder[v_lerp_first_level] = 1;
    if (skill[v_level] >= skill[v_level_max]) holder[v_lerp_max_level] = 1;
    if (skill[v_skills_needed_n] <= 0) {
      holder[v_delay_in] = 0;
      holder[v_lerp_in] = 1;
    }
  }
}

// close_ui(): the screen closes; the holders stay as they are.
TSL_SCRIPT_IN(game::skills::upgrade_area_methods, anon_40_8_40_tsl_Object_o_upgrade_area_Create_0) {
  play_sound(snd_skill_tree_close, kSoundPriority);
  self[v_can_select_skills] = false;
  global[v_skill_tree_ui] = false;
}

// skill_appear(): the holder (self) pops in: shown, its currency shown in the shop, sprung and
// flashed, with its pop effect.
TSL_SCRIPT_IN(game::skills::upgrade_area_methods, anon_40_9_40_tsl_Object_o_upgrade_area_Create_0) {
  const Value currency = self[v_skill][v_currency];
  if (currency != 0) global[v_all_collectables_info][currency][v_show_at_shop] = true;
  self[v_do_draw_self] = true;
  self[v_delay_in] = 0;
  self[v_spring_xscl] = kPopSquash;
  self[v_spring_yscl] = 1 / self[v_spring_xscl];
  self[v_spring_angle] = kPopAngle;
  self[v_delay_white] = kFlashSteps;
  self[v_overlay_particle] = game::skills::NewOverlayParticle();
}

// skill_cascade(holder, step = 4, delay = step): schedules pops along the prerequisites, depth
// first, each level further back one step later; a node already pending is neither re-timed nor
// walked through.
TSL_SCRIPT_IN(game::skills::upgrade_area_methods, anon_40_10_40_tsl_Object_o_upgrade_area_Create_0, holder,
              step, delay) {
  if (step.IsUndefined()) step = kCascadeStep;
  if (delay.IsUndefined()) delay = step;
  const Value holders = Value{o_upgrade_area}[v_skill_holders];
  const Value needed = holder[v_skill][v_skills_needed];
  for (Value i = 0; i < f_array_length(needed); i += 1) {
    const Value prerequisite = holders[needed[i]];
    if (prerequisite[v_delay_cascade] != -1) continue;
    prerequisite[v_delay_cascade] = delay;
    self[v_skill_cascade](prerequisite, step, delay + step);
  }
}

// skill_select(holder or -1): the selected node, or none.
TSL_SCRIPT_IN(game::skills::upgrade_area_methods, anon_40_11_40_tsl_Object_o_upgrade_area_Create_0, holder) {
  self[v_skill_desc_delay_white] = 0;
  self[v_delay_skill_selected] = kSelectionHold;
  if (self[v_skill_selected] != -1) self[v_skill_selected][v_is_selected] = false;
  self[v_skill_selected] = holder;
  if (holder == -1) return;
  global[v_last_skill_selected_id] = holder[v_skill][v_id];
  self[v_last_skill_selected] = holder;
  if (global[v_skill_hover_delay_sound] <= 0) {
    f_audio_stop_sound(snd_skill_select);
    play_sound(snd_skill_select, kSoundPriority, undefined, kSelectPitchSpread);
    global[v_skill_hover_delay_sound] = kSelectSoundCooldown;
  }
  holder[v_is_selected] = true;
  holder[v_xscl] = kSelectSquash;
  holder[v_yscl] = 1 / holder[v_xscl];
  holder[v_delay_sparkle_particle] = kSelectSparkles;
  holder[v_spring_angle] = kSelectAngle;
  holder[v_selected_effect] = 1;
  if (Value{o_input}[v_state] == kKeyboardAndMouse) return;
  if (global[v_is_steam_deck] && f_mouse_check_button_pressed(mb_left)) return;
  self[v_ui_xoffset_increment] = holder[v_x] * (1 / self[v_ui_zoom_factor]) - self[v_ui_xoffset];
  self[v_ui_yoffset_increment] = holder[v_y] * (1 / self[v_ui_zoom_factor]) - self[v_ui_yoffset];
  self[v_ui_xoffset_increment_vel] = kGlideSpeed;
}

// skill_upgrade(holder): one level of the holder's skill bought.
TSL_SCRIPT_IN(game::skills::upgrade_area_methods, anon_40_12_40_tsl_Object_o_upgrade_area_Create_0, holder) {
  const Value holders = self[v_skill_holders];
  const Value streak = self[v_pitch_increase];
  self[v_pitch_popin] += kPopInStreakStep;
  self[v_pitch_increase] += kStreakPitchStep;
  self[v_delay_pitch_increase] = kStreakSteps;
  holder[v_delay_line_max] = 0;
  holder[v_timer_line_max] = kLineMaxTimer;
  const Value skill = holder[v_skill];
  skill[v_level] += 1;
  f_variable_struct_set(global[v_skills_saved], skill[v_name], skill[v_level]);
  ScheduleUnlockedDependents(skill, holders);
  holder[v_is_on_max_level] = skill[v_level] >= skill[v_level_max];
  holder[v_delay_lerp_max_level] = kMaxLevelAnimationDelay;
  if (holder[v_is_on_max_level]) holder[v_delay_cascade_max] = -1;
  Value ratio = 1;
  if (skill[v_level_max] > 1) ratio = (skill[v_level] - 1) / f_max(skill[v_level_max] - 1, 1);
  const Value pitch = 1 + kLevelPitchRange * ratio + f_min(streak, kStreakPitchCap);
  f_audio_stop_sound(snd_skill_buy);
  const bool on_max = bool(holder[v_is_on_max_level]);
  holder[v_spring_xscl] = kBuySquash;
  holder[v_spring_yscl] = 1 / holder[v_spring_xscl];
  if (on_max) {
    play_sound(snd_skill_buy_max, kSoundPriority, pitch, kBuyPitchSpread);
    holder[v_spring_buy_angle] = kMaxBuyAngle;
    holder[v_delay_white] = kMaxBuyFlash;
    holder[v_overlay_particle] = game::skills::NewOverlayParticle();
    holder[v_delay_light_overlay] = kLightOverlayDelay;
    holder[v_delay_light_overlay_increment] = 1;
    play_sound(snd_skill_buy, kSoundPriority, f_min(1 + self[v_pitch_popin], kMaxSecondPitchCap),
               kBuyPitchSpread);
    game::skills::MaxLevelSparkles(holder);
  } else {
    play_sound(snd_skill_buy, kSoundPriority, pitch, kBuyPitchSpread);
    holder[v_spring_angle] = kBuyAngle;
    holder[v_delay_white] = kFlashSteps;
  }
  game::skills::NodeBurst(holder, on_max ? kMaxColourFactor : 0);
  game::skills::DescriptionBurst(self, on_max);
  if (self[v_progress_state] == "idle"_s && !self[v_is_prestige_on_max]) {
    self[v_xp_progress_number_xscl] = kXpNumberSquash;
    self[v_xp_progress_number_yscl] = 1 / self[v_xp_progress_number_xscl];
  }
  self[v_xp_progress_vel] = self[v_xp_progress_vel_start];
  self[v_delay_xp_progress] = kXpDelay;
  global[v_total_skill_levels_upgraded] += 1;
  if (on_max) {
    screen_shake(kMaxShakeOffset, kMaxShakeDecrease);
  } else {
    screen_shake(kShakeOffset, kShakeDecrease);
  }
  Value{o_level_setup}[v_save_state] = "save"_s;
}

}  // namespace game::skills::upgrade_area_methods
