/*
 * Moves values between the stack and the C++ side of the value instructions. ReadOperand turns a
 * slot into an Operand with an effective type, the conversions change its number or text, and
 * PushComputed writes a Result back in the width the instruction fixes. String references travel
 * with them: an Operand holds one until Release, a Result until it is pushed.
 */
#include "runner/vm/Vm_Numbers.h"

#include <strings.h>

#include <cmath>

namespace vm {

int32_t ReadOperand(const uint8_t* p_sp, DataType p_type, Operand* out_operand) {
  Operand& operand = *out_operand;
  switch (p_type) {
    case DataType::Double:
      operand.type = Eff::Double;
      operand.d = Peek<double>(p_sp);
      return 8;
    case DataType::Float:
      operand.type = Eff::Double;
      // Floats widen to double here, so later code handles one real type, yet the slot still
      // counts as 4 bytes.
      operand.d = double(Peek<float>(p_sp));
      return 4;
    case DataType::Int32:
      operand.type = Eff::Int32;
      operand.l = Peek<int32_t>(p_sp);
      return 4;
    case DataType::Int64:
      operand.type = Eff::Int64;
      operand.l = Peek<int64_t>(p_sp);
      return 8;
    case DataType::Bool:
      operand.type = Eff::Bool;
      operand.l = Peek<int32_t>(p_sp) != 0 ? 1 : 0;
      return 4;
    case DataType::String:
    case DataType::WatchString:
      operand.type = Eff::String;
      operand.s = Peek<script::StringRecord*>(p_sp);
      return 8;
    case DataType::Variable:
      break;
    default:
      operand.type = Eff::Malformed;
      return 0;
  }
  // Only DataType::Variable gets here: the slot is a whole value, and its runtime kind picks the
  // effective type. A Bool inside a value reads as Double, unlike a typed Bool slot, which reads
  // as Eff::Bool.
  operand.from_variable = true;
  operand.value = PeekValue(p_sp);
  const RValue& value = operand.value;
  switch (script::KindOf(value)) {
    case script::ValueKind::Real:
    case script::ValueKind::Bool:
      operand.type = Eff::Double;
      operand.d = value.val;
      break;
    case script::ValueKind::Int32:
      operand.type = Eff::Int32;
      operand.l = value.v32;
      break;
    case script::ValueKind::Int64:
      operand.type = Eff::Int64;
      operand.l = value.v64;
      break;
    case script::ValueKind::String:
      operand.type = Eff::String;
      operand.s = value.pString;
      break;
    case script::ValueKind::Array:
      operand.type = Eff::Array;
      break;
    case script::ValueKind::Ptr:
      operand.type = Eff::Pointer;
      break;
    case script::ValueKind::Undefined:
      operand.type = Eff::Undefined;
      break;
    case script::ValueKind::Ref:
      operand.type = Eff::Reference;
      operand.l = value.v64;
      break;
    default:
      operand.type = Eff::Malformed;
      break;
  }
  return kValueSize;
}

// For a variable, s is only an alias of value.pString, so the reference is given back once,
// through the value. Resetting the value and s makes a second call release nothing more.
void Release(Operand& r_operand) {
  if (r_operand.from_variable) {
    script::RValueFree(&r_operand.value);
    script::RValueInitUndefined(&r_operand.value);
  } else if (r_operand.type == Eff::String && r_operand.s) {
    script::StringRecord::Release(r_operand.s);
  }
  r_operand.s = nullptr;
}

int64_t TruncateToInt64(double p_value) {
  // 2^63 is exact as a double; the range check also turns away NaN.
  if (!(p_value > -9223372036854775808.0 && p_value < 9223372036854775808.0))
    return std::numeric_limits<int64_t>::min();
  return int64_t(p_value);
}

int32_t TruncateToInt32(double p_value) {
  // The bounds are open because the cast drops the fraction: -2147483648.9 still gives -2147483648
  // and 2147483647.9 gives 2147483647, while 2147483648.0 takes the fallback.
  if (!(p_value > -2147483649.0 && p_value < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return int32_t(p_value);
}

// Sets out_failed on failure and never clears it, so the caller starts it at false and can share
// one flag over several conversions.
double StringToReal(const char* p_text, bool p_report, bool* out_failed) {
  double value = 0.0;
  const bool parsed = script::ParseRealFromString(p_text ? p_text : "", &value);
  if (!parsed) {
    *out_failed = true;
    if (p_report)
      script::ReportRuntimeError("unable to convert string \"%s\" to float", p_text ? p_text : "");
    // A NaN left by a failed parse must not spread through later arithmetic.
    if (std::isnan(value) && !parsed) value = 0.0;
  }
  return value;
}

int64_t StringToInt64(const char* p_text, bool p_report, bool* out_failed) {
  int64_t value = 0;
  if (!script::ParseInt64FromString(p_text ? p_text : "", &value)) {
    *out_failed = true;
    if (p_report)
      script::ReportRuntimeError("unable to convert string \"%s\" to int64", p_text ? p_text : "");
  }
  return value;
}

bool StringToBool(const char* p_text, bool p_report, bool* out_failed) {
  const char* text = p_text ? p_text : "";
  double real = 0.0;
  // Numbers are tried before words, with 0.5 as an exclusive threshold: "0.5" is false, "0.6"
  // true.
  if (script::ParseRealFromString(text, &real)) return real > 0.5;
  if (strcasecmp(text, "true") == 0) return true;
  if (strcasecmp(text, "false") == 0) return false;
  *out_failed = true;
  if (p_report) script::ReportRuntimeError("unable to convert string \"%s\" to bool", text);
  return false;
}

uint8_t* PushComputed(uint8_t* p_sp, const Result& p_result, DataType p_as) {
  if (p_as == DataType::Variable) {
    RValue value;
    switch (p_result.type) {
      case Eff::Int32:
        // Keeps the low 32 bits: 4294967297 becomes 1.
        script::RValueInitInt32(&value, WrapInt32(p_result.l));
        break;
      case Eff::Int64:
        script::RValueInitInt64(&value, p_result.l);
        break;
      case Eff::Bool:
        script::RValueInitBool(&value, p_result.l != 0);
        break;
      case Eff::String:
        value.v64 = 0;
        value.flags = 0;
        value.kind = uint32_t(script::ValueKind::String);
        // The record moves in without a new reference; a null one is replaced by an empty string,
        // so the pushed value has a record.
        value.pString = p_result.s;
        if (!value.pString) script::RValueInitStringCopy(&value, "");
        break;
      default:
        script::RValueInitReal(&value, p_result.d);
        break;
    }
    return PushValue(p_sp, value);
  }
  switch (p_as) {
    case DataType::Int32:
      // Reals truncate with the range check, integers wrap: 2147483648.0 and the integer
      // 2147483648 both end as -2147483648, but 4294967297.0 gives -2147483648 and the integer
      // 4294967297 gives 1.
      return PushValue(p_sp,
                       p_result.type == Eff::Double ? TruncateToInt32(p_result.d) : WrapInt32(p_result.l));
    case DataType::Bool:
      return PushValue(p_sp, int32_t(p_result.l != 0 ? 1 : 0));
    case DataType::Int64:
      return PushValue(p_sp, p_result.type == Eff::Double ? TruncateToInt64(p_result.d) : p_result.l);
    case DataType::String:
      return PushValue(p_sp, p_result.s);
    case DataType::Float:
      return PushValue(p_sp, float(p_result.type == Eff::Double ? p_result.d : double(p_result.l)));
    default:
      return PushValue(p_sp, p_result.type == Eff::Double ? p_result.d : double(p_result.l));
  }
}

}  // namespace vm
