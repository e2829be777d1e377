// scr_audio: the game's master effect chain and its resting state. audio_scr_load puts five
// effects (gain, low-pass, high-pass, bitcrusher, reverb) in the first five slots of the main
// bus, so that every sound and the music pass through them, and loads the audio groups; the
// controller's Begin Step drives the effects from five global amounts every step. audio_reset
// puts the amounts and the lowering fractions at rest at once; audio_effect_lerp_reset eases the
// amounts 8% of the way back each call.

#include "game/Game_Names.h"

namespace game::audio {

// The effects' settings at start: the low-pass open at the top, the high-pass open at the bottom,
// the bitcrusher dry.
constexpr double kFilterQ = 1;
constexpr double kLowPassOpen = 20000;
constexpr double kHighPassOpen = 0;
constexpr double kCrusherFactor = 35;
constexpr double kCrusherResolution = 8;
// The share of the remaining distance an eased reset closes per call.
constexpr double kLerpReset = 0.08;

// global.audio_reset(): every effect amount and lowering fraction at rest at once.
TSL_SCRIPT_IN(game::audio, anon_40_1_40_tsl_Script_audio_scr_load) {
  global[v_music_lowered] = 0;
  global[v_game_sfx_lowered] = 0;
  global[v_game_music_lowered] = 0;
  global[v_ef_gain_amount] = 1;
  global[v_ef_lpf_amount] = 0;
  global[v_ef_hpf_amount] = 0;
  global[v_ef_distortion_amount] = 0;
  global[v_ef_reverb_amount] = 0;
}

// global.audio_effect_lerp_reset(): each effect amount 8% of the way back to rest; the lowering
// fractions are left alone.
TSL_SCRIPT_IN(game::audio, anon_40_2_40_tsl_Script_audio_scr_load) {
  global[v_ef_gain_amount] = f_lerp(global[v_ef_gain_amount], 1, kLerpReset);
  global[v_ef_lpf_amount] = f_lerp(global[v_ef_lpf_amount], 0, kLerpReset);
  global[v_ef_hpf_amount] = f_lerp(global[v_ef_hpf_amount], 0, kLerpReset);
  global[v_ef_distortion_amount] = f_lerp(global[v_ef_distortion_amount], 0, kLerpReset);
  global[v_ef_reverb_amount] = f_lerp(global[v_ef_reverb_amount], 0, kLerpReset);
}

// audio_scr_load(): the effect chain as variables of the caller (the controller) and on the main
// bus, the two reset functions, the audio groups loading, and the volumes to apply. With the audio
// off (-noaudio) there is no main bus and no effect is made: the chain is left out and the game
// runs silent.
TSL_SCRIPT_IN(game::audio, audio_scr_load) {
  self[v_audio_ef_gain] = f_audio_effect_create(AudioEffectType::Gain);
  self[v_audio_ef_lpf] = f_audio_effect_create(AudioEffectType::LPF2);
  self[v_audio_ef_hpf] = f_audio_effect_create(AudioEffectType::HPF2);
  self[v_audio_ef_distortion] = f_audio_effect_create(AudioEffectType::Bitcrusher);
  self[v_audio_ef_reverb] = f_audio_effect_create(AudioEffectType::Reverb1);
  if (f_is_struct(global[v_audio_bus_main])) {
    self[v_audio_ef_lpf][v_q] = kFilterQ;
    self[v_audio_ef_lpf][v_cutoff] = kLowPassOpen;
    self[v_audio_ef_hpf][v_q] = kFilterQ;
    self[v_audio_ef_hpf][v_cutoff] = kHighPassOpen;
    self[v_audio_ef_distortion][v_mix] = 0;
    self[v_audio_ef_distortion][v_factor] = kCrusherFactor;
    self[v_audio_ef_distortion][v_resolution] = kCrusherResolution;
    global[v_audio_bus_main][v_effects][0] = self[v_audio_ef_gain];
    global[v_audio_bus_main][v_effects][1] = self[v_audio_ef_lpf];
    global[v_audio_bus_main][v_effects][2] = self[v_audio_ef_hpf];
    global[v_audio_bus_main][v_effects][3] = self[v_audio_ef_distortion];
    global[v_audio_bus_main][v_effects][4] = self[v_audio_ef_reverb];
  }
  global[v_audio_reset] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Script_audio_scr_load, self);
  global[v_audio_effect_lerp_reset] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Script_audio_scr_load, self);
  f_audio_group_load(audiogroup_interface);
  f_audio_group_load(audiogroup_effects);
  f_audio_group_load(audiogroup_music);
  global[v_volume_update] = true;
}

}  // namespace game::audio
