// Variables by name or slot id on instances, structs and the global struct; struct walks and
// static structs.
#include <cstring>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/World.h"

namespace builtins {

using script::ObjectKind;
using script::RValue;
using script::ValueKind;
using script::VVObjectBase;

namespace {

constexpr int32_t kWhole = script::kArrayWholeValue;

bool IsInstanceObject(const VVObjectBase* p_object) {
  return p_object && p_object->m_kind == ObjectKind::Instance;
}

// The object a struct-or-method value holds, else null.
VVObjectBase* HeldObject(const RValue& p_value) {
  return script::IsKind(p_value, ValueKind::Object) ? p_value.pObj : nullptr;
}

// The first object a target names: a struct-or-method value's object, else the first instance
// (or the global struct) of the target number.
VVObjectBase* FirstTarget(VVObjectBase* p_self, VVObjectBase* p_other, RValue* p_args, int32_t p_index) {
  if (VVObjectBase* held = HeldObject(p_args[p_index])) return held;
  return script::FindFirstInstance(p_self, p_other, script::ArgumentToInt32(p_args, p_index));
}

// The slot of a name for reading or removing: a built-in variable's id, else the name's slot
// when it was ever used, else -1.
int32_t SlotForRead(const char* p_name) {
  int32_t builtin = script::FindBuiltinVariable(p_name);
  return builtin >= 0 ? builtin : script::VariableSlotFromNameOrBuiltin(p_name);
}

// The slot of a name for writing, created for a new name.
int32_t SlotForWrite(const char* p_name) {
  int32_t builtin = script::FindBuiltinVariable(p_name);
  return builtin >= 0 ? builtin : script::VariableSlotFromName(p_name);
}

bool IsInstanceBuiltin(int32_t p_slot) {
  return p_slot >= 0 && p_slot < script::BuiltinInstanceVariableCount();
}
bool IsGlobalBuiltin(int32_t p_slot) {
  return p_slot >= script::BuiltinInstanceVariableCount() && p_slot < script::BuiltinVariableCount();
}

// Reads p_slot of p_object (built-in getters, own variables, then prototypes) into r_result;
// undefined when the read fails or finds an unset value.
void ReadVariable(VVObjectBase* p_object, int32_t p_slot, RValue& r_result) {
  RValue value;
  script::RValueInitUnset(&value);
  bool found =
      p_object && p_slot >= 0 && script::GetObjectVariable(p_object, p_slot, kWhole, &value, false, false);
  if (!found || script::IsUnset(value)) {
    script::RValueFree(&value);
    script::RValueSetUndefined(&r_result);
    return;
  }
  script::RValueFree(&r_result);
  r_result = value;  // the read's reference moves into the result
}

// Whether p_object has the variable: an instance through a read that finds a set value, any
// other object in its own map or up its prototype chain.
bool HasVariable(VVObjectBase* p_object, int32_t p_slot) {
  if (p_slot < 0) return false;
  if (IsInstanceObject(p_object)) {
    RValue value;
    script::RValueInitUnset(&value);
    bool found =
        script::GetObjectVariable(p_object, p_slot, kWhole, &value, false, false) && !script::IsUnset(value);
    script::RValueFree(&value);
    return found;
  }
  int32_t walked = 0;
  for (VVObjectBase* object = p_object; object && walked < script::kMaxPrototypeChain;
       object = object->m_prototype, ++walked)
    if (object->FindVariable(p_slot)) return true;
  return false;
}

// Whether a target has the variable; a number target tests every live instance it names.
bool TargetHasVariable(VVObjectBase* p_self, VVObjectBase* p_other, RValue* p_args, int32_t p_slot) {
  if (VVObjectBase* held = HeldObject(p_args[0])) return HasVariable(held, p_slot);
  world::InstanceIterator instances(script::ArgumentToInt32(p_args, 0), p_self, p_other, false);
  for (VVObjectBase* object; (object = instances.Current()) != nullptr; instances.Advance()) {
    const world::CInstance* instance = world::InstanceFromObject(object);
    if (instance != nullptr && !world::InstanceIsLive(*instance)) continue;
    if (HasVariable(object, p_slot)) return true;
  }
  return false;
}

// Refuses internal and empty names with a report; the assignment goes on when errors are
// suppressed.
void CheckNameForSet(const char* p_name, const char* p_empty_message) {
  if (p_name[0] == '@' && p_name[1] == '@')
    script::ReportRuntimeError("illegal to use internal names (names that start with @@)");
  else if (p_name[0] == '\0')
    script::ReportRuntimeError("%s", p_empty_message);
}

void AssignByName(VVObjectBase* p_self, VVObjectBase* p_other, RValue* p_args) {
  const char* name = script::ArgumentToString(p_args, 1);
  CheckNameForSet(name, "variable_struct_set: illegal to use empty names");
  VVObjectBase* target = FirstTarget(p_self, p_other, p_args, 0);
  if (!target) return;
  (void)script::SetObjectVariable(target, SlotForWrite(name), kWhole, &p_args[2]);
}

// Takes p_name out of p_object's own map: the value is released and its cell given back.
void RemoveByName(VVObjectBase* p_object, const char* p_name) {
  if (!p_object || !p_object->Variables()) return;
  int32_t slot = SlotForRead(p_name);
  if (slot < 0) return;
  if (!p_object->FindVariable(slot) && script::FindBuiltinVariable(p_name) == slot) {
    // A struct may hold a script variable that shares a built-in variable's name.
    int32_t script_slot = script::VariableSlotLookup(p_name);
    if (script_slot >= 0) slot = script_slot;
  }
  p_object->RemoveVariable(slot);
}

// The two arguments and the result of one callback, released on every exit.
struct CallValues {
  RValue values[3];
  CallValues() {
    for (RValue& value : values) script::RValueInitUndefined(&value);
  }
  ~CallValues() {
    for (RValue& value : values) script::RValueFree(&value);
  }
  CallValues(const CallValues&) = delete;
  CallValues& operator=(const CallValues&) = delete;
};

#define VARIABLE_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

// --- Global struct ---------------------------------------------------------------------------

VARIABLE_BUILTIN(GlobalExists) {
  int32_t slot = SlotForRead(script::ArgumentToString(p_args, 0));
  bool exists = false;
  if (slot >= 0 && script::GCGlobalStruct()) {
    RValue value;
    script::RValueInitUnset(&value);
    exists = script::GetObjectVariable(script::GCGlobalStruct(), slot, kWhole, &value, false, false) &&
             !script::IsUnset(value);
    script::RValueFree(&value);
  }
  script::RValueSetBool(&r_result, exists);
}

VARIABLE_BUILTIN(GlobalGet) {
  const char* name = script::ArgumentToString(p_args, 0);
  int32_t slot = SlotForRead(name);
  script::RValueSetUndefined(&r_result);
  if (slot < 0 || IsInstanceBuiltin(slot)) return;
  if (IsGlobalBuiltin(slot)) {
    RValue value;
    script::RValueInitUnset(&value);
    bool read =
        script::GetBuiltinVariable(script::GCGlobalStruct(), slot, kWhole, &value) && !script::IsUnset(value);
    if (read) script::RValueAssign(&r_result, &value);
    script::RValueFree(&value);
    return;
  }
  ReadVariable(script::GCGlobalStruct(), slot, r_result);
}

VARIABLE_BUILTIN(GlobalSet) {
  const char* name = script::ArgumentToString(p_args, 0);
  int32_t slot = SlotForWrite(name);
  if (IsInstanceBuiltin(slot)) return;
  if (IsGlobalBuiltin(slot)) {
    const script::BuiltinVariable* entry = script::BuiltinVariableAt(slot);
    if (entry && entry->settable) (void)entry->setter(script::GCGlobalStruct(), kWhole, &p_args[1]);
    return;
  }
  script::StoreGlobalVariable(slot, kWhole, &p_args[1]);
}

// --- Instances and structs -------------------------------------------------------------------

VARIABLE_BUILTIN(Exists) {
  int32_t slot = SlotForRead(script::ArgumentToString(p_args, 1));
  script::RValueSetBool(&r_result, slot >= 0 && TargetHasVariable(p_self, p_other, p_args, slot));
}

VARIABLE_BUILTIN(ExistsFromHash) {
  script::RValueSetBool(&r_result,
                        TargetHasVariable(p_self, p_other, p_args, script::ArgumentToInt32(p_args, 1)));
}

VARIABLE_BUILTIN(Get) {
  int32_t slot = SlotForRead(script::ArgumentToString(p_args, 1));
  ReadVariable(FirstTarget(p_self, p_other, p_args, 0), slot, r_result);
}

VARIABLE_BUILTIN(GetFromHash) {
  int32_t slot = script::ArgumentToInt32(p_args, 1);
  ReadVariable(FirstTarget(p_self, p_other, p_args, 0), slot, r_result);
}

VARIABLE_BUILTIN(Set) {
  AssignByName(p_self, p_other, p_args);
}

VARIABLE_BUILTIN(SetFromHash) {
  int32_t slot = script::ArgumentToInt32(p_args, 1);
  VVObjectBase* target = FirstTarget(p_self, p_other, p_args, 0);
  if (target && slot >= 0) (void)script::SetObjectVariable(target, slot, kWhole, &p_args[2]);
}

// The assignment of the pre and post forms; r_old (when given) receives the value held before:
// the target's own variable for a script variable, else what a read finds.
void AssignKeepingOld(VVObjectBase* p_target, int32_t p_slot, const RValue* p_value, RValue* r_old) {
  bool script_variable = p_slot >= script::BuiltinVariableCount() && p_target != script::GCGlobalStruct();
  if (r_old && script_variable) {
    RValue* own = p_target->FindVariable(p_slot);
    if (own && !script::IsUnset(*own))
      script::RValueAssign(r_old, own);
    else
      script::RValueSetUndefined(r_old);
  } else if (r_old) {
    ReadVariable(p_target, p_slot, *r_old);
  }
  (void)script::SetObjectVariable(p_target, p_slot, kWhole, p_value);
}

VARIABLE_BUILTIN(SetPre) {
  const char* name = script::ArgumentToString(p_args, 1);
  CheckNameForSet(name, "illegal to use empty names");
  VVObjectBase* target = FirstTarget(p_self, p_other, p_args, 0);
  if (!target) return;
  AssignKeepingOld(target, SlotForWrite(name), &p_args[2], nullptr);
  script::RValueAssign(&r_result, &p_args[2]);
}

VARIABLE_BUILTIN(SetPost) {
  const char* name = script::ArgumentToString(p_args, 1);
  CheckNameForSet(name, "variable_struct_set: illegal to use empty names");
  VVObjectBase* target = FirstTarget(p_self, p_other, p_args, 0);
  if (!target) return;
  AssignKeepingOld(target, SlotForWrite(name), &p_args[2], &r_result);
}

VARIABLE_BUILTIN(GetNames) {
  VVObjectBase* target = FirstTarget(p_self, p_other, p_args, 0);
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  script::VariableMap* map = target ? target->Variables() : nullptr;
  if (!map) return;
  int32_t stored = 0;
  map->ForEach([&](int32_t p_slot, RValue*&) {
    const char* name = script::VariableNameFromSlot(p_slot);
    if (std::strncmp(name, "<u", 2) == 0) return;  // a slot without a name
    RValue text;
    script::RValueInitStringCopy(&text, name);
    script::ArraySetElement(&r_result, &text, nullptr, stored++);
    script::RValueFree(&text);
  });
}

VARIABLE_BUILTIN(NamesCount) {
  VVObjectBase* target = FirstTarget(p_self, p_other, p_args, 0);
  const script::VariableMap* map = target ? target->Variables() : nullptr;
  int32_t count = !target ? -1 : map ? int32_t(map->Used()) : 0;
  script::RValueSetReal(&r_result, count);
}

VARIABLE_BUILTIN(Remove) {
  const char* name = script::ArgumentToString(p_args, 1);
  RemoveByName(FirstTarget(p_self, p_other, p_args, 0), name);
}

VARIABLE_BUILTIN(RemoveFromHash) {
  int32_t slot = script::ArgumentToInt32(p_args, 1);
  VVObjectBase* target = FirstTarget(p_self, p_other, p_args, 0);
  if (target && slot >= 0) target->RemoveVariable(slot);
}

VARIABLE_BUILTIN(StructForeach) {
  if (p_argc < 1 || p_args[0].kind != uint32_t(ValueKind::Object)) {
    script::ReportRuntimeError("struct_foreach :: argument 0 should be of type struct");
    return;
  }
  VVObjectBase* object = p_args[0].pObj;
  RValue* method = script::ArgumentToMethod(p_args, 1, p_self, p_other);
  if (!method || !object) return;
  // The map is read afresh at every step: the callback may add or remove variables.
  for (uint32_t i = 0; object->Variables() && i < object->Variables()->Size(); ++i) {
    int32_t slot = 0;
    RValue* cell = nullptr;
    if (!object->Variables()->EntryAt(i, &slot, &cell)) continue;
    CallValues call;
    script::RValueInitStringCopy(&call.values[0], script::VariableNameFromSlot(slot));
    script::RValueCopyConstruct(&call.values[1], cell);
    (void)script::InvokeMethod(p_self, p_other, &call.values[2], *method, 2, call.values);
  }
}

VARIABLE_BUILTIN(GetHash) {
  const char* name = script::ArgumentToString(p_args, 0);
  script::RValueSetReal(&r_result,
                        std::strcmp(name, "@@Dispose@@") == 0 ? -1 : script::VariableSlotFromName(name));
}

VARIABLE_BUILTIN(StaticGet) {
  VVObjectBase* held = HeldObject(p_args[0]);
  VVObjectBase* statics = nullptr;
  if (held && !IsInstanceObject(held))
    statics = held->m_kind == ObjectKind::ScriptRef ? static_cast<script::CScriptRef*>(held)->m_static_struct
                                                    : held->m_prototype;
  else if (!held)
    statics = script::GetScriptStaticStruct(script::ArgumentToInt32(p_args, 0));
  if (statics)
    script::RValueSetObject(&r_result, statics);
  else
    script::RValueSetUndefined(&r_result);
}

VARIABLE_BUILTIN(StaticSet) {
  VVObjectBase* object = script::ArgumentToStruct(p_args, 0);
  VVObjectBase* statics = script::ArgumentToStruct(p_args, 1);
  if (!object) return;
  int32_t walked = 0;
  for (VVObjectBase* link = statics; link && walked < script::kMaxPrototypeChain;
       link = link->m_prototype, ++walked) {
    if (link == object) {
      script::ReportRuntimeError("static_set :: infinite loop detected, unable to set");
      return;
    }
  }
  object->m_prototype = statics;
  if (statics) script::GCWriteBarrier(object, statics);
}

constexpr BuiltinRow kVariable[] = {
    {"variable_global_exists", 1, GlobalExists},
    {"variable_global_get", 1, GlobalGet},
    {"variable_global_set", 2, GlobalSet},
    {"variable_instance_exists", 2, Exists},
    {"variable_struct_exists", 2, Exists},
    {"struct_exists", 2, Exists},
    {"struct_exists_from_hash", 2, ExistsFromHash},
    {"variable_instance_get", 2, Get},
    {"variable_struct_get", 2, Get},
    {"struct_get", 2, Get},
    {"struct_get_from_hash", 2, GetFromHash},
    {"variable_instance_set", 3, Set},
    {"variable_struct_set", 3, Set},
    {"struct_set", 3, Set},
    {"struct_set_from_hash", 3, SetFromHash},
    {"variable_struct_set_pre", 3, SetPre},
    {"variable_struct_set_post", 3, SetPost},
    {"variable_instance_get_names", 1, GetNames},
    {"variable_struct_get_names", 1, GetNames},
    {"struct_get_names", 1, GetNames},
    {"variable_instance_names_count", 1, NamesCount},
    {"variable_struct_names_count", 1, NamesCount},
    {"struct_names_count", 1, NamesCount},
    {"variable_struct_remove", 2, Remove},
    {"struct_remove", 2, Remove},
    {"struct_remove_from_hash", 2, RemoveFromHash},
    {"struct_foreach", 2, StructForeach},
    {"variable_get_hash", 1, GetHash},
    {"static_get", 1, StaticGet},
    {"static_set", 2, StaticSet},
};

}  // namespace

std::span<const BuiltinRow> VariableBuiltins() {
  return kVariable;
}

void VariableStructSet(VVObjectBase* p_self, VVObjectBase* p_other, const RValue& p_target,
                       const RValue& p_name, const RValue& p_value) {
  RValue args[3] = {p_target, p_name, p_value};  // borrowed: AssignByName neither keeps nor releases them
  AssignByName(p_self, p_other, args);
}

void VariableStructRemove(VVObjectBase* p_self, VVObjectBase* p_other, const RValue& p_target,
                          const RValue& p_name) {
  RValue args[2] = {p_target, p_name};
  RemoveByName(FirstTarget(p_self, p_other, args, 0), script::ArgumentToString(args, 1));
}

}  // namespace builtins
