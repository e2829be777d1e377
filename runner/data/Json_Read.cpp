// json_parse's text read straight into script values, without json-c's tree: the common, plain
// JSON form only (RFC 8259 grammar, well-formed UTF-8, the four JSON spaces). Anything else the
// reader declines before json-c is asked, so that json-c alone decides what its lenient forms,
// errors and edge cases mean: comments, other spaces, leading zeros, integers past 18 digits,
// "\u0000", escaped surrogates, control characters in strings, deep nesting, trailing text.
// Within the form it reads, the values are those the tree's conversion gives.
#include <charconv>
#include <cstring>
#include <string>

#include "runner/data/Json_Convert.h"
#include "runner/script/Utf8_Text.h"

namespace data {

using script::RValue;

namespace {

// Deeper documents go to json-c, whose own limit and error then apply.
constexpr int kReadDepthLimit = 64;
// Integers of up to 18 digits fit an int64 without an overflow check.
constexpr int kIntegerDigitLimit = 18;
constexpr unsigned char kFirstNonAscii = 0x80;
constexpr unsigned char kFirstPrintable = 0x20;

enum class Byte : uint8_t { Plain, Quote, Escape, Control, NonAscii };

// What each byte is inside a string.
struct ByteTable {
  Byte kind[256] = {};
  constexpr ByteTable() {
    for (int i = 0; i < kFirstPrintable; ++i) kind[i] = Byte::Control;
    for (int i = kFirstNonAscii; i < 256; ++i) kind[i] = Byte::NonAscii;
    kind[int('"')] = Byte::Quote;
    kind[int('\\')] = Byte::Escape;
  }
};
constexpr ByteTable kStringBytes;

bool IsJsonSpace(char p_byte) {
  return p_byte == ' ' || p_byte == '\n' || p_byte == '\r' || p_byte == '\t';
}
bool IsDigit(char p_byte) {
  return p_byte >= '0' && p_byte <= '9';
}

int HexValue(char p_byte) {
  if (p_byte >= '0' && p_byte <= '9') return p_byte - '0';
  if (p_byte >= 'a' && p_byte <= 'f') return p_byte - 'a' + 10;
  if (p_byte >= 'A' && p_byte <= 'F') return p_byte - 'A' + 10;
  return -1;
}

class DirectReader {
 public:
  DirectReader(const char* p_text, size_t p_length, bool p_keep_strings)
      : m_at(p_text), m_end(p_text + p_length), m_keep_strings(p_keep_strings) {}

  // The whole text as one value and nothing but spaces after it.
  bool Document(RValue* r_value) {
    SkipSpace();
    if (!Value(r_value)) return false;
    SkipSpace();
    return m_at == m_end;
  }

 private:
  void SkipSpace() {
    while (m_at < m_end && IsJsonSpace(*m_at)) ++m_at;
  }

  bool Value(RValue* r_value) {
    if (m_at == m_end) return false;
    switch (*m_at) {
      case '{':
        return Object(r_value);
      case '[':
        return Array(r_value);
      case '"':
        if (!String()) return false;
        JsonStringValue(r_value, m_text.c_str(), m_text.size(), m_keep_strings);
        return true;
      case 't':
        return Literal("true", [&] { script::RValueSetBool(r_value, true); });
      case 'f':
        return Literal("false", [&] { script::RValueSetBool(r_value, false); });
      case 'n':
        return Literal("null", [] {});
      default:
        return Number(r_value);
    }
  }

  template <typename Store>
  bool Literal(const char* p_word, Store p_store) {
    size_t length = std::strlen(p_word);
    if (size_t(m_end - m_at) < length || std::memcmp(m_at, p_word, length) != 0) return false;
    m_at += length;
    p_store();
    return true;
  }

  bool Object(RValue* r_value) {
    script::CreateStructValue(r_value);
    script::GcContextScope keep(r_value->pObj);
    bool closed = false;
    if (!Open('}', closed)) return false;
    for (size_t place = 0; !closed; ++place) {
      if (m_at == m_end || *m_at != '"' || !String()) return false;
      int32_t slot = JsonMemberSlot(place, m_text.c_str());
      SkipSpace();
      if (m_at == m_end || *m_at != ':') return false;
      ++m_at;
      SkipSpace();
      script::ScopedRValue member;
      if (!Value(member.Get())) return false;
      r_value->pObj->SetSlotRValue(slot, member.Get());
      if (!Next('}', closed)) return false;
    }
    --m_depth;
    return true;
  }

  bool Array(RValue* r_value) {
    script::RValueInitNewArray(r_value, 0);
    script::GcContextScope keep(r_value->pArray->m_holder);
    bool closed = false;
    if (!Open(']', closed)) return false;
    for (int32_t index = 0; !closed; ++index) {
      script::ScopedRValue element;
      if (!Value(element.Get())) return false;
      script::ArraySetElement(r_value, element.Get(), nullptr, index);
      if (!Next(']', closed)) return false;
    }
    --m_depth;
    return true;
  }

  // Enters the container at its opening byte; r_closed when it closes at once.
  bool Open(char p_close, bool& r_closed) {
    if (++m_depth > kReadDepthLimit) return false;
    ++m_at;
    SkipSpace();
    r_closed = m_at < m_end && *m_at == p_close;
    if (r_closed) ++m_at;
    return true;
  }

  // Past a member or element: its container's closing byte (r_closed), or a comma and the spaces
  // after it; false at anything else.
  bool Next(char p_close, bool& r_closed) {
    SkipSpace();
    if (m_at == m_end || (*m_at != p_close && *m_at != ',')) return false;
    r_closed = *m_at++ == p_close;
    SkipSpace();
    return true;
  }

  // The string at the quote, decoded into m_text.
  bool String() {
    ++m_at;
    m_text.clear();
    for (;;) {
      const char* run = m_at;
      while (m_at < m_end && kStringBytes.kind[static_cast<unsigned char>(*m_at)] == Byte::Plain) ++m_at;
      m_text.append(run, size_t(m_at - run));
      if (m_at == m_end) return false;
      switch (kStringBytes.kind[static_cast<unsigned char>(*m_at)]) {
        case Byte::Quote:
          ++m_at;
          return true;
        case Byte::Escape:
          if (!Escape()) return false;
          break;
        case Byte::NonAscii: {
          const auto* at = reinterpret_cast<const unsigned char*>(m_at);
          size_t length = script::Utf8WellFormedLength(at, reinterpret_cast<const unsigned char*>(m_end));
          if (length == 0) return false;
          m_text.append(m_at, length);
          m_at += length;
          break;
        }
        default:
          return false;  // a raw control character
      }
    }
  }

  bool Escape() {
    if (m_end - m_at < 2) return false;
    char kind = m_at[1];
    m_at += 2;
    switch (kind) {
      case '"':
        m_text += '"';
        return true;
      case '\\':
        m_text += '\\';
        return true;
      case '/':
        m_text += '/';
        return true;
      case 'b':
        m_text += '\b';
        return true;
      case 'f':
        m_text += '\f';
        return true;
      case 'n':
        m_text += '\n';
        return true;
      case 'r':
        m_text += '\r';
        return true;
      case 't':
        m_text += '\t';
        return true;
      case 'u':
        return CodeUnit();
      default:
        return false;
    }
  }

  // "\uXXXX" of a code point other than U+0000 and the surrogates, as UTF-8.
  bool CodeUnit() {
    if (m_end - m_at < 4) return false;
    uint32_t point = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = HexValue(m_at[i]);
      if (digit < 0) return false;
      point = point << 4 | uint32_t(digit);
    }
    m_at += 4;
    if (point == 0 || (point >= 0xD800 && point <= 0xDFFF)) return false;
    if (point < 0x80) {
      m_text += char(point);
    } else if (point < 0x800) {
      m_text += char(0xC0 | point >> 6);
      m_text += char(0x80 | (point & 0x3F));
    } else {
      m_text += char(0xE0 | point >> 12);
      m_text += char(0x80 | (point >> 6 & 0x3F));
      m_text += char(0x80 | (point & 0x3F));
    }
    return true;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: an integer as the tree's integers become, the
  // rest as the double it rounds to.
  bool Number(RValue* r_value) {
    const char* start = m_at;
    if (*m_at == '-') ++m_at;
    const char* digits = m_at;
    if (m_at == m_end || !IsDigit(*m_at)) return false;
    if (*m_at == '0') {
      ++m_at;
      if (m_at < m_end && IsDigit(*m_at)) return false;
    }
    while (m_at < m_end && IsDigit(*m_at)) ++m_at;
    const char* integer_end = m_at;
    bool fraction = false;
    if (m_at < m_end && *m_at == '.') {
      fraction = true;
      if (!Digits()) return false;
    }
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
      fraction = true;
      if (m_at + 1 < m_end && (m_at[1] == '+' || m_at[1] == '-')) ++m_at;
      if (!Digits()) return false;
    }
    if (!fraction) {
      if (integer_end - digits > kIntegerDigitLimit) return false;
      int64_t number = 0;
      for (const char* at = digits; at < integer_end; ++at) number = number * 10 + (*at - '0');
      JsonIntegerValue(r_value, *start == '-' ? -number : number);
      return true;
    }
    double number = 0;
    auto [end, error] = std::from_chars(start, m_at, number);
    if (error != std::errc() || end != m_at) return false;
    script::RValueSetReal(r_value, number);
    return true;
  }

  // Skips the byte before a run of digits, then the run; false when the run is empty.
  bool Digits() {
    ++m_at;
    const char* run = m_at;
    while (m_at < m_end && IsDigit(*m_at)) ++m_at;
    return m_at > run;
  }

  const char* m_at;
  const char* m_end;
  bool m_keep_strings;
  int m_depth = 0;
  std::string m_text;  // the string being decoded
};

}  // namespace

bool ReadJsonText(const char* p_text, size_t p_length, bool p_keep_strings, RValue* r_value) {
  DirectReader reader(p_text, p_length, p_keep_strings);
  if (reader.Document(r_value)) return true;
  script::RValueSetUndefined(r_value);
  return false;
}

}  // namespace data
