// `with` loops (pushenv, popenv) and the break family: breakpoints, the steps of nested array
// reads and stores, the copy-on-write owner, static initialisation, the nullish test and the
// reference push.

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Bytecode_Verify.h"
#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_Prepare.h"
#include "runner/vm/Vm_State.h"
#include "runner/vm/Vm_Variables.h"
#include "runner/world/With_Iterator.h"
#include "runner/world/World.h"

namespace vm {

namespace {

constexpr int32_t kMaxArrayIndex = 32000;
constexpr uint32_t kRefTagObject = 0x1000000u;
constexpr uint32_t kInstanceRefType = 14;
// BeginWith makes kEnvRecordSize bytes of room and writes the whole record there, so a larger
// record would run over the stack values above it.
static_assert(sizeof(VMWithRecord) <= size_t(kEnvRecordSize),
              "a with record fits the room the verifier counts");

// Pushes a with record for the members a target gives and makes the first one self; with none,
// the loop's popenv runs next.
uint8_t* BeginWith(uint8_t* p_sp, VMFrame* p_frame, const RValue& p_target) {
  // The iterator works on local copies of self and other, so a target without members leaves the
  // level as it was; DoPopEnv puts the saved pair back.
  VMWithRecord record{};
  record.saved_self = p_frame->Level().self;
  record.saved_other = p_frame->Level().other;
  record.previous = p_frame->with_top;
  world::WithIterator iterator;
  VVObjectBase* self = p_frame->Level().self;
  VVObjectBase* other = p_frame->Level().other;
  // One or two members run in the order they were gathered; three or more from the last to the
  // first.
  const int32_t passes =
      world::WithIteratorBegin(&iterator, &self, &other, p_target, world::WithPassOrder::FirstTwoAsGathered);
  record.list = iterator.list;
  record.cursor = iterator.cursor;
  iterator.list = iterator.cursor = nullptr;  // the record owns the list now
  // The record goes on the stack even for an empty loop, because DoPopEnv takes kEnvRecordSize
  // bytes off and restores with_top from it in either case. Nested loops chain through previous.
  p_sp -= kEnvRecordSize;
  Poke(p_sp, record);
  p_frame->with_top = p_frame->PositionOf(p_sp);
  if (passes > 0) {
    p_frame->Level().self = self;
    p_frame->Level().other = other;
  } else {
    // The instruction word is not passed in, so it is read again at the pushenv's own offset, from
    // which the distance counts.
    GoToOffset(p_frame, p_frame->current_offset +
                            BranchDistance(ReadWord(p_frame->code_bytes + p_frame->current_offset)));
  }
  return p_sp;
}

// The members of an integer target; -5 and -7 are errors, and targets naming nothing skip the body.
uint8_t* BeginWithNumber(uint8_t* p_sp, VMFrame* p_frame, int32_t p_target) {
  if (p_target == instance::kGlobal) VMError(p_frame, "Cannot use global in with statement");
  if (p_target == instance::kLocal) VMError(p_frame, "Cannot use local in with statement");
  RValue target;
  script::RValueInitReal(&target, double(p_target));
  // The two error targets are tested again here: if VMError returns, they still get a record and a
  // skipped body, which keeps the stack in step with the loop's popenv.
  if (p_target == instance::kGlobal || p_target == instance::kLocal || p_target == instance::kLocalOrSelf ||
      p_target < instance::kStackTarget || p_target == instance::kStackTarget)
    script::RValueInitUndefined(&target);  // skips the body
  return BeginWith(p_sp, p_frame, target);
}

// The holder of the array an element pointer from "pushac" lies in, checked: the pointed element
// must still be one of that array's elements. Null when it is not.
RValue* CheckedElement(const RValue& p_pointer) {
  // current_array_ref must still name the container PushArrayContainer set with this pointer. Only
  // addresses are compared, nothing is read through the pointer: with length 3, offsets of 0, 1
  // and 2 times sizeof(RValue) pass, while 3 times is past the end.
  auto* holder = static_cast<script::GCArrayThing*>(VmSystem::State().current_array_ref);
  const script::ArrayRecord* array = holder ? holder->m_array : nullptr;
  if (!array || !array->m_elements) return nullptr;
  const auto* element = static_cast<const uint8_t*>(p_pointer.ptr);
  const auto* first = reinterpret_cast<const uint8_t*>(array->m_elements);
  if (element < first || element >= first + size_t(array->m_length) * sizeof(RValue)) return nullptr;
  if ((element - first) % ptrdiff_t(sizeof(RValue)) != 0) return nullptr;
  return static_cast<RValue*>(p_pointer.ptr);
}

// The variable a stack slot stands for: the slot's own value, or the element it points at.
RValue* VariableOf(RValue& r_slot) {
  if (script::IsKind(r_slot, script::ValueKind::Ptr)) return CheckedElement(r_slot);
  return &r_slot;
}

void ReportIndex(int32_t p_index, const RValue* p_array) {
  script::ReportRuntimeError("Variable Index [%d] out of range [%d]", p_index,
                             p_array ? script::ArrayLength(*p_array) : 0);
}

// Replaces the int32 index and the array slot below it with the element's value, so the stack ends
// one int32 shorter.
uint8_t* PushArrayElement(uint8_t* p_sp, VMFrame* p_frame) {
  const int32_t index = Peek<int32_t>(p_sp);
  p_sp += 4;
  SaveStack(p_frame, p_sp);
  // The copy takes over the stack cell's reference. It is freed only after the read, since
  // variable may point at it, and the element then overwrites the cell.
  RValue slot = PeekValue(p_sp);
  RValue* variable = VariableOf(slot);
  script::ScopedRValue element;
  // Cleared first, because a flag left by an earlier access would make this one look out of range.
  script::LastArrayIndexError().set = false;
  if (!variable) {
    script::ReportRuntimeError("Array setup incorrect");
  } else if (!script::ArrayIndexAccess(element.Get(), variable, p_frame->Level().self, index, false, false) &&
             script::LastArrayIndexError().set) {
    ReportIndex(index, variable);
  }
  script::RValueFree(&slot);
  Poke(p_sp, element.Release());
  return p_sp;
}

// Takes three things, from the top: the int32 index, the pointer from PushArrayContainer and the
// value to store. All leave the stack before the store, on failure too.
uint8_t* PopArrayElement(uint8_t* p_sp, VMFrame* p_frame) {
  const int32_t index = Peek<int32_t>(p_sp);
  RValue slot = PeekValue(p_sp + 4);
  script::ScopedRValue value;
  *value.Get() = PeekValue(p_sp + 4 + kValueSize);
  p_sp += 4 + 2 * kValueSize;
  SaveStack(p_frame, p_sp);
  VmState& state = VmSystem::State();
  // Only a pointer will do here; PushArrayElement can also read an array lying in the slot itself.
  RValue* variable = script::IsKind(slot, script::ValueKind::Ptr) ? CheckedElement(slot) : nullptr;
  if (!variable) {
    script::RValueFree(&slot);
    script::ReportRuntimeError("Array setup incorrect");
    return p_sp;
  }
  script::LastArrayIndexError().set = false;
  {
    script::GcContextScope context(state.current_array_ref);
    script::ArraySetElement(variable, &value.Value(), p_frame->Level().self, index);
  }
  // The pointer is used up. With no container set, CheckedElement refuses any later pointer until
  // PushArrayContainer or RestoreArrayRef sets one again.
  state.current_array_ref = nullptr;
  if (script::LastArrayIndexError().set) ReportIndex(index, variable);
  return p_sp;
}

// One step down towards a nested element: for a[1][2] = v it swaps the index 1 and the array a for
// a pointer to a[1]. An error return has taken off the index and left the slot, so the depth is
// the same.
uint8_t* PushArrayContainer(uint8_t* p_sp, VMFrame* p_frame) {
  const int32_t index = Peek<int32_t>(p_sp);
  p_sp += 4;
  SaveStack(p_frame, p_sp);
  RValue slot = PeekValue(p_sp);
  RValue* variable = VariableOf(slot);
  if (!variable || !script::IsKind(*variable, script::ValueKind::Array)) {
    script::ReportRuntimeError("variable is not an array");
    return p_sp;
  }
  // An array value without its record has no element to descend into: reported as out of range.
  if (index < 0 || !variable->pArray) {
    ReportIndex(index, variable);
    return p_sp;
  }
  script::ArrayRecord* array = variable->pArray;
  // An owner of 0 means none yet: the array takes the runtime's current owner, which SetOwner
  // sets, before the write access below.
  if (array->m_owner == 0) array->m_owner = script::GetArrayRuntime().current_owner;
  RValue* element = script::ArrayGetElementForWrite(variable, index);
  if (!element) {
    ReportIndex(index, variable);
    return p_sp;
  }
  // Read again through variable, not from array, as the write access may have put another record
  // there.
  VVObjectBase* container = variable->pArray->m_holder;
  if (!script::IsKind(*element, script::ValueKind::Array)) {
    // Whatever the element held is dropped: if a[1] is 5, descending into it loses the 5. The
    // barrier tells the collector that the container now refers to the new array.
    script::RValueFree(element);
    script::RValueInitNewArray(element, 0);
    script::GCWriteBarrier(container, element->pArray->m_holder);
  }
  VmSystem::State().current_array_ref = container;
  // The slot's own value (not a pointer) is released as the pointer takes its place; the array
  // stays alive until the collector runs, which is never during bytecode.
  if (variable == &slot) script::RValueFree(&slot);
  RValue pointer;
  script::RValueInitPtr(&pointer, element);
  Poke(p_sp, pointer);
  return p_sp;
}

}  // namespace

uint8_t* DoPushEnv(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  SaveStack(p_frame, p_sp);
  if (p_word & kPushEnvStructBit) {
    script::ScopedRValue value;
    *value.Get() = PeekValue(p_sp);
    p_sp += kValueSize;
    SaveStack(p_frame, p_sp);
    if (!script::IsKind(value.Value(), script::ValueKind::Object)) {
      VMError(p_frame, "FOo");
      // Undefined gives no members, so the loop is skipped but its record still goes on the stack
      // for popenv.
      script::RValueInitUndefined(value.Get());
    }
    return BeginWith(p_sp, p_frame, value.Value());
  }
  const int32_t target = Peek<int32_t>(p_sp);
  p_sp += 4;
  SaveStack(p_frame, p_sp);
  return BeginWithNumber(p_sp, p_frame, target);
}

uint8_t* DoPushEnvValue(uint32_t, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  p_sp += 4;  // the -9 that names the value below
  script::ScopedRValue value;
  *value.Get() = PeekValue(p_sp);
  p_sp += kValueSize;
  SaveStack(p_frame, p_sp);
  if (script::IsKind(value.Value(), script::ValueKind::Object) || script::IsUndefined(value.Value()))
    return BeginWith(p_sp, p_frame, value.Value());
  if (script::IsNumberKind(value.Value()) || script::IsKind(value.Value(), script::ValueKind::String) ||
      script::IsKind(value.Value(), script::ValueKind::Ref))
    return BeginWithNumber(p_sp, p_frame, script::RValueToInt32(value.Value()));
  script::ReportRuntimeError("invalid with reference");
  RValue none;
  script::RValueInitUndefined(&none);
  return BeginWith(p_sp, p_frame, none);
}

// With members left, moves to the next and jumps back to the body, keeping the record; otherwise,
// or on an early exit, frees the list and takes the record off.
uint8_t* DoPopEnv(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  VMWithRecord record = Peek<VMWithRecord>(p_sp);
  if (TypeByte(p_word) != kPopEnvExitTypes && record.list) {
    // A null below the first member ends the list. With three members the cursor visits the third,
    // second and first, then meets the null.
    --record.cursor;
    if (*record.cursor) {
      p_frame->Level().self = *record.cursor;
      // The cursor moved in a copy, so the record is written back; without this the loop would
      // never get past the next member.
      Poke(p_sp, record);
      GoToOffset(p_frame, p_frame->current_offset + BranchDistance(p_word));
      return p_sp;
    }
  }
  script::MemFree(record.list);
  p_frame->Level().self = record.saved_self;
  p_frame->Level().other = record.saved_other;
  p_frame->with_top = record.previous;
  return p_sp + kEnvRecordSize;
}

uint8_t* DoBreakFamily(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  VmState& state = VmSystem::State();
  switch (BreakOp(Immediate16(p_word))) {
    case BreakOp::Breakpoint:
      return ExecuteBreakpoint(p_sp, p_frame);
    case BreakOp::CheckIndex: {
      const int32_t index = Peek<int32_t>(p_sp);
      SaveStack(p_frame, p_sp);
      if (index < 0)
        VMError(p_frame, "Array index must be positive");
      else if (index >= kMaxArrayIndex)
        VMError(p_frame, "Array index must be < %d", kMaxArrayIndex);
      return p_sp;
    }
    case BreakOp::PushArrayElement:
      return PushArrayElement(p_sp, p_frame);
    case BreakOp::PopArrayElement:
      return PopArrayElement(p_sp, p_frame);
    case BreakOp::PushArrayContainer:
      return PushArrayContainer(p_sp, p_frame);
    case BreakOp::SetOwner:
      script::GetArrayRuntime().current_owner = int64_t(Peek<int32_t>(p_sp));
      return p_sp + 4;
    // Looks for the marker SetStatic writes; its value is not read. Pushes 0 while the marker is
    // absent, then 1.
    case BreakOp::IsStaticOk: {
      VVObjectBase* statics = CodeStatics(p_frame);
      const bool done = statics && statics->FindVariable(script::kStaticsMarkerSlot);
      return PushValue(p_sp, int32_t(done ? 1 : 0));
    }
    case BreakOp::SetStatic:
      if (VVObjectBase* statics = CodeStatics(p_frame)) statics->SetSlotReal(script::kStaticsMarkerSlot, 1.0);
      return p_sp;
    // Code run before the store may descend into other arrays and change current_array_ref; saving
    // keeps the container of a pointer already on the stack. There is one saved place, so a second
    // save replaces the first.
    case BreakOp::SaveArrayRef:
      state.saved_array_ref = state.current_array_ref;
      return p_sp;
    case BreakOp::RestoreArrayRef:
      state.current_array_ref = state.saved_array_ref;
      state.saved_array_ref = nullptr;
      return p_sp;
    case BreakOp::IsNullish: {
      const RValue value = PeekValue(p_sp);
      const bool nullish = script::IsUndefined(value) || script::IsKind(value, script::ValueKind::Null) ||
                           (script::IsKind(value, script::ValueKind::Ptr) && !value.ptr);
      return PushValue(p_sp, int32_t(nullish ? 1 : 0));
    }
    // The top byte is the type and the low 24 bits the index: 0x03000005 gives tag 0x1000003 and
    // index 5, and 0x0E000007 gives kRefTagInstance and 7.
    case BreakOp::PushRef: {
      const uint32_t operand = Peek<uint32_t>(p_operand);
      const uint32_t type = operand >> 24;
      RValue reference;
      script::RValueInitRef(&reference,
                            type == kInstanceRefType ? script::kRefTagInstance : kRefTagObject + type,
                            int32_t(operand & 0xFFFFFF));
      return PushValue(p_sp, reference);
    }
  }
  SaveStack(p_frame, p_sp);
  VMError(p_frame, "Unhandled break instruction %08x", uint32_t(uint16_t(p_word & 0xFFFF)));
  return p_sp;
}

}  // namespace vm
