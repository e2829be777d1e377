// par_parallax: the parent of every background layer: a sprite that follows the camera at its
// own rate (parallax_xfactor, parallax_yfactor, set by each concrete layer), may drift with the
// game's time, wraps horizontally every sprite width, and may be stretched to repeat across the
// view and to fill it downwards. The computed place and scale (xx, yy, xscl, yscl) are kept for
// layers that draw themselves and for the ocean passes.

#include "game/Game_Names.h"

namespace game::parallax {

// The view size the layers are laid out for; a larger view moves the reference point.
constexpr double kReferenceWidth = 640;
constexpr double kReferenceHeight = 360;
// View widths a horizontally repeated layer spans, and its extra height when stretched.
constexpr int32_t kRepeatWidths = 5;
constexpr double kStretchExtra = 1.5;

TSL_EVENT_IN(game::parallax, par_parallax, Create, 0) {
  self[v_do_draw_self] = true;
  self[v_repeat_horizontally] = false;
  self[v_repeat_vertically] = false;
  self[v_parallax_width] = f_sprite_get_width(self[v_sprite_index]);
  self[v_parallax_height] = f_sprite_get_height(self[v_sprite_index]);
  self[v_xoffset] = 0;
  self[v_yoffset] = 0;
  self[v_parallax_xoffset] = self[v_x];
  self[v_parallax_yoffset] = self[v_y];
  self[v_xx] = 0;
  self[v_yy] = 0;
  self[v_xscl] = self[v_image_xscale];
  self[v_yscl] = self[v_image_yscale];
  self[v_move_xfactor] = 0;
  self[v_move_yfactor] = 0;
}

TSL_EVENT_IN(game::parallax, par_parallax, Draw, 0) {
  if (global[v_skill_tree_disable_draw]) return;
  const Value ox = self[v_xoffset] + (self[v_parallax_xoffset] + global[v_time] * self[v_move_xfactor]);
  const Value oy = self[v_yoffset] + (self[v_parallax_yoffset] + global[v_time] * self[v_move_yfactor]);
  const Value extra_w = global[v_camera_width] - kReferenceWidth;
  const Value extra_h = global[v_camera_height] - kReferenceHeight;
  const Value cy = global[v_cam_y] - global[v_parallax_camera_yoffset];
  // The reference point moves left by half the extra width and down by half the extra height.
  const Value vx = global[v_cam_x] - extra_w / 2;
  const Value vy = cy + extra_h / 2;
  self[v_xx] = vx * self[v_parallax_xfactor] + ox;
  self[v_yy] = vy * self[v_parallax_yfactor] + oy;
  self[v_xx] = ((self[v_xx] - vx) % self[v_parallax_width]) + vx;
  self[v_xscl] = self[v_image_xscale];
  self[v_yscl] = self[v_image_yscale];
  if (self[v_repeat_horizontally]) {
    self[v_xscl] = global[v_camera_width] / self[v_parallax_width] * kRepeatWidths;
    self[v_xx] -= self[v_parallax_width] * (kRepeatWidths / 2);
  }
  if (self[v_repeat_vertically]) {
    const Value h = f_max(global[v_cam_y] - self[v_y], 0) +
                    f_max(global[v_camera_height] - self[v_parallax_height], 0) +
                    f_abs(self[v_parallax_yoffset]);
    self[v_yscl] = kStretchExtra + h / self[v_parallax_height];
  }
  if (self[v_do_draw_self])
    f_draw_sprite_ext(self[v_sprite_index], 0, self[v_xx], self[v_yy], self[v_xscl], self[v_yscl], 0,
                      self[v_image_blend], self[v_image_alpha]);
}

}  // namespace game::parallax
