// o_vfx: the general one-shot sprite effect. A creator sets its sprite (and whatever else it
// wants) right after creating it; it plays once, drifts with a decaying speed and removes itself
// when its animation ends or it has faded out. It freezes while the game is paused or a start
// delay runs, draws in the world or on the GUI layer, and takes hooks for its step and drawing.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::vfx {

// The deceleration of the speed each active step, and the alpha at which a faded effect ends.
constexpr double kSlowing = 0.2;
constexpr double kFadedOut = 0.001;

// This step's motion undone in advance (the engine's motion pass moves it back) and the
// animation stopped.
void Freeze(tsl::Holder& self) {
  self[v_x] -= f_dcos(self[v_direction]) * self[v_speed];
  self[v_y] -= -f_dsin(self[v_direction]) * self[v_speed];
  self[v_image_speed] = 0;
}

// The empty hooks: step, begin_draw, end_draw.
TSL_SCRIPT_IN(game::vfx, anon_40_1_40_tsl_Object_o_vfx_Create_0) {}

// draw(active): the sprite at its place, in the world or (less the camera) on the GUI layer,
// with the effect's blend mode, between the two drawing hooks.
TSL_SCRIPT_IN(game::vfx, anon_40_2_40_tsl_Object_o_vfx_Create_0, active) {
  if (!active) return;
  self[v_begin_draw]();
  if (f_sprite_exists(self[v_sprite_index])) {
    const Value dx = self[v_x] - self[v_draw_on_gui] * global[v_cam_x] * self[v_draw_on_gui_offset];
    const Value dy = self[v_y] - self[v_draw_on_gui] * global[v_cam_y] * self[v_draw_on_gui_offset];
    const bool blended = self[v_bm_mode] != kBlendNormal;
    if (blended) f_gpu_set_blendmode(self[v_bm_mode]);
    f_draw_sprite_ext(self[v_sprite_index], self[v_image_index], dx, dy, self[v_image_xscale],
                      self[v_image_yscale], self[v_image_angle], self[v_image_blend], self[v_image_alpha]);
    if (blended) f_gpu_set_blendmode(kBlendNormal);
  }
  self[v_end_draw]();
}

TSL_EVENT_IN(game::vfx, o_vfx, Create, 0) {
  const Value nothing = tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_o_vfx_Create_0, self);
  self[v_imagespeed] = 1;
  self[v_desacelec] = kSlowing;
  self[v_do_draw_self] = true;
  self[v_draw_on_gui] = false;
  self[v_draw_on_gui_offset] = true;
  self[v_animation_kills] = true;
  self[v_alpha_kills] = true;
  self[v_bm_mode] = kBlendNormal;
  self[v_delay_start] = 0;
  self[v_step] = nothing;
  self[v_begin_draw] = nothing;
  self[v_end_draw] = nothing;
  self[v_draw] = tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_o_vfx_Create_0, self);
}

// Step: frozen while paused or while the start delay runs; otherwise it animates, runs its hook,
// slows down and ends once faded out.
TSL_EVENT_IN(game::vfx, o_vfx, Step, 0) {
  if (global[v_pause]) {
    Freeze(self);
    return;
  }
  const Value delay = self[v_delay_start];
  self[v_delay_start] -= 1;
  if (delay > 0) {
    Freeze(self);
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  self[v_step]();
  self[v_speed] = f_lerp(self[v_speed], 0, self[v_desacelec]);
  if (self[v_alpha_kills] && self[v_image_alpha] <= kFadedOut) f_instance_destroy();
}

// Animation End: the effect ends with its animation (a single frame never does).
TSL_EVENT_IN(game::vfx, o_vfx, Other, 7) {
  if (self[v_animation_kills] && self[v_image_number] > 1) f_instance_destroy();
}

TSL_EVENT_IN(game::vfx, o_vfx, Draw, 0) {
  if (self[v_do_draw_self]) self[v_draw](!self[v_draw_on_gui]);
}

// Draw GUI Begin.
TSL_EVENT_IN(game::vfx, o_vfx, Draw, 74) {
  if (self[v_do_draw_self]) self[v_draw](self[v_draw_on_gui]);
}

}  // namespace game::vfx
