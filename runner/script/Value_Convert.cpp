/*
 * Turns a script value into a bool, an integer, a double, an address or a hash key, with one
 * switch on the value's kind for each target. Texts go to the number readers, doubles headed for
 * an integer go through the two truncation functions, and the integer and real converters reduce a
 * struct to its primitive value and then call themselves on that. A kind the target cannot take
 * ends in a reported error followed by a fixed fallback, because the report may return. The table
 * at the top maps reference tags to names and back. Conversion settings live in the script
 * runtime's state, not here.
 */
#include "runner/script/Value_Convert.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "runner/script/Array_Record.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Hash_Functions.h"
#include "runner/script/Object_Base.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Hooks.h"
#include "runner/script/Value_Temp.h"

namespace script {

namespace {

// One tag and its script-visible name. Both columns are used as search keys and the first match
// wins, so a new row needs a tag and a name that no other row has.
struct RefTypeEntry {
  uint32_t tag;
  const char* name;
};

// Entries 0 to 16, then 17 to 31.
constexpr RefTypeEntry kRefTypes[] = {
    {0x4000001, "instance"},
    {0x2000001, "ds_list"},
    {0x2000002, "ds_map"},
    {0x2000004, "ds_grid"},
    {0x2000008, "ds_queue"},
    {0x2000010, "ds_stack"},
    {0x2000020, "ds_priority"},
    {0x1000000, "object"},
    {0x1000001, "sprite"},
    {0x1000002, "sound"},
    {0x1000003, "room"},
    {0x1000004, "path"},
    {0x1000005, "script"},
    {0x1000006, "font"},
    {0x1000007, "timeline"},
    {0x1000008, "shader"},
    {0x1000009, "sequence"},
    {0x100000a, "animcurve"},
    {0x100000b, "particle_system_resource"},
    {0x4000002, "dbgref"},
    {0x4000004, "particle_system_instance"},
    {0x4000008, "particle_emitter"},
    {0x4000010, "particle_type"},
    {0x8000001, "buffer"},
    {0x8000002, "vertex_buffer"},
    {0x8000003, "vertex_format"},
    {0x8000004, "surface"},
    {0x8000005, "time_source"},
    {0x8000006, "layer"},
    {0x8000007, "flexpanel"},
    {0x100000c, "tilemap"},
    {0x100000d, "tileset"},
};
static_assert(std::size(kRefTypes) == 32, "the reference type table has 32 entries");

// Both bounds are one past the largest integer of their type and are exact as doubles. INT64_MAX
// itself is not: it would round up to 2^63, so the range tests compare against the power of two.
constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo63 = 9223372036854775808.0;

// A string value with text to read (not a null record, not a null text).
bool HasText(const RValue& p_value) {
  return p_value.pString && p_value.pString->m_text;
}

// The primitive value of a struct (number hint) into r_primitive. A struct without one, and a
// failed or unwinding conversion, give NaN; a hook that answers a struct again gives NaN too,
// so that converting the primitive cannot recurse.
void StructPrimitive(const RValue& p_value, ScopedRValue& r_primitive) {
  ObjectCallStatus status = ValueToPrimitive(r_primitive.Get(), p_value, PrimitiveHint::Number);
  if (status != ObjectCallStatus::Done || IsKind(r_primitive.Value(), ValueKind::Object)) {
    // Whatever the hook left in the holder is released before NaN overwrites it.
    RValueFree(r_primitive.Get());
    RValueInitReal(r_primitive.Get(), std::numeric_limits<double>::quiet_NaN());
  }
}

}  // namespace

// Hands out the live settings by reference, so a write through it affects later reads.
ConversionSettings& GetConversionSettings() {
  return ScriptSystem::State().values.conversion;
}

const char* RefTypeName(uint32_t p_tag) {
  for (const RefTypeEntry& entry : kRefTypes)
    if (entry.tag == p_tag) return entry.name;
  return "unknown";
}

// The 64-bit result leaves room for -1 beside every 32-bit tag. The match is case-sensitive, and
// "unknown", which RefTypeName gives for a missing tag, yields -1 here.
int64_t RefTypeFromName(const char* p_name) {
  if (!p_name) return -1;
  for (const RefTypeEntry& entry : kRefTypes)
    if (std::strcmp(entry.name, p_name) == 0) return entry.tag;
  return -1;
}

const char* RValueKindName(const RValue& p_value) {
  return IsUnset(p_value) ? "unknown" : KindName(p_value);
}

// A cast of an out-of-range double is undefined in C++, hence the test first. The lower bound
// reaches one further because truncation goes toward 0: -2147483648.9 still becomes -2147483648,
// and 2147483647.9 becomes 2147483647, while 2147483648.0 gives INT32_MIN.
int32_t TruncateToInt32(double p_value) {
  // Written so that NaN fails the test.
  if (!(p_value > -kTwoTo31 - 1.0 && p_value < kTwoTo31)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(p_value);
}

int64_t TruncateToInt64(double p_value) {
  // NaN must leave here: it would fail both range tests below and reach the cast.
  if (std::isnan(p_value)) return 0;
  if (p_value >= kTwoTo63)
    return std::isinf(p_value) ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  // -2^63 itself passes on to the cast, which is exact. No extra 1.0 is needed as in the 32-bit
  // case, since doubles of this size have no fractions.
  if (p_value < -kTwoTo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(p_value);
}

float NarrowToFloat(double p_value) {
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  // FLT_MAX plus half a unit in the last place: from here on the nearest float is an infinity.
  constexpr double kOverflowBound = kFloatMax + 0x1p103;
  if (std::fabs(p_value) <= kFloatMax || std::isnan(p_value)) return static_cast<float>(p_value);
  // Handles only magnitudes above FLT_MAX, where a plain cast is not defined for every value.
  // 3.4028235e38 lies just above FLT_MAX but under the bound and gives FLT_MAX; 3.5e38 gives
  // infinity. The sign is put back afterwards.
  float end = std::fabs(p_value) >= kOverflowBound ? std::numeric_limits<float>::infinity()
                                                   : std::numeric_limits<float>::max();
  return p_value < 0 ? -end : end;
}

// ---------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------

bool RValueToBool(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      // The threshold makes 0.5, negative numbers and NaN false.
      return p_value.val > 0.5;
    case ValueKind::String: {
      if (!HasText(p_value)) return false;
      bool result = false;
      if (!ParseBoolFromString(p_value.pString->m_text, &result)) {
        ReportRuntimeError("unable to convert string \"%s\" to bool", p_value.pString->m_text);
        // Unlike the numeric converters, a failed read here drops whatever the reader stored.
        return false;
      }
      return result;
    }
    case ValueKind::Array:
      ReportRuntimeError("bool argument is array");
      return false;
    case ValueKind::Ptr:
      return p_value.ptr != nullptr;
    case ValueKind::Undefined:
      return false;
    case ValueKind::Object:
      // Only the object pointer is tested and no hook runs, so a struct whose primitive value is 0
      // is still true.
      return p_value.pObj != nullptr;
    case ValueKind::Int32:
      return p_value.v32 > 0;
    case ValueKind::Int64:
      return p_value.v64 > 0;
    case ValueKind::Ref:
      // The type tag plays no part: a reference with index 0 is false whatever it refers to.
      return RefIndex(p_value) > 0;
    case ValueKind::Unset:
      ReportRuntimeError("bool argument is unset");
      return false;
    // The remaining kinds are listed instead of using a default, so that a compiler that checks
    // enum switches can point out a newly added kind. They share the report below with kind values
    // outside the enum.
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Null:
    case ValueKind::Iterator:
      break;
  }
  ReportRuntimeError("bool argument incorrect type %d", int(p_value.kind & kKindMask));
  return false;
}

int32_t RValueToInt32(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      return TruncateToInt32(p_value.val);
    case ValueKind::String: {
      if (!HasText(p_value)) return 0;
      int32_t result = 0;
      if (!ParseInt32FromString(p_value.pString->m_text, &result))
        ReportRuntimeError("unable to convert string \"%s\" to integer", p_value.pString->m_text);
      return result;
    }
    case ValueKind::Array:
      ReportRuntimeError("I32 argument is array");
      return 0;
    case ValueKind::Ptr:
      // Keeps the low 32 bits of the address: 0x100000005 becomes 5.
      return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p_value.ptr)));
    case ValueKind::Undefined:
      ReportRuntimeError("I32 argument is undefined");
      return 0;
    case ValueKind::Object: {
      ScopedRValue primitive;
      StructPrimitive(p_value, primitive);
      // Recurses one level at most, since the primitive is never a struct. A struct that yielded
      // NaN ends as INT32_MIN here, as 0 in RValueToInt64 and as NaN in RValueToReal.
      return RValueToInt32(primitive.Value());
    }
    case ValueKind::Int32:
    case ValueKind::Ref:
      return p_value.v32;
    case ValueKind::Int64:
      // Wraps where a double would not: the int64 4294967297 gives 1, but the real 4294967297.0
      // gives INT32_MIN.
      return static_cast<int32_t>(static_cast<uint32_t>(p_value.v64));
    case ValueKind::Unset:
      ReportRuntimeError("I32 argument is unset");
      return 0;
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Null:
    case ValueKind::Iterator:
      break;
  }
  ReportRuntimeError("I32 argument incorrect type %d", int(p_value.kind & kKindMask));
  return 0;
}

int64_t RValueToInt64(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      return TruncateToInt64(p_value.val);
    case ValueKind::String: {
      if (!HasText(p_value)) return 0;
      int64_t result = 0;
      if (!ParseInt64FromString(p_value.pString->m_text, &result))
        ReportRuntimeError("unable to convert string \"%s\" to int64", p_value.pString->m_text);
      return result;
    }
    case ValueKind::Array:
      ReportRuntimeError("INT64 argument is array");
      return 0;
    case ValueKind::Ptr:
      return static_cast<int64_t>(reinterpret_cast<intptr_t>(p_value.ptr));
    case ValueKind::Undefined:
      ReportRuntimeError("I64 argument is undefined");
      return 0;
    case ValueKind::Object: {
      ScopedRValue primitive;
      StructPrimitive(p_value, primitive);
      return RValueToInt64(primitive.Value());
    }
    case ValueKind::Int32:
    case ValueKind::Ref:
      // A reference gives its index alone; the tag in the upper half of the payload is left out.
      return p_value.v32;
    case ValueKind::Int64:
      return p_value.v64;
    case ValueKind::Unset:
      ReportRuntimeError("I64 argument is unset");
      return 0;
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Null:
    case ValueKind::Iterator:
      break;
  }
  ReportRuntimeError("I64 argument incorrect type %d", int(p_value.kind & kKindMask));
  return 0;
}

double RValueToReal(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      return p_value.val;
    case ValueKind::String: {
      if (!HasText(p_value)) return 0.0;
      double result = 0.0;
      if (!ParseRealFromString(p_value.pString->m_text, &result))
        ReportRuntimeError("unable to convert string \"%s\" to number", p_value.pString->m_text);
      return result;
    }
    case ValueKind::Object: {
      ScopedRValue primitive;
      StructPrimitive(p_value, primitive);
      return RValueToReal(primitive.Value());
    }
    case ValueKind::Int32:
    case ValueKind::Ref:
      return double(p_value.v32);
    case ValueKind::Int64:
      // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
      return double(p_value.v64);
    case ValueKind::Unset:
      ReportRuntimeError("REAL argument is unset");
      return 0.0;
    case ValueKind::Array:
    case ValueKind::Ptr:
    case ValueKind::Undefined:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Null:
    case ValueKind::Iterator:
      break;
  }
  ReportRuntimeError("REAL argument incorrect type %s", RValueKindName(p_value));
  return 0.0;
}

intptr_t RValueToPointer(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Bool:
      return static_cast<intptr_t>(TruncateToInt64(p_value.val));
    case ValueKind::String:
      // Text is read as hexadecimal even without a prefix, so "10" gives 16 here and 10 in the
      // other numeric converters. Unreadable text gives 0 with no report.
      return HasText(p_value) ? static_cast<intptr_t>(ParseHexUnsigned(p_value.pString->m_text)) : 0;
    case ValueKind::Array:
      // Arrays and structs give the address of their record. The result is a bare number that does
      // not keep the record alive.
      return reinterpret_cast<intptr_t>(p_value.pArray);
    case ValueKind::Ptr:
      return reinterpret_cast<intptr_t>(p_value.ptr);
    case ValueKind::Undefined:
      ReportRuntimeError("PTR argument is undefined");
      return 0;
    case ValueKind::Object:
      return reinterpret_cast<intptr_t>(p_value.pObj);
    case ValueKind::Int32:
    case ValueKind::Ref:
      return p_value.v32;
    case ValueKind::Int64:
      return static_cast<intptr_t>(p_value.v64);
    case ValueKind::Unset:
      ReportRuntimeError("PTR argument is unset");
      return 0;
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Null:
    case ValueKind::Iterator:
      break;
  }
  ReportRuntimeError("PTR argument incorrect type %d", int(p_value.kind & kKindMask));
  return 0;
}

int64_t RValueToHash(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::String:
      return p_value.pString ? int64_t{Crc32CString(p_value.pString->m_text)} : 0;
    case ValueKind::Undefined:
      return 1;
    case ValueKind::Int32:
      // Reads the 32-bit field and sign-extends it, so the upper half of the payload cannot leak
      // into the key.
      return p_value.v32;
    case ValueKind::Unset:
      ReportRuntimeError("HASH argument is unset");
      return 0;
    default:
      // Keys depend on the kind as well as the number: the real 1.0 gives 0x3FF0000000000000,
      // while the int32 1 gives 1, the same key as undefined. A reference keeps both tag and
      // index.
      return p_value.v64;
  }
}

uint32_t RValueHash32(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
      // Truncates instead of taking the bit pattern as RValueToHash does, so 2.25 and 2.75 share
      // key 2, and NaN and out-of-range numbers share 0x80000000.
      return static_cast<uint32_t>(TruncateToInt32(p_value.val));
    case ValueKind::String:
      return p_value.pString ? Crc32CString(p_value.pString->m_text) : 0;
    case ValueKind::Array:
      // Keyed by where the elements are stored, not by their contents: equal arrays with separate
      // storage differ, and the key changes if the storage moves.
      return p_value.pArray ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p_value.pArray->m_elements))
                            : 0;
    case ValueKind::Undefined:
      return 1;
    case ValueKind::Unset:
      ReportRuntimeError("HASH argument is unset");
      return 0;
    default:
      // Only the low 32 bits remain, so references of different types with the same index collide,
      // such as ds_list 3 and ds_map 3.
      return static_cast<uint32_t>(uint64_t(p_value.v64));
  }
}

}  // namespace script
