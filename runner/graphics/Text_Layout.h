#pragma once
// The text state the drawing built-ins share (current font, alignment, the built-in font) and
// the turning of UTF-8 text into lines: by line breaks and an optional wrapping width for
// draw_text and its relatives, and by paragraphs, word wrapping, space collapsing and
// justification for text items. Also the measuring of strings.
//
// A line list owns the decoded code points; each line is a 0-terminated run inside them.
//
// Threads: main thread only.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace graphics {

class CFontTS;
class FontTable;
class Graphics;

struct TextLine {
  size_t start = 0;  // index of the line's first code point in the list's buffer
  float x = 0, y = 0;
  float gap_extra = 0;  // extra advance after each space (justified text items)
  float width = 0;
  bool last_line = false;
  int32_t words = 0;
};

struct TStringList {
  std::vector<uint32_t> code_points;  // 0-terminated lines in place
  std::vector<TextLine> lines;

  [[nodiscard]] const uint32_t* Text(size_t p_line) const { return code_points.data() + lines[p_line].start; }
  [[nodiscard]] size_t Count() const { return lines.size(); }
};

enum class HAlign : int32_t { Left = 0, Centre = 1, Right = 2 };
enum class VAlign : int32_t { Top = 0, Middle = 1, Bottom = 2 };

class TextState {
 public:
  // The font by index when it exists, else the built-in font (current index -1).
  void SetCurrentFont(int32_t p_index, FontTable& p_fonts);
  [[nodiscard]] int32_t CurrentFont() const { return m_current_font; }
  // The font this drawing or measuring call uses; never null.
  CFontTS& DrawFont(Graphics& p_graphics);
  // The built-in default font, made on first need.
  CFontTS& BuiltinFont(Graphics& p_graphics);

  // 1 and 2 are kept; any other code stores 0.
  void SetHAlign(int32_t p_code) { m_halign = p_code == 1 || p_code == 2 ? HAlign(p_code) : HAlign::Left; }
  void SetVAlign(int32_t p_code) { m_valign = p_code == 1 || p_code == 2 ? VAlign(p_code) : VAlign::Top; }
  [[nodiscard]] HAlign GetHAlign() const { return m_halign; }
  [[nodiscard]] VAlign GetVAlign() const { return m_valign; }
  // The end of a game: the built-in font current again, alignment reset.
  void Reset();
  void Free();

 private:
  int32_t m_current_font = -1;
  HAlign m_halign = HAlign::Left;
  VAlign m_valign = VAlign::Top;
  std::unique_ptr<CFontTS> m_builtin;
};

// The end of a game: the text state reset, the draw colour p_default_colour (BGR) at full alpha.
void Text_Reset(Graphics& p_graphics, uint32_t p_default_colour);

[[nodiscard]] bool IsTextWhitespace(uint32_t p_ch);
// The code points of UTF-8 text, 0-terminated.
[[nodiscard]] std::vector<uint32_t> DecodeText(std::string_view p_text);

// Splits into lines at CR, LF (a CR LF or LF CR pair is one break) and, with p_width >= 0,
// where the next character would pass the width (at the last space, a word never split).
void TextSplitLines(CFontTS& p_font, std::string_view p_text, int32_t p_width, TStringList& p_list);
// Lays a text item out: paragraphs, word wrap (collapsing runs of spaces), alignment
// (low byte horizontal: 1 centre, 2 right, 3 justify; next byte vertical). out_* may be null.
void TextItemLayout(CFontTS& p_font, std::string_view p_text, TStringList& p_list, int32_t p_frame_width,
                    int32_t p_frame_height, int32_t p_align, bool p_wrap, float p_char_spacing,
                    float p_line_spacing, float p_paragraph_spacing, float* out_max_width,
                    float* out_total_height);
// Height of the split text: the line height plus the separation (the line height when
// negative) for every further line; 0 for no lines.
[[nodiscard]] int32_t StringHeight(CFontTS& p_font, std::string_view p_text, int32_t p_separation,
                                   int32_t p_width);
// The widest line's width.
[[nodiscard]] int32_t GetStringWidth(CFontTS& p_font, std::string_view p_text, int32_t p_width);

}  // namespace graphics
