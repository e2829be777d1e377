// par_player's heads-up display (Draw GUI Begin) and the release of its ring sprites (Clean Up).
//
// The display reads what the player's step keeps (meters and their trailing copies, fades,
// shakes, the warning) and draws, in GUI pixels at scale 1: the oxygen dial, under water the
// plasma and bubble dials, the new-catch bubble, the currency counters, the player's two
// inventory panels, under water the tools bar, and the biome title banner. Its only writes are the
// two shadow offsets the panels read. The dials ride up with the bottom inventory panel.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/player/Player_Hud.h"

namespace game::player_hud {

using game::player::kAlignCentre;
using game::player::kAlignReset;

constexpr double kLeftMargin = 22, kBottomMargin = 12, kLiftGap = 10;
constexpr int32_t kShadowOffset = 2;
constexpr double kSlideIn = 32;
constexpr double kShown = 0.01;
// Dial frames: the shadow silhouette, the backing, the rim over the fill.
constexpr int32_t kDialShadow = 0, kDialBacking = 1, kDialRim = 2;
// The current-value layer of every dial, and each dial's trailing-gain layer; the oxygen warning.
constexpr int32_t kValueColour = 16580444;
constexpr int32_t kOxygenGainColour = 6750009, kPlasmaGainColour = 2217983, kBubbleGainColour = 16769665;
constexpr double kOxygenGain[3] = {57, 255, 102};
constexpr double kOxygenWarn[3] = {255, 90, 83};
// The plasma and bubble dials' places from the dial origin (the bubble dial's without the plasma gun).
constexpr double kPlasmaDx = 54, kPlasmaDy = -70;
constexpr double kBubbleDx = 12, kBubbleDy = -86, kBubbleAloneDx = 40, kBubbleAloneDy = -80;
// The new-catch bubble: its anchor from the oxygen dial, its rise, margins and text offset.
constexpr double kCatchDx = 74, kCatchDy = 32, kCatchRise = 8, kCatchMargins = 11, kCatchTextDy = -1;
// The counters beside the oxygen dial; on the island after no dive, and with the alchemy station.
constexpr double kCountersGap = 4, kCountersDy = -5, kCountersNoDiveDy = 9, kCountersAlchemyDy = -16;
constexpr int32_t kNoBiomeVisited = -2;
// The side panel rests this far from the GUI's right edge; the bottom panel sits right of the dials.
constexpr double kSidePanelGap = 8, kBottomPanelDx = 52;
constexpr int32_t kPanelCentred = 0, kPanelLeftOrTop = -1, kRowsFromSlots = -1, kPlayerPanelStyle = 0;

// One dial: its centre, alpha, sprites, meter values and trailing-gain colour, and its icon if any.
struct Dial {
  Value cx;
  Value cy;
  Value alpha;
  Value frame_sprite;
  Value ring_sprite;
  Value ring_frames;
  Value value;
  Value max;
  Value white;
  Value real;
  Value gain_colour;
  Value icon = -1;
};

// The dial: shadow, backing, the loss trail in white, the current value, the gain trail, the rim
// and the icon; the ring's frame is the meter's share of its last frame.
void DrawDial(const Dial& p_dial) {
  const auto sprite = [&](const Value& p_sprite, const Value& p_frame, const Value& p_x, const Value& p_y,
                          const Value& p_colour) {
    f_draw_sprite_ext(p_sprite, p_frame, p_x, p_y, 1, 1, 0, p_colour, p_dial.alpha);
  };
  const auto ring = [&](const Value& p_meter, const Value& p_colour) {
    sprite(p_dial.ring_sprite, p_meter / p_dial.max * (p_dial.ring_frames - 1), p_dial.cx, p_dial.cy,
           p_colour);
  };
  sprite(p_dial.frame_sprite, kDialShadow, p_dial.cx - kShadowOffset, p_dial.cy + kShadowOffset, kBlack);
  sprite(p_dial.frame_sprite, kDialBacking, p_dial.cx, p_dial.cy, kWhite);
  ring(p_dial.white, kWhite);
  ring(p_dial.value, kValueColour);
  ring(p_dial.real, p_dial.gain_colour);
  sprite(p_dial.frame_sprite, kDialRim, p_dial.cx, p_dial.cy, kWhite);
  if (p_dial.icon != -1) sprite(p_dial.icon, 0, p_dial.cx, p_dial.cy, kWhite);
}

// The oxygen dial's trailing-gain colour: green, pulsing towards red while the warning is on.
Value OxygenGainColour(tsl::Holder& self) {
  if (!(self[v_oxygen_warn_amount] > 0)) return kOxygenGainColour;
  const Value t = f_abs(f_dsin(self[v_oxygen_warn_time]));
  Value channel[3];
  for (int32_t i = 0; i < 3; ++i) channel[i] = f_floor(f_lerp(kOxygenGain[i], kOxygenWarn[i], t));
  return f_make_colour_rgb(channel[0], channel[1], channel[2]);
}

// The small dials under water: the plasma gun's and the bubble gun's.
void DrawToolDials(tsl::Holder& self, const Value& p_x0, const Value& p_y0, const Value& p_a) {
  const Value w = f_sprite_get_width(s_hud_dial_small);
  const Value plasma_alpha = p_a * self[v_lerp_plasma_element];
  if (plasma_alpha > kShown)
    DrawDial({.cx = p_x0 + kPlasmaDx + w / 2 + self[v_shake_plasma_x],
              .cy = p_y0 + kPlasmaDy + kSlideIn * (1 - self[v_lerp_plasma_element]) + self[v_shake_plasma_y],
              .alpha = plasma_alpha,
              .frame_sprite = s_hud_dial_small,
              .ring_sprite = self[v_pie_ui_sprite],
              .ring_frames = self[v_pie_ui_sprite_number],
              .value = self[v_plasma],
              .max = self[v_plasma_max],
              .white = self[v_plasma_white],
              .real = self[v_plasma_real],
              .gain_colour = kPlasmaGainColour,
              .icon = s_hud_icon_plasma});
  const bool with_plasma = bool(global[v_is_plasma_tool_available]);
  const Value bubble_alpha = p_a * self[v_lerp_bubble_element];
  if (bubble_alpha > kShown)
    DrawDial({.cx = p_x0 + (with_plasma ? kBubbleDx : kBubbleAloneDx) + w / 2 + self[v_shake_bubble_x],
              .cy = p_y0 + (with_plasma ? kBubbleDy : kBubbleAloneDy) +
                    kSlideIn * (1 - self[v_lerp_bubble_element]) + self[v_shake_bubble_y],
              .alpha = bubble_alpha,
              .frame_sprite = s_hud_dial_small,
              .ring_sprite = self[v_pie_ui_sprite],
              .ring_frames = self[v_pie_ui_sprite_number],
              .value = self[v_bubbles],
              .max = self[v_bubbles_max],
              .white = self[v_bubbles_white],
              .real = self[v_bubbles_real],
              .gain_colour = kBubbleGainColour,
              .icon = s_hud_icon_bubbles});
}

// The new-catch bubble beside the oxygen dial (unshaken centre p_cx, p_cy): the number caught, or
// the inventory-full text, in a speech bubble stretched to it, springing about its anchor.
void DrawCatchBubble(tsl::Holder& self, const Value& p_cx, const Value& p_cy, const Value& p_a,
                     const Value& p_world) {
  if (!(self[v_new_fish_bubble_lerp_in] > kShown)) return;
  const Value beta = self[v_new_fish_bubble_lerp_in] * self[v_lerp_ui] * p_a;
  Value bx = p_cx + kCatchDx;
  const Value by = p_cy + kCatchDy + kCatchRise * (1 - beta);
  Value text = f_string(self[v_new_fish_bubble_amount]);
  Value text_x = 0;
  if (self[v_new_fish_bubble_amount_full]) {
    text = f_ds_map_find_value(global[v_string_map], "inventory_full"_s);
    text_x = global[v_is_non_orthodox_language] ? 1 : 0;
  }
  Value tw = real_string_width(text);
  bx += tw / 2;
  tw += kCatchMargins;
  const Value k = tw / f_sprite_get_width(s_hud_new_catch_bubble);
  f_matrix_set(kMatrixWorld, f_matrix_build(bx, by, 0, 0, 0, 0, self[v_new_fish_bubble_xscl],
                                            self[v_new_fish_bubble_yscl], 1));
  f_draw_sprite_ext(s_hud_new_catch_bubble, 0, -kShadowOffset - tw / 2, kShadowOffset, k, 1, 0, kBlack, beta);
  f_draw_sprite_ext(s_hud_new_catch_bubble, 0, -tw / 2, 0, k, 1, 0, kWhite, beta);
  draw_set_align(kAlignCentre, kAlignCentre);
  f_draw_text_transformed_colour(text_x, kCatchTextDy, text, 1, 1, 0, -1, -1, -1, -1, beta);
  draw_set_align(kAlignReset, kAlignReset);
  f_matrix_set(kMatrixWorld, p_world);
}

// Where the counters stand: beside the oxygen dial, lower on the island before any dive, higher
// with the alchemy station.
Value CountersY(const Value& p_cy) {
  Value y = p_cy + kCountersDy;
  if (global[v_game_mode] == 0) {
    if (global[v_last_biome_visited] == kNoBiomeVisited) y = p_cy + kCountersNoDiveDy;
    if (global[v_alchemy_station_available]) y += kCountersAlchemyDy;
  }
  return y;
}

// The player's inventory as the bottom panel (rising with the open inventory) and as the side
// panel (sliding in from the right beside a store station).
void DrawInventoryPanels(tsl::Holder& self, const Value& p_x0, const Value& p_lift, const Value& p_a) {
  if (p_a > kShown)
    inventory_draw(self[v_inventory], p_x0 + kBottomPanelDx, global[v_ui_height] - p_lift,
                   self[v_inventory_hsize], kRowsFromSlots, kPanelCentred, kPanelLeftOrTop,
                   global[v_ui_scale], p_a, kPlayerPanelStyle, undefined, true);
  if (self[v_lerp_inventory_side] > kShown)
    inventory_draw(
        self[v_inventory],
        global[v_ui_width] - (self[v_inventory_total_w] + kSidePanelGap) * self[v_lerp_inventory_side],
        global[v_ui_height] / 2, self[v_inventory_hsize], kRowsFromSlots, kPanelLeftOrTop, kPanelCentred,
        global[v_ui_scale], p_a, kPlayerPanelStyle);
}

TSL_EVENT_IN(game::player_hud, par_player, Draw, 74) {
  if (global[v_dbg_hide_ui]) return;
  const Value a = self[v_lerp_ui];
  const Value world = f_matrix_get(kMatrixWorld);
  const Value lift = self[v_inventory_camera_offset] * (self[v_inventory_total_h] + kLiftGap);
  const Value x0 = kLeftMargin;
  const Value y0 = global[v_ui_height] - kBottomMargin - lift;
  self[v_shadow_xoffset] = kShadowOffset;
  self[v_shadow_yoffset] = kShadowOffset;
  const Value cx = x0 + f_sprite_get_width(s_hud_dial_big) / 2;
  const Value cy =
      y0 - f_sprite_get_height(s_hud_dial_big) / 2 + f_round(kSlideIn * (1 - self[v_lerp_icon_element]));
  DrawDial({.cx = cx + self[v_shake_icon_x],
            .cy = cy + self[v_shake_icon_y],
            .alpha = a * self[v_lerp_icon_element],
            .frame_sprite = s_hud_dial_big,
            .ring_sprite = self[v_pie_icon_ui_sprite],
            .ring_frames = self[v_pie_icon_ui_sprite_number],
            .value = self[v_oxygen],
            .max = self[v_oxygen_max],
            .white = self[v_oxygen_white],
            .real = self[v_oxygen_real],
            .gain_colour = OxygenGainColour(self)});
  if (self[v_is_underwater]) DrawToolDials(self, x0, y0, a);
  DrawCatchBubble(self, cx, cy, a, world);
  self[v_collectables_draw](x0 + f_sprite_get_width(s_hud_dial_big) + kCountersGap, CountersY(cy), 1,
                            a * self[v_lerp_collectables]);
  DrawInventoryPanels(self, x0, lift, a);
  if (self[v_is_underwater]) game::player::DrawToolsBar(self);
  game::player::DrawTitleBanner(self);
  f_draw_set_halign(kAlignReset);
  f_draw_set_valign(kAlignReset);
}

TSL_EVENT_IN(game::player_hud, par_player, CleanUp, 0) {
  if (f_sprite_exists(self[v_pie_ui_sprite])) f_sprite_delete(self[v_pie_ui_sprite]);
  if (f_sprite_exists(self[v_pie_icon_ui_sprite])) f_sprite_delete(self[v_pie_icon_ui_sprite]);
  f_audio_stop_sound(snd_bubble_move);
  f_audio_stop_sound(snd_submarine_moving);
}

}  // namespace game::player_hud
