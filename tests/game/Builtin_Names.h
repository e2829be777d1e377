#pragma once
// The built-ins and variables that several of the game's tests call or read by name beside the
// game's own names, one object each for every test of the program: a test resolves the ones it uses
// at its set-up (tsl::ResolveNames), as before its first call; a callback that counts its calls;
// and the world's built-in instance variables registered for the length of a test.
//
// Threads: the test's own.

#include "game/tsl/Tsl.h"
#include "runner/script/Script.h"
#include "runner/world/World_Builtins.h"

// The world's built-in instance variables registered while it lives; the table is cleared when the
// test leaves its scope, also by a failed ASSERT, so that no later test sees it.
class InstanceBuiltinsForTest {
 public:
  InstanceBuiltinsForTest() {
    script::ResetBuiltinVariableTable();
    world::RegisterInstanceVariables();
    script::MarkBuiltinInstanceVariablesEnd();
  }
  ~InstanceBuiltinsForTest() { script::ClearBuiltinVariables(); }
  InstanceBuiltinsForTest(const InstanceBuiltinsForTest&) = delete;
  InstanceBuiltinsForTest& operator=(const InstanceBuiltinsForTest&) = delete;
};

inline constinit tsl::Function t_audio_is_playing{"audio_is_playing"};
inline constinit tsl::Function t_audio_sound_get_asset{"audio_sound_get_asset"};
inline constinit tsl::Function t_audio_sound_get_gain{"audio_sound_get_gain"};
inline constinit tsl::Function t_audio_sound_get_pitch{"audio_sound_get_pitch"};
inline constinit tsl::Function t_audio_stop_all{"audio_stop_all"};
inline constinit tsl::Function t_camera_create_view{"camera_create_view"};
inline constinit tsl::Function t_draw_clear{"draw_clear"};
inline constinit tsl::Function t_draw_clear_alpha{"draw_clear_alpha"};
inline constinit tsl::Function t_draw_get_alpha{"draw_get_alpha"};
inline constinit tsl::Function t_draw_get_colour{"draw_get_colour"};
inline constinit tsl::Function t_draw_get_font{"draw_get_font"};
inline constinit tsl::Function t_draw_get_halign{"draw_get_halign"};
inline constinit tsl::Function t_draw_get_valign{"draw_get_valign"};
inline constinit tsl::Function t_gpu_get_blendmode{"gpu_get_blendmode"};
inline constinit tsl::Function t_gpu_get_fog{"gpu_get_fog"};
inline constinit tsl::Function t_instance_exists{"instance_exists"};
inline constinit tsl::Function t_instance_find{"instance_find"};
inline constinit tsl::Function t_instance_number{"instance_number"};
inline constinit tsl::Function t_is_method{"is_method"};
inline constinit tsl::Function t_layer_create{"layer_create"};
inline constinit tsl::Function t_layer_exists{"layer_exists"};
inline constinit tsl::Function t_part_system_create{"part_system_create"};
inline constinit tsl::Function t_part_system_exists{"part_system_exists"};
inline constinit tsl::Function t_random_set_seed{"random_set_seed"};
inline constinit tsl::Function t_shader_get_sampler_index{"shader_get_sampler_index"};
inline constinit tsl::Function t_shader_reset{"shader_reset"};
inline constinit tsl::Function t_shader_set{"shader_set"};
inline constinit tsl::Function t_sprite_add_from_surface{"sprite_add_from_surface"};
inline constinit tsl::Function t_sprite_assign{"sprite_assign"};
inline constinit tsl::Function t_sprite_create_from_surface{"sprite_create_from_surface"};
inline constinit tsl::Function t_sprite_get_width{"sprite_get_width"};
inline constinit tsl::Function t_sprite_get_xoffset{"sprite_get_xoffset"};
inline constinit tsl::Function t_sprite_get_yoffset{"sprite_get_yoffset"};
inline constinit tsl::Function t_surface_create{"surface_create"};
inline constinit tsl::Function t_surface_exists{"surface_exists"};
inline constinit tsl::Function t_surface_getpixel_ext{"surface_getpixel_ext"};
inline constinit tsl::Function t_surface_reset_target{"surface_reset_target"};
inline constinit tsl::Function t_surface_set_target{"surface_set_target"};
inline constinit tsl::Function t_texture_set_stage{"texture_set_stage"};
inline constinit tsl::Function t_variable_global_get{"variable_global_get"};

// A test's own variable: how often a callback ran on its instance.
inline constinit tsl::Variable t_calls{"calls"};

// A callback bound to an instance or a struct that counts its calls in its `calls`.
inline script::RValue& CountCall(script::VVObjectBase* p_self, script::VVObjectBase*,
                                 script::RValue& r_result, int, script::RValue**) {
  tsl::Holder self(p_self);
  self[t_calls] = tsl::Value(self[t_calls]) + 1;
  script::RValueInitUndefined(&r_result);
  return r_result;
}

// The variables of the script library's own tests, beside no game names.
inline constinit tsl::Variable t_hp{"hp"};
inline constinit tsl::Variable t_list{"list"};
inline constinit tsl::Variable t_log{"log"};
inline constinit tsl::Variable t_x{"x"};
inline constinit tsl::Variable t_y{"y"};
