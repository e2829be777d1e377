// par_player's drawing in the room. Draw: the current tool's reload bar above the player, the
// entity's own drawing, and the air bubble on top with its texture seen only inside the bubble's
// mask and its white flash after a hit. Draw End: the aim guide (gamepads only), the interaction
// glyph above the head, and the one-time plasma gun hint with its little state machine, which
// marks the tool as introduced for good after two seconds of firing it and saves the game.
//
// Both leave blending, colour writes, alpha testing, fog and the text alignment as they found them.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/player/Player_Hud.h"

namespace game::player_draw {

using game::player::kAlignCentre;
using game::player::kAlignReset;

// Reload bar: its height above the player's middle, its rise as it fades in, its stretch.
constexpr double kBarAbove = 28, kBarRise = 12, kBarStretch = 2;
// The air bubble's mask alpha: the texture adds 1 - 0.701 of its colour inside the bubble.
constexpr double kMaskAlpha = 1 - 0.3 + 0.001;
// Blend factors, numbered as the renderer numbers them.
constexpr int32_t kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendInvDestAlpha = 8;
// Aim guide: its alpha and distance ranges; the glyph's heights and rise; the hint's height, rise
// and the firing it takes.
constexpr double kAimAlpha = 0.6, kAimNear = 30, kAimFar = 48;
constexpr double kGlyphAbove = 24, kGlyphAboveInWater = 16, kGlyphRise = 16;
constexpr double kHintAbove = 20, kHintRise = 12;
constexpr int32_t kHintFiringFrames = 120;
constexpr double kShown = 0.01;

// The reload bar of the current tool: full and resting unless a reload runs, rising as it fades in.
void DrawReloadBar(tsl::Holder& self) {
  if (self[v_current_tool] == noone) return;
  const Value tool = self[v_current_tool];
  const Value fill =
      f_max(tool[v_delay_reload] / tool[v_total_reload_time], tool[v_state] != "reload"_s ? 1 : 0);
  const Value alpha = tool[v_reload_alpha] * self[v_lerp_ui];
  const Value width = kBarStretch * f_sprite_get_width(s_reload_bar);
  const Value left = f_floor(self[v_x] - width / 2);
  const Value top = self[v_y] + self[v_middle_yoffset] - kBarAbove + kBarRise * (1 - alpha);
  f_draw_sprite_ext(s_reload_bar, 0, left, top, width / f_sprite_get_width(s_reload_bar), 1, 0, kWhite,
                    alpha);
  f_draw_sprite_ext(s_reload_marker, 0, left + width * fill - fill, top, 1, 1, 0, kWhite, alpha);
}

// Writes to the alpha channel only, with alpha testing on and blending off.
void AlphaOnly() {
  f_gpu_set_alphatestenable(true);
  f_gpu_set_colorwriteenable(false, false, false, true);
  f_gpu_set_blendenable(false);
}

// The air bubble: outline, then its texture stamped into the alpha channel and cut by the mask so
// that it adds its colour only inside the bubble, then the white flash of a hit.
void DrawAirBubble(tsl::Holder& self) {
  const Value xs = self[v_imagexscale] * self[v_bubble_xscl] * self[v_springxscale];
  const Value ys = self[v_imageyscale] * self[v_bubble_yscl] * self[v_springyscale];
  const Value bx = self[v_x] + self[v_bubble_xoffset];
  const Value by = self[v_y] + self[v_bubble_yoffset];
  const Value tx = bx + self[v_bubble_texture_xoffset];
  const Value ty = by + self[v_bubble_texture_yoffset];
  f_draw_sprite_ext(s_player_bubble, 0, bx, by, xs, ys, 0, kWhite, self[v_image_alpha]);
  AlphaOnly();
  f_draw_sprite_ext(s_player_bubble_texture, 0, tx, ty, 1, 1, 0, kWhite, 1);
  f_gpu_set_blendenable(true);
  f_gpu_set_colorwriteenable(true, true, true, true);
  f_gpu_set_alphatestenable(false);
  AlphaOnly();
  f_draw_sprite_ext(s_player_bubble_mask, 0, bx, by, xs, ys, 0, kWhite, kMaskAlpha);
  f_gpu_set_blendenable(true);
  f_gpu_set_colorwriteenable(true, true, true, true);
  f_gpu_set_blendmode_ext(kBlendInvDestAlpha, kBlendOne);
  f_draw_sprite_ext(s_player_bubble_texture, 0, tx, ty, 1, 1, 0, kWhite, 1);
  f_gpu_set_blendmode_ext(kBlendSrcAlpha, kBlendInvSrcAlpha);
  f_gpu_set_alphatestenable(false);
  if (!(self[v_bubble_white] > 0)) return;
  f_gpu_set_fog(true, kWhite, 0, 1);
  f_draw_sprite_ext(s_player_bubble_mask, 0, bx, by, xs, ys, 0, kWhite,
                    self[v_bubble_white] / self[v_timer_white] * self[v_image_alpha]);
  f_gpu_set_fog(false, kWhite, 0, 1);
  if (!global[v_pause]) self[v_bubble_white] -= 1;
}

// The sprite of an action's input in the input manager's current map.
Value ActionBinding(const char* p_action) {
  const Value map = o_input[v_current_map];
  return f_struct_get_from_hash(map, f_variable_get_hash(Value(p_action)));
}

// The plasma hint's state machine for one unpaused dive frame with the plasma gun unlocked.
void StepPlasmaHint(tsl::Holder& self) {
  const bool selected = bool(f_instance_exists(o_plasma_gun)) && bool(o_plasma_gun[v_is_selected]);
  const Value lerp = self[v_lerp_plasma_hint];
  if (!self[v_do_show_plasma_hint]) {
    self[v_lerp_plasma_hint] = f_lerp(lerp, 0, 0.3);
    self[v_delay_plasma_hint] = 0;
    return;
  }
  if (global[v_was_plasma_tool_introduced]) return;
  self[v_lerp_plasma_hint] = f_lerp(lerp, 1, 0.1 + 0.3 * lerp);
  if (!selected || !o_plasma_gun[v_is_firing_laser]) return;
  const Value fired = self[v_delay_plasma_hint];
  self[v_delay_plasma_hint] = fired + 1;
  if (fired < kHintFiringFrames) return;
  global[v_was_plasma_tool_introduced] = true;
  self[v_do_show_plasma_hint] = false;
  save_game_progress();
}

TSL_EVENT_IN(game::player_draw, par_player, Draw, 0) {
  if (global[v_dbg_hide_player] || global[v_skill_tree_disable_draw]) return;
  DrawReloadBar(self);
  f_event_inherited();
  if (self[v_do_draw_bubble] && self[v_do_draw_self]) DrawAirBubble(self);
}

TSL_EVENT_IN(game::player_draw, par_player, Draw, 73) {
  if (global[v_dbg_hide_player] || global[v_dbg_hide_game_ui] || global[v_skill_tree_disable_draw]) return;
  const Value middle_x = self[v_x] + self[v_middle_xoffset];
  const Value middle_y = self[v_y] + self[v_middle_yoffset];
  if (!self[v_is_on_keyboard]) {
    const Value alpha = f_lerp(0, kAimAlpha, self[v_aim_guide_lerp]);
    const Value distance = f_lerp(kAimNear, kAimFar, self[v_aim_guide_lerp]);
    const Value dir = self[v_aim_guide_dir];
    f_draw_sprite_ext(s_hud_aim_guide, 0, middle_x + f_dcos(dir) * distance,
                      middle_y - f_dsin(dir) * distance, 1, 1, dir, kWhite, alpha * self[v_lerp_ui]);
  }
  if (self[v_lerp_int_hint] > kShown && !global[v_dbg_hide_glyph_ui]) {
    const Value glyph = global[v_is_platform_mobile] ? Value(s_mobile_interact_glyph)
                                                     : Value(ActionBinding("interact")[v_sprite]);
    const Value alpha = self[v_lerp_int_hint] * self[v_lerp_int_hint] * self[v_lerp_ui];
    const Value base = self[v_y] - (self[v_is_underwater] ? kGlyphAboveInWater : kGlyphAbove);
    f_draw_sprite_ext(glyph, 0, self[v_x], base - kGlyphRise * alpha, 1, 1, 0, kWhite, alpha);
  }
  if (self[v_lerp_plasma_hint] > 0) {
    const Value text = f_string_ext(f_ds_map_find_value(global[v_string_map], "plasma_tool_use_guide"_s),
                                    tsl::NewArray({ActionBinding("use_plasma_gun")[v_name]}));
    const Value alpha =
        self[v_lerp_plasma_hint] * self[v_lerp_plasma_hint] * self[v_lerp_ui] * (1 - self[v_lerp_int_hint]);
    draw_set_align(kAlignCentre, kAlignCentre);
    draw_text_outline(self[v_x], self[v_y] - kHintAbove - kHintRise * alpha, text, 1, 1, undefined, undefined,
                      alpha);
    draw_set_align(kAlignReset, kAlignReset);
  }
  if (!global[v_pause] && global[v_is_plasma_tool_available] && global[v_game_mode] == 1)
    StepPlasmaHint(self);
}

}  // namespace game::player_draw
