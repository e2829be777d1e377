// The skill tree's background area, drawn first into the tree's surface by the station's Draw
// GUI: the shader-lit backdrop the size of the area, which moves with the view; while the screen
// opens, a glowing edge sweeping up from the bottom and uncovering the backdrop below it; a soft
// shadow, a dark border (and a second copy fixed to the surface), and a two-layer foreground
// frame that closes in as the screen opens.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills::upgrade_area_backdrop {

constexpr int32_t kFrontColour = 0x1C0003, kShadowColour = 0x370218;
constexpr double kBackdropTimeDivisor = 4;
constexpr double kEdgeIntensityClosed = 1.5, kEdgeIntensityOpen = 0.1;
constexpr double kShadowInset = 32, kShadowAlpha = 0.6;
// The foreground layers' rest margins, how much wider they start, and their clocks.
constexpr double kFrontMargin = 0, kBackMargin = 40, kClosingMargin = 60;
constexpr double kFrontTimeDivisor = 3, kBackTimeDivisor = 12, kBackTimePhase = 160;
constexpr double kQuarterTurn = 90;

struct Area {
  Value x, y, w, h;
};

void DrawBackdropTexture(tsl::Holder& self, const Area& p_area, const ScreenFrame& p_frame) {
  f_gpu_set_blendmode(kBlendSubtract);
  f_draw_rectangle(p_area.x, p_area.y, p_area.x + p_area.w - 1, p_area.y + p_area.h - 1, false);
  f_gpu_set_blendmode(kBlendNormal);
  if (self[v_lerp_ui_surface] < 1) game::skills::WriteColour();
  const Value shader = sh_skill_backdrop;
  f_shader_set(shader);
  SetTexel(shader, s_skill_tree_backdrop);
  SetUniform(shader, "u_time", global[v_current_time] / kBackdropTimeDivisor);
  SetUvs(shader, "u_uvs", s_skill_tree_backdrop);
  SetUniform(shader, "u_offset", p_frame.dx, p_frame.dy);
  f_draw_sprite_ext(s_skill_tree_backdrop, 0, p_area.x, p_area.y,
                    p_area.w / f_sprite_get_width(s_skill_tree_backdrop),
                    p_area.h / f_sprite_get_height(s_skill_tree_backdrop), 0, kWhite, 1);
  f_shader_reset();
}

// The part of the area below the edge is uncovered, the edge's own shape added, and the edge drawn
// glowing over it.
void DrawOpeningEdge(tsl::Holder& self, const Area& p_area, const ScreenFrame& p_frame) {
  if (self[v_lerp_ui_surface] >= 1) return;
  const Value eh = f_sprite_get_height(s_skill_tree_edge);
  const Value ey = p_area.y + f_lerp(p_area.h + eh, -eh, self[v_lerp_ui_surface]);
  const Value xscale = p_area.w / f_sprite_get_width(s_skill_tree_edge);
  game::skills::WriteAlpha();
  f_draw_rectangle(p_area.x, ey + eh, p_area.x + p_area.w - 1, p_area.y + p_area.h - 1, false);
  const Value shader = sh_skill_edge;
  f_shader_set(shader);
  SetUniform(shader, "u_intensity",
             f_lerp(kEdgeIntensityClosed, kEdgeIntensityOpen, self[v_lerp_ui_surface]));
  SetUniform(shader, "u_time", global[v_current_time] / kBackdropTimeDivisor);
  SetUniform(shader, "u_offset", p_frame.dx, p_frame.dy);
  SetTexel(shader, s_skill_tree_edge);
  SetUvs(shader, "u_uv", s_skill_tree_edge);
  SetUniform(shader, "u_is_mask", 1);
  f_draw_sprite_ext(s_skill_tree_edge, 0, p_area.x, ey, xscale, 1, 0, kWhite, 1);
  game::skills::WriteAll();
  f_gpu_set_blendmode(kBlendAdd);
  SetUniform(shader, "u_is_mask", 0);
  f_draw_sprite_ext(s_skill_tree_edge, 0, p_area.x, ey, xscale, 1, 0, kWhite, 1);
  f_gpu_set_blendmode(kBlendNormal);
  f_shader_reset();
}

void DrawShadowAndBorder(tsl::Holder& self, const Area& p_area) {
  game::skills::WriteColour();
  f_draw_sprite_ext(s_vignette, 0, p_area.x + kShadowInset, p_area.y - kShadowInset,
                    (p_area.w - 2 * kShadowInset) / f_sprite_get_width(s_vignette),
                    (p_area.h + 2 * kShadowInset) / f_sprite_get_height(s_vignette), 0, kShadowColour,
                    kShadowAlpha);
  game::skills::WriteAll();
  const Value xscale = (self[v_border_w_offset] + p_area.w) / self[v_border_w];
  const Value yscale = (self[v_border_h_offset] + p_area.h) / self[v_border_h];
  f_draw_sprite_ext(self[v_border], 0, p_area.x - self[v_border_w_offset] / 2,
                    p_area.y - self[v_border_h_offset] / 2, xscale, yscale, 0, kBlack, 1);
  f_draw_sprite_ext(s_ocean_border, 0, -self[v_border_w_offset] / 2, -self[v_border_h_offset] / 2, xscale,
                    yscale, 0, kBlack, 1);
}

// One foreground layer: the frame around the area enlarged by the margin, and again turned a
// quarter from the bottom-left corner of the enlarged area.
void DrawForegroundLayer(tsl::Holder& self, const Area& p_area, const Value& p_margin,
                         const Value& p_colour) {
  const Value fx = p_area.x - p_margin / 2, fy = p_area.y - p_margin / 2;
  f_draw_sprite_ext(self[v_fg], 0, fx, fy, (p_area.w + p_margin) / self[v_fg_w],
                    (p_area.h + p_margin) / self[v_fg_h], 0, p_colour, 1);
  f_draw_sprite_ext(self[v_fg], 0, fx, fy + p_area.h - 2 * (fy - p_area.y),
                    (p_area.h + p_margin) / self[v_fg_w], (p_area.w + p_margin) / self[v_fg_h], kQuarterTurn,
                    p_colour, 1);
}

void DrawForeground(tsl::Holder& self, const Area& p_area) {
  const Value shader = sh_foreground;
  f_shader_set(shader);
  SetUniform(shader, "u_time", global[v_current_time] / kFrontTimeDivisor);
  SetUvs(shader, "u_uv", self[v_fg]);
  SetTexel(shader, self[v_fg]);
  DrawForegroundLayer(self, p_area, kFrontMargin + kClosingMargin * (1 - self[v_lerp_foreground_front]),
                      kFrontColour);
  SetUniform(shader, "u_time", global[v_current_time] / kBackTimeDivisor + kBackTimePhase);
  DrawForegroundLayer(self, p_area, kBackMargin + kClosingMargin * (1 - self[v_lerp_foreground_back]),
                      kBlack);
  f_shader_reset();
  game::skills::WriteAll();
}

}  // namespace game::skills::upgrade_area_backdrop

namespace game::skills {

void DrawBackdrop(tsl::Holder& self, const ScreenFrame& p_frame) {
  using namespace upgrade_area_backdrop;
  const Area area{p_frame.w / 2 - p_frame.dx - self[v_bg_area_w] / 2,
                  p_frame.h / 2 - p_frame.dy - self[v_bg_area_h] / 2, self[v_bg_area_w], self[v_bg_area_h]};
  DrawBackdropTexture(self, area, p_frame);
  DrawOpeningEdge(self, area, p_frame);
  DrawShadowAndBorder(self, area);
  DrawForeground(self, area);
}

}  // namespace game::skills
