// o_light_control: the lights of a lit room. Its instance publishes the room's darkening (amount
// and colour) when created, and every frame clears the light surface (the size of the application
// surface) to opaque black in Draw and adds every light's sprite to it in Draw End, placed as the
// camera sees it; the controller's Post-Draw darkens the frame except where the surface is lit.
// The surface is made again whenever it is missing and freed with the instance.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::light_control {

constexpr int32_t kDepth = -12000;

TSL_EVENT_IN(game::light_control, o_light_control, PreCreate, 0) {
  f_event_inherited();
  self[v_darken_amount] = 0;
  self[v_darken_color] = kBlack;
}

TSL_EVENT_IN(game::light_control, o_light_control, Create, 0) {
  self[v_depth] = kDepth;
  global[v_light_darken_amount] = self[v_darken_amount];
  global[v_light_darken_color] = self[v_darken_color];
}

// Draw: the light surface made when missing, then cleared to opaque black.
TSL_EVENT_IN(game::light_control, o_light_control, Draw, 0) {
  if (!global[v_has_light_surf]) return;
  if (!f_surface_exists(global[v_light_surf]))
    global[v_light_surf] = f_surface_create(f_surface_get_width(global[v_application_surface]),
                                            f_surface_get_height(global[v_application_surface]));
  f_surface_set_target(global[v_light_surf]);
  f_draw_clear_alpha(kBlack, 1);
  f_surface_reset_target();
}

// Draw End: every light added to the surface, from room coordinates to the surface's through the
// camera's view.
TSL_EVENT_IN(game::light_control, o_light_control, Draw, 73) {
  const Value width = f_surface_get_width(global[v_application_surface]);
  const Value height = f_surface_get_height(global[v_application_surface]);
  if (!f_surface_exists(global[v_light_surf])) return;
  f_surface_set_target(global[v_light_surf]);
  f_gpu_set_blendmode(kBlendAdd);
  const Value xs = width / (global[v_camera_width] * global[v_camera_size]);
  const Value ys = height / (global[v_camera_height] * global[v_camera_size]);
  // Inside the with, self is each light in turn.
  tsl::With(par_light, [&] {
    f_draw_sprite_ext(self[v_light_sprite], self[v_image_index], (self[v_x] - global[v_cam_x]) * xs,
                      (self[v_y] - global[v_cam_y]) * ys, self[v_light_scale] * self[v_light_xscale] * xs,
                      self[v_light_scale] * self[v_light_yscale] * ys, self[v_light_angle],
                      self[v_light_color], self[v_light_alpha]);
  });
  f_gpu_set_blendmode(kBlendNormal);
  f_surface_reset_target();
}

// Clean Up: the surface freed while it exists; no light surface afterwards either way.
TSL_EVENT_IN(game::light_control, o_light_control, CleanUp, 0) {
  if (f_surface_exists(global[v_light_surf])) f_surface_free(global[v_light_surf]);
  global[v_light_surf] = -1;
}

}  // namespace game::light_control
