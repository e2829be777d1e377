#pragma once
// The general built-ins of the script language (numbers, random numbers, strings, arrays, type
// predicates, variables and structs, deep clone), and the
// typed fast paths compiled game code calls directly with plain values. Each fast path computes
// exactly what its built-in computes; both share one implementation.
//
// Threads: main thread only.

#include <cstdint>
#include <span>

#include "runner/builtins/Builtins_Owner.h"
#include "runner/script/Script.h"

namespace script {
struct RValue;
class VVObjectBase;
}  // namespace script

namespace builtins {

// Registers the math group's built-ins (numbers, then random numbers) in their fixed order.
void RegisterMathFunctions();
// Registers the digest and base64 built-ins of the platform group.
void RegisterHashBuiltins();
// Drops the cache of unbound methods made from function numbers; called as a run ends, before
// the object container that keeps them alive is released.
void ForgetMethodCache();
// Queues an asynchronous event of p_subtype whose `async_load` is map p_map (handed over: it is
// destroyed after the event runs on a later step).
void EventPerformAsync(script::VVObjectBase* p_self, script::VVObjectBase* p_other, int32_t p_subtype,
                       int32_t p_map);
// The date variables (`current_year` to `current_second`), in the date zone in force.
std::span<const script::BuiltinVariableRow> DateVariableRows();
// Registers the misc group: the script runtime's internal built-ins, then variables, structs,
// deep clone, events, alarms and the game speed, debug messages and the collector's controls,
// and dates.
void RegisterMiscFunctions();
// The resource group's script built-ins (script_exists ... script_execute_ext).
void RegisterScriptBuiltins();
// The resource group's asset_get_ids.
void RegisterAssetIdBuiltins();

// --- Number fast paths ---------------------------------------------------------------------
[[nodiscard]] double RealAbs(double p_x);
// 1, 0 or -1; NaN gives -1.
[[nodiscard]] double RealSign(double p_x);
[[nodiscard]] double RealClamp(double p_value, double p_lo, double p_hi);
[[nodiscard]] double DegToRad(double p_degrees);
// The direction from the first point to the second in degrees, [0, 360), y growing downwards.
[[nodiscard]] float PointDirection(float p_x1, float p_y1, float p_x2, float p_y2);
// A copy of the argument of largest (smallest) value, the first of equals; the real 0 for none.
script::RValue* MaxValue(script::RValue* r_result, int32_t p_count, script::RValue** p_values);
script::RValue* MinValue(script::RValue* r_result, int32_t p_count, script::RValue** p_values);
// An array element for compiled code; undefined for a value that is not an array.
script::RValue* ArrayGet(script::RValue* r_result, script::RValue* p_value, int32_t p_index, bool p_write);

// --- Random fast paths ---------------------------------------------------------------------
[[nodiscard]] double RealRandom(double p_x);
[[nodiscard]] double RandomRange(double p_a, double p_b);
[[nodiscard]] double IRandom(int64_t p_n);
[[nodiscard]] double IRandomRange(int64_t p_a, int64_t p_b);
script::RValue* ChooseValue(script::RValue* r_result, int32_t p_count, script::RValue** p_values);
// A 64-bit integer with |result| < |n| and the sign of n, from two draws; n must not be 0.
[[nodiscard]] int64_t RandomInt64(int64_t p_n);

// --- Variable fast paths --------------------------------------------------------------------
// struct_set(target, name, value) and struct_remove(target, name) for compiled code.
void VariableStructSet(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                       const script::RValue& p_target, const script::RValue& p_name,
                       const script::RValue& p_value);
void VariableStructRemove(script::VVObjectBase* p_self, script::VVObjectBase* p_other,
                          const script::RValue& p_target, const script::RValue& p_name);

// While set (by the rollback code), scripts may not reseed the generator.
void SetSeedReadOnly(bool p_read_only);
[[nodiscard]] bool SeedReadOnly();

}  // namespace builtins
