// The built-in variables the script runtime owns: the arguments of the script the interpreter
// runs (`argument`, `argument0` to `argument15`, `argument_count`) and the last error
// (`error_occurred`, `error_last`). Without an interpreter frame there are no arguments.
#include <cmath>

#include "runner/script/Array_Record.h"
#include "runner/script/Error_Report.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value.h"
#include "runner/script/Value_Convert.h"

namespace script {

namespace {

// Bounds the index SetArgument accepts and fixes how many argumentN rows the table below must
// hold.
constexpr int32_t kNumberedArguments = 16;

// A view of the running script's arguments, not a copy: the setters write through `values`. It
// owns nothing and is fetched anew for each access.
struct Arguments {
  RValue* values = nullptr;
  int32_t count = 0;
};

// A null array forces the count to 0, so callers need only compare an index with `count` before
// they touch `values`.
Arguments RunningArguments() {
  Arguments arguments;
  arguments.values = Interpreter().ScriptArguments(&arguments.count);
  if (!arguments.values) arguments.count = 0;
  return arguments;
}

// Unlike the argumentN getters, a missing argument is an error here: with 2 arguments, index 2 is
// reported and r_out stays untouched. The limit is the number of arguments passed, not 16.
bool GetArgument(VVObjectBase*, int32_t p_index, RValue* r_out) {
  const Arguments arguments = RunningArguments();
  if (p_index < 0 || p_index >= arguments.count) {
    ReportRuntimeError("illegal access of argument, argument is not provided to script");
    return false;
  }
  RValueInitUndefined(r_out);
  RValueAssign(r_out, &arguments.values[p_index]);
  return true;
}

// `argument` with an index from 0 to 15 names that argument; any other index argument 0.
bool SetArgument(VVObjectBase*, int32_t p_index, const RValue* p_value) {
  // Index 3 gives slot 3, while -1 or 16 gives slot 0. The slot is then checked against the real
  // count, so a write to an argument that was not passed is dropped and still counts as success.
  const int32_t slot = p_index >= 0 && p_index < kNumberedArguments ? p_index : 0;
  const Arguments arguments = RunningArguments();
  if (slot < arguments.count) RValueAssign(&arguments.values[slot], p_value);
  return true;
}

// argumentN: undefined unless the script was given argument N; an element index reads into it.
template <int32_t kN>
bool GetNumberedArgument(VVObjectBase*, int32_t p_index, RValue* r_out) {
  // Set first, so that the early return and a null element pointer both leave r_out undefined.
  RValueInitUndefined(r_out);
  const Arguments arguments = RunningArguments();
  if (kN >= arguments.count) return true;
  RValue* value = &arguments.values[kN];
  // An element index on a value that is not an array is ignored, and the whole value is returned.
  if (p_index != kNoElementIndex && IsKind(*value, ValueKind::Array))
    value = RValueArrayElement(value, p_index);
  if (value) RValueAssign(r_out, value);
  return true;
}

// The number is a template parameter because a row holds plain function pointers, whose only index
// is the element's. Writing to an argument that was not passed does nothing and returns true.
template <int32_t kN>
bool SetNumberedArgument(VVObjectBase* p_self, int32_t p_index, const RValue* p_value) {
  const Arguments arguments = RunningArguments();
  if (kN >= arguments.count) return true;
  // Without an element index the whole argument is replaced; with one, only that element is
  // written, with p_self passed along.
  if (p_index == kNoElementIndex)
    RValueAssign(&arguments.values[kN], p_value);
  else
    ArraySetElement(&arguments.values[kN], p_value, p_self, p_index);
  return true;
}

bool GetArgumentCount(VVObjectBase*, int32_t, RValue* r_out) {
  RValueSetReal(r_out, RunningArguments().count);
  return true;
}

bool GetErrorOccurred(VVObjectBase*, int32_t, RValue* r_out) {
  RValueFree(r_out);
  RValueInitBool(r_out, GetErrorState().shown);
  return true;
}
bool SetErrorOccurred(VVObjectBase*, int32_t, const RValue* p_value) {
  // Any number from 0.5 up counts as true: 0.4 clears the flag, 0.5 and 1 set it, and a negative
  // number clears it.
  GetErrorState().shown = RValueToReal(*p_value) >= 0.5;
  return true;
}
bool GetErrorLast(VVObjectBase*, int32_t, RValue* r_out) {
  RValueSetStringCopy(r_out, LastErrorText());
  return true;
}
// Only a string is kept; a value of any other kind leaves the text as it is.
bool SetErrorLast(VVObjectBase*, int32_t, const RValue* p_value) {
  // A string value may carry a null record, which is stored as empty text.
  if (IsKind(*p_value, ValueKind::String)) SetLastErrorText(p_value->pString ? p_value->pString->Text() : "");
  return true;
}

// Each row pairs a name with its getter and setter; `argument_count` has a null setter.
constexpr BuiltinVariableRow kRows[] = {
    {"argument", GetArgument, SetArgument},
    {"argument0", GetNumberedArgument<0>, SetNumberedArgument<0>},
    {"argument1", GetNumberedArgument<1>, SetNumberedArgument<1>},
    {"argument2", GetNumberedArgument<2>, SetNumberedArgument<2>},
    {"argument3", GetNumberedArgument<3>, SetNumberedArgument<3>},
    {"argument4", GetNumberedArgument<4>, SetNumberedArgument<4>},
    {"argument5", GetNumberedArgument<5>, SetNumberedArgument<5>},
    {"argument6", GetNumberedArgument<6>, SetNumberedArgument<6>},
    {"argument7", GetNumberedArgument<7>, SetNumberedArgument<7>},
    {"argument8", GetNumberedArgument<8>, SetNumberedArgument<8>},
    {"argument9", GetNumberedArgument<9>, SetNumberedArgument<9>},
    {"argument10", GetNumberedArgument<10>, SetNumberedArgument<10>},
    {"argument11", GetNumberedArgument<11>, SetNumberedArgument<11>},
    {"argument12", GetNumberedArgument<12>, SetNumberedArgument<12>},
    {"argument13", GetNumberedArgument<13>, SetNumberedArgument<13>},
    {"argument14", GetNumberedArgument<14>, SetNumberedArgument<14>},
    {"argument15", GetNumberedArgument<15>, SetNumberedArgument<15>},
    {"argument_count", GetArgumentCount, nullptr},
    {"error_occurred", GetErrorOccurred, SetErrorOccurred},
    {"error_last", GetErrorLast, SetErrorLast},
};
// 16 + 4 = 20 rows: adding or dropping one without updating this sum stops the build.
static_assert(std::size(kRows) == kNumberedArguments + 4, "argument, 16 numbered, the count, two error rows");

}  // namespace

// The span views a constant table with static lifetime, so it may be kept without a copy.
std::span<const BuiltinVariableRow> ScriptVariableRows() {
  return kRows;
}

}  // namespace script
