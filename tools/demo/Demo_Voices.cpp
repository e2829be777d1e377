// The sound effects' voices.
#include "tools/demo/Demo_Voices.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace demo {

namespace {

constexpr double kFullScale = 32767.0;
constexpr double kAttackSeconds = 0.004;   // every note starts this fast, without a click
constexpr double kReleaseSeconds = 0.006;  // and ends as fast
constexpr double kFadeSeconds = 0.02;      // a held voice's fade in and out
constexpr double kPitchSpread = 0.03;      // the numbered sounds' pitch steps apart
constexpr int32_t kPitchSteps = 5;

enum class Wave : uint8_t { kSine, kSquare, kTriangle };

// A family's voice: notes struck one after another over the heard span, each a tone gliding
// between two pitches over a filtered noise, falling away at its own rate.
struct Voice {
  std::string_view prefix;  // the names it voices (the table's first row that begins a name)
  double heard = 0.1;       // seconds heard from the sound's start; 0: all of it, held
  double from_hz = 440;     // each note's pitch at its start
  double to_hz = 440;       // and at its end (an exponential glide)
  Wave wave = Wave::kSine;
  double tone = 1;    // the tone's share of the mix
  double noise = 0;   // the noise's share
  double hiss = 0.5;  // the noise's brightness: its low-pass step, 1 unfiltered
  int32_t notes = 1;
  double step = 1;        // each note's pitch over the one before
  double decay = 4;       // each note's exponential fall over its span (0: it holds)
  double tremolo_hz = 0;  // a wobble of the level: a machine's beat, a creak, a crackle
  double level = 0.5;     // the peak, a share of full scale
};

// Bubbles pop upward and blub; booms are low noise falling in pitch; hits are knocks, pings and
// clanks by material; pickups chirp upward; the tools zap, click and hum; the machines hum, clunk
// and ding; the interface blips, sweeps and buzzes; the diver and the world swish and rustle.
// The columns are the fields of Voice in order (n: notes, dec: decay, beat: tremolo_hz).
using enum Wave;
// clang-format off
constexpr Voice kVoices[] = {
    // name                           heard  from  to    wave       tone noise hiss  n  step  dec beat level
    // Bubbles.
    {"snd_bubble_chain_burst",        0.28,  380,  1300, kSine,     1,   0.1,  0.5,  4, 1.15, 5,   0,   0.55},
    {"snd_bubble_explosion",          0.55,  120,  45,   kSine,     0.6, 0.9,  0.12, 1, 1,    4,   0,   0.85},
    {"snd_bubble_shot_critical",      0.16,  260,  1400, kSine,     1,   0.15, 0.5,  2, 1.5,  5,   0,   0.6},
    {"snd_bubble_shot_",              0.11,  240,  900,  kSine,     1,   0.2,  0.5,  1, 1,    5,   0,   0.55},
    {"snd_bubble_move",               0.2,   180,  420,  kSine,     1,   0,    0.5,  2, 1.2,  5,   0,   0.35},
    {"snd_bubble_pop",                0.07,  320,  1500, kSine,     1,   0.1,  0.5,  1, 1,    6,   0,   0.6},
    {"snd_player_bubble_pop",         0.09,  260,  1200, kSine,     1,   0.15, 0.5,  1, 1,    6,   0,   0.6},
    {"snd_player_bubble",             0.22,  200,  520,  kSine,     1,   0,    0.5,  2, 1.25, 5,   0,   0.45},
    {"snd_jellyfish_bubble_vanish",   0.08,  400,  1700, kSine,     1,   0.1,  0.5,  1, 1,    6,   0,   0.5},
    {"snd_jellyfish_bubble_shrink",   0.3,   900,  300,  kSine,     1,   0,    0.5,  1, 1,    3,   0,   0.45},
    {"snd_coral_bubble_",             0.36,  260,  700,  kSine,     1,   0,    0.5,  3, 1.1,  5,   0,   0.3},
    // Booms.
    {"snd_jellyfish_explode",         0.5,   140,  50,   kSine,     0.6, 0.9,  0.15, 1, 1,    4,   0,   0.8},
    {"snd_jellyfish_swamp_burst",     0.4,   180,  60,   kSine,     0.5, 0.9,  0.25, 2, 0.8,  4,   0,   0.75},
    {"snd_plasma_explosion",          0.6,   100,  35,   kSquare,   0.4, 1,    0.3,  1, 1,    4,   0,   0.85},
    {"snd_block_break",               0.35,  220,  90,   kSine,     0.3, 1,    0.45, 3, 0.85, 5,   0,   0.75},
    // Hits, by what is struck.
    {"snd_hit_crystal_",              0.3,   1900, 1850, kSine,     1,   0.25, 0.9,  1, 1,    7,   0,   0.5},
    {"snd_hit_scrap_",                0.16,  620,  540,  kSquare,   1,   0.6,  0.6,  1, 1,    8,   0,   0.55},
    {"snd_hit_obsidian_",             0.12,  320,  200,  kSine,     0.6, 0.7,  0.3,  1, 1,    8,   0,   0.6},
    {"snd_hit_mushroom_",             0.12,  180,  110,  kSine,     1,   0.4,  0.1,  1, 1,    6,   0,   0.6},
    {"snd_jellyfish_hurt",            0.16,  420,  200,  kSine,     1,   0.4,  0.3,  1, 1,    5,   30,  0.55},
    {"snd_player_hurt",               0.25,  520,  240,  kSquare,   1,   0.2,  0.5,  1, 1,    4,   0,   0.6},
    {"snd_player_death",              0.9,   620,  90,   kTriangle, 1,   0,    0.5,  1, 1,    2,   8,   0.6},
    // Pickups and the catch.
    {"snd_collect_crystal_",          0.16,  1320, 1400, kSine,     1,   0,    0.5,  2, 1.5,  5,   0,   0.45},
    {"snd_collect_flask_",            0.16,  990,  1050, kTriangle, 1,   0,    0.5,  2, 1.33, 5,   0,   0.45},
    {"snd_collect_",                  0.14,  880,  930,  kSine,     1,   0,    0.5,  2, 1.5,  5,   0,   0.45},
    {"snd_chest_coin_",               0.12,  1570, 1600, kSine,     1,   0,    0.5,  2, 1.26, 6,   0,   0.4},
    {"snd_collectable_move",          0.12,  600,  1200, kSine,     1,   0,    0.5,  1, 1,    4,   0,   0.35},
    {"snd_jellyfish_capture_rainbow", 0.5,   660,  680,  kSine,     1,   0,    0.5,  5, 1.26, 4,   0,   0.5},
    {"snd_jellyfish_capture_rare",    0.4,   660,  680,  kSine,     1,   0,    0.5,  4, 1.26, 4,   0,   0.5},
    {"snd_jellyfish_capture",         0.3,   520,  560,  kSine,     1,   0,    0.5,  3, 1.26, 4,   0,   0.5},
    {"snd_jellyfish_deliver",         0.2,   520,  540,  kSine,     1,   0,    0.5,  2, 1.33, 4,   0,   0.45},
    {"snd_inventory_arrive",          0.14,  700,  1000, kSine,     1,   0,    0.5,  1, 1,    5,   0,   0.4},
    {"snd_store_jellyfish_",          0.18,  600,  900,  kSine,     1,   0,    0.5,  2, 1.2,  5,   0,   0.4},
    // The tools.
    {"snd_plasma_beam_loop",          0,     110,  110,  kSquare,   1,   0.3,  0.7,  1, 1,    0,   20,  0.4},
    {"snd_plasma_charge",             0.6,   200,  1100, kSquare,   1,   0,    0.5,  1, 1,    0.5, 16,  0.45},
    {"snd_plasma_lightning",          0.3,   90,   70,   kSine,     0.3, 1,    0.95, 1, 1,    3,   45,  0.55},
    {"snd_plasma_shot",               0.15,  1500, 250,  kSquare,   1,   0,    0.5,  1, 1,    3,   0,   0.5},
    {"snd_robot_shot",                0.12,  1100, 300,  kTriangle, 1,   0,    0.5,  1, 1,    3,   0,   0.5},
    {"snd_starfish_shot",             0.12,  380,  1000, kSine,     1,   0.15, 0.5,  1, 1,    5,   0,   0.5},
    {"snd_starfish_land",             0.1,   150,  90,   kSine,     0.5, 0.7,  0.1,  1, 1,    7,   0,   0.5},
    {"snd_reload_tick",               0.03,  2400, 2400, kSine,     0.3, 1,    0.9,  1, 1,    9,   0,   0.35},
    {"snd_reload_end_",               0.14,  900,  700,  kSine,     0.4, 0.9,  0.6,  2, 0.8,  8,   0,   0.5},
    {"snd_reload_",                   0.21,  1200, 1000, kSine,     0.3, 1,    0.7,  3, 1,    9,   0,   0.45},
    {"snd_tool_empty",                0.06,  160,  140,  kSquare,   1,   0.3,  0.5,  1, 1,    8,   0,   0.4},
    {"snd_tool_switch",               0.1,   700,  500,  kSine,     0.5, 0.8,  0.5,  2, 1.3,  8,   0,   0.45},
    // The machines: the engines and workings hum, the doors and lids creak and clunk.
    {"snd_submarine_ui_",             0.12,  500,  900,  kSine,     1,   0,    0.5,  1, 1,    3,   0,   0.35},
    {"snd_submarine_refill",          0.7,   300,  600,  kSine,     0.3, 1,    0.5,  1, 1,    1,   0,   0.4},
    {"snd_submarine_moving",          0,     55,   55,   kSquare,   1,   0.4,  0.1,  1, 1,    0,   7,   0.4},
    {"snd_submarine_",                0.6,   60,   95,   kSquare,   1,   0.4,  0.1,  1, 1,    2,   10,  0.5},
    {"snd_storage_working",           0,     80,   80,   kSquare,   1,   0.3,  0.2,  1, 1,    0,   5,   0.35},
    {"snd_alchemy_working",           0,     90,   90,   kTriangle, 1,   0.5,  0.3,  1, 1,    0,   4,   0.35},
    {"snd_transmutator_working",      0,     70,   70,   kSquare,   1,   0.2,  0.2,  1, 1,    0,   9,   0.35},
    {"snd_alchemy_finish_",           0.5,   1046, 1046, kSine,     1,   0,    0.5,  2, 1.5,  4,   0,   0.45},
    {"snd_transmutator_done",         0.5,   880,  880,  kSine,     1,   0,    0.5,  2, 1.26, 4,   0,   0.45},
    {"snd_transmutator_lever",        0.16,  220,  120,  kSine,     0.5, 0.8,  0.2,  1, 1,    6,   0,   0.55},
    {"snd_alchemy_chest_",            0.25,  190,  150,  kSquare,   1,   0.3,  0.5,  1, 1,    3,   25,  0.45},
    {"snd_alchemy_",                  0.2,   1500, 1550, kSine,     1,   0,    0.5,  2, 1.12, 6,   0,   0.4},
    {"snd_store_sell_rare",           0.4,   1318, 1330, kSine,     1,   0,    0.5,  3, 1.33, 4,   0,   0.5},
    {"snd_store_sell",                0.3,   1318, 1330, kSine,     1,   0,    0.5,  2, 1.33, 4,   0,   0.5},
    {"snd_store_npc_",                0.18,  300,  420,  kTriangle, 1,   0,    0.5,  2, 1.2,  4,   0,   0.4},
    {"snd_shellphone_",               0.2,   1200, 1200, kSquare,   1,   0,    0.5,  2, 1.2,  2,   0,   0.35},
    {"snd_safe_upgrade",              0.36,  520,  540,  kTriangle, 1,   0,    0.5,  3, 1.26, 4,   0,   0.45},
    {"snd_safe_",                     0.25,  150,  110,  kSquare,   1,   0.5,  0.2,  1, 1,    5,   20,  0.5},
    {"snd_chest_",                    0.25,  200,  160,  kSquare,   1,   0.3,  0.5,  1, 1,    3,   25,  0.45},
    {"snd_npc_house_",                0.22,  170,  120,  kSine,     0.5, 0.8,  0.15, 1, 1,    5,   18,  0.5},
    {"snd_npc_speak",                 0.3,   320,  380,  kSquare,   1,   0,    0.5,  5, 0.93, 2,   0,   0.35},
    {"snd_entity_arrive",             0.3,   400,  800,  kTriangle, 1,   0,    0.5,  1, 1,    2,   0,   0.4},
    {"snd_robot_arrive",              0.3,   300,  600,  kSquare,   1,   0,    0.5,  3, 1.2,  3,   0,   0.4},
    // The interface.
    {"snd_skill_refused",             0.18,  140,  130,  kSquare,   1,   0,    0.5,  1, 1,    1,   0,   0.4},
    {"snd_depth_locked",              0.18,  130,  120,  kSquare,   1,   0,    0.5,  1, 1,    1,   0,   0.4},
    {"snd_skill_level_up",            0.6,   523,  530,  kTriangle, 1,   0,    0.5,  4, 1.26, 3,   0,   0.5},
    {"snd_skill_buy_max",             0.45,  660,  670,  kSine,     1,   0,    0.5,  3, 1.26, 3,   0,   0.45},
    {"snd_depth_unlock",              0.45,  440,  450,  kTriangle, 1,   0,    0.5,  3, 1.33, 3,   0,   0.45},
    {"snd_skill_buy",                 0.2,   660,  680,  kSine,     1,   0,    0.5,  2, 1.5,  4,   0,   0.45},
    {"snd_prestige_bar_drain",        0.9,   800,  200,  kTriangle, 1,   0,    0.5,  1, 1,    1,   12,  0.4},
    {"snd_skill_pop",                 0.06,  600,  1500, kSine,     1,   0,    0.5,  1, 1,    5,   0,   0.35},
    {"snd_ui_element_pop",            0.06,  500,  1300, kSine,     1,   0,    0.5,  1, 1,    5,   0,   0.35},
    {"snd_skill_tree_open",           0.16,  400,  900,  kSine,     1,   0,    0.5,  1, 1,    2,   0,   0.4},
    {"snd_skill_tree_close",          0.16,  900,  400,  kSine,     1,   0,    0.5,  1, 1,    2,   0,   0.4},
    {"snd_station_panel_open",        0.14,  450,  850,  kTriangle, 1,   0,    0.5,  1, 1,    2,   0,   0.4},
    {"snd_station_panel_close",       0.14,  850,  450,  kTriangle, 1,   0,    0.5,  1, 1,    2,   0,   0.4},
    {"snd_inventory_open",            0.14,  500,  1000, kSine,     1,   0,    0.5,  1, 1,    2,   0,   0.4},
    {"snd_inventory_close",           0.14,  1000, 500,  kSine,     1,   0,    0.5,  1, 1,    2,   0,   0.4},
    {"snd_confirm_panel_open",        0.14,  420,  760,  kSine,     1,   0,    0.5,  1, 1,    2,   0,   0.4},
    {"snd_biome_slot_confirm",        0.2,   784,  790,  kSine,     1,   0,    0.5,  2, 1.5,  4,   0,   0.45},
    {"snd_dialog_press",              0.16,  700,  710,  kSine,     1,   0,    0.5,  2, 1.33, 4,   0,   0.4},
    {"snd_depth_reveal",              0.4,   300,  900,  kTriangle, 1,   0,    0.5,  1, 1,    2,   0,   0.45},
    {"snd_results_title",             0.3,   523,  530,  kSine,     1,   0,    0.5,  3, 1.26, 3,   0,   0.45},
    {"snd_title_in",                  0.4,   300,  800,  kSine,     0.6, 0.5,  0.3,  1, 1,    2,   0,   0.4},
    {"snd_title_out",                 0.4,   800,  300,  kSine,     0.6, 0.5,  0.3,  1, 1,    2,   0,   0.4},
    // The blips: a selection moves, a counter ticks, a row or a line shows.
    {"snd_skill_select",              0.05,  1300, 1300, kSine,     1,   0,    0.5,  1, 1,    5,   0,   0.35},
    {"snd_biome_slot_select",         0.05,  1100, 1100, kSine,     1,   0,    0.5,  1, 1,    5,   0,   0.35},
    {"snd_dialog_select",             0.05,  1200, 1200, kSine,     1,   0,    0.5,  1, 1,    5,   0,   0.35},
    {"snd_inventory_tick",            0.035, 1600, 1600, kSine,     1,   0,    0.5,  1, 1,    6,   0,   0.3},
    {"snd_collectable_tick",          0.035, 1800, 1800, kSine,     1,   0,    0.5,  1, 1,    6,   0,   0.3},
    {"snd_area_info_line",            0.04,  1000, 1000, kSquare,   1,   0,    0.5,  1, 1,    5,   0,   0.3},
    {"snd_results_row",               0.06,  900,  1200, kSine,     1,   0,    0.5,  1, 1,    5,   0,   0.35},
    // The diver and the world: water swishes, jumps, rustles, a snore, the ambiences.
    {"snd_jellyfish_stroke",          0.2,   300,  200,  kSine,     0.2, 1,    0.25, 1, 1,    3,   0,   0.3},
    {"snd_swim_stroke_",              0.22,  250,  180,  kSine,     0.1, 1,    0.3,  1, 1,    3,   0,   0.35},
    {"snd_player_wave",               0.3,   300,  500,  kSine,     0.3, 1,    0.35, 1, 1,    2,   0,   0.4},
    {"snd_player_jump",               0.12,  300,  700,  kSine,     1,   0.3,  0.3,  1, 1,    3,   0,   0.45},
    {"snd_player_crouch",             0.08,  200,  150,  kSine,     0.3, 1,    0.2,  1, 1,    6,   0,   0.4},
    {"snd_hammock_jump",              0.25,  180,  120,  kSine,     0.4, 1,    0.15, 1, 1,    4,   14,  0.45},
    {"snd_player_get_up",             0.25,  200,  350,  kSine,     0.3, 1,    0.25, 1, 1,    3,   0,   0.4},
    {"snd_player_snore",              1.2,   90,   70,   kSine,     0.3, 1,    0.08, 1, 1,    0,   0.8, 0.35},
    {"snd_plant_rustle_",             0.25,  3000, 3000, kSine,     0,   1,    0.85, 1, 1,    3,   35,  0.25},
    {"snd_ocean_ambience",            0,     60,   60,   kSine,     0.2, 1,    0.04, 1, 1,    0,   0.5, 0.3},
};
// clang-format on

// A deterministic noise in -1..1 (a linear congruential generator), so builds repeat exactly.
struct VoiceNoise {
  uint32_t state;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

double WaveAt(Wave p_wave, double p_phase) {
  switch (p_wave) {
    case Wave::kSquare:  // its first odd harmonics: a reedy, buzzing tone
      return 0.8 * (std::sin(p_phase) + std::sin(3 * p_phase) / 3 + std::sin(5 * p_phase) / 5);
    case Wave::kTriangle:
      return std::sin(p_phase) - std::sin(3 * p_phase) / 9 + std::sin(5 * p_phase) / 25;
    case Wave::kSine:
      break;
  }
  return std::sin(p_phase);
}

const Voice* VoiceOf(std::string_view p_name) {
  for (const Voice& voice : kVoices)
    if (p_name.starts_with(voice.prefix)) return &voice;
  return nullptr;
}

// Note p_note of the voice into p_mix from p_first on, p_count samples.
void Strike(const Voice& p_voice, int32_t p_note, double p_pitch, VoiceNoise& r_noise, size_t p_first,
            size_t p_count, std::vector<double>& r_mix) {
  const bool held = p_voice.decay == 0;
  const double rise = std::pow(p_voice.step, double(p_note)) * p_pitch;
  const double from = p_voice.from_hz * rise, to = p_voice.to_hz * rise;
  // A one-pole low-pass of white noise keeps (hiss / (2 - hiss)) of its power: given back here,
  // so that the noise share means the same at any brightness.
  const double noise_gain = std::sqrt((2 - p_voice.hiss) / p_voice.hiss);
  const double attack = (held ? kFadeSeconds : kAttackSeconds) * kVoiceRate;
  const double release = (held ? kFadeSeconds : kReleaseSeconds) * kVoiceRate;
  double phase = 0, low = 0;
  for (size_t i = 0; i < p_count; ++i) {
    const double t = double(i) / double(p_count);
    phase += 2 * std::numbers::pi * from * std::pow(to / from, t) / kVoiceRate;
    low += p_voice.hiss * (r_noise.Next() - low);
    const double edges = std::min({1.0, double(i) / attack, double(p_count - i) / release});
    const double fall = held ? 1 : std::exp(-p_voice.decay * t);
    const double beat =
        p_voice.tremolo_hz > 0
            ? 0.6 + 0.4 * std::sin(2 * std::numbers::pi * p_voice.tremolo_hz * double(i) / kVoiceRate)
            : 1;
    const double body = p_voice.tone * WaveAt(p_voice.wave, phase) + p_voice.noise * noise_gain * low;
    r_mix[p_first + i] = edges * fall * beat * body;
  }
}

}  // namespace

std::vector<int16_t> VoiceSamples(std::string_view p_name, int32_t p_variant, size_t p_frames) {
  const Voice* voice = VoiceOf(p_name);
  if (voice == nullptr || p_frames == 0) return {};
  const size_t heard = voice->heard == 0 ? p_frames : std::min(p_frames, size_t(voice->heard * kVoiceRate));
  const size_t note_span = std::max<size_t>(1, heard / size_t(voice->notes));
  const double pitch = 1 + kPitchSpread * double(p_variant % kPitchSteps - kPitchSteps / 2);
  VoiceNoise noise{uint32_t(1009 + 17 * p_variant)};
  std::vector<double> mix(p_frames, 0.0);
  for (int32_t note = 0; note < voice->notes && size_t(note) * note_span < heard; ++note) {
    const size_t first = size_t(note) * note_span;
    Strike(*voice, note, pitch, noise, first, std::min(note_span, heard - first), mix);
  }
  double peak = 0;
  for (const double sample : mix) peak = std::max(peak, std::fabs(sample));
  const double scale = peak > 0 ? voice->level * kFullScale / peak : 0;
  std::vector<int16_t> samples(p_frames);
  for (size_t i = 0; i < p_frames; ++i) samples[i] = int16_t(std::lround(mix[i] * scale));
  return samples;
}

}  // namespace demo
