// Text state, line splitting, text-item layout and measuring.
#include "runner/graphics/Text_Layout.h"

#include <algorithm>
#include <string>

#include "runner/graphics/Graphics_Host.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"
#include "runner/script/Utf8_Text.h"

namespace graphics {

namespace {

constexpr uint32_t kCR = 13;
constexpr uint32_t kLF = 10;
constexpr uint32_t kSpace = 32;
constexpr int32_t kNoWrapWidth = 10000000;
constexpr uint32_t kOpaqueAlpha = 0xFF000000;

bool IsBreak(uint32_t p_ch) {
  return p_ch == kCR || p_ch == kLF;
}
// Two equal breaks are no pair, so LF LF is two breaks with an empty line between them, while CR
// LF and LF CR count as one.
bool IsPair(uint32_t p_first, uint32_t p_second) {
  return (p_first == kCR && p_second == kLF) || (p_first == kLF && p_second == kCR);
}

}  // namespace

// The terminating 0 counts as whitespace, so a scan for the end of a word stops at the end of the
// text without a bounds check. The no-break spaces 0xA0, 0x2007 and 0x202F are left out, so a line
// is not broken at them.
bool IsTextWhitespace(uint32_t p_ch) {
  return p_ch == 0 || (p_ch >= 9 && p_ch <= 13) || p_ch == 32 || p_ch == 0x85 || p_ch == 0x1680 ||
         p_ch == 0x180E || (p_ch >= 0x2000 && p_ch <= 0x2006) || (p_ch >= 0x2008 && p_ch <= 0x200D) ||
         p_ch == 0x2028 || p_ch == 0x2029 || p_ch == 0x205F || p_ch == 0x3000;
}

std::vector<uint32_t> DecodeText(std::string_view p_text) {
  // Text after an embedded 0 is dropped. The copy also gives the decoding loop the terminating 0
  // that a string_view need not have.
  const std::string text(p_text.substr(0, p_text.find('\0')));
  std::vector<uint32_t> code_points;
  code_points.reserve(text.size() + 1);
  for (const char* cursor = text.c_str(); *cursor != 0;)
    code_points.push_back(script::Utf8DecodeNext(&cursor));
  // Even empty text yields one element, so the callers can take size() - 1 as the length without
  // underflow.
  code_points.push_back(0);
  return code_points;
}

// ---- Splitting for draw_text ----------------------------------------------------------------

void TextSplitLines(CFontTS& p_font, std::string_view p_text, int32_t p_width, TStringList& p_list) {
  // Each round finds the end of one line from `start`, writes 0 over the character that ends it
  // and goes on one place later. The lines are indices into the buffer, so they stay valid as long
  // as the code points keep their places.
  p_list.code_points = DecodeText(p_text);
  p_list.lines.clear();
  std::vector<uint32_t>& cp = p_list.code_points;
  const size_t n = cp.size() - 1;
  const bool wrap = p_width >= 0;
  const int32_t width = wrap ? p_width : kNoWrapWidth;
  size_t start = 0;
  size_t pos = 0;
  uint32_t previous_break = 0;  // what ended the previous line
  auto make_line = [&](size_t p_from) { p_list.lines.push_back({.start = p_from}); };
  while (start < n) {
    int64_t sum = 0;
    if (wrap) {
      // Leading spaces are kept in the line and count towards its width.
      for (; pos < n && sum < width && cp[pos] == kSpace; ++pos) sum += p_font.GetAdvance(kSpace);
      for (; pos < n && sum < width && !IsBreak(cp[pos]); ++pos) sum += p_font.GetAdvance(cp[pos]);
    } else {
      while (pos < n && !IsBreak(cp[pos])) ++pos;
    }
    // The first half of a pair ended the line before, and this is the second half, so it is
    // stepped over. With CR LF LF after "a", the CR ends "a", the first LF is skipped and the
    // second gives an empty line.
    if (pos == start && pos < n && IsPair(previous_break, cp[pos])) {
      previous_break = 0;  // the pair is one break: a third break character starts a new one
      start = pos = start + 1;
      continue;
    }
    // The loops stop after adding the character that passed the width, so that one is given back.
    // A sum equal to the width still fits.
    if (wrap && sum > width) --pos;
    // A break ends its line even when the line is empty. Text that ends in a break gets no further
    // empty line, because `start` is then already n.
    if ((pos < n && IsBreak(cp[pos])) || (pos == n && !wrap)) {
      // Kept before the 0 goes in, since the pair test in the next round can no longer read the
      // break from the buffer.
      previous_break = cp[pos];
      cp[pos] = 0;
      make_line(start);
    } else {
      // Not even one character fits, so no progress is possible. The lines made so far stay in the
      // list and the rest of the text is dropped.
      if (pos == start) {
        platform::ReleaseConsole().Output("string \"%s\" with width %d - unable to fit\ncallstack - %s\n",
                                          std::string(p_text).c_str(), p_width,
                                          script::CallStackText().c_str());
        return;
      }
      // The line would end inside a word. With advances of 10 and a width of 45, "ab cd ef" stops
      // at the "d" and goes back to the space, giving "ab". "hello world" has no space to go back
      // to, so it runs on to the end of "hello", 50 wide.
      if (pos < n && !IsTextWhitespace(cp[pos])) {
        size_t found = pos;
        // The bound start + 1 leaves out a space at the very start, which would give an empty
        // line, and keeps the unsigned index from passing below zero.
        for (size_t i = pos - 1; i >= start + 1 && found == pos; --i)
          if (cp[i] == kSpace) found = i;
        if (found == pos) {
          for (found = pos + 1; !IsTextWhitespace(cp[found]); ++found) {
          }
        }
        pos = found;
      }
      previous_break = cp[pos];
      if (pos > start) {
        // Whitespace before the break place is cut off the line, so it adds nothing to the
        // measured width. A line of nothing but whitespace becomes an empty line.
        size_t end = pos;
        while (end > start && IsTextWhitespace(cp[end - 1])) --end;
        cp[end] = 0;
        cp[pos] = 0;
        make_line(start);
      }
    }
    // Steps over the one character that ended the line. Further spaces after it open the next
    // line.
    start = pos + 1;
    pos = start;
  }
}

int32_t StringHeight(CFontTS& p_font, std::string_view p_text, int32_t p_separation, int32_t p_width) {
  TStringList list;
  TextSplitLines(p_font, p_text, p_width, list);
  if (list.Count() == 0) return 0;
  const int32_t separation = p_separation < 0 ? p_font.LineHeight() : p_separation;
  // With a line height of 20 and a separation of 30, three lines give 20 + 2 * 30 = 80.
  return p_font.LineHeight() + separation * int32_t(list.Count() - 1);
}

int32_t GetStringWidth(CFontTS& p_font, std::string_view p_text, int32_t p_width) {
  TStringList list;
  TextSplitLines(p_font, p_text, p_width, list);
  int32_t widest = 0;
  for (size_t i = 0; i < list.Count(); ++i) widest = std::max(widest, p_font.TextWidth(list.Text(i), 0));
  return widest;
}

// ---- Text items -------------------------------------------------------------------------------

namespace {

// The half-open range of a paragraph's code points; `end` is the index of the 0 that closes it.
struct Paragraph {
  size_t start, end;
};

// Splits at CR or LF (a CR LF or LF CR pair is one break), writing 0 over the breaks.
std::vector<Paragraph> SplitParagraphs(std::vector<uint32_t>& p_cp) {
  std::vector<Paragraph> paragraphs;
  const size_t n = p_cp.size() - 1;
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!IsBreak(p_cp[i])) continue;
    paragraphs.push_back({start, i});
    const uint32_t ch = p_cp[i];
    p_cp[i] = 0;
    if (i + 1 < n && IsPair(ch, p_cp[i + 1])) p_cp[++i] = 0;
    start = i + 1;
  }
  // A break at the very end opens no further paragraph: "a" LF gives one, "a" LF LF gives "a" and
  // an empty one.
  if (start < n) paragraphs.push_back({start, n});
  return paragraphs;
}

// Collapses the run of spaces at p_at to one space; the rest of the paragraph moves left and the
// freed places at its end become 0.
void CollapseSpaces(std::vector<uint32_t>& p_cp, size_t p_at, size_t* p_end) {
  size_t run = 0;
  while (p_at + run < *p_end && p_cp[p_at + run] == kSpace) ++run;
  if (run <= 1) return;
  // For "a", three spaces and "b", the "b" moves from index 4 to 2, indices 3 and 4 become 0 and
  // the end goes from 5 to 3. Other paragraphs keep their places, so their stored ranges stay
  // right.
  std::copy(p_cp.begin() + long(p_at + run), p_cp.begin() + long(*p_end), p_cp.begin() + long(p_at + 1));
  std::fill(p_cp.begin() + long(*p_end - (run - 1)), p_cp.begin() + long(*p_end), 0u);
  *p_end -= run - 1;
}

}  // namespace

void TextItemLayout(CFontTS& p_font, std::string_view p_text, TStringList& p_list, int32_t p_frame_width,
                    int32_t p_frame_height, int32_t p_align, bool p_wrap, float p_char_spacing,
                    float p_line_spacing, float p_paragraph_spacing, float* out_max_width,
                    float* out_total_height) {
  p_list.code_points = DecodeText(p_text);
  p_list.lines.clear();
  std::vector<uint32_t>& cp = p_list.code_points;
  const std::vector<Paragraph> paragraphs = SplitParagraphs(cp);
  const auto line_height = float(p_font.line_height);
  const float space_width = float(p_font.GetAdvance(kSpace)) * p_font.scale_x + p_char_spacing;
  const float step = line_height + p_line_spacing;
  float y = 0;
  float max_width = 0;
  for (size_t k = 0; k < paragraphs.size(); ++k) {
    const size_t first_line = p_list.lines.size();
    size_t end = paragraphs[k].end;
    // Without wrapping each paragraph is one line with its spaces untouched. Its word count stays
    // 0, so justification does not stretch it. The paragraph spacing is added after the last line
    // alone, to balance its subtraction from the total height.
    if (!p_wrap) {
      const bool last = k + 1 == paragraphs.size();
      p_list.lines.push_back(
          {.start = paragraphs[k].start,
           .y = y,
           .width = float(p_font.TextWidth(cp.data() + paragraphs[k].start, p_char_spacing)),
           .last_line = last});
      y += step + (last ? p_paragraph_spacing : 0);
    } else {
      size_t i = paragraphs[k].start;
      while (i < end && cp[i] == kSpace) ++i;
      size_t line_start = i;
      float line_width = 0;
      int32_t words = 0;
      size_t previous_word_end = i;
      auto push = [&](size_t p_start, float p_width, int32_t p_words) {
        p_list.lines.push_back({.start = p_start, .y = y, .width = p_width, .words = p_words});
        y += step;
      };
      while (i < end) {
        const size_t word_start = i;
        while (i < end && cp[i] != kSpace) ++i;
        const size_t word_end = i;
        // Collapsing shortens the paragraph, so `end` is updated. The word just found lies before
        // the moved part, and its indices stay good.
        if (i < end) CollapseSpaces(cp, i, &end);
        const float word_width =
            p_font.TextWidthN(cp.data() + word_start, int32_t(word_end - word_start), p_char_spacing);
        const float gap = words > 0 ? space_width : 0;
        // With a frame of 100, a space of 10 and words of 40, 30 and 40, the first two make 80 and
        // the third would make 130. The line is closed at 80 by a 0 over the space, and the third
        // word opens the next one.
        if (line_width + gap + word_width > float(p_frame_width) && words > 0) {
          cp[previous_word_end] = 0;
          push(line_start, line_width, words);
          line_start = word_start;
          line_width = word_width;
          words = 1;
        } else if (line_width + gap + word_width > float(p_frame_width)) {
          // A single word wider than the frame is not split: it gets a line of its own and sticks
          // out. The word count goes back to 0, so nothing is pushed twice at the paragraph's end.
          cp[word_end] = 0;
          push(word_start, word_width, 1);
          line_start = word_end + 1;
          line_width = 0;
          words = 0;
        } else {
          line_width += gap + word_width;
          ++words;
        }
        previous_word_end = word_end;
        // One step is enough, because the run of spaces was collapsed to one.
        if (i < end) ++i;
      }
      if (words > 0)
        push(line_start, p_font.TextWidthN(cp.data() + line_start, int32_t(end - line_start), p_char_spacing),
             words);
      // Marks the paragraph's last line, which justification leaves at its natural width.
      if (p_list.lines.size() > first_line)
        p_list.lines.back().last_line = true;
      else
        y += step;  // an empty or all-space paragraph still takes a line's height
      y += p_paragraph_spacing;
    }
    for (size_t l = first_line; l < p_list.lines.size(); ++l)
      max_width = std::max(max_width, p_list.lines[l].width);
  }
  // Takes off the spacings added after the last line. Two wrapped one-line paragraphs with line
  // height 20, line spacing 4 and paragraph spacing 10 bring y to 68, and the height is 54.
  const float total_height = y - p_line_spacing - p_paragraph_spacing;
  if (p_wrap) {
    const int32_t vertical = (p_align >> 8) & 0xFF;
    const float room = float(p_frame_height) - total_height;
    // Text taller than the frame gives negative room, so middle and bottom alignment move it up
    // past the frame's top.
    const float move = vertical == 1 ? room * 0.5f : vertical == 2 ? room : 0.0f;
    if (move != 0)
      for (TextLine& line : p_list.lines) line.y += move;
  }
  // Unwrapped text is aligned against its own widest line, not against the frame.
  const float reference = p_wrap ? float(p_frame_width) : max_width;
  for (TextLine& line : p_list.lines) {
    switch (p_align & 0xFF) {
      case 1:
        line.x = (reference - line.width) * 0.5f;
        break;
      case 2:
        line.x = reference - line.width;
        break;
      case 3:
        // The room left is shared among the gaps: a frame of 100, a line of 80 and three words
        // give 10 more for each of two gaps. Lines of one word are left out, which also avoids a
        // division by zero.
        if (!line.last_line && line.words > 1)
          line.gap_extra = (reference - line.width) / float(line.words - 1);
        break;
      default:
        break;
    }
  }
  if (out_max_width != nullptr) *out_max_width = max_width;
  if (out_total_height != nullptr) *out_total_height = total_height;
}

// ---- Text state -------------------------------------------------------------------------------

void TextState::SetCurrentFont(int32_t p_index, FontTable& p_fonts) {
  m_current_font = p_fonts.Exists(p_index) ? p_index : -1;
}

CFontTS& TextState::DrawFont(Graphics& p_graphics) {
  // The index is looked up at each call, so a font removed after it was set falls back to the
  // built-in one.
  if (CFontTS* font = p_graphics.fonts.Find(m_current_font)) return *font;
  return BuiltinFont(p_graphics);
}

void TextState::Reset() {
  m_current_font = -1;
  m_halign = HAlign::Left;
  m_valign = VAlign::Top;
}

void Text_Reset(Graphics& p_graphics, uint32_t p_default_colour) {
  p_graphics.text.Reset();
  // The top byte of the given colour is dropped: 0x12345678 becomes 0xFF345678.
  p_graphics.draw.SetColourWord(kOpaqueAlpha | (p_default_colour & 0xFFFFFF));
}

void TextState::Free() {
  // Destroys the built-in font, so references to it must not be kept past this call.
  m_builtin.reset();
  Reset();
}

}  // namespace graphics
