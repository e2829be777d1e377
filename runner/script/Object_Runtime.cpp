/*
 * Supplies the member hooks, prototypes and built-in objects on which property access by name
 * rests. Named members live in an object's variable map, while the elements of "Array" and
 * "Arguments" objects sit in the slots of an inner object; the class hooks choose between the two
 * by whether a name is all digits. Stores that are not elements travel along the prototype chain
 * to a define hook, or end in DefineOwnMember, which checks the attribute bits before
 * StoreOwnMember writes the cell. InitScriptObjectRuntime installs the default hooks for script
 * structs, and the shared object prototype is made at its first use and kept in the script state.
 */
#include "runner/script/Object_Runtime.h"

#include <cstring>

#include "runner/script/Array_Record.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Script_Main.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Value_Temp.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

// Returns a reference, so the same accessor serves to read, replace and clear the stored
// prototype. Null means that none has been made yet.
VVObjectBase*& StoredObjectPrototype() {
  return ScriptSystem::State().objects.object_prototype;
}

// The slot of "Arguments" and "Array" objects that holds their inner object of elements.
constexpr int32_t kInnerObjectSlot = 1;
// The fixed slot of a "Function" object that holds its "prototype" member.
constexpr int32_t kFunctionPrototypeSlot = 0;

// The element index a member name spells: -1 unless it is made of digits only. Long digit runs
// saturate, so that they count as out of every range.
int64_t DigitName(const char* p_name) {
  if (!p_name || !*p_name) return -1;
  int64_t value = 0;
  for (const char* cursor = p_name; *cursor; ++cursor) {
    // One other character makes the whole name ordinary, so "-1", "1.5" and "12a" give -1. Leading
    // zeros are accepted: "007" gives 7.
    if (*cursor < '0' || *cursor > '9') return -1;
    // Growth stops once the value reaches 2^40, far from overflowing int64_t, but the loop runs on
    // so that a later letter still gives -1.
    if (value < (int64_t{1} << 40)) value = value * 10 + (*cursor - '0');
  }
  return value;
}

// The cell of an element of the inner object, or null outside its slots.
RValue* ElementCell(VVObjectBase* p_inner, int64_t p_index) {
  // Takes DigitName's -1 as it comes, so callers can pass an ordinary name's index without a check
  // and get null.
  if (!p_inner || p_index < 0 || p_index >= int64_t(p_inner->SlotCount())) return nullptr;
  return &p_inner->m_slots[p_index];
}

// Empties a cell the way a script store of undefined does (the collector hears of the
// reference it loses), then leaves it p_kind.
void ClearCell(RValue* p_cell, ValueKind p_kind) {
  RValue undefined;
  RValueInitUndefined(&undefined);
  RValueAssign(p_cell, &undefined);
  p_cell->kind = uint32_t(p_kind);
}

// Stores into an element cell of p_inner, keeping the value's attribute bits.
void StoreElement(VVObjectBase* p_inner, RValue* p_cell, const RValue* p_value) {
  // The context is the inner object because it holds the cell, not the "Array" or "Arguments"
  // object in front of it.
  GcContextScope context(p_inner);
  RValueAssign(p_cell, p_value);
  // The bits are set after the assignment and masked, so nothing but member attributes reaches the
  // cell.
  p_cell->flags = p_value->flags & kMemberAttributes;
}

// The first define-member hook of the chain other than p_skip (the caller itself, which would
// otherwise call itself for ever), or DefineOwnMember.
void DefineThroughChainSkipping(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict,
                                DefineMemberHook p_skip) {
  int32_t depth = 0;
  for (VVObjectBase* object = p_object; object && depth < kMaxPrototypeChain;
       object = object->m_prototype, ++depth) {
    DefineMemberHook hook = object->MemberDefiner();
    if (!hook || hook == p_skip) continue;
    // The hook may belong to a prototype, but it is given p_object, so the member is defined on
    // the object the store began with. The first hook that is not skipped ends the walk.
    hook(p_object, p_name, p_value, p_strict);
    return;
  }
  DefineOwnMember(p_object, p_name, p_value, p_strict);
}

// Whether a define request may replace the existing member; r_flags receives the attributes to
// store. Follows the attribute rules of DefineOwnMember.
bool MayRedefine(const RValue& p_current, const RValue& p_request, uint32_t& r_flags) {
  uint32_t requested = p_request.flags & kMemberAttributes;
  uint32_t existing = p_current.flags & kMemberAttributes;
  r_flags = requested;
  // An unset request, or one that changes neither value nor attributes, passes before the stricter
  // rules, even for a member that is not configurable.
  if (IsUnset(p_request) || (SameValue(p_current, p_request) && existing == requested)) return true;
  bool configurable = (existing & kMemberConfigurable) != 0;
  // A member that is not configurable can be made neither configurable nor enumerable by a later
  // define.
  if (!configurable && ((requested & kMemberConfigurable) ||
                        ((requested & kMemberEnumerable) && !(existing & kMemberEnumerable))))
    return false;
  bool was_accessor = IsAccessorMember(p_current);
  bool is_accessor = IsAccessorMember(p_request);
  if (was_accessor != is_accessor) {
    if (!configurable) return false;
    constexpr uint32_t kKept = kMemberEnumerable | kMemberConfigurable;
    // On a change between plain value and accessor, the enumerable and configurable bits survive
    // only where both the request and the old member have them. A request for enumerable and
    // configurable over a member that is just configurable stores configurable alone.
    r_flags = (requested & ~kKept) | (requested & existing & kKept);
    return true;
  }
  if (was_accessor) {
    ReportRuntimeError("these are both accessors i guess??");
    return false;
  }
  // A member neither configurable nor writable keeps its value and cannot become writable again; a
  // request may still drop other bits. If it is writable but not configurable, its value may
  // change.
  if (!configurable && !(existing & kMemberWritable))
    return !(requested & kMemberWritable) && SameValue(p_current, p_request);
  return true;
}

// The construct hook of constructor "Function" objects: a plain object.
void ConstructPlainObject(RValue* r_result, CScriptRef*, VVObjectBase*, int32_t, RValue*) {
  CreatePlainObject(r_result);
}

VVObjectBase* MakeRootPrototype() {
  VVObjectBase* prototype =
      VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::SharedPrototype, false);
  prototype->m_flags |= kObjectExtensible;
  prototype->SetClassName("Object");
  prototype->SetMemberGetter(DefaultGetMember);
  // The container keeps the prototype alive for as long as the global struct lives, so it does not
  // depend on some object still using it.
  AddToObjectContainer(prototype);
  AddStructToStringMember(prototype);
  return prototype;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up
// ---------------------------------------------------------------------------------------------

void InitScriptObjectRuntime() {
  DefaultMemberHooks& members = GetDefaultMemberHooks();
  members.get = DefaultGetMember;
  members.remove = DefaultDeleteMember;
  members.define = DefineOwnMember;
  SetObjectRuntimeStarted(true);
}

// Clears the hooks that InitScriptObjectRuntime installed; the stored object prototype is dropped
// separately, by ForgetObjectPrototype.
void ResetScriptObjectRuntime() {
  GetDefaultMemberHooks() = DefaultMemberHooks{};
  SetObjectRuntimeStarted(false);
}

// ---------------------------------------------------------------------------------------------
// Predicates
// ---------------------------------------------------------------------------------------------

bool IsMethodObject(const VVObjectBase* p_object) {
  // The object kind is what permits the cast to CScriptRef, here and in Object_Property.cpp, so no
  // other class may carry this kind.
  return p_object && p_object->m_kind == ObjectKind::ScriptRef;
}

bool IsMethodValue(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Object) && IsMethodObject(p_value.pObj);
}

// Scripts and built-ins share one number range: script i is reported as i + kFirstScriptFunction,
// a built-in as its plain index. Both searches run from the end, so the highest index wins when
// several entries share the same code. -1 means no method or no match.
int32_t MethodFunctionIndex(const RValue& p_method) {
  if (!IsKind(p_method, ValueKind::Object) || !p_method.pObj ||
      p_method.pObj->m_kind != ObjectKind::ScriptRef)
    return -1;
  const auto* method = static_cast<const CScriptRef*>(p_method.pObj);
  if (method->m_script || method->m_compiled) {
    for (int32_t i = GetScriptCount() - 1; i >= 0; --i) {
      const CScript* script = GetScriptByIndex(i);
      if (!script) continue;
      // A script with bytecode is compared by that alone. The test for a null compiled function
      // matters because a bytecode method may have a null m_compiled, which would otherwise equal
      // an empty entry.
      const bool same = script->m_code ? script->m_code == method->m_script
                                       : script->m_compiled && script->m_compiled->function &&
                                             script->m_compiled->function == method->m_compiled;
      if (same) return i + kFirstScriptFunction;
    }
    // A method with script code is not looked up among the built-ins, even when it has a native
    // routine as well.
    return -1;
  }
  if (!method->m_native) return -1;
  for (int32_t i = BuiltinFunctionCount() - 1; i >= 0; --i)
    if (BuiltinFunctionAt(i)->function == method->m_native) return i;
  return -1;
}

bool IsAccessorMember(const RValue& p_value) {
  return IsKind(p_value, ValueKind::Object) && p_value.pObj &&
         p_value.pObj->m_kind == ObjectKind::PropertyPair;
}

bool IsPrimitiveValue(const RValue& p_value) {
  // Undefined and null are primitive values here, but unset is not: it falls to the default with
  // objects and the remaining kinds.
  switch (KindOf(p_value)) {
    case ValueKind::Real:
    case ValueKind::String:
    case ValueKind::Undefined:
    case ValueKind::Int32:
    case ValueKind::Int64:
    case ValueKind::Null:
    case ValueKind::Bool:
    case ValueKind::Ref:
      return true;
    default:
      return false;
  }
}

bool HasClassName(const VVObjectBase* p_object, const char* p_name) {
  return p_object && p_object->ClassName() && std::strcmp(p_object->ClassName(), p_name) == 0;
}

// ---------------------------------------------------------------------------------------------
// Member hooks
// ---------------------------------------------------------------------------------------------

RValue* StoreOwnMember(VVObjectBase* p_object, int32_t p_slot, const RValue* p_value, uint32_t p_flags) {
  // The copy is taken before the cell is looked up or created and holds no count of its own;
  // RValueAssign below makes the counted one.
  const RValue source = *p_value;  // p_value may be the cell itself
  RValue* cell = p_object->GetOrCreateMapVariable(p_slot);
  {
    GcContextScope context(p_object);
    RValueAssign(cell, &source);
  }
  // The caller's p_flags replace whatever bits the value carried, so attribute rules must be
  // settled before this call.
  cell->flags = p_flags;
  // Accessor values hold an object without being counted: the copy ran no barrier for it.
  if (IsKind(source, ValueKind::Accessor) && source.pObj) GCWriteBarrier(p_object, source.pObj);
  return cell;
}

VVObjectBase* InnerObjectOf(const VVObjectBase* p_object) {
  // A plain object is made without slots and gives null here. The class is not checked, so callers
  // must know that slot 1 of this object holds elements.
  if (!p_object || p_object->SlotCount() <= uint32_t(kInnerObjectSlot)) return nullptr;
  const RValue& inner = p_object->m_slots[kInnerObjectSlot];
  return IsKind(inner, ValueKind::Object) ? inner.pObj : nullptr;
}

// Answers for p_object alone; following prototypes is left to GetPropertyByName. Unset is the sign
// of a missing member that its walk depends on.
void DefaultGetMember(VVObjectBase* p_object, RValue* r_result, const char* p_name) {
  RValue* member = p_object ? p_object->FindVariable(VariableSlotFromName(p_name)) : nullptr;
  if (member) {
    // The result must carry the member's attribute bits too: CanPutProperty and SetPropertyByName
    // read them from it.
    RValueAssign(r_result, member);
    return;
  }
  RValueFree(r_result);
  RValueInitUnset(r_result);
}

void DefaultDeleteMember(VVObjectBase* p_object, RValue* r_result, const char* p_name, bool p_strict) {
  if (HasClassName(p_object, "Array") || HasClassName(p_object, "Arguments")) {
    int64_t index = DigitName(p_name);
    // Deleting an element leaves undefined in its slot and moves no other element. An index
    // outside the slots answers false, while a missing named member below answers true.
    if (index >= 0) {
      RValue* element = ElementCell(InnerObjectOf(p_object), index);
      if (element) ClearCell(element, ValueKind::Undefined);
      RValueSetBool(r_result, element != nullptr);
      return;
    }
  }
  int32_t slot = VariableSlotLookup(p_name);
  RValue* member = slot >= 0 ? p_object->FindVariable(slot) : nullptr;
  if (!member || IsUnset(*member)) {
    RValueSetBool(r_result, true);
    return;
  }
  // Without the configurable bit the member stays, and the answer is false; p_strict only adds the
  // error report.
  if (!(member->flags & kMemberConfigurable)) {
    RValueSetBool(r_result, false);
    if (p_strict) ReportRuntimeError("Trying to delete a non-configurable variable in a strict mode script.");
    return;
  }
  // The cell stays in the map but reads as missing, so prototypes show through again and
  // DefineOwnMember treats the name as free.
  ClearCell(member, ValueKind::Unset);
  RValueSetBool(r_result, true);
}

void DefineOwnMember(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool) {
  int32_t slot = VariableSlotFromName(p_name);
  RValue* current = p_object->FindVariable(slot);
  // A member that holds undefined is treated like a missing one: its old attributes are not
  // consulted, and the new ones come from p_value. An object that is not extensible ignores the
  // request without a report.
  if (!current || IsUnset(*current) || IsUndefined(*current)) {
    if (p_object->IsExtensible()) StoreOwnMember(p_object, slot, p_value, p_value->flags & kMemberAttributes);
    return;
  }
  uint32_t flags = 0;
  if (MayRedefine(*current, *p_value, flags)) StoreOwnMember(p_object, slot, p_value, flags);
}

void ArgumentsGetMember(VVObjectBase* p_object, RValue* r_result, const char* p_name) {
  // Digit names outside the inner slots fall through to the variable map, like "length" and other
  // ordinary names.
  if (RValue* element = ElementCell(InnerObjectOf(p_object), DigitName(p_name))) {
    RValueAssign(r_result, element);
    return;
  }
  DefaultGetMember(p_object, r_result, p_name);
}

void ArgumentsSetMember(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict) {
  VVObjectBase* inner = InnerObjectOf(p_object);
  // Only existing elements are written here. With 2 slots, "1" is stored as an element, while "5"
  // becomes an ordinary named member and the inner object does not grow.
  if (RValue* element = ElementCell(inner, DigitName(p_name))) {
    StoreElement(inner, element, p_value);
    return;
  }
  DefineThroughChainSkipping(p_object, p_name, p_value, p_strict, ArgumentsSetMember);
}

void ArraySetMember(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict) {
  VVObjectBase* inner = InnerObjectOf(p_object);
  int64_t index = DigitName(p_name);
  // Unlike "Arguments", an "Array" grows its inner object to take a new index. Indexes from
  // kMaxArrayLength up become named members, and the test comes before the value is narrowed to
  // int32_t.
  if (inner && index >= 0 && index < kMaxArrayLength) {
    inner->SetSlotGrowing(int32_t(index), p_value);
    return;
  }
  DefineThroughChainSkipping(p_object, p_name, p_value, p_strict, ArraySetMember);
}

void DefineThroughChain(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict) {
  // Null skips no hook, since objects without a define hook are passed over anyway.
  DefineThroughChainSkipping(p_object, p_name, p_value, p_strict, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------------------------

VVObjectBase* ObjectPrototype() {
  VVObjectBase* stored = StoredObjectPrototype();
  return stored ? stored : CreateObjectPrototype();
}

VVObjectBase* CreateObjectPrototype() {
  // Makes a new prototype at every call and replaces the stored one; objects linked to the old one
  // keep it. ObjectPrototype calls this only when none is stored.
  StoredObjectPrototype() = MakeRootPrototype();
  return StoredObjectPrototype();
}

void ForgetObjectPrototype() {
  // Drops only the stored pointer. The object itself is not freed here, and the next
  // ObjectPrototype call makes another.
  StoredObjectPrototype() = nullptr;
}

void CreatePlainObject(RValue* r_result) {
  // Fetched first because this may have to build the prototype, which is better done before the
  // new object exists with nothing referring to it.
  VVObjectBase* prototype = ObjectPrototype();
  VVObjectBase* object =
      VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  object->m_flags |= kObjectExtensible;
  // The default hooks, as a struct's: deleting and defining its members answer as they do for any
  // struct, not by what its block last was.
  object->SetClass("Object", DefaultGetMember, DefaultDeleteMember, DefineOwnMember);
  object->m_prototype = prototype;
  // m_prototype is written directly, not through RValueAssign, so the collector has to be told of
  // the new reference here.
  GCWriteBarrier(object, prototype);
  RValueSetObject(r_result, object);
}

// p_length serves twice, as the fixed argument count for calls and as the "length" member that
// scripts read. The function comes back with nothing referring to it, so the caller must store it
// where the collector can reach it.
CScriptRef* CreateNativeFunctionObject(BuiltinRoutine p_function, int32_t p_length, bool p_constructor) {
  auto* function = new CScriptRef();
  function->m_prototype = MethodPrototype();
  GCWriteBarrier(function, function->m_prototype);
  function->m_flags |= kObjectExtensible;
  function->SetClass("Function", DefaultGetMember, DefaultDeleteMember, DefineOwnMember);
  function->m_native = p_function;
  function->m_native_arguments = p_length;
  function->m_has_instance = FunctionHasInstance;
  function->m_construct = p_constructor ? ConstructPlainObject : nullptr;
  RValue length;
  RValueInitReal(&length, double(p_length));
  // Stored with no attribute bits, so scripts can neither assign to "length" nor delete it.
  StoreOwnMember(function, VariableSlotFromName("length"), &length, 0);
  return function;
}

void CreateArgumentsObject(RValue* r_result, CScriptRef* p_method, int32_t p_argc, const RValue* p_args,
                           bool p_strict) {
  int32_t passed = p_argc > 0 ? p_argc : 0;
  ScopedRValue declared;
  if (p_method) GetPropertyByName(p_method, declared.Get(), "length");
  int32_t declared_count = IsNumberKind(declared.Value()) ? RValueToInt32(declared.Value()) : 0;
  if (declared_count < 0) declared_count = 0;
  if (declared_count > kMaxDeclaredArguments) declared_count = kMaxDeclaredArguments;
  // There is a slot for each declared parameter and each passed argument, but "length" tells only
  // what was passed: 3 declared and 1 passed gives 3 slots, the last two undefined, and a "length"
  // of 1.
  int32_t count = declared_count > passed ? declared_count : passed;

  CreatePlainObject(r_result);
  VVObjectBase* object = r_result->pObj;
  // The class name is more than a label: SetPropertyByName and DefaultDeleteMember compare it to
  // send digit names to the inner object.
  object->SetClassName("Arguments");
  object->SetMemberGetter(ArgumentsGetMember);
  RValue length;
  RValueInitReal(&length, double(passed));
  StoreOwnMember(object, VariableSlotFromName("length"), &length, kMemberHidden);

  VVObjectBase* inner =
      VVObjectBase::AllocFromPool(uint32_t(count), uint32_t(ValueKind::Undefined), ObjectKind::Struct, true);
  RValue inner_value;
  RValueInitObject(&inner_value, inner);
  // The inner object is linked before its elements are filled in, so from here on it is reached
  // through the arguments object.
  object->SetSlotGrowing(kInnerObjectSlot, &inner_value);
  for (int32_t i = 0; i < passed; ++i) {
    RValue argument = p_args[i];
    // Attribute bits left over from the caller's value must not carry over, as StoreElement keeps
    // the bits it is given.
    argument.flags = kMemberDefault;
    StoreElement(inner, &inner->m_slots[i], &argument);
  }
  // "callee" gives scripts the running method; strict code and calls without a method go without
  // it.
  if (p_strict || !p_method) return;
  RValue callee;
  RValueInitObject(&callee, p_method);
  callee.flags = kMemberHidden;
  DefineThroughChain(object, "callee", &callee, false);
}

HasInstanceAnswer FunctionHasInstance(CScriptRef* p_function, const RValue& p_value) {
  // This test comes first, so a number or string answers No even when the function has no
  // prototype object.
  if (!IsKind(p_value, ValueKind::Object)) return HasInstanceAnswer::No;
  const RValue* prototype_member =
      p_function && p_function->SlotCount() > 0 ? &p_function->m_slots[kFunctionPrototypeSlot] : nullptr;
  if (!prototype_member || !IsKind(*prototype_member, ValueKind::Object) || !prototype_member->pObj)
    return HasInstanceAnswer::NotAnObject;
  int32_t depth = 0;
  // The search starts at the value's prototype, not at the value, so a function's own "prototype"
  // object is not an instance of it unless it appears further up its own chain.
  for (VVObjectBase* object = p_value.pObj ? p_value.pObj->m_prototype : nullptr;
       object && depth < kMaxPrototypeChain; object = object->m_prototype, ++depth)
    if (object == prototype_member->pObj) return HasInstanceAnswer::Yes;
  return HasInstanceAnswer::No;
}

void AddStructToStringMember(VVObjectBase* p_prototype) {
  RValue function;
  // Each prototype gets a function object of its own, which takes no arguments and has no
  // construct hook. StoreOwnMember right after makes the prototype hold it.
  RValueInitObject(&function, CreateNativeFunctionObject(StructToTextRoutine, 0, false));
  StoreOwnMember(p_prototype, VariableSlotFromName("toString"), &function, kMemberHidden);
}

}  // namespace script
