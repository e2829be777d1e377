/*
 * Turns the script values passed to a built-in function into native types, and reports a runtime
 * error naming the running built-in when a value does not fit. The numeric converters share one
 * pattern: read number kinds directly, pass numeric text and structs once through their number
 * form, and report the rest. The reference converters build on this, accepting either a tagged
 * reference or a plain number, then optionally checking the index. Failed conversions still return
 * a fallback such as 0, null or -1, so callers must cope with that value if the report returns.
 */
#include "runner/script/Builtin_Arguments.h"

#include <cstring>

#include "runner/script/Array_Record.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Memory_Nursery.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Main.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Hooks.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Value_Text.h"

namespace script {

namespace {

constexpr const char* kWrongKindFormat = "%s argument %d incorrect type (%s) expecting a %s";

// Error messages depend on the current built-in entry, so it must be set while arguments are being
// converted.
const char* RunningBuiltinName() {
  return GetBuiltinName(CurrentBuiltin());
}

// p_index counted from 0; messages count from 1.
void ReportWrongKind(int32_t p_index, const RValue& p_value, const char* p_expectation) {
  ReportRuntimeError(kWrongKindFormat, RunningBuiltinName(), p_index + 1, RValueKindName(p_value),
                     p_expectation);
}

// Narrowing through unsigned types keeps the value modulo 2^32: 0x100000005 gives 5, and -1 gives
// 0xFFFFFFFF.
uint32_t Low32(int64_t p_value) {
  return static_cast<uint32_t>(static_cast<uint64_t>(p_value));
}

// A text that starts like a number: a decimal digit, or (when allowed) '-' and a digit.
bool IsNumericText(const RValue& p_value, bool p_allow_minus) {
  // Only the first characters are tested, so "12abc" passes here and is left to the number
  // conversion, while ".5" and " 5" do not pass.
  const char* text = StringText(p_value);
  if (text[0] >= '0' && text[0] <= '9') return true;
  return p_allow_minus && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
}

// Whether a converter hands p_value to the object runtime's number form: numeric text and
// structs, and only on the first pass (the number form is never converted again).
bool NeedsNumberForm(const RValue& p_value, bool p_allow_minus, bool p_converted) {
  if (p_converted) return false;
  if (IsKind(p_value, ValueKind::Object)) return true;
  return IsKind(p_value, ValueKind::String) && IsNumericText(p_value, p_allow_minus);
}

// The number form of numeric text or a struct into r_number; false when there is none.
bool NumberForm(const RValue& p_value, bool p_keep_int64, ScopedRValue& r_number) {
  return ValueToNumber(r_number.Get(), p_value, p_keep_int64) == ObjectCallStatus::Done;
}

// p_expectation is the wording for the error, since the double and float converters share this
// code. p_converted is true on the second pass, which bounds the recursion to one level.
double RealFrom(const RValue& p_value, int32_t p_index, bool p_allow_minus, const char* p_expectation,
                bool p_converted) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      return p_value.val;
    case ValueKind::Int32:
    case ValueKind::Ref:
      return p_value.v32;
    case ValueKind::Int64:
      // A double holds integers exactly only up to 2^53, so larger 64-bit values may be rounded.
      return double(p_value.v64);
    default:
      break;
  }
  if (NeedsNumberForm(p_value, p_allow_minus, p_converted)) {
    ScopedRValue number;
    // A failed number form gives 0 without a wrong-kind report from here.
    if (!NumberForm(p_value, false, number)) return 0.0;
    return RealFrom(number.Value(), p_index, p_allow_minus, p_expectation, true);
  }
  ReportWrongKind(p_index, p_value, p_expectation);
  return 0.0;
}

int32_t Int32From(const RValue& p_value, int32_t p_index, bool p_converted) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      // Going through 64 bits first makes large reals wrap like Int64 values do, instead of being
      // limited to the 32-bit range.
      return static_cast<int32_t>(Low32(TruncateToInt64(p_value.val)));
    case ValueKind::Int32:
    case ValueKind::Ref:
      return p_value.v32;
    case ValueKind::Int64:
      return static_cast<int32_t>(Low32(p_value.v64));
    default:
      break;
  }
  if (NeedsNumberForm(p_value, false, p_converted)) {
    ScopedRValue number;
    if (!NumberForm(p_value, false, number)) return 0;
    return Int32From(number.Value(), p_index, true);
  }
  ReportWrongKind(p_index, p_value, "Number (VVGI32)");
  return 0;
}

uint32_t UInt32From(const RValue& p_value, int32_t p_index, bool p_converted) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      // Negative reals are converted as signed 32-bit numbers and then reinterpreted, so -1.0
      // becomes 4294967295. Others go through 64 bits, which lets 3000000000.0 through although it
      // exceeds the signed range.
      if (p_value.val < 0) return static_cast<uint32_t>(TruncateToInt32(p_value.val));
      return Low32(TruncateToInt64(p_value.val));
    case ValueKind::Int32:
    case ValueKind::Ref:
      return static_cast<uint32_t>(p_value.v32);
    case ValueKind::Int64:
      return Low32(p_value.v64);
    default:
      break;
  }
  if (NeedsNumberForm(p_value, false, p_converted)) {
    ScopedRValue number;
    if (!NumberForm(p_value, false, number)) return 0;
    return UInt32From(number.Value(), p_index, true);
  }
  ReportWrongKind(p_index, p_value, "Number (VVGU32)");
  return 0;
}

int64_t Int64From(const RValue& p_value, int32_t p_index, bool p_converted) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      return TruncateToInt64(p_value.val);
    case ValueKind::Int32:
    case ValueKind::Ref:
      return p_value.v32;
    case ValueKind::Int64:
      return p_value.v64;
    default:
      break;
  }
  if (NeedsNumberForm(p_value, false, p_converted)) {
    ScopedRValue number;
    // Unlike the other converters, this one asks for 64-bit integers to be kept, as a detour
    // through a double could lose their low digits.
    if (!NumberForm(p_value, true, number)) return 0;
    return Int64From(number.Value(), p_index, true);
  }
  ReportWrongKind(p_index, p_value, "Number");
  return 0;
}

// The text form of p_value copied into the scratch arena, in a block of the rendering's final
// capacity.
const char* TextFormInScratch(const RValue& p_value) {
  // The rendering is local to this call, so its text is copied to an arena block that the returned
  // pointer can refer to. Callers do not free it.
  TextTriple rendered(16);
  rendered.AppendValue(p_value);
  // The block must also hold the terminator: length 20 with capacity 32 takes 32 bytes, but length
  // 20 with capacity 20 takes 21.
  size_t size = rendered.Capacity() > rendered.Length() ? rendered.Capacity() : rendered.Length() + 1;
  auto* block = static_cast<char*>(NurseryAlloc(size));
  if (!block) return kEmptyText;
  std::memcpy(block, rendered.Text(), rendered.Length() + 1);
  return block;
}

// The built-in table's own entry of p_name (scripts and extension functions of that name aside).
const BuiltinFunction* FindBuiltinEntry(const char* p_name) {
  for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
    const BuiltinFunction* entry = BuiltinFunctionAt(i);
    if (entry->name && std::strcmp(entry->name, p_name) == 0) return entry;
  }
  return nullptr;
}

bool IsMethodObjectValue(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Object) && p_value.pObj && p_value.pObj->m_kind == ObjectKind::ScriptRef;
}

}  // namespace

// A missing entry or name gives a fixed text, so the "%s" in the error formats never receives
// null.
const char* GetBuiltinName(const BuiltinFunction* p_entry) {
  return p_entry && p_entry->name ? p_entry->name : "Unknown Function";
}

double ArgumentToReal(const RValue* p_args, int32_t p_index) {
  return RealFrom(p_args[p_index], p_index, false, "Number (VVGR)", false);
}

// The only numeric converter here that accepts text starting with a minus sign: "-5" is converted,
// whereas ArgumentToReal reports it as a wrong kind.
float ArgumentToFloat(const RValue* p_args, int32_t p_index) {
  return NarrowToFloat(RealFrom(p_args[p_index], p_index, true, "Number (VVGF)", false));
}

int32_t ArgumentToInt32(const RValue* p_args, int32_t p_index) {
  return Int32From(p_args[p_index], p_index, false);
}

uint32_t ArgumentToUInt32(const RValue* p_args, int32_t p_index) {
  return UInt32From(p_args[p_index], p_index, false);
}

int64_t ArgumentToInt64(const RValue* p_args, int32_t p_index) {
  return Int64From(p_args[p_index], p_index, false);
}

// Each kind has its own threshold. A real must exceed 0.5, so 0.5 and -1.0 are false, while
// integers and references must be above 0. Pointers and structs are true when not null. Text is
// not parsed; like arrays, it is reported and gives false.
bool ArgumentToBool(const RValue* p_args, int32_t p_index) {
  const RValue& value = p_args[p_index];
  switch (KindOf(value)) {
    case ValueKind::Real:
      return value.val > 0.5;
    case ValueKind::Bool:
      return value.val != 0.0;  // NaN counts as true
    case ValueKind::Ptr:
      return value.ptr != nullptr;
    case ValueKind::Object:
      return value.pObj != nullptr;
    case ValueKind::Int32:
    case ValueKind::Ref:
      return value.v32 > 0;
    case ValueKind::Int64:
      return value.v64 > 0;
    case ValueKind::Undefined:
      return false;
    default:
      ReportWrongKind(p_index, value, "Boolean (VVGB)");
      return false;
  }
}

const char* ArgumentToString(const RValue* p_args, int32_t p_index) {
  const RValue& value = p_args[p_index];
  switch (KindOf(value)) {
    case ValueKind::String:
      // Text needs no rendering, so no arena block is taken for it.
      return StringText(value);
    case ValueKind::Real:
    case ValueKind::Array:
    case ValueKind::Ptr:
    case ValueKind::Undefined:
    case ValueKind::Object:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Bool:
    case ValueKind::Ref:
      return TextFormInScratch(value);
    default:
      ReportWrongKind(p_index, value, "String (VVGS)");
      return kEmptyText;
  }
}

void* ArgumentToPointer(const RValue* p_args, int32_t p_index) {
  const RValue& value = p_args[p_index];
  if (IsKind(value, ValueKind::Ptr)) return value.ptr;
  ReportWrongKind(p_index, value, "Pointer");
  return nullptr;
}

// Stricter than the other integer converters: booleans, text and structs are reported and give -1.
// As -1 is also a possible input, the result alone does not prove a failure.
int64_t ArgumentToInt64OrPointer(const RValue* p_args, int32_t p_index) {
  const RValue& value = p_args[p_index];
  switch (KindOf(value)) {
    case ValueKind::Real:
      return TruncateToInt64(value.val);
    case ValueKind::Ptr:
    case ValueKind::Int64:
      // A pointer is read as its 64-bit pattern through the value's shared storage.
      return value.v64;
    case ValueKind::Int32:
    case ValueKind::Ref:
      return value.v32;
    default:
      ReportWrongKind(p_index, value, "Number or Pointer");
      return -1;
  }
}

VVObjectBase* ArgumentToStruct(const RValue* p_args, int32_t p_index) {
  const RValue& value = p_args[p_index];
  // Instances are objects too, so the object's own kind is checked to keep them out.
  if (value.kind == uint32_t(ValueKind::Object) && value.pObj && value.pObj->m_kind != ObjectKind::Instance)
    return value.pObj;
  ReportRuntimeError("%s argument %d incorrect type (%s) needs to be a struct", RunningBuiltinName(),
                     p_index + 1, RValueKindName(value));
  return nullptr;
}

ArrayRecord* ArgumentToArray(const RValue* p_args, int32_t p_index, bool p_for_writing) {
  const RValue& value = p_args[p_index];
  if (!IsKind(value, ValueKind::Array)) {
    ReportRuntimeError("%s :: argument %d is not an array", RunningBuiltinName(), p_index);
    return nullptr;
  }
  if (p_for_writing && value.pArray && (value.pArray->m_flags & kArrayImmutable)) {
    ReportRuntimeError("%s :: argument %d cannot be an immutable array", RunningBuiltinName(), p_index);
    return nullptr;
  }
  // An array value without a record returns null with no report, so null does not always mean that
  // an error was raised.
  return value.pArray;
}

bool RValueIsMethodOrFunction(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Object:
      return IsMethodObjectValue(p_value);
    case ValueKind::Ref:
      // References to other asset kinds are refused; a script reference goes on to the numeric
      // check below.
      if (RefTag(p_value) != kRefTagScript) return false;
      [[fallthrough]];
    case ValueKind::Real:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Bool: {
      int32_t function = RValueToInt32(p_value);
      // The two ranges match the function numbering: indices below the built-in count are
      // built-ins, and those from 100000 must name an existing script. Anything between is
      // refused.
      if (function >= 0 && function < BuiltinFunctionCount()) return true;
      return function >= kFirstScriptFunction && ScriptExists(function - kFirstScriptFunction);
    }
    default:
      return false;
  }
}

// Gives a method value for either form of callable. A method object is returned in place, as a
// pointer into p_args; a function index is wrapped in a new method value held in the scratch
// arena. Null means the argument was refused, the "method" built-in could not be found, or the
// arena had no room.
RValue* ArgumentToMethod(RValue* p_args, int32_t p_index, VVObjectBase* p_self, VVObjectBase* p_other) {
  RValue& argument = p_args[p_index];
  if (!RValueIsMethodOrFunction(argument)) {
    ReportRuntimeError("%s :: argument %d is neither a method or a function", RunningBuiltinName(), p_index);
    return nullptr;
  }
  if (IsKind(argument, ValueKind::Object)) return &argument;
  const BuiltinFunction* method_builtin = FindBuiltinEntry("method");
  if (!method_builtin || !method_builtin->function) return nullptr;
  auto* method = static_cast<RValue*>(NurseryAlloc(sizeof(RValue), 16));
  if (!method) return nullptr;
  // The result slot is raw arena memory, so it must become a valid value before the built-in
  // writes to it.
  RValueInitUndefined(method);
  RValue call_args[2];
  // The wrapped function is bound to undefined, and its index is passed as a real, so a script
  // reference loses its tag here.
  RValueInitUndefined(&call_args[0]);
  RValueInitReal(&call_args[1], RValueToInt32(argument));
  // While this scope lasts, errors name the "method" built-in instead of the outer one.
  CurrentBuiltinScope running(method_builtin);
  method_builtin->function(*method, p_self, p_other, 2, call_args);
  return method;
}

// A matching reference returns its whole 64-bit value, not just the index; the index helpers keep
// the low 32 bits. A plain number returns as an index with no kind check. p_quiet silences the
// tag, undefined and struct errors, but not those raised by the integer conversion of other kinds.
int64_t ArgumentToRef(const RValue* p_args, int32_t p_index, uint32_t p_expected_tag, bool p_quiet) {
  const RValue& value = p_args[p_index];
  switch (KindOf(value)) {
    case ValueKind::Ref:
      if (RefTag(value) == p_expected_tag) return value.v64;
      if (!p_quiet)
        ReportRuntimeError(kWrongKindFormat, RunningBuiltinName(), p_index + 1, RefTypeName(RefTag(value)),
                           RefTypeName(p_expected_tag));
      return -1;
    case ValueKind::Undefined:
    // Structs are stopped here, since the integer conversion would otherwise try their number
    // form.
    case ValueKind::Object:
      if (!p_quiet) ReportWrongKind(p_index, value, RefTypeName(p_expected_tag));
      return -1;
    default:
      return ArgumentToInt32(p_args, p_index);
  }
}

namespace {

// The index of ArgumentToRef; unless p_quiet, one outside [0, p_maximum) or that p_is_live
// refuses is reported with the range's size.
template <typename LiveTest>
int32_t RefIndexInRange(const RValue* p_args, int32_t p_index, uint32_t p_expected_tag, int32_t p_maximum,
                        LiveTest p_is_live, bool p_quiet, bool p_quiet_ref) {
  // A failed reference is -1 in 64 bits and stays -1 after narrowing, so the range test below
  // catches it.
  auto index = static_cast<int32_t>(Low32(ArgumentToRef(p_args, p_index, p_expected_tag, p_quiet_ref)));
  // p_quiet skips the range and liveness tests altogether, so the caller gets an unchecked index.
  // p_quiet_ref only affects the reference conversion above.
  if (p_quiet) return index;
  // The order matters: the liveness test may index a table and must run only for an index in
  // range. With a maximum of 10, index 10 is refused before the test is called.
  if (index < 0 || index >= p_maximum || !p_is_live(index))
    ReportRuntimeError("%s argument %d invalid reference to (%s) - requested %d max is %d",
                       RunningBuiltinName(), p_index + 1, RefTypeName(p_expected_tag), index, p_maximum);
  return index;
}

}  // namespace

// A null entry in p_live_entries marks an unused slot. Passing no table leaves only the range
// check, and a table must have at least p_maximum entries.
int32_t ArgumentToRefIndexInRange(const RValue* p_args, int32_t p_index, uint32_t p_expected_tag,
                                  int32_t p_maximum, const void* const* p_live_entries, bool p_quiet,
                                  bool p_quiet_ref) {
  return RefIndexInRange(
      p_args, p_index, p_expected_tag, p_maximum,
      [p_live_entries](int32_t p_at) { return !p_live_entries || p_live_entries[p_at]; }, p_quiet,
      p_quiet_ref);
}

// The same check with a function deciding liveness, for kinds without a plain pointer table; a
// null function leaves only the range check.
int32_t ArgumentToRefIndexLive(const RValue* p_args, int32_t p_index, uint32_t p_expected_tag,
                               int32_t p_maximum, RefValidityTest p_is_live, bool p_quiet, bool p_quiet_ref) {
  return RefIndexInRange(
      p_args, p_index, p_expected_tag, p_maximum,
      [p_is_live](int32_t p_at) { return !p_is_live || p_is_live(p_at); }, p_quiet, p_quiet_ref);
}

// There is no range check here, so p_is_valid must handle every index, including the -1 of a
// failed reference.
int32_t ArgumentToRefIndexChecked(const RValue* p_args, int32_t p_index, uint32_t p_expected_tag,
                                  RefValidityTest p_is_valid, bool p_quiet, bool p_quiet_ref) {
  auto index = static_cast<int32_t>(Low32(ArgumentToRef(p_args, p_index, p_expected_tag, p_quiet_ref)));
  if (!p_quiet && p_is_valid && !p_is_valid(index))
    ReportRuntimeError("%s argument %d invalid reference to (%s) - requested %d", RunningBuiltinName(),
                       p_index + 1, RefTypeName(p_expected_tag), index);
  return index;
}

// A null self and a struct self are both refused. The caller must stop on false, as nothing here
// ends the built-in.
bool RequireInstanceContext(const VVObjectBase* p_self) {
  if (p_self && p_self->m_kind == ObjectKind::Instance) return true;
  ReportRuntimeError("%s() must be called in an instance context", RunningBuiltinName());
  return false;
}

}  // namespace script
