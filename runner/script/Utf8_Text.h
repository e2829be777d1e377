#pragma once
// UTF-8 text functions shared by the whole runner: stepping, decoding, encoding, counting,
// comparing and searching NUL-terminated UTF-8, and the whitespace test of trimming.
//
// A character's length is decided by its first byte alone: below 0x80 one byte, (b & 0xF8) ==
// 0xF0 four bytes, otherwise three bytes when bit 0x20 is set and two when it is clear. Nothing
// is validated. The stepping functions here never pass the terminating zero: a character cut
// short by the end of the text ends at the zero.
//
// Threads: pure functions, any thread.

#include <cstdint>

namespace script {

// The byte length of the character starting with p_first (1 to 4).
[[nodiscard]] constexpr int32_t Utf8CharLength(unsigned char p_first) {
  if (p_first < 0x80) return 1;
  if ((p_first & 0xF8) == 0xF0) return 4;
  return (p_first & 0x20) ? 3 : 2;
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
