// o_credits: the credits screen. The roll of `credits` (headings white, names grey) starts below
// the bottom edge and moves up half a scaled pixel a frame; once it has passed the top, or when
// the player goes back, the screen returns to the title (never while a room transition runs).

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"

namespace game::credits {

constexpr int32_t kFirstHeading = 10;  // the first heading's distance below the roll's line
constexpr int32_t kSectionGap = 20;    // extra space before every section after the first
constexpr int32_t kHeadingGap = 12;    // space between a heading and its first name
constexpr int32_t kGrey = 11184810;
constexpr double kScrollSpeed = 0.5;
// A name stands this many lines below its place in the list, so names clear their heading.
constexpr double kNameDrop = 0.3;
constexpr int32_t kAlignStart = 0, kAlignCentre = 1;

TSL_EVENT_IN(game::credits, o_credits, Create, 0) {
  self[v_ygui] = global[v_ui_height];
  self[v_ygui_start] = kFirstHeading;
  self[v_title_offset] = kSectionGap;
  self[v_member_offset] = kHeadingGap;
  self[v_title_color] = kWhite;
  self[v_member_color] = kGrey;
  self[v_title_n] = f_array_length(global[v_credits]);
  self[v_member_n] = 0;
  for (int32_t i = 0; i < self[v_title_n]; ++i)
    self[v_member_n] += f_array_length(global[v_credits][i][v_members]);
}

// Draw GUI: the roll at its place, the back guide, the scroll, and the way back to the title.
TSL_EVENT_IN(game::credits, o_credits, Draw, 64) {
  const Value s = global[v_ui_scale];
  draw_set_align(kAlignCentre, kAlignStart);
  const Value line = real_string_height("TEST"_s) * s;
  const Value total =
      (self[v_title_n] + self[v_member_n]) * line +
      (self[v_member_offset] * self[v_title_n] + self[v_title_offset] * (self[v_title_n] - 1)) * s;
  Value lines = 0;
  for (int32_t i = 0; i < self[v_title_n]; ++i) {
    const Value section = global[v_credits][i];
    const Value x = global[v_ui_width] / 2;
    const Value ty = self[v_ygui] + self[v_ygui_start] * s + lines * line +
                     (self[v_title_offset] + self[v_member_offset]) * i * s;
    draw_text_outline(x, ty, f_ds_map_find_value(global[v_string_map], section[v_title]), s, undefined,
                      self[v_title_color], undefined, 1, 0);
    const Value members = section[v_members];
    const int32_t count = f_array_length(members).Int();
    for (int32_t j = 0; j < count; ++j)
      draw_text_outline(x, ty + self[v_member_offset] + (j + kNameDrop) * line, members[j], s, undefined,
                        self[v_member_color], undefined, 1, 0);
    lines += count;
  }
  f_draw_set_valign(kAlignStart);
  f_draw_set_halign(kAlignStart);
  const Value inputs = global[v_menu_inputs];
  draw_guide(tsl::NewArray({tsl::NewArray(
      {inputs[v_input_guide][v_back], f_ds_map_find_value(global[v_string_map], "controls_guide_back"_s)})}));
  self[v_ygui] -= kScrollSpeed * s;
  const bool passed = self[v_ygui] <= -self[v_ygui_start] * s - total;
  if ((passed || inputs[v_back]) && !global[v_transitioning]) room_transition(rm_title, o_transition_circle);
}

}  // namespace game::credits
