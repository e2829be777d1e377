#pragma once
// Value operators: the arithmetic of the script language on dynamically typed values.
//
// Compiled code calls one in-place operation per compound operator (+=, -=, *=, /=, %=, ++, --);
// a two-operand operator copies its left operand into the result and applies the in-place
// operation to the copy. The result kind follows the operand kinds: numbers stay numbers; int32
// and int64 stay integers among themselves (int32 widening to int64 when the other is one); a
// bool becomes a number; a string is read as a number except when two strings are added and
// when a number multiplies a string (repetition).
//
// Integer arithmetic wraps at 32 or 64 bits and is defined for every input: INT_MIN / -1 gives
// INT_MIN and INT_MIN % -1 gives 0. An integer division or remainder by zero reports and leaves
// the left value unchanged; a floating-point division by zero gives an infinity or NaN, and a
// floating-point remainder by zero (or NaN) reports and leaves the left value unchanged.
//
// Errors go through ReportRuntimeError, which may throw; when it returns, the refused operation
// has left the left value as it was. In-place operations keep the left value's flags word.
//
// Results (r_result) are initialised values owned by the caller; their old contents are released
// when the new value is stored. A result may be one of the operands.
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

// --- In place: the left value changes and is returned -----------------------------------------
RValue* RValueAddAssign(RValue* p_left, const RValue& p_right);
RValue* RValueSubAssign(RValue* p_left, const RValue& p_right);
RValue* RValueMulAssign(RValue* p_left, const RValue& p_right);
RValue* RValueDivAssign(RValue* p_left, const RValue& p_right);
RValue* RValueModAssign(RValue* p_left, const RValue& p_right);
RValue* RValuePreIncrement(RValue* p_value);
RValue* RValuePreDecrement(RValue* p_value);
// Adding a constant in place; decided by the whole kind word.
RValue* RValueAddAssignReal(RValue* p_left, double p_right);
RValue* RValueAddAssignInt(RValue* p_left, int32_t p_right);

// r_result = the old value, then the value is incremented or decremented.
RValue* RValuePostIncrement(RValue* r_result, RValue* p_value);
RValue* RValuePostDecrement(RValue* r_result, RValue* p_value);

// --- New values: value op value ------------------------------------------------------------------
RValue* RValuePlus(RValue* r_result, const RValue& p_left, const RValue& p_right);
RValue* RValueMinus(RValue* r_result, const RValue& p_left, const RValue& p_right);
RValue* RValueTimes(RValue* r_result, const RValue& p_left, const RValue& p_right);
RValue* RValueDivide(RValue* r_result, const RValue& p_left, const RValue& p_right);
RValue* RValueModulo(RValue* r_result, const RValue& p_left, const RValue& p_right);

// --- value op integer constant (the constant as an int32 value) ----------------------------------
RValue* RValuePlusInt(RValue* r_result, const RValue& p_left, int32_t p_right);
RValue* RValueMinusInt(RValue* r_result, const RValue& p_left, int32_t p_right);
RValue* RValueTimesInt(RValue* r_result, const RValue& p_left, int32_t p_right);
RValue* RValueModuloInt(RValue* r_result, const RValue& p_left, int32_t p_right);

// --- value op real constant (the constant as a number) -------------------------------------------
RValue* RValuePlusReal(RValue* r_result, const RValue& p_left, double p_right);
RValue* RValueTimesReal(RValue* r_result, const RValue& p_left, double p_right);
RValue* RValueDivideReal(RValue* r_result, const RValue& p_left, double p_right);

// --- integer constant op value (the constant as a number, not an int32) -------------------------
RValue* RValueIntPlus(RValue* r_result, int32_t p_left, const RValue& p_right);
RValue* RValueIntMinus(RValue* r_result, int32_t p_left, const RValue& p_right);
RValue* RValueIntTimes(RValue* r_result, int32_t p_left, const RValue& p_right);

// --- real or float constant op value (the constant as a number) ----------------------------------
RValue* RValueRealPlus(RValue* r_result, double p_left, const RValue& p_right);
RValue* RValueRealMinus(RValue* r_result, double p_left, const RValue& p_right);
RValue* RValueRealTimes(RValue* r_result, double p_left, const RValue& p_right);
RValue* RValueRealDivide(RValue* r_result, double p_left, const RValue& p_right);
RValue* RValueFloatPlus(RValue* r_result, float p_left, const RValue& p_right);

// Reports "invalid type for <operator> lhs=<text> (type=<kind>), rhs=<text> (type=<kind>)".
void RValueReportInvalidOperands(const char* p_operator, const RValue& p_left, const RValue& p_right);

}  // namespace script
