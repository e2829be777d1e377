#include "tools/demo/Demo_Glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/demo/Demo_Art.h"

namespace demo {

namespace {

uint32_t Rgba(uint32_t p_r, uint32_t p_g, uint32_t p_b) {
  return p_r | p_g << 8 | p_b << 16 | 0xFF000000u;
}

// A 3 x 5 pixel font for the labels: each character's rows, top first, three bits a row with the
// left pixel in the highest bit.
struct Letter {
  char character;
  uint8_t rows[5];
};
constexpr Letter kLetters[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},
    {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}}, {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},
    {'2', {6, 1, 2, 4, 7}}, {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 6, 1, 6}},
    {'6', {3, 4, 6, 5, 2}}, {'7', {7, 1, 2, 2, 2}}, {'8', {2, 5, 2, 5, 2}}, {'9', {2, 5, 3, 1, 6}},
};
constexpr int32_t kLetterWidth = 3, kLetterHeight = 5;

// Whether p_label, drawn centred on (p_centre_x, p_centre_y) at p_scale pixels a font pixel with
// one font pixel between letters, covers (x, y).
bool TextAt(std::string_view p_label, int32_t p_scale, int32_t p_centre_x, int32_t p_centre_y, int32_t p_x,
            int32_t p_y) {
  const int32_t count = int32_t(p_label.size());
  const int32_t width = (count * (kLetterWidth + 1) - 1) * p_scale;
  const int32_t left = p_centre_x - width / 2;
  const int32_t top = p_centre_y - kLetterHeight * p_scale / 2;
  if (p_x < left || p_y < top || p_x >= left + width || p_y >= top + kLetterHeight * p_scale) return false;
  const int32_t column = (p_x - left) / p_scale;
  const int32_t row = (p_y - top) / p_scale;
  const int32_t index = column / (kLetterWidth + 1);
  const int32_t bit = column % (kLetterWidth + 1);
  if (bit == kLetterWidth) return false;
  for (const Letter& letter : kLetters)
    if (letter.character == p_label[size_t(index)]) return (letter.rows[row] >> (kLetterWidth - 1 - bit)) & 1;
  return false;
}

// Whether p_label, drawn centred across the cell so, covers (x, y).
bool LabelAt(std::string_view p_label, int32_t p_scale, int32_t p_centre_y, int32_t p_x, int32_t p_y) {
  return TextAt(p_label, p_scale, kArtCell / 2, p_centre_y, p_x, p_y);
}

// A label's scale: two for one letter, one for longer names.
int32_t LabelScale(std::string_view p_label) {
  return p_label.size() == 1 ? 2 : 1;
}

// An arrow pointing p_direction (0 up, 1 down, 2 left, 3 right) around the cell's centre.
bool ArrowAt(int32_t p_direction, int32_t p_x, int32_t p_y, int32_t p_centre_y) {
  int32_t along = p_y - p_centre_y, across = p_x - kArtCell / 2;  // along points up for 0
  if (p_direction == 1) along = -along;
  if (p_direction >= 2) {
    along = p_direction == 2 ? p_x - kArtCell / 2 : kArtCell / 2 - p_x;
    across = p_y - p_centre_y;
  }
  if (along >= -5 && along < 0) return std::abs(across) <= along + 5;  // the head
  return along >= 0 && along <= 4 && std::abs(across) <= 1;            // the shaft
}

// A key cap: a light face over a darker lip, outlined, sixteen pixels high in the cell's middle.
uint32_t KeyPixel(std::string_view p_key, int32_t p_x, int32_t p_y) {
  constexpr int32_t kLeft = 4, kRight = 27, kTop = 8, kBottom = 23, kFaceCentre = 15;
  if (p_x < kLeft || p_x > kRight || p_y < kTop || p_y > kBottom) return 0;
  if (p_x == kLeft || p_x == kRight || p_y == kTop || p_y == kBottom) return Rgba(40, 40, 50);
  static constexpr std::string_view kArrows[] = {"ARROW_UP", "ARROW_DOWN", "ARROW_LEFT", "ARROW_RIGHT"};
  static constexpr std::pair<std::string_view, std::string_view> kShortNames[] = {
      {"SHIFT", "SHF"}, {"CTRL", "CTL"},      {"SPACE", "SPC"},
      {"ENTER", "ENT"}, {"BACKSPACE", "BSP"}, {"ESCAPE", "ESC"}};
  bool mark = false;
  const auto arrow = std::find(std::begin(kArrows), std::end(kArrows), p_key);
  if (arrow != std::end(kArrows)) {
    mark = ArrowAt(int32_t(arrow - std::begin(kArrows)), p_x, p_y, kFaceCentre);
  } else {
    std::string_view label = p_key;
    for (const auto& [name, short_name] : kShortNames)
      if (name == p_key) label = short_name;
    mark = LabelAt(label, LabelScale(label), kFaceCentre, p_x, p_y);
  }
  if (mark) return Rgba(30, 30, 40);
  return p_y >= kBottom - 2 ? Rgba(150, 150, 165) : Rgba(225, 225, 232);
}

// A mouse seen from above, the pressed button (LMB, RMB or MIDDLE) in red.
uint32_t MousePixel(std::string_view p_button, int32_t p_x, int32_t p_y) {
  const float dx = (float(p_x) - 15.5f) / 6.5f, dy = (float(p_y) - 15.5f) / 8.5f;
  const float d = std::hypot(dx, dy);
  if (d > 1.0f) return 0;
  if (d > 0.88f) return Rgba(40, 40, 50);
  const bool top = p_y < 15;
  const bool middle = top && p_x >= 15 && p_x <= 16;
  if (top && (p_y == 14 || middle) && !(p_button == "MIDDLE" && middle && p_y > 9)) return Rgba(40, 40, 50);
  const bool pressed = (p_button == "LMB" && top && p_x < 15) || (p_button == "RMB" && top && p_x > 16) ||
                       (p_button == "MIDDLE" && middle && p_y > 9);
  return pressed ? Rgba(220, 50, 50) : Rgba(230, 230, 236);
}

// A face button: a disc in its colour, its letter or symbol in white.
uint32_t FaceButtonPixel(std::string_view p_button, int32_t p_x, int32_t p_y) {
  const float d = std::hypot(float(p_x) - 15.5f, float(p_y) - 15.5f);
  if (d > 8.5f) return 0;
  if (d > 7.3f) return Rgba(30, 30, 40);
  struct Face {
    std::string_view name;
    uint32_t r, g, b;
  };
  static constexpr Face kFaces[] = {{"A", 60, 170, 70},     {"B", 210, 60, 50},      {"X", 50, 110, 210},
                                    {"Y", 220, 190, 40},    {"CROSS", 70, 70, 90},   {"CIRCLE", 70, 70, 90},
                                    {"SQUARE", 70, 70, 90}, {"TRIANGLE", 70, 70, 90}};
  const Face* face = &kFaces[0];
  for (const Face& candidate : kFaces)
    if (candidate.name == p_button) face = &candidate;
  const int32_t cx = p_x - 15, cy = p_y - 15;
  bool mark = false;
  const int32_t reach = std::max(std::abs(cx), std::abs(cy));
  if (p_button == "CROSS")
    mark = std::abs(cx) == std::abs(cy) && reach <= 4;
  else if (p_button == "CIRCLE")
    mark = std::abs(std::hypot(float(cx), float(cy)) - 3.5f) <= 0.8f;
  else if (p_button == "SQUARE")
    mark = reach == 4;
  else if (p_button == "TRIANGLE")
    mark = (cy == 3 && std::abs(cx) <= 4) || (cy >= -4 && cy < 3 && std::abs(cx) * 2 == cy + 4);
  else
    mark = LabelAt(p_button, 2, 16, p_x, p_y);
  if (mark) return Rgba(255, 255, 255);
  return Rgba(face->r, face->g, face->b);
}

// The D-pad: a dark cross, the pressed arm lit.
uint32_t DpadPixel(std::string_view p_arm, int32_t p_x, int32_t p_y) {
  const int32_t cx = p_x - 15, cy = p_y - 15;
  constexpr int32_t kHalfWidth = 3, kReach = 8;
  const bool vertical = std::abs(cx) <= kHalfWidth && std::abs(cy) <= kReach;
  const bool horizontal = std::abs(cy) <= kHalfWidth && std::abs(cx) <= kReach;
  if (!vertical && !horizontal) return 0;
  const bool edge = (std::abs(cx) == kHalfWidth && std::abs(cy) > kHalfWidth) ||
                    (std::abs(cy) == kHalfWidth && std::abs(cx) > kHalfWidth) || std::abs(cx) == kReach ||
                    std::abs(cy) == kReach;
  if (edge) return Rgba(20, 20, 25);
  const bool lit = (p_arm == "PAD_UP" && cy < -kHalfWidth) || (p_arm == "PAD_DOWN" && cy > kHalfWidth) ||
                   (p_arm == "PAD_LEFT" && cx < -kHalfWidth) || (p_arm == "PAD_RIGHT" && cx > kHalfWidth);
  return lit ? Rgba(240, 240, 240) : Rgba(70, 70, 85);
}

// A shoulder button or trigger: a dark plate with its name, rounder for the triggers.
uint32_t ShoulderPixel(std::string_view p_button, int32_t p_x, int32_t p_y) {
  const bool trigger = p_button.back() == 'T' || p_button.back() == '2';
  const int32_t top = trigger ? 7 : 9, bottom = trigger ? 24 : 22;
  if (p_x < 6 || p_x > 25 || p_y < top || p_y > bottom) return 0;
  if (p_x == 6 || p_x == 25 || p_y == top || p_y == bottom) return Rgba(20, 20, 25);
  if (LabelAt(p_button, 1, (top + bottom + 1) / 2, p_x, p_y)) return Rgba(255, 255, 255);
  return Rgba(70, 70, 85);
}

// The on-screen guides' glyphs (s_glyph_<family>_<role>) as the input glyphs of the inputs that
// play those roles: the keyboard's Enter, Escape, arrows and Shift with the mouse's wheel and
// right button, and each pad's face buttons, D-pad, stick, shoulder and trigger.
struct GuideGlyph {
  std::string_view guide, input;
};
constexpr GuideGlyph kGuideGlyphs[] = {
    {"s_glyph_pc_confirm", "s_input_keyboard_enter"},
    {"s_glyph_pc_back", "s_input_keyboard_esc"},
    {"s_glyph_pc_select", "s_input_keyboard_arrow_down"},
    {"s_glyph_pc_zoom", "s_input_mouse_middle"},
    {"s_glyph_pc_move", "s_input_mouse_rmb"},
    {"s_glyph_pc_hide_ui", "s_input_keyboard_shift"},
    {"s_glyph_xbox_confirm", "s_input_gamepad_a"},
    {"s_glyph_xbox_back", "s_input_gamepad_b"},
    {"s_glyph_xbox_zoom", "s_input_gamepad_rt"},
    {"s_glyph_xbox_hide_ui", "s_input_gamepad_rb"},
    {"s_glyph_playstation_confirm", "s_input_gamepad_cross"},
    {"s_glyph_playstation_back", "s_input_gamepad_circle"},
    {"s_glyph_playstation_upgrade", "s_input_gamepad_cross"},
    {"s_glyph_playstation_zoom", "s_input_gamepad_r2"},
    {"s_glyph_playstation_hide_ui", "s_input_gamepad_r1"},
    {"s_glyph_pad_select", "s_input_gamepad_pad_down"},
    {"s_glyph_pad_move", "s_input_gamepad_ls"},
};

}  // namespace

bool GlyphLabelCovers(std::string_view p_label, int32_t p_scale, int32_t p_centre_y, int32_t p_x,
                      int32_t p_y) {
  return LabelAt(p_label, p_scale, p_centre_y, p_x, p_y);
}

bool GlyphTextCovers(std::string_view p_label, int32_t p_scale, int32_t p_centre_x, int32_t p_centre_y,
                     int32_t p_x, int32_t p_y) {
  return TextAt(p_label, p_scale, p_centre_x, p_centre_y, p_x, p_y);
}

std::optional<uint32_t> InputGlyphPixel(std::string_view p_name, int32_t p_x, int32_t p_y) {
  for (const GuideGlyph& glyph : kGuideGlyphs)
    if (glyph.guide == p_name) return InputGlyphPixel(glyph.input, p_x, p_y);
  if (!p_name.starts_with("s_input_")) return std::nullopt;
  const std::string_view rest = p_name.substr(8);
  const size_t split = rest.find('_');
  if (split == std::string_view::npos) return std::nullopt;
  const std::string_view family = rest.substr(0, split);
  std::string input(rest.substr(split + 1));
  for (char& c : input) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (family == "keyboard") return KeyPixel(input, p_x, p_y);
  if (family == "mouse") return MousePixel(input, p_x, p_y);
  if (family != "gamepad") return std::nullopt;
  if (input.starts_with("PAD_")) return DpadPixel(input, p_x, p_y);
  if (input.size() == 2) return ShoulderPixel(input, p_x, p_y);
  return FaceButtonPixel(input, p_x, p_y);
}

}  // namespace demo
