// Variable loads and stores: `push` of a variable and `pop` into one, on every target an
// instance type names.

#include "runner/vm/Vm_Variables.h"

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Vm_State.h"

namespace vm {

namespace {

using script::ScopedRValue;

using Access = VariableAccess;

// "Variable %s.%s(%d, %d) cannot be resolved." for a target value, as a runtime error or, for an
// unset value, a reference error; nothing while bad references are ignored (unset still throws).
void ReportUnresolved(VMFrame* p_frame, const RValue& p_target, const Access& p_access, bool p_bracket) {
  char text[1024];
  std::snprintf(
      text, sizeof text,
      p_bracket ? "Variable %s[%s](%d, %d) cannot be resolved."
                : "Variable %s.%s(%d, %d) cannot be resolved.",
      script::GetTypeNameForInstanceOf(p_frame->Level().self, p_frame->Level().other, p_access.instance),
      VariableDisplayName(p_access.slot), p_access.slot, p_access.index);
  if (script::IsUnset(p_target)) {
    script::ThrowReferenceError(text);
    return;
  }
  if (!script::GetInterpreterSwitches().ignore_bad_references) script::ReportRuntimeError("%s", text);
}

// The object a -9 target value names: a struct itself, a number or reference its first
// instance. Null (reported) otherwise.
VVObjectBase* TargetObject(VMFrame* p_frame, const RValue& p_target, const Access& p_access,
                           bool* out_reported) {
  *out_reported = false;
  // Strings and Bools count as ids here too, after conversion to an integer.
  switch (script::KindOf(p_target)) {
    case script::ValueKind::Object:
      // A null pointer comes back unreported. LoadVariable then keeps the result unset and raises
      // the not-set error.
      return p_target.pObj;
    case script::ValueKind::Real:
    case script::ValueKind::String:
    case script::ValueKind::Int32:
    case script::ValueKind::Int64:
    case script::ValueKind::Bool:
    case script::ValueKind::Ref: {
      const int32_t id = script::RValueToInt32(p_target);
      VVObjectBase* instance = script::FindFirstInstance(p_frame->Level().self, p_frame->Level().other, id);
      if (!instance) {
        script::ReportRuntimeError("Unable to find instance for object index %d", id);
        *out_reported = true;
      }
      return instance;
    }
    default:
      // Raw pointers are never taken for objects: nothing says what they point at.
      ReportUnresolved(p_frame, p_target, p_access, false);
      *out_reported = true;
      return nullptr;
  }
}

// --- Loads ----------------------------------------------------------------------------------------

bool LoadFromContainer(VMFrame* p_frame, RValue& r_container, const RValue& p_key, const Access& p_access,
                       RValue* r_result) {
  // Failures reported here give undefined and return true, so LoadVariable adds no error of its
  // own. The array branch can return false, which leads to the index error.
  switch (script::KindOf(r_container)) {
    case script::ValueKind::Array:
      return script::ArrayIndexAccess(r_result, &r_container, p_frame->Level().self,
                                      script::RValueToInt32(p_key), false, p_access.grow);
    case script::ValueKind::Undefined:
    case script::ValueKind::Unset:
      ReportUnresolved(p_frame, r_container, p_access, false);
      script::RValueInitUndefined(r_result);
      return true;
    default:
      break;
  }
  VVObjectBase* object = nullptr;
  if (script::IsKind(r_container, script::ValueKind::Object)) {
    object = r_container.pObj;
    // An object of class Array is read by element and not by property name.
    if (script::HasClassName(object, "Array")) {
      script::GetObjectElement(r_container, p_key, r_result);
      // A missing element reads as undefined. Left unset, it would make LoadVariable raise the
      // not-set error.
      if (script::IsUnset(*r_result)) script::RValueInitUndefined(r_result);
      return true;
    }
  } else {
    // Any other kind is taken as an id, so a container holding 3 reads from the first instance
    // found for 3.
    const int32_t id = script::RValueToInt32(r_container);
    object = script::FindFirstInstance(p_frame->Level().self, p_frame->Level().other, id);
    if (!object) {
      script::ReportRuntimeError("Unable to get object for index %d\n", id);
      script::RValueInitUndefined(r_result);
      return true;
    }
  }
  ScopedRValue text;
  if (script::JS_ToString(text.Get(), p_key) != script::ObjectCallStatus::Done ||
      !script::IsKind(text.Value(), script::ValueKind::String)) {
    script::ReportRuntimeError("could not convert array-style access key to a string");
    script::RValueInitUndefined(r_result);
    return true;
  }
  // Unset marks the result as not found, because the status of the property lookup is ignored. If
  // it is still unset afterwards, the member is missing and reads as undefined; a missing variable
  // read by slot is an error instead.
  script::RValueInitUnset(r_result);
  (void)script::GetPropertyResolvingAccessor(object, r_result, script::StringText(text.Value()));
  if (script::IsUnset(*r_result)) script::RValueInitUndefined(r_result);
  return true;
}

// An argument that was not passed is no error: with argument_count 2, number 2 gives undefined,
// and so does -1. The result is true in both cases.
bool LoadArgument(VMFrame* p_frame, int32_t p_number, RValue* r_result) {
  if (p_number < 0 || p_number >= p_frame->Level().argument_count) {
    script::RValueInitUndefined(r_result);
    return true;
  }
  // Copied, because the argument cell keeps its own value while the result is later handed to the
  // stack.
  script::RValueCopyConstruct(r_result, &p_frame->Arguments()[p_number]);
  return true;
}

}  // namespace

// Finds a member that is itself an object, or null for a missing member or one of another kind.
// p_object must not be null.
VVObjectBase* ObjectMember(VVObjectBase* p_object, int32_t p_id) {
  // The unsigned cast sends a negative id past SlotCount(), so it goes to FindVariable and does
  // not index before the slots. Ids below the count read their slot directly.
  const RValue* member =
      uint32_t(p_id) < p_object->SlotCount() ? &p_object->m_slots[p_id] : p_object->FindVariable(p_id);
  return member && script::IsKind(*member, script::ValueKind::Object) ? member->pObj : nullptr;
}

// Finds the argument list of an enclosing scope. Depth 2 follows m_prototype twice from the
// current locals; member 0 of the scope reached is an object whose member 1 is the list. Each step
// passes a null along, so a break anywhere ends in the one error below. Callers must check for
// null.
VVObjectBase* ArgumentScopeList(VMFrame* p_frame, int32_t p_slot) {
  const int32_t depth = ArgumentScopeDepth(p_slot);
  VVObjectBase* scope = p_frame->Level().locals;
  for (int32_t step = 0; scope && step < depth; ++step) scope = scope->m_prototype;
  VVObjectBase* first = scope ? ObjectMember(scope, 0) : nullptr;
  VVObjectBase* list = first ? ObjectMember(first, 1) : nullptr;
  if (!list)
    VMError(p_frame, "Unable to find any instance for argument scope '%d / %d'", depth, p_slot & 0xFF);
  return list;
}

// Maps a numbered argument's slot to its position, or gives -1. If first_numbered were 40, slot 43
// would give 3, and slot 40 + kNumberedArguments would already be outside. A negative
// first_numbered turns the mapping off.
int32_t NumberedArgument(int32_t p_slot) {
  const ArgumentSlots slots = KnownArgumentSlots();
  if (slots.first_numbered >= 0 && p_slot >= slots.first_numbered &&
      p_slot < slots.first_numbered + kNumberedArguments)
    return p_slot - slots.first_numbered;
  return -1;
}

// For the slot of the argument array the index chooses the argument, so index 2 means argument 2.
// For a numbered slot the number comes from the slot itself. A slot that is neither gives -1,
// which fails the range checks in LoadArgument and StoreArgument.
int32_t ArgumentNumber(int32_t p_slot, int32_t p_index) {
  return p_slot == KnownArgumentSlots().argument ? p_index : NumberedArgument(p_slot);
}

bool LoadGlobal(int32_t p_slot, int32_t p_index, bool p_grow, RValue* r_result) {
  VVObjectBase* global = script::GCGlobalStruct();
  if (!global) return false;
  // The flag marks a global object whose variables are kept in separate tables; without it the
  // object is read like any other.
  if ((global->m_flags & script::kObjectGlobalTables) != 0)
    return script::GetGlobalVariable(p_slot, p_index, r_result, false, p_grow);
  return script::GetObjectVariable(global, p_slot, p_index, r_result, false, p_grow);
}

void StoreGlobal(int32_t p_slot, int32_t p_index, const RValue& p_value) {
  script::StoreGlobalVariable(p_slot, p_index, &p_value);
}

namespace {

// Loads the variable of p_access into r_result (unset); the return says whether it was found.
bool Load(VMFrame* p_frame, const Access& p_access, RValue* r_result) {
  // r_result must arrive unset: some cases return without writing it, and LoadVariable uses the
  // unset state to choose the error.
  const int32_t slot = p_access.slot;
  const int32_t index = p_access.index;
  switch (p_access.instance) {
    case instance::kSelf:
      return p_frame->Level().self &&
             script::GetObjectVariable(p_frame->Level().self, slot, index, r_result, false, p_access.grow);
    case instance::kOther:
      return p_frame->Level().other &&
             script::GetObjectVariable(p_frame->Level().other, slot, index, r_result, false, p_access.grow);
    case instance::kGlobal:
      return LoadGlobal(slot, index, p_access.grow, r_result);
    case instance::kBuiltin:
      // Three groups share this code and the order matters: globals first, then the built-in range
      // served by a getter, and the remaining slots from self.
      if (script::IsGlobalVariableSlot(slot)) return LoadGlobal(slot, index, p_access.grow, r_result);
      if (slot >= script::BuiltinInstanceVariableCount() && slot < script::kBuiltinSlotBound)
        return script::GetBuiltinVariable(p_frame->Level().self, slot, index, r_result);
      return p_frame->Level().self &&
             script::GetObjectVariable(p_frame->Level().self, slot, index, r_result, false, p_access.grow);
    case instance::kLocal:
      return LoadLocal(p_frame, slot, index, p_access.grow, r_result);
    case instance::kLocalOrSelf:
      // Slots below kFirstScriptFunction skip the locals. For the others a failed lookup in the
      // locals is not final, and self is tried next.
      if (slot >= script::kFirstScriptFunction && p_frame->Level().locals &&
          script::GetObjectVariable(p_frame->Level().locals, slot, index, r_result, false, p_access.grow))
        return true;
      return p_frame->Level().self &&
             script::GetObjectVariable(p_frame->Level().self, slot, index, r_result, false, p_access.grow);
    case instance::kArgumentScope:
      // Depth 0 means the current call, whose arguments are in the frame. Deeper scopes are read
      // from the captured list, with the low byte of the slot as the number.
      if (ArgumentScopeDepth(slot) != 0) {
        VVObjectBase* list = ArgumentScopeList(p_frame, slot);
        if (!list) return false;
        if (const RValue* cell = CapturedArgument(list, slot & 0xFF))
          script::RValueCopyConstruct(r_result, cell);
        else
          script::RValueInitUndefined(r_result);
        // An argument missing from the list counts as found and undefined, as LoadArgument does
        // for the current call.
        return true;
      }
      return LoadArgument(p_frame, slot & 0xFF, r_result);
    case instance::kArgument:
      return LoadArgument(p_frame, ArgumentNumber(p_access.slot, p_access.index), r_result);
    case instance::kStatic:
      // CodeStatics makes the struct if needed, so reading a static before its first store is an
      // ordinary lookup in a new struct.
      return script::GetObjectVariable(CodeStatics(p_frame), slot, index, r_result, false, p_access.grow);
    case instance::kNoOne:
    case instance::kNeverSet:
      return true;  // left unset: the not-set error
    default:
      return script::GetInstanceVariableById(p_access.instance, slot, index, r_result, false, p_access.grow);
  }
}

// Raises the error of a failed or unset load.
void ReportLoadFailure(VMFrame* p_frame, const Access& p_access, bool p_found, const RValue& p_result) {
  // The order runs from the precise cause to the general one. The first two tests use flags that
  // LoadVariable clears before each load, and they apply only when the load failed, so a flag
  // raised on the way to a successful load is ignored.
  const script::ArrayIndexError& range = script::LastArrayIndexError();
  const char* name = VariableDisplayName(p_access.slot);
  if (!p_found && range.set) {
    VMError(p_frame, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
            range.index, range.length, p_access.instance, name, p_access.slot, p_access.index);
  } else if (!p_found && script::InstanceNotFound()) {
    const char* object = script::InstanceDirectory().ObjectName(p_access.instance);
    // An id without a known object name still needs text for the %s.
    VMError(p_frame, "Unable to find any instance for object index '%d' name '%s'", p_access.instance,
            object ? object : "<undefined>");
  } else if (script::IsUnset(p_result)) {
    // This also covers a failed load that left the result unset, so the last branch is reached
    // only if a failed load wrote something.
    VMError(
        p_frame, "Variable %s.%s(%d, %d) not set before reading it.",
        script::GetTypeNameForInstanceOf(p_frame->Level().self, p_frame->Level().other, p_access.instance),
        name, p_access.slot, p_access.index);
  } else if (!p_found) {
    VMError(p_frame, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", p_access.instance, name,
            p_access.slot, p_access.index);
  }
}

}  // namespace

// Decodes which variable an instruction means and pops its operands: first the instance, unless
// the word carries it, then the index. LoadVariable and StoreVariable both rely on this order, and
// any target or key lies below these operands.
uint8_t* PopAccess(uint32_t p_word, uint32_t p_reference, uint8_t* p_sp, bool p_load,
                   VariableAccess* out_access) {
  // One word holds both the slot number and the flags, so the flags must be masked off.
  out_access->slot = int32_t(p_reference & reference::kSlotMask);
  out_access->grow = (p_reference & reference::kArrayFlag) != 0;
  if (p_reference & reference::kInstanceInWord) {
    out_access->instance = Immediate16(p_word);
  } else {
    out_access->instance = Peek<int32_t>(p_sp);
    p_sp += 4;
    // As codes in the word, these two promise further operands on the stack. A code taken from the
    // stack makes no such promise, so it becomes kNoOne, and the callers then pop nothing more. A
    // load ends in the not-set error and a store in the invalid object error.
    if (out_access->instance == instance::kStackTarget || out_access->instance == instance::kStackContainer)
      out_access->instance = instance::kNoOne;
  }
  // Sixteen bits are too few for a full instance id, so the operand may hold an offset: 5 becomes
  // kFirstInstanceId + 5.
  if (p_reference & reference::kAddInstanceIds) out_access->instance += script::kFirstInstanceId;
  const bool no_index = (p_reference & reference::kNoIndex) != 0;
  // A load that continues into a nested array has an index on the stack even when kNoIndex is set.
  // Without an index operand, out_access->index keeps the value the caller's VariableAccess
  // started with.
  if (!no_index || (p_load && out_access->grow)) {
    out_access->index = Peek<int32_t>(p_sp);
    p_sp += 4;
  }
  return p_sp;
}

// Returns the statics of the running code, creating them once and then reusing them for later
// calls.
VVObjectBase* CodeStatics(VMFrame* p_frame) {
  CCode* code = p_frame->Level().code;
  if (!code->m_static_struct) {
    code->m_static_struct = script::CreateFunctionStaticStruct(code->m_name);
    // The script that owns the code is given the same struct, so both refer to one set of statics.
    if (script::CScript* owner = script::FindScriptByCodeIndex(code->m_code_index))
      owner->m_static_struct = code->m_static_struct;
  }
  return code->m_static_struct;
}

bool LoadLocal(VMFrame* p_frame, int32_t p_slot, int32_t p_index, bool p_grow, RValue* r_result) {
  VVObjectBase* locals = p_frame->Level().locals;
  if (!locals) return false;
  if (p_grow) {
    // A nested array store continues through the local: it must hold an array.
    RValue* cell = locals->GetOrCreateVariable(p_slot);
    // Any other content is replaced by an empty array, so the old value is lost. It is freed
    // first, since the new array overwrites the cell that refers to it.
    if (!script::IsKind(*cell, script::ValueKind::Array)) {
      script::RValueFree(cell);
      script::RValueInitNewArray(cell, 0);
      // The locals object now refers to a new array, and the collector must be told of that link.
      script::GCWriteBarrier(locals, cell->pArray->m_holder);
    }
  }
  // After the step above, a growing load finds an array in the cell and can extend it to p_index.
  return script::GetObjectVariable(locals, p_slot, p_index, r_result, false, p_grow);
}

// Pops the access operands, then any target or container, loads the variable and pushes one value.
// Errors are collected and raised in one place after the load.
uint8_t* LoadVariable(uint32_t p_word, uint32_t p_reference, uint8_t* p_sp, VMFrame* p_frame) {
  Access access;
  p_sp = PopAccess(p_word, p_reference, p_sp, true, &access);
  SaveStack(p_frame, p_sp);
  // Both flags are shared state that outlives a load, so they are cleared here to keep an earlier
  // failure out of this one's report.
  script::LastArrayIndexError().set = false;
  script::InstanceNotFound() = false;
  ScopedRValue result;
  // Unset stands for "nothing loaded yet" and must be in place before any of the loads below.
  script::RValueInitUnset(result.Get());
  bool found = false;
  if (access.instance == instance::kStackTarget) {
    ScopedRValue target;
    *target.Get() = PeekValue(p_sp);
    p_sp += kValueSize;
    // The target has been popped too, so the saved position is brought up to date before the
    // lookup, which can raise an error.
    SaveStack(p_frame, p_sp);
    bool reported = false;
    VVObjectBase* object = TargetObject(p_frame, target.Value(), access, &reported);
    if (object) {
      found = script::GetObjectVariable(object, access.slot, access.index, result.Get(), false, access.grow);
    } else if (reported) {
      // TargetObject has already reported the problem; a found, undefined result prevents a second
      // message.
      script::RValueInitUndefined(result.Get());
      found = true;
    }
  } else if (access.instance == instance::kStackContainer) {
    ScopedRValue key;
    *key.Get() = PeekValue(p_sp);
    ScopedRValue container;
    *container.Get() = PeekValue(p_sp + kValueSize);
    // The key is on top and the container below it, and both leave the stack here.
    p_sp += 2 * kValueSize;
    SaveStack(p_frame, p_sp);
    found = LoadFromContainer(p_frame, *container.Get(), key.Value(), access, result.Get());
  } else {
    found = Load(p_frame, access, result.Get());
  }
  // Being found is not enough: a variable that exists but is unset is an error as well.
  if (!found || script::IsUnset(result.Value())) {
    ReportLoadFailure(p_frame, access, found, result.Value());
    // If the error returns control, the load must still push something, so any partial result is
    // freed and undefined takes its place.
    script::RValueFree(result.Get());
    script::RValueInitUndefined(result.Get());
  }
  // Release hands the value over to the stack. Without it the scope would free the value that was
  // just pushed.
  return PushValue(p_sp, result.Release());
}

}  // namespace vm
