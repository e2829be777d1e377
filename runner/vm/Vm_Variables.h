#pragma once
// The variable access the stack handlers share (private to runner/vm).
//
// Threads: main thread only.

#include "runner/vm/Vm_Frame.h"

namespace vm {

inline constexpr int32_t kNumberedArguments = 16;

// The name a slot id has in error texts.
[[nodiscard]] inline const char* VariableDisplayName(int32_t p_slot) {
  const char* name = script::VariableNameFromSlot(p_slot);
  return name ? name : "<unknown variable>";
}

// The built-in variable slots of `argument` and `argument0` (-1 where none is registered).
struct ArgumentSlots {
  int32_t argument = -1;
  int32_t first_numbered = -1;
};
// The slots as the current run found them (RefreshArgumentSlots, as every run starts: the
// built-in variable table may change between runs, never during one).
ArgumentSlots KnownArgumentSlots();
void RefreshArgumentSlots();
// The argument an access of p_slot (`argument` with the index p_index, or argumentN) names, or -1.
[[nodiscard]] int32_t ArgumentNumber(int32_t p_slot, int32_t p_index);
// The argument a numbered argument variable (argumentN) names, or -1.
[[nodiscard]] int32_t NumberedArgument(int32_t p_slot);

// The object member p_id of p_object holds (a fixed slot, else a member of its map), or null.
[[nodiscard]] VVObjectBase* ObjectMember(VVObjectBase* p_object, int32_t p_id);
// How many outer scopes out the argument an argument-scope slot names lives (bits 8..15; 0 for
// the running level's own arguments); its number is the low byte.
[[nodiscard]] inline int32_t ArgumentScopeDepth(int32_t p_slot) {
  return (p_slot >> 8) & 0xFF;
}
// The captured argument list of an argument-scope slot whose depth is above 0: the object held by
// member 1 of the object that member 0 of the locals object found that many outer-scope links
// from the running one holds (an "Arguments" object's elements). Null, with the error reported,
// when there is no such scope or list.
[[nodiscard]] VVObjectBase* ArgumentScopeList(VMFrame* p_frame, int32_t p_slot);
// The cell of argument p_number of a captured argument list, or null beyond it.
[[nodiscard]] inline RValue* CapturedArgument(VVObjectBase* p_list, int32_t p_number) {
  return p_number >= 0 && uint32_t(p_number) < p_list->SlotCount() ? &p_list->m_slots[p_number] : nullptr;
}

// A variable access decoded from its instruction word, its reference word and the numbers it
// takes from the stack.
struct VariableAccess {
  int32_t slot = 0;
  int32_t instance = -1;
  int32_t index = INT32_MIN;  // the whole value
  bool grow = false;          // bit 28: the array-creating load
};
// Pops the instance type (when the reference word leaves it to the stack) and the index. An
// instance type from the stack never names values of the stack itself (-9, -10): it stands for
// no instance then. p_load: the load form, where bit 28 with no index also takes one.
[[nodiscard]] uint8_t* PopAccess(uint32_t p_word, uint32_t p_reference, uint8_t* p_sp, bool p_load,
                                 VariableAccess* out_access);

// A `push` of a variable: pops what the reference word takes from the stack and pushes the value.
// The instance type of an access that names it lies in the instruction word's low 16 bits.
[[nodiscard]] uint8_t* LoadVariable(uint32_t p_word, uint32_t p_reference, uint8_t* p_sp, VMFrame* p_frame);
// A `pop` into a variable of the reference word, with the value of type p_value_type; p_value_on_top
// for the form whose value lies above the reference data.
[[nodiscard]] uint8_t* StoreVariable(uint32_t p_word, uint32_t p_reference, uint8_t* p_sp, VMFrame* p_frame,
                                     uint8_t p_value_type, bool p_value_on_top);
// Whether a stored value can be overwritten by a number with a plain write: no reference to
// drop, no collector to tell, no property to call.
[[nodiscard]] inline bool PlainCell(const RValue& p_cell) {
  return !script::KindIn(p_cell.kind, script::kCountedKinds | script::kCollectorNotifyKinds);
}
// Whether a value is a real or an int32 number.
[[nodiscard]] inline bool IsRealOrInt32(const RValue& p_value) {
  return p_value.kind == uint32_t(script::ValueKind::Real) ||
         p_value.kind == uint32_t(script::ValueKind::Int32);
}

// A local's value (r_result unset first); false when there is no locals object or no such local.
// With p_grow the local is made an array first.
bool LoadLocal(VMFrame* p_frame, int32_t p_slot, int32_t p_index, bool p_grow, RValue* r_result);
// Stores a copy of p_value into the local (element p_index); nothing without a locals object.
void StoreLocal(VMFrame* p_frame, int32_t p_slot, int32_t p_index, const RValue& p_value);
// Stores p_value into element p_index of the local as the store instruction does: an index out
// of range is reported as its handler reports it.
void StoreLocalElement(VMFrame* p_frame, int32_t p_slot, int32_t p_index, const RValue& p_value);
// A global variable, kept in the global struct's map: through Get/SetGlobalVariable when the
// struct has kObjectGlobalTables (the game declares variables; an unset global named as a
// built-in function reads as its method), else as an object variable of the struct. LoadGlobal:
// false when not found.
bool LoadGlobal(int32_t p_slot, int32_t p_index, bool p_grow, RValue* r_result);
void StoreGlobal(int32_t p_slot, int32_t p_index, const RValue& p_value);
// The running code block's static struct, made on first use (it takes the code's name and goes
// to the code's script too).
VVObjectBase* CodeStatics(VMFrame* p_frame);
// Takes the value of type p_type at p_sp off the stack as a full value; returns the stack
// pointer past it. Types without a value (the store forms) leave undefined. p_numbers_as_real
// (the store with its value on top): an int64 or a bool becomes a real as well.
uint8_t* TakeTypedValue(uint8_t* p_sp, uint8_t p_type, RValue* out_value, bool p_numbers_as_real);

}  // namespace vm
