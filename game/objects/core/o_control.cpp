// o_control: the game's controller, one persistent instance from the first room to the end of
// the run.
//
// Create runs the game's start-up: the module loaders in their fixed order, the run-state reset,
// the reset hooks that other modules call, and the controller's own state. The asynchronous save
// and load event completes the packages of the game's file requests (scr_save).

#include "game/Game_Names.h"
#include "game/assets/Asset_Names.h"
#include "game/tsl/Tsl_Constant.h"

using script::RValue;
using script::VVObjectBase;

namespace {

using tsl::Value;

const tsl::Constant k_id{"id"};

}  // namespace

// global.post_process_reset(): the post-processing values back to neutral.
// tsl-name: tsl_Script_anon@1@tsl_Object_o_control_Create_0
RValue& tsl_Script_anon_1_o_control_Create_0(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                             int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_1_o_control_Create_0, 0);
  global[v_light_darken_amount] = 0;
  global[v_light_darken_color] = 0;
  global[v_light_surf] = -1;
  global[v_aberration] = 0;
  global[v_saturation] = 1;
  return tsl::Return(r_result, Value());
}

// global.all_reset(): the transient state of the run back to its start.
// tsl-name: tsl_Script_anon@2@tsl_Object_o_control_Create_0
RValue& tsl_Script_anon_2_o_control_Create_0(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                             int p_argc, RValue** p_args) {
  TSL_SCRIPT_SCOPE(tsl_Script_anon_2_o_control_Create_0, 0);
  global[v_pause] = false;
  global[v_camera_shake_holders] = tsl::NewArray();
  // TODO(#37): global.audio_reset() once the audio module is in the game.
  tsl::Call(global[v_post_process_reset]);
  return tsl::Return(r_result, Value());
}

void tsl_Object_o_control_Create_0(VVObjectBase* p_self, VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_control_Create_0);
  // The module loaders, in this order. TODO(#37): camera_scr_load, language_scr_load,
  // platforms_scr_load, audio_scr_load and inventory_scr_load take their places as their
  // modules join the game.
  tsl::Call(tsl_Script_save_scr_load);
  tsl::Call(tsl_Script_settings_scr_load);
  tsl::Call(tsl_Script_inputs_scr_load);
  TSL_LINE(2);
  tsl::Call(tsl_Script_restart_game);
  f_randomize();
  TSL_LINE(4);
  self[v_depth] = f_int64(-15000);
  // The Post-Draw event draws nothing until the game has run for a moment.
  global[v_game_initialized] = false;
  global[v_has_light_surf] = !global[v_is_kpgames];
  // TODO(#30): global.menu_inputs = o_input.id (the input manager is placed after the controller:
  // it exists, its Create has not run yet) once instances have their built-in variables.
  TSL_LINE(8);
  self[v_delay_screenshot] = 0;
  self[v_browser_view_first_update] = false;
  self[v_delay_browser_view_first_update] = 180;
  // TODO(#37): alarm[0] = 15 and application_surface_draw_enable(false) once the instance
  // variables and the window built-ins are in the game.
  TSL_LINE(10);
  global[v_post_process_reset] = tsl::Method(tsl_Script_anon_1_o_control_Create_0, self.Get());
  TSL_LINE(12);
  global[v_all_reset] = tsl::Method(tsl_Script_anon_2_o_control_Create_0, self.Get());
  tsl::Call(global[v_all_reset]);
  // TODO(#37): room_goto(5), room_transition(0, 506) and the rainbow jellyfish sprite once rooms,
  // transitions and run-time sprites are in the game.
}

// Async Save/Load: the package of the finished request leaves the queue, its action runs with the
// package as self, then its buffer is freed (after the action, which may still read it).
void tsl_Object_o_control_Other_72(VVObjectBase* p_self, VVObjectBase* p_other) {
  TSL_SCOPE(tsl_Object_o_control_Other_72);
  const Value packages = global[v_async_packages];
  int32_t count = f_is_array(packages) ? f_array_length(packages).Int() : 0;
  TSL_LINE(2);
  for (int32_t i = 0; i < count; ++i) {
    const Value package = Value(global[v_async_packages]).At(i);
    if (f_ds_map_find_value(self[v_async_load], k_id) != tsl::GetAt(package, v_id)) continue;
    TSL_LINE(3);
    f_array_delete(global[v_async_packages], i, 1);
    --count;
    --i;
    if (count <= 0) global[v_async_type] = f_int64(-1);
    TSL_LINE(4);
    tsl::Call(f_method(package, tsl::GetAt(package, v_action)));
    f_buffer_delete(tsl::GetAt(package, v_buffer));
  }
}
