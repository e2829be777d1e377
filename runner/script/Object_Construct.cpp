// The built-ins that create and test objects (Object_Builtins.h): `new`, array and object
// literals, property pairs, instanceof and typeof.

#include <cstring>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Builtin_Arguments.h"
#include "runner/script/Code_Calls.h"
#include "runner/script/Code_Main.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Builtins.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Exception_Builtins.h"
#include "runner/script/Script_Main.h"
#include "runner/script/String_Record.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

// Slot indexes inside a property pair, which BuiltinNewProperty allocates with two slots. The
// script passes the accessors the other way round, setter first.
constexpr int32_t kGetterSlot = 0;
constexpr int32_t kSetterSlot = 1;

// Raises the pending-construction count to 1 for a constructor's call and puts the old count
// back on every exit.
class ConstructionScope {
 public:
  // The old count is saved before it is overwritten, so scopes nest: an outer one that finds 0
  // sets 1, a constructor that itself uses `new` saves that 1 and leaves 1 behind, and the outer
  // exit brings back 0. Copying is deleted because a copy would restore the count a second time.
  ConstructionScope() : m_saved(PendingConstructions()) { PendingConstructions() = 1; }
  ~ConstructionScope() { PendingConstructions() = m_saved; }
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;

 private:
  int32_t m_saved;
};

// Sets the current owner stamp for a scope.
class OwnerStampScope {
 public:
  // The stamp is runtime-wide state, so array writes made by called code within the scope see it
  // too. Keep the scope as short as the work that needs it.
  explicit OwnerStampScope(int64_t p_owner) : m_saved(GetArrayRuntime().current_owner) {
    GetArrayRuntime().current_owner = p_owner;
  }
  ~OwnerStampScope() { GetArrayRuntime().current_owner = m_saved; }
  OwnerStampScope(const OwnerStampScope&) = delete;
  OwnerStampScope& operator=(const OwnerStampScope&) = delete;

 private:
  int64_t m_saved;
};

// Counted copies of arguments in one block, released on every exit.
class ConstructArgumentCopies {
 public:
  // A negative count becomes 0, and room for at least one value is requested even then, so the
  // block size is never zero. If the allocation fails the count drops to 0, which keeps the
  // destructor and users of Count() away from the null block.
  ConstructArgumentCopies(int32_t p_count, const RValue* p_args) : m_count(p_count > 0 ? p_count : 0) {
    m_values = static_cast<RValue*>(MemAlloc(sizeof(RValue) * size_t(m_count ? m_count : 1)));
    for (int32_t i = 0; m_values && i < m_count; ++i) RValueCopyConstruct(&m_values[i], &p_args[i]);
    if (!m_values) m_count = 0;
  }
  ~ConstructArgumentCopies() {
    for (int32_t i = 0; i < m_count; ++i) RValueFree(&m_values[i]);
    MemFree(m_values);
  }
  ConstructArgumentCopies(const ConstructArgumentCopies&) = delete;
  ConstructArgumentCopies& operator=(const ConstructArgumentCopies&) = delete;
  RValue* Values() { return m_values; }
  int32_t Count() const { return m_count; }

 private:
  int32_t m_count;
  RValue* m_values;
};

// A script function given by number as constructor: the global variable named after the script,
// made a method value for it when the global struct has none. False when n names no script.
bool ScriptConstructor(int32_t p_function, RValue* r_constructor) {
  // The range test comes first so that a lower function number never turns into a negative script
  // index.
  if (p_function < kFirstScriptFunction || !GetScriptByIndex(p_function - kFirstScriptFunction)) return false;
  VVObjectBase* global = GCGlobalStruct();
  int32_t slot = VariableSlotFromName(GetScriptName(p_function));
  RValue* variable = global ? global->FindVariable(slot) : nullptr;
  if (!variable || IsUnset(*variable)) {
    ScopedRValue method;
    RValueInitFunctionMethod(method.Get(), p_function, nullptr);
    // Without a global struct there is nowhere to keep the method value, so the caller gets a
    // fresh one each time.
    if (!global) {
      RValueAssign(r_constructor, method.Get());
      return true;
    }
    // Keeping the method in the global struct lets a later `new` of the same script reuse this
    // method object, and with it the same construction prototype. The variable now points at the
    // stored value, since the temporary is released at the end of this block.
    variable = StoreOwnMember(global, slot, method.Get(), kMemberDefault);
  }
  RValueAssign(r_constructor, variable);
  return true;
}

// Runs constructor p_method for the new object, with the remaining arguments.
void RunConstructor(CScriptRef* p_method, VVObjectBase* p_object, VVObjectBase* p_self, int32_t p_argc,
                    RValue* p_args) {
  if (!(p_method->m_flags & kObjectConstructor))
    ReportRuntimeError("target function for 'new' must be a constructor");
  // A method without a construction prototype leaves the new object's root prototype in place.
  if (p_method->m_static_struct) {
    // The link is a plain pointer store, so the collector has to be told of it by the write
    // barrier that follows.
    p_object->m_prototype = p_method->m_static_struct;
    GCWriteBarrier(p_object, p_method->m_static_struct);
  }
  if (p_method->m_script && p_method->m_script->m_name) {
    p_object->SetClassName(p_method->m_script->m_name);
    if (p_object->m_prototype) p_object->m_prototype->SetClassName(p_method->m_script->m_name);
  }
  GcContextScope context(p_object);
  // In the constructor, self is the new object. Its other is the object the method is bound to, or
  // the caller's self when the method is bound to nothing or to a null object.
  bool bound = IsKind(p_method->m_bound_self, ValueKind::Object) && p_method->m_bound_self.pObj;
  VVObjectBase* other = bound ? p_method->m_bound_self.pObj : p_self;
  ConstructionScope construction;
  ScopedRValue dropped;  // the constructor's own result is not the answer
  // Compiled functions take an array of pointers to the arguments, so they work on the caller's
  // values in place. The copies made further down serve only the path through CallMethodObject.
  if (p_method->m_compiled) {
    std::vector<RValue*> pointers(size_t(p_argc > 0 ? p_argc : 0));
    for (size_t i = 0; i < pointers.size(); ++i) pointers[i] = &p_args[i];
    p_method->m_compiled(p_object, other, *dropped.Get(), p_argc, pointers.data());
    return;
  }
  ConstructArgumentCopies copies(p_argc, p_args);
  static_cast<void>(
      CallMethodObject(p_object, other, *dropped.Get(), p_method, copies.Count(), copies.Values()));
}

// A missing argument reads as unset and so answers "undefined" instead of throwing, and null
// answers "object" as in JavaScript. Kinds that break out of the switch give "[[unknown]]". Each
// answer is a literal, which BuiltinTypeOf relies on when it stores the text as a static string.
const char* TypeName(const RValue& p_value) {
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Ref:
      return "number";
    case ValueKind::String:
      return "string";
    case ValueKind::Undefined:
    case ValueKind::Unset:
      return "undefined";
    case ValueKind::Object:
      return IsMethodValue(p_value) ? "function" : "object";
    case ValueKind::Null:
      return "object";
    case ValueKind::Bool:
      return "boolean";
    case ValueKind::Array:
    case ValueKind::Ptr:
    case ValueKind::Vec3:
    case ValueKind::Vec4:
    case ValueKind::Vec44:
    case ValueKind::Accessor:
    case ValueKind::Iterator:
      break;
  }
  return "[[unknown]]";
}

// A method value stored as an accessor; anything else means "none" and is stored undefined.
void StoreAccessor(VVObjectBase* p_pair, int32_t p_slot, const RValue& p_method) {
  // The slot is overwritten without being freed first, so the pair must be freshly allocated, as
  // it is in BuiltinNewProperty.
  RValue* slot = &p_pair->m_slots[p_slot];
  if (!IsMethodValue(p_method)) {
    RValueInitUndefined(slot);
    return;
  }
  slot->v64 = 0;
  slot->pObj = p_method.pObj;
  slot->flags = 0;
  // The Accessor kind marks the method as one to call when the member is used, where a plain
  // method value would itself be the member's value.
  slot->kind = uint32_t(ValueKind::Accessor);
  GCWriteBarrier(p_pair, p_method.pObj);
}

}  // namespace

// Gives callers one test, IsUnset, for both a missing argument and one passed as unset. The
// reference points into p_args or at a static made on first use, so it must not be kept longer
// than the arguments live.
const RValue& ArgumentOrUnset(int p_argc, const RValue* p_args, int p_index) {
  static const RValue kUnset = [] {
    RValue value;
    RValueInitUnset(&value);
    return value;
  }();
  return p_index >= 0 && p_index < p_argc ? p_args[p_index] : kUnset;
}

// The arguments are the constructor followed by its own arguments: for F, a, b the constructor F
// runs with a count of 2, starting at a. The plain object goes into r_result before F is examined,
// so the error exits below leave an empty object there.
void BuiltinNewTSLObject(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int p_argc, RValue* p_args) {
  CreatePlainObject(&r_result);
  VVObjectBase* object = r_result.pObj;
  const RValue& given = ArgumentOrUnset(p_argc, p_args, 0);
  ScopedRValue constructor;
  if (IsKind(given, ValueKind::Object)) {
    RValueAssign(constructor.Get(), &given);
  } else if (IsUnset(given)) {
    ThrowReferenceError("Trying to find a constructor which does not exist");
    return;
  } else if (!IsNumberKind(given) && !IsKind(given, ValueKind::Ref)) {
    ReportRuntimeError("Trying to construct something that isn't a function");
    return;
  } else if (!ScriptConstructor(RValueToInt32(given), constructor.Get())) {
    // A number that names no script is kept as it is, so the method check below reports it just as
    // it reports an object that is no method.
    RValueAssign(constructor.Get(), &given);
  }
  if (!IsMethodValue(constructor.Value())) {
    ReportRuntimeError("Trying to construct something that isn't a function");
    return;
  }
  // The check above makes the cast valid. An absent constructor reads as unset and has already
  // returned, so p_argc is at least 1 here and the count passed on cannot be negative.
  RunConstructor(static_cast<CScriptRef*>(constructor.Value().pObj), object, p_self, p_argc - 1, p_args + 1);
}

// Unlike BuiltinNewTSLObject, this makes no object itself and accepts no script number: the
// method's m_construct hook builds the result and writes r_result. On the error exits r_result is
// left untouched.
void BuiltinNew(RValue& r_result, VVObjectBase*, VVObjectBase* p_other, int p_argc, RValue* p_args) {
  const RValue& given = ArgumentOrUnset(p_argc, p_args, 0);
  if (IsUnset(given)) {
    ThrowReferenceError("Trying to find a constructor which does not exist");
    return;
  }
  if (!IsKind(given, ValueKind::Object)) {
    ReportRuntimeError("Trying to construct something which isn't an object");
    return;
  }
  if (!IsMethodValue(given)) {
    ReportRuntimeError("Trying to construct something that isn't a function");
    return;
  }
  auto* method = static_cast<CScriptRef*>(given.pObj);
  // The hook is optional, so being a method value is not enough to be constructible.
  if (!method->m_construct) {
    ReportRuntimeError("Trying to construct something that does not have a constructor");
    return;
  }
  GcContextScope context(method);
  method->m_construct(&r_result, method, p_other, p_argc - 1, p_args + 1);
}

void BuiltinNewTSLArray(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // Filled without copy-on-write: the owner stamp is 0 while the elements go in.
  OwnerStampScope stamp(0);
  // The array is filled in a temporary and r_result is freed only after the last argument has been
  // read, so a result that shares storage with an argument does no harm.
  ScopedRValue array;
  RValueInitNewArray(array.Get(), p_argc > 0 ? p_argc : 0);
  // From the last element to the first: the record has its full length from the first store.
  for (int i = p_argc - 1; i >= 0; --i) ArraySetElementNoCopy(array.Get(), &p_args[i], nullptr, i);
  RValueFree(&r_result);
  r_result = array.Release();
}

// Arguments alternate between name and value: a, 1, b, 2, c gives a = 1 and b = 2, and c is
// dropped because 4 + 1 < 5 is false.
void BuiltinNewObject(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  ScopedRValue made;
  CreatePlainObject(made.Get());
  VVObjectBase* object = made.Value().pObj;
  // Pairs only: a name without a value after it is left out.
  for (int i = 0; i + 1 < p_argc; i += 2) {
    // A string's own text is used directly; other kinds are turned into text first, so a number
    // can name a member too.
    const char* name =
        IsKind(p_args[i], ValueKind::String) ? StringText(p_args[i]) : ArgumentToString(p_args, i);
    StoreOwnMember(object, VariableSlotFromName(name), &p_args[i + 1], kMemberDefault);
  }
  RValueFree(&r_result);
  r_result = made.Release();
}

void BuiltinNewProperty(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  VVObjectBase* pair =
      VVObjectBase::AllocFromPool(2, uint32_t(ValueKind::Unset), ObjectKind::PropertyPair, true);
  pair->m_flags |= kObjectExtensible;
  // Argument 1 is the getter and argument 0 the setter. Either may be missing, as StoreAccessor
  // then stores undefined for it.
  StoreAccessor(pair, kGetterSlot, ArgumentOrUnset(p_argc, p_args, 1));
  StoreAccessor(pair, kSetterSlot, ArgumentOrUnset(p_argc, p_args, 0));
  RValueSetObject(&r_result, pair);
}

void BuiltinInstanceOf(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  const RValue& function = ArgumentOrUnset(p_argc, p_args, 0);
  const RValue& value = ArgumentOrUnset(p_argc, p_args, 1);
  // False is set ahead of the checks, so the early returns below, including the one for a null
  // function object, already have their answer.
  RValueSetBool(&r_result, false);
  if (IsUnset(value)) return ThrowReferenceError("lhs of instanceof does not exist");
  if (IsUnset(function)) return ThrowReferenceError("rhs of instanceof does not exist");
  if (!IsKind(function, ValueKind::Object))
    return ReportRuntimeError("Trying to look for instances of something which isn't an object");
  if (!function.pObj) return;
  if (!IsMethodObject(function.pObj))
    return ReportRuntimeError("Trying to find instances of something which isn't a function (2)");
  auto* method = static_cast<CScriptRef*>(function.pObj);
  if (!method->m_has_instance)
    return ReportRuntimeError("Trying to find instances of something which isn't a function (1)");
  // The function's own hook decides. An answer of NotAnObject is reported as an error and leaves
  // the result false.
  switch (method->m_has_instance(method, value)) {
    case HasInstanceAnswer::NotAnObject:
      return ReportRuntimeError("Left-hand side of instanceof is not an object");
    case HasInstanceAnswer::Yes:
      return RValueSetBool(&r_result, true);
    case HasInstanceAnswer::No:
      return;
  }
}

void BuiltinTypeOf(RValue& r_result, VVObjectBase*, VVObjectBase*, int p_argc, RValue* p_args) {
  // The kind is read before r_result is freed, so the order matters if the result is also the
  // argument.
  const char* name = TypeName(ArgumentOrUnset(p_argc, p_args, 0));
  RValueFree(&r_result);
  RValueInitStaticString(&r_result, name);
}

}  // namespace script
