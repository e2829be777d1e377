// o_level_setup's Draw GUI: the results screen that closes a dive, in GUI pixels. Nothing is
// drawn while lerp_results is 0 (the whole dive); as the Step raises it, a = lerp_results² fades
// in a dark overlay, slides the title (with its sparkles) up into place, and shows the result rows
// the Step has popped in, the results buttons (whose input button_draw handles) and the column of
// inventory panels, whose reveal (delays and fade-ins) advances with the frames drawn here.
//
// The event leaves the draw state as it found it: alpha 1 and white after the overlay, left and
// top alignment after the title and each row, the font it found, and the world matrix after each
// row (a row is drawn in a frame scaled by its squash).

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::level_setup_results {

constexpr int32_t kDefaultColour = -1;
constexpr int32_t kGainColour = 6291247;
constexpr int32_t kLossColour = 2761215;
constexpr double kOverlayAlpha = 0.85;
// The title sits a quarter of a third of the width left of the centre, 64 pixels down, and
// slides up 64 pixels as the screen comes in.
constexpr double kTitleTop = 64, kTitleSlide = 64;
constexpr double kNonOrthodoxTitleScale = 1.5;
// Rows: the first 60 below the title, one every 20; label and value 140 either side of the row's
// centre over a plate 300 wide; the buttons 60 below the last row, 40 either side of the centre.
constexpr double kRowsBelowTitle = 60, kRowPitch = 20, kRowHalfWidth = 140, kPlateMargin = 20;
constexpr double kPlateAlpha = 0.4;
constexpr double kRowFlashFrames = 12;
constexpr double kButtonsBelowRows = 60, kButtonSpacing = 40;
constexpr double kThousands = 1000;
constexpr int32_t kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2, kAlignReset = -1;
// The inventory column: a third of the width right of the centre, shown once the screen is more
// than faintly there; the first title 40 from the top, each panel 12 below its title and the next
// title 24 below the panel; a panel rises 20 into place as it fades in, and fades in faster as it
// goes.
constexpr double kInventoriesShown = 0.01;
constexpr double kFirstPanelTitle = 64 - 24, kPanelBelowTitle = 12, kPanelRise = 20;
constexpr double kRevealBase = 0.1, kRevealGrowth = 0.2;
constexpr int32_t kPanelColumns = 4, kRowsFollow = -1, kCentred = 0, kAnchorTop = -1, kResultsStyle = 2;

// The title's sparkles, offsets from its centre: a black shadow, then the sparkle in its blend;
// destroyed ones leave the list.
void TitleParticles(tsl::Holder& self, const Value& p_tx, const Value& p_ty, const Value& p_a) {
  for (Value i = 0; i < self[v_title_particles_n]; ++i) {
    const Value p = self[v_title_particles][i];
    if (!f_instance_exists(p)) {
      f_array_delete(self[v_title_particles], i, 1);
      i -= 1;
      self[v_title_particles_n] -= 1;
      continue;
    }
    tsl::With(p, [&] {
      tsl::Holder& sparkle = tsl::Context::Innermost()->Self();
      for (const bool shadow : {true, false}) {
        const double offset = shadow ? 1 : 0;
        f_draw_sprite_ext(sparkle[v_sprite_index], sparkle[v_image_index], p_tx + sparkle[v_x] - offset,
                          p_ty + sparkle[v_y] + offset, sparkle[v_image_xscale], sparkle[v_image_yscale],
                          sparkle[v_image_angle], shadow ? Value(kBlack) : Value(sparkle[v_image_blend]),
                          p_a);
      }
    });
  }
}

// A result's value as the row shows it: a time as a clock, a gain in green with its sign and
// thousands marks, a loss in red, nothing gained as a plain white 0.
struct ValueText {
  Value text;
  Value colour;
};
ValueText ResultValue(const Value& p_name, const Value& p_value) {
  if (f_string_pos("time"_s, p_name) != 0) return {time_to_text(p_value), kWhite};
  Value shown = p_value;
  if (f_abs(p_value) >= kThousands) shown = f_string("{0}"_s, punctuate_number(p_value));
  if (p_value > 0) return {f_string("+{0}"_s, shown), kGainColour};
  if (p_value < 0) return {f_string("{0}"_s, shown), kLossColour};
  return {p_value, kWhite};
}

// One shown row in its own frame at (tx, ry), squashed by its scales: the plate, the label on the
// left, the value on the right, and while it flashes a white copy of both.
void ResultRow(tsl::Holder& row, const Value& p_tx, const Value& p_ry, const Value& p_a,
               const Value& p_world) {
  const Value ra = p_a * row[v_lerp_in];
  const Value label = f_ds_map_find_value(global[v_string_map], row[v_name]);
  const ValueText value = ResultValue(row[v_name], f_variable_global_get(row[v_value_ref]));
  f_matrix_set(kMatrixWorld, f_matrix_build(p_tx, p_ry, 0, 0, 0, 0, row[v_xscl], row[v_yscl], 1));
  f_draw_sprite_ext(s_results_row_plate, 0, 0, 1,
                    (2 * kRowHalfWidth + kPlateMargin) / f_sprite_get_width(s_results_row_plate), 1, 0,
                    kWhite, ra * kPlateAlpha);
  draw_set_align(kAlignLeft, kAlignCentre);
  draw_text_outline(-kRowHalfWidth, 0, label, undefined, undefined, kWhite, undefined, ra);
  draw_set_align(kAlignRight, kAlignCentre);
  draw_text_outline(kRowHalfWidth, 0, value.text, undefined, undefined, value.colour, undefined, ra);
  const Value flash = ra * (row[v_delay_white] / kRowFlashFrames);
  if (flash > 0) {
    draw_set_align(kAlignLeft, kAlignCentre);
    draw_text_outline(-kRowHalfWidth, 0, label, undefined, undefined, kDefaultColour, kDefaultColour, flash,
                      undefined, kDefaultColour);
    draw_set_align(kAlignRight, kAlignCentre);
    draw_text_outline(kRowHalfWidth, 0, value.text, undefined, undefined, kDefaultColour, kDefaultColour,
                      flash, undefined, kDefaultColour);
  }
  f_matrix_set(kMatrixWorld, p_world);
  draw_set_align(kAlignReset, kAlignReset);
}

// One inventory holder's panel, below its title at iy, as bright as the panels above it allow;
// the title's y for the next panel.
Value InventoryPanel(tsl::Holder& holder, const Value& p_ix, Value p_iy, Value& r_ia) {
  r_ia = r_ia * holder[v_lerp_in];
  p_iy = p_iy - kPanelRise * (1 - r_ia);
  inventory_draw(holder[v_inventory], p_ix, p_iy + kPanelBelowTitle, kPanelColumns, kRowsFollow, kCentred,
                 kAnchorTop, global[v_ui_scale], r_ia, kResultsStyle);
  const Value font = f_draw_get_font();
  if (!global[v_is_non_orthodox_language]) f_draw_set_font(fnt_title);
  draw_set_align(kAlignCentre, kAlignCentre);
  draw_text_outline(p_ix, p_iy, f_ds_map_find_value(global[v_string_map], holder[v_inventory][v_name]));
  draw_set_align(kAlignReset, kAlignReset);
  f_draw_set_font(font);
  return p_iy + holder[v_inventory_total_h] + 2 * kPanelBelowTitle;
}

// The column of inventory panels right of the results, revealed one after another: a holder waits
// out its delay (the first not while a room transition runs), then fades in; the ones below it
// wait for it.
void InventoryColumn(tsl::Holder& self, const Value& p_w, const Value& p_a) {
  const Value manager = self;  // `self` names the holder inside the with
  Value ia = p_a;
  const Value ix = p_w / 2 + p_w / 3;
  Value iy = kFirstPanelTitle;
  for (Value i = 0; i < self[v_inventory_holder_array_n]; ++i) {
    const Value holder = self[v_inventory_holder_array][i];
    if (holder[v_delay] > 0) {
      if (i != 0 || !global[v_transitioning]) holder[v_delay] -= 1;
      return;
    }
    tsl::With(holder, [&] {
      tsl::Holder& h = tsl::Context::Innermost()->Self();
      h[v_lerp_in] = f_lerp(h[v_lerp_in], 1, kRevealBase + kRevealGrowth * h[v_lerp_in]);
      manager[v_lerp_inventory_division] = f_max(manager[v_lerp_inventory_division], h[v_lerp_in]);
      iy = InventoryPanel(h, ix, iy, ia);
    });
  }
}

TSL_EVENT_IN(game::level_setup_results, o_level_setup, Draw, 64) {
  const Value font = f_draw_get_font();
  const Value world = f_matrix_get(kMatrixWorld);
  const Value a = f_power(self[v_lerp_results], 2);
  if (!(a > 0)) return;
  const Value w = global[v_ui_width];
  f_draw_set_alpha(kOverlayAlpha * a);
  f_draw_set_colour(kBlack);
  f_draw_rectangle(0, 0, w, global[v_ui_height], false);
  f_draw_set_colour(kDefaultColour);
  f_draw_set_alpha(1);
  if (!global[v_is_non_orthodox_language]) f_draw_set_font(fnt_results_title);
  draw_set_align(kAlignCentre, kAlignCentre);
  const Value tx = w / 2 - (w / 3) * 0.25;
  const Value ty = kTitleTop + kTitleSlide * (1 - a);
  TitleParticles(self, tx, ty, a);
  const Value scale = global[v_is_non_orthodox_language] ? kNonOrthodoxTitleScale : 1;
  draw_text_outline(tx, ty, self[v_title_text], scale, scale, undefined, undefined, a);
  draw_set_align(kAlignReset, kAlignReset);
  f_draw_set_font(font);
  Value ry = ty + kRowsBelowTitle;
  for (Value i = 0; i < self[v_results_n]; ++i) {
    const Value entry = self[v_results][i];
    if (entry != -1 && entry[v_lerp_in] > 0)
      tsl::With(entry, [&] { ResultRow(tsl::Context::Innermost()->Self(), tx, ry, a, world); });
    ry += kRowPitch;
  }
  const Value spacing = global[v_is_tutorial_finished] ? kButtonSpacing : 0;
  for (Value i = 0; i < self[v_buttons_n]; ++i)
    self[v_button_draw](tx + spacing * (-1 + 2 * i / f_max(self[v_buttons_n] - 1, 1)), ry + kButtonsBelowRows,
                        self[v_buttons][i], a);
  if (a > kInventoriesShown) InventoryColumn(self, w, a);
}

}  // namespace game::level_setup_results
