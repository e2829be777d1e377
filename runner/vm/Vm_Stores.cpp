// Variable stores: `pop` into a variable or array element of every target, the unset store and
// the test-or-remove form.

#include "runner/vm/Bytecode_Instructions.h"
#include "runner/vm/Vm_State.h"
#include "runner/vm/Vm_Variables.h"

namespace vm {

namespace {

using script::ScopedRValue;

using Store = VariableAccess;

// Stores into a cell of p_holder through the array store (whole value or element), inside the
// holder's write-barrier context.
void StoreIntoCell(VVObjectBase* p_holder, RValue* p_cell, int32_t p_index, const RValue& p_value,
                   VVObjectBase* p_self) {
  // The scope stays open until the function returns, so the whole array store runs inside it.
  script::GcContextScope context(p_holder);
  script::ArraySetElement(p_cell, &p_value, p_self, p_index);
}

// Writes an argument that was really passed. With argument_count 2, numbers 0 and 1 are stored and
// 2 returns false, which StoreVariable reports as a failed set. The -1 that ArgumentNumber gives
// for a slot that is no argument fails the same test. LoadArgument is more lenient and reads such
// numbers as undefined.
bool StoreArgument(VMFrame* p_frame, int32_t p_number, int32_t p_index, const RValue& p_value) {
  if (p_number < 0 || p_number >= p_frame->Level().argument_count) return false;
  // An argument cell belongs to the frame and not to an object, so there is no holder to name.
  script::GcContextScope context(nullptr);
  script::ArraySetElement(&p_frame->Arguments()[p_number], &p_value, p_frame->Level().self, p_index);
  return true;
}

// Callers return true after this, so StoreVariable does not add a second error for the same store.
void ReportInvalidObject(VMFrame* p_frame, const Store& p_store) {
  VMError(p_frame, "Pop :: Execution Error - Variable references invalid object (%d).%s", p_store.instance,
          VariableDisplayName(p_store.slot));
}

// Stores into the target of a -9 value.
bool StoreToTarget(VMFrame* p_frame, const RValue& p_target, const Store& p_store, const RValue& p_value) {
  // False is kept for a null object or a store that was refused. A kind that can name no instance
  // is reported in the default case and then counts as handled.
  switch (script::KindOf(p_target)) {
    case script::ValueKind::Object:
      return p_target.pObj && script::SetObjectVariable(p_target.pObj, p_store.slot, p_store.index, &p_value);
    case script::ValueKind::Real:
    case script::ValueKind::String:
    case script::ValueKind::Int32:
    case script::ValueKind::Int64:
    case script::ValueKind::Bool:
    case script::ValueKind::Ref:
      // The value is reduced to an integer id, so a Real 3.0 addresses id 3. The id is passed on
      // unresolved, while TargetObject on the load side looks up the first instance itself.
      return script::SetInstanceVariableById(script::RValueToInt32(p_target), p_store.slot, p_store.index,
                                             &p_value);
    default: {
      char text[1024];
      std::snprintf(
          text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.",
          script::GetTypeNameForInstanceOf(p_frame->Level().self, p_frame->Level().other, p_store.instance),
          VariableDisplayName(p_store.slot), p_store.slot, p_store.index);
      // An unset target throws even while bad references are ignored; for other kinds that switch
      // silences the message and the value is dropped.
      if (script::IsUnset(p_target))
        script::ThrowReferenceError(text);
      else if (!script::GetInterpreterSwitches().ignore_bad_references)
        script::ReportRuntimeError("%s", text);
      return true;
    }
  }
}

// Stores into element p_key of a -10 container.
bool StoreToContainer(VMFrame* p_frame, RValue& r_container, const RValue& p_key, const Store& p_store,
                      const RValue& p_value) {
  // Arrays take the key as a number. A bad index comes back through LastArrayIndexError, which
  // StoreVariable checks even though this branch returns true.
  if (script::IsKind(r_container, script::ValueKind::Array)) {
    script::ArraySetElement(&r_container, &p_value, p_frame->Level().self, script::RValueToInt32(p_key));
    return true;
  }
  if (!script::IsKind(r_container, script::ValueKind::Object) || !r_container.pObj) {
    char text[1024];
    // The key is converted here just for the message, so a failed conversion is tolerated and
    // prints as empty text.
    ScopedRValue key_text;
    (void)script::JS_ToString(key_text.Get(), p_key);
    std::snprintf(
        text, sizeof text,
        script::IsUndefined(r_container) || script::IsUnset(r_container)
            ? "Variable %s.%s(%d, %d) cannot be resolved."
            : "Variable %s[%s](%d, %d) cannot be resolved.",
        script::GetTypeNameForInstanceOf(p_frame->Level().self, p_frame->Level().other, p_store.instance),
        script::IsKind(key_text.Value(), script::ValueKind::String) ? script::StringText(key_text.Value())
                                                                    : "",
        p_store.slot, p_store.index);
    if (script::IsUnset(r_container))
      script::ThrowReferenceError(text);
    else if (!script::GetInterpreterSwitches().ignore_bad_references)
      script::ReportRuntimeError("%s", text);
    return true;
  }
  // A struct is addressed by member name, so the key has to become text before any lookup. A key
  // that does not is reported and the store is dropped.
  ScopedRValue text;
  if (script::JS_ToString(text.Get(), p_key) != script::ObjectCallStatus::Done ||
      !script::IsKind(text.Value(), script::ValueKind::String)) {
    script::ReportRuntimeError("could not convert array-style access key to a string");
    return true;
  }
  VVObjectBase* object = r_container.pObj;
  const char* name = script::StringText(text.Value());
  // The member is looked up first because an accessor must run its setter; storing by name
  // straight away would bypass that call. A missing member and a plain one both go on to
  // SetPropertyByName.
  RValue* member = object->FindVariableByName(name);
  if (member && script::IsAccessorMember(*member)) {
    (void)script::CallAccessorSetter(object, p_value, *member);
    return true;
  }
  script::SetPropertyByName(object, &p_value, name, false);
  return true;
}

// The store of p_value into p_store's target; false when the target refused it.
bool StoreTo(VMFrame* p_frame, const Store& p_store, const RValue& p_value) {
  const int32_t slot = p_store.slot;
  const int32_t index = p_store.index;
  // The stack target and stack container codes do not arrive here: StoreVariable takes their
  // operands off the stack and sends them to StoreToTarget or StoreToContainer.
  switch (p_store.instance) {
    case instance::kSelf:
      // Without a self object the result is false, and StoreVariable reports a failed set.
      return p_frame->Level().self && script::SetObjectVariable(p_frame->Level().self, slot, index, &p_value);
    case instance::kOther:
      return p_frame->Level().other &&
             script::SetObjectVariable(p_frame->Level().other, slot, index, &p_value);
    case instance::kGlobal:
      // StoreGlobal returns nothing, so a bad index can show itself only through
      // LastArrayIndexError.
      StoreGlobal(slot, index, p_value);
      return true;
    case instance::kBuiltin:
    case instance::kLocalOrSelf:
      // The global test comes before the self store, so a slot that belongs to the globals is not
      // written to the instance.
      if (script::IsGlobalVariableSlot(slot)) {
        StoreGlobal(slot, index, p_value);
        return true;
      }
      // Slots from BuiltinInstanceVariableCount() up to, but not including, kBuiltinSlotBound go
      // through a table of setters. Lower slots fall through to the ordinary store on self. Load
      // splits the range at the same two bounds, so the two must change together.
      if (p_store.instance == instance::kBuiltin && slot >= script::BuiltinInstanceVariableCount() &&
          slot < script::kBuiltinSlotBound) {
        const script::BuiltinVariable* entry = script::BuiltinVariableAt(slot);
        if (entry && entry->settable && entry->setter)
          return entry->setter(p_frame->Level().self, index, &p_value);
        script::ReportRuntimeError("unable to set built in variable %s\n",
                                   script::GetBuiltinVariableName(slot));
        return false;
      }
      return p_frame->Level().self && script::SetObjectVariable(p_frame->Level().self, slot, index, &p_value);
    case instance::kLocal:
      StoreLocal(p_frame, slot, index, p_value);
      return true;
    case instance::kArgumentScope:
      // The low byte of the slot is the argument number: slot 0x0103 means argument 3. A depth
      // other than 0 means the argument belongs to an enclosing scope and lives in a captured
      // list, not in this frame.
      if (ArgumentScopeDepth(slot) != 0) {
        VVObjectBase* list = ArgumentScopeList(p_frame, slot);
        // ArgumentScopeList has already raised its error, so true avoids a second one.
        if (!list) return true;
        RValue* cell = CapturedArgument(list, slot & 0xFF);
        // An argument absent from the list is a failed store, whereas Load reads it as undefined.
        if (!cell) return false;
        StoreIntoCell(list, cell, index, p_value, p_frame->Level().self);
        return true;
      }
      return StoreArgument(p_frame, slot & 0xFF, index, p_value);
    case instance::kArgument:
      return StoreArgument(p_frame, ArgumentNumber(p_store.slot, p_store.index), index, p_value);
    case instance::kStatic: {
      // CodeStatics creates the struct on first use and GetOrCreateVariable the cell, so a static
      // can be stored before anything has read it.
      VVObjectBase* statics = CodeStatics(p_frame);
      StoreIntoCell(statics, statics->GetOrCreateVariable(slot), index, p_value, p_frame->Level().self);
      return true;
    }
    case instance::kAll:
    case instance::kNoOne:
    case instance::kNeverSet:
    case instance::kObjectLike11:
    case instance::kObjectLike12:
      ReportInvalidObject(p_frame, p_store);
      return true;
    default:
      // Negative codes without a case of their own name no object. Zero and above go on as an
      // object or instance id.
      if (p_store.instance < 0) {
        ReportInvalidObject(p_frame, p_store);
        return true;
      }
      return script::SetInstanceVariableById(p_store.instance, slot, index, &p_value);
  }
}

// Picks the most specific cause first: a bad array index, then an active read-only lock with its
// reason, then the general message. It trusts LastArrayIndexError, so the flag must be cleared
// before the store; otherwise an older error would be reported for this one.
void ReportStoreFailure(VMFrame* p_frame, const Store& p_store) {
  const script::ArrayIndexError& range = script::LastArrayIndexError();
  if (range.set) {
    VMError(p_frame, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
            range.index, range.length, p_store.instance, VariableDisplayName(p_store.slot), p_store.slot,
            p_store.index);
  } else if (const script::RollbackChecks& lock = script::GetRollbackChecks(); lock.read_only_depth > 0) {
    VMError(p_frame, "Pop :: Execution Error - Variable set failed %s. %s", VariableDisplayName(p_store.slot),
            lock.reason);
  } else {
    VMError(p_frame, "Pop :: Execution Error - Variable set failed %s - read only variable?",
            VariableDisplayName(p_store.slot));
  }
}

// The test-or-remove form: nothing is stored; pushes what the test gives.
uint8_t* TestOrRemove(VMFrame* p_frame, const Store& p_store, uint8_t* p_sp, RValue* p_container,
                      const RValue* p_key) {
  // False is the answer for each case below that finds nothing to test or remove.
  RValue answer;
  script::RValueInitBool(&answer, false);
  // A local is tested and not removed: the answer is true when it exists and holds undefined, and
  // false when it is missing or holds something else.
  if (p_store.instance == instance::kLocal && p_frame->Level().locals) {
    RValue* local = p_frame->Level().locals->FindVariable(p_store.slot);
    script::RValueInitBool(&answer, local && script::IsUndefined(*local));
  } else if (p_container) {
    if (script::IsUnset(*p_container)) {
      // An unset container throws, and the false answer is still pushed if control comes back.
      script::ThrowReferenceError("Cannot find variable to delete");
    } else if (script::IsKind(*p_container, script::ValueKind::Object) && p_container->pObj && p_key) {
      // Removal needs a key, which StoreVariable passes for the container form and leaves null for
      // the plain target form.
      ScopedRValue text;
      if (script::JS_ToString(text.Get(), *p_key) == script::ObjectCallStatus::Done &&
          script::IsKind(text.Value(), script::ValueKind::String)) {
        if (script::DeleteMemberHook remove = p_container->pObj->MemberDeleter()) {
          // The hook receives the answer as undefined and may fill it in. Without a hook the
          // answer stays false.
          script::RValueInitUndefined(&answer);
          remove(p_container->pObj, &answer, script::StringText(text.Value()), false);
        }
      }
    }
  }
  // The answer is a bare RValue with no scope to free it, so whatever the hook put there passes to
  // the stack.
  return PushValue(p_sp, answer);
}

}  // namespace

// Decodes the value at p_sp and returns the pointer past it; popping moves upwards. The caller
// owns out_value. p_numbers_as_real affects Int64 and Bool, since Int32 and Float become Real in
// either mode.
uint8_t* TakeTypedValue(uint8_t* p_sp, uint8_t p_type, RValue* out_value, bool p_numbers_as_real) {
  switch (DataType(p_type)) {
    case DataType::Double:
      script::RValueInitReal(out_value, Peek<double>(p_sp));
      return p_sp + 8;
    case DataType::Float:
      script::RValueInitReal(out_value, double(Peek<float>(p_sp)));
      return p_sp + 4;
    case DataType::Int32:
      script::RValueInitReal(out_value, double(Peek<int32_t>(p_sp)));
      return p_sp + 4;
    // As a Real, an integer beyond 2^53 is rounded: 9007199254740993 becomes 9007199254740992. The
    // other mode keeps all 64 bits.
    case DataType::Int64:
      if (p_numbers_as_real)
        script::RValueInitReal(out_value, double(Peek<int64_t>(p_sp)));
      else
        script::RValueInitInt64(out_value, Peek<int64_t>(p_sp));
      return p_sp + 8;
    // A Bool takes four bytes, and anything but zero counts as true, so 5 gives 1.0 or true.
    case DataType::Bool:
      if (p_numbers_as_real)
        script::RValueInitReal(out_value, Peek<int32_t>(p_sp) != 0 ? 1.0 : 0.0);
      else
        script::RValueInitBool(out_value, Peek<int32_t>(p_sp) != 0);
      return p_sp + 4;
    case DataType::Variable:
      *out_value = PeekValue(p_sp);
      return p_sp + kValueSize;
    case DataType::String:
    case DataType::WatchString: {
      // The stack holds a record pointer, not a whole value, so the RValue is built around it by
      // hand without making a new string.
      auto* record = Peek<script::StringRecord*>(p_sp);
      if (record) {
        out_value->v64 = 0;
        out_value->pString = record;
        out_value->flags = 0;
        out_value->kind = uint32_t(script::ValueKind::String);
      } else {
        // A null record must still give a String, so that later kind tests agree with the
        // instruction's type.
        script::RValueInitStringCopy(out_value, "");
      }
      return p_sp + 8;
    }
    default:
      // Delete and Unset end here and take nothing from the stack. StoreVariable depends on this
      // when the value is on top, because it calls without checking has_value.
      script::RValueInitUndefined(out_value);
      return p_sp;
  }
}

void StoreLocal(VMFrame* p_frame, int32_t p_slot, int32_t p_index, const RValue& p_value) {
  VVObjectBase* locals = p_frame->Level().locals;
  // Without a locals object the store does nothing.
  if (!locals) return;
  RValue* cell = locals->GetOrCreateVariable(p_slot);
  // A number into an element of an array the local holds: the element taken for writing as the
  // array store takes it (grown, copied on write, inside the locals' context), then written
  // alone when it holds a plain value, as the store would write it.
  if (p_index >= 0 && IsRealOrInt32(p_value) && script::IsKind(*cell, script::ValueKind::Array) &&
      cell->pArray) {
    script::GcContextScope context(locals);
    RValue* element = script::ArrayGetElementForWrite(cell, p_index);
    // Nothing is returned to say that no element was given, so callers look at
    // LastArrayIndexError.
    if (!element) return;
    // The bare assignment releases nothing, so it is allowed only over a plain cell. Any other
    // content goes through ArraySetElement. With a local holding [1, 2], storing 5 at index 1
    // simply overwrites the 2.
    if (PlainCell(*element)) {
      *element = p_value;
      return;
    }
    script::ArraySetElement(cell, &p_value, p_frame->Level().self, p_index);
    return;
  }
  // Whole values (a negative index), values that are not Real or Int32, and locals that hold no
  // array yet take the general path.
  StoreIntoCell(locals, cell, p_index, p_value, p_frame->Level().self);
}

// Gives StoreLocal the same clearing and checking of the index error that StoreVariable puts
// around its stores, for code that writes a local element directly.
void StoreLocalElement(VMFrame* p_frame, int32_t p_slot, int32_t p_index, const RValue& p_value) {
  script::LastArrayIndexError().set = false;
  StoreLocal(p_frame, p_slot, p_index, p_value);
  if (script::LastArrayIndexError().set)
    ReportStoreFailure(p_frame, Store{p_slot, instance::kLocal, p_index});
}

// With p_value_on_top the stack holds, from the top, the value, the access operands, then any
// target or key. Otherwise the value lies below all of them. Popping in another order would read
// operands as the wrong type.
uint8_t* StoreVariable(uint32_t p_word, uint32_t p_reference, uint8_t* p_sp, VMFrame* p_frame,
                       uint8_t p_value_type, bool p_value_on_top) {
  const DataType type = DataType(p_value_type);
  const bool has_value = type != DataType::Delete && type != DataType::Unset;
  ScopedRValue value;
  if (p_value_on_top) p_sp = TakeTypedValue(p_sp, p_value_type, value.Get(), true);
  Store store;
  p_sp = PopAccess(p_word, p_reference, p_sp, false, &store);
  ScopedRValue target;
  ScopedRValue key;
  // PopAccess turns these two codes into kNoOne when they come from the stack, so seeing one here
  // means the instruction word named it and its operands are really present.
  const bool on_target = store.instance == instance::kStackTarget;
  const bool on_container = store.instance == instance::kStackContainer;
  if (on_target) {
    *target.Get() = PeekValue(p_sp);
    p_sp += kValueSize;
  } else if (on_container) {
    *key.Get() = PeekValue(p_sp);
    *target.Get() = PeekValue(p_sp + kValueSize);
    // The key was on top and the container one value below it, so both are passed over together.
    p_sp += 2 * kValueSize;
  }
  if (!p_value_on_top && has_value) p_sp = TakeTypedValue(p_sp, p_value_type, value.Get(), false);
  // All operands are off the stack now. The frame must hold this position before a setter or an
  // error is reached.
  SaveStack(p_frame, p_sp);
  // The one path that leaves a result on the stack; it returns before any store is tried.
  if (type == DataType::Delete)
    return TestOrRemove(p_frame, store, p_sp, on_target || on_container ? target.Get() : nullptr,
                        on_container ? &key.Value() : nullptr);
  // The unset marker then travels through the same store functions as an ordinary value.
  if (type == DataType::Unset) script::RValueInitUnset(value.Get());
  script::LastArrayIndexError().set = false;
  bool stored = false;
  if (on_target)
    stored = StoreToTarget(p_frame, target.Value(), store, value.Value());
  else if (on_container)
    stored = StoreToContainer(p_frame, *target.Get(), key.Value(), store, value.Value());
  else
    stored = StoreTo(p_frame, store, value.Value());
  // Both signals are needed: several stores return true or nothing at all and report a bad index
  // through the flag alone.
  if (!stored || script::LastArrayIndexError().set) ReportStoreFailure(p_frame, store);
  return p_sp;
}

}  // namespace vm
