// The dive-site submarine's drawing. Draw: its trail, its hull outlined while selected and
// flashing white, and with the refill skills its light and the slowly turning ring of its refill
// area, added over the scene. Draw GUI: the end-of-expedition dialog while it opens, shows or
// closes: a dark backdrop, the panel on its spring, the title and the two buttons (whose input
// button_draw handles). Both leave the matrix, font, alignment, blending and fog as they found them.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"
#include "game/objects/submarine/Travel_Screen.h"

namespace game::submarine_leave_draw {

constexpr double kLightStrength = 0.9;
constexpr double kRingAlpha = 0.45, kRingTurnDivisor = 100;
constexpr double kClosed = 0.01;
constexpr double kBackdrop = 0.8;
constexpr double kPanelWidth = 200, kPanelHeight = 80;
constexpr double kSlide = 32, kLift = 4, kTitleAbove = 20, kButtonsBelow = 20, kButtonsApart = 40;
constexpr int32_t kAlignLeft = -1, kAlignCentre = 1;

TSL_EVENT_IN(game::submarine_leave_draw, o_submarine_leave, Draw, 0) {
  const Value ox = self[v_x] + self[v_xoffset];
  const Value oy = self[v_y] + self[v_yoffset];
  self[v_draw_particles](ox, oy);
  const Value angle = self[v_image_angle] + self[v_angle_offset];
  const game::hub::SpriteDraw hull{.sprite = self[v_sprite_index],
                                   .frame = self[v_image_index],
                                   .x = ox,
                                   .y = oy,
                                   .xscale = self[v_imagexscale] * self[v_springxscale],
                                   .yscale = self[v_imageyscale] * self[v_springyscale],
                                   .angle = angle,
                                   .colour = self[v_image_blend],
                                   .alpha = self[v_image_alpha]};
  game::hub::DrawOutlined(sh_outline, hull, self[v_lerp_selected]);
  if (self[v_delay_white] > 0)
    game::hub::DrawWhite(hull, self[v_image_alpha] * self[v_delay_white] / self[v_timer_white]);
  if (!(self[v_bubble_range] > 0)) return;
  const Value light_scale = self[v_light_scale] * self[v_bubble_range_base_scl];
  const Value ring_scale = self[v_bubble_range_lerp] * self[v_bubble_range_base_scl];
  f_gpu_set_blendmode(kBlendAdd);
  f_draw_sprite_ext(self[v_light_sprite], 0, self[v_bubble_x], self[v_bubble_y], light_scale, light_scale,
                    angle, self[v_light_color],
                    self[v_light_alpha] * kLightStrength * self[v_bubble_range_lerp]);
  f_draw_sprite_ext(s_refill_area, 0, self[v_bubble_x], self[v_bubble_y], ring_scale, ring_scale,
                    global[v_time] / kRingTurnDivisor, self[v_light_color], kRingAlpha);
  f_gpu_set_blendmode(kBlendNormal);
}

// The end-of-expedition dialog, rising into place as it opens.
TSL_EVENT_IN(game::submarine_leave_draw, o_submarine_leave, Draw, 64) {
  if (self[v_lerp_ui] <= kClosed) return;
  const Value font = f_draw_get_font();
  const Value world = f_matrix_get(kMatrixWorld);
  const Value k = self[v_lerp_ui] * self[v_lerp_ui];
  const Value cx = global[v_ui_width] / 2;
  Value cy = global[v_ui_height] / 2 + kSlide * (1 - k);
  f_draw_set_alpha(kBackdrop * k);
  f_draw_set_colour(kBlack);
  f_draw_rectangle(0, 0, global[v_ui_width], global[v_ui_height], false);
  f_draw_set_colour(-1);
  f_draw_set_alpha(1);
  f_matrix_set(kMatrixWorld, f_matrix_build(cx, cy, 0, 0, 0, self[v_ui_spring_angle], self[v_ui_spring_xscl],
                                            self[v_ui_spring_yscl], 1));
  f_draw_sprite_ext(s_ui_panel, 0, -kPanelWidth / 2, -kPanelHeight / 2,
                    kPanelWidth / f_sprite_get_width(s_ui_panel),
                    kPanelHeight / f_sprite_get_height(s_ui_panel), 0, -1, k);
  f_matrix_set(kMatrixWorld, world);
  cy -= kLift;
  game::submarine::UseHeadingFont();
  draw_set_align(kAlignCentre, kAlignCentre);
  draw_text_outline(cx, cy - kTitleAbove, f_ds_map_find_value(global[v_string_map], "end_expedition"_s),
                    self[v_ui_spring_xscl], self[v_ui_spring_yscl], kWhite, kBlack, k);
  draw_set_align(kAlignLeft, kAlignLeft);
  f_draw_set_font(font);
  for (Value i = 0; i < self[v_buttons_n]; ++i)
    self[v_button_draw](cx + kButtonsApart * (-1 + 2 * i / (self[v_buttons_n] - 1)), cy + kButtonsBelow,
                        self[v_buttons][i], k);
}

}  // namespace game::submarine_leave_draw
