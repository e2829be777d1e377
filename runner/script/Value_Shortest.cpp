// The shortest decimal text of a double (or its text to a number of significant digits), laid
// out as plain digits or with an exponent.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "runner/script/Value_Text.h"

namespace script {

namespace {

// A double's exact decimal expansion has at most 767 significant digits; more add only zeros.
constexpr int32_t kMaxSignificantDigits = 780;

// Writes into [position, end), always keeping a byte for the terminator.
struct BoundedWriter {
  char* position;
  char* end;
  bool overflow = false;

  void Put(char p_character) {
    // With 10 bytes, nine characters fit; a tenth sets overflow and leaves position alone, so the
    // last byte stays free for the terminator.
    if (position + 1 >= end) {
      overflow = true;
      return;
    }
    *position++ = p_character;
  }
  void Put(const char* p_text) {
    while (*p_text) Put(*p_text++);
  }
  void PutRepeated(char p_character, int64_t p_count) {
    for (int64_t i = 0; i < p_count && !overflow; ++i) Put(p_character);
  }
  char* Finish() {
    if (overflow) return nullptr;
    *position = '\0';
    return position;
  }
};

// The significant digits d1..dn of |p_value| and e with |p_value| = 0.d1...dn x 10^e.
struct DecimalDigits {
  char digits[kMaxSignificantDigits + 8];
  int32_t count = 0;
  int32_t exponent = 0;
};

// Takes apart the scientific text of to_chars: 1234.5 gives "1.2345e+03", hence digits 12345 and
// exponent 3 + 1 = 4, as the point moves in front of the first digit. With p_digits of 0 or less
// the text is the shortest that reads back as the same double; otherwise the precision is one
// less, because it counts only digits after the point.
void ToDecimalDigits(double p_magnitude, int32_t p_digits, DecimalDigits& r_out) {
  char text[kMaxSignificantDigits + 16];
  std::to_chars_result written =
      p_digits <= 0 ? std::to_chars(text, text + sizeof text, p_magnitude, std::chars_format::scientific)
                    : std::to_chars(text, text + sizeof text, p_magnitude, std::chars_format::scientific,
                                    std::min(p_digits, kMaxSignificantDigits) - 1);
  const char* cursor = text;
  for (; cursor < written.ptr && *cursor != 'e'; ++cursor)
    if (*cursor != '.') r_out.digits[r_out.count++] = *cursor;
  int32_t exponent = 0;
  bool negative = false;
  if (cursor < written.ptr) {
    ++cursor;
    negative = *cursor == '-';
    // from_chars accepts no '+', so the sign is stepped over here and applied below.
    if (*cursor == '+' || *cursor == '-') ++cursor;
    std::from_chars(cursor, written.ptr, exponent);
  }
  r_out.exponent = (negative ? -exponent : exponent) + 1;
  while (r_out.count > 1 && r_out.digits[r_out.count - 1] == '0') --r_out.count;
}

void PutExponentForm(BoundedWriter& r_out, const DecimalDigits& p_number) {
  r_out.Put(p_number.digits[0]);
  if (p_number.count > 1) {
    r_out.Put('.');
    for (int32_t i = 1; i < p_number.count; ++i) r_out.Put(p_number.digits[i]);
  }
  int32_t power = p_number.exponent - 1;
  r_out.Put('e');
  r_out.Put(power < 0 ? '-' : '+');
  char text[16];
  auto written = std::to_chars(text, text + sizeof text, power < 0 ? -power : power);
  *written.ptr = '\0';
  r_out.Put(text);
}

// Digits 15 with exponent -3 give 0.00015, 12345 with 4 give 1234.5, and 12 with 4 give 1200. The
// final padding count is negative when the point falls inside the digits; nothing is added then.
void PutPlainForm(BoundedWriter& r_out, const DecimalDigits& p_number) {
  int32_t point = p_number.exponent;
  if (point <= 0) {
    r_out.Put("0.");
    r_out.PutRepeated('0', -point);
    for (int32_t i = 0; i < p_number.count; ++i) r_out.Put(p_number.digits[i]);
    return;
  }
  for (int32_t i = 0; i < p_number.count; ++i) {
    if (i == point) r_out.Put('.');
    r_out.Put(p_number.digits[i]);
  }
  r_out.PutRepeated('0', int64_t{point} - p_number.count);
}

}  // namespace

char* FormatShortestDouble(char* p_buffer, double p_value, int32_t p_digits, size_t p_size) {
  if (!p_buffer || p_size < size_t(std::max(p_digits, 0)) + 10) return nullptr;
  BoundedWriter out{p_buffer, p_buffer + p_size};
  if (std::isnan(p_value)) {
    out.Put("NaN");
    return out.Finish();
  }
  // signbit also sees negative zero, which becomes "-0"; NaN has already returned and gets no
  // sign.
  if (std::signbit(p_value)) out.Put('-');
  if (std::isinf(p_value)) {
    out.Put("Infinity");
    return out.Finish();
  }
  if (p_value == 0.0) {
    out.Put('0');
    return out.Finish();
  }
  DecimalDigits number;
  ToDecimalDigits(std::fabs(p_value), p_digits, number);
  // 1e-6 has exponent -5 and is written 0.000001, while 1e-7 keeps its exponent. At the large end
  // at most 20 zeros are padded: 1e20 (one digit, exponent 21) is written out, 1e21 becomes 1e+21.
  if (number.exponent < -5 || number.exponent > number.count + 20)
    PutExponentForm(out, number);
  else
    PutPlainForm(out, number);
  return out.Finish();
}

}  // namespace script
