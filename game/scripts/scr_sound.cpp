// scr_sound: the sound scripts. Here so far their top level: the falloff ranges of positional
// sound at the design view size and in use (the camera module scales the latter with the view),
// the list of emitters the scripts make, and the frame counters that space out repeated sounds.
// TODO(#37): sound_get_volume, play_sound_at, play_sound and sound_get_random_timeoffset once the
// sound built-ins are in the runner.

#include "game/Game_Names.h"

namespace {

// Falloff reference distance and maximum distance at the design view size, in room pixels.
constexpr double kRangeIn = 64;
constexpr double kRangeOut = 340;

}  // namespace

// The asset's top level: the ranges, no emitters, and every frame counter at 0 (one global of the
// same name for each member of global.sound_delays).
TSL_GLOBAL_SCRIPT(scr_sound) {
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
