// o_upgrade_area's Step: the one per-step driver of the station and its skill-tree screen. Paused,
// nothing moves. Otherwise the purchase streak's pitch falls back when it runs out, the prestige
// header shows while the screen is open, every skill holder advances (cascade pops, the reveal
// that pops nodes in and schedules their reachable dependents, springs (left alone at rest,
// where easing would give them back unchanged), the level display, the max-level line highlight
// down the tree and the max-level cascade up it, the next price and whether it is affordable,
// the light sweep, the sparkles of rare nodes and the affordability stream), the interactable
// parent's step runs, and the screen eases open or closed; the close input closes it and is used
// up. Its coverage is published in skill_tree_disable_draw and skill_tree_ui_lerp.
//
// The station's life as a sprite in the room is in o_upgrade_area_room, the screen's rainbow and
// bubble particles in o_upgrade_area_bursts; this step runs them in their places.

#include <cstdint>

#include "game/Game_Names.h"
#include "game/objects/skills/Upgrade_Area.h"
#include "game/tsl/Tsl_Exact.h"

namespace game::upgrade_area_step {

constexpr int32_t kSoundPriority = 0;
constexpr int32_t kGamepad = 1;
constexpr int32_t kCutsceneHeaderHold = 30;
constexpr double kHeaderEase = 0.3;
constexpr int32_t kPopSoundCooldown = 2;
constexpr double kMaxPopInPitch = 1.25;
constexpr double kShownAt = 0.999;
constexpr int32_t kDependentDelayStep = 3;
constexpr double kPopSquash = 1.8, kPopAngle = -40;
constexpr int32_t kFlashSteps = 24;
constexpr double kLinePitch = 0.7, kLinePitchSpread = 0.05, kLineSquash = 1.4;
constexpr int32_t kLineHandOn = 4;
constexpr int32_t kCascadeMaxStart = 4;
constexpr double kCascadePitchPerDepth = 0.02;
constexpr double kMaxLevelSnap = 0.96, kMaxLevelPop = 1.05;
constexpr int32_t kLightFirstDelayRange = 60;
constexpr double kLightFrameStep = 1.0 / 3;
constexpr int32_t kStreamLinger = 60;
constexpr int32_t kSparkleCost = 16;

// The node's sound from its place on the screen, as loud as the screen is open.
void NodeSound(tsl::Holder& p_holder, const Value& p_station, const Value& p_pitch, const Value& p_spread) {
  f_audio_stop_sound(snd_skill_pop);
  const Value reach = f_max(global[v_ui_width], global[v_ui_height]);
  play_sound_at(global[v_cam_x] + p_holder[v_xx], global[v_cam_y] + p_holder[v_yy], snd_skill_pop,
                kSoundPriority, p_pitch, p_spread, undefined, p_station[v_lerp_ui], undefined, undefined,
                reach * 0.5, reach * 1.25);
}

void UpgradeAreaStepSpring(tsl::Holder& p_holder, double p_squash) {
  p_holder[v_spring_xscl] = p_squash;
  p_holder[v_spring_yscl] = 1 / p_holder[v_spring_xscl];
}

// Is the skill unlocked now (stored in it first)?
bool Unlocked(const Value& p_skill) {
  p_skill[v_is_unlocked] = is_skill_unlocked(p_skill);
  return bool(p_skill[v_is_unlocked]);
}

// What a holder's step reads of its skill once: the skill, its level and its last level (no
// part of the step changes them), and, from E on, whether the level is the last.
struct SkillState {
  Value skill;
  Value level;
  Value level_max;
  bool on_max = false;
};

// A. A pending cascade pop.
void CascadePop(tsl::Holder& h) {
  Value delay = h[v_delay_cascade];
  if (delay > 0) {
    delay -= 1;
    h[v_delay_cascade] = delay;
  } else if (delay >= 0) {
    UpgradeAreaStepSpring(h, kPopSquash);
    h[v_spring_angle] = kPopAngle;
    h[v_delay_white] = kFlashSteps;
    h[v_overlay_particle] = game::skills::NewOverlayParticle();
    h[v_delay_cascade] = -1;
  }
}

// B.3-4: the dependents that this pop makes visible (unlocked, every prerequisite unlocked and
// shown) pop in 3, 6, 9 ... steps apart in random order.
void ScheduleVisibleDependents(const Value& skill, const Value& p_holders) {
  Value ready = tsl::NewArray();
  for (Value i = 0; i < f_array_length(skill[v_skills_need_self]); i += 1) {
    const Value dependent = p_holders[skill[v_skills_need_self][i]];
    if (!Unlocked(dependent[v_skill])) continue;
    bool qualifies = true;
    const Value needed = dependent[v_skill][v_skills_needed];
    for (Value k = 0; k < f_array_length(needed) && qualifies; k += 1) {
      const Value prerequisite = p_holders[needed[k]];
      qualifies = Unlocked(prerequisite[v_skill]) && bool(prerequisite[v_do_draw_self]);
    }
    if (qualifies) f_array_push(ready, dependent);
  }
  Value delays = tsl::NewArray();
  for (Value k = 0; k < f_array_length(ready); k += 1) f_array_push(delays, kDependentDelayStep * (k + 1));
  f_array_shuffle(delays);
  for (Value k = 0; k < f_array_length(ready); k += 1) {
    ready[k][v_delay_in] = delays[0];
    f_array_delete(delays, 0, 1);
  }
}

// B. The reveal: a locked node waits; an unlocked one grows in and pops.
void Reveal(tsl::Holder& h, const Value& skill, const Value& p_station, const Value& p_lerp_in,
            const Value& p_holders, const Value& p_appear) {
  Value delay = h[v_delay_in];
  if (delay > 0) {
    delay -= Value(bool(skill[v_is_unlocked]) ? 1 : 0);
    h[v_delay_in] = delay;
    return;
  }
  const Value lerp_in = f_min(h[v_lerp_in] + p_lerp_in, 1);
  h[v_lerp_in] = lerp_in;
  if (lerp_in < kShownAt || h[v_do_draw_self]) return;
  if (global[v_skill_pop_in_delay_sound] <= 0) {
    NodeSound(h, p_station, f_min(h[v_pitch_popin] + p_station[v_pitch_popin], kMaxPopInPitch), 0);
    global[v_skill_pop_in_delay_sound] = kPopSoundCooldown;
  }
  h[v_lerp_in] = 1;
  f_method(h, p_appear)();
  ScheduleVisibleDependents(skill, p_holders);
}

// A spring read once: its speed eases toward its pull (from the spring's value) at p_rate, and
// the value moves by the new speed. The caller stores both.
struct Spring {
  Value value;
  Value speed;
};
template <typename Pull>
Spring MoveSpring(tsl::Holder& h, const tsl::Variable& p_value, const tsl::Variable& p_speed, Pull p_pull,
                  double p_rate) {
  Spring spring{h[p_value], Value()};
  spring.speed = f_lerp(h[p_speed], p_pull(spring.value), p_rate);
  spring.value += spring.speed;
  return spring;
}
void StoreSpring(tsl::Holder& h, const tsl::Variable& p_value, const tsl::Variable& p_speed,
                 const Spring& p_spring) {
  h[p_speed] = p_spring.speed;
  h[p_value] = p_spring.value;
}

// The pulse and the scales at their targets and every spring still at its own (speed +0): C's
// formulas give each such value back bit for bit, so the holder has nothing to ease. Most
// holders are so, most steps.
bool SpringsAtRest(tsl::Holder& h) {
  using tsl::ReadsExactly;
  return ReadsExactly(h, v_selected_effect, 0) && ReadsExactly(h, v_xscl, 1) && ReadsExactly(h, v_yscl, 1) &&
         ReadsExactly(h, v_spring_xscl, 1) && ReadsExactly(h, v_spring_xscl_spd, 0) &&
         ReadsExactly(h, v_spring_yscl, 1) && ReadsExactly(h, v_spring_yscl_spd, 0) &&
         ReadsExactly(h, v_spring_angle, 0) && ReadsExactly(h, v_spring_angle_spd, 0) &&
         ReadsExactly(h, v_spring_buy_angle, 0) && ReadsExactly(h, v_spring_buy_angle_spd, 0);
}

// D. The flash counts down.
void CountFlash(tsl::Holder& h) {
  Value white = h[v_delay_white];
  if (white > 0) {
    white -= 1;
    h[v_delay_white] = white;
  }
}

// C and D. The pulse, the scales, the springs and the flash. Past the rest test each variable is
// read once.
void EaseSprings(tsl::Holder& h) {
  if (SpringsAtRest(h)) {
    CountFlash(h);
    return;
  }
  h[v_selected_effect] = f_lerp(h[v_selected_effect], 0, 0.2);
  h[v_xscl] = f_lerp(h[v_xscl], 1, 0.2);
  h[v_yscl] = f_lerp(h[v_yscl], 1, 0.2);
  const auto toward_one = [](const Value& p_scale) { return (1 - p_scale) * 0.5; };
  StoreSpring(h, v_spring_xscl, v_spring_xscl_spd,
              MoveSpring(h, v_spring_xscl, v_spring_xscl_spd, toward_one, 0.3));
  StoreSpring(h, v_spring_yscl, v_spring_yscl_spd,
              MoveSpring(h, v_spring_yscl, v_spring_yscl_spd, toward_one, 0.3));
  Spring angle = MoveSpring(
      h, v_spring_angle, v_spring_angle_spd, [](const Value& p_angle) { return -p_angle * 0.8; }, 0.3);
  if (f_abs(angle.value) <= 0.3 && f_abs(angle.speed) <= 0.3) angle = Spring{Value(0), Value(0)};
  StoreSpring(h, v_spring_angle, v_spring_angle_spd, angle);
  StoreSpring(h, v_spring_buy_angle, v_spring_buy_angle_spd,
              MoveSpring(
                  h, v_spring_buy_angle, v_spring_buy_angle_spd,
                  [](const Value& p_angle) { return -p_angle * 0.9; }, 0.075));
  CountFlash(h);
}

// E. The shown level, and the max-level animation once its delay has run.
void EaseLevel(tsl::Holder& h, SkillState& r_skill) {
  r_skill.on_max = r_skill.level >= r_skill.level_max;
  h[v_is_on_max_level] = r_skill.on_max;
  if (r_skill.level > 0) {
    const Value first = h[v_lerp_first_level];
    const Value eased = f_lerp(first, 1, 0.01 + 0.2 * first);
    h[v_lerp_first_level] = eased;
    if (eased > 0.5) {
      const Value shown = h[v_lerp_level];
      h[v_lerp_level] = f_lerp(shown, r_skill.level, 0.2 + 0.2 * shown / r_skill.level_max);
    }
  }
  if (!r_skill.on_max) return;
  const Value delay = h[v_delay_lerp_max_level];
  h[v_delay_lerp_max_level] -= 1;
  if (delay > 0) return;
  const Value old = h[v_lerp_max_level];
  h[v_lerp_max_level] =
      f_lerp(h[v_lerp_max_level], 1, 0.01 + 0.2 * h[v_lerp_max_level] + 0.05 * h[v_lerp_first_level]);
  if (h[v_lerp_max_level] >= kMaxLevelSnap && h[v_lerp_max_level] != old) {
    h[v_lerp_max_level] = 1;
    UpgradeAreaStepSpring(h, kMaxLevelPop);
  }
}

// F. The max-level highlight of the lines, handed down the tree.
void HighlightLine(tsl::Holder& h, const SkillState& p_skill, const Value& p_station,
                   const Value& p_holders) {
  const Value& skill = p_skill.skill;
  if (!h[v_is_line_on_max] && p_skill.on_max && h[v_delay_line_max] <= 0) {
    bool all = true;
    for (Value p = 0; p < f_array_length(skill[v_skills_needed]) && all; p += 1)
      all = bool(p_holders[skill[v_skills_needed][p]][v_is_line_on_max]);
    h[v_is_line_on_max] = all;
    if (all && h[v_delay_line_max] != -1) {
      NodeSound(h, p_station, kLinePitch, kLinePitchSpread);
      h[v_spring_angle] = kPopAngle;
      UpgradeAreaStepSpring(h, kLineSquash);
      const Value hand_on = kLineHandOn + h[v_timer_line_max];
      for (Value d = 0; d < f_array_length(skill[v_skills_need_self]); d += 1)
        p_holders[skill[v_skills_need_self][d]][v_delay_line_max] = hand_on;
      h[v_timer_line_max] = 0;
    }
  }
  if (h[v_delay_line_max] > -1) {
    h[v_delay_line_max] -= 1;
  } else {
    h[v_timer_line_max] = 0;
  }
}

// G. The max-level cascade, climbing to the prerequisites.
void CascadeMax(tsl::Holder& h, const Value& skill, const Value& p_station, const Value& p_holders) {
  Value delay = h[v_delay_cascade_max];
  if (delay == -1) {
    delay = kCascadeMaxStart;
    h[v_delay_cascade_max] = delay;
  }
  if (delay <= 0) return;
  delay -= 1;
  h[v_delay_cascade_max] = delay;
  if (delay > 0) return;
  NodeSound(h, p_station, kLinePitch + skill[v_depth] * kCascadePitchPerDepth, kLinePitchSpread);
  h[v_spring_angle] = kPopAngle;
  UpgradeAreaStepSpring(h, kLineSquash);
  for (Value p = 0; p < f_array_length(skill[v_skills_needed]); p += 1) {
    const Value prerequisite = p_holders[skill[v_skills_needed][p]];
    if (Unlocked(prerequisite[v_skill])) prerequisite[v_delay_cascade_max] = -1;
  }
}

// H. The next level's price and whether the currency allows it.
// What the prices read in one step: the currency records, the cheat that makes every level free,
// and of each currency among the records its record, the record's name and its amount (asked of
// the record), with their errors, each read once a step: nothing a holder's step changes them (a
// node's pop marks its record shown in the shop, another member). Of a currency 0..15 beyond the
// records the record and its name are read each time, with their errors, and its amount once a
// step; of any other currency all three each time.
class StepPrices {
 public:
  StepPrices()
      : m_records(global[v_all_collectables_info]),
        m_all_free(global[v_debug_cheats][v_all_skills_free]),
        m_length(m_records.Length()) {}
  // The place kept for a currency's reads, or -1 (then each read is made again).
  [[nodiscard]] static int32_t Kept(const Value& p_currency) {
    const int32_t index = p_currency.Int();
    return index >= 0 && index < kKept ? index : -1;
  }
  [[nodiscard]] const Value& Record(int32_t p_kept, const Value& p_currency) {
    if (!AmongRecords(p_kept)) return m_unkept_record = m_records[p_currency];
    return Once(m_currencies[p_kept].record, [&] { return m_records[p_currency]; });
  }
  [[nodiscard]] const Value& Name(int32_t p_kept, const Value& p_record) {
    if (!AmongRecords(p_kept)) return m_unkept_name = p_record[v_name];
    return Once(m_currencies[p_kept].name, [&] { return Value(p_record[v_name]); });
  }
  [[nodiscard]] Value Amount(int32_t p_kept, const Value& p_record) {
    if (p_kept < 0) return p_record[v_get_value]();
    return Once(m_currencies[p_kept].amount, [&] { return p_record[v_get_value](); });
  }
  [[nodiscard]] bool AllFree() const { return m_all_free; }

 private:
  static constexpr int32_t kKept = 16;  // more than the currencies
  [[nodiscard]] bool AmongRecords(int32_t p_kept) const { return p_kept >= 0 && p_kept < m_length; }
  struct Read {
    Value value;
    bool read = false;
  };
  struct Currency {
    Read record, name, amount;
  };
  // p_read's value, read the first time only.
  template <typename Reader>
  static const Value& Once(Read& r_kept, Reader p_read) {
    if (!r_kept.read) {
      r_kept.value = p_read();
      r_kept.read = true;
    }
    return r_kept.value;
  }
  Value m_records;
  bool m_all_free;
  int32_t m_length;  // of the records
  Currency m_currencies[kKept];
  Value m_unkept_record, m_unkept_name;  // the last read for a currency without a place
};

// Returns whether it is affordable.
bool RenewPrice(tsl::Holder& h, const SkillState& p_skill, StepPrices& r_prices) {
  const Value currency = p_skill.skill[v_currency];
  const int32_t kept = r_prices.Kept(currency);
  const Value& record = r_prices.Record(kept, currency);
  Value price = 0;
  bool affordable = false;
  if (!p_skill.on_max) {
    price = r_prices.AllFree() ? Value(0) : p_skill.skill[v_prices][p_skill.level];
    affordable = currency == 0 || r_prices.Amount(kept, record) >= price;
  }
  h[v_has_enough_money] = affordable;
  h[v_current_price] = price;
  h[v_currency_name] = r_prices.Name(kept, record);
  return affordable;
}

// I. The light sweep over rare nodes, and once more after a node's last level.
void SweepLight(tsl::Holder& h, const SkillState& p_skill, const Value& p_type) {
  if (p_type >= 1 && !p_skill.on_max) h[v_delay_light_overlay_increment] = 1;
  Value delay = h[v_delay_light_overlay];
  if (delay == -1) {
    delay = f_irandom(kLightFirstDelayRange);
    h[v_delay_light_overlay] = delay;
  }
  if (delay > 0) {
    delay -= h[v_delay_light_overlay_increment];
    h[v_delay_light_overlay] = delay;
    h[v_do_draw_light_overlay] = false;
    return;
  }
  Value frame = h[v_light_overlay_frame];
  if (frame < f_sprite_get_number(h[v_light_overlay_sprite]) - 1) {
    h[v_do_draw_light_overlay] = true;
    frame += kLightFrameStep;
    h[v_light_overlay_frame] = frame;
    return;
  }
  if (p_type < 1 || p_skill.on_max) h[v_delay_light_overlay_increment] = 0;
  h[v_light_overlay_frame] = 0;
  h[v_do_draw_light_overlay] = false;
  h[v_delay_light_overlay] = f_choose(120, 150, 180, 210);
}

// J. The sparkles of a shown rare node below its maximum, one per 16 units of its sparkle delay.
void Sparkle(tsl::Holder& h, const SkillState& p_skill, const Value& p_type) {
  if (p_type < 1 || !h[v_do_draw_self] || p_skill.on_max) return;
  if (h[v_delay_sparkle_particle] < kSparkleCost) return;
  const Value sparkle = game::skills::NewColourSpark();
  sparkle[v_is_blue_color] = p_skill.on_max;
  f_array_push(h[v_buy_particles], sparkle);
  h[v_buy_particles_n] += 1;
  h[v_delay_sparkle_particle] -= kSparkleCost;
}

// K. The particle stream of an affordable node: on while affordable, then cleared and, a while
// later, destroyed. Its state variable holds "on", "clear" or "", told apart once a step.
void StepStream(tsl::Holder& h, bool p_affordable) {
  enum : int32_t { kOn, kClear };
  static const tsl::TextSwitch s_states{"on"_s, "clear"_s};
  int32_t state = s_states.Case(h[v_stream_particle_state]);
  if (p_affordable) {
    if (!(h[v_stream_particle] != -1 && f_part_system_exists(h[v_stream_particle]))) {
      state = kOn;
      h[v_stream_particle_state] = "on"_s;
      h[v_stream_particle] = f_part_system_create(ps_skill_stream);
      f_part_system_automatic_draw(h[v_stream_particle], false);
    }
  } else if (state == kOn) {
    f_part_emitter_clear(h[v_stream_particle], 0);
    state = kClear;
    h[v_stream_particle_state] = "clear"_s;
  }
  if (state == kOn) {
    h[v_stream_particle_delay] = kStreamLinger;
  } else if (state == kClear) {
    const Value delay = h[v_stream_particle_delay];
    h[v_stream_particle_delay] -= 1;
    if (delay <= 0) {
      f_part_system_destroy(h[v_stream_particle]);
      h[v_stream_particle] = -1;
      h[v_stream_particle_state] = ""_s;
    }
  }
}

void StepHolder(tsl::Holder& h, const Value& p_station, const Value& p_lerp_in, const Value& p_holders,
                const Value& p_appear, StepPrices& r_prices) {
  const Value of_holder = h[v_skill];
  SkillState skill{of_holder, of_holder[v_level], of_holder[v_level_max]};
  CascadePop(h);
  Reveal(h, skill.skill, p_station, p_lerp_in, p_holders, p_appear);
  EaseSprings(h);
  EaseLevel(h, skill);
  HighlightLine(h, skill, p_station, p_holders);
  CascadeMax(h, skill.skill, p_station, p_holders);
  const bool affordable = RenewPrice(h, skill, r_prices);
  const Value type = skill.skill[v_type];
  SweepLight(h, skill, type);
  Sparkle(h, skill, type);
  StepStream(h, affordable);
}

// Phase 9, open: the screen eases in; the close input closes it and is used up.
void StepOpen(tsl::Holder& self) {
  self[v_image_speed] = 0;
  tsl::With(par_player, [] { tsl::Context::Innermost()->Self()[v_collectables_step](); });
  self[v_skill_lerp_in] = f_lerp(self[v_skill_lerp_in], self[v_skill_lerp_in_end], 0.2);
  self[v_lerp_ui] = f_lerp(self[v_lerp_ui], 1, 0.1 + 0.25 * self[v_lerp_ui]);
  self[v_lerp_ui_surface] += f_lerp(0.035, 0.012, self[v_lerp_ui_surface] / 1.2);
  if (self[v_lerp_ui_surface] >= 0.99) {
    global[v_skill_tree_disable_draw] = true;
    self[v_lerp_ui_surface] = 1;
  }
  self[v_lerp_foreground_front] =
      f_lerp(self[v_lerp_foreground_front], 1, 0.3 * (1 - self[v_lerp_foreground_front]));
  if (self[v_lerp_foreground_front] >= 0.75)
    self[v_lerp_foreground_back] =
        f_lerp(self[v_lerp_foreground_back], 1, 0.3 * (1 - self[v_lerp_foreground_back]));
  if (global[v_in_cutscene]) return;
  const Value input = o_input;
  if (!(input[v_ui_back] || (input[v_interact] && input[v_state] != kGamepad))) return;
  self[v_close_ui]();
  input[v_jump] = false;
  input[v_jump_pressed] = false;
  input[v_pause] = false;
  input[v_interact] = false;
}

// Phase 9, closed: the room draws again at once and the screen eases out.
void StepClosed(tsl::Holder& self) {
  global[v_skill_tree_disable_draw] = false;
  self[v_lerp_ui_surface] = f_lerp(self[v_lerp_ui_surface], 0, 0.1);
  self[v_lerp_foreground_front] = f_lerp(self[v_lerp_foreground_front], 0, 0.2);
  self[v_lerp_foreground_back] = f_lerp(self[v_lerp_foreground_back], 0, 0.2);
  self[v_lerp_ui] = f_lerp(self[v_lerp_ui], 0, 0.1);
  if (self[v_lerp_ui] < 0.01) self[v_lerp_ui] = 0;
}

TSL_EVENT_IN(game::upgrade_area_step, o_upgrade_area, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  const Value streak_delay = self[v_delay_pitch_increase];
  self[v_delay_pitch_increase] -= 1;
  if (streak_delay <= 0) {
    self[v_pitch_increase] = 0;
    self[v_pitch_popin] = 0;
  }
  self[v_delay_cutscene_hold] += Value(bool(global[v_in_cutscene]) ? 1 : 0);
  const bool header_shown = global[v_skill_tree_ui] && (global[v_prestige_level] <= 1 ||
                                                        self[v_delay_cutscene_hold] <= kCutsceneHeaderHold);
  self[v_prestige_lerp] = f_lerp(self[v_prestige_lerp], header_shown ? 1 : 0, kHeaderEase);
  game::skills::StepInRoom(self);
  game::skills::StepRainbowSparks(self);
  const Value lerp_in = self[v_skill_lerp_in];
  const Value holders = self[v_skill_holders];
  const Value appear = self[v_skill_appear];
  const Value station = self;
  StepPrices prices;
  for (Value i = 0; i < self[v_skill_holders_n]; i += 1) {
    tsl::Holder holder{holders[i].Object()};
    StepHolder(holder, station, lerp_in, holders, appear, prices);
  }
  game::skills::StepBubbles(self);
  f_event_inherited();
  if (global[v_skill_tree_ui]) {
    StepOpen(self);
  } else {
    StepClosed(self);
  }
  global[v_skill_tree_ui_lerp] = self[v_lerp_ui_surface];
}

}  // namespace game::upgrade_area_step
