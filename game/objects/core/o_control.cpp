// o_control: the game's controller, one persistent instance from the first room to the end of
// the run.
//
// Create runs the game's start-up: the module loaders in their fixed order, the run-state reset,
// the reset hooks that other modules call, and the controller's own state. The asynchronous save
// and load event completes the packages of the game's file requests (scr_save).

#include "game/Game_Names.h"

// global.post_process_reset(): the post-processing values back to neutral.
TSL_SCRIPT(anon_40_1_40_tsl_Object_o_control_Create_0) {
  global[v_light_darken_amount] = 0;
  global[v_light_darken_color] = 0;
  global[v_light_surf] = -1;
  global[v_aberration] = 0;
  global[v_saturation] = 1;
}

// global.all_reset(): the transient state of the run back to its start.
TSL_SCRIPT(anon_40_2_40_tsl_Object_o_control_Create_0) {
  global[v_pause] = false;
  global[v_camera_shake_holders] = tsl::NewArray();
  // TODO(#37): global.audio_reset() once the audio module is in the game.
  global[v_post_process_reset]();
}

TSL_EVENT(o_control, Create, 0) {
  // The module loaders, in this order. TODO(#37): camera_scr_load, language_scr_load,
  // platforms_scr_load, audio_scr_load and inventory_scr_load take their places as their
  // modules join the game.
  save_scr_load();
  settings_scr_load();
  inputs_scr_load();
  restart_game();
  f_randomize();
  self[v_depth] = f_int64(-15000);
  // The Post-Draw event draws nothing until the game has run for a moment.
  global[v_game_initialized] = false;
  global[v_has_light_surf] = !global[v_is_kpgames];
  // TODO(#30): global.menu_inputs = o_input.id (the input manager is placed after the controller:
  // it exists, its Create has not run yet) once instances have their built-in variables.
  self[v_delay_screenshot] = 0;
  self[v_browser_view_first_update] = false;
  self[v_delay_browser_view_first_update] = 180;
  // TODO(#37): alarm[0] = 15 and application_surface_draw_enable(false) once the instance
  // variables and the window built-ins are in the game.
  global[v_post_process_reset] = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_control_Create_0, self);
  global[v_all_reset] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_control_Create_0, self);
  global[v_all_reset]();
  // TODO(#37): room_goto(5), room_transition(0, 506) and the rainbow jellyfish sprite once rooms,
  // transitions and run-time sprites are in the game.
}

// Async Save/Load: the package of the finished request leaves the queue, its action runs with the
// package as self, then its buffer is freed (after the action, which may still read it).
TSL_EVENT(o_control, Other, 72) {
  const Value packages = global[v_async_packages];
  int32_t count = f_is_array(packages) ? f_array_length(packages).Int() : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Value package = global[v_async_packages][i];
    if (f_ds_map_find_value(self[v_async_load], "id"_s) != package[v_id]) continue;
    f_array_delete(global[v_async_packages], i, 1);
    --count;
    --i;
    if (count <= 0) global[v_async_type] = f_int64(-1);
    f_method(package, package[v_action])();
    f_buffer_delete(package[v_buffer]);
  }
}
