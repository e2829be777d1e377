// The string built-ins: measuring, searching, cutting, editing, splitting, joining and case.
// Positions are 1-based and count characters; only the byte built-ins count bytes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/script/Utf8_Text.h"

namespace builtins {

using script::ArgumentToInt32;
using script::ArgumentToReal;
using script::ArgumentToString;
using script::RValue;

// Turns a script's offset and count into a first index, a direction and a step count that stay
// inside p_length elements. A negative offset counts from the end and a negative count walks
// backwards. With length 5, offset -2 and count -10, first is 3, four elements are available down
// to index 0, and the walk is 3, 2, 1, 0.
Range RangeRule(int32_t p_length, double p_offset, double p_count) {
  Range range;
  if (p_length <= 0) return range;
  // Out-of-range offsets are clamped, not refused: beyond the end means the last element, before
  // the start means the first.
  double start = p_offset >= 0 ? (p_offset < p_length - 1 ? p_offset : p_length - 1)
                               : (p_offset + p_length > 0 ? p_offset + p_length : 0);
  range.first = int32_t(start);
  double available = p_count >= 0 ? double(p_length - range.first) : double(range.first + 1);
  range.direction = p_count >= 0 ? 1 : -1;
  double wanted = std::fabs(p_count);
  // The smaller value is picked in double precision before the cast, so a huge count never reaches
  // int32_t. A fractional count is cut, 2.9 to 2.
  range.count = int32_t(std::min(wanted, available));
  return range;
}

namespace {

// The old result is released before the copy is made, so p_text must not rely on the old result to
// keep its characters alive.
void ReturnText(RValue& r_result, std::string_view p_text) {
  script::RValueFree(&r_result);
  script::RValueInitStringCopy(&r_result, p_text.data(), p_text.size());
}

void ReturnNumber(RValue& r_result, double p_value) {
  script::RValueSetReal(&r_result, p_value);
}

// The character starts of a text, and the end.
std::vector<const char*> Starts(const char* p_text) {
  // Entry i is where character i begins, so the size is the character count. Callers append the
  // end pointer themselves, which makes entry i + 1 the end of character i even for the last one.
  std::vector<const char*> starts;
  for (const char* at = p_text; *at; at = script::Utf8Next(at)) starts.push_back(at);
  return starts;
}

// After skipping up to p_count characters: the cursor, and whether the end came first.
const char* Skip(const char* p_text, int32_t p_count, bool* out_ran_out) {
  *out_ran_out = false;
  for (int32_t i = 0; i < p_count; ++i) {
    // Running out means being asked to step beyond the terminator. For "abc", skipping 3 lands on
    // the terminator without running out, while skipping 4 sets the flag.
    if (!*p_text) {
      *out_ran_out = true;
      return p_text;
    }
    p_text = script::Utf8Next(p_text);
  }
  return p_text;
}

// The size test comes first so that memcmp never reads past p_end. It needs p_at <= p_end, since a
// negative difference would turn into a huge size_t. An empty needle matches everywhere, the end
// included.
bool MatchAt(const char* p_at, const char* p_end, std::string_view p_needle) {
  return size_t(p_end - p_at) >= p_needle.size() && std::memcmp(p_at, p_needle.data(), p_needle.size()) == 0;
}

#define STRING_BUILTIN(name)                                                                           \
  void name(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other, int p_argc, \
            RValue* p_args)

STRING_BUILTIN(StringLength) {
  ReturnNumber(r_result, script::Utf8Length(ArgumentToString(p_args, 0)));
}
STRING_BUILTIN(StringByteLength) {
  ReturnNumber(r_result, double(std::strlen(ArgumentToString(p_args, 0))));
}

// The 1-based position of the first match at or after character p_from (0-based), or 0.
int32_t FirstMatch(const char* p_text, std::string_view p_needle, int32_t p_from) {
  const char* end = p_text + std::strlen(p_text);
  if (size_t(end - p_text) < p_needle.size()) return 0;
  int32_t position = 0;
  // The cursor moves by whole characters while the comparison works on bytes, so position counts
  // characters and no search starts inside one.
  for (const char* at = p_text;; at = script::Utf8Next(at), ++position) {
    if (size_t(end - at) < p_needle.size()) return 0;
    // Tested before the terminator check so that an empty needle can match at the end of the text.
    // With p_from 0 an empty needle gives 1.
    if (position >= p_from && MatchAt(at, end, p_needle)) return position + 1;
    if (!*at) return 0;
  }
}

// The needle is argument 0 and the text argument 1, the reverse of string_starts_with and
// string_ends_with.
STRING_BUILTIN(StringPos) {
  ReturnNumber(r_result, FirstMatch(ArgumentToString(p_args, 1), ArgumentToString(p_args, 0), 0));
}

STRING_BUILTIN(StringPosExt) {
  int32_t start = ArgumentToInt32(p_args, 2);
  if (start < 0) {
    ReturnNumber(r_result, 0);
    return;
  }
  const char* text = ArgumentToString(p_args, 1);
  // The script's 1-based start becomes a 0-based character index. A start of 0 counts as 1, and
  // one past the end is held at the end, where only an empty needle matches. Looking for "abc" in
  // "abcabc" from 3 gives from = 2 and the answer 4.
  int32_t from = std::min(std::max(start, 1) - 1, script::Utf8Length(text));
  ReturnNumber(r_result, FirstMatch(text, ArgumentToString(p_args, 0), from));
}

// The 1-based position of the last match starting at or before character p_from (0-based).
int32_t LastMatch(const char* p_text, std::string_view p_needle, int32_t p_from) {
  const char* end = p_text + std::strlen(p_text);
  if (size_t(end - p_text) < p_needle.size()) return 0;
  // UTF-8 is stepped forwards here, so the character starts are collected first and then walked
  // backwards.
  std::vector<const char*> starts = Starts(p_text);
  starts.push_back(end);  // position len + 1: only an empty needle matches there
  // Only the start of a match is limited by p_from; its end may lie beyond. For "ab" in "abab"
  // from index 3, index 3 fails, index 2 matches and the answer is 3.
  for (int32_t i = std::min(p_from, int32_t(starts.size()) - 1); i >= 0; --i)
    if (MatchAt(starts[size_t(i)], end, p_needle)) return i + 1;
  return 0;
}

STRING_BUILTIN(StringLastPos) {
  const char* text = ArgumentToString(p_args, 1);
  if (!*text) {
    ReturnNumber(r_result, 0);
    return;
  }
  // Searching starts at the last character rather than at the end slot, so an empty needle in
  // "abc" answers 3, not 4.
  ReturnNumber(r_result, LastMatch(text, ArgumentToString(p_args, 0), script::Utf8Length(text) - 1));
}

STRING_BUILTIN(StringLastPosExt) {
  int32_t start = ArgumentToInt32(p_args, 2);
  if (start < 0) {
    ReturnNumber(r_result, 0);
    return;
  }
  const char* text = ArgumentToString(p_args, 1);
  int32_t length = script::Utf8Length(text);
  // A start past the last character selects the end slot that LastMatch appends. Otherwise it
  // becomes 0-based: start 2 in "abab" allows indexes 1 and 0, so "ab" is found at position 1.
  ReturnNumber(r_result, LastMatch(text, ArgumentToString(p_args, 0),
                                   start > length ? length : std::max(start, 1) - 1));
}

STRING_BUILTIN(StringCount) {
  const char* text = ArgumentToString(p_args, 1);
  std::string_view needle = ArgumentToString(p_args, 0);
  const char* end = text + std::strlen(text);
  int32_t count = 0;
  // The cursor moves one character even after a hit, so overlapping matches count: "aa" occurs
  // twice in "aaa". An empty needle counts once for each character.
  for (const char* at = text; *at; at = script::Utf8Next(at))
    if (MatchAt(at, end, needle)) ++count;
  ReturnNumber(r_result, count);
}

STRING_BUILTIN(StringStartsWith) {
  std::string_view text = ArgumentToString(p_args, 0);
  std::string_view prefix = ArgumentToString(p_args, 1);
  // substr shortens its count to what is left, so a prefix longer than the text compares unequal,
  // with no size test needed.
  script::RValueSetBool(&r_result, text.substr(0, prefix.size()) == prefix);
}

STRING_BUILTIN(StringEndsWith) {
  std::string_view text = ArgumentToString(p_args, 0);
  std::string_view suffix = ArgumentToString(p_args, 1);
  // The size test must stay first: with a longer suffix the subtraction would wrap and substr
  // would throw.
  script::RValueSetBool(&r_result,
                        suffix.size() <= text.size() && text.substr(text.size() - suffix.size()) == suffix);
}

STRING_BUILTIN(StringCopy) {
  bool ran_out;
  // A position below 1 is read as 1 and does not shorten the count, so copying 3 characters of
  // "hello" from -1 gives "hel".
  const char* from = Skip(ArgumentToString(p_args, 0), std::max(ArgumentToInt32(p_args, 1) - 1, 0), &ran_out);
  if (ran_out) {
    ReturnText(r_result, "");
    return;
  }
  const char* to = from;
  // Stops at the terminator, so a count that is too large takes what is left: "hello" from 4 for
  // 10 gives "lo".
  for (int32_t i = 0; i < std::max(ArgumentToInt32(p_args, 2), 0) && *to; ++i) to = script::Utf8Next(to);
  ReturnText(r_result, std::string_view(from, size_t(to - from)));
}

STRING_BUILTIN(StringCharAt) {
  bool ran_out;
  const char* at = Skip(ArgumentToString(p_args, 0), std::max(ArgumentToInt32(p_args, 1) - 1, 0), &ran_out);
  // Both tests are needed: the position just past the last character does not run out but rests on
  // the terminator, where there is no character to cut.
  ReturnText(r_result,
             ran_out || !*at ? std::string_view() : std::string_view(at, size_t(script::Utf8Next(at) - at)));
}

STRING_BUILTIN(StringOrdAt) {
  bool ran_out;
  const char* at = Skip(ArgumentToString(p_args, 0), std::max(ArgumentToInt32(p_args, 1) - 1, 0), &ran_out);
  // Only a position further than one past the end gives -1; the one just past the last character
  // decodes the terminator.
  ReturnNumber(r_result, ran_out ? -1 : double(script::Utf8DecodeAt(at)));
}

STRING_BUILTIN(StringByteAt) {
  std::string_view text = ArgumentToString(p_args, 0);
  if (text.empty()) {
    ReturnNumber(r_result, 0);  // no byte to address
    return;
  }
  // Widened to 64 bits before the subtraction, so the lowest int32_t cannot overflow. Positions
  // outside the text are clamped to its first or last byte.
  int64_t offset = std::min<int64_t>(std::max<int64_t>(int64_t(ArgumentToInt32(p_args, 1)) - 1, 0),
                                     int64_t(text.size()) - 1);
  // The cast keeps bytes from 128 up positive where char is signed.
  ReturnNumber(r_result, static_cast<unsigned char>(text[size_t(offset)]));
}

STRING_BUILTIN(StringSetByteAt) {
  std::string text = ArgumentToString(p_args, 0);
  int64_t offset = int64_t(ArgumentToInt32(p_args, 1)) - 1;
  // Writing does not clamp as string_byte_at does: a position outside the text is an error and
  // r_result is left untouched.
  if (offset < 0 || offset >= int64_t(text.size())) {
    script::ReportRuntimeError("string_set_byte_at : index beyond end of string");
    return;
  }
  // Only the low eight bits are stored, so 321 writes the same byte as 65. Nothing checks that the
  // text is still valid UTF-8 afterwards.
  text[size_t(offset)] = char(ArgumentToInt32(p_args, 2) & 0xFF);
  ReturnText(r_result, text.c_str());  // a zero byte cuts the text there
}

STRING_BUILTIN(StringDelete) {
  const char* text = ArgumentToString(p_args, 0);
  std::vector<const char*> starts = Starts(text);
  // Taken before the end pointer is appended, so it counts real characters only.
  int32_t length = int32_t(starts.size());
  starts.push_back(text + std::strlen(text));
  int32_t index = ArgumentToInt32(p_args, 1);
  int32_t count = ArgumentToInt32(p_args, 2);
  if (length == 0) {
    ReturnText(r_result, text);
    return;
  }
  // A positive index is 1-based, 0 means the first character and a negative one counts from the
  // end. The next line clamps it into the text: in "hello", -2 becomes 3 and 99 becomes 4, the
  // last character.
  int32_t s = index > 0 ? index - 1 : index;
  s = s >= 0 ? std::min(s, length - 1) : std::max(s + length, 0);
  int32_t first = s;
  int32_t last = s;  // exclusive
  // Forward removal begins at s and is cut at the end of the text: "hello" with index 2 and count
  // 3 has s = 1 and last = 4, leaving "ho".
  if (count >= 0)
    last = s + std::min(count, length - s);
  else {
    // A negative count removes backwards, character s included. "hello" with index 4 and count -2
    // has s = 3, so first is 2 and last 4, leaving "heo". The negation is done in 64 bits because
    // the lowest int32_t has no positive counterpart.
    int32_t removed = int32_t(std::min<int64_t>(-int64_t(count), s + 1));
    first = s - removed + 1;
    last = s + 1;
  }
  // Keeps the bytes before first and then everything from last on; the appended end pointer makes
  // last valid when the tail is removed.
  std::string result(text, size_t(starts[size_t(first)] - text));
  result += starts[size_t(last)];
  ReturnText(r_result, result);
}

// Inserts argument 0 into argument 1 ahead of the given character.
STRING_BUILTIN(StringInsert) {
  const char* text = ArgumentToString(p_args, 1);
  bool ran_out;
  // ran_out is not consulted: past the end the cursor rests on the terminator, so the new text is
  // appended.
  const char* at = Skip(text, std::max(ArgumentToInt32(p_args, 2) - 1, 0), &ran_out);
  std::string result(text, size_t(at - text));
  result += ArgumentToString(p_args, 0);
  result += at;
  ReturnText(r_result, result);
}

std::string Replace(const char* p_text, std::string_view p_needle, std::string_view p_with, bool p_all) {
  // An empty needle would match without moving the cursor, and replacing all would never end.
  if (p_needle.empty()) return p_text;
  const char* end = p_text + std::strlen(p_text);
  std::string result;
  result.reserve(256);
  // Marks the first source byte not yet written out. Unmatched text is appended in one piece at
  // the next hit or after the loop.
  const char* copied = p_text;
  for (const char* at = p_text; *at && size_t(end - at) >= p_needle.size();) {
    if (MatchAt(at, end, p_needle)) {
      result.append(copied, size_t(at - copied));
      result.append(p_with);
      // Jumps over the whole match, so matches do not overlap and the inserted text is not
      // searched again: replacing all "aa" by "a" in "aaaa" gives "aa".
      at += p_needle.size();
      copied = at;
      // Leaves only after copied has moved on, otherwise the tail appended below would repeat the
      // replaced needle.
      if (!p_all) break;
      continue;
    }
    at = script::Utf8Next(at);
  }
  result.append(copied);
  return result;
}

STRING_BUILTIN(StringReplace) {
  ReturnText(r_result, Replace(ArgumentToString(p_args, 0), ArgumentToString(p_args, 1),
                               ArgumentToString(p_args, 2), false));
}
STRING_BUILTIN(StringReplaceAll) {
  ReturnText(r_result, Replace(ArgumentToString(p_args, 0), ArgumentToString(p_args, 1),
                               ArgumentToString(p_args, 2), true));
}

STRING_BUILTIN(StringRepeat) {
  std::string_view text = ArgumentToString(p_args, 0);
  int32_t count = ArgumentToInt32(p_args, 1);
  // The text is copied into source before the old result is freed, so the repetition does not
  // depend on what r_result held. The result then starts out empty, which is the answer for a
  // count of 0 or less.
  RValue source;
  script::RValueInitStringCopy(&source, text.data(), text.size());
  script::RValueFree(&r_result);
  script::RValueInitStringCopy(&r_result, "");
  // The runtime's repetition refuses results past the string length limit.
  if (count > 0) script::RValueRepeatString(&r_result, count, &source);
  script::RValueFree(&source);
}

// Decodes, maps and re-encodes one code point at a time, so the result may differ in byte length
// from the input. One code point always yields one, and which ones have a case follows the C
// library's current locale.
std::string MapCase(const char* p_text, bool p_upper) {
  std::string result;
  result.reserve(std::strlen(p_text));
  char encoded[4];
  for (const char* at = p_text; *at;) {
    uint32_t cp = script::Utf8DecodeNext(&at);
    // wint_t is only 16 bits wide on Windows, so a larger code point would be cut to a different
    // character; those pass through unchanged.
    if (cp <= 0xFFFF) {
      wint_t wide = wint_t(cp);
      if (p_upper && std::iswlower(wide)) cp = uint32_t(std::towupper(wide));
      if (!p_upper && std::iswupper(wide)) cp = uint32_t(std::towlower(wide));
    }
    result.append(encoded, size_t(script::Utf8Encode(encoded, cp)));
  }
  return result;
}

STRING_BUILTIN(StringLower) {
  ReturnText(r_result, MapCase(ArgumentToString(p_args, 0), false));
}
STRING_BUILTIN(StringUpper) {
  ReturnText(r_result, MapCase(ArgumentToString(p_args, 0), true));
}

// Bit flags, joined with | when both kinds are to be kept.
enum Keep { kLetters = 1, kDigits = 2 };

std::string Filter(const char* p_text, int p_keep) {
  std::string result;
  for (const char* at = p_text; *at; at = script::Utf8Next(at)) {
    // Looking at the first byte is enough: in UTF-8 a multi-byte character starts at 0x80 or
    // above, outside these ranges. Accented letters are therefore dropped too.
    unsigned char c = static_cast<unsigned char>(*at);
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    if (((p_keep & kLetters) && letter) || ((p_keep & kDigits) && digit)) result += char(c);
  }
  return result;
}

STRING_BUILTIN(StringLetters) {
  ReturnText(r_result, Filter(ArgumentToString(p_args, 0), kLetters));
}
STRING_BUILTIN(StringDigits) {
  ReturnText(r_result, Filter(ArgumentToString(p_args, 0), kDigits));
}
STRING_BUILTIN(StringLettersDigits) {
  ReturnText(r_result, Filter(ArgumentToString(p_args, 0), kLetters | kDigits));
}

// The error texts of one trim built-in, so that the shared Trim can report under the name the
// script called.
struct TrimNames {
  const char* count_error;
  const char* array_error;
};

// The trim strings of argument 2 (empty strings are left out: they would match forever).
bool TrimStrings(RValue* p_args, const TrimNames& p_names, std::vector<std::string>* out_strings) {
  script::ArrayRecord* array = script::ArgumentToArray(p_args, 1, false);
  if (!array) return false;
  for (int32_t i = 0; i < array->m_length; ++i) {
    const RValue& element = array->m_elements[i];
    // Elements are not converted: a number in the array is an error. The list may be partly filled
    // by then, so the caller must give up on false.
    if (!script::IsKind(element, script::ValueKind::String)) {
      script::ReportRuntimeError("%s", p_names.array_error);
      return false;
    }
    std::string text = element.pString ? element.pString->Text() : "";
    if (!text.empty()) out_strings->push_back(text);
  }
  return true;
}

// Shared by the three trim built-ins: one argument strips Unicode whitespace, two strip the
// strings listed in an array. An error returns without writing r_result.
void Trim(RValue& r_result, int p_argc, RValue* p_args, bool p_start, bool p_end, const TrimNames& p_names) {
  if (p_argc != 1 && p_argc != 2) {
    script::ReportRuntimeError("%s", p_names.count_error);
    return;
  }
  std::vector<std::string> strings;
  if (p_argc == 2 && !TrimStrings(p_args, p_names, &strings)) return;
  std::string_view text = ArgumentToString(p_args, 0);
  if (p_argc == 1) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (p_start)
      while (begin < end && script::IsUnicodeWhitespace(begin)) begin = script::Utf8Next(begin);
    if (p_end) {
      // The end of the last character that is not whitespace, found by a forward scan. Inner
      // blanks survive because a later character moves it on; a text of blanks alone leaves it at
      // begin, giving an empty result.
      const char* last_kept = begin;
      for (const char* at = begin; at < end; at = script::Utf8Next(at))
        if (!script::IsUnicodeWhitespace(at)) last_kept = script::Utf8Next(at);
      end = last_kept;
    }
    ReturnText(r_result, std::string_view(begin, size_t(end - begin)));
    return;
  }
  // Gives the byte length of the first listed string that matches, or 0 for none. List order
  // decides, not length. TrimStrings keeps out empty strings, so 0 is unambiguous and each cut
  // shortens the text.
  auto find = [&](auto&& p_matches) {
    for (const std::string& s : strings)
      if (p_matches(s)) return s.size();
    return size_t(0);
  };
  // Repeats until nothing matches, so mixed and repeated strings all go. The end loop below works
  // on what this one leaves: "aaa" trimmed with "aa" on both sides becomes "a", and the end finds
  // nothing more.
  while (p_start) {
    size_t cut = find([&](const std::string& s) { return text.substr(0, s.size()) == s; });
    if (!cut) break;
    text.remove_prefix(cut);
  }
  while (p_end) {
    size_t cut = find([&](const std::string& s) {
      return s.size() <= text.size() && text.substr(text.size() - s.size()) == s;
    });
    if (!cut) break;
    text.remove_suffix(cut);
  }
  ReturnText(r_result, text);
}

STRING_BUILTIN(StringTrimStart) {
  Trim(r_result, p_argc, p_args, true, false,
       {"string_trim_start:: function expects either 1 or 2 arguments",
        "string_trim_start :: argument1 should be an array of strings"});
}
STRING_BUILTIN(StringTrimEnd) {
  Trim(r_result, p_argc, p_args, false, true,
       {"string_trim_end :: function expects either 1 or 2 arguments",
        "string_trim_end :: argument1 should be an array of strings"});
}
STRING_BUILTIN(StringTrim) {
  Trim(r_result, p_argc, p_args, true, true,
       {"string_trim :: function expects either 1 or 2 arguments",
        "string_trim :: argument1 should be an array of strings"});
}

STRING_BUILTIN(StringHashToNewline) {
  std::string result;
  // Going byte by byte is sound because '#' and the backslash never occur inside a multi-byte
  // UTF-8 character.
  for (const char* at = ArgumentToString(p_args, 0); *at; ++at) {
    if (*at == '#') {
      // The backslash has already been written to result, so an escaped '#' overwrites it: a\#b
      // becomes a#b, while a#b gets a line break.
      if (!result.empty() && result.back() == '\\')
        result.back() = '#';
      else
        result += "\r\n";
    } else {
      result += *at;
    }
  }
  ReturnText(r_result, result);
}

// A new array of the parts, stored from the last to the first.
void ReturnParts(RValue& r_result, const std::vector<std::string_view>& p_parts) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  // The test runs before the decrement, so the unsigned counter stops after index 0. With no parts
  // the array stays empty, as when an empty text is split with empty parts removed.
  for (size_t i = p_parts.size(); i-- > 0;) {
    RValue part;
    script::RValueInitStringCopy(&part, p_parts[i].data(), p_parts[i].size());
    script::ArraySetElementNoCopy(&r_result, &part, nullptr, int32_t(i));
    script::RValueFree(&part);
  }
}

// A new array of one element: a copy of the first argument itself, not its text.
void ReturnFirstArgument(RValue& r_result, const RValue* p_args) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  script::ArraySetElement(&r_result, &p_args[0], nullptr, 0);
}

int32_t MaxSplits(int p_argc, RValue* p_args) {
  // Without the argument the limit is the largest int32_t, which serves as no limit.
  return p_argc > 3 ? ArgumentToInt32(p_args, 3) : 2147483647;
}

// Splits at the first non-empty one of p_delimiters that matches at each character start; with
// none that matches anywhere the whole text is the one (last) part.
void Split(RValue& r_result, int p_argc, RValue* p_args, const std::vector<std::string>& p_delimiters) {
  const char* text = ArgumentToString(p_args, 0);
  bool remove_empty = p_argc > 2 && script::ArgumentToBool(p_args, 2);
  int32_t max_splits = MaxSplits(p_argc, p_args);
  std::vector<std::string_view> parts;
  const char* end = text + std::strlen(text);
  const char* part_start = text;
  int32_t splits = 0;
  for (const char* at = text; *at && splits < max_splits;) {
    const std::string* hit = nullptr;
    // List order decides between delimiters that match at the same place: with "," ahead of ",,",
    // the text "a,,b" gives "a", "" and "b".
    for (const std::string& delimiter : p_delimiters)
      if (!delimiter.empty() && MatchAt(at, end, delimiter)) {
        hit = &delimiter;
        break;
      }
    if (!hit) {
      at = script::Utf8Next(at);
      continue;
    }
    std::string_view part(part_start, size_t(at - part_start));
    // A dropped empty part still counts towards max_splits, because the counter below goes up on
    // every hit.
    if (!(part.empty() && remove_empty)) parts.push_back(part);
    at += hit->size();
    part_start = at;
    ++splits;
  }
  // Whatever follows the last split, further delimiters included: "a,b,c" with a limit of 1 gives
  // "a" and "b,c".
  std::string_view rest(part_start, size_t(end - part_start));
  if (!(rest.empty() && remove_empty)) parts.push_back(rest);
  ReturnParts(r_result, parts);
}

STRING_BUILTIN(StringSplit) {
  std::string delimiter = ArgumentToString(p_args, 1);
  // With nothing to split by or no split allowed, the argument is returned whole in an array, and
  // the remove-empty flag plays no part.
  if (delimiter.empty() || MaxSplits(p_argc, p_args) <= 0) return ReturnFirstArgument(r_result, p_args);
  Split(r_result, p_argc, p_args, {std::move(delimiter)});
}

STRING_BUILTIN(StringSplitExt) {
  if (!script::IsKind(p_args[1], script::ValueKind::Array)) {
    script::ReportRuntimeError("string_split_ext :: argument 1 is not an array");
    return;
  }
  if (MaxSplits(p_argc, p_args) <= 0) return ReturnFirstArgument(r_result, p_args);
  std::vector<std::string> delimiters;
  // A null array leaves the list empty, so Split returns the whole text as one part. Elements go
  // through ArgumentToString, without the string-kind test that TrimStrings makes.
  if (script::ArrayRecord* array = p_args[1].pArray)
    for (int32_t i = 0; i < array->m_length; ++i)
      delimiters.push_back(ArgumentToString(array->m_elements, i));
  Split(r_result, p_argc, p_args, delimiters);
}

STRING_BUILTIN(StringJoin) {
  std::string result;
  // Argument 0 is the delimiter, so with fewer than two arguments there is nothing to join and the
  // result is empty.
  if (p_argc >= 2) {
    std::string delimiter = ArgumentToString(p_args, 0);
    for (int i = 1; i < p_argc; ++i) {
      if (i > 1) result += delimiter;
      result += ArgumentToString(p_args, i);
    }
  }
  ReturnText(r_result, result);
}

STRING_BUILTIN(StringJoinExt) {
  std::string result;
  if (p_argc >= 2) {
    if (!script::IsKind(p_args[1], script::ValueKind::Array)) {
      script::ReportRuntimeError("string_join_ext :: argument 1 is not an array");
      return;
    }
    std::string delimiter = ArgumentToString(p_args, 0);
    script::ArrayRecord* array = p_args[1].pArray;
    int32_t length = array ? array->m_length : 0;
    // The offset here is 0-based, and a negative count joins in reverse: for a, b, c with offset
    // -1 and count -2, first is 2 and the result is c, then b. A null array counts as length 0.
    Range range = RangeRule(length, p_argc > 2 ? ArgumentToReal(p_args, 2) : 0,
                            p_argc > 3 ? ArgumentToReal(p_args, 3) : double(length));
    for (int32_t k = 0; k < range.count; ++k) {
      if (k > 0) result += delimiter;
      result += ArgumentToString(array->m_elements, range.first + k * range.direction);
    }
  }
  ReturnText(r_result, result);
}

STRING_BUILTIN(StringForeach) {
  const char* text = ArgumentToString(p_args, 0);
  RValue* method = script::ArgumentToMethod(p_args, 1, p_self, p_other);
  if (!method) return;
  std::vector<const char*> starts = Starts(text);
  int32_t length = int32_t(starts.size());
  starts.push_back(text + std::strlen(text));
  double position = p_argc > 2 ? ArgumentToReal(p_args, 2) : 1;
  // The script's positions are 1-based while RangeRule takes 0-based offsets. Zero and negative
  // values pass as they are, so -1 is the last character.
  if (position > 0) position -= 1;
  Range range = RangeRule(length, position, p_argc > 3 ? ArgumentToReal(p_args, 3) : double(length));
  // The characters are copied first: the function may change what the argument text lives in.
  std::vector<std::string> characters;
  // Uses the same index walk as the calling loop below, so characters[k] belongs to step k in
  // either direction.
  for (int32_t k = 0; k < range.count; ++k) {
    int32_t i = range.first + k * range.direction;
    characters.emplace_back(starts[size_t(i)], size_t(starts[size_t(i) + 1] - starts[size_t(i)]));
  }
  RValue callee = *method;
  for (int32_t k = 0; k < range.count; ++k) {
    RValue args[2];
    script::RValueInitStringCopy(&args[0], characters[size_t(k)].c_str());
    // The function gets the 1-based position in the text, not the number of the call: "abc" from
    // -1 with count -2 calls it with "c", 3 and then "b", 2.
    script::RValueInitReal(&args[1], range.first + k * range.direction + 1);
    RValue ignored;
    script::RValueInitUndefined(&ignored);
    script::InvokeMethodValue(p_self, p_other, &ignored, callee, 2, args);
    // The function's return value is discarded but must be released on each pass, as must the
    // string argument; the real number holds nothing to free.
    script::RValueFree(&ignored);
    script::RValueFree(&args[0]);
  }
}

// The functions in rows marked -1 read p_argc themselves to tell which optional arguments were
// passed.
constexpr BuiltinRow kString[] = {
    {"string_length", 1, StringLength},
    {"string_byte_length", 1, StringByteLength},
    {"string_pos", 2, StringPos},
    {"string_pos_ext", 3, StringPosExt},
    {"string_last_pos", 2, StringLastPos},
    {"string_last_pos_ext", 3, StringLastPosExt},
    {"string_count", 2, StringCount},
    {"string_starts_with", 2, StringStartsWith},
    {"string_ends_with", 2, StringEndsWith},
    {"string_copy", 3, StringCopy},
    {"string_char_at", 2, StringCharAt},
    {"string_ord_at", 2, StringOrdAt},
    {"string_byte_at", 2, StringByteAt},
    {"string_set_byte_at", 3, StringSetByteAt},
    {"string_delete", 3, StringDelete},
    {"string_insert", 3, StringInsert},
    {"string_replace", 3, StringReplace},
    {"string_replace_all", 3, StringReplaceAll},
    {"string_repeat", 2, StringRepeat},
    {"string_lower", 1, StringLower},
    {"string_upper", 1, StringUpper},
    {"string_letters", 1, StringLetters},
    {"string_digits", 1, StringDigits},
    {"string_lettersdigits", 1, StringLettersDigits},
    {"string_trim_start", 1, StringTrimStart},
    {"string_trim_end", 1, StringTrimEnd},
    {"string_trim", 1, StringTrim},
    {"string_hash_to_newline", 1, StringHashToNewline},
    {"string_split", -1, StringSplit},
    {"string_split_ext", -1, StringSplitExt},
    {"string_join", -1, StringJoin},
    {"string_join_ext", -1, StringJoinExt},
    {"string_foreach", -1, StringForeach},
};

}  // namespace

std::span<const BuiltinRow> StringBuiltins() {
  return kString;
}

}  // namespace builtins
