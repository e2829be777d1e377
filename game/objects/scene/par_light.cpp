// par_light: the parent of glowing instances. It gives each its light (a sprite drawn
// additively, apart from the instance's own sprite); the light controller draws every light onto
// its light surface while it keeps one, and without it each light draws itself here.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::light {

TSL_EVENT_IN(game::light, par_light, PreCreate, 0) {
  f_event_inherited();
  self[v_light_sprite] = s_light;
  self[v_light_scale] = 1;
  self[v_light_xscale] = 1;
  self[v_light_yscale] = 1;
  self[v_light_angle] = 0;
  self[v_light_color] = kWhite;
  self[v_light_alpha] = 1;
}

TSL_EVENT_IN(game::light, par_light, Create, 0) {
  if (!global[v_has_light_surf]) self[v_visible] = true;
}

// Draw: the light by itself, added to what is drawn, while no light surface collects the lights.
TSL_EVENT_IN(game::light, par_light, Draw, 0) {
  if (global[v_has_light_surf]) return;
  f_gpu_set_blendmode(kBlendAdd);
  f_draw_sprite_ext(self[v_light_sprite], self[v_image_index], self[v_x], self[v_y],
                    self[v_light_scale] * self[v_light_xscale], self[v_light_scale] * self[v_light_yscale],
                    self[v_light_angle], self[v_light_color], self[v_light_alpha]);
  f_gpu_set_blendmode(kBlendNormal);
}

}  // namespace game::light
