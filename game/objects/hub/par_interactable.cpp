// par_interactable: the parent of everything on the hub that the player walks up to and uses.
// Its children set can_interact and when_interact (methods) before they run its Create, and
// override its defaults after. Each unpaused Step measures dis from the reference point (x +
// range_xoffset, y + range_yoffset) to the player; the object is selected while dis <= range,
// can_interact() holds and no interface screen is open (global.interactable_ui is noone); the
// interact press (or, with interact_on_hold, every held step) then runs when_interact() and
// clears the input's interact and ui_back, so that instances stepped later see no press. Draw
// draws the sprite outlined, its white flash and its fading broken version; Draw End the guide
// arrow others lead the player with.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"

namespace game::hub::interactable {

constexpr double kDefaultRange = 24;
constexpr int32_t kWhiteTimer = 12;
constexpr double kScaleEase = 0.2;
// The outline eases in faster as it grows and out at a fixed rate.
constexpr double kOutlineInBase = 0.1, kOutlineInGrowth = 0.2, kOutlineOut = 0.3;
// The guide arrow: its easing, height over the object, drop-in, bob (pixels and clock divisor),
// and the pop-in width.
constexpr double kArrowEase = 0.3;
constexpr double kArrowHeight = 80, kArrowDrop = 16, kArrowBob = 2, kArrowBobDivisor = 4;
constexpr double kArrowPopScale = 1.4;
// The squash-and-stretch spring's stiffness and rate.
constexpr double kSpring = 0.5, kSpringRate = 0.2;
// A repair's debris: how many, how far about the object (and how high above it), how fast each
// plays.
constexpr int32_t kDebrisFewest = 20, kDebrisMost = 28;
constexpr double kDebrisSpreadX = 64, kDebrisAbove = 48, kDebrisSpreadY = 24;
constexpr double kDebrisAnimationLow = 0.2, kDebrisAnimationHigh = 0.3;
// A repair: its sound's priority, the flash, the squash. A held transfer's quickening.
constexpr int32_t kRepairSoundPriority = 2, kRepairFlash = 48;
constexpr double kRepairSquash = 1.4;
constexpr double kTransferStepDown = 0.3;
// A counter label: the gap between icon and text, the white flash's fade, the world matrix, and
// its fading out in the final cutscene.
constexpr double kLabelGap = 4, kLabelFlashFade = 12, kLabelFadeOut = 0.2;
constexpr int32_t kAlignLeft = 0, kAlignMiddle = 1, kAlignReset = -1;

namespace {

// A repair's shower of debris about (p_x, p_y): 20 to 28 effects above the object, each one of
// the two debris sprites at a random frame (the later two twice as likely), left to play out where
// it appears. Each coordinate's side is drawn before its distance.
void ScatterRepairDebris(const Value& p_x, const Value& p_y) {
  const Value count = f_irandom_range(kDebrisFewest, kDebrisMost);
  for (Value i = 0; i < count; ++i) {
    const Value side_x = f_choose(-1, 1);
    const Value px = p_x + f_random(kDebrisSpreadX) * side_x;
    const Value side_y = f_choose(-1, 1);
    const Value py = p_y - kDebrisAbove + f_random(kDebrisSpreadY) * side_y;
    const Value debris = f_instance_create_depth(px, py, 0, o_vfx);
    tsl::With(debris, [&] {
      tsl::Holder& piece = tsl::Context::Innermost()->Self();
      piece[v_sprite_index] = f_choose(s_menu_logo_particle_big, s_safe_debris_01);
      piece[v_image_index] = f_choose(0, 1, 1, 2, 2);
      piece[v_imagespeed] = f_random_range(kDebrisAnimationLow, kDebrisAnimationHigh);
    });
  }
}

}  // namespace

}  // namespace game::hub::interactable

namespace game::hub {

void SetOutlineShader(const tsl::Value& p_shader, const tsl::Value& p_sprite, const tsl::Value& p_frame,
                      const tsl::Value& p_alpha) {
  f_shader_set(p_shader);
  const tsl::Value texture = f_sprite_get_texture(p_sprite, p_frame);
  f_shader_set_uniform_f(f_shader_get_uniform(p_shader, "u_alpha"_s), p_alpha);
  f_shader_set_uniform_f(f_shader_get_uniform(p_shader, "u_texel"_s), f_texture_get_texel_width(texture),
                         f_texture_get_texel_height(texture));
}

void Draw(const SpriteDraw& p_draw) {
  f_draw_sprite_ext(p_draw.sprite, p_draw.frame, p_draw.x, p_draw.y, p_draw.xscale, p_draw.yscale,
                    p_draw.angle, p_draw.colour, p_draw.alpha);
}

void DrawWhite(SpriteDraw p_draw, const tsl::Value& p_alpha) {
  f_gpu_set_fog(true, kWhite, 0, 1);
  p_draw.alpha = p_alpha;
  Draw(p_draw);
  f_gpu_set_fog(false, kWhite, 0, 1);
}

void DrawOutlined(const tsl::Value& p_shader, const SpriteDraw& p_draw, const tsl::Value& p_outline) {
  SetOutlineShader(p_shader, p_draw.sprite, p_draw.frame, p_outline);
  Draw(p_draw);
  f_shader_reset();
}

void RestSprings(tsl::Holder& self) {
  self[v_springxscale] = 1;
  self[v_springyscale] = 1;
  self[v_springxscale_spd] = 0;
  self[v_springyscale_spd] = 0;
}

void StepPresence(tsl::Holder& self) {
  using namespace interactable;
  self[v_player] = par_player[v_id];
  self[v_imagexscale] = f_lerp(self[v_imagexscale], 1, kScaleEase);
  self[v_imageyscale] = f_lerp(self[v_imageyscale], 1, kScaleEase);
  if (self[v_delay_white] > 0) self[v_delay_white] -= 1;
  self[v_dis] = f_point_distance(self[v_x] + self[v_range_xoffset], self[v_y] + self[v_range_yoffset],
                                 self[v_player][v_x], self[v_player][v_y]);
}

void EaseOutline(tsl::Holder& self) {
  using namespace interactable;
  const Value outline = self[v_lerp_selected];
  self[v_lerp_selected] = self[v_is_selected]
                              ? f_lerp(outline, 1, kOutlineInBase + kOutlineInGrowth * outline)
                              : f_lerp(outline, 0, kOutlineOut);
}

void StepSprings(tsl::Holder& self) {
  StepSpring(self, v_springxscale, v_springxscale_spd);
  StepSpring(self, v_springyscale, v_springyscale_spd);
}

void StepSpring(tsl::Holder& self, const tsl::Variable& p_value, const tsl::Variable& p_speed) {
  using namespace interactable;
  self[p_speed] = f_lerp(self[p_speed], (1 - self[p_value]) * kSpring, kSpringRate);
  self[p_value] += self[p_speed];
}

void RepairShow(tsl::Holder& self) {
  using namespace interactable;
  play_sound(snd_safe_upgrade, kRepairSoundPriority);
  self[v_delay_white] = kRepairFlash;
  self[v_springxscale] = kRepairSquash;
  self[v_springyscale] = 1 / self[v_springxscale];
  ScatterRepairDebris(self[v_x], self[v_y]);
}

void DrawBody(tsl::Holder& self, const SpriteDraw& p_body) {
  DrawOutlined(sh_outline, p_body, self[v_lerp_selected]);
  if (self[v_delay_white] > 0)
    DrawWhite(p_body, self[v_image_alpha] * self[v_delay_white] / self[v_timer_white]);
  DrawBroken(self, p_body.frame);
}

void DrawBroken(tsl::Holder& self, const tsl::Value& p_frame) {
  if (!self[v_draw_destroied_version]) return;
  Draw({.sprite = self[v_destroied_sprite],
        .frame = p_frame,
        .x = self[v_xstart],
        .y = self[v_ystart],
        .xscale = self[v_imagexscale],
        .yscale = self[v_imageyscale],
        .angle = self[v_image_angle],
        .colour = self[v_image_blend],
        .alpha = 1 - self[v_image_alpha]});
}

void DrawCounterLabel(const CounterLabel& p_label) {
  using namespace interactable;
  const Value iw = f_sprite_get_width(p_label.icon);
  const Value w = real_string_width(p_label.text) + kLabelGap + iw;
  const Value world = f_matrix_get(kMatrixWorld);
  f_matrix_set(kMatrixWorld, f_matrix_build(f_round(p_label.x), f_round(p_label.y), 0, 0, 0, 0,
                                            p_label.xscale, p_label.yscale, 1));
  f_draw_sprite_ext(p_label.icon, 0, f_ceil(-w / 2 + iw / 2), 1, 1, 1, 0, kWhite, p_label.alpha);
  draw_set_align(kAlignLeft, kAlignMiddle);
  draw_text_outline(f_round(-w / 2 + iw + kLabelGap), 0, p_label.text, 1, 1, undefined, undefined,
                    p_label.alpha);
  if (p_label.white > 0)
    draw_text_outline(-w / 2 + iw + kLabelGap, 0, p_label.text, 1, 1, -1, -1,
                      p_label.alpha * p_label.white / kLabelFlashFade, undefined, -1);
  draw_set_align(kAlignReset, kAlignReset);
  f_matrix_set(kMatrixWorld, world);
}

void RestLabel(tsl::Holder& self) {
  self[v_text_delay_white] = 0;
  self[v_text_spring_xscl] = 1;
  self[v_text_spring_yscl] = 1;
  self[v_text_spring_xscl_spd] = 0;
  self[v_text_spring_yscl_spd] = 0;
  self[v_text_alpha] = 1;
}

void StepLabel(tsl::Holder& self) {
  using namespace interactable;
  StepSpring(self, v_text_spring_xscl, v_text_spring_xscl_spd);
  StepSpring(self, v_text_spring_yscl, v_text_spring_yscl_spd);
  if (self[v_text_delay_white] > 0) self[v_text_delay_white] -= 1;
  if (global[v_is_on_final_cutscene]) self[v_text_alpha] = f_lerp(self[v_text_alpha], 0, kLabelFadeOut);
}

void HoldToTransfer(tsl::Holder& self, bool p_selectable, const tsl::Variable& p_delay,
                    const tsl::Variable& p_timer, const tsl::Value& p_slow,
                    const std::function<void()>& p_transfer) {
  using namespace interactable;
  if (!p_selectable) {
    self[v_is_selected] = false;
    self[p_timer] = p_slow;
    return;
  }
  self[v_is_selected] = true;
  const Value waited = self[p_delay];
  self[p_delay] += 1;
  const bool held = bool(o_input[v_interact_hold]);
  if (waited >= self[p_timer] && held) {
    p_transfer();
    self[p_delay] = 0;
    self[p_timer] -= kTransferStepDown;
  } else if (!held) {
    self[p_timer] = p_slow;
  }
}

}  // namespace game::hub

namespace game::hub::interactable {

TSL_EVENT_IN(game::hub::interactable, par_interactable, Create, 0) {
  f_event_inherited();
  self[v_player] = noone;
  self[v_lerp_guide_arrow] = 0;
  self[v_lerp_guide_arrow_goal] = 0;
  self[v_draw_destroied_version] = false;
  self[v_destroied_sprite] = self[v_sprite_index];
  self[v_receive_camera_focus] = false;
  self[v_dis] = 0;
  self[v_range] = kDefaultRange;
  self[v_range_xoffset] = 0;
  self[v_range_yoffset] = 0;
  self[v_camera_xoffset] = 0;
  self[v_camera_yoffset] = 0;
  self[v_lerp_selected] = 0;
  self[v_is_selected] = false;
  self[v_imagespeed] = 1;
  self[v_imagexscale] = 1;
  self[v_imageyscale] = 1;
  self[v_delay_white] = 0;
  self[v_timer_white] = kWhiteTimer;
  self[v_interact_on_hold] = false;
}

// The selection and the use. Without a player in the room nothing is in range.
TSL_EVENT_IN(game::hub::interactable, par_interactable, Step, 0) {
  if (global[v_pause]) {
    self[v_image_speed] = 0;
    return;
  }
  self[v_image_speed] = self[v_imagespeed];
  const bool has_player = bool(f_instance_exists(par_player));
  self[v_player] = has_player ? par_player[v_id] : Value(noone);
  self[v_imagexscale] = f_lerp(self[v_imagexscale], 1, kScaleEase);
  self[v_imageyscale] = f_lerp(self[v_imageyscale], 1, kScaleEase);
  if (self[v_delay_white] > 0) self[v_delay_white] -= 1;
  if (has_player)
    self[v_dis] = f_point_distance(self[v_x] + self[v_range_xoffset], self[v_y] + self[v_range_yoffset],
                                   par_player[v_x], par_player[v_y]);
  // An undefined distance or range is out of range.
  const bool in_range =
      f_is_numeric(self[v_dis]) && f_is_numeric(self[v_range]) && self[v_dis] <= self[v_range];
  self[v_is_selected] = has_player && in_range && bool(self[v_can_interact]()) && !global[v_interactable_ui];
  if (self[v_is_selected]) {
    const Value input = o_input;
    const bool used = self[v_interact_on_hold] ? bool(input[v_interact_hold]) : bool(input[v_interact]);
    if (used) {
      self[v_when_interact]();
      input[v_interact] = false;
      input[v_ui_back] = false;
    }
  }
  game::hub::EaseOutline(self);
}

// The object outlined, its white flash, and its broken version fading against its opacity.
TSL_EVENT_IN(game::hub::interactable, par_interactable, Draw, 0) {
  const game::hub::SpriteDraw body{.sprite = self[v_sprite_index],
                                   .frame = self[v_image_index],
                                   .x = self[v_x],
                                   .y = self[v_y],
                                   .xscale = self[v_imagexscale],
                                   .yscale = self[v_imageyscale],
                                   .angle = self[v_image_angle],
                                   .colour = self[v_image_blend],
                                   .alpha = self[v_image_alpha]};
  game::hub::DrawBody(self, body);
}

// The guide arrow: it rises into place as it fades in, pops wide and settles, and bobs with the
// game clock.
TSL_EVENT_IN(game::hub::interactable, par_interactable, Draw, 73) {
  self[v_lerp_guide_arrow] = f_lerp(self[v_lerp_guide_arrow], self[v_lerp_guide_arrow_goal], kArrowEase);
  const Value a = f_power(self[v_lerp_guide_arrow], 2);
  const Value y =
      self[v_y] - kArrowHeight - kArrowDrop * (1 - a) + kArrowBob * f_dcos(global[v_time] / kArrowBobDivisor);
  const Value sx = f_lerp(kArrowPopScale, 1, a);
  f_draw_sprite_ext(s_guide_arrow, 0, self[v_x], y, sx, 1 / sx, 0, -1, a);
}

}  // namespace game::hub::interactable
