// The skill tree's description card, drawn by the station's Draw GUI beside the selected node:
// the node's name with its numeral and level, its description with live values, the change the
// next level brings, and a bar with the price and the currency icon (or the maximum-level mark).
// Its border fills clockwise in grey, green and azure as the node gains its first level, its
// levels and its last level. The card opens and closes with an accelerating ease, sits on the
// side of the node facing the middle of the screen, follows 40 % of the node's wobble, casts a
// shadow, bobs and flashes white after a purchase. It is rendered into its own surface, which
// lives until the station's Clean Up.

#include "game/Game_Names.h"
#include "game/objects/Draw_Constants.h"
#include "game/objects/skills/Upgrade_Area.h"

namespace game::skills::upgrade_area_card {

constexpr int32_t kGrey = 0xA0A0A0, kGreen = 0x22FF00, kAzure = 0xFFFA00, kRed = 0x3E00FF;
constexpr double kClosed = 0.01;
// Text layout: the margin around the texts, the narrowest card, the gap before the icon, the
// border around the card, the title's baseline, the line step, the value line's and the bar's
// drops, the bar's inset and opacity.
constexpr double kMargin = 24, kNarrowest = 100, kIconGap = 4, kBorder = 8;
constexpr double kTitleBaseline = 17, kLineStep = 12, kValueDrop = 5, kBarDrop = 28, kBarInset = 12,
                 kBarAlpha = 0.3;
constexpr double kPriceRoom = 8;
constexpr int32_t kAbbreviatedFrom = 10000;
constexpr int32_t kTwoDigitLevels = 10;
// The border's edges fill a quarter of a fraction each; the border piece is 4 pixels long.
constexpr double kEdgeShare = 0.25, kPieceLength = 4, kEdgeInset = 3, kEdgeBottomInset = 1;
constexpr int32_t kEdges = 4;
// Placement: the distance from the node, the rise while opening, the wobble share, the bob.
constexpr double kNodeGap = 48, kOpeningRise = 8, kWobbleShare = 0.4, kBobBase = 2, kBobPeriod = 12;
constexpr double kShadowShift = 2, kFlashLength = 12;
constexpr int32_t kCentre = 1, kBottom = 2, kTop = 0, kMiddle = 1, kReset = -1;

Value Text(const char* p_key) {
  return f_ds_map_find_value(global[v_string_map], Value(p_key));
}
Value TextOf(const Value& p_key) {
  return f_ds_map_find_value(global[v_string_map], p_key);
}
Value WidthOf(const Value& p_text, const Value& p_values) {
  return text_mod_info(p_text, p_values)[v_width];
}

// Step 1: the card follows the selection, choosing its side anew for a new node; with none it
// closes.
void OpenOrClose(tsl::Holder& self) {
  const Value selected = self[v_skill_selected];
  if (selected != -1) {
    if (self[v_skill_desc_holder] == -1 ||
        selected[v_skill][v_id] != self[v_skill_desc_holder][v_skill][v_id])
      self[v_surf_xside] = selected[v_xx] > global[v_ui_width] / 2 ? -1 : 1;
    self[v_skill_desc_holder] = selected;
    self[v_skill_desc_lerp] = f_lerp(self[v_skill_desc_lerp], 1, 0.3 + 0.4 * self[v_skill_desc_lerp]);
    return;
  }
  self[v_skill_desc_lerp] = f_lerp(self[v_skill_desc_lerp], 0, 0.1 + 0.5 * (1 - self[v_skill_desc_lerp]));
  if (self[v_skill_desc_lerp] > kClosed) return;
  self[v_skill_desc_holder] = -1;
  self[v_skill_desc_lerp] = 0;
}

// What the card shows, and its size.
struct Card {
  Value player, skill, title, lines, values;
  Value w, h;
  Value icon, icon_w, price_text, price_w, price_line_w;
};

Value Title(const Value& p_holder, const Value& p_skill) {
  const Value name = TextOf(p_holder[v_name]);
  Value title = f_string(name) + p_holder[v_roman_number];
  Value level = f_string(p_skill[v_level]);
  if (p_skill[v_level_max] >= kTwoDigitLevels && p_skill[v_level] < kTwoDigitLevels) level = "0"_s + level;
  level = f_string("{0} {1} / {2}"_s, Text("level_abbreviation"), level, p_skill[v_level_max]);
  if (p_skill[v_level_max] > 1) title = title + " - "_s + level;
  if (p_skill[v_type] == 1 && global[v_rare_upgrade_equals_rainbow_title]) {
    if (f_string_pos("[rainbow]"_s, name) != 0) {
      title = f_string_replace(title, "[rainbow]"_s, ""_s);
      title = f_string_replace(title, "[]"_s, ""_s);
      title = f_string("[rainbow]{0}[]"_s, title);
    }
    title = f_string("[rainbow]{0}[]"_s, title);
  }
  return title;
}

// The description split at its line breaks; a trailing break leaves an empty last line.
Value Lines(const Value& p_text) {
  Value lines = tsl::NewArray();
  Value rest = p_text;
  while (true) {
    const Value at = f_string_pos("\n"_s, rest);
    if (at == 0) {
      f_array_push(lines, rest);
      return lines;
    }
    const Value line = f_string_copy(rest, 1, at - 1);
    rest = f_string_copy(rest, at + 1, f_string_length(rest) - f_string_length(line));
    f_array_push(lines, line);
  }
}

Card Measure(const Value& p_holder) {
  Card card;
  card.player = Value{par_player}[v_id];
  card.skill = p_holder[v_skill];
  card.title = Title(p_holder, card.skill);
  card.lines = Lines(TextOf(p_holder[v_description]));
  card.values = card.skill[v_get_variables_information](card.player, -1);
  if (!f_is_array(card.values)) card.values = tsl::NewArray({card.values});
  card.w = WidthOf(card.title, tsl::NewArray()) + kMargin;
  card.h = f_sprite_get_height(s_area_marker) + real_string_height("a"_s) * (f_array_length(card.lines) - 1);
  for (Value i = 0; i < f_array_length(card.lines); i += 1)
    card.w = f_max(card.w, WidthOf(f_string(card.lines[i]), card.values) + kMargin);
  card.w = f_max(card.w, kNarrowest);
  card.icon = global[v_all_collectables_info][card.skill[v_currency]][v_ui_sprite];
  card.icon_w = f_sprite_get_width(card.icon);
  if (p_holder[v_is_on_max_level]) return card;
  const Value price = card.skill[v_prices][card.skill[v_level]];
  card.price_text = punctuate_number(price);
  if (price >= kAbbreviatedFrom)
    card.price_text = f_string("{0} - ( {1} )"_s, punctuate_number(price), abbreviate_number(price));
  card.price_w = real_string_width(card.price_text);
  card.price_line_w = card.price_w + kIconGap + card.icon_w;
  card.w = f_max(card.w, card.price_line_w + kMargin + kPriceRoom);
  return card;
}

// The card's surface, made or resized to the card.
void KeepSurface(tsl::Holder& self, const Card& p_card) {
  const Value w = p_card.w + kBorder, h = p_card.h + kBorder;
  const bool exists = bool(f_surface_exists(self[v_skill_desc_surf]));
  if (exists && self[v_skill_desc_surfw] == w && self[v_skill_desc_surfh] == h) return;
  self[v_skill_desc_surfw] = w;
  self[v_skill_desc_surfh] = h;
  if (exists) {
    f_surface_resize(self[v_skill_desc_surf], w, h);
  } else {
    self[v_skill_desc_surf] = f_surface_create(w, h);
  }
}

// The border, filling clockwise from the top-left corner: grey under green under azure.
void DrawProgressBorder(const Value& p_holder, const Card& p_card) {
  const Value w = p_card.w, h = p_card.h, o = kBorder / 2;
  const Value corners[][2] = {{kEdgeInset, kEdgeInset},
                              {w - kEdgeInset, kEdgeInset},
                              {w - kEdgeInset, h - kEdgeBottomInset},
                              {kEdgeInset, h - kEdgeBottomInset}};
  const Value fractions[] = {p_holder[v_lerp_first_level], p_holder[v_lerp_level] / p_card.skill[v_level_max],
                             p_holder[v_lerp_max_level]};
  const int32_t colours[] = {kGrey, kGreen, kAzure};
  for (int32_t i = kEdges - 1; i >= 0; --i) {
    const Value* from = corners[i];
    const Value* to = corners[(i + 1) % kEdges];
    const Value length = f_point_distance(from[0], from[1], to[0], to[1]);
    const Value direction = f_point_direction(from[0], from[1], to[0], to[1]);
    for (int32_t f = 0; f < 3; ++f) {
      const Value t = f_clamp((fractions[f] - kEdgeShare * i) / kEdgeShare, 0, 1);
      f_draw_sprite_ext(s_skill_card_border, 0, from[0] + o, from[1] + o, length * t / kPieceLength, 1,
                        direction, colours[f], 1);
    }
  }
}

// The description lines; the values are highlighted except on lines of stats.
Value DrawDescriptionLines(const Card& p_card, const Value& p_ox, const Value& p_y) {
  draw_set_align(kCentre, kTop);
  Value y = p_y;
  for (Value i = 0; i < f_array_length(p_card.lines); i += 1) {
    const Value line = f_string(p_card.lines[i]);
    const Value lx = p_ox + (p_card.w - WidthOf(line, p_card.values)) / 2;
    draw_text_mod(lx, y, line, p_card.values, undefined, undefined, undefined, undefined, kWhite,
                  f_string_pos("[stats]"_s, line) == 0);
    y += kLineStep;
  }
  return y;
}

// The value now and after the next level (or the value alone, azure, on the last level).
Value DrawValueLine(const Value& p_holder, const Card& p_card, const Value& p_ox, const Value& p_y) {
  const Value now = p_card.skill[v_get_variables_information](p_card.player, 0);
  const bool on_max = bool(p_holder[v_is_on_max_level]);
  Value colour = kWhite, line;
  if (now != ""_s) {
    line = on_max ? f_string(" - {0} - "_s, now)
                  : f_string("{0}  ->  [variable]{1}[]"_s, now,
                             p_card.skill[v_get_variables_information](p_card.player, 1));
  } else {
    line = Text("skill_submarine_upgrade_value");
    if (on_max) line = f_string(" - {0} - "_s, line);
  }
  if (on_max) colour = kAzure;
  const Value vy = p_y + kValueDrop;
  draw_text_mod(p_ox + (p_card.w - WidthOf(line, tsl::NewArray())) / 2, vy, line, tsl::NewArray(), undefined,
                undefined, undefined, undefined, colour);
  return vy;
}

// The bar with the price and the currency's icon, or the maximum-level mark.
void DrawPriceBar(tsl::Holder& self, const Value& p_holder, const Card& p_card, const Value& p_ox,
                  const Value& p_vy) {
  draw_set_align(kCentre, kMiddle);
  Value bx = f_round(p_ox + p_card.w / 2);
  const Value by = f_round(p_vy + kBarDrop);
  const Value bar_w = p_card.w - kBarInset;
  const bool on_max = bool(p_holder[v_is_on_max_level]);
  const Value colour = on_max ? Value(kAzure) : p_holder[v_has_enough_money] ? Value(kGreen) : Value(kRed);
  game::skills::WriteColour();
  f_draw_sprite_ext(s_skill_price_bar, 0, p_ox + (p_card.w - bar_w) / 2, by,
                    bar_w / f_sprite_get_width(s_skill_price_bar), 1, 0, colour, kBarAlpha);
  game::skills::WriteAll();
  if (on_max) {
    draw_text_outline(p_ox + p_card.w / 2, by - 1, Text("skill_max"), undefined, undefined, kAzure);
    return;
  }
  if (p_card.skill[v_prices][p_card.skill[v_level]] <= 0) {
    const Value free = Text("skill_submarine_upgrade_price");
    draw_text_mod(p_ox + (self[v_skill_desc_surfw] - WidthOf(free, tsl::NewArray())) / 2, by - 1, free);
    return;
  }
  bx += -p_card.price_line_w / 2 + p_card.icon_w / 2;
  f_draw_sprite_ext(p_card.icon, 0, bx, by + 1, 1, 1, 0, kBlack, 1);
  f_draw_sprite_ext(p_card.icon, 0, bx, by, 1, 1, 0, kWhite, 1);
  bx += p_card.icon_w / 2 + kIconGap + p_card.price_w / 2;
  draw_text_outline(bx, by - 1, p_card.price_text, undefined, undefined, colour);
}

void Render(tsl::Holder& self, const Value& p_holder, const Card& p_card) {
  const Value o = kBorder / 2;
  f_surface_set_target(self[v_skill_desc_surf]);
  f_draw_clear_alpha(kBlack, 0);
  DrawProgressBorder(p_holder, p_card);
  game::skills::WriteAll();
  f_draw_sprite_ext(s_area_marker, 0, o, o, p_card.w / f_sprite_get_width(s_area_marker),
                    p_card.h / f_sprite_get_height(s_area_marker), 0, kWhite, 1);
  draw_set_align(kCentre, kBottom);
  const Value ty = o + kTitleBaseline;
  draw_text_mod(o + (p_card.w - WidthOf(p_card.title, tsl::NewArray())) / 2, ty, p_card.title);
  const Value y = DrawDescriptionLines(p_card, o, ty);
  const Value vy = DrawValueLine(p_holder, p_card, o, y);
  DrawPriceBar(self, p_holder, p_card, o, vy);
  f_surface_reset_target();
  draw_set_align(kReset, kReset);
}

// The card drawn into the tree's surface about its centre, with its shadow and flash.
void Composite(tsl::Holder& self, const Value& p_holder, const ScreenFrame& p_frame) {
  const Value a = self[v_skill_desc_lerp];
  const Value angle = -p_holder[v_spring_angle] * kWobbleShare;
  const Value xs = 1 + (p_holder[v_xscl] * p_holder[v_spring_xscl] - 1) * kWobbleShare;
  const Value ys = 1 + (p_holder[v_yscl] * p_holder[v_spring_yscl] - 1) * kWobbleShare;
  const Value off =
      angular_offset(-self[v_skill_desc_surfw] * xs / 2, -self[v_skill_desc_surfh] * ys / 2, angle);
  const Value px = f_floor(p_holder[v_xx] + self[v_surf_xside] * (kNodeGap + self[v_skill_desc_surfw] / 2));
  const Value py = f_floor(p_holder[v_yy] + kOpeningRise * (1 - a));
  self[v_skill_desc_surfx] = px + p_frame.dx;
  self[v_skill_desc_surfy] = py + p_frame.dy;
  f_surface_set_target(self[v_ui_surf]);
  game::skills::WriteColour();
  const Value surface = self[v_skill_desc_surf];
  f_draw_surface_ext(surface, px - kShadowShift + off[0], py + kShadowShift + off[1], xs, ys, angle, kBlack,
                     a);
  const Value bob = kBobBase + f_round(-f_dcos(global[v_current_time] / kBobPeriod));
  f_draw_surface_ext(surface, px + kShadowShift + off[0], py - bob + off[1], xs, ys, angle, kWhite, a);
  const Value flash = self[v_skill_desc_delay_white] / kFlashLength * a * global[v_flashing_effects_amount];
  if (flash > 0) {
    f_gpu_set_fog(true, kWhite, 0, 1);
    f_draw_surface_ext(surface, px + kShadowShift + off[0], py - bob + off[1], xs, ys, angle, kWhite, flash);
    f_gpu_set_fog(false, kWhite, 0, 1);
  }
  if (self[v_skill_desc_delay_white] > 0) self[v_skill_desc_delay_white] -= 1;
  game::skills::WriteAll();
  f_surface_reset_target();
}

}  // namespace game::skills::upgrade_area_card

namespace game::skills {

void DrawDescription(tsl::Holder& self, const ScreenFrame& p_frame) {
  using namespace upgrade_area_card;
  OpenOrClose(self);
  DrawParticles(self, ParticleFamily::Description, p_frame, 0);
  const Value holder = self[v_skill_desc_holder];
  if (holder == -1 || !holder[v_do_draw_self]) return;
  const Card card = Measure(holder);
  KeepSurface(self, card);
  Render(self, holder, card);
  Composite(self, holder, p_frame);
}

}  // namespace game::skills
