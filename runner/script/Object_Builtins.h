#pragma once
// The internal built-ins of compiled code: built-in functions whose names are wrapped in "@@"
// or start with "$", through which compiled code and the bytecode interpreter reach the object
// runtime (`new`, array and object literals, property pairs, instanceof, typeof), the self,
// other and global structs, instance lookup by target, statics, printing and exceptions.
//
// `RegisterScriptObjectBuiltins` adds them all to the built-in table, in one fixed order; the
// misc built-in group calls it while the built-ins are registered. They are ordinary entries,
// called by index with (result, self, other, argument count, arguments); the registered count
// is a record only, and each routine reads only the arguments it was given (a missing one reads
// as unset).
//
// Threads: main thread only.

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

// Adds the whole table to the built-in function table.
void RegisterScriptObjectBuiltins();

// The first instance a target names, as the instance iterator yields it: -1 self, -2 other,
// -5 the global struct, -3 the room's first active instance, an instance id (whatever its
// state), an object index (its list first, then the instances changed to it or reactivated
// during this step); null for none.
VVObjectBase* FindFirstInstance(VVObjectBase* p_self, VVObjectBase* p_other, int32_t p_target);

// --- Object creation (Object_Construct.cpp) --------------------------------------------------------

// "@@NewTSLObject@@" (constructor, arguments...): `new` of compiled code.
void BuiltinNewTSLObject(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                         RValue* p_args);
// "@@NewTSLArray@@" (values...): an array literal.
void BuiltinNewTSLArray(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                        RValue* p_args);
// "@@new@@" (constructor, arguments...): `new` through a construct hook.
void BuiltinNew(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args);
// "@@NewObject@@" (name, value, ...): an object literal.
void BuiltinNewObject(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                      RValue* p_args);
// "@@NewProperty@@" (setter, getter): a property pair.
void BuiltinNewProperty(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                        RValue* p_args);
// "@@instanceof@@" (function, value).
void BuiltinInstanceOf(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc,
                       RValue* p_args);
// "@@typeof@@" (value).
void BuiltinTypeOf(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args);

// The argument p_index, or an unset value when the call passed fewer.
[[nodiscard]] const RValue& ArgumentOrUnset(int p_argc, const RValue* p_args, int p_index);

}  // namespace script
