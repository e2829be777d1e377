// The player's currency counters: one record per currency (a collectable counter), made by the
// Create event's collectables_add, stepped once per frame by collectables_step and drawn in the
// GUI pass by collectables_draw, in the heads-up display or in the skill-tree screen's corner.
//
// A counter never jumps to a new amount: `last_value` takes the amount at once and shows the
// difference beside the number for 60 frames, then `value` counts towards it while the difference
// fades; each character of the shown number that changes pops, and a tick plays (one for all
// counters in a frame, through the shared collectable_tick_delay_sound). The shown text of any
// amount is at most six characters, so the ten letter records always cover it.
//
// Threads: main thread only, like all game code.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/player/Player_Hud.h"

namespace game::player::counters {

constexpr int32_t kLetters = 10;
constexpr int32_t kLetterFlash = 12;
// The difference text: frames held, its pop and its widest stretch, and its colours.
constexpr int32_t kHoldFrames = 60;
constexpr double kPopWiden = 0.2, kPopFlatten = 0.15, kPopLimit = 0.5;
constexpr int32_t kGainColour = 2293504, kLossColour = 3221713;
// A character that changes pops to this scale.
constexpr double kLetterPop = 1.1;
// A hidden counter's frames of showing after a change of a shown one (read by nothing).
constexpr int32_t kShowAfterChange = 300;
// The tick: not restarted within this many seconds; counters wait this many frames between ticks.
constexpr double kTickRestart = 0.03;
constexpr int32_t kTickDelay = 2;
constexpr double kTickPitchLow = 0.9, kTickPitchHigh = 1.1, kTickPitchDrop = 0.15;
constexpr int32_t kTickPriority = 0;
constexpr int32_t kShellCurrency = 1, kShellsWithChest = 2, kFirstDiveResource = 3, kFlaskCurrency = 7;
constexpr int32_t kDiveResources = 4;
// Layout: the gap after the icon, row pitches (heads-up display, skill tree), a fading row's sink,
// the skill-tree slide-in and bar, the difference's offsets.
constexpr double kSep = 3, kRowPitch = 16, kRowPitchSkillTree = 6, kSink = 4;
constexpr double kSlideFrom = 20, kBarLeft = 5, kBarWidth = 60, kHighlightSlide = 10;
constexpr int32_t kSlideDelay = 30, kSlideStagger = 4;
constexpr double kSpringPull = 0.645, kSpringDamping = 0.25;
constexpr double kDiffGap = 6, kDiffColumn = 40, kDiffRise = 8;
constexpr double kShown = 0.01;

// The shown number's text: the abbreviation of the number rounded.
Value ShownText(const Value& p_value) {
  return f_string(abbreviate_number(f_round(p_value)));
}

// One counter's difference text and count for this frame (steps 3 and 4), towards p_amount.
void Count(const Value& c, const Value& p_amount) {
  if (p_amount != c[v_last_value]) {
    if (c[v_last_value] < c[v_value] || c[v_lerp_last_value] < 0.1) c[v_value] = c[v_last_value];
    c[v_last_value] = p_amount;
    c[v_delay_last_value] = kHoldFrames;
    if (c[v_show_at_all_times]) c[v_delay_in] = kShowAfterChange;
    const Value k = f_max(1 - (c[v_last_value_xscl] - 1) / kPopLimit, 0);
    c[v_last_value_xscl] *= 1 + kPopWiden * k;
    c[v_last_value_yscl] *= 1 - kPopFlatten * k;
  }
  const Value held = c[v_delay_last_value];
  c[v_delay_last_value] = held - 1;
  const Value l = c[v_lerp_last_value];
  if (held > 0) {
    c[v_lerp_last_value] = f_lerp(l, 1, 0.1 + 0.3 * l);
    return;
  }
  c[v_lerp_last_value] = f_lerp(l, 0, 0.1 + 0.3 * (1 - l));
  if (f_abs(c[v_value] - p_amount) <= 0.5) c[v_value] = p_amount;
  c[v_value] = f_lerp(c[v_value], p_amount, 0.01 + 0.05 * (1 - c[v_lerp_last_value]));
}

// The letters' pops (step 6): whether any character of the shown text changed.
bool PopLetters(const Value& c, const Value& p_old_text, const Value& p_new_text) {
  bool changed = false;
  for (Value j = c[v_value_letters_n]; j >= 1; --j) {
    const Value letter = c[v_value_letters][j - 1];
    letter[v_xscl] = f_lerp(letter[v_xscl], 1, 0.2);
    letter[v_yscl] = f_lerp(letter[v_yscl], 1, 0.2);
    if (letter[v_delay_white] > 0) letter[v_delay_white] -= 1;
    if (f_string_copy(p_new_text, j, 1) != f_string_copy(p_old_text, j, 1)) {
      letter[v_xscl] = kLetterPop;
      letter[v_yscl] = kLetterPop;
      changed = true;
    }
  }
  return changed;
}

// The tick of a changed counter (step 7), lower when the number went down.
void Tick(const Value& c, bool p_went_down) {
  const Value playing = c[v_collectable_tick_sound];
  if (f_audio_is_playing(playing) && f_audio_sound_get_track_position(playing) <= kTickRestart) return;
  if (global[v_collectable_tick_delay_sound] > 0) return;
  const Value pitch = f_random_range(kTickPitchLow, kTickPitchHigh) - (p_went_down ? kTickPitchDrop : 0);
  c[v_collectable_tick_sound] = play_sound(snd_collectable_tick, kTickPriority, pitch);
  global[v_collectable_tick_delay_sound] = kTickDelay;
}

// One row's characters (step 2.10), each popping about its own centre; returns the x after them.
Value DrawLetters(const Value& c, const Value& p_text, Value p_x, const Value& p_y, const Value& p_scale,
                  const Value& p_alpha) {
  for (int32_t j = 0; j < f_string_length(p_text).Int(); ++j) {
    const Value ch = f_string_copy(p_text, j + 1, 1);
    const Value cw = (real_string_width(ch) - 1) * p_scale;
    const Value letter = c[v_value_letters][j];
    const Value lx = p_x + f_ceil(cw * 0.5);
    draw_text_outline(lx, p_y, ch, letter[v_xscl] * p_scale, letter[v_yscl] * p_scale, undefined, undefined,
                      p_alpha);
    const Value flash = p_alpha * letter[v_delay_white] / letter[v_timer_white];
    if (flash > kShown)
      draw_text_outline(lx, p_y, ch, letter[v_xscl] * p_scale, letter[v_yscl] * p_scale, game::player::kWhite,
                        game::player::kWhite, flash, undefined, game::player::kWhite);
    p_x += cw;
  }
  return p_x;
}

// The skill-tree row's slide-in spring (step 2.5), rows starting 4 frames apart.
void SlideInRow(const Value& c, int32_t p_row) {
  const Value waited = c[v_delay_in_all];
  c[v_delay_in_all] = waited + 1;
  if (waited < kSlideDelay + kSlideStagger * p_row) return;
  c[v_lerp_in_all_spd] = f_lerp(c[v_lerp_in_all_spd], (1 - c[v_lerp_in_all]) * kSpringPull, kSpringDamping);
  c[v_lerp_in_all] += c[v_lerp_in_all_spd];
  if (f_abs(c[v_lerp_in_all] - 1) <= 0.01 && f_abs(c[v_lerp_in_all_spd]) <= 0.001) {
    c[v_lerp_in_all] = 1;
    c[v_lerp_in_all_spd] = 0;
  }
}

// Where one row is drawn and how strongly.
struct Row {
  Value x;
  Value y;
  Value alpha;
};

// The skill-tree row bar under a row (step 2.7); returns whether the pointer is on it.
bool DrawRowBar(const Value& c, Row& r_row, const Value& p_highlight_lerp) {
  const Value bw = f_sprite_get_width(s_skill_collectable_bar);
  const Value bh = f_sprite_get_height(s_skill_collectable_bar);
  const bool hovered =
      bool(mouse_gui(r_row.x - kBarLeft, r_row.y - bh / 2, r_row.x - kBarLeft + bw, r_row.y + bh / 2));
  if (c[v_type] == o_upgrade_area[v_skill_collectable_highlight])
    r_row.x += p_highlight_lerp * kHighlightSlide;
  f_draw_sprite_ext(s_skill_collectable_bar, 0, r_row.x - kBarLeft, r_row.y, kBarWidth / bw, 1, 0,
                    game::player::kWhite, f_min(r_row.alpha, 1));
  return hovered;
}

// The difference beside a row (steps 2.11 to 2.13): green with a plus for a gain, red for a loss.
void DrawDifference(const Value& c, const Value& p_after, const Value& p_text_x, const Value& p_y,
                    const Value& p_scale, const Value& p_alpha, bool p_in_skill_tree) {
  const Value d = f_round(c[v_last_value] - c[v_value]);
  if (c[v_lerp_last_value] <= kShown) return;
  const Value dt = abbreviate_number(d);
  const Value hw = f_round(real_string_width(dt) * p_scale * 0.5);
  const Value dx =
      p_in_skill_tree ? p_text_x + kDiffColumn * p_scale + hw : p_after + kDiffGap * p_scale + hw;
  const Value dy = p_y + kDiffRise * p_scale * (1 - c[v_lerp_last_value]);
  const bool loss = f_sign(d) == -1;
  const Value text = f_string(loss ? "{0}"_s : "+{0}"_s, dt);
  draw_text_outline(f_round(dx), f_floor(dy), text, c[v_last_value_xscl] * p_scale,
                    c[v_last_value_yscl] * p_scale, loss ? kLossColour : kGainColour, undefined,
                    p_alpha * c[v_lerp_last_value]);
}

// A counter record of currency p_type (its amounts left for its owner to set).
Value CollectableCounter(const Value& p_type, const Value& p_show_at_all_times, const Value& p_is_available) {
  const Value info = global[v_all_collectables_info][p_type];
  const Value sprite = info[v_ui_sprite];
  return tsl::NewStruct({{v_is_being_drawn, false},
                         {v_type, p_type},
                         {v_last_value_xscl, 1},
                         {v_last_value_yscl, 1},
                         {v_name, info[v_name]},
                         {v_sprite, sprite},
                         {v_spritew, f_sprite_get_width(sprite)},
                         {v_show_at_all_times, p_show_at_all_times},
                         {v_is_available, p_is_available},
                         {v_lerp_in, p_show_at_all_times},
                         {v_lerp_last_value, 0},
                         {v_lerp_in_all, 0},
                         {v_lerp_in_all_spd, 0},
                         {v_collectable_tick_sound, -1},
                         {v_get_ref_value, info[v_get_value]},
                         {v_delay_last_value, 0},
                         {v_delay_in, 0},
                         {v_delay_in_all, 0}});
}

// collectables_add(type, show_at_all_times, is_available): a new counter appended to the player's.
TSL_SCRIPT_IN(game::player::counters, anon_40_11_40_tsl_Object_par_player_Create_0, type, show_at_all_times,
              is_available) {
  Value counter = CollectableCounter(type, show_at_all_times, is_available);
  const Value letter =
      tsl::NewStruct({{v_xscl, 1}, {v_yscl, 1}, {v_delay_white, 0}, {v_timer_white, kLetterFlash}});
  Value letters = tsl::NewArray();
  for (int32_t i = 0; i < kLetters; ++i) f_array_push(letters, f_variable_clone(letter));
  counter[v_value_letters] = letters;
  counter[v_value_letters_n] = kLetters;
  f_array_push(self[v_collectables], counter);
  self[v_collectables_n] += 1;
  return counter;
}

// collectables_step(): every counter's count, pops, tick and visibility for this frame.
TSL_SCRIPT_IN(game::player::counters, anon_40_12_40_tsl_Object_par_player_Create_0) {
  for (Value i = 0; i < self[v_collectables_n]; ++i) {
    const Value c = self[v_collectables][i];
    const Value amount = c[v_get_ref_value]();
    const Value before = c[v_value];
    const Value old_text = ShownText(before);
    c[v_last_value_xscl] = f_lerp(c[v_last_value_xscl], 1, 0.2);
    c[v_last_value_yscl] = f_lerp(c[v_last_value_yscl], 1, 0.2);
    Count(c, amount);
    const bool changed = PopLetters(c, old_text, ShownText(c[v_value]));
    const bool silent = global[v_skill_tree_ui] && c[v_type] == kShellCurrency;
    if (c[v_is_being_drawn] && changed && !silent) Tick(c, bool(before > c[v_value]));
    const Value in = c[v_lerp_in];
    c[v_lerp_in] =
        c[v_show_at_all_times] ? f_lerp(in, 1, 0.2 + 0.1 * in) : f_lerp(in, 0, 0.1 + 0.3 * (1 - in));
    c[v_is_being_drawn] = false;
  }
}

// collectables_draw(x, y, scale, alpha, in_skill_tree = false): the counters as a column of rows
// from (x, y): icon, number and difference; in the skill tree only the currencies the shop shows,
// on bars that slide in and highlight under the pointer.
TSL_SCRIPT_IN(game::player::counters, anon_40_13_40_tsl_Object_par_player_Create_0, x, y, scale, alpha,
              in_skill_tree) {
  const bool skill_tree = in_skill_tree.IsUndefined() ? false : bool(in_skill_tree);
  const Value sep = kSep * scale;
  const Value highlight_lerp = skill_tree ? o_upgrade_area[v_skill_collectable_highlight_lerp] : Value(0);
  int32_t n = -1;
  Value hovered = -1;
  for (Value i = 0; i < self[v_collectables_n]; ++i) {
    const Value c = self[v_collectables][i];
    if (skill_tree && !global[v_all_collectables_info][Value(c[v_type])][v_show_at_shop]) continue;
    draw_set_align(kAlignCentre, kAlignCentre);
    Value li = c[v_lerp_in];
    const Value la = skill_tree ? Value(c[v_lerp_in_all]) : Value(1);
    if (skill_tree || li > kShown) {
      c[v_is_being_drawn] = true;
      ++n;
      if (skill_tree) {
        li = 1;
        SlideInRow(c, n);
      }
      Row row{x - kSlideFrom * scale * (1 - la),
              y + (kRowPitch + kRowPitchSkillTree * int32_t(skill_tree)) * scale * n, li * alpha * la};
      row.y += kSink * scale * (1 - li);
      if (skill_tree && DrawRowBar(c, row, highlight_lerp)) hovered = c[v_type];
      const Value text = ShownText(c[v_value]);
      const Value ix = f_floor(row.x + c[v_spritew] * scale * 0.5);
      f_draw_sprite_ext(c[v_sprite], 0, ix, row.y, scale, scale, 0, game::player::kWhite, row.alpha);
      const Value tx = ix + c[v_spritew] * scale * 0.5 + sep;
      const Value ty = row.y - scale;
      const Value after = DrawLetters(c, text, tx, ty, scale, row.alpha);
      DrawDifference(c, after, tx, ty, scale, row.alpha, skill_tree);
    }
    draw_set_align(kAlignReset, kAlignReset);
  }
  if (!skill_tree) return;
  tsl::With(o_upgrade_area, [&] {
    const Value lerp = self[v_skill_collectable_highlight_lerp];
    self[v_is_hovering_collectable] = hovered != -1;
    if (hovered != -1) {
      self[v_skill_collectable_highlight] = hovered;
      self[v_skill_collectable_highlight_lerp] = f_lerp(lerp, 1, 0.3);
    } else {
      self[v_skill_collectable_highlight_lerp] = f_lerp(lerp, 0, 0.3);
      if (self[v_skill_collectable_highlight_lerp] <= kShown) self[v_skill_collectable_highlight] = -1;
    }
  });
}

}  // namespace game::player::counters

namespace game::player {

void CreateCounters(tsl::Holder& self) {
  using namespace counters;
  const Value add = tsl::Method(tsl_Script_anon_40_11_40_tsl_Object_par_player_Create_0, self);
  self[v_collectables] = tsl::NewArray();
  self[v_collectables_n] = 0;
  if (global[v_is_plasma_tool_available] && global[v_game_mode] == 1)
    global[v_last_biome_visited] = global[v_ocean_biome];
  // Each dive resource's counter shows at all times in its own biome, and after a dive there.
  const auto biome_shown = [](int32_t p_biome) {
    return global[v_ocean_biome] == p_biome || global[v_last_biome_visited] == p_biome;
  };
  add(kShellCurrency, true, true);
  add(kShellsWithChest, false, true);
  for (int32_t biome = 0; biome < kDiveResources; ++biome)
    add(kFirstDiveResource + biome, biome_shown(biome), true);
  self[v_flask_collectable] =
      add(kFlaskCurrency, global[v_alchemy_station_available] && global[v_game_mode] == 0, true);
  for (Value i = 0; i < self[v_collectables_n]; ++i) {
    const Value c = self[v_collectables][i];
    c[v_value] = c[v_get_ref_value]();
    c[v_last_value] = c[v_get_ref_value]();
  }
  self[v_collectables_step] = tsl::Method(tsl_Script_anon_40_12_40_tsl_Object_par_player_Create_0, self);
  self[v_collectables_draw] = tsl::Method(tsl_Script_anon_40_13_40_tsl_Object_par_player_Create_0, self);
  self[v_lerp_collectables] = 0;
}

}  // namespace game::player
