/*
 * Moves through NUL-terminated UTF-8 text, converts between bytes and code points, and compares,
 * counts and searches by character. Utf8DecodeAt reads a character without moving, and
 * Utf8DecodeNext adds the step but stays on the terminating zero. The two comparisons rest on
 * that: a text that has ended yields 0, however often it is asked again.
 */
#include "runner/script/Utf8_Text.h"

#include <cstring>
#include <cwctype>

namespace script {

namespace {

bool IsContinuation(unsigned char p_byte) {
  return (p_byte & 0xC0) == 0x80;
}

}  // namespace

// p_text must not stand on the terminating zero, which would count as a one-byte character and be
// stepped over; Utf8DecodeNext tests for it first.
const char* Utf8Next(const char* p_text) {
  int32_t length = Utf8CharLength(static_cast<unsigned char>(*p_text));
  for (int32_t i = 0; i < length; ++i)
    if (!*++p_text) return p_text;  // cut short: the zero ends it
  return p_text;
}

uint32_t Utf8DecodeAt(const char* p_text) {
  auto* bytes = reinterpret_cast<const unsigned char*>(p_text);
  int32_t length = Utf8CharLength(bytes[0]);
  // A character cut short by the end reads its missing bytes as zeros.
  unsigned char b[4] = {bytes[0], 0, 0, 0};
  // The test of b[i - 1] ends the copy at a zero byte, so nothing behind the end of the text is
  // read.
  for (int32_t i = 1; i < length && b[i - 1]; ++i) b[i] = bytes[i];
  switch (length) {
    case 1:
      return b[0];
    case 2:
      return uint32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    case 3:
      // The bytes E2 82 AC give 0x2000 | 0x80 | 0x2C = 0x20AC.
      return uint32_t(b[0] & 0x0F) << 12 | uint32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    default:
      return uint32_t(b[0] & 0x07) << 18 | uint32_t(b[1] & 0x3F) << 12 | uint32_t(b[2] & 0x3F) << 6 |
             (b[3] & 0x3F);
  }
}

uint32_t Utf8DecodeNext(const char** p_cursor) {
  uint32_t code_point = Utf8DecodeAt(*p_cursor);
  if (**p_cursor) *p_cursor = Utf8Next(*p_cursor);
  return code_point;
}

// p_buffer needs room for up to four bytes, and no terminating zero is added.
int32_t Utf8Encode(char* p_buffer, uint32_t p_cp) {
  auto* out = reinterpret_cast<unsigned char*>(p_buffer);
  if (p_cp < 0x80) {
    out[0] = static_cast<unsigned char>(p_cp);
    return 1;
  }
  if (p_cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | p_cp >> 6);
    out[1] = static_cast<unsigned char>(0x80 | (p_cp & 0x3F));
    return 2;
  }
  if (p_cp < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | p_cp >> 12);
    out[1] = static_cast<unsigned char>(0x80 | ((p_cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (p_cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | ((p_cp >> 18) & 7));
  out[1] = static_cast<unsigned char>(0x80 | ((p_cp >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((p_cp >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (p_cp & 0x3F));
  return 4;
}

int32_t Utf8Length(const char* p_text) {
  int32_t count = 0;
  for (auto* byte = reinterpret_cast<const unsigned char*>(p_text); *byte; ++byte)
    if (!IsContinuation(*byte)) ++count;
  return count;
}

// Folding only decides where the walk stops; the result is the difference of the unfolded code
// points there, or 0 when both texts end together.
int32_t Utf8CompareNoCase(const char* p_a, const char* p_b) {
  for (;;) {
    uint32_t a = Utf8DecodeNext(&p_a);
    uint32_t b = Utf8DecodeNext(&p_b);
    auto fold = [](uint32_t p_cp) { return uint32_t(std::towlower(wint_t(p_cp & 0xFFFF))); };
    if (fold(a) != fold(b) || a == 0) return int32_t(a) - int32_t(b);
  }
}

// Compares at most p_count characters, not bytes, but looks at the first pair even when p_count is
// 0 or less.
int32_t Utf8CompareN(const char* p_a, const char* p_b, int32_t p_count) {
  for (;;) {
    uint32_t a = Utf8DecodeNext(&p_a);
    uint32_t b = Utf8DecodeNext(&p_b);
    if (a != b || p_count <= 1) return int32_t(a) - int32_t(b);
    --p_count;
    if (a == 0) return 0;
  }
}

// Walks back from the end, skipping continuation bytes so that each decode starts on a character's
// first byte.
const char* Utf8FindLast(const char* p_text, char p_first, char p_second) {
  const char* cursor = p_text + std::strlen(p_text);
  while (cursor > p_text) {
    --cursor;
    while (cursor > p_text && IsContinuation(static_cast<unsigned char>(*cursor))) --cursor;
    uint32_t cp = Utf8DecodeAt(cursor);
    if (cp == uint32_t(static_cast<unsigned char>(p_first)) ||
        cp == uint32_t(static_cast<unsigned char>(p_second)))
      return cursor;
  }
  return nullptr;
}

// Zero-width characters such as 0x200B and 0xFEFF count too; the terminating zero does not, so a
// trimming loop stops there.
bool IsUnicodeWhitespace(const char* p_text) {
  uint32_t cp = Utf8DecodeAt(p_text);
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         cp == 0x180E || (cp >= 0x2000 && cp <= 0x200D) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x2060 || cp == 0x3000 || cp == 0xFEFF;
}

}  // namespace script
