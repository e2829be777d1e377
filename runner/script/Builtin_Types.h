#pragma once
// The signature every built-in function has: result, self, other, argument count, arguments.
// Self and other are the collected objects the call runs for (an instance or a struct).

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

}  // namespace script
