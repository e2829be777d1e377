// Property access by name and method invocation of the object runtime (Object_Runtime.h).

#include <algorithm>
#include <cstring>
#include <vector>

#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Script_Interpreter.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

// Calls with up to 16 arguments build their pointer table on the stack; a 17th moves the whole
// table to the heap.
constexpr int kPropertyInlineArguments = 16;
constexpr int32_t kPropertyGetterSlot = 0;
constexpr int32_t kPropertySetterSlot = 1;

// Pointers to contiguous arguments, as compiled functions take them; freed on every exit.
class ArgumentPointers {
 public:
  // The table points into p_args and copies no values, so p_args must outlive this object. A zero
  // or negative count picks the inline table and leaves it unfilled.
  ArgumentPointers(int32_t p_count, RValue* p_args)
      : m_pointers(p_count <= kPropertyInlineArguments
                       ? m_inline
                       : static_cast<RValue**>(MemAlloc(sizeof(RValue*) * size_t(p_count)))) {
    for (int32_t i = 0; m_pointers && i < p_count; ++i) m_pointers[i] = &p_args[i];
  }
  // The inline table is part of the object, so only a table from MemAlloc goes back to MemFree.
  ~ArgumentPointers() {
    if (m_pointers != m_inline) MemFree(m_pointers);
  }
  // A copy would hold a pointer into the other object's inline table, or free the same heap table
  // twice, so copying is ruled out.
  ArgumentPointers(const ArgumentPointers&) = delete;
  ArgumentPointers& operator=(const ArgumentPointers&) = delete;
  RValue** Get() { return m_pointers; }

 private:
  RValue* m_inline[kPropertyInlineArguments];
  RValue** m_pointers;
};

// The getter or setter method object of the property pair held by p_pair, or null.
CScriptRef* PairMethod(const RValue& p_pair, int32_t p_slot) {
  if (!IsAccessorMember(p_pair)) return nullptr;
  VVObjectBase* pair = p_pair.pObj;
  // The cast turns a negative slot into a huge number, so this one comparison rejects slots below
  // and above the range.
  if (uint32_t(p_slot) >= pair->SlotCount()) return nullptr;
  const RValue& stored = pair->m_slots[p_slot];
  bool holds_object = IsKind(stored, ValueKind::Accessor) || IsKind(stored, ValueKind::Object);
  return holds_object && IsMethodObject(stored.pObj) ? static_cast<CScriptRef*>(stored.pObj) : nullptr;
}

// One object's own answer for a name: its get-member hook, or a look into its variable map.
void OwnLookup(VVObjectBase* p_object, RValue* r_result, const char* p_name) {
  RValueFree(r_result);
  RValueInitUnset(r_result);
  // A hook's answer is final: if it leaves the result unset, the variable map is not searched as a
  // second try. The hook is given the object being looked at, so a walk over the chain asks about
  // one link at a time.
  if (p_object->MemberGetter()) {
    p_object->MemberGetter()(p_object, r_result, p_name);
    return;
  }
  int32_t slot = VariableSlotLookup(p_name);
  if (RValue* cell = slot >= 0 ? p_object->FindVariable(slot) : nullptr) RValueAssign(r_result, cell);
}

bool IsSetAndDefined(const RValue& p_value) {
  return !IsUnset(p_value) && !IsUndefined(p_value);
}

// p_value with p_flags as its attribute bits; the copy borrows p_value's payload.
RValue WithAttributes(const RValue* p_value, uint32_t p_flags) {
  // The plain copy takes no count of its own. It must not be freed, and it is good only while
  // p_value is.
  RValue borrowed = *p_value;
  borrowed.flags = p_flags;
  return borrowed;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Property access by name
// ---------------------------------------------------------------------------------------------

void GetPropertyByName(VVObjectBase* p_object, RValue* r_result, const char* p_name) {
  RValueFree(r_result);
  RValueInitUnset(r_result);
  int32_t depth = 0;
  // The depth limit ends the walk even if the prototype links form a loop. A null p_object skips
  // the loop and gives unset.
  for (VVObjectBase* object = p_object; object && depth < kMaxPrototypeChain;
       object = object->m_prototype, ++depth) {
    OwnLookup(object, r_result, p_name);
    // Unset means "not here" and moves on to the prototype. A member that holds undefined counts
    // as found and hides one of the same name further up.
    if (!IsUnset(*r_result)) return;
  }
}

// Runs one hook, the first that the chain offers, and hands it p_object rather than the object it
// was found on. The question is therefore about p_object's own member, even when the hook is
// borrowed from a prototype. True says that a hook ran, not that it found something; the result
// may still be unset.
bool InvokeNamedGetter(VVObjectBase* p_object, RValue* r_result, const char* p_name) {
  RValueFree(r_result);
  RValueInitUnset(r_result);
  int32_t depth = 0;
  for (VVObjectBase* object = p_object; object && depth < kMaxPrototypeChain;
       object = object->m_prototype, ++depth) {
    if (!object->MemberGetter()) continue;
    object->MemberGetter()(p_object, r_result, p_name);
    return true;
  }
  return false;
}

// Asks for p_object's own member first, then walks the chain from its prototype. A member that
// holds undefined is present, and an accessor pair counts without its getter being run.
bool HasPropertyByName(VVObjectBase* p_object, const char* p_name) {
  if (!p_object) return false;
  ScopedRValue found;
  InvokeNamedGetter(p_object, found.Get(), p_name);
  if (!IsUnset(found.Value())) return true;
  if (p_object->m_prototype) GetPropertyByName(p_object->m_prototype, found.Get(), p_name);
  return !IsUnset(found.Value());
}

ObjectCallStatus GetPropertyResolvingAccessor(VVObjectBase* p_object, RValue* r_result, const char* p_name) {
  GetPropertyByName(p_object, r_result, p_name);
  if (!IsAccessorMember(*r_result)) return ObjectCallStatus::Done;
  // The pair has to leave r_result before the call, because the getter writes its answer there.
  // Setting r_result to undefined next gives the reading for a pair without a getter, as
  // CallAccessorGetter then leaves it alone.
  ScopedRValue pair;
  *pair.Get() = *r_result;  // a struct value: handing it over needs no count
  RValueInitUndefined(r_result);
  return CallAccessorGetter(p_object, r_result, pair.Value());
}

void GetObjectElement(const RValue& p_value, const RValue& p_key, RValue* r_result) {
  RValueSetUndefined(r_result);
  if (!IsKind(p_value, ValueKind::Object) || !p_value.pObj) return;
  VVObjectBase* object = p_value.pObj;
  // A number key on an "Array" reads the inner object's slots and never falls back to names: with
  // 2 slots, key 1 gives the second element and key 2 gives undefined. A string key takes the path
  // by name below.
  if (HasClassName(object, "Array") && (IsNumberKind(p_key) || IsUndefined(p_key))) {
    VVObjectBase* inner = InnerObjectOf(object);
    if (IsUndefined(p_key) || !inner || !inner->m_slots) return;
    int64_t index = RValueToInt64(p_key);
    if (index >= 0 && index < int64_t(inner->SlotCount())) RValueAssign(r_result, &inner->m_slots[index]);
    return;
  }
  ScopedRValue name;
  if (IsKind(p_key, ValueKind::String))
    RValueAssign(name.Get(), &p_key);
  else if (JS_ToString(name.Get(), p_key) != ObjectCallStatus::Done ||
           !IsKind(name.Value(), ValueKind::String))
    return;
  GetPropertyByName(object, r_result, StringText(name.Value()));
  // A name that the whole chain lacks gives false, while a member that exists and holds undefined
  // stays undefined.
  if (IsUnset(*r_result)) RValueSetBool(r_result, false);
}

// The nearest answer decides: an own accessor needs a setter, an own value needs its writable bit,
// then an inherited plain value needs its writable bit. With none of these, the store would add a
// member, so the object must be extensible. p_object must not be null.
bool CanPutProperty(VVObjectBase* p_object, const char* p_name) {
  ScopedRValue own;
  InvokeNamedGetter(p_object, own.Get(), p_name);
  if (IsAccessorMember(own.Value())) return PairMethod(own.Value(), kPropertySetterSlot) != nullptr;
  if (IsSetAndDefined(own.Value())) return (own.Value().flags & kMemberWritable) != 0;
  ScopedRValue inherited;
  if (p_object->m_prototype) GetPropertyByName(p_object->m_prototype, inherited.Get(), p_name);
  if (IsSetAndDefined(inherited.Value()) && !IsAccessorMember(inherited.Value()))
    return (inherited.Value().flags & kMemberWritable) != 0;
  return p_object->IsExtensible();
}

void SetPropertyByName(VVObjectBase* p_object, const RValue* p_value, const char* p_name, bool p_strict) {
  if (!CanPutProperty(p_object, p_name)) {
    // Without p_strict a refused store is dropped silently.
    if (p_strict) ReportRuntimeError("NoMessage");
    return;
  }
  ScopedRValue own;
  InvokeNamedGetter(p_object, own.Get(), p_name);
  // With no plain member of its own, the object may still have an accessor, its own or inherited.
  // A setter found that way runs with p_object as self, and nothing is defined on the object.
  if (IsUnset(own.Value()) || IsAccessorMember(own.Value())) {
    ScopedRValue found;
    GetPropertyByName(p_object, found.Get(), p_name);
    if (IsAccessorMember(found.Value())) {
      static_cast<void>(CallAccessorSetter(p_object, *p_value, found.Value()));
      return;
    }
    // A new member starts with the default attributes, whatever bits the incoming value carries.
    RValue stored = WithAttributes(p_value, kMemberDefault);
    DefineThroughChain(p_object, p_name, &stored, p_strict);
    return;
  }
  // Assigning to an existing member keeps its attributes: the bits come from the current member,
  // not from p_value.
  RValue stored = WithAttributes(p_value, own.Value().flags & kMemberAttributes);
  // The elements of these two classes live in an inner object, so their own setters must see the
  // name first and sort digit names from ordinary ones.
  if (HasClassName(p_object, "Array"))
    ArraySetMember(p_object, p_name, &stored, p_strict);
  else if (HasClassName(p_object, "Arguments"))
    ArgumentsSetMember(p_object, p_name, &stored, p_strict);
  else
    DefineThroughChain(p_object, p_name, &stored, p_strict);
}

// ---------------------------------------------------------------------------------------------
// Invocation
// ---------------------------------------------------------------------------------------------

int32_t MethodLengthMember(CScriptRef* p_method) {
  const RValue* length = p_method->Variables() ? p_method->FindVariableByName("length") : nullptr;
  if (!length || !IsNumberKind(*length)) return 0;
  const double count = RValueToReal(*length);
  // The limit is applied as a double, before the cast, since casting a value outside int32_t is
  // undefined. So 1e20 gives 65535, while NaN and negative numbers fail the test and give 0.
  return count > 0 ? int32_t(std::min(count, double(kMaxDeclaredArguments))) : 0;
}

// Bytecode is tried first, then the built-in routine, then the compiled function. A method with
// none of them runs nothing and leaves r_result as it was.
ObjectCallStatus CallMethodObject(VVObjectBase* p_self, VVObjectBase* p_other, RValue& r_result,
                                  CScriptRef* p_method, int32_t p_argc, RValue* p_args) {
  if (p_method->m_script) {
    const int32_t passed = p_argc > 0 ? p_argc : 0;
    const int32_t declared = MethodLengthMember(p_method);
    // Enough arguments were passed, so the caller's array goes through uncopied. Otherwise it is
    // padded: with 3 declared and 1 passed, the script gets 3 values, the last two undefined, and
    // is told separately that 1 was passed.
    if (declared <= passed)
      return Interpreter().CallScriptMethod(p_self, p_other, r_result, p_method, p_argc, p_args, passed);
    // Borrowed copies, then undefined ones: the interpreter takes counted copies of its own.
    std::vector<RValue> padded(static_cast<size_t>(declared));
    for (int32_t i = 0; i < declared; ++i) {
      if (i < passed)
        padded[size_t(i)] = p_args[i];
      else
        RValueInitUndefined(&padded[size_t(i)]);
    }
    return Interpreter().CallScriptMethod(p_self, p_other, r_result, p_method, declared, padded.data(),
                                          passed);
  }
  if (p_method->m_native) {
    GcContextScope context(p_self);
    CallBuiltinRoutine(p_method->m_native, p_method->m_native_arguments, r_result, p_self, p_other, p_argc,
                       p_args);
  } else if (p_method->m_compiled) {
    GcContextScope context(p_self);
    ArgumentPointers pointers(p_argc, p_args);
    p_method->m_compiled(p_self, p_other, r_result, p_argc, pointers.Get());
  }
  // The status of a built-in or compiled call is not taken from the call itself: the interpreter's
  // unwinding flag tells whether an exception is on its way.
  return GetInterpreterExceptionState().unwinding ? ObjectCallStatus::Exception : ObjectCallStatus::Done;
}

ObjectCallStatus InvokeMethod(VVObjectBase* p_self, VVObjectBase* p_other, RValue* r_result,
                              const RValue& p_method, int32_t p_argc, RValue* p_args) {
  if (!IsMethodValue(p_method)) return ObjectCallStatus::Failed;
  auto* method = static_cast<CScriptRef*>(p_method.pObj);
  // A bound method runs on its bound self, and the self of the call becomes other. The two
  // assignments must keep this order, or the calling self would be lost; the p_other passed in is
  // dropped.
  if (IsKind(method->m_bound_self, ValueKind::Object) && method->m_bound_self.pObj) {
    p_other = p_self;
    p_self = method->m_bound_self.pObj;
  }
  return CallMethodObject(p_self, p_other, *r_result, method, p_argc, p_args);
}

ObjectCallStatus InvokeMethodOnSelf(VVObjectBase* p_self, RValue* r_result, const RValue& p_method,
                                    int32_t p_argc, RValue* p_args) {
  return InvokeMethod(p_self, p_self, r_result, p_method, p_argc, p_args);
}

ObjectCallStatus CallAccessorGetter(VVObjectBase* p_receiver, RValue* r_result, const RValue& p_pair) {
  CScriptRef* getter = PairMethod(p_pair, kPropertyGetterSlot);
  // A pair without a getter is no failure: the call reports Done and r_result keeps what the
  // caller put there.
  if (!getter) return ObjectCallStatus::Done;
  RValue method;
  RValueInitObject(&method, getter);
  return InvokeMethod(p_receiver, p_receiver, r_result, method, 0, nullptr);
}

ObjectCallStatus CallAccessorSetter(VVObjectBase* p_receiver, const RValue& p_value, const RValue& p_pair) {
  CScriptRef* setter = PairMethod(p_pair, kPropertySetterSlot);
  if (!setter) return ObjectCallStatus::Done;
  RValue method;
  RValueInitObject(&method, setter);
  // The setter gets a counted copy, so writing to its argument does not change p_value. Whatever
  // it returns is released with `ignored`.
  ScopedRValue argument;
  RValueAssign(argument.Get(), &p_value);
  ScopedRValue ignored;
  return InvokeMethod(p_receiver, p_receiver, ignored.Get(), method, 1, argument.Get());
}

}  // namespace script
