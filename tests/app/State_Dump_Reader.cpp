// The dump reader's scan: one pass over the text that follows member names by nesting, copying
// everything but the values of the bulky members.
#include "tests/app/State_Dump_Reader.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace app::state_dump {

namespace {

// Member paths from the dump's root, one member name a level ("" for an array's elements).
const std::array<std::initializer_list<std::string_view>, 2> kBulkyMembers{{
    {"globals", "all_skills"},
    {"objects", "o_upgrade_area", "", "skill_holders"},
}};

// The scan works on the bare characters, and the sanitizer build compiles this source at -O1
// (tests/CMakeLists.txt): unoptimised, a string view's indexing was a call for each character.

// The index just past the string whose opening quote is at p_at (p_size when unclosed).
size_t StringEnd(const char* p_text, size_t p_size, size_t p_at) {
  for (size_t i = p_at + 1; i < p_size; ++i) {
    if (p_text[i] == '\\')
      ++i;
    else if (p_text[i] == '"')
      return i + 1;
  }
  return p_size;
}

size_t SkipSpace(const char* p_text, size_t p_size, size_t p_at) {
  while (p_at < p_size &&
         (p_text[p_at] == ' ' || p_text[p_at] == '\n' || p_text[p_at] == '\r' || p_text[p_at] == '\t'))
    ++p_at;
  return p_at;
}

// The index just past the value starting at p_at: a string, a struct or array with all it holds,
// or a scalar up to the next comma or closing bracket.
size_t ValueEnd(const char* p_text, size_t p_size, size_t p_at) {
  int depth = 0;
  for (size_t i = p_at; i < p_size; ++i) {
    const char c = p_text[i];
    if (c == '"') {
      i = StringEnd(p_text, p_size, i) - 1;
      if (depth == 0) return i + 1;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return i;
      if (--depth == 0) return i + 1;
    } else if (c == ',' && depth == 0) {
      return i;
    }
  }
  return p_size;
}

// A container the scan is inside: the member name it was entered under (empty for the root and
// array elements) and whether it is a struct.
struct Level {
  std::string_view name;
  bool object = false;
};

// Whether the member p_key of the innermost of p_levels is bulky; p_levels starts with the root.
bool IsBulky(const std::vector<Level>& p_levels, std::string_view p_key) {
  for (const std::initializer_list<std::string_view>& bulky : kBulkyMembers) {
    if (p_levels.size() != bulky.size() || *(bulky.end() - 1) != p_key) continue;
    if (std::equal(p_levels.begin() + 1, p_levels.end(), bulky.begin(),
                   [](const Level& p_level, std::string_view p_name) { return p_level.name == p_name; }))
      return true;
  }
  return false;
}

}  // namespace

std::string WithoutBulk(std::string_view p_text) {
  std::string out;
  out.reserve(p_text.size());
  std::vector<Level> levels;
  std::string_view pending;  // the member whose value comes next
  bool expect_key = false;
  size_t copied = 0;
  const char* text = p_text.data();
  const size_t size = p_text.size();
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '"') {
      const size_t end = StringEnd(text, size, i);
      if (!expect_key) {
        i = end - 1;
        continue;
      }
      expect_key = false;
      const std::string_view key = p_text.substr(i + 1, end - i - 2);
      const size_t colon = SkipSpace(text, size, end);
      if (colon >= size || text[colon] != ':') return std::string(p_text);  // not a dump: left as it is
      const size_t value = SkipSpace(text, size, colon + 1);
      if (IsBulky(levels, key)) {
        out.append(p_text.substr(copied, value - copied));
        out.append("\"").append(kLeftOutText).append("\"");
        copied = ValueEnd(text, size, value);
        i = copied - 1;
        continue;
      }
      pending = key;
      i = value - 1;
    } else if (c == '{' || c == '[') {
      levels.push_back(Level{pending, c == '{'});
      pending = {};
      expect_key = c == '{';
    } else if (c == '}' || c == ']') {
      if (!levels.empty()) levels.pop_back();
      expect_key = false;
    } else if (c == ',') {
      pending = {};
      expect_key = !levels.empty() && levels.back().object;
    }
  }
  out.append(p_text.substr(copied));
  return out;
}

json_object* Parse(const std::string& p_text, Bulk p_bulk) {
  if (p_bulk == Bulk::kWhole) return json_tokener_parse(p_text.c_str());
  return json_tokener_parse(WithoutBulk(p_text).c_str());
}

}  // namespace app::state_dump
