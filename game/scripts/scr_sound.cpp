// scr_sound: every sound effect of the game goes through play_sound (no place) or play_sound_at
// (heard from a point of the room through an emitter with distance falloff), both at the volume
// sound_get_volume takes from the player's settings. play_sound_at records each emitter it makes
// in global.emitter_holders; the controller frees it once its sound has stopped. The top level
// sets the falloff ranges at the design view size and in use (the camera module scales the latter
// with the view), the list of emitters, and the frame counters that space out repeated sounds.

#include "game/Game_Names.h"

namespace game::sound {

// Falloff reference distance and maximum distance at the design view size, in room pixels.
constexpr double kRangeIn = 64;
constexpr double kRangeOut = 340;

// The falloff factor of every positional sound.
constexpr double kFalloffFactor = 1;

// The pitch with a random spread of up to p_spread either way.
Value SpreadPitch(const Value& p_pitch, const Value& p_spread) {
  return p_pitch + f_random_range(-p_spread, p_spread);
}

// sound_get_volume(own volume = 1, ignore the lowering = false): the effect's gain from the
// player's sound and general volumes, lowered by global.game_sfx_lowered unless told not to.
TSL_SCRIPT_IN(game::sound, sound_get_volume, volume, ignore_lowered)->Value {
  if (volume.IsUndefined()) volume = 1;
  if (ignore_lowered.IsUndefined()) ignore_lowered = false;
  Value gain = global[v_volume_sounds] * global[v_volume_general] * volume;
  if (!ignore_lowered) gain = gain * (1 - global[v_game_sfx_lowered]);
  return gain;
}

// play_sound(sound, priority = 1, pitch = 1, pitch spread = 0, loop = false, own volume = 1,
// offset = 0, ignore the lowering = false): plays the sound without a place; its instance.
TSL_SCRIPT_IN(game::sound, play_sound, sound, priority, pitch, pitch_spread, loop, volume, offset,
              ignore_lowered) {
  if (priority.IsUndefined()) priority = 1;
  if (pitch.IsUndefined()) pitch = 1;
  if (pitch_spread.IsUndefined()) pitch_spread = 0;
  if (loop.IsUndefined()) loop = false;
  if (volume.IsUndefined()) volume = 1;
  if (offset.IsUndefined()) offset = 0;
  if (ignore_lowered.IsUndefined()) ignore_lowered = false;
  return f_audio_play_sound(sound, priority, loop, sound_get_volume(volume, ignore_lowered), offset,
                            SpreadPitch(pitch, pitch_spread));
}

// play_sound_at(x, y, sound, priority = 1, pitch = 1, pitch spread = 0, loop = false, own volume =
// 1, emitter = -1, offset = 0, falloff reference = global.emitter_range_in, falloff maximum =
// global.emitter_range_out): plays the sound from (x, y) through the emitter, or through a new
// one that global.emitter_holders records; its instance.
TSL_SCRIPT_IN(game::sound, play_sound_at, x, y, sound, priority, pitch, pitch_spread, loop, volume, emitter,
              offset, range_in, range_out) {
  if (priority.IsUndefined()) priority = 1;
  if (pitch.IsUndefined()) pitch = 1;
  if (pitch_spread.IsUndefined()) pitch_spread = 0;
  if (loop.IsUndefined()) loop = false;
  if (volume.IsUndefined()) volume = 1;
  if (emitter.IsUndefined()) emitter = -1;
  if (offset.IsUndefined()) offset = 0;
  if (range_in.IsUndefined()) range_in = global[v_emitter_range_in];
  if (range_out.IsUndefined()) range_out = global[v_emitter_range_out];
  const bool is_new = emitter == -1;
  if (is_new) emitter = f_audio_emitter_create();
  f_audio_emitter_position(emitter, x, y, 0);
  f_audio_emitter_falloff(emitter, range_in, range_out, kFalloffFactor);
  const Value audio = f_audio_play_sound_on(emitter, sound, loop, priority, sound_get_volume(volume), offset,
                                            SpreadPitch(pitch, pitch_spread));
  if (is_new)
    f_array_push(global[v_emitter_holders],
                 tsl::NewStruct({{v_emitter, emitter}, {v_audio, audio}, {v_sound, sound}}));
  return audio;
}

// sound_get_random_timeoffset(sound): a random start offset within the sound's length.
TSL_SCRIPT_IN(game::sound, sound_get_random_timeoffset, sound) {
  return f_random(f_audio_sound_length(sound));
}

// The asset's top level: the ranges, no emitters, and every frame counter at 0 (one global of the
// same name for each member of global.sound_delays).
TSL_GLOBAL_SCRIPT_IN(game::sound, scr_sound) {
  global[v_emitter_range_base_in] = kRangeIn;
  global[v_emitter_range_base_out] = kRangeOut;
  global[v_emitter_range_in] = global[v_emitter_range_base_in];
  global[v_emitter_range_out] = global[v_emitter_range_base_out];
  global[v_emitter_holders] = tsl::NewArray();
  global[v_sound_delays] = tsl::NewStruct({
      {v_hurt_delay_sound, 0},
      {v_entity_arrive_delay_sound, 0},
      {v_jellyfish_sell_delay_sound, 0},
      {v_jellyfish_transmute_delay_sound, 0},
      {v_flask_create_delay_sound, 0},
      {v_jellyfish_delay_sound, 0},
      {v_jellyfish_store_delay_sound, 0},
      {v_jellyfish_explode_sound, 0},
      {v_bubble_destroy_delay_sound, 0},
      {v_lightning_delay_sound, 0},
      {v_collectable_move_delay_sound, 0},
      {v_skill_hover_delay_sound, 0},
      {v_skill_pop_in_delay_sound, 0},
      {v_collectable_tick_delay_sound, 0},
      {v_jellyfish_capture_delay_sound, 0},
      {v_plasma_explosion_delay_sound, 0},
      {v_bubble_explosion_delay_sound, 0},
  });
  const Value names = f_struct_get_names(global[v_sound_delays]);
  for (int32_t i = 0; i < names.Length(); ++i) f_variable_global_set(names[i], 0);
}

}  // namespace game::sound
