#pragma once
// Variable access by slot id on a holder: a collected object (struct, global struct, instance)
// or a target number (an instance id, an object index, or a special target).
//
// Built-in instance variables (slot ids below the instance-variable count) are read and written
// through the built-in table's getter and setter, on instances only; on a struct every slot id
// is an ordinary variable. A variable missing on a holder is looked up along its prototypes.
// Every store brackets the holder with the collector's context stack.
//
// Target numbers: -1 self and -2 other (resolved by callers), -3 all instances of the current
// room, -4 no instance, -5 the global struct, 0 to 99999 an object index, 100000 and up an
// instance id. Main thread only.

#include <cstdint>

#include "runner/script/Value.h"

namespace script {

inline constexpr int32_t kTargetSelf = -1;
inline constexpr int32_t kTargetOther = -2;
inline constexpr int32_t kTargetAll = -3;
inline constexpr int32_t kTargetNone = -4;
inline constexpr int32_t kTargetGlobal = -5;
inline constexpr int32_t kFirstInstanceId = 100000;

bool GetObjectVariable(VVObjectBase* p_object, int32_t p_slot, int32_t p_index, RValue* out_value,
                       bool p_for_write, bool p_grow);
bool SetObjectVariable(VVObjectBase* p_object, int32_t p_slot, int32_t p_index, const RValue* p_value);
// Reads through a target number; on failure sets the instance-not-found flag, false, no message.
bool GetInstanceVariableById(int32_t p_target, int32_t p_slot, int32_t p_index, RValue* out_value,
                             bool p_for_write, bool p_grow);
bool SetInstanceVariableById(int32_t p_target, int32_t p_slot, int32_t p_index, const RValue* p_value);
bool SetTargetVariableChecked(const RValue& p_target, int32_t p_slot, int32_t p_index, const RValue* p_value);
void GetTargetVariableWithContext(const RValue& p_target, int32_t p_slot, int32_t p_index, RValue* out_value,
                                  VVObjectBase* p_self, VVObjectBase* p_other);
bool GetTargetVariable(const RValue& p_target, int32_t p_slot, int32_t p_index, RValue* out_value,
                       bool p_for_write, bool p_grow);
void SetTargetVariable(const RValue& p_target, int32_t p_slot, int32_t p_index, const RValue* p_value);
// The instance a target number stands for when one is needed; reports and gives null when none.
VVObjectBase* FindInstanceForTarget(int32_t p_target);
// The instance a value names (see RValueGetInstance), or null.
VVObjectBase* RValueGetInstance(const RValue& p_value);
// How error texts of the interpreter name a target.
const char* GetTypeNameForInstanceOf(VVObjectBase* p_self, VVObjectBase* p_other, int32_t p_target);

// The instance-not-found flag of the last GetInstanceVariableById.
bool& InstanceNotFound();
// Reports a failed read by target number with the texts of GetTargetVariable.
void ReportTargetReadFailure(int32_t p_target, int32_t p_slot, int32_t p_index);

}  // namespace script
