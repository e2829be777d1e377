// The tools bar and the biome title banner of the player's heads-up display.
//
// The tools bar puts one slot per available tool in the GUI's bottom right corner, the last tool
// in the corner and earlier ones stepping left and down; the selected tool's slot rises, bobs, is
// outlined and ringed, and a switched-to tool pops. The bar owns only the tool records'
// `lerp_selected` and `selected_effect`.
//
// The banner announces the biome and the depth at the start of a fresh dive: it waits (counting
// only while the camera follows normally), pops in white with sparkles and a sound, stays for a
// time that grows with its text, then fades out sinking. States: "" (never shows), "in", "idle",
// "out", "end". Its sparkles are visual effects in banner-relative coordinates that two methods
// map onto the banner only while they draw.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"
#include "game/objects/player/Player_Hud.h"

namespace game::player::hud_bar {

// Tools bar: margins, the step to the next slot, the selected lift, the bob and ring periods, the
// ring's scale and pulse, the pops, the text height, the alpha range and the easing rates.
constexpr double kMargin = 16, kSlotStepX = 16.0 / 3.0, kSlotStepY = 8;
constexpr double kLift = 3, kBobPeriod = 8, kRingPeriod = 6;
constexpr double kRingScale = 1.2, kRingPulse = 0.02, kRingPop = 0.2, kToolPop = 0.4;
constexpr double kTextAbove = 28;
constexpr double kAlphaUnselected = 0.5, kAlphaSelected = 1.1;
constexpr int32_t kSlotShadow = 2;

// Banner: height, sink, the white flash, the stay per character, the springs, the pop.
constexpr int32_t kBannerTop = 32, kBannerSink = 6;
constexpr int32_t kBannerStay = 120, kBannerStayPerCharacter = 4;
constexpr double kSpringPull = 0.5, kSpringDamping = 0.2;
constexpr double kPopX = 1.8, kPopY = 0.5;
constexpr int32_t kCameraFollowing = 2;
constexpr int32_t kSoundPriority = 0;
constexpr double kShown = 0.01;
// Sparkles: how many, their spread of headings, speeds, slowing and animation speeds.
constexpr int32_t kSparklesMin = 24, kSparklesMax = 36;
constexpr double kHeadingSpread = 2, kSpeedMin = 3, kSpeedMax = 4.5, kSparkleSlowing = 0.08;
constexpr double kImageSpeedMin = 0.6, kImageSpeedMax = 1;

// The ammunition text, zero-padded to the maximum's digits: 5 of 12 reads 05/12.
Value AmmoText(const Value& p_saved, const Value& p_max) {
  const Value dmax = f_floor(f_log10(p_max));
  const Value dnow = f_floor(f_log10(p_saved <= 0 ? p_saved + 1 : p_saved));
  Value prefix = ""_s;
  for (Value k = 0; k < dmax - dnow; ++k) prefix = prefix + "0"_s;
  return f_string("{0}{1}/{2}"_s, prefix, p_saved, p_max);
}

// One available tool's slot centred at (p_f, p_e), the tool record being self.
void DrawToolSlot(tsl::Holder& self, const Value& p_f, const Value& p_e, const Value& p_v, bool p_selected) {
  const Value ls = self[v_lerp_selected];
  const Value p = self[v_selected_effect];
  const Value u = -kLift * ls + f_dcos(global[v_time] / kBobPeriod) * ls;
  const Value xs = -(1 + kToolPop * p);
  const Value ys = 1 / (1 + kToolPop * p);
  const Value sprite = self[v_sprite_index];
  const Value tool_x = p_f + f_sprite_get_xoffset(sprite) * xs - f_sprite_get_width(sprite) * xs / 2;
  const Value tool_y = p_e + f_sprite_get_yoffset(sprite) * ys - f_sprite_get_height(sprite) * ys / 2 + u;
  const Value ring = kRingScale + kRingPulse * f_dcos(global[v_time] / kRingPeriod) + kRingPop * p;
  draw_set_align(kAlignCentre, kAlignCentre);
  draw_text_outline(p_f, p_e - kTextAbove - kLift * ls,
                    AmmoText(self[v_ammo_amount_saved], self[v_ammo_amount_max]), undefined, undefined,
                    undefined, undefined, p_v);
  draw_set_align(kAlignReset, kAlignReset);
  f_draw_sprite_ext(s_hud_tool_slot, 0, p_f + kSlotShadow, p_e + kSlotShadow, 1, 1, 0, kBlack, p_v);
  f_draw_sprite_ext(s_hud_tool_slot, 0, p_f, p_e + u, 1, 1, 0, kWhite, p_v);
  game::hub::SetOutlineShader(sh_outline, sprite, 0, ls * p_v);
  f_draw_sprite_ext(sprite, 0, tool_x, tool_y, xs, ys, 0, kWhite, p_v);
  f_shader_reset();
  if (p_selected) f_draw_sprite_ext(s_hud_tool_selected, 0, p_f, p_e + u, ring, ring, 0, kWhite, p_v);
  if (!global[v_pause]) self[v_selected_effect] = f_lerp(self[v_selected_effect], 0, 0.2);
}

// The banner's text: "- name (depth metres) -".
Value BannerText(tsl::Holder& self) {
  const Value strings = global[v_string_map];
  return f_string("- {0} ({1}{2}) -"_s, f_ds_map_find_value(strings, self[v_title_name]),
                  global[v_level_info][v_depth], f_ds_map_find_value(strings, "meters_abbreviation"_s));
}

// The banner's start: its stay, sound, pop, flash and sparkles bursting from its text.
void StartBanner(tsl::Holder& self, const Value& p_text) {
  self[v_delay_title] = kBannerStay + kBannerStayPerCharacter * f_string_length(p_text);
  play_sound(snd_title_in, kSoundPriority);
  self[v_title_xscl] = kPopX;
  self[v_title_yscl] = kPopY;
  self[v_title_delay_white] = self[v_title_timer_white] * 2;
  self[v_title_state] = "idle"_s;
  self[v_title_lerp] = 1;
  const Value count = f_irandom_range(kSparklesMin, kSparklesMax);
  const Value tw = real_string_width(p_text);
  const Value th = real_string_height(p_text);
  for (Value i = 0; i < count; ++i) {
    const Value sx = f_random_range(-tw / 2, tw / 2);
    const Value sy = f_random_range(-th / 2, th / 2);
    const Value side = f_choose(-1, 1);
    const Value heading = f_point_direction(0, 0, sx, sy) + side * f_random(kHeadingSpread);
    const Value sparkle = f_instance_create_depth(sx, sy, -global[v_room_height], o_vfx);
    sparkle[v_sprite_index] = s_hud_title_sparkle;
    sparkle[v_image_index] = f_choose(0, 1, 1, 2, 2);
    sparkle[v_imagespeed] = f_random_range(kImageSpeedMin, kImageSpeedMax);
    sparkle[v_draw_on_gui] = true;
    sparkle[v_draw_on_gui_offset] = false;
    sparkle[v_begin_draw] =
        f_method(sparkle, tsl::Method(tsl_Script_anon_40_1_40_tsl_Object_par_player_Draw_74, nullptr));
    sparkle[v_end_draw] =
        f_method(sparkle, tsl::Method(tsl_Script_anon_40_2_40_tsl_Object_par_player_Draw_74, nullptr));
    sparkle[v_direction] = heading;
    sparkle[v_speed] = f_random_range(kSpeedMin, kSpeedMax);
    sparkle[v_desacelec] = kSparkleSlowing;
  }
}

// One spring of the banner's text scale.
void Spring(tsl::Holder& self, const tsl::Variable& p_scale, const tsl::Variable& p_speed) {
  self[p_speed] = f_lerp(self[p_speed], (1 - self[p_scale]) * kSpringPull, kSpringDamping);
  self[p_scale] += self[p_speed];
}

// The banner's springs, flash and states for one unpaused frame.
void AnimateBanner(tsl::Holder& self, const Value& p_text) {
  Spring(self, v_title_xscl, v_title_xscl_spd);
  Spring(self, v_title_yscl, v_title_yscl_spd);
  if (self[v_title_delay_white] > 0) self[v_title_delay_white] -= 1;
  const Value state = self[v_title_state];
  if (state == "in"_s) {
    if (self[v_delay_title] <= 0) StartBanner(self, p_text);
    if (o_camera[v_state] == kCameraFollowing) self[v_delay_title] -= 1;
  } else if (state == "idle"_s) {
    const Value waited = self[v_delay_title];
    self[v_delay_title] = waited - 1;
    if (waited <= 0) {
      play_sound(snd_title_out, kSoundPriority);
      self[v_title_state] = "out"_s;
    }
  } else if (state == "out"_s) {
    self[v_title_lerp] = f_lerp(self[v_title_lerp], 0, 0.2 + 0.3 * (1 - self[v_title_lerp]));
    if (self[v_title_lerp] <= 0) {
      self[v_title_state] = "end"_s;
      self[v_title_lerp] = 0;
    }
  }
}

// A sparkle's begin_draw: its banner-relative place kept, and moved onto the banner, scaled with it.
TSL_SCRIPT_IN(game::player::hud_bar, anon_40_1_40_tsl_Object_par_player_Draw_74) {
  self[v_old_x] = self[v_x];
  self[v_old_y] = self[v_y];
  Value title_x = 0, title_y = 0, title_scale = 1;
  tsl::With(par_player, [&] {
    title_x = self[v_title_x];
    title_y = self[v_title_y];
    title_scale = self[v_title_scale];
  });
  self[v_x] = self[v_x] + title_x + self[v_x] * (title_scale - 1);
  self[v_y] = self[v_y] + title_y + self[v_y] * (title_scale - 1);
  self[v_image_xscale] = title_scale;
  self[v_image_yscale] = title_scale;
}

// A sparkle's end_draw: back to its banner-relative place.
TSL_SCRIPT_IN(game::player::hud_bar, anon_40_2_40_tsl_Object_par_player_Draw_74) {
  self[v_x] = self[v_old_x];
  self[v_y] = self[v_old_y];
}

}  // namespace game::player::hud_bar

namespace game::player {

void DrawToolsBar(tsl::Holder& self) {
  using namespace hud_bar;
  const Value ws = f_sprite_get_width(s_hud_tool_slot);
  const Value hs = f_sprite_get_height(s_hud_tool_slot);
  Value f = global[v_ui_width] - kMargin - ws / 2;
  Value e = global[v_ui_height] - kMargin - hs / 2;
  for (Value i = self[v_tools_n] - 1; i >= 0; --i) {
    const bool selected = self[v_tool_index] == i;
    const Value lerp_ui = self[v_lerp_ui];
    tsl::With(self[v_tools][i], [&] {
      // Inside, self is the tool record.
      const Value v = f_lerp(kAlphaUnselected, kAlphaSelected, self[v_lerp_selected]) * lerp_ui;
      const Value ls = self[v_lerp_selected];
      self[v_lerp_selected] = selected ? f_lerp(ls, 1, 0.1 + 0.25 * ls) : f_lerp(ls, 0, 0.3);
      if (!self[v_is_available]) return;
      DrawToolSlot(self, f, e, v, selected);
      f -= kSlotStepX + ws;
      e += kSlotStepY;
    });
  }
}

void DrawTitleBanner(tsl::Holder& self) {
  using namespace hud_bar;
  const Value text = BannerText(self);
  self[v_title_scale] = 1;
  self[v_title_x] = global[v_ui_width] / 2;
  self[v_title_y] =
      kBannerTop * self[v_title_scale] + kBannerSink * self[v_title_scale] * (1 - self[v_title_lerp]);
  if (!global[v_pause] && self[v_state] != "dead"_s && self[v_state] != "leave"_s) AnimateBanner(self, text);
  if (text == ""_s || !(self[v_title_lerp] > kShown)) return;
  const Value font = f_draw_get_font();
  const Value q = self[v_title_lerp] * self[v_lerp_ui];
  if (!global[v_is_non_orthodox_language]) f_draw_set_font(fnt_title);
  f_draw_set_halign(kAlignCentre);
  f_draw_set_valign(kAlignCentre);
  const Value xs = self[v_title_scale] * self[v_title_xscl];
  const Value ys = self[v_title_scale] * self[v_title_yscl];
  draw_text_outline(self[v_title_x], self[v_title_y], text, xs, ys, undefined, undefined, q);
  const Value w = self[v_title_delay_white] / self[v_title_timer_white];
  if (w > kShown)
    draw_text_outline(self[v_title_x], self[v_title_y], text, xs, ys, kWhite, kWhite, w * q, undefined,
                      kWhite);
  f_draw_set_halign(kAlignReset);
  f_draw_set_valign(kAlignReset);
  f_draw_set_font(font);
}

}  // namespace game::player
