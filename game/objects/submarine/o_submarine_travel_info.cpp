// The travel screen's confirm panel: beside the main panel, the confirmed dive's title (the
// biome's name, a dash and the depth) and its description list, a subtitle line and one line per
// jellyfish species with its chance, then the same for the resources. The lines cascade in one
// after another, 4 steps apart, each with a rising tick; icons are drawn through a 64 x 64
// surface so that a large one is cut to the line's square.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/hub/Interactable.h"
#include "game/objects/submarine/Travel_Screen.h"

namespace game::submarine::travel_info {

constexpr double kLineX = 0;
constexpr double kHalfSpan = 64;
constexpr double kLineStep = 40;
constexpr double kSubtitlePull = 10;
constexpr double kShadow = 2;
constexpr double kIconBox = 42;
constexpr double kIconSurface = 64;
constexpr double kBarWidth = kHalfSpan * 2 + 40;
constexpr double kLineRise = 4;
constexpr double kFirstLine = -kInfoHeight / 2 + 16;
constexpr int32_t kLineDelay = 4;
constexpr double kLineEaseBase = 0.1, kLineEaseGrowth = 0.3;
constexpr double kSoundFrom = 0.1;
constexpr double kPitchPerLine = 0.015, kPitchLast = 0.1, kPitchSpread = 0.05;
constexpr int32_t kSoundPriority = 0;
// The biome whose fitted icons sit lower.
constexpr int32_t kLowIconsBiome = 2;
constexpr double kLowIcons = 4;
constexpr int32_t kAlignLeft = -1, kAlignCentre = 1, kAlignRight = 2;
// Where a line stands: before any subtitle, in the first section, or in a later one.
enum class Section { None, First, Later };

Value PanelMatrix(tsl::Holder& self, const TravelFrame& p_frame) {
  return f_matrix_build(p_frame.info_x, p_frame.info_y, 0, 0, 0, self[v_confirm_ui_spring_angle],
                        self[v_confirm_ui_spring_xscl], self[v_confirm_ui_spring_yscl], 1);
}

// An item line: its bar, its icon (through the surface) and its chance.
void DrawItemLine(tsl::Holder& self, const Value& e, const TravelFrame& p_frame, const Value& p_matrix,
                  Value y, Section p_section, const Value& p_holder_id, const Value& p_alpha) {
  const Value x = kLineX;
  f_draw_sprite_ext(s_description_bar, 0, x, y + kShadow, kBarWidth / f_sprite_get_width(s_description_bar),
                    1, 0, kBlack, p_alpha);
  f_draw_sprite_ext(s_description_bar, 0, x, y, kBarWidth / f_sprite_get_width(s_description_bar), 1, 0,
                    kWhite, p_alpha);
  draw_set_align(kAlignRight, kAlignCentre);
  Value fit = f_min(kIconBox / f_sprite_get_width(e[v_sprite]), kIconBox / f_sprite_get_height(e[v_sprite]));
  fit = f_min(fit, 1);
  if (p_section == Section::First) {
    fit = 1;
    if (p_holder_id == kLowIconsBiome) y += kLowIcons;
  }
  f_matrix_set(kMatrixWorld, p_frame.saved_world);
  f_surface_set_target(self[v_area_info_surf]);
  f_draw_clear_alpha(kBlack, 0);
  f_draw_sprite_ext(e[v_sprite], 0, kIconSurface / 2, kIconSurface / 2, fit, fit, 0, kWhite, 1);
  f_surface_reset_target();
  f_matrix_set(kMatrixWorld, p_matrix);
  f_draw_surface_ext(self[v_area_info_surf], x - kHalfSpan - kShadow, y - kIconSurface / 2 + kShadow, 1, 1, 0,
                     kBlack, p_alpha);
  f_draw_surface_ext(self[v_area_info_surf], x - kHalfSpan, y - kIconSurface / 2, 1, 1, 0, kWhite, p_alpha);
  draw_text_outline(x + kHalfSpan + kShadow, y + kShadow, e[v_text], undefined, undefined, kBlack, undefined,
                    p_alpha);
  draw_text_outline(x + kHalfSpan, y, e[v_text], undefined, undefined, undefined, undefined, p_alpha);
}

// A line's cascade: its wait, then (outside the biome view) its sound once and its ease in.
void AdvanceLine(const Value& e, const Value& k, bool p_last, const TravelFrame& p_frame) {
  if (e[v_delay] < (k + 1) * kLineDelay) {
    e[v_delay] += 1;
    e[v_do_play_sound] = true;
    return;
  }
  if (p_frame.remembered_state == "biome"_s) return;
  if (e[v_do_play_sound] && e[v_lerp_in] >= kSoundFrom) {
    f_audio_stop_sound(snd_area_info_line);
    play_sound(snd_area_info_line, kSoundPriority, 1 + kPitchPerLine * k + kPitchLast * (p_last ? 1 : 0),
               kPitchSpread, undefined, p_frame.ui_ease);
    e[v_do_play_sound] = false;
  }
  e[v_lerp_in] = f_lerp(e[v_lerp_in], 1, kLineEaseBase + kLineEaseGrowth * e[v_lerp_in]);
}

}  // namespace game::submarine::travel_info

namespace game::submarine {

void DrawConfirmPanel(tsl::Holder& self, const TravelFrame& p_frame) {
  using namespace travel_info;
  const Value d = self[v_biome_slot_desc_confirmed];
  if (d == -1) return;
  const Value holder_id = d[v_biome_holder][v_id];
  const Value matrix = PanelMatrix(self, p_frame);
  f_matrix_set(kMatrixWorld, matrix);
  f_draw_sprite_ext(s_ui_panel, 0, -kInfoWidth / 2, -kInfoHeight / 2,
                    kInfoWidth / f_sprite_get_width(s_ui_panel),
                    kInfoHeight / f_sprite_get_height(s_ui_panel), 0, kWhite, p_frame.info_alpha);
  f_matrix_set(kMatrixWorld, p_frame.saved_world);
  UseHeadingFont();
  draw_set_align(kAlignCentre, kAlignCentre);
  const Value title =
      f_string("{0} - {1}"_s, f_ds_map_find_value(global[v_string_map], d[v_name]), d[v_depth_name]);
  draw_text_outline(p_frame.info_x, p_frame.panel_y - kInfoHeight / 2, title, self[v_confirm_ui_spring_xscl],
                    self[v_confirm_ui_spring_yscl], undefined, undefined, p_frame.info_alpha);
  draw_set_align(kAlignLeft, kAlignLeft);
  f_draw_set_font(p_frame.previous_font);
  f_matrix_set(kMatrixWorld, matrix);
  if (!f_surface_exists(self[v_area_info_surf]))
    self[v_area_info_surf] = f_surface_create(kIconSurface, kIconSurface);
  Value line_y = kFirstLine;
  Section section = Section::None;
  for (Value k = 0; k < d[v_area_info_n]; ++k) {
    const Value e = d[v_area_info][k];
    const bool last = k >= d[v_area_info_n] - 1;
    const Value y = line_y + kLineRise * (1 - e[v_lerp_in]);
    const Value a = p_frame.info_alpha * e[v_lerp_in];
    if (e[v_sprite]) {
      DrawItemLine(self, e, p_frame, matrix, y, section, holder_id, a);
    } else if (e[v_text] != ""_s) {
      section = section == Section::None ? Section::First : Section::Later;
      draw_set_align(kAlignCentre, kAlignCentre);
      const Value text = f_string("- {0} -"_s, f_ds_map_find_value(global[v_string_map], e[v_text]));
      draw_text_outline(kLineX - kShadow, y + kShadow, text, undefined, undefined, kBlack, undefined, a);
      draw_text_outline(kLineX, y, text, undefined, undefined, undefined, undefined, a);
      line_y -= kSubtitlePull;
    }
    draw_set_align(kAlignLeft, kAlignLeft);
    if (!global[v_pause]) AdvanceLine(e, k, last, p_frame);
    line_y += kLineStep;
  }
}

}  // namespace game::submarine
