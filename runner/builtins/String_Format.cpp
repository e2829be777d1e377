// Values to text: string, string_ext, string_format, string_concat and string_concat_ext, and
// the placeholder formatter they share with the debug messages.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Utf8_Text.h"

namespace builtins {

using script::ArgumentToString;
using script::RValue;

namespace {

// "{0}", "{1}", ...: made once each as they are first needed, kept for the whole run.
std::vector<std::string>& PlaceholderTexts() {
  // A cache: each text depends on its number alone, so one made in any run stays right.
  static std::vector<std::string> texts;
  return texts;
}

// The old value is released before the new string is built in its place. The new text is a
// std::string of its own, so it does not depend on what r_result held.
void ReturnFormatted(RValue& r_result, const std::string& p_text) {
  script::RValueFree(&r_result);
  script::RValueInitStringCopy(&r_result, p_text.data(), p_text.size());
}

}  // namespace

// One pass from left to right. A placeholder becomes its text, a doubled brace becomes a single
// one, and the rest is copied as it stands. With the one text "a", "{0} {{0}}" gives "a {0}".
std::string PlaceholderFormat(const char* p_format, const std::vector<std::string>& p_texts) {
  if (!p_format) return "";
  // Without texts the format is not scanned, so doubled braces stay doubled here.
  if (p_texts.empty()) return p_format;
  std::vector<std::string>& placeholders = PlaceholderTexts();
  // Grows the cache until there is a placeholder for each text, so placeholders[j] below is in
  // range. The size before each push is the new entry's number: an empty cache and two texts give
  // "{0}" and "{1}".
  while (placeholders.size() < p_texts.size())
    placeholders.push_back("{" + std::to_string(placeholders.size()) + "}");
  std::string result;
  result.reserve(128);
  // Start of the text that is not yet in the result. Plain text is left pending and appended in
  // one piece when a placeholder, a doubled brace or the end is reached.
  const char* copied = p_format;
  const char* at = p_format;
  auto next_brace = [](const char* p_from) {
    while (*p_from && *p_from != '{' && *p_from != '}') p_from = script::Utf8Next(p_from);
    return p_from;
  };
  at = next_brace(at);
  while (*at) {
    bool matched = false;
    // The closing brace is part of the comparison, so "{1}" is not mistaken for the start of
    // "{10}".
    for (size_t j = 0; j < p_texts.size() && !matched; ++j) {
      const std::string& placeholder = placeholders[j];
      if (std::strncmp(at, placeholder.c_str(), placeholder.size()) != 0) continue;
      result.append(copied, size_t(at - copied));
      result += p_texts[j];
      at += placeholder.size();
      // Scanning goes on after the placeholder in the format, not in the inserted text, so a "{1}"
      // inside p_texts[0] is printed as it is.
      copied = at;
      matched = true;
    }
    if (!matched) {
      // Reading at[1] stays within the string, as at[0] is a brace and so at worst the terminator
      // follows.
      if ((at[0] == '{' && at[1] == '{') || (at[0] == '}' && at[1] == '}')) {
        result.append(copied, size_t(at - copied));
        result += at[0];
        at += 2;
        copied = at;
      } else {
        // A lone brace, or a number with no text for it, stays in the pending run: "{5}" with two
        // texts is printed as "{5}".
        at = script::Utf8Next(at);
      }
    }
    at = next_brace(at);
  }
  result.append(copied);
  return result;
}

namespace {

#define FORMAT_BUILTIN(name)                                                                           \
  void name(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other, int p_argc, \
            RValue* p_args)

// A string followed by more arguments is a format for them. In the other cases the first argument
// alone is converted and later ones are ignored.
FORMAT_BUILTIN(String) {
  if (p_argc <= 0) {
    ReturnFormatted(r_result, "");
    return;
  }
  if (p_args[0].kind == uint32_t(script::ValueKind::String) && p_argc >= 2) {
    std::vector<std::string> texts;
    // Argument 1 fills "{0}", argument 2 fills "{1}" and so on.
    for (int i = 1; i < p_argc; ++i) texts.emplace_back(ArgumentToString(p_args, i));
    ReturnFormatted(r_result, PlaceholderFormat(ArgumentToString(p_args, 0), texts));
    return;
  }
  if (script::IsUnset(p_args[0])) {
    script::ReportRuntimeError("STRING argument is unset");
    return;
  }
  ReturnFormatted(r_result, ArgumentToString(p_args, 0));
}

FORMAT_BUILTIN(StringExt) {
  if (p_args[0].kind != uint32_t(script::ValueKind::String)) {
    script::ReportRuntimeError("string_ext :: argument 0 is not a string");
    return;
  }
  if (!script::IsKind(p_args[1], script::ValueKind::Array)) {
    script::ReportRuntimeError("string_ext :: argument 1 is not an array");
    return;
  }
  std::vector<std::string> texts;
  // A null array pointer counts as an empty array, and the format then comes back unchanged.
  if (script::ArrayRecord* array = p_args[1].pArray)
    for (int32_t i = 0; i < array->m_length; ++i) texts.emplace_back(ArgumentToString(array->m_elements, i));
  ReturnFormatted(r_result, PlaceholderFormat(ArgumentToString(p_args, 0), texts));
}

FORMAT_BUILTIN(StringFormat) {
  // A string is handed back as it is; the width and the decimals are not looked at.
  if (p_args[0].kind == uint32_t(script::ValueKind::String)) {
    script::RValueAssign(&r_result, &p_args[0]);
    return;
  }
  double value = script::ArgumentToReal(p_args, 0);
  int32_t total = std::max(script::ArgumentToInt32(p_args, 1), 0);
  int32_t decimals = std::max(script::ArgumentToInt32(p_args, 2), 0);
  // The total counts the places before the point; the decimals and the point itself are added to
  // it. For 3.14159 with 4 and 2 the width is 4 + 2 + 1 = 7, which gives "3.14" after three
  // spaces. The sum is made in 64 bits because two large int32 values could overflow.
  int64_t width = int64_t(total) + decimals + (decimals > 0 ? 1 : 0);
  // Sized to what printf needs, so huge widths or numbers are printed whole.
  int length = std::snprintf(nullptr, 0, "%*.*f", int(std::min<int64_t>(width, 1 << 20)), decimals, value);
  // One byte more than the length, for the terminator snprintf writes; the resize below drops it
  // again. A negative length, which is how snprintf reports failure, ends as an empty text.
  std::string text(size_t(std::max(length, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%*.*f", int(std::min<int64_t>(width, 1 << 20)), decimals, value);
  text.resize(size_t(std::max(length, 0)));
  ReturnFormatted(r_result, text);
}

FORMAT_BUILTIN(StringConcat) {
  if (p_argc < 1) {
    script::ReportRuntimeError("string_concat :: needs at least 1 argument to operate on");
    return;
  }
  std::string result;
  for (int i = 0; i < p_argc; ++i) result += ArgumentToString(p_args, i);
  ReturnFormatted(r_result, result);
}

FORMAT_BUILTIN(StringConcatExt) {
  if (p_argc < 1 || !script::IsKind(p_args[0], script::ValueKind::Array)) {
    script::ReportRuntimeError("string_concat_ext :: argument 0 is not an array");
    return;
  }
  script::ArrayRecord* array = p_args[0].pArray;
  int32_t length = array ? array->m_length : 0;
  // Without the optional arguments the range is asked for from 0 over the whole length. The loop
  // follows the direction it gets back: first 4, count 3 and direction -1 would read elements 4, 3
  // and 2.
  Range range = RangeRule(length, p_argc > 1 ? script::ArgumentToReal(p_args, 1) : 0,
                          p_argc > 2 ? script::ArgumentToReal(p_args, 2) : double(length));
  std::string result;
  for (int32_t k = 0; k < range.count; ++k)
    result += ArgumentToString(array->m_elements, range.first + k * range.direction);
  ReturnFormatted(r_result, result);
}

// The functions with -1 test p_argc themselves. StringExt and StringFormat read their arguments
// without testing it, so their 2 and 3 must agree with what they read.
constexpr BuiltinRow kFormat[] = {
    {"string", -1, String},
    {"string_ext", 2, StringExt},
    {"string_format", 3, StringFormat},
    {"string_concat", -1, StringConcat},
    {"string_concat_ext", -1, StringConcatExt},
};

}  // namespace

std::span<const BuiltinRow> FormatBuiltins() {
  return kFormat;
}

}  // namespace builtins
