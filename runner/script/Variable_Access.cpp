/*
 * Reads and writes script variables on a target given as an object pointer, an instance id, an
 * object index or a special target number. The target is resolved through the instance directory;
 * GetObjectVariable then serves the read, while stores end in a built-in's setter or in StoreInto.
 * Failure detail travels out of band, in the last array index error and the instance-not-found
 * flag, so both are cleared before a target read and examined by ReportTargetReadFailure after it.
 * The last functions turn targets into instances and type names.
 */
#include "runner/script/Variable_Access.h"

#include <cstring>
#include <initializer_list>

#include "runner/script/Array_Record.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/Instance_Directory.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/Value_Convert.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

detail::VariableRecords& ScriptVariables() {
  return ScriptSystem::State().variables;
}

bool IsInstance(const VVObjectBase* p_object) {
  return p_object->m_kind == ObjectKind::Instance;
}

// Built-in instance variables are reached through the table, on instances only.
bool IsBuiltinInstanceSlot(const VVObjectBase* p_object, int32_t p_slot) {
  // The unsigned comparison also rejects negative slots: -1 becomes 4294967295, which is above the
  // bound. Both limits must hold before the slot may be used as an index into the built-in table.
  return uint32_t(p_slot) < uint32_t(kBuiltinSlotBound) && p_slot < BuiltinInstanceVariableCount() &&
         IsInstance(p_object);
}

// The variable of p_slot in the object's own storage (map only), or null.
RValue* OwnMapVariable(VVObjectBase* p_object, int32_t p_slot) {
  return p_object->FindVariable(p_slot);
}

// The variable of p_slot in the object's slot array or map, or null.
RValue* StoredVariable(VVObjectBase* p_object, int32_t p_slot) {
  // An object that has a slot array is served from that array alone; a slot past its end yields
  // null and the map is not tried.
  if (p_object->m_slots)
    return uint32_t(p_slot) < p_object->SlotCount() ? &p_object->m_slots[p_slot] : nullptr;
  return p_object->FindVariable(p_slot);
}

// Stores p_value into p_variable of p_holder with the element index.
void StoreInto(VVObjectBase* p_holder, RValue* p_variable, int32_t p_index, const RValue* p_value) {
  // The holder is the collector's context for exactly as long as the element store runs, so the
  // scope has to be opened before ArraySetElement.
  GcContextScope context(p_holder);
  ArraySetElement(p_variable, p_value, p_holder, p_index);
}

// The first live instance for an object index: its own list, then the deferred lists.
VVObjectBase* FirstLiveOfObject(IInstanceDirectory& p_directory, int32_t p_index, bool p_activation_list) {
  // The list order decides which instance wins: a live one on the object's own list beats any on
  // the deferred lists. Entries of the deferred lists must also pass BelongsTo, because being on
  // such a list is not taken as proof that the instance counts for this index.
  for (InstanceList list :
       {InstanceList::Object, InstanceList::PendingObjectChange, InstanceList::ActivationChange}) {
    if (list == InstanceList::ActivationChange && !p_activation_list) break;
    for (VVObjectBase* instance = p_directory.First(list, p_index); instance;
         instance = p_directory.Next(list, p_index, instance)) {
      if (!p_directory.IsLive(instance)) continue;
      if (list != InstanceList::Object && !p_directory.BelongsTo(instance, p_index)) continue;
      return instance;
    }
  }
  return nullptr;
}

// Stands in for "all" wherever a single instance is needed, as in reads and type names. Null means
// that the room list holds no live instance; callers check HasCurrentRoom first.
VVObjectBase* FirstLiveInRoom(IInstanceDirectory& p_directory) {
  for (VVObjectBase* instance = p_directory.First(InstanceList::Room, 0); instance;
       instance = p_directory.Next(InstanceList::Room, 0, instance))
    if (p_directory.IsLive(instance)) return instance;
  return nullptr;
}

// A target number from a value: int32 and ref their low 32 bits, a number truncated toward zero.
int32_t TargetNumber(const RValue& p_target) {
  // The kinds handled here bypass the general conversion. A real of 7.9 gives 7 and one of -1.5
  // gives -1, so a fraction never moves a target to the next number away from zero.
  switch (KindOf(p_target)) {
    case ValueKind::Int32:
    case ValueKind::Ref:
      return p_target.v32;
    case ValueKind::Real:
      return TruncateToInt32(p_target.val);
    default:
      return RValueAsInt32(p_target);
  }
}

// Refs count as numbers here because their low 32 bits carry the index or id.
bool IsNumberLikeTarget(const RValue& p_target) {
  return IsNumberKind(p_target) || IsKind(p_target, ValueKind::Ref);
}

// The result goes straight to a %s in the error messages, where a null pointer would be undefined
// behaviour, so a missing name is replaced by a printable text.
const char* ObjectNameOrNull(int32_t p_index) {
  const char* name = InstanceDirectory().ObjectName(p_index);
  return name ? name : "(null)";
}

const char* InstanceObjectName(VVObjectBase* p_instance) {
  return ObjectNameOrNull(InstanceDirectory().InstanceObjectIndex(p_instance));
}

// The rollback checks on a store into a managed instance; true when the store must not happen.
bool RefusedByRollback(VVObjectBase* p_object, int32_t p_slot, const RValue* p_value) {
  // Both refusals apply solely to managed instances while rollback is enabled; everything else
  // leaves at the first test. The read-only check comes first, so inside a read-only section the
  // kind of value does not matter. Each refusal reports its own error, which is why the caller has
  // nothing to add.
  const detail::VariableRecords& records = ScriptVariables();
  IInstanceDirectory& directory = InstanceDirectory();
  if (!records.rollback.enabled || !IsInstance(p_object) || !directory.IsManaged(p_object)) return false;
  const char* variable = VariableNameFromSlot(p_slot);
  if (records.rollback.read_only_depth > 0) {
    ReportRuntimeError("Writing to variable '%s' in managed object '%s' which is read-only. %s", variable,
                       InstanceObjectName(p_object), records.rollback.reason);
    return true;
  }
  // A managed instance may not hold a ref to an unmanaged one. A ref whose number finds no
  // instance passes, since there is no target whose state could be tested.
  if (IsKind(*p_value, ValueKind::Ref)) {
    VVObjectBase* target = directory.FindInstanceById(p_value->v32);
    if (target && !directory.IsManaged(target)) {
      ReportRuntimeError(
          "Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
          InstanceObjectName(target), variable, InstanceObjectName(p_object));
      return true;
    }
  }
  return false;
}

}  // namespace

InstanceDirectorySlot& InstanceDirectoryService() {
  return ScriptVariables().directory;
}
IInstanceDirectory& InstanceDirectory() {
  return ScriptVariables().directory.Get();
}
RollbackChecks& GetRollbackChecks() {
  return ScriptVariables().rollback;
}
// Handed out by reference so that callers can clear the flag as well as test it.
bool& InstanceNotFound() {
  return ScriptVariables().instance_not_found;
}

// Looks in the built-in table first, then in the object's own map, then up the whole prototype
// chain, where the nearest definition wins. out_value must already hold a valid value, because the
// miss path frees it before overwriting it.
bool GetObjectVariable(VVObjectBase* p_object, int32_t p_slot, int32_t p_index, RValue* out_value,
                       bool p_for_write, bool p_grow) {
  if (IsBuiltinInstanceSlot(p_object, p_slot))
    return GetBuiltinVariable(p_object, p_slot, p_index, out_value);
  VVObjectBase* holder = p_object;
  RValue* variable = OwnMapVariable(p_object, p_slot);
  for (VVObjectBase* proto = p_object->m_prototype; !variable && proto; proto = proto->m_prototype) {
    variable = OwnMapVariable(proto, p_slot);
    if (variable) holder = proto;
  }
  if (!variable) {
    // A plain read of a missing variable leaves out_value unset and returns false without an
    // error; reporting is left to the caller. An access for writing goes on and creates the
    // variable.
    if (!p_for_write) {
      RValueFree(out_value);
      RValueInitUnset(out_value);
      return false;
    }
    // The new variable goes into the object itself, never into a prototype. It starts as an empty
    // array so that the element access below has something to index, and the write barrier tells
    // the collector that p_object now refers to that array's holder.
    variable = p_object->GetOrCreateVariable(p_slot);
    RValueFree(variable);
    RValueInitNewArray(variable, 0);
    GCWriteBarrier(p_object, variable->pArray->m_holder);
  }
  // The context is the object in which the variable was found, possibly a prototype, while
  // p_object is still passed on as the object being accessed.
  GcContextScope current_holder(holder);
  return ArrayIndexAccess(out_value, variable, p_object, p_index, p_for_write, p_grow);
}

// The rollback check runs before anything is looked up, so it covers built-in variables too. A
// refused store returns true: the error has already been reported and the caller should not treat
// it as a missing target.
bool SetObjectVariable(VVObjectBase* p_object, int32_t p_slot, int32_t p_index, const RValue* p_value) {
  if (RefusedByRollback(p_object, p_slot, p_value)) return true;
  if (IsBuiltinInstanceSlot(p_object, p_slot)) {
    const BuiltinVariable* entry = BuiltinVariableAt(p_slot);
    // The setter's own result is returned. A table entry that is absent or not settable ends in
    // the error below, and the store never falls through to ordinary storage.
    if (entry && entry->settable) return entry->setter(p_object, p_index, p_value);
    ReportRuntimeError("unable to set built in variable %s\n", GetBuiltinVariableName(p_slot));
    return false;
  }
  RValue* variable = StoredVariable(p_object, p_slot);
  if (!variable) {
    VVObjectBase* prototype = p_object->m_prototype;
    // Only a property is used from the prototype. An ordinary inherited value is left alone and
    // the object gets a variable of its own, which later reads find before the prototype's.
    RValue* inherited = prototype ? StoredVariable(prototype, p_slot) : nullptr;
    if (inherited && IsPropertyValue(*inherited)) {
      // A shared prototype's property acts on the object written, not on the prototype.
      StoreInto(p_object, inherited, p_index, p_value);
      return true;
    }
    variable = p_object->GetOrCreateVariable(p_slot);
  }
  StoreInto(p_object, variable, p_index, p_value);
  return true;
}

bool GetInstanceVariableById(int32_t p_target, int32_t p_slot, int32_t p_index, RValue* out_value,
                             bool p_for_write, bool p_grow) {
  detail::VariableRecords& records = ScriptVariables();
  // Cleared on entry and set again only when no instance is found, so that after a false result
  // the caller can tell a missing instance from a missing variable. In the missing-instance case
  // out_value is not touched.
  records.instance_not_found = false;
  VVObjectBase* instance = nullptr;
  IInstanceDirectory& directory = InstanceDirectory();
  // The special number is tested before the ranges. Numbers from kFirstInstanceId up are instance
  // ids, those from 0 up to it are object indices, and any other negative number resolves to
  // nothing.
  if (p_target == kTargetAll) {
    if (directory.HasCurrentRoom()) instance = FirstLiveInRoom(directory);
  } else if (p_target >= kFirstInstanceId) {
    instance = directory.FindInstanceById(p_target);
    if (instance && !directory.IsPresent(instance)) instance = nullptr;
  } else if (p_target >= 0) {
    instance = FirstLiveOfObject(directory, p_target, true);
  }
  if (!instance) {
    records.instance_not_found = true;
    return false;
  }
  return GetObjectVariable(instance, p_slot, p_index, out_value, p_for_write, p_grow);
}

// Writes every matching instance, unlike the read, which stops at the first. With several
// instances the result is that of the last store, so an earlier failure can be followed by true.
bool SetInstanceVariableById(int32_t p_target, int32_t p_slot, int32_t p_index, const RValue* p_value) {
  IInstanceDirectory& directory = InstanceDirectory();
  if (p_target == kTargetAll) {
    if (!directory.HasCurrentRoom()) return false;
    bool result = false, found = false;
    for (VVObjectBase* instance = directory.First(InstanceList::Room, 0); instance;
         instance = directory.Next(InstanceList::Room, 0, instance)) {
      if (!directory.IsLive(instance)) continue;
      found = true;
      result = SetObjectVariable(instance, p_slot, p_index, p_value);
    }
    if (!found) ReportRuntimeError("Unable to find any instance for object index '%d'", p_target);
    return result;
  }
  if (p_target >= kFirstInstanceId) {
    VVObjectBase* instance = directory.FindInstanceById(p_target);
    if (!instance) {
      ReportRuntimeError("Unable to find any instance for object index '%d'", p_target);
      return false;
    }
    // An instance that exists but is not present is skipped quietly; the error above is kept for
    // ids that find nothing at all.
    if (!directory.IsPresent(instance)) return false;
    return SetObjectVariable(instance, p_slot, p_index, p_value);
  }
  if (p_target < 0) return false;
  bool result = false, found = false;
  for (InstanceList list :
       {InstanceList::Object, InstanceList::PendingObjectChange, InstanceList::ActivationChange}) {
    for (VVObjectBase* instance = directory.First(list, p_target); instance;
         instance = directory.Next(list, p_target, instance)) {
      bool own = list == InstanceList::Object;
      // An instance on a deferred list counts as found once it belongs to the object, even if it
      // is not live, but only live ones are written. So an object whose single instance is waiting
      // there and not live gives false without the "Unable to find" error.
      if (own ? !directory.IsLive(instance) : !directory.BelongsTo(instance, p_target)) continue;
      found = true;
      if (own || directory.IsLive(instance)) result = SetObjectVariable(instance, p_slot, p_index, p_value);
    }
  }
  if (!found)
    ReportRuntimeError("Unable to find any instance for object index '%d' name '%s'", p_target,
                       ObjectNameOrNull(p_target));
  return result;
}

// Returns false for a null object and for kinds that cannot name a target, with no error of its
// own.
bool SetTargetVariableChecked(const RValue& p_target, int32_t p_slot, int32_t p_index,
                              const RValue* p_value) {
  if (IsNumberLikeTarget(p_target))
    return SetInstanceVariableById(RValueAsInt32(p_target), p_slot, p_index, p_value);
  if (IsKind(p_target, ValueKind::Object) && p_target.pObj)
    return SetObjectVariable(p_target.pObj, p_slot, p_index, p_value);
  return false;
}

void GetTargetVariableWithContext(const RValue& p_target, int32_t p_slot, int32_t p_index, RValue* out_value,
                                  VVObjectBase* p_self, VVObjectBase* p_other) {
  if (IsNumberLikeTarget(p_target)) {
    int32_t target = RValueAsInt32(p_target);
    // Self and other have no entry in the directory, so they are swapped for the id of the
    // instance they stand for. If the context object is null or not an instance, the number stays
    // as it is and the lookup below decides.
    VVObjectBase* resolved = target == kTargetSelf ? p_self : target == kTargetOther ? p_other : nullptr;
    if (resolved && IsInstance(resolved)) target = InstanceDirectory().InstanceId(resolved);
    // Must be cleared before the read: ReportTargetReadFailure tests this record first, and one
    // left by an earlier access would hide the real cause.
    LastArrayIndexError().set = false;
    if (GetInstanceVariableById(target, p_slot, p_index, out_value, false, false)) return;
    ReportTargetReadFailure(target, p_slot, p_index);
    return;
  }
  if (IsKind(p_target, ValueKind::Object) && p_target.pObj)
    GetObjectVariable(p_target.pObj, p_slot, p_index, out_value, false, false);
}

// Goes from the most specific cause to the least: a bad array index, then an object index without
// instances, then a generic message. For target 7, slot 12 and index 5 on an array of length 3 the
// first gives "Variable Index [5] out of range [3] - 7.12(12,5)". It relies on the caller having
// cleared the records before the read.
void ReportTargetReadFailure(int32_t p_target, int32_t p_slot, int32_t p_index) {
  const ArrayIndexError& error = LastArrayIndexError();
  if (error.set) {
    ReportRuntimeError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", error.index, error.length,
                       p_target, p_slot, p_slot, p_index);
    return;
  }
  if (ScriptVariables().instance_not_found && p_target >= 0 && p_target < kFirstInstanceId) {
    ReportRuntimeError("Unable to find any instance for object index '%d' name '%s'", p_target,
                       ObjectNameOrNull(p_target));
    return;
  }
  ReportRuntimeError("Variable Get %d (%d, %d)", p_target, p_slot, p_index);
}

// Clears both failure records first, so whatever is set afterwards belongs to this read. Object
// targets are settled in the first block; other kinds are reduced to a number and sorted by range.
bool GetTargetVariable(const RValue& p_target, int32_t p_slot, int32_t p_index, RValue* out_value,
                       bool p_for_write, bool p_grow) {
  LastArrayIndexError().set = false;
  ScriptVariables().instance_not_found = false;
  if (IsKind(p_target, ValueKind::Object)) {
    VVObjectBase* object = p_target.pObj;
    if (object && GetObjectVariable(object, p_slot, p_index, out_value, p_for_write, p_grow)) return true;
    if (LastArrayIndexError().set) {
      // The message wants a number where an object was given: an instance supplies its object
      // index, any other object -1.
      int32_t number = object && IsInstance(object) ? InstanceDirectory().InstanceObjectIndex(object) : -1;
      ReportTargetReadFailure(number, p_slot, p_index);
    } else {
      ReportRuntimeError("Unable to get variable %s from object %p\n", VariableNameFromSlot(p_slot),
                         static_cast<void*>(object));
    }
    return false;
  }
  int32_t target = TargetNumber(p_target);
  IInstanceDirectory& directory = InstanceDirectory();
  bool read = false;
  if (target >= kFirstInstanceId) {
    VVObjectBase* instance = directory.FindInstanceById(target);
    // A missing or absent instance returns true with out_value untouched and no error, so callers
    // must give out_value a valid value beforehand. The object index branch does the same.
    if (!instance || !directory.IsPresent(instance)) return true;
    read = GetObjectVariable(instance, p_slot, p_index, out_value, p_for_write, p_grow);
  } else if (target >= 0) {
    VVObjectBase* instance = FirstLiveOfObject(directory, target, true);
    if (!instance) return true;
    read = GetObjectVariable(instance, p_slot, p_index, out_value, p_for_write, p_grow);
  } else if (target == kTargetGlobal) {
    VVObjectBase* global = GCGlobalStruct();
    // A missing global struct counts as a failed read and reaches the report at the end, as does
    // any negative number that no branch handles.
    read = global && GetObjectVariable(global, p_slot, p_index, out_value, p_for_write, p_grow);
  } else if (target == kTargetNone) {
    RValueFree(out_value);
    RValueInitUndefined(out_value);
    return true;
  } else if (target == kTargetAll) {
    if (!directory.HasCurrentRoom()) return false;
    // With a live instance its result is returned directly, without a report on failure. A room
    // with no live instance falls through to the error below.
    if (VVObjectBase* instance = FirstLiveInRoom(directory))
      return GetObjectVariable(instance, p_slot, p_index, out_value, p_for_write, p_grow);
  }
  if (read) return true;
  ReportTargetReadFailure(target, p_slot, p_index);
  return false;
}

// Has no result and reports no missing target: a null object, an unknown id or an object without
// instances simply stores nothing.
void SetTargetVariable(const RValue& p_target, int32_t p_slot, int32_t p_index, const RValue* p_value) {
  if (IsKind(p_target, ValueKind::Object)) {
    if (p_target.pObj) SetObjectVariable(p_target.pObj, p_slot, p_index, p_value);
    return;
  }
  int32_t target = TargetNumber(p_target);
  IInstanceDirectory& directory = InstanceDirectory();
  // Shared by the three target branches, which differ only in how they choose instances.
  auto store = [&](VVObjectBase* p_instance) {
    // A built-in instance variable (x, speed, sprite_index, ...) lives in the instance's fields,
    // where only its setter reaches; a plain store would hide the value from every read.
    if (IsBuiltinInstanceSlot(p_instance, p_slot)) {
      (void)SetObjectVariable(p_instance, p_slot, p_index, p_value);
      return;
    }
    StoreInto(p_instance, p_instance->GetOrCreateVariable(p_slot), p_index, p_value);
  };
  if (target == kTargetAll) {
    if (!directory.HasCurrentRoom()) return;
    for (VVObjectBase* instance = directory.First(InstanceList::Room, 0); instance;
         instance = directory.Next(InstanceList::Room, 0, instance))
      if (directory.IsLive(instance)) store(instance);
  } else if (target >= kFirstInstanceId) {
    VVObjectBase* instance = directory.FindInstanceById(target);
    if (instance && directory.IsPresent(instance)) store(instance);
  } else if (target >= 0) {
    for (InstanceList list : {InstanceList::Object, InstanceList::PendingObjectChange}) {
      for (VVObjectBase* instance = directory.First(list, target); instance;
           instance = directory.Next(list, target, instance)) {
        if (!directory.IsLive(instance)) continue;
        if (list != InstanceList::Object && !directory.BelongsTo(instance, target)) continue;
        store(instance);
      }
    }
  }
}

// Object indices are tried first. A number below kFirstInstanceId that names no existing object is
// still looked up as an instance id before the error is raised.
VVObjectBase* FindInstanceForTarget(int32_t p_target) {
  IInstanceDirectory& directory = InstanceDirectory();
  if (p_target >= 0 && p_target < kFirstInstanceId && directory.ObjectExists(p_target)) {
    VVObjectBase* candidate = nullptr;
    for (VVObjectBase* instance = directory.First(InstanceList::Object, p_target); instance && !candidate;
         instance = directory.Next(InstanceList::Object, p_target, instance))
      if (directory.IsLive(instance)) candidate = instance;
    if (candidate) {
      for (InstanceList list : {InstanceList::PendingObjectChange, InstanceList::ActivationChange})
        for (VVObjectBase* instance = directory.First(list, p_target); instance;
             instance = directory.Next(list, p_target, instance))
          if (directory.IsLive(instance) && directory.BelongsTo(instance, p_target)) {
            candidate = instance;
            break;
          }
    }
    // Null here means that the object exists but has no live instance on its own list, which is
    // not reported as an error.
    return candidate;
  }
  if (p_target >= 0) {
    if (VVObjectBase* instance = directory.FindInstanceById(p_target)) return instance;
  }
  ReportRuntimeError("Unable to find any instance for object index '%d' name '%s'", p_target,
                     ObjectNameOrNull(p_target));
  return nullptr;
}

VVObjectBase* RValueGetInstance(const RValue& p_value) {
  ValueKind kind = KindOf(p_value);
  if (kind == ValueKind::Object) return p_value.pObj;
  if (kind == ValueKind::Ref) {
    uint32_t tag = RefTag(p_value);
    // Refs with other tags are rejected, because their low 32 bits would otherwise be taken for an
    // object index or instance id.
    if (tag != 0x1000000u && tag != 0x4000001u) return nullptr;
    return FindInstanceForTarget(p_value.v32);
  }
  if (!IsNumberKind(p_value)) return nullptr;
  int64_t number = RValueAsInt64(p_value);
  // The range is tested before narrowing. 4294967297 would otherwise shrink to 1 and select an
  // instance of object 1.
  if (number < INT32_MIN || number > INT32_MAX) return nullptr;
  return FindInstanceForTarget(int32_t(number));
}

// The text returned is borrowed: a literal, an object name or a pointer into the class name, so
// callers must not free it.
const char* GetTypeNameForInstanceOf(VVObjectBase* p_self, VVObjectBase* p_other, int32_t p_target) {
  IInstanceDirectory& directory = InstanceDirectory();
  VVObjectBase* object = nullptr;
  if (p_target == kTargetSelf) {
    object = p_self;
  } else if (p_target == kTargetOther) {
    object = p_other;
  } else if (p_target == kTargetGlobal) {
    object = GCGlobalStruct();
  } else if (p_target == kTargetAll) {
    object = directory.HasCurrentRoom() ? FirstLiveInRoom(directory) : nullptr;
  } else if (p_target >= kFirstInstanceId) {
    object = directory.FindInstanceById(p_target);
  } else if (p_target >= 0) {
    object = FirstLiveOfObject(directory, p_target, true);
  }
  // The flag is set here and not cleared anywhere in this function, so a caller that tests it has
  // to clear it first.
  auto unknown = [] {
    ScriptVariables().instance_not_found = true;
    return "<unknown_object>";
  };
  if (!object) return unknown();
  switch (object->m_kind) {
    case ObjectKind::Instance: {
      const char* name = directory.ObjectName(directory.InstanceObjectIndex(object));
      return name ? name : unknown();
    }
    case ObjectKind::PropertyPair:
      return "accessor";
    case ObjectKind::ScriptRef:
      return "function";
    default:
      break;
  }
  const char* name = object->ClassName();
  if (!name) return unknown();
  // The prefix has to go first for the struct test to match: "tsl_Script____struct___12" becomes
  // "___struct___12" and is then reported as "struct", while "tsl_Script_Enemy" gives "Enemy".
  if (std::strncmp(name, "tsl_Script_", 11) == 0) name += 11;
  if (std::strncmp(name, "___struct___", 12) == 0) return "struct";
  return name;
}

}  // namespace script
