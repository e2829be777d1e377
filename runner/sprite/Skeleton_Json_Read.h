#pragma once
// What the two halves of the skeleton JSON reader share: typed field reads over json-c values
// with their defaults, the first error kept, and the animation half's entry point.
//
// Threads: one reader per thread; json-c values are only read.

#include <json-c/json.h>

#include <string>
#include <string_view>

#include "runner/sprite/Skeleton_Data.h"

namespace sprite::skel::json {

// The first failure of a read; later ones keep it.
class Errors {
 public:
  explicit Errors(std::string* out_error) : m_out(out_error) {}
  bool Fail(std::string_view p_what, std::string_view p_name = {}) {
    if (!m_failed && m_out) {
      *m_out = std::string(p_what);
      if (!p_name.empty()) *m_out += " \"" + std::string(p_name) + "\"";
    }
    m_failed = true;
    return false;
  }
  [[nodiscard]] bool Failed() const { return m_failed; }

 private:
  std::string* m_out;
  bool m_failed = false;
};

inline json_object* Field(json_object* p_object, const char* p_key) {
  json_object* value = nullptr;
  if (json_object_get_type(p_object) != json_type_object) return nullptr;
  return json_object_object_get_ex(p_object, p_key, &value) ? value : nullptr;
}
inline bool IsNumber(json_object* p_value) {
  const json_type type = json_object_get_type(p_value);
  return type == json_type_double || type == json_type_int;
}
inline float Float(json_object* p_object, const char* p_key, float p_default) {
  json_object* value = Field(p_object, p_key);
  return IsNumber(value) ? float(json_object_get_double(value)) : p_default;
}
inline int32_t Int(json_object* p_object, const char* p_key, int32_t p_default) {
  json_object* value = Field(p_object, p_key);
  if (!IsNumber(value)) return p_default;
  const double number = json_object_get_double(value);
  return number >= -2147483648.0 && number <= 2147483647.0 ? int32_t(number) : p_default;
}
inline bool Bool(json_object* p_object, const char* p_key, bool p_default) {
  json_object* value = Field(p_object, p_key);
  return json_object_get_type(value) == json_type_boolean ? json_object_get_boolean(value) != 0 : p_default;
}
// The text, or p_default when absent or not a string.
inline std::string_view Text(json_object* p_object, const char* p_key, std::string_view p_default = {}) {
  json_object* value = Field(p_object, p_key);
  if (json_object_get_type(value) != json_type_string) return p_default;
  return {json_object_get_string(value), size_t(json_object_get_string_len(value))};
}
inline bool Has(json_object* p_object, const char* p_key) {
  return Field(p_object, p_key) != nullptr;
}
inline json_object* Array(json_object* p_object, const char* p_key) {
  json_object* value = Field(p_object, p_key);
  return json_object_get_type(value) == json_type_array ? value : nullptr;
}
inline size_t Length(json_object* p_array) {
  return p_array ? json_object_array_length(p_array) : 0;
}

// A colour from "RRGGBBAA" or "RRGGBB" hex text (alpha 1 then); false for any other text.
bool ReadColour(std::string_view p_text, Colour& r_colour);

// Reads every animation of the "animations" object into r_data, whose setup part is complete.
bool ReadAnimations(json_object* p_animations, SkeletonData& r_data, Errors& r_errors);

}  // namespace sprite::skel::json
