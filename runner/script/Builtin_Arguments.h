#pragma once
// Argument converters of built-ins: every built-in takes its arguments out of its argument array
// through these.
//
// They are stricter than the general conversions (Value_Convert.h): each accepts the kinds that
// make sense for the expected type, converts a string only when its text starts like a number
// (through the object runtime's number form, Value_Hooks.h), and words its errors with the name
// of the running built-in ("Unknown Function" when none runs) and the argument's position.
// Positions are counted from 1, except in the array and method converters (from 0).
//
// Converters never throw themselves; the report may. When the report returns, the converter
// gives the neutral result stated for it and the built-in carries on with that.
//
// Texts and method values handed back live in the per-frame scratch arena: valid until the next
// frame starts; built-ins that keep them longer copy them.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

struct ArrayRecord;
struct BuiltinFunction;

// The entry's name, or "Unknown Function" for none.
[[nodiscard]] const char* GetBuiltinName(const BuiltinFunction* p_entry);

// Numbers. Neutral result 0.
[[nodiscard]] double ArgumentToReal(const RValue* p_args, int32_t p_index);
[[nodiscard]] float ArgumentToFloat(const RValue* p_args, int32_t p_index);
// A number's 64-bit truncation, of which the low 32 bits are taken (4294967301 gives 5).
[[nodiscard]] int32_t ArgumentToInt32(const RValue* p_args, int32_t p_index);
// A negative number through the int32 truncation, any other through the 64-bit one.
[[nodiscard]] uint32_t ArgumentToUInt32(const RValue* p_args, int32_t p_index);
[[nodiscard]] int64_t ArgumentToInt64(const RValue* p_args, int32_t p_index);
// Neutral result false; undefined is false without a report.
[[nodiscard]] bool ArgumentToBool(const RValue* p_args, int32_t p_index);
// A string's own text, or the text form of other kinds in the scratch arena; "" as neutral result.
[[nodiscard]] const char* ArgumentToString(const RValue* p_args, int32_t p_index);
// A ptr value's pointer; null as neutral result.
[[nodiscard]] void* ArgumentToPointer(const RValue* p_args, int32_t p_index);
// A number truncated, a pointer or int64 payload, an int32 or ref sign-extended; -1 as neutral.
[[nodiscard]] int64_t ArgumentToInt64OrPointer(const RValue* p_args, int32_t p_index);
// A struct that is not an instance; null as neutral result.
[[nodiscard]] VVObjectBase* ArgumentToStruct(const RValue* p_args, int32_t p_index);

// An array's record (null for an array without one); null when not an array or, with
// p_for_writing, immutable.
[[nodiscard]] ArrayRecord* ArgumentToArray(const RValue* p_args, int32_t p_index, bool p_for_writing);

// True for a method value, and for a number, int32, int64, bool or script ref naming a built-in
// or an existing script.
[[nodiscard]] bool RValueIsMethodOrFunction(const RValue& p_value);
// A method value is returned as it is (the argument itself); a function given by number or
// script ref becomes an unbound method value in the scratch arena, made by the "method" built-in.
// Null when the argument is not callable (reported) or no "method" built-in is registered.
[[nodiscard]] RValue* ArgumentToMethod(RValue* p_args, int32_t p_index, VVObjectBase* p_self,
                                       VVObjectBase* p_other);

// A ref of p_expected_tag gives its payload (the handle index in the low 32 bits); undefined,
// structs and refs of another tag give -1 (reported unless p_quiet); other kinds are taken as an
// index through ArgumentToInt32.
[[nodiscard]] int64_t ArgumentToRef(const RValue* p_args, int32_t p_index, uint32_t p_expected_tag,
                                    bool p_quiet);
// The index of ArgumentToRef; unless p_quiet, an index outside [0, p_maximum) or whose entry in
// p_live_entries (when given) is null is reported. The index is returned in every case.
[[nodiscard]] int32_t ArgumentToRefIndexInRange(const RValue* p_args, int32_t p_index,
                                                uint32_t p_expected_tag, int32_t p_maximum,
                                                const void* const* p_live_entries, bool p_quiet,
                                                bool p_quiet_ref);
using RefValidityTest = bool (*)(int32_t p_index);
// As ArgumentToRefIndexInRange, with an index that p_is_live refuses reported as one outside the
// range is.
[[nodiscard]] int32_t ArgumentToRefIndexLive(const RValue* p_args, int32_t p_index, uint32_t p_expected_tag,
                                             int32_t p_maximum, RefValidityTest p_is_live, bool p_quiet,
                                             bool p_quiet_ref);
// The index of ArgumentToRef; unless p_quiet, one that p_is_valid (when given) refuses is
// reported. The index is returned in every case.
[[nodiscard]] int32_t ArgumentToRefIndexChecked(const RValue* p_args, int32_t p_index,
                                                uint32_t p_expected_tag, RefValidityTest p_is_valid,
                                                bool p_quiet, bool p_quiet_ref);

// False, after a report, unless p_self is an instance.
[[nodiscard]] bool RequireInstanceContext(const VVObjectBase* p_self);

}  // namespace script
