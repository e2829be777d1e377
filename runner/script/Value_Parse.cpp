// Readers of number texts: binary, hexadecimal and decimal numbers with '_' digit groups, bools,
// and the decimal reading of the C library without its locale.
#include <charconv>
#include <cstring>
#include <limits>

#include "runner/script/Value_Convert.h"

namespace script {

namespace {

constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();

// White space as the C library's isspace sees it in the "C" locale.
bool IsCSpace(char p_character) {
  return p_character == ' ' || (p_character >= '\t' && p_character <= '\r');
}

int DigitValue(char p_character) {
  if (p_character >= '0' && p_character <= '9') return p_character - '0';
  if (p_character >= 'a' && p_character <= 'f') return p_character - 'a' + 10;
  if (p_character >= 'A' && p_character <= 'F') return p_character - 'A' + 10;
  return -1;
}

// A run of digits read as the C library's unsigned conversion reads them: saturating at the
// largest 64-bit value.
struct DigitRun {
  uint64_t value = 0;
  int count = 0;
  bool overflow = false;
};

DigitRun ReadDigitRun(const char*& r_cursor, int p_base) {
  DigitRun run;
  for (; IsDigitOfBase(static_cast<unsigned char>(*r_cursor), p_base); ++r_cursor, ++run.count) {
    auto digit = static_cast<uint64_t>(DigitValue(*r_cursor));
    if (run.overflow) continue;
    if (run.value > (kMaxU64 - digit) / uint64_t(p_base)) {
      run.overflow = true;
      run.value = kMaxU64;
    } else {
      run.value = run.value * uint64_t(p_base) + digit;
    }
  }
  return run;
}

// An integer read from a text: its magnitude (wrapped modulo 2^64 past the groups), its sign,
// whether any step left the 64-bit range, and where the reading stopped.
struct IntegerRead {
  uint64_t magnitude = 0;
  bool negative = false;
  bool overflow = false;
  bool any_digit = false;
  const char* end = nullptr;
};

// After a number: while '_' follows, skip the '_'s and, when a digit follows, append its group:
// value = value * base^(digits in the group) + group.
void ReadDigitGroups(const char*& r_cursor, int p_base, IntegerRead& r_read) {
  while (*r_cursor == '_') {
    while (*r_cursor == '_') ++r_cursor;
    if (!IsDigitOfBase(static_cast<unsigned char>(*r_cursor), p_base)) break;
    DigitRun group = ReadDigitRun(r_cursor, p_base);
    uint64_t value = r_read.magnitude;
    for (int i = 0; i < group.count; ++i)
      r_read.overflow |= __builtin_mul_overflow(value, uint64_t(p_base), &value);
    r_read.overflow |= __builtin_add_overflow(value, group.value, &value) || group.overflow;
    r_read.magnitude = value;
  }
}

// "0b" and "0x" take the digits straight after the prefix; decimal numbers take C white space
// and a sign first. The sign applies to the whole number, groups included.
IntegerRead ReadInteger(const char* p_text) {
  IntegerRead read;
  read.end = p_text;
  const char* cursor = p_text;
  int base = 10;
  if (p_text[0] == '0' && (p_text[1] == 'b' || p_text[1] == 'x')) {
    base = p_text[1] == 'b' ? 2 : 16;
    cursor += 2;
  } else {
    while (IsCSpace(*cursor)) ++cursor;
    if (*cursor == '+' || *cursor == '-') read.negative = *cursor++ == '-';
  }
  DigitRun run = ReadDigitRun(cursor, base);
  if (run.count == 0) return read;
  read.any_digit = true;
  read.magnitude = run.value;
  read.overflow = run.overflow;
  ReadDigitGroups(cursor, base, read);
  read.end = cursor;
  return read;
}

bool IsPrefixedNumber(const char* p_text) {
  return p_text[0] == '0' && (p_text[1] == 'b' || p_text[1] == 'x');
}

// The value the C library gives for a decimal text outside the double range: an infinity when
// the number is large, 0 when it is tiny. The first significant digit's decimal position plus
// the exponent tells which, as both are far from 0 whenever the range is left.
double OutOfRangeMagnitude(const char* p_begin, const char* p_end) {
  int64_t order = 0;
  bool found = false;
  bool after_point = false;
  const char* cursor = p_begin;
  for (; cursor < p_end && *cursor != 'e' && *cursor != 'E'; ++cursor) {
    if (*cursor == '.') {
      after_point = true;
    } else if (!found && *cursor != '0') {
      found = true;
      if (after_point) --order;
    } else if (found && !after_point) {
      ++order;
    } else if (!found && after_point) {
      --order;
    }
  }
  int64_t exponent = 0;
  if (cursor < p_end) {
    ++cursor;
    bool negative = *cursor == '-';
    if (*cursor == '+' || *cursor == '-') ++cursor;
    for (; cursor < p_end && exponent < 100000; ++cursor) exponent = exponent * 10 + (*cursor - '0');
    if (negative) exponent = -exponent;
  }
  return order + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// After "ref ": the index, read straight away or after the type's name ("ref ds_map 12").
const char* ReadRefIndex(const char* p_text, double* out_value) {
  const char* end = ScanDecimalReal(p_text, out_value);
  if (end != p_text) return end;
  const char* cursor = p_text;
  while (*cursor && !IsCSpace(*cursor)) ++cursor;
  if (cursor == p_text || !*cursor) return p_text;
  end = ScanDecimalReal(cursor, out_value);
  return end == cursor ? p_text : end;
}

bool EqualsIgnoringAsciiCase(const char* p_text, const char* p_lower_word) {
  for (; *p_lower_word; ++p_text, ++p_lower_word) {
    char character = *p_text;
    if (character >= 'A' && character <= 'Z') character = char(character - 'A' + 'a');
    if (character != *p_lower_word) return false;
  }
  return *p_text == '\0';
}

}  // namespace

bool IsDigitOfBase(int p_character, int p_base) {
  if (p_base < 1 || p_base > 16 || p_character < 0 || p_character > 0x7F) return false;
  int value = DigitValue(static_cast<char>(p_character));
  return value >= 0 && value < p_base;
}

const char* ScanDecimalReal(const char* p_text, double* out_value) {
  *out_value = 0.0;
  const char* cursor = p_text;
  while (IsCSpace(*cursor)) ++cursor;
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') negative = *cursor++ == '-';
  // from_chars takes a '-' of its own: a second sign is not a number.
  if (*cursor == '+' || *cursor == '-') return p_text;
  const char* limit = cursor + std::strlen(cursor);
  double value = 0.0;
  auto [end, error] = std::from_chars(cursor, limit, value, std::chars_format::general);
  if (error == std::errc::invalid_argument) return p_text;
  if (error == std::errc::result_out_of_range) value = OutOfRangeMagnitude(cursor, end);
  *out_value = negative ? -value : value;
  return end;
}

bool ParseRealFromString(const char* p_text, double* out_value) {
  *out_value = 0.0;
  if (!p_text) return false;
  const char* end = p_text;
  if (IsPrefixedNumber(p_text)) {
    IntegerRead read = ReadInteger(p_text);
    if (!read.any_digit) return false;
    *out_value = static_cast<double>(read.magnitude);
    end = read.end;
  } else {
    end = ScanDecimalReal(p_text, out_value);
    if (end == p_text) {
      if (std::strncmp(p_text, "ref ", 4) != 0) return false;
      end = ReadRefIndex(p_text + 4, out_value);
      if (end == p_text + 4) return false;
    }
  }
  return !(GetConversionSettings().strict_number_text && *end);
}

bool ParseInt64FromString(const char* p_text, int64_t* out_value) {
  *out_value = 0;
  if (!p_text) return false;
  IntegerRead read = ReadInteger(p_text);
  // As the C library's unsigned conversion: a '-' negates modulo 2^64.
  uint64_t bits = read.negative ? 0 - read.magnitude : read.magnitude;
  *out_value = static_cast<int64_t>(bits);
  if (!read.any_digit) return false;
  return !(GetConversionSettings().strict_number_text && *read.end);
}

bool ParseInt32FromString(const char* p_text, int32_t* out_value) {
  *out_value = 0;
  if (!p_text) return false;
  IntegerRead read = ReadInteger(p_text);
  if (!read.any_digit) return false;
  constexpr uint64_t kMaxMagnitude = uint64_t{std::numeric_limits<int32_t>::max()};
  if (read.negative)
    *out_value = read.overflow || read.magnitude > kMaxMagnitude + 1
                     ? std::numeric_limits<int32_t>::min()
                     : static_cast<int32_t>(-static_cast<int64_t>(read.magnitude));
  else
    *out_value = read.overflow || read.magnitude > kMaxMagnitude ? std::numeric_limits<int32_t>::max()
                                                                 : static_cast<int32_t>(read.magnitude);
  return *read.end == '\0';
}

bool ParseBoolFromString(const char* p_text, bool* out_value) {
  *out_value = false;
  if (!p_text) return false;
  double value = 0.0;
  if (ParseRealFromString(p_text, &value)) {
    *out_value = value > 0.5;
    return true;
  }
  if (EqualsIgnoringAsciiCase(p_text, "true")) {
    *out_value = true;
    return true;
  }
  return EqualsIgnoringAsciiCase(p_text, "false");
}

uint64_t ParseHexUnsigned(const char* p_text) {
  if (!p_text) return 0;
  const char* cursor = p_text;
  while (IsCSpace(*cursor)) ++cursor;
  bool negative = false;
  if (*cursor == '+' || *cursor == '-') negative = *cursor++ == '-';
  if (cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X') && DigitValue(cursor[2]) >= 0) cursor += 2;
  DigitRun run = ReadDigitRun(cursor, 16);
  if (run.overflow) return kMaxU64;
  return negative ? 0 - run.value : run.value;
}

}  // namespace script
