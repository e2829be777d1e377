#pragma once
// Helpers for tests of the value operations: values made in one expression, an owning value
// that case tables can hold, and the capture of what runtime errors print.
//
// Threads: the test's own.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "runner/script/Error_Report.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value.h"
#include "tests/support/Show_Every_Error.h"

namespace script::testing_support {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

inline RValue Real(double p_value) {
  RValue value;
  RValueInitReal(&value, p_value);
  return value;
}
inline RValue I32(int32_t p_value) {
  RValue value;
  RValueInitInt32(&value, p_value);
  return value;
}
inline RValue I64(int64_t p_value) {
  RValue value;
  RValueInitInt64(&value, p_value);
  return value;
}
inline RValue Bool(bool p_value) {
  RValue value;
  RValueInitBool(&value, p_value);
  return value;
}
inline RValue Undefined() {
  RValue value;
  RValueInitUndefined(&value);
  return value;
}
inline RValue Unset() {
  RValue value;
  RValueInitUnset(&value);
  return value;
}
inline RValue Ref(uint32_t p_tag, int32_t p_index) {
  RValue value;
  RValueInitRef(&value, p_tag, p_index);
  return value;
}
inline RValue Ptr(void* p_pointer) {
  RValue value;
  RValueInitPtr(&value, p_pointer);
  return value;
}
inline RValue OfKind(ValueKind p_kind) {
  RValue value{};
  value.kind = uint32_t(p_kind);
  return value;
}

// A value that owns its reference: copies share it, destruction releases it.
class OwnedValue {
 public:
  OwnedValue() { RValueInitUndefined(&m_value); }
  OwnedValue(const RValue& p_plain) {
    RValueCopyConstruct(&m_value, &p_plain);
  }  // NOLINT: implicit on purpose
  OwnedValue(const OwnedValue& p_other) { RValueCopyConstruct(&m_value, &p_other.m_value); }
  OwnedValue& operator=(const OwnedValue& p_other) {
    RValueAssign(&m_value, &p_other.m_value);
    return *this;
  }
  ~OwnedValue() { RValueFree(&m_value); }

  static OwnedValue Text(const char* p_text) {
    OwnedValue owned;
    RValueInitStringCopy(&owned.m_value, p_text);
    return owned;
  }
  // A string value with a record but no text.
  static OwnedValue NullText() {
    OwnedValue owned;
    RValueInitStringCopy(&owned.m_value, nullptr);
    return owned;
  }

  RValue* Get() { return &m_value; }
  const RValue& operator*() const { return m_value; }
  operator const RValue&() const { return m_value; }  // NOLINT: implicit on purpose

 private:
  RValue m_value;
};

// What the consoles print while p_body runs, with each runtime error reduced to
// "ERROR!!! :: <message>\n". Errors are shown rather than thrown (as before the game's code is
// loaded), so p_body carries on after each report with the neutral result the report leaves.
std::string CapturedOutput(const std::function<void()>& p_body);

inline std::string ErrorLine(const std::string& p_message) {
  return "ERROR!!! :: " + p_message + "\n";
}

}  // namespace script::testing_support
