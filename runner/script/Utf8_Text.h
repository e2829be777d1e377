#pragma once
// UTF-8 text functions shared by the whole runner: stepping, decoding, encoding, counting,
// comparing and searching NUL-terminated UTF-8, and the whitespace test of trimming.
//
// A character's length is decided by its first byte alone: below 0x80 one byte, (b & 0xF8) ==
// 0xF0 four bytes, otherwise three bytes when bit 0x20 is set and two when it is clear. Nothing
// is validated, but by Utf8WellFormedLength, the check of readers that must refuse or replace
// ill-formed text. The stepping functions here never pass the terminating zero: a character cut
// short by the end of the text ends at the zero.
//
// Threads: pure functions, any thread.

#include <cstddef>
#include <cstdint>

namespace script {

// The byte length of the character starting with p_first (1 to 4).
[[nodiscard]] constexpr int32_t Utf8CharLength(unsigned char p_first) {
  if (p_first < 0x80) return 1;
  if ((p_first & 0xF8) == 0xF0) return 4;
  return (p_first & 0x20) ? 3 : 2;
}

// The length of the well-formed UTF-8 sequence at p_at (Unicode's table of well-formed bytes: no
// overlong form, surrogate or value above U+10FFFF), reading no byte at or past p_end (p_at below
// it); 0 when it is ill-formed, and then out_ill_formed, when given, holds the bytes of its
// maximal ill-formed part (at least 1), which one replacement character stands for.
[[nodiscard]] inline size_t Utf8WellFormedLength(const unsigned char* p_at, const unsigned char* p_end,
                                                 size_t* out_ill_formed = nullptr) {
  struct Lead {
    unsigned char first, last;  // lead bytes of this row
    unsigned char low, high;    // the allowed range of the second byte (the others': 0x80 to 0xBF)
    size_t length;
  };
  static constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  if (p_at[0] < 0x80) return 1;
  size_t ill_formed = 1;  // a byte that leads no row
  for (const Lead& lead : kLeads) {
    if (p_at[0] < lead.first || p_at[0] > lead.last) continue;
    unsigned char low = lead.low, high = lead.high;
    size_t at = 1;
    for (; at < lead.length; ++at) {
      if (p_at + at >= p_end || p_at[at] < low || p_at[at] > high) break;
      low = 0x80;
      high = 0xBF;
    }
    if (at == lead.length) return lead.length;
    ill_formed = at;
    break;
  }
  if (out_ill_formed) *out_ill_formed = ill_formed;
  return 0;
}

// The next character after p_text, stopping at the terminating zero.
[[nodiscard]] const char* Utf8Next(const char* p_text);
// Decodes the character at *p_cursor and moves the cursor past it.
uint32_t Utf8DecodeNext(const char** p_cursor);
[[nodiscard]] uint32_t Utf8DecodeAt(const char* p_text);
// Writes the encoding of p_code_point (1 to 4 bytes) and returns its length.
int32_t Utf8Encode(char* p_buffer, uint32_t p_code_point);
// The number of bytes that are not continuation bytes (the characters of valid text).
[[nodiscard]] int32_t Utf8Length(const char* p_text);
[[nodiscard]] int32_t Utf8CompareNoCase(const char* p_a, const char* p_b);
[[nodiscard]] int32_t Utf8CompareN(const char* p_a, const char* p_b, int32_t p_count);
// The last character equal to one of two ASCII characters, or null.
[[nodiscard]] const char* Utf8FindLast(const char* p_text, char p_first, char p_second);
[[nodiscard]] bool IsUnicodeWhitespace(const char* p_text);

}  // namespace script
