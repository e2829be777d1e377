/*
 * Converts script values to primitives and numbers and calls method values, either through the
 * object runtime or through the Default functions here, as one flag in the shared script state
 * decides. The public calls other than DefaultValueToNumber test that flag each time they run.
 * DefaultToNumber hands a text to TextToNumber, which skips white space, picks a reader by the
 * first characters and then insists that nothing but white space is left. It sends a struct back
 * through ValueToPrimitive, so that step follows the flag again.
 */
#include "runner/script/Value_Hooks.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"

namespace script {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The kinds DefaultToPrimitive copies as they are. Arrays and pointers are not among them and end
// in its error report.
bool IsPrimitiveKind(ValueKind p_kind) {
  switch (p_kind) {
    case ValueKind::Real:
    case ValueKind::String:
    case ValueKind::Undefined:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Null:
    case ValueKind::Bool:
    case ValueKind::Ref:
      return true;
    default:
      return false;
  }
}

// The next code point of a UTF-8 text (1 to 4 bytes, not validated); stops at the terminator.
uint32_t DecodeUtf8(const char*& r_cursor) {
  auto lead = static_cast<unsigned char>(*r_cursor++);
  if (lead < 0x80) return lead;
  // The lead byte tells how many bytes follow, and the mask below keeps its payload bits. For E2
  // 80 89 two bytes follow: E2 gives 2, and 2 << 12 | 0 << 6 | 9 is U+2009.
  int continuation = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  uint32_t code_point = lead & (0x3Fu >> continuation);
  // A byte that is no continuation ends the sequence early. The terminator is such a byte, so a
  // cut-off sequence does not carry the cursor past the text.
  for (int i = 0; i < continuation && (static_cast<unsigned char>(*r_cursor) & 0xC0) == 0x80; ++i)
    code_point = (code_point << 6) | (static_cast<unsigned char>(*r_cursor++) & 0x3F);
  return code_point;
}

const char* SkipScriptWhitespace(const char* p_text) {
  for (;;) {
    const char* next = p_text;
    // Decoding moves next and not p_text, so the character that ends the white space is still
    // unread on return.
    if (!*next || !IsScriptWhitespace(DecodeUtf8(next))) return p_text;
    p_text = next;
  }
}

// A number read from a text: a real, or an int64 when a hexadecimal number needs more than 32
// bits or the caller keeps 64-bit integers.
struct TextNumber {
  bool is_int64 = false;
  // Starts as NaN, so an untouched TextNumber is already the answer for a text that is no number.
  double real = kNaN;
  int64_t integer = 0;
};

// "0x" and its digits, after the prefix; null when no digit follows the prefix.
const char* ReadHexNumber(const char* p_digits, bool p_keep_int64, TextNumber& r_number) {
  if (!IsDigitOfBase(static_cast<unsigned char>(*p_digits), 16)) return nullptr;
  uint64_t value = 0;
  for (; IsDigitOfBase(static_cast<unsigned char>(*p_digits), 16); ++p_digits) {
    char digit = *p_digits;
    // Setting bit 0x20 lowers a letter, so 'F' and 'f' both give 15.
    uint64_t digit_value = digit <= '9' ? uint64_t(digit - '0') : uint64_t((digit | 0x20) - 'a' + 10);
    value = value * 16 + digit_value;
  }
  // "0xFFFFFFFF" still fits and stays a real unless p_keep_int64 is set; "0x100000000" becomes an
  // int64. Both forms are filled in, and is_int64 picks the one DefaultToNumber stores.
  r_number.is_int64 = value > 0xFFFFFFFFu || p_keep_int64;
  r_number.integer = static_cast<int64_t>(value);
  r_number.real = static_cast<double>(value);
  return p_digits;
}

// The number form of a text: one number with white space around it; anything else is NaN.
TextNumber TextToNumber(const char* p_text, bool p_keep_int64) {
  TextNumber number;
  const char* cursor = SkipScriptWhitespace(p_text);
  // A text that is empty or all white space counts as 0, not NaN.
  if (!*cursor) {
    number.real = 0.0;
    return number;
  }
  const char* unsigned_part = (*cursor == '+' || *cursor == '-') ? cursor + 1 : cursor;
  const char* end = nullptr;
  // The prefix must come first, so a signed text such as "-0x10" goes to the decimal scanner
  // instead. p_keep_int64 matters only on this branch.
  if (cursor[0] == '0' && (cursor[1] == 'x' || cursor[1] == 'X')) {
    end = ReadHexNumber(cursor + 2, p_keep_int64, number);
  } else if (std::strncmp(unsigned_part, "Infinity", 8) == 0) {
    number.real = *cursor == '-' ? -HUGE_VAL : HUGE_VAL;
    end = unsigned_part + 8;
  } else if ((*cursor >= '0' && *cursor <= '9') || *cursor == '.' || unsigned_part != cursor) {
    end = ScanDecimalReal(cursor, &number.real);
    if (end == cursor) end = nullptr;
  }
  // A fresh TextNumber drops what a reader has already stored: "0x1Fz" has put 31 into number, but
  // the z left over makes the whole text NaN.
  if (!end || *SkipScriptWhitespace(end)) return TextNumber{};
  return number;
}

ObjectCallStatus DefaultToPrimitive(RValue* r_result, const RValue& p_value, PrimitiveHint p_hint) {
  ValueKind kind = KindOf(p_value);
  if (IsPrimitiveKind(kind)) {
    RValueAssign(r_result, &p_value);
    return ObjectCallStatus::Done;
  }
  if (kind == ValueKind::Object) {
    if (p_hint == PrimitiveHint::Text) return ObjectCallStatus::Failed;
    RValueSetReal(r_result, kNaN);
    return ObjectCallStatus::Done;
  }
  ReportRuntimeError("unhandled type for F_JS_ToPrimitive (%d)", int(p_value.kind & kKindMask));
  return ObjectCallStatus::Failed;
}

// A bool is read from val, as a real is, and an int64 is passed on whole, since a double could not
// hold all its digits. Kinds without a number form fail without a report.
ObjectCallStatus DefaultToNumber(RValue* r_result, const RValue& p_value, bool p_keep_int64) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      RValueSetReal(r_result, p_value.val);
      return ObjectCallStatus::Done;
    case ValueKind::Int32:
    case ValueKind::Ref:
      RValueSetReal(r_result, double(p_value.v32));
      return ObjectCallStatus::Done;
    case ValueKind::Int64:
      RValueSetInt64(r_result, p_value.v64);
      return ObjectCallStatus::Done;
    case ValueKind::Null:
      RValueSetReal(r_result, 0.0);
      return ObjectCallStatus::Done;
    case ValueKind::Undefined:
      RValueSetReal(r_result, kNaN);
      return ObjectCallStatus::Done;
    case ValueKind::String: {
      TextNumber number = TextToNumber(StringText(p_value), p_keep_int64);
      if (number.is_int64)
        RValueSetInt64(r_result, number.integer);
      else
        RValueSetReal(r_result, number.real);
      return ObjectCallStatus::Done;
    }
    case ValueKind::Object: {
      ScopedRValue primitive;
      ObjectCallStatus status = ValueToPrimitive(primitive.Get(), p_value, PrimitiveHint::Number);
      if (status != ObjectCallStatus::Done) return status;
      // A primitive that is still a struct is refused, which also ends the recursion below after
      // one step.
      if (IsKind(primitive.Value(), ValueKind::Object)) return ObjectCallStatus::Failed;
      return DefaultToNumber(r_result, primitive.Value(), p_keep_int64);
    }
    default:
      return ObjectCallStatus::Failed;
  }
}

// Returns with r_result as it stood when p_method is no method object, or when it has neither a
// native nor a compiled function.
void DefaultInvokeMethod(VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result,
                         const RValue& p_method, int32_t p_argc, RValue* p_args) {
  if (!IsKind(p_method, ValueKind::Object) || !p_method.pObj ||
      p_method.pObj->m_kind != ObjectKind::ScriptRef)
    return;
  auto* method = static_cast<CScriptRef*>(p_method.pObj);
  VVObjectBase* self = p_self;
  VVObjectBase* other = p_other;
  if (IsKind(method->m_bound_self, ValueKind::Object) && method->m_bound_self.pObj) {
    other = p_self;
    self = method->m_bound_self.pObj;
  }
  if (!method->m_native && !method->m_compiled) return;
  GcContextScope context(self);
  // The native function wins when a method has both.
  if (method->m_native) {
    CallBuiltinRoutine(method->m_native, method->m_native_arguments, *r_result, self, other, p_argc, p_args);
    return;
  }
  // Compiled functions take an array of argument pointers. These point into the caller's p_args,
  // so a write through them changes the caller's values.
  std::vector<RValue*> pointers(size_t(p_argc > 0 ? p_argc : 0));
  for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = &p_args[i];
  method->m_compiled(self, other, *r_result, p_argc, pointers.data());
}

}  // namespace

bool ObjectRuntimeStarted() {
  return ScriptSystem::State().values.object_runtime;
}

void SetObjectRuntimeStarted(bool p_started) {
  ScriptSystem::State().values.object_runtime = p_started;
}

ObjectCallStatus ValueToPrimitive(RValue* r_result, const RValue& p_value, PrimitiveHint p_hint) {
  if (ObjectRuntimeStarted()) return F_JS_ToPrimitive(r_result, p_value, p_hint);
  return DefaultToPrimitive(r_result, p_value, p_hint);
}

ObjectCallStatus ValueToNumber(RValue* r_result, const RValue& p_value, bool p_keep_int64) {
  if (ObjectRuntimeStarted()) return JS_ToNumber(r_result, p_value, p_keep_int64);
  return DefaultToNumber(r_result, p_value, p_keep_int64);
}

// Skips the flag, so the object runtime can call it without being sent back to JS_ToNumber. A
// struct would still reach a started runtime, through ValueToPrimitive.
ObjectCallStatus DefaultValueToNumber(RValue* r_result, const RValue& p_value, bool p_keep_int64) {
  return DefaultToNumber(r_result, p_value, p_keep_int64);
}

void InvokeMethodValue(VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result, const RValue& p_method,
                       int32_t p_argc, RValue* p_args) {
  // No status here: an unwinding interpreter exception is seen by the caller.
  if (ObjectRuntimeStarted())
    static_cast<void>(InvokeMethod(p_self, p_other, r_result, p_method, p_argc, p_args));
  else
    DefaultInvokeMethod(p_self, p_other, r_result, p_method, p_argc, p_args);
}

}  // namespace script
