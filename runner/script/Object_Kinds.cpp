/*
 * Gives the collector's special objects their behaviour (method values, weak references, array
 * holders and the object container) and creates the global struct and the prototypes that plain
 * structs and classes share. Each constructor sets its kind and registers the object; Mark then
 * queues what the object refers to. Free releases an object at once, while ThreadFree can leave
 * work for the main thread on a free list. The container, the struct prototype and the default
 * hooks are shared through the script system's state. The global struct has to be created before
 * the struct prototype, because the container hanging from it is what keeps that prototype alive.
 */
#include "runner/script/Object_Kinds.h"

#include "runner/script/Array_Record.h"
#include "runner/script/Error_Report.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/GC_Control.h"
#include "runner/script/GC_Internal.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"

namespace script {

namespace {

detail::ObjectRecords& ScriptObjects() {
  return ScriptSystem::State().objects;
}

}  // namespace

DefaultMemberHooks& GetDefaultMemberHooks() {
  return ScriptObjects().default_hooks;
}

// ---------------------------------------------------------------------------------------------
// CScriptRef
// ---------------------------------------------------------------------------------------------

CScriptRef::CScriptRef() {
  m_kind = ObjectKind::ScriptRef;
  // Both values are made valid before registration, since Mark and the destructor read them
  // without further checks.
  RValueInitUnset(&m_value);
  RValueInitUnset(&m_bound_self);
  RegisterObject();
}

CScriptRef::~CScriptRef() {
  RValueFree(&m_value);
  RValueFree(&m_bound_self);
}

bool CScriptRef::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  // The base decides whether there is anything to do: on false nothing is queued and the answer is
  // passed on. The other Mark methods here follow the same pattern.
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  RValueQueueForMark(m_value);
  RValueQueueForMark(m_bound_self);
  // The construction prototype must be queued here, or one that only this method still refers to
  // would be collected.
  if (m_static_struct) m_static_struct->QueueForMark(false);
  return true;
}

void CScriptRef::Free(bool p_keep_map) {
  PreFree();
  FreeContents(p_keep_map, nullptr);
  delete this;
}

// Unlike Free, this does not run PreFree; for a weak reference, that is the step that takes it off
// its target.
void CScriptRef::ThreadFree(bool p_keep_map, GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

// ---------------------------------------------------------------------------------------------
// CWeakRef
// ---------------------------------------------------------------------------------------------

namespace {

// The getter of a weak reference's "ref" member: the target as a struct value, or undefined.
// The member is no array: an element index is reported and gives undefined.
void WeakRefGetTarget(RValue& r_result, VVObjectBase* p_self, VVObjectBase*, int p_argc, RValue* p_args) {
  // Argument 0 carries the element index, and kArrayWholeValue stands for a read of the member
  // without an index.
  if (p_argc > 0 && p_args && int32_t(p_args[0].v64) != kArrayWholeValue) {
    ReportRuntimeError("trying to index a property which is not an array");
    RValueInitUndefined(&r_result);
    return;
  }
  // The kind is checked before the cast, so a call with a null self or another kind of object
  // gives undefined.
  auto* weak = p_self && p_self->m_kind == ObjectKind::WeakRef ? static_cast<CWeakRef*>(p_self) : nullptr;
  if (weak && weak->Target())
    RValueInitObject(&r_result, weak->Target());
  else
    RValueInitUndefined(&r_result);
}

}  // namespace

CWeakRef::CWeakRef() {
  m_kind = ObjectKind::WeakRef;
  RegisterObject();
  RValue self;
  RValueInitObject(&self, this);
  InitStructObject(&self);
  // The name is set after InitStructObject because that call sets the class to "Object".
  SetClassName("WeakRef");
  RValue property;
  // The member holds a property object, not the target itself. Its getter reads the target at each
  // access, so the answer follows SetTarget and becomes undefined when there is none.
  RValueInitObject(&property, CreatePropertyObject(nullptr, WeakRefGetTarget, nullptr));
  SetMemberRValue("ref", &property);
}

void CWeakRef::SetTarget(VVObjectBase* p_target) {
  // Setting the same target again must keep its registration, so only a different old target is
  // told to drop this reference.
  if (m_target && m_target != p_target) m_target->RemoveWeakRef(this);
  m_target = p_target;
}

void CWeakRef::PreFree() {
  // The target must forget this reference before it is deleted, or it would be left with a
  // dangling pointer. Clearing m_target makes a second call harmless.
  if (m_target) m_target->RemoveWeakRef(this);
  m_target = nullptr;
  VVObjectBase::PreFree();
}

void CWeakRef::Free(bool p_keep_map) {
  PreFree();
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void CWeakRef::ThreadFree(bool p_keep_map, GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

// ---------------------------------------------------------------------------------------------
// GCArrayThing
// ---------------------------------------------------------------------------------------------

GCArrayThing::GCArrayThing() {
  m_kind = ObjectKind::ArrayHolder;
  m_array = NewArrayRecord(this);
  RegisterObject();
}

GCArrayThing::~GCArrayThing() {
  if (m_array) DeleteArrayRecord(m_array);
  m_array = nullptr;
}

bool GCArrayThing::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  if (!m_array) return true;
  // A long array is not walked in one go, which would hold up the marking step; one of exactly
  // kArrayScanChunk elements is still queued here.
  if (m_array->m_length > kArrayScanChunk) {
    GCScanArrayLater(this);  // queued a chunk at a time as the grey list drains
    return true;
  }
  for (int32_t i = 0; i < m_array->m_length; ++i) RValueQueueForMark(m_array->m_elements[i]);
  return true;
}

void GCArrayThing::Free(bool p_keep_map) {
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void GCArrayThing::ThreadFree(bool p_keep_map, GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  if (m_array) {
    for (int32_t i = 0; i < m_array->m_length; ++i) {
      RValue* element = &m_array->m_elements[i];
      // Strings and nested arrays wait for the main thread when there is a list. Other kinds, and
      // all of them without a list, are released here and set undefined so that a later release
      // finds nothing.
      if (p_list && (IsKind(*element, ValueKind::String) || IsKind(*element, ValueKind::Array))) {
        p_list->Push(element, false);  // stays in place until the main thread released it
      } else {
        RValueFree(element);
        RValueInitUndefined(element);
      }
    }
  }
  // The list holds pointers to elements inside this record, so the record has to outlive the flush
  // and the object cannot be deleted yet.
  if (p_list) {
    // Deleted by the collector thread's next batch, after the main thread's flush.
    p_list->PushArray(this);
    return;
  }
  // The elements were already released above, so the length is cleared before the destructor
  // deletes the record.
  if (m_array) m_array->m_length = 0;
  delete this;
}

// ---------------------------------------------------------------------------------------------
// GCObjectContainer
// ---------------------------------------------------------------------------------------------

GCObjectContainer::GCObjectContainer() {
  m_kind = ObjectKind::ObjectContainer;
  // The set exists before registration because Mark uses it without a null check.
  m_set = new ObjectHashSet();
  RegisterObject();
}

GCObjectContainer::~GCObjectContainer() {
  delete m_set;
  m_set = nullptr;
}

bool GCObjectContainer::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (!VVObjectBase::Mark(p_bitmap, p_bit_count)) return false;
  // Members are queued like ordinary references, so an object put in the container lives until it
  // is removed or the container goes.
  m_set->ForEach([](const VVObjectBase*, VVObjectBase*& p_member) { p_member->QueueForMark(false); });
  return true;
}

void GCObjectContainer::Free(bool p_keep_map) {
  PreFree();
  FreeContents(p_keep_map, nullptr);
  delete this;
}

void GCObjectContainer::ThreadFree(bool p_keep_map, GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  delete this;
}

GCObjectContainer* GlobalObjectContainer() {
  return ScriptObjects().container;
}
void SetGlobalObjectContainer(GCObjectContainer* p_container) {
  ScriptObjects().container = p_container;
}

VVObjectBase* CreateGlobalStructWithContainer(uint32_t p_slots) {
  VVObjectBase* global =
      VVObjectBase::AllocFromPool(p_slots, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  // A game that declares globals (or instance variables) has its globals read and written by
  // GetGlobalVariable/SetGlobalVariable; one that declares none, by the object variable routines.
  // Either way they live in the struct's map.
  if (p_slots != 0) global->m_flags |= kObjectGlobalTables;
  auto* container = new GCObjectContainer();
  GCSetGlobalStruct(global);
  // The root keeps the global struct alive, and the container lives as a member of it; the pointer
  // saved by SetGlobalObjectContainer is only a shortcut.
  AddGCRoot(global->m_generation, global);
  global->SetMemberObject("@@ObjectContainer@@", container);
  SetGlobalObjectContainer(container);
  return global;
}

void AddToObjectContainer(VVObjectBase* p_object) {
  if (!ScriptObjects().container) return;
  // The object is both key and value, so RemoveFromObjectContainer can find it by its address.
  // Without a container the call does nothing and the object is not kept alive.
  ScriptObjects().container->m_set->Insert(p_object, p_object);
  GCWriteBarrier(ScriptObjects().container, p_object);
}

void RemoveFromObjectContainer(VVObjectBase* p_object) {
  if (!ScriptObjects().container) return;
  ObjectHashSet& set = *ScriptObjects().container->m_set;
  set.Remove(p_object);
  // The set shrinks only when less than a quarter full. At size 32, 8 members leave it alone,
  // while 7 want 11 places and give size 16. The size never falls below 8, and the last test
  // prevents growth.
  if (set.Used() * 4 >= set.Size()) return;
  uint32_t wanted = static_cast<uint32_t>(float(set.Used()) * 1.6666666f);
  uint32_t size = 8;
  while (size < wanted) size *= 2;
  if (size <= set.Size()) set.Resize(size);
}

// ---------------------------------------------------------------------------------------------
// Plain structs
// ---------------------------------------------------------------------------------------------

VVObjectBase* StructPrototype() {
  if (ScriptObjects().struct_prototype) return ScriptObjects().struct_prototype;
  VVObjectBase* prototype =
      VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::SharedPrototype, false);
  prototype->SetClassName("___struct___");
  prototype->SetMemberGetter(ScriptObjects().default_hooks.get);
  // Recorded before anything more is added, so a nested call made while the members are set up
  // gets this prototype instead of making another.
  ScriptObjects().struct_prototype = prototype;
  AddToObjectContainer(prototype);
  // Its hidden "toString" renders structs (the object runtime's); added once the prototype is kept
  // by the container.
  if (ObjectRuntimeStarted()) AddStructToStringMember(prototype);
  return prototype;
}

void ForgetStructPrototype() {
  // This pointer does not itself keep the prototype alive. It must be dropped when the prototype
  // goes, or later structs would link to a freed object; the next StructPrototype call makes a new
  // one.
  ScriptObjects().struct_prototype = nullptr;
}

void InitStructObject(RValue* p_value) {
  VVObjectBase* object = p_value->pObj;
  object->m_flags |= kObjectExtensible;
  object->SetClass("Object", ScriptObjects().default_hooks.get, ScriptObjects().default_hooks.remove,
                   ScriptObjects().default_hooks.define);
  VVObjectBase* prototype = StructPrototype();
  // The prototype can be passed here itself, and linking it to itself would make a walk up the
  // prototype chain endless.
  if (prototype == object) return;
  object->m_prototype = prototype;
  GCWriteBarrier(object, prototype);
}

void CreateStructValue(RValue* r_value) {
  RValueInitObject(r_value,
                   VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false));
  InitStructObject(r_value);
}

// Each call makes a new prototype that is neither recorded nor put in the container, so the caller
// has to keep it reachable.
VVObjectBase* CreateClassPrototype(const char* p_class_name) {
  VVObjectBase* prototype =
      VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::SharedPrototype, false);
  prototype->SetClassName(p_class_name);
  prototype->m_flags |= kObjectExtensible;
  const DefaultMemberHooks& hooks = GetDefaultMemberHooks();
  prototype->SetMemberGetter(hooks.get);
  if (ObjectRuntimeStarted()) AddStructToStringMember(prototype);
  return prototype;
}

}  // namespace script
