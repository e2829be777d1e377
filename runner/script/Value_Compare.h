#pragma once
// Value comparison: the one three-way comparison of two values behind the six comparison
// operators of the script language and the built-ins that order or match values.
//
// Numbers are equal when they differ by no more than the runtime-wide epsilon; a number against
// an int32 compares in single precision; integers compare exactly; strings compare byte by byte
// as unsigned bytes; undefined against a number-like value or a struct gives kCompareUndefined,
// which makes every ordering operator false. The ordered flag (set for <, <=, >, >=) makes array
// pairs and unreadable number texts report errors.
//
// The pair of kinds selects a rule through one table; a pair without a rule of its own answers
// kCompareLess when the left value is a number and kCompareGreater otherwise.
//
// Threads: main thread (comparing may report errors, which run script code).

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

inline constexpr int32_t kCompareLess = -1;
inline constexpr int32_t kCompareEqual = 0;
inline constexpr int32_t kCompareGreater = 1;  // also "unequal"
inline constexpr int32_t kCompareUndefined = -2;

inline constexpr double kDefaultCompareEpsilon = 0.00001;

// The runtime-wide epsilon (math_set_epsilon writes it).
[[nodiscard]] double CompareEpsilon();
void SetCompareEpsilon(double p_epsilon);

// -1, 0, 1 or kCompareUndefined.
[[nodiscard]] int32_t RValueCompare(const RValue& p_left, const RValue& p_right, double p_epsilon,
                                    bool p_ordered);

// --- Operators, with the runtime-wide epsilon ------------------------------------------------
[[nodiscard]] bool RValueEquals(const RValue& p_left, const RValue& p_right);
[[nodiscard]] bool RValueNotEquals(const RValue& p_left, const RValue& p_right);
[[nodiscard]] bool RValueLessThan(const RValue& p_left, const RValue& p_right);
[[nodiscard]] bool RValueLessOrEqual(const RValue& p_left, const RValue& p_right);
[[nodiscard]] bool RValueGreaterThan(const RValue& p_left, const RValue& p_right);
[[nodiscard]] bool RValueGreaterOrEqual(const RValue& p_left, const RValue& p_right);

// --- A constant on the right: an integer constant as a number, a real constant, an int64 ----
[[nodiscard]] bool RValueEqualsInt(const RValue& p_left, int32_t p_right);
[[nodiscard]] bool RValueNotEqualsInt(const RValue& p_left, int32_t p_right);
[[nodiscard]] bool RValueLessThanInt(const RValue& p_left, int32_t p_right);
[[nodiscard]] bool RValueLessOrEqualInt(const RValue& p_left, int32_t p_right);
[[nodiscard]] bool RValueGreaterThanInt(const RValue& p_left, int32_t p_right);
[[nodiscard]] bool RValueGreaterOrEqualInt(const RValue& p_left, int32_t p_right);

[[nodiscard]] bool RValueEqualsReal(const RValue& p_left, double p_right);
[[nodiscard]] bool RValueNotEqualsReal(const RValue& p_left, double p_right);
[[nodiscard]] bool RValueLessThanReal(const RValue& p_left, double p_right);
[[nodiscard]] bool RValueLessOrEqualReal(const RValue& p_left, double p_right);
[[nodiscard]] bool RValueGreaterThanReal(const RValue& p_left, double p_right);
[[nodiscard]] bool RValueGreaterOrEqualReal(const RValue& p_left, double p_right);

[[nodiscard]] bool RValueEqualsInt64(const RValue& p_left, int64_t p_right);
[[nodiscard]] bool RValueNotEqualsInt64(const RValue& p_left, int64_t p_right);
[[nodiscard]] bool RValueLessThanInt64(const RValue& p_left, int64_t p_right);
[[nodiscard]] bool RValueLessOrEqualInt64(const RValue& p_left, int64_t p_right);
[[nodiscard]] bool RValueGreaterThanInt64(const RValue& p_left, int64_t p_right);
[[nodiscard]] bool RValueGreaterOrEqualInt64(const RValue& p_left, int64_t p_right);
// The forms with the int64 constant 0 folded in.
[[nodiscard]] bool RValueLessOrEqualInt64Zero(const RValue& p_left);
[[nodiscard]] bool RValueGreaterThanInt64Zero(const RValue& p_left);

// --- An integer constant on the left, as a number ---------------------------------------------
[[nodiscard]] bool RValueIntLessThan(int32_t p_left, const RValue& p_right);

}  // namespace script
