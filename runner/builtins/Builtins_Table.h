#pragma once
// Rows of the general built-ins, one table per module, registered in their fixed order.
// Internal to the built-ins subsystem.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace builtins {

// Fills "{0}", "{1}", ... with the texts; "{{" and "}}" give single braces. A null format gives "".
[[nodiscard]] std::string PlaceholderFormat(const char* p_format, const std::vector<std::string>& p_texts);

struct BuiltinRow {
  const char* name;
  int32_t argument_count;  // -1: variable
  script::BuiltinRoutine function;
  script::NumberRoutine numbers = nullptr;  // the routine's number form, if it has one
};

std::span<const BuiltinRow> MathBuiltins();
std::span<const BuiltinRow> RandomBuiltins();
std::span<const BuiltinRow> StringBuiltins();
std::span<const BuiltinRow> FormatBuiltins();
std::span<const BuiltinRow> ArrayBuiltins();
std::span<const BuiltinRow> ArrayOrderBuiltins();
std::span<const BuiltinRow> TypeBuiltins();
std::span<const BuiltinRow> MethodBuiltins();
std::span<const BuiltinRow> ArrayHigherOrderBuiltins();
std::span<const BuiltinRow> VariableBuiltins();
std::span<const BuiltinRow> CloneBuiltins();
std::span<const BuiltinRow> EventBuiltins();
std::span<const BuiltinRow> DebugBuiltins();
std::span<const BuiltinRow> DateBuiltins();
std::span<const BuiltinRow> GifBuiltins();
std::span<const BuiltinRow> LocaleBuiltins();
std::span<const BuiltinRow> ScriptBuiltins();
std::span<const BuiltinRow> AssetIdBuiltins();
// The ISO 639 code of the user's default language ("en" when the locale names none).
[[nodiscard]] std::string UserLanguage();

// Function numbers: the low 24 bits index the built-ins, then (from 100000) the scripts; a
// number with bit 24 set names no function.
inline constexpr int32_t kFunctionNumberMask = 0xFFFFFF;
inline constexpr int32_t kNotAFunctionBit = 1 << 24;
// The script a method runs (its bytecode or its compiled function); null for a built-in's.
[[nodiscard]] script::CScript* ScriptOfMethod(const script::CScriptRef* p_method);
// The script a function number beyond the built-ins names: from 100000 the script at that index
// less 100000, below it the script with that code index; null when none.
[[nodiscard]] script::CScript* ScriptOfFunctionNumber(int32_t p_number);

// The range rule of the array and string built-ins that take an offset and a length: a negative
// offset counts from the end, offsets past either end clamp, a negative length walks backwards,
// and the count is cut to what is there. Visit first, first + direction, ... (count of them).
struct Range {
  int32_t first = 0;
  int32_t direction = 1;
  int32_t count = 0;
};
[[nodiscard]] Range RangeRule(int32_t p_length, double p_offset, double p_count);

}  // namespace builtins
