#pragma once
// The signature every built-in function has: result, self, other, argument count, arguments.
// Self and other are the collected objects the call runs for (an instance or a struct).
// CallBuiltinRoutine is the call for a caller whose argument count is decided at run time.

#include <cstdint>

namespace script {

struct RValue;
class VVObjectBase;

using BuiltinRoutine = void (*)(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                                RValue* p_args);

// A number built-in's result from the reals of its arguments: what its routine returns, a real,
// when every argument is a real, with neither reports nor any other effect. Compiled game code
// holding real arguments calls it in place of the routine.
using NumberRoutine = double (*)(int p_argc, const double* p_args);

// The out-of-line part of CallBuiltinRoutine: p_argc < p_fixed.
void CallBuiltinWithMissingArguments(BuiltinRoutine p_function, int32_t p_fixed, RValue& r_result,
                                     VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args);

// Calls p_function, which takes p_fixed arguments (-1: any number), with p_argc values. Given
// fewer, it reads undefined for the missing ones (and still sees p_argc); values it leaves in
// the given ones are the caller's.
inline void CallBuiltinRoutine(BuiltinRoutine p_function, int32_t p_fixed, RValue& r_result,
                               VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args) {
  if (p_argc >= p_fixed) [[likely]] {
    p_function(r_result, p_self, p_other, p_argc, p_args);
    return;
  }
  CallBuiltinWithMissingArguments(p_function, p_fixed, r_result, p_self, p_other, p_argc, p_args);
}

}  // namespace script
