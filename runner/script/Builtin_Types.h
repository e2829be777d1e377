#pragma once
// The signature every built-in function has: result, self, other, argument count, arguments.
// Self and other are the collected objects the call runs for (an instance or a struct).

#include <cstdint>

namespace script {

struct RValue;
class VVObjectBase;

using BuiltinRoutine = void (*)(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other,
                                int p_argc, RValue* p_args);

}  // namespace script
