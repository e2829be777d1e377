// The skill tree's prerequisite lines and nodes, drawn by the station's Draw GUI into the tree's
// surface. Every line runs from a prerequisite toward its node, growing while the node appears,
// coloured by whether the node is bought, affordable or not, and dimmed while a counter of another
// currency is hovered; the pass also writes every holder's screen position. Every node that has
// appeared and lies near the screen is composed in the small node surface (shape, icon clipped to
// it, frame, light sweep, flash), glows, and carries its particle systems and particles and, when
// selected, four corners; its buy and refund inputs are handled just before it is drawn.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills {

// The handle is looked up by name on every call. A uniform goes to the shader that is currently
// set, so these helpers have to run between f_shader_set and f_shader_reset, as DrawLines arranges
// for DrawLine.
void SetUniform(const Value& p_shader, const char* p_name, const Value& p_a) {
  f_shader_set_uniform_f(f_shader_get_uniform(p_shader, Value(p_name)), p_a);
}
void SetUniform(const Value& p_shader, const char* p_name, const Value& p_a, const Value& p_b) {
  f_shader_set_uniform_f(f_shader_get_uniform(p_shader, Value(p_name)), p_a, p_b);
}
void SetUniform(const Value& p_shader, const char* p_name, const Value& p_a, const Value& p_b,
                const Value& p_c, const Value& p_d) {
  f_shader_set_uniform_f(f_shader_get_uniform(p_shader, Value(p_name)), p_a, p_b, p_c, p_d);
}
void SetTexel(const Value& p_shader, const Value& p_sprite) {
  const Value texture = f_sprite_get_texture(p_sprite, 0);
  SetUniform(p_shader, "u_texel", f_texture_get_texel_width(texture), f_texture_get_texel_height(texture));
}
// Hands over the left, top, right and bottom of the sprite's frame 0 on its texture page, in that
// order.
void SetUvs(const Value& p_shader, const char* p_name, const Value& p_sprite) {
  const Value uvs = f_sprite_get_uvs(p_sprite, 0);
  SetUniform(p_shader, p_name, uvs[0], uvs[1], uvs[2], uvs[3]);
}

// The write mask is global draw state and holds until the next call, so DrawLines and DrawNode
// both end with this one to leave later drawing unmasked.
void WriteAll() {
  f_gpu_set_colorwriteenable(true, true, true, true);
}
// Keeps the target's alpha as it is: what is drawn recolours pixels but can neither add to nor cut
// into the shape already there.
void WriteColour() {
  f_gpu_set_colorwriteenable(true, true, true, false);
}
void WriteAlpha() {
  f_gpu_set_colorwriteenable(false, false, false, true);
}

// Visits the live particles and drops the dead ones on the way. Deleting entry k moves the next
// one into its place, so k steps back: with three entries and the second dead, the third slides to
// index 1 and is visited there. The count lives in its own variable and must fall with every
// deletion, or the loop would read past the end of the list.
void ForEachLive(const Value& p_owner, const tsl::Variable& p_list, const tsl::Variable& p_count,
                 const std::function<void(const Value&)>& p_body) {
  for (Value k = 0; k < p_owner[p_count]; k += 1) {
    const Value particle = p_owner[p_list][k];
    if (f_instance_exists(particle)) {
      p_body(particle);
      continue;
    }
    f_array_delete(p_owner[p_list], k, 1);
    k -= 1;
    p_owner[p_count] -= 1;
  }
}

}  // namespace game::skills

namespace game::skills::upgrade_area_tree {

// Colours are blue, green, red from the high byte down, so 0xFFFA00 is cyan and 0x3E00FF is red.
constexpr int32_t kBought = 0xFFFA00, kAffordable = 0x22FF00, kTooDear = 0x3E00FF;
constexpr double kLineTimeDivisor = 10;
constexpr double kOtherCurrencyDim = 0.9;
// Both margins are in the units of the frame's width and height and do not grow with the tree's
// scale.
constexpr double kCullMargin = 48;
constexpr double kNodeCullMargin = 32;
constexpr double kGlowAlpha = 0.6;
// The badge's sheet: the flash, the shape and the frame; rare frames advance every 19 ms.
constexpr int32_t kFlashFrame = 0, kShapeFrame = 1, kFrameFrame = 2;
constexpr double kRainbowFrameMs = 19;
constexpr double kFlashLength = 12;
// The selection corners: their distance, its pulse and its growth with the selection's pop.
constexpr double kCornerRadius = 16, kCornerPulse = 2, kCornerPop = 4;
constexpr int32_t kCorners = 4;

// How a line into a node looks.
struct LineStyle {
  Value colour, strip, amount, glow;
};
// The maximum is tested first because RenewPrice leaves v_has_enough_money false at the last
// level; tested later, a finished node's line would come out as too dear. Until HighlightLine
// reaches the node, its line stays dotted.
LineStyle StyleOf(tsl::Holder& self, const Value& p_holder) {
  if (p_holder[v_is_on_max_level]) {
    if (p_holder[v_is_line_on_max]) return {kBought, s_skill_line, 1, 0.45};
    return {self[v_line_dotted_color], s_skill_line_dotted, 0, 0.45};
  }
  if (p_holder[v_has_enough_money]) return {kAffordable, s_skill_line, 0.8, 0.45};
  return {kTooDear, s_skill_line, 0, 0};
}

// The opacity of a node or its lines: lines and nodes of other currencies than the hovered
// counter's fade to a tenth.
Value CurrencyOpacity(tsl::Holder& self, const Value& p_skill, const Value& p_fade) {
  if (p_skill[v_currency] == self[v_skill_collectable_highlight]) return p_fade;
  // With the highlight fully eased in, 1 - 1 * 0.9 leaves 0.1 of the fade; halfway it leaves 0.55,
  // and at 0 nothing is dimmed.
  return p_fade * (1 - self[v_skill_collectable_highlight_lerp] * kOtherCurrencyDim);
}

bool OnScreen(const Value& p_x, const Value& p_y, const ScreenFrame& p_frame, double p_margin) {
  return p_x >= -p_margin && p_y >= -p_margin && p_x <= p_frame.w + p_margin && p_y <= p_frame.h + p_margin;
}

void DrawLine(tsl::Holder& self, const Value& p_holder, const Value& p_prerequisite,
              const ScreenFrame& p_frame) {
  const Value skill = p_holder[v_skill];
  const Value opacity = CurrencyOpacity(self, skill, p_frame.fade);
  // The prerequisite is a skill record, not a holder, so its screen place is worked out here; the
  // node's own v_xx and v_yy were written by DrawLines just before.
  const Value sx = p_frame.ox + p_prerequisite[v_x] * p_frame.s;
  const Value sy = p_frame.oy + p_prerequisite[v_y] * p_frame.s;
  // The far end travels with v_lerp_in, which Reveal caps at 1: from 100 toward a node at 180, a
  // value of 0.25 puts it at 120.
  const Value ex = f_lerp(sx, p_holder[v_xx], p_holder[v_lerp_in]);
  const Value ey = f_lerp(sy, p_holder[v_yy], p_holder[v_lerp_in]);
  // Only the two ends are tested, so a line with both ends beyond the margin is skipped, unless
  // its prerequisite has "final" in its name. f_string_pos counts from 1 and gives 0 when nothing
  // is found.
  const bool visible = f_string_pos("final"_s, p_prerequisite[v_name]) != 0 ||
                       OnScreen(sx, sy, p_frame, kCullMargin) || OnScreen(ex, ey, p_frame, kCullMargin);
  if (!visible) return;
  const LineStyle style = StyleOf(self, p_holder);
  const Value length = f_point_distance(sx, sy, ex, ey);
  const Value direction = f_point_direction(sx, sy, ex, ey);
  // The offset comes from unscaled tree coordinates, so panning or zooming does not change it,
  // while u_dist follows the length on the screen.
  game::skills::SetUniform(sh_skill_line, "u_offset", p_prerequisite[v_x] + p_prerequisite[v_y]);
  game::skills::SetUniform(sh_skill_line, "u_dist", length);
  game::skills::SetUniform(sh_skill_line, "u_amount", style.amount);
  // Stretches the strip to the line: a length of 96 over a strip 32 wide gives 3.
  const Value xscale = length / f_sprite_get_width(style.strip);
  f_gpu_set_blendmode(kBlendAdd);
  f_draw_sprite_ext(s_skill_line_glow, 0, sx, sy, xscale, 1, direction, style.colour, opacity * style.glow);
  f_gpu_set_blendmode(kBlendNormal);
  f_draw_sprite_ext(style.strip, 0, sx, sy, xscale, 1, direction, style.colour, opacity);
}

// The node's colour: bought, affordable or not.
Value NodeColour(const Value& p_holder) {
  const Value skill = p_holder[v_skill];
  // Compares the levels directly instead of reading v_is_on_max_level, which EaseLevel renews only
  // in the step.
  if (skill[v_level] >= skill[v_level_max]) return kBought;
  return p_holder[v_has_enough_money] ? kAffordable : kTooDear;
}

// The node's particle systems, in node space (scaled about its centre).
void DrawNodeSystems(const Value& p_holder, const Value& p_colour, const Value& p_opacity, const Value& p_x,
                     const Value& p_y, const ScreenFrame& p_frame) {
  // Moves the origin to the node and scales by the tree's scale, so each system is placed at 0, 0.
  // The frame's world matrix must be put back at the end, or everything drawn next would be
  // shifted and scaled too.
  f_matrix_set(kMatrixWorld, f_matrix_build(p_x, p_y, 0, 0, 0, 0, p_frame.s, p_frame.s, 1));
  const Value stream = p_holder[v_stream_particle];
  if (f_part_system_exists(stream)) {
    f_part_system_position(stream, 0, 0);
    f_part_system_color(stream, kAffordable, p_frame.fade * p_opacity);
    // StepStream turned automatic drawing off, so the stream has to be drawn by hand.
    f_part_system_drawit(stream);
  }
  const Value overlay = p_holder[v_overlay_particle];
  if (f_part_system_exists(overlay)) {
    f_part_system_position(overlay, 0, 0);
    f_part_system_color(overlay, p_colour, p_frame.fade);
    f_part_system_drawit(overlay);
  } else {
    p_holder[v_overlay_particle] = -1;
  }
  f_matrix_set(kMatrixWorld, p_frame.world);
}

// The badge composed in the node surface, turned by the node's wobble; the tree's surface is the
// target again afterwards (pushed once more, popped when the node is done).
void ComposeBadge(tsl::Holder& self, const Value& p_holder, const Value& p_colour, const Value& p_angle,
                  bool p_rare) {
  const Value cx = self[v_skill_surfw] / 2, cy = self[v_skill_surfh] / 2;
  const Value previous = f_surface_get_target();
  f_surface_set_target(self[v_skill_surf]);
  f_draw_clear_alpha(0, 0);
  Value frame_sprite = p_holder[v_sprite_bg], frame_index = kFrameFrame;
  if (p_rare) {
    // At a time of 1000, 1000 / 19 floors to 52, and a frame offset of 3 makes it frame 55.
    frame_index = f_floor(global[v_current_time] / kRainbowFrameMs) + p_holder[v_frame_offset];
    frame_sprite = global[v_skill_bg_rainbow_max];
    if (!p_holder[v_is_on_max_level])
      frame_sprite = p_holder[v_has_enough_money] ? global[v_skill_bg_rainbow_can_buy]
                                                  : global[v_skill_bg_rainbow_cant_buy];
  }
  WriteAll();
  // The shape is written with its alpha; the icon then changes colour only, so whatever sticks out
  // past the shape stays transparent. The frame writes alpha again, and the sweep and the flash
  // are held to the outline in the same way.
  f_draw_sprite_ext(p_holder[v_sprite_bg], kShapeFrame, cx, cy, 1, 1, p_angle, kWhite, 1);
  WriteColour();
  f_draw_sprite_ext(p_holder[v_sprite], 0, cx, cy, 1, 1, p_angle, kWhite, 1);
  WriteAll();
  f_draw_sprite_ext(frame_sprite, frame_index, cx, cy, 1, 1, p_angle, p_rare ? Value(kWhite) : p_colour, 1);
  if (p_holder[v_do_draw_light_overlay]) {
    WriteColour();
    f_draw_sprite_ext(p_holder[v_light_overlay_sprite], f_floor(p_holder[v_light_overlay_frame]), cx, cy, 1,
                      1, p_angle, kWhite, 1);
    WriteAll();
  }
  if (p_holder[v_delay_white] > 0) {
    WriteColour();
    // Fog from 0 to 1 turns the sprite flat white and keeps its alpha. It must be switched off
    // again, or later sprites would be white as well.
    f_gpu_set_fog(true, kWhite, 0, 1);
    // CascadePop starts the flash at 24, which gives 2 here; the value is 1 with 12 steps left and
    // 0.5 with 6, so the fade falls in the last 12 steps.
    f_draw_sprite_ext(p_holder[v_sprite_bg], kFlashFrame, cx, cy, 1, 1, p_angle, kWhite,
                      p_holder[v_delay_white] / kFlashLength);
    f_gpu_set_fog(false, kWhite, 0, 1);
    WriteAll();
  }
  f_surface_reset_target();
  f_surface_set_target(previous);
}

// A particle drawn about the node, its place and scale in tree units.
void DrawNodeParticle(const Value& p_particle, const Value& p_x, const Value& p_y, const Value& p_alpha,
                      const ScreenFrame& p_frame) {
  f_draw_sprite_ext(p_particle[v_sprite_index], p_particle[v_image_index], p_x + p_particle[v_x] * p_frame.s,
                    p_y + p_particle[v_y] * p_frame.s, p_particle[v_image_xscale] * p_frame.s,
                    p_particle[v_image_yscale] * p_frame.s, p_particle[v_image_angle],
                    p_particle[v_image_blend], p_alpha);
}

void DrawNodeParticles(const Value& p_holder, const Value& p_opacity, bool p_rare, const Value& p_x,
                       const Value& p_y, const ScreenFrame& p_frame) {
  game::skills::ForEachLive(p_holder, v_buy_particles, v_buy_particles_n, [&](const Value& particle) {
    if (particle[v_delay_start] <= 0) DrawNodeParticle(particle, p_x, p_y, particle[v_image_alpha], p_frame);
  });
  // The rainbow particles are one list shared by the rare nodes below their maximum. Dead entries
  // are skipped and left in it, unlike the node's own, which ForEachLive removes.
  if (p_holder[v_is_on_max_level] || !p_rare) return;
  for (Value k = 0; k < p_frame.rainbow_n; k += 1) {
    const Value particle = p_frame.rainbow[k];
    if (f_instance_exists(particle))
      DrawNodeParticle(particle, p_x, p_y, particle[v_image_alpha] * p_opacity, p_frame);
  }
}

void DrawCorners(const Value& p_holder, const Value& p_angle, const ScreenFrame& p_frame) {
  // At rest the radius swings between 14 and 18 tree units as the clock turns; a fresh selection
  // effect of 1 adds 4, which EaseSprings lets die away.
  const Value radius =
      (kCornerRadius + f_dcos(p_frame.clock) * kCornerPulse + p_holder[v_selected_effect] * kCornerPop) *
      p_frame.s;
  for (Value q = 0; q < kCorners; q += 1) {
    const Value corner = q * 90 + p_angle;
    // Sine is subtracted because y grows downward: corner 1 at angle 0 sits straight above the
    // node.
    f_draw_sprite_ext(s_skill_selected_corners, q, p_holder[v_xx] + f_dcos(corner) * radius,
                      p_holder[v_yy] - f_dsin(corner) * radius, p_frame.s, p_frame.s, p_angle, kWhite,
                      p_frame.fade);
  }
}

void DrawNode(tsl::Holder& self, const Value& p_holder, const ScreenFrame& p_frame) {
  const Value x = p_holder[v_xx], y = p_holder[v_yy];
  // Returns before the inputs are handled and before any surface is pushed, so a node off the
  // screen can be neither bought nor refunded here.
  if (!OnScreen(x, y, p_frame, kNodeCullMargin)) return;
  const Value skill = p_holder[v_skill];
  const Value angle = p_holder[v_spring_angle] + p_holder[v_spring_buy_angle];
  // A pop squash of 1.8 makes the badge 1.8 times as wide and 1 / 1.8, about 0.56 times, as high.
  const Value sx = p_holder[v_xscl] * p_holder[v_spring_xscl] * p_frame.s;
  const Value sy = p_holder[v_yscl] * p_holder[v_spring_yscl] * p_frame.s;
  const bool rare = skill[v_type] >= 1;
  game::skills::DebugRefund(p_holder);
  // Taken after the refund but before the purchase, so a level bought in this pass does not alter
  // this colour until the next one.
  const Value colour = NodeColour(p_holder);
  game::skills::BuyNextLevel(self, p_holder);
  const Value opacity = CurrencyOpacity(self, skill, p_frame.fade);
  WriteColour();
  DrawNodeSystems(p_holder, colour, opacity, x, y, p_frame);
  ComposeBadge(self, p_holder, colour, angle, rare);
  WriteColour();
  f_gpu_set_blendmode(kBlendAdd);
  f_draw_sprite_ext(s_skill_glow, 0, x, y, sx, sy, angle, colour, opacity * kGlowAlpha);
  f_gpu_set_blendmode(kBlendNormal);
  // A surface is placed by its top left corner, hence half its scaled size is taken off: 48 wide
  // at scale 2 starts 48 left of the node. The angle is 0 because ComposeBadge already turned the
  // badge.
  f_draw_surface_ext(self[v_skill_surf], x - self[v_skill_surfw] * sx * 0.5,
                     y - self[v_skill_surfh] * sy * 0.5, sx, sy, 0, kWhite, opacity);
  DrawNodeParticles(p_holder, opacity, rare, x, y, p_frame);
  if (p_holder[v_is_selected]) DrawCorners(p_holder, angle, p_frame);
  WriteAll();
  // Pops the target that ComposeBadge pushed; the two must stay paired, or the target stack would
  // grow with every node drawn.
  f_surface_reset_target();
}

}  // namespace game::skills::upgrade_area_tree

namespace game::skills {

void DrawLines(tsl::Holder& self, const ScreenFrame& p_frame) {
  using namespace upgrade_area_tree;
  // Surfaces can be lost at any time, so the node surface is made again here. DrawNodes relies on
  // it and on the positions written below, so this pass has to run first.
  if (!f_surface_exists(self[v_skill_surf]))
    self[v_skill_surf] = f_surface_create(self[v_skill_surfw], self[v_skill_surfh]);
  f_draw_set_colour(kWhite);
  f_shader_set(sh_skill_line);
  SetUniform(sh_skill_line, "u_time", global[v_current_time] / kLineTimeDivisor);
  WriteColour();
  const Value all = global[v_all_skills];
  for (Value i = 0; i < self[v_skill_holders_n]; i += 1) {
    const Value holder = p_frame.holders[i];
    // Written before the unlocked test, so locked holders get a position too; NodeSound reads it
    // in the step.
    holder[v_xx] = p_frame.ox + holder[v_x] * p_frame.s;
    holder[v_yy] = p_frame.oy + holder[v_y] * p_frame.s;
    const Value skill = holder[v_skill];
    if (!skill[v_is_unlocked]) continue;
    // The same indices pick holders in the step and skill records here, so both arrays must keep
    // one order.
    for (Value j = 0; j < skill[v_skills_needed_n]; j += 1)
      DrawLine(self, holder, all[skill[v_skills_needed][j]], p_frame);
  }
  WriteAll();
  f_shader_reset();
  f_draw_set_colour(kWhite);
}

void DrawNodes(tsl::Holder& self, const ScreenFrame& p_frame) {
  using namespace upgrade_area_tree;
  for (Value i = 0; i < self[v_skill_holders_n]; i += 1) {
    const Value holder = p_frame.holders[i];
    // The empty body makes this a pure clean-up, which also reaches holders that are hidden or off
    // the screen and whose particles DrawNode would never visit.
    ForEachLive(holder, v_buy_particles, v_buy_particles_n, [](const Value&) {});
    if (holder[v_do_draw_self]) DrawNode(self, holder, p_frame);
  }
}

}  // namespace game::skills
