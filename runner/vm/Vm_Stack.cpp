// The stack instructions: pushes of immediates, constants, locals, globals and built-in
// variables, stores, the stack rotation, `dup` and `popz`.

#include <algorithm>

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Vm_Debug.h"
#include "runner/vm/Vm_State.h"
#include "runner/vm/Vm_Variables.h"

namespace vm {

namespace {

using script::ScopedRValue;

// A new string record holding a copy of p_text (none: a null pointer on the stack).
script::StringRecord* NewStringRecord(const char* p_text) {
  if (!p_text) return nullptr;
  RValue value;
  script::RValueInitStringCopy(&value, p_text);
  return value.pString;
}

// The value of a variable of p_object found through its outer scopes (a locals object's
// prototypes), or null.
const RValue* FindThroughScopes(VVObjectBase* p_object, int32_t p_slot) {
  int32_t depth = 0;
  for (VVObjectBase* at = p_object; at && depth < script::kMaxPrototypeChain; at = at->m_prototype, ++depth)
    if (const RValue* found = at->FindVariable(p_slot)) return found;
  return nullptr;
}

uint8_t* Rotate(uint32_t p_word, uint8_t* p_sp) {
  const int32_t width = StackWidth(SecondType(p_word));
  const int32_t a = int32_t(int8_t(p_word & 0xFF)) * 4;
  const int32_t b = int32_t(int8_t((p_word >> 8) & 0xFF)) * 4;
  if (width > 0 && a > 0) {
    uint8_t kept[kValueSize];
    std::memcpy(kept, p_sp, size_t(width));
    std::memmove(p_sp, p_sp + width, size_t(a));
    std::memcpy(p_sp + a, kept, size_t(width));
  }
  return p_sp + b;
}

}  // namespace

void RefreshArgumentSlots() {
  VmState& state = VmSystem::State();
  state.argument_slot = script::FindBuiltinVariable("argument");
  state.first_numbered_argument_slot = script::FindBuiltinVariable("argument0");
}

ArgumentSlots KnownArgumentSlots() {
  const VmState& state = VmSystem::State();
  return ArgumentSlots{state.argument_slot, state.first_numbered_argument_slot};
}

uint8_t* DoPush(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  switch (FirstType(p_word)) {
    case DataType::Double:
    case DataType::Int64:
      p_sp -= 8;
      std::memcpy(p_sp, p_operand, 8);
      return p_sp;
    case DataType::Float:
    case DataType::Int32:
    case DataType::Bool:
      p_sp -= 4;
      std::memcpy(p_sp, p_operand, 4);
      return p_sp;
    case DataType::String:
      return PushValue(p_sp, NewStringRecord(script::StringConstantAt(Peek<int32_t>(p_operand))));
    case DataType::WatchString:
      return PushValue(p_sp, NewStringRecord(WatchString(Peek<int32_t>(p_operand))));
    case DataType::Variable: {
      script::GcContextScope context(nullptr);
      return LoadVariable(p_word, Peek<uint32_t>(p_operand), p_sp, p_frame);
    }
    default:
      return PushValue(p_sp, int32_t(Immediate16(p_word)));
  }
}

namespace {

constexpr int32_t kNumberByName = -2;

// The argument number an argument push names without a look-up: in the argument scope, or an
// `argumentN` slot; kNumberByName where only ArgumentNumber tells; -1 for none.
[[gnu::always_inline]] inline int32_t DirectArgumentNumber(uint32_t p_word, int32_t p_slot,
                                                           const VMFrame* p_frame) {
  if (Immediate16(p_word) == instance::kArgumentScope)
    return ArgumentScopeDepth(p_slot) == 0 ? p_slot & 0xFF : -1;
  const int32_t first = p_frame->first_numbered_argument_slot;
  if (first >= 0 && p_slot >= first && p_slot < first + kNumberedArguments) return p_slot - first;
  return kNumberByName;
}

// A set value without a count, or a struct (whose copy counts no reference, and the empty
// context leaves no barrier to tell), is pushed as it lies.
[[gnu::always_inline]] inline bool PushesAsItLies(const RValue& p_argument) {
  return !script::IsCounted(p_argument) ? !script::IsUnset(p_argument)
                                        : script::IsKind(p_argument, script::ValueKind::Object);
}

// The rest of an argument push: the number looked up by name, a counted argument copied as the
// general load copies it (inside an empty collector context), and a missing or unset one taken by
// the general load with its reports.
[[gnu::noinline]] uint8_t* PushArgumentSlowly(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand,
                                              VMFrame* p_frame) {
  const int32_t slot = int32_t(Peek<uint32_t>(p_operand) & reference::kSlotMask);
  int32_t number = DirectArgumentNumber(p_word, slot, p_frame);
  if (number == kNumberByName) number = ArgumentNumber(slot, script::kArrayWholeValue);
  if (number >= 0 && number < p_frame->Level().argument_count) {
    const RValue& argument = p_frame->Arguments()[number];
    if (PushesAsItLies(argument)) return PushValue(p_sp, argument);
    if (script::IsCounted(argument)) {
      script::GcContextScope context(nullptr);
      RValue copy;
      script::RValueCopyConstruct(&copy, &argument);
      return PushValue(p_sp, copy);
    }
  }
  return DoPush(p_word, p_sp, p_operand, p_frame);
}

}  // namespace

// The common case calls nothing, so that it saves no register.
uint8_t* VMPushArgumentFast(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  const int32_t slot = int32_t(Peek<uint32_t>(p_operand) & reference::kSlotMask);
  if (const int32_t number = DirectArgumentNumber(p_word, slot, p_frame);
      number >= 0 && number < p_frame->Level().argument_count && PushesAsItLies(p_frame->Arguments()[number]))
      [[likely]]
    return PushValue(p_sp, p_frame->Arguments()[number]);
  BeginCellEpoch(*p_frame->state);  // HandlerKeepsCells: the slow way may copy or look up anything
  return PushArgumentSlowly(p_word, p_sp, p_operand, p_frame);
}

uint8_t* DoPushImmediate(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame*) {
  return PushValue(p_sp, int32_t(Immediate16(p_word)));
}

uint8_t* DoPushLocal(uint32_t, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  const int32_t slot = int32_t(Peek<uint32_t>(p_operand) & reference::kSlotMask);
  const RValue* local = p_frame->Level().locals ? FindThroughScopes(p_frame->Level().locals, slot) : nullptr;
  RValue value;
  if (!local || script::IsUnset(*local)) {
    BeginCellEpoch(*p_frame->state);  // HandlerKeepsCells: an error
    SaveStack(p_frame, p_sp);
    VMError(p_frame, "local variable %s(%d) not set before reading it.", VariableDisplayName(slot), slot);
    script::RValueInitUndefined(&value);
  } else {
    // HandlerKeepsCells: a counted value shared (an array a step took for writing among them).
    if (script::IsCounted(*local)) BeginCellEpoch(*p_frame->state);
    script::RValueCopyConstruct(&value, local);
  }
  return PushValue(p_sp, value);
}

uint8_t* DoPushGlobal(uint32_t, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  const int32_t slot = int32_t(Peek<uint32_t>(p_operand) & reference::kSlotMask);
  SaveStack(p_frame, p_sp);
  ScopedRValue value;
  script::RValueInitUnset(value.Get());
  if (!LoadGlobal(slot, script::kArrayWholeValue, false, value.Get()) || script::IsUnset(value.Value())) {
    VMError(p_frame, "global variable name '%s' index (%d) not set before reading it.",
            VariableDisplayName(slot), slot);
    script::RValueInitUndefined(value.Get());
  }
  return PushValue(p_sp, value.Release());
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  const int32_t slot = int32_t(Peek<uint32_t>(p_operand) & reference::kSlotMask);
  SaveStack(p_frame, p_sp);
  ScopedRValue value;
  script::RValueInitReal(value.Get(), 0.0);
  if (slot < 0 || slot >= script::BuiltinVariableCount()) {
    VMError(p_frame, "DoPushBuiltin :: variable index is out of range %d max is %d", slot,
            script::BuiltinVariableCount());
  } else if (!script::GetBuiltinVariable(nullptr, slot, script::kArrayWholeValue, value.Get()) ||
             script::IsUnset(value.Value())) {
    script::RValueFree(value.Get());
    script::RValueInitReal(value.Get(), 0.0);
  }
  return PushValue(p_sp, value.Release());
}

uint8_t* DoPop(uint32_t p_word, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  const DataType first = FirstType(p_word);
  if (first == DataType::Immediate) return Rotate(p_word, p_sp);
  if (first != DataType::Variable && first != DataType::Int32) {
    VMError(p_frame, "Pop :: Execution Error - Instruction malformed");
    return p_sp;
  }
  return StoreVariable(p_word, Peek<uint32_t>(p_operand), p_sp, p_frame, uint8_t(SecondType(p_word)),
                       first == DataType::Int32);
}

namespace {

// A store into a local through the general element store.
[[gnu::noinline]] uint8_t* StoreLocalThrough(uint32_t p_reference, uint8_t* p_sp, VMFrame* p_frame) {
  int32_t index = script::kArrayWholeValue;
  if (!(p_reference & reference::kNoIndex)) {
    index = Peek<int32_t>(p_sp);
    p_sp += 4;
  }
  ScopedRValue value;
  *value.Get() = PeekValue(p_sp);
  p_sp += kValueSize;
  SaveStack(p_frame, p_sp);
  StoreLocalElement(p_frame, int32_t(p_reference & reference::kSlotMask), index, value.Value());
  return p_sp;
}

}  // namespace

// The common case calls nothing, so that it saves no register.
uint8_t* VMStoreLocalFast(uint32_t, uint8_t* p_sp, const uint8_t* p_operand, VMFrame* p_frame) {
  const uint32_t reference = Peek<uint32_t>(p_operand);
  // A number into a local that holds a plain value: the array store would write the cell alone.
  if (reference & reference::kNoIndex) {
    const RValue value = PeekValue(p_sp);
    VVObjectBase* locals = p_frame->Level().locals;
    if (IsRealOrInt32(value) && locals && !locals->m_slots) {
      if (RValue* cell = locals->FindVariable(int32_t(reference & reference::kSlotMask));
          cell && PlainCell(*cell)) {
        *cell = value;
        return p_sp + kValueSize;
      }
    }
  }
  BeginCellEpoch(*p_frame->state);  // HandlerKeepsCells: the store's own way may free or make a cell
  return StoreLocalThrough(reference, p_sp, p_frame);
}

uint8_t* DoPopNull(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  switch (FirstType(p_word)) {
    case DataType::Variable: {
      ScopedRValue value;
      *value.Get() = PeekValue(p_sp);
      p_sp += kValueSize;
      if (script::IsUnset(value.Value())) {
        SaveStack(p_frame, p_sp);
        script::ThrowReferenceError("DoPopNull : Could not find variable");
      }
      return p_sp;
    }
    case DataType::String:
      if (auto* record = Peek<script::StringRecord*>(p_sp)) script::StringRecord::Release(record);
      return p_sp + 8;
    case DataType::Double:
    case DataType::Int64:
      return p_sp + 8;
    case DataType::Float:
    case DataType::Int32:
    case DataType::Bool:
      return p_sp + 4;
    default:
      return p_sp;
  }
}

uint8_t* DoDup(uint32_t p_word, uint8_t* p_sp, const uint8_t*, VMFrame* p_frame) {
  const uint8_t type = TypeByte(p_word);
  if (p_word & kDupSwapBit) {
    const int32_t unit = type == uint8_t(DataType::Int32) ? 4 : type == uint8_t(DataType::Variable) ? 16 : 0;
    if (unit == 0) {
      if (type <= uint8_t(DataType::String)) {
        SaveStack(p_frame, p_sp);
        script::ReportRuntimeError("Argument type %d currently unhandled by DoDup swap mode", int(type));
      }
      return p_sp;
    }
    const size_t top = size_t(p_word & 0x7FF) * size_t(unit);
    const size_t below = size_t((p_word >> 11) & 0xF) * size_t(unit);
    std::rotate(p_sp, p_sp + top, p_sp + top + below);
    return p_sp;
  }
  if (type > uint8_t(DataType::String)) return p_sp;
  const int32_t width = StackWidth(DataType(type));
  const int32_t count = int32_t(p_word & 0x7FFF) + 1;
  const int32_t bytes = width * count;
  uint8_t* copy = p_sp - bytes;
  std::memcpy(copy, p_sp, size_t(bytes));
  if (type == uint8_t(DataType::Variable)) {
    for (int32_t i = 0; i < count; ++i) {
      const RValue original = PeekValue(p_sp + size_t(i) * kValueSize);
      RValue duplicate;
      script::RValueCopyConstruct(&duplicate, &original);
      Poke(copy + size_t(i) * kValueSize, duplicate);
    }
  } else if (type == uint8_t(DataType::String)) {
    for (int32_t i = 0; i < count; ++i) {
      auto* record = Peek<script::StringRecord*>(p_sp + size_t(i) * 8);
      Poke(copy + size_t(i) * 8, NewStringRecord(record ? record->Text() : nullptr));
    }
  }
  return copy;
}

}  // namespace vm
