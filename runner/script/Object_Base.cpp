/*
 * Stores the named and fixed members of script objects and carries each object from allocation
 * through marking to release or reuse. Named members live in cells found through a per-object map,
 * fixed ones in a slot array; classes, weak-reference lists and recycled objects are kept in
 * shared records of the script state. AllocFromPool takes an object from the recycled list of its
 * kind or makes a new one, then registers it with the collector's object table. Marking stamps an
 * object, sets its table bit and queues what it refers to. Free and ThreadFree both empty an
 * object through FreeContents, and FreeAndRecycle puts an emptied object of a recycled kind back
 * on its list.
 */
#include "runner/script/Object_Base.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runner/platform/Platform.h"
#include "runner/script/Array_Record.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/GC_Control.h"
#include "runner/script/GC_Internal.h"
#include "runner/script/Memory_Manager.h"
#include "runner/script/Memory_Nursery.h"
#include "runner/script/Object_Class_Records.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/Script_Owner.h"
#include "runner/script/Script_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Variable_Names.h"

namespace script {

namespace {

// No lock guards these lists here, so two threads must not change them at the same time.
RecycledLists& Recycled() {
  return ScriptSystem::State().objects.recycled;
}
// The largest map a recycled object keeps.
constexpr uint32_t kKeptMapSize = 8;

// Releases a cell's value and gives the cell back (on the collector thread, to p_list). The
// object's own cell goes on no list: on the collector thread a string or array in it is moved
// to p_list, since the object may be deleted before the main thread releases it.
void ReleaseCell(RValue* p_cell, bool p_in_object, GCFreeList* p_list) {
  CellList* cells = p_list ? &p_list->cells : nullptr;
  if (p_list && (IsKind(*p_cell, ValueKind::String) || IsKind(*p_cell, ValueKind::Array))) {
    if (!p_in_object) {
      // The whole cell is handed over with its value, so the reset and the return of the cell
      // below must not run for it.
      p_list->Push(p_cell, true);  // released by the main thread at the next flush
      return;
    }
    // Only the value is handed over. The cell is part of the object, so it is still reset and
    // given back in place below.
    p_list->PushHeld(*p_cell);
  } else {
    RValueFree(p_cell);
  }
  // After PushHeld the list holds the value, so the cell must forget it or it would be released
  // twice.
  RValueInitUndefined(p_cell);
  if (p_in_object)
    GiveBackCellInPlace(cells);
  else
    FreeVariableCell(p_cell, cells);
}

// Only arrays, structs and accessors hold something to mark: other kinds cost no call.
void QueueReferent(const RValue& p_value) {
  if (KindIn(p_value.kind, kCollectorNotifyKinds)) RValueQueueForMark(p_value);
}

// Unlike QueueReferent this queues nothing: the referenced object is marked at once, without its
// own children. Kinds other than objects and accessors, and null pointers, are passed over.
void MarkThisOnlyReferent(const RValue& p_value, uint32_t* p_bitmap, int32_t p_bit_count) {
  ValueKind kind = KindOf(p_value);
  if ((kind == ValueKind::Object || kind == ValueKind::Accessor) && p_value.pObj)
    p_value.pObj->MarkThisOnly(p_bitmap, p_bit_count);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

static_assert(sizeof(VVObjectBase) == 64, "the base object is one 64-byte block");

// A weak-reference list: its count, then the references.
struct WeakRefList {
  // Entries in use. RemoveWeakRef lowers it without shrinking the block, so the block may have
  // room for more.
  uint32_t count;
  uint32_t unused;
  CWeakRef* refs[1];  // count entries (the block is sized to them)

  // Three references need the offset of refs plus three pointers. A count of zero still gets room
  // for one, so the block is never smaller than the declared array.
  [[nodiscard]] static size_t BytesFor(uint32_t p_count) {
    return offsetof(WeakRefList, refs) + sizeof(CWeakRef*) * (p_count ? p_count : 1);
  }
};

namespace {

// The weak-reference lists by object: few objects have one, so the object keeps only a flag.
struct WeakRefTable {
  std::unordered_map<const VVObjectBase*, WeakRefList*>& lists;
  std::mutex& lock;
};

// Returns references into the script state, not copies. Taking the lock is left to the caller.
WeakRefTable WeakRefs() {
  detail::ObjectRecords& objects = ScriptSystem::State().objects;
  return WeakRefTable{objects.weak_refs, objects.weak_refs_lock};
}

// p_object's list, or null; the caller holds the table's lock.
WeakRefList* FindWeakRefs(const WeakRefTable& p_table, const VVObjectBase* p_object) {
  auto found = p_table.lists.find(p_object);
  return found == p_table.lists.end() ? nullptr : found->second;
}

}  // namespace

VVObjectBase::VVObjectBase(uint32_t p_default_kind) {
  SetDefaultKind(p_default_kind);
}

// One flag bit records only whether the default is Undefined; every other kind clears it, so which
// of them was asked for is not kept.
void VVObjectBase::SetDefaultKind(uint32_t p_kind) {
  if (p_kind == uint32_t(ValueKind::Undefined))
    m_flags |= kObjectUndefinedDefault;
  else
    m_flags &= ~kObjectUndefinedDefault;
}

// ---------------------------------------------------------------------------------------------
// Classes
// ---------------------------------------------------------------------------------------------

uint16_t InternObjectClass(const ObjectClass& p_class) {
  // Index 0 stands for no class and is answered without taking the lock.
  if (detail::SameClass(p_class, kNoObjectClass)) return 0;
  detail::ClassRecords& records = ScriptSystem::State().objects.classes;
  std::scoped_lock guard(records.lock);
  // Remembering the last answer spares the key and the map look-up when the same class is asked
  // for several times in a row.
  if (detail::SameClass(records.At(records.last), p_class)) return records.last;
  if (const auto found = records.by_key.find(detail::ClassKey(p_class)); found != records.by_key.end()) {
    records.last = found->second;
    return records.last;
  }
  RUNNER_ASSERT(records.count < kMaxObjectClasses, "too many object classes");
  const uint32_t index = records.count;
  // Chunks are made on demand and stay where they are, so a reference to a record remains valid
  // while later classes are added. The quotient picks the chunk, the remainder the place in it.
  std::unique_ptr<ObjectClass[]>& chunk = records.chunks[index / detail::ClassRecords::kChunk];
  if (!chunk) chunk = std::make_unique<ObjectClass[]>(detail::ClassRecords::kChunk);
  ObjectClass& record = chunk[index % detail::ClassRecords::kChunk];
  record = p_class;
  // The record must own its name, because the caller's text may go away while objects still use
  // the class. Until this step the record points at the caller's text.
  if (p_class.name) {
    const size_t size = std::strlen(p_class.name) + 1;
    records.names.push_back(std::make_unique<char[]>(size));
    std::memcpy(records.names.back().get(), p_class.name, size);
    record.name = records.names.back().get();
  }
  // The key is built from the finished record, whose name is already the owned copy.
  records.by_key.emplace(detail::ClassKey(record), uint16_t(index));
  records.count = index + 1;
  records.last = uint16_t(index);
  return records.last;
}

// Index 0 has its own constant, so an object without a class never reaches the record table.
const ObjectClass& ObjectClassAt(uint16_t p_index) {
  return p_index == 0 ? kNoObjectClass : ScriptSystem::State().objects.classes.At(p_index);
}

// Records are shared between objects, so a changed name or hook never edits one. The wanted
// combination is interned and this object alone moves to its index; the others keep theirs.
// Comparing with the current class first avoids the lock when nothing changes.
void VVObjectBase::SetClass(const char* p_name, GetMemberHook p_get, DeleteMemberHook p_delete,
                            DefineMemberHook p_define) {
  ObjectClass wanted{p_name, p_get, p_delete, p_define};
  if (!detail::SameClass(wanted, Class())) m_class = InternObjectClass(wanted);
}

// This and the three setters below replace one part of the class and pass the others on unchanged.
void VVObjectBase::SetClassName(const char* p_name) {
  const ObjectClass& now = Class();
  SetClass(p_name, now.get_member, now.delete_member, now.define_member);
}
void VVObjectBase::SetMemberGetter(GetMemberHook p_hook) {
  const ObjectClass& now = Class();
  SetClass(now.name, p_hook, now.delete_member, now.define_member);
}
void VVObjectBase::SetMemberDeleter(DeleteMemberHook p_hook) {
  const ObjectClass& now = Class();
  SetClass(now.name, now.get_member, p_hook, now.define_member);
}
void VVObjectBase::SetMemberDefiner(DefineMemberHook p_hook) {
  const ObjectClass& now = Class();
  SetClass(now.name, now.get_member, now.delete_member, p_hook);
}

VVObjectBase::~VVObjectBase() {
  // A negative slot means the object is not in the table. FreeAndRecycle sets it to -1, so
  // deleting a recycled object does not free its slot a second time.
  if (m_table_slot >= 0) FreeObjectSlot(m_table_slot);
  if (VariableMap* map = Variables()) {
    // Each value is released before its cell goes back, and the cell must return to where it came
    // from: the room inside the object or the shared cells.
    map->ForEach([&](int32_t, RValue*& p_cell) {
      RValueFree(p_cell);
      RValueInitUndefined(p_cell);
      if (m_variable_room.IsCellInPlace(p_cell))
        GiveBackCellInPlace();
      else
        FreeVariableCell(p_cell);
    });
    m_variable_room.Destroy();
  }
  for (uint32_t i = 0, count = SlotCount(); i < count; ++i) RValueFree(&m_slots[i]);
  FreeSlotBlock();
  // The weak-reference table is keyed by address. An entry left behind would be found by a later
  // object at the same address, and the weak references would keep a dead target.
  DetachWeakRefs();
  m_prototype = nullptr;
}

// The generation is set before the slot joins that generation's range, and the debt call comes
// last, when the object has both.
void VVObjectBase::RegisterObject() {
  m_generation = int8_t(GCGetAllocationGeneration());
  m_table_slot = AllocObjectSlot(this);
  GCGenerationExtendSlotRange(m_generation, m_table_slot);
  GCPayMarkingDebt();
}

// m_slots points one RValue past the start of its block, so the block is freed from m_slots - 1.
// The values are not released here; callers do that first.
void VVObjectBase::FreeSlotBlock() {
  if (m_slots) MemFree(m_slots - 1);
  m_slots = nullptr;
}

// A count of zero leaves the object as it is. A block with enough capacity is reused. Old contents
// are overwritten without being released, so the slots must own nothing when this is called.
void VVObjectBase::AllocateSlots(uint32_t p_count) {
  if (p_count == 0) return;
  if (!m_slots || SlotCapacity() < p_count) {
    FreeSlotBlock();
    // One extra RValue holds the header: four slots take a block of five.
    auto* block = static_cast<RValue*>(MemAlloc(sizeof(RValue) * (uint64_t(p_count) + 1), true));
    RUNNER_ASSERT(block, "slot array could not be made");
    block[0].v32 = p_count;  // the capacity, in front of slot 0
    m_slots = block + 1;
  }
  SetSlotCount(p_count);
  const uint32_t kind = DefaultKind();
  for (uint32_t i = 0; i < p_count; ++i) {
    m_slots[i].v64 = 0;
    m_slots[i].flags = 0;
    m_slots[i].kind = kind;
  }
}

// p_slot_count counts only when p_with_slots is set. The result is registered and extensible,
// whether it was recycled or new.
VVObjectBase* VVObjectBase::AllocFromPool(uint32_t p_slot_count, uint32_t p_default_kind, ObjectKind p_kind,
                                          bool p_with_slots) {
  VVObjectBase* object = nullptr;
  auto list = static_cast<int32_t>(p_kind);
  RecycledLists& recycled = Recycled();
  if (IsRecycledKind(p_kind) && list < kRecycledListCount && recycled.head[list]) {
    object = recycled.head[list];
    recycled.head[list] = object->m_next;
    // An emptied list must lose its tail as well, since FreeAndRecycle sets the tail only when it
    // finds it null.
    if (!recycled.head[list]) recycled.tail[list] = nullptr;
    object->m_next = nullptr;
    object->m_prototype = nullptr;
    object->m_class = 0;  // no class, as a new object: its last use's hooks do not answer for it
  } else {
    object = new VVObjectBase(p_default_kind);
  }
  // This assignment wipes every flag, the default-kind bit included, so SetDefaultKind has to
  // follow even for a new object.
  object->m_flags = kObjectExtensible;
  object->SetDefaultKind(p_default_kind);
  object->m_kind = p_kind;
  if (p_with_slots) object->AllocateSlots(p_slot_count);
  // Registering comes last, so the collector's table receives an object whose flags, kind and
  // slots are already set.
  object->RegisterObject();
  return object;
}

void VVObjectBase::FreeAndRecycle(VVObjectBase* p_object, bool p_keep_map) {
  // An object freed outside a collection must leave the collector's lists.
  if (p_object->m_flags & kObjectRemembered) GCRemoveFromRememberedSets(p_object);
  // Both membership tests read m_flags, so they must come before the flags are reset further down.
  if (p_object->m_flags & (kObjectQueued | kObjectScanPending)) GCForgetQueued(p_object);
  if (p_object->m_table_slot >= 0) FreeObjectSlot(p_object->m_table_slot);
  // Marks the slot as given back, so that the destructor does not free it again.
  p_object->m_table_slot = -1;
  p_object->DetachWeakRefs();  // a collection's pre-free may not have run

  // Objects of this kind are deleted straight away and skip both Free and the recycled lists.
  if (p_object->m_kind == ObjectKind::ScriptRef) {
    p_object->PreFree();
    delete p_object;
    return;
  }
  p_object->m_generation = 0;
  p_object->m_class = 0;  // no class record (AllocFromPool clears it too, for the collector's recycling)
  p_object->m_prototype = nullptr;
  // Clears the remembered and queued bits for the next life. It must follow DetachWeakRefs, which
  // does nothing once its flag is gone.
  p_object->m_flags = kObjectExtensible;
  if (!IsRecycledKind(p_object->m_kind)) {
    p_object->Free(p_keep_map);  // deletes
    return;
  }
  // For a recycled kind, Free empties the object but leaves it allocated, so it can still be used
  // below.
  p_object->Free(p_keep_map);
  if (GetGCSettings().stress) {
    delete p_object;  // never reused, so a stale reference meets freed (poisoned) memory
    return;
  }
  auto list = static_cast<int32_t>(p_object->m_kind);
  RecycledLists& recycled = Recycled();
  // The object goes on at the head. It becomes the tail only when the list was empty, and later
  // pushes leave the tail alone.
  p_object->m_next = recycled.head[list];
  recycled.head[list] = p_object;
  if (!recycled.tail[list]) recycled.tail[list] = p_object;
}

RecycledLists& MainRecycledLists() {
  return Recycled();
}

// Moves whole lists by joining their ends, without walking them. Each list with a head must
// therefore also have its tail set.
void SpliceRecycledLists(RecycledLists* p_lists) {
  for (int kind = 0; kind < kRecycledListCount; ++kind) {
    if (!p_lists->head[kind]) continue;
    RecycledLists& recycled = Recycled();
    // With A, B coming in and C already here, the result is A, B, C and the tail stays C. If
    // nothing was here, B becomes the tail.
    p_lists->tail[kind]->m_next = recycled.head[kind];
    if (!recycled.head[kind]) recycled.tail[kind] = p_lists->tail[kind];
    recycled.head[kind] = p_lists->head[kind];
    // The source is left empty, so it can be filled again without sharing objects with the main
    // lists.
    p_lists->head[kind] = p_lists->tail[kind] = nullptr;
  }
}

void DeleteRecycledObjects() {
  for (int kind = 0; kind < kRecycledListCount; ++kind) {
    while (VVObjectBase* object = Recycled().head[kind]) {
      // The head moves on before the delete, because m_next is gone with the object.
      Recycled().head[kind] = object->m_next;
      delete object;
    }
    Recycled().tail[kind] = nullptr;
  }
}

// Deletes until the lists are empty or the time is used up, and returns the microseconds left,
// never below zero. The clock is read after every eighth deletion, so even a budget of zero may
// delete eight objects.
int64_t DeleteRecycledObjects(int64_t p_budget_us) {
  constexpr int kDeletionsPerClockRead = 8;
  const int64_t start_ns = platform::NowNanoseconds();
  const int64_t budget_ns = p_budget_us * 1000;
  int deleted = 0;
  bool out_of_time = false;  // the rest waits for the next frame
  for (int kind = 0; kind < kRecycledListCount && !out_of_time; ++kind) {
    while (!out_of_time && Recycled().head[kind]) {
      VVObjectBase* object = Recycled().head[kind];
      // Head and tail are put right before each deletion, so the lists are whole wherever the loop
      // stops.
      Recycled().head[kind] = object->m_next;
      if (!object->m_next) Recycled().tail[kind] = nullptr;
      delete object;
      // The count runs on across kinds: five deletions of one kind and three of the next lead to
      // the first clock read.
      out_of_time =
          ++deleted % kDeletionsPerClockRead == 0 && platform::NowNanoseconds() - start_ns > budget_ns;
    }
  }
  // With a budget of 500 and 120400 ns spent, the division gives 120 and 380 is returned.
  int64_t left_us = p_budget_us - (platform::NowNanoseconds() - start_ns) / 1000;
  return left_us > 0 ? left_us : 0;
}

// Walks every list to its end, so the cost grows with the number of recycled objects.
int32_t RecycledObjectCount() {
  int32_t count = 0;
  for (VVObjectBase* head : Recycled().head)
    for (VVObjectBase* object = head; object; object = object->m_next) ++count;
  return count;
}

// ---------------------------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------------------------

void VVObjectBase::MakeVariableMap() {
  m_variable_room.Make();
}

RValue* VVObjectBase::GetOrCreateMapVariable(int32_t p_slot) {
  if (RValue* found = m_variable_room.Find(p_slot)) return found;
  return NewMapVariable(p_slot);
}

// The id must not be in the map yet: callers look it up or remove it first. Room inside the object
// is tried before a shared cell is taken.
RValue* VVObjectBase::NewMapVariable(int32_t p_slot) {
  RValue* cell = m_variable_room.TakeInPlace(p_slot);
  if (!cell) {
    cell = AllocVariableCell();
    // No cell to be had (the pool's exhaustion was reported): refused as any allocation without
    // memory is.
    if (!cell) throw std::bad_alloc();
    // Only a shared cell is inserted here; TakeInPlace was given the id itself.
    m_variable_room.Insert(p_slot, cell);
  }
  // The cell may have served another member, so all its fields are written. The kind makes an
  // unassigned member read as the object's default.
  cell->v64 = 0;
  cell->flags = 0;
  cell->kind = DefaultKind();
  return cell;
}

bool VVObjectBase::RemoveVariable(int32_t p_slot) {
  VariableMap* map = Variables();
  RValue* cell = map ? map->Find(p_slot) : nullptr;
  if (!cell) return false;
  // The entry leaves the map before the cell is released, so no look-up can find a cell that was
  // given back.
  map->Remove(p_slot);
  ReleaseCell(cell, m_variable_room.IsCellInPlace(cell), nullptr);
  return true;
}

// Looks only in this object's map: neither the prototypes nor the fixed slots are asked.
RValue* VVObjectBase::GetOwnVariableRef(int32_t p_slot) {
  return GetOrCreateMapVariable(p_slot);
}

// Searches the object's own map, then the prototypes from nearest to farthest, and makes a new
// member here if none has it. The returned cell may therefore belong to a prototype, and writing
// through it would change that prototype.
RValue* VVObjectBase::GetVariableRef(int32_t p_slot) {
  m_variable_room.Make();  // the map is made by the first look-up, found or not
  RValue* result = m_variable_room.Find(p_slot);
  if (!result) {
    for (VVObjectBase* proto = m_prototype; proto && !result; proto = proto->m_prototype)
      result = proto->FindVariable(p_slot);
    if (!result) result = NewMapVariable(p_slot);
  }
  if (IsKind(*result, ValueKind::Object) && result->pObj &&
      result->pObj->m_kind == ObjectKind::NativeProperty) {
    // A native property answers with its getter's result, valid until the next frame.
    auto* value = static_cast<RValue*>(NurseryAlloc(sizeof(RValue), alignof(RValue)));
    RValueInitUnset(value);
    // The getter runs for this object, even when the property was found on a prototype.
    RValueReadThroughProperty(value, result, this, kArrayWholeValue);
    return value;
  }
  return result;
}

// With three slots, ids 0 to 2 give the array and id 3 goes to the map. Prototypes are not
// searched, so a store through the result stays on this object.
RValue* VVObjectBase::GetOrCreateVariable(int32_t p_slot) {
  // Objects of the object runtime keep a few fixed slots beside named members (an "Arguments"
  // object's elements, a "Function" object's prototype): ids past the fixed slots are members
  // of the map, so that a script store of a named member never runs off the slot array.
  if (p_slot >= 0 && uint32_t(p_slot) < SlotCount()) return &m_slots[p_slot];
  return GetOrCreateMapVariable(p_slot);
}

RValue* VVObjectBase::GetOrCreateVariableByName(const char* p_name) {
  return GetOrCreateVariable(VariableSlotFromName(p_name));
}

// A name without an id gives null. An id within the slot count is answered from the slot array
// before the map is tried.
RValue* VVObjectBase::FindVariableByName(const char* p_name) {
  int32_t slot = VariableSlotFromNameOrBuiltin(p_name);
  if (slot < 0) return nullptr;
  if (uint32_t(slot) < SlotCount()) return &m_slots[slot];
  return FindVariable(slot);
}

// Asks the map alone: an object without one answers false even if it has fixed slots. A cell whose
// value is unset counts as missing.
bool VVObjectBase::HasVariable(const char* p_name) {
  if (!Variables()) return false;
  int32_t slot = VariableSlotFromNameOrBuiltin(p_name);
  if (slot < 0) return false;
  RValue* cell = FindVariable(slot);
  return cell && !IsUnset(*cell);
}

// Without p_merge the present members are replaced; with it, those the source lacks are kept. A
// source without a map changes nothing in either case. p_source must be another object, since
// replacing destroys this object's map before the copy.
void VVObjectBase::CopyVariablesFrom(VVObjectBase* p_source, bool p_merge) {
  VariableMap* source = p_source->Variables();
  if (!source) return;
  if (!p_merge || !Variables()) {
    // Destroying the room does not stand in for releasing the cells, so their values and cells are
    // given back first.
    if (Variables()) ReleaseVariableCells(nullptr);
    m_variable_room.Destroy();
    MakeVariableMap();
  }
  GcContextScope context(this);
  source->ForEach([&](int32_t p_slot, RValue*& p_source_cell) {
    // NewMapVariable needs the id to be free, and the copy below constructs into a fresh cell
    // without releasing an old value.
    RemoveVariable(p_slot);
    RValue* cell = NewMapVariable(p_slot);
    RValueCopyConstruct(cell, p_source_cell);
  });
}

// ---------------------------------------------------------------------------------------------
// Member setters
// ---------------------------------------------------------------------------------------------

RValue* VVObjectBase::SetSlotRValue(int32_t p_slot, const RValue* p_value, uint32_t p_flags) {
  // An object that is not extensible refuses every store, to members it already has as well as to
  // new ones. The other setters follow the same rule and also answer null.
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetOrCreateVariable(p_slot);
  {
    // The scope names this object as the holder while the value is assigned, and ends before the
    // flags are written.
    GcContextScope context(this);
    RValueAssign(cell, p_value);
  }
  // Written after the assignment, so the member ends with p_flags whatever the assignment left
  // there.
  cell->flags = p_flags;
  return cell;
}

RValue* VVObjectBase::SetMemberRValue(const char* p_name, const RValue* p_value, uint32_t p_flags) {
  // Testing here as well means a refused store never turns the name into an id.
  return IsExtensible() ? SetSlotRValue(VariableSlotFromName(p_name), p_value, p_flags) : nullptr;
}

RValue* VVObjectBase::SetSlotReal(int32_t p_slot, double p_value, uint32_t p_flags) {
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetOrCreateVariable(p_slot);
  RValueSetReal(cell, p_value);
  cell->flags = p_flags;
  return cell;
}

RValue* VVObjectBase::SetSlotInt(int32_t p_slot, int32_t p_value, uint32_t p_flags) {
  // Integers are stored as reals: 5 becomes 5.0. Only SetMemberInt64 keeps an integer kind.
  return SetSlotReal(p_slot, double(p_value), p_flags);
}

RValue* VVObjectBase::SetMemberInt(const char* p_name, int32_t p_value, uint32_t p_flags) {
  return IsExtensible() ? SetSlotInt(VariableSlotFromName(p_name), p_value, p_flags) : nullptr;
}

RValue* VVObjectBase::SetMemberReal(const char* p_name, double p_value, uint32_t p_flags) {
  return IsExtensible() ? SetSlotReal(VariableSlotFromName(p_name), p_value, p_flags) : nullptr;
}

RValue* VVObjectBase::SetSlotString(int32_t p_slot, const char* p_text, uint32_t p_flags) {
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetOrCreateVariable(p_slot);
  RValueSetStringCopy(cell, p_text);
  cell->flags = p_flags;
  return cell;
}

RValue* VVObjectBase::SetMemberString(const char* p_name, const char* p_text, uint32_t p_flags) {
  return IsExtensible() ? SetSlotString(VariableSlotFromName(p_name), p_text, p_flags) : nullptr;
}

RValue* VVObjectBase::SetSlotBool(int32_t p_slot, bool p_value, uint32_t p_flags) {
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetOrCreateVariable(p_slot);
  RValueSetBool(cell, p_value);
  cell->flags = p_flags;
  return cell;
}

RValue* VVObjectBase::SetMemberBool(const char* p_name, bool p_value, uint32_t p_flags) {
  return IsExtensible() ? SetSlotBool(VariableSlotFromName(p_name), p_value, p_flags) : nullptr;
}

RValue* VVObjectBase::SetMemberObject(const char* p_name, VVObjectBase* p_object, uint32_t p_flags) {
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetOrCreateVariable(VariableSlotFromName(p_name));
  RValueSetObject(cell, p_object);
  cell->flags = p_flags;
  // The store above is not told which object holds the cell, so the collector is informed of the
  // new reference here.
  GCWriteBarrier(this, p_object);
  return cell;
}

RValue* VVObjectBase::SetMemberPointer(const char* p_name, void* p_pointer, uint32_t p_flags) {
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetOrCreateVariable(VariableSlotFromName(p_name));
  // The init call below only writes the cell, so the old value has to be released first.
  // SetSlotRef does the same.
  RValueFree(cell);
  RValueInitPtr(cell, p_pointer);
  cell->flags = p_flags;
  return cell;
}

RValue* VVObjectBase::SetMemberInt64(const char* p_name, int64_t p_value, uint32_t p_flags) {
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetOrCreateVariable(VariableSlotFromName(p_name));
  RValueSetInt64(cell, p_value);
  cell->flags = p_flags;
  return cell;
}

RValue* VVObjectBase::SetSlotRef(int32_t p_slot, int64_t p_ref, uint32_t p_flags) {
  if (!IsExtensible()) return nullptr;
  RValue* cell = GetOrCreateVariable(p_slot);
  RValueFree(cell);
  // The upper and lower 32 bits are passed separately: 0x0000000200000005 gives 2 and 5. Shifting
  // as unsigned keeps the sign of a negative p_ref out of the upper half.
  RValueInitRef(cell, uint32_t(uint64_t(p_ref) >> 32), int32_t(uint32_t(p_ref)));
  cell->flags = p_flags;
  return cell;
}

RValue* VVObjectBase::SetMemberRef(const char* p_name, int64_t p_ref, uint32_t p_flags) {
  return IsExtensible() ? SetSlotRef(VariableSlotFromName(p_name), p_ref, p_flags) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Fixed slot array
// ---------------------------------------------------------------------------------------------

bool VVObjectBase::SetSlotGrowing(int32_t p_index, const RValue* p_value) {
  // A refused index returns false and leaves the array untouched.
  if (p_index < 0 || p_index >= kMaxArrayLength) return false;
  // A borrowed copy: p_value may lie in the slot array that growing moves.
  const RValue source = *p_value;
  auto index = uint32_t(p_index);
  uint32_t capacity = SlotCapacity();
  if (index >= capacity) {
    // Grows by half, or just far enough for the index if that is more. From capacity 8, index 8
    // gives 12 and index 20 gives 21. Without an array, index 0 gives 1.
    uint64_t grown = std::max<uint64_t>(uint64_t(capacity) * 3 / 2, uint64_t(index) + 1);
    auto* block =
        static_cast<RValue*>(MemRealloc(m_slots ? m_slots - 1 : nullptr, sizeof(RValue) * (grown + 1)));
    // m_slots has not been changed yet, so on failure the object keeps its old array.
    if (!block) return false;
    RValue* slots = block + 1;
    // New slots start unset, which lets the loop below tell them from slots that hold a value.
    for (uint64_t i = capacity; i < grown; ++i) RValueInitUnset(&slots[i]);
    if (capacity == 0) block[0].flags = 0;  // a new array: no slot used yet
    block[0].v32 = uint32_t(grown);         // the capacity, in front of slot 0
    m_slots = slots;
  }
  if (const uint32_t count = SlotCount(); index >= count) {
    // Slots that the store jumps over become undefined. With two in use and index 5, slots 2, 3
    // and 4 are filled and the count becomes 6.
    for (uint32_t i = count; i < index; ++i)
      if (IsUnset(m_slots[i])) RValueInitUndefined(&m_slots[i]);
    SetSlotCount(index + 1);
  }
  GcContextScope context(this);
  RValueAssign(&m_slots[index], &source);
  m_slots[index].flags = kMemberHidden;
  // Accessor values hold an object without being counted: the copy ran no barrier for it.
  if (IsKind(source, ValueKind::Accessor) && source.pObj) GCWriteBarrier(this, source.pObj);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Weak references
// ---------------------------------------------------------------------------------------------

void VVObjectBase::AddKeepAlive(CWeakRef* p_weak) {
  {
    WeakRefTable table = WeakRefs();
    std::scoped_lock guard(table.lock);
    // A first weak reference creates a null entry here, which makes the reallocation below start a
    // new block.
    WeakRefList*& entry = table.lists[this];
    uint32_t count = entry ? entry->count : 0;
    auto* list = static_cast<WeakRefList*>(MemRealloc(entry, WeakRefList::BytesFor(count + 1)));
    RUNNER_ASSERT(list, "weak reference list could not grow");
    list->refs[count] = p_weak;
    list->count = count + 1;
    entry = list;
    // The flag lets the other functions skip the table and its lock for objects that have no list.
    m_flags |= kObjectWeakRefs;
  }
  // Called after the lock is dropped: marking may take the same mutex, which its owner cannot lock
  // twice.
  GCWriteBarrier(this, p_weak);
}

void VVObjectBase::RemoveWeakRef(CWeakRef* p_weak) {
  if (!(m_flags & kObjectWeakRefs)) return;
  WeakRefTable table = WeakRefs();
  std::scoped_lock guard(table.lock);
  WeakRefList* list = FindWeakRefs(table, this);
  for (uint32_t i = 0; list && i < list->count; ++i) {
    if (list->refs[i] != p_weak) continue;
    // The last entry fills the gap, so order is not kept: removing a from a, b, c leaves c, b. An
    // emptied list keeps its block and flag until DetachWeakRefs.
    list->refs[i] = list->refs[--list->count];
    return;
  }
}

void VVObjectBase::QueueWeakRefs() {
  // Queued outside the lock from a copy: queueing may mark, and marking a weak reference reads
  // the table (and may queue another object's list).
  std::vector<CWeakRef*> refs;
  {
    WeakRefTable table = WeakRefs();
    std::scoped_lock guard(table.lock);
    if (WeakRefList* list = FindWeakRefs(table, this)) refs.assign(list->refs, list->refs + list->count);
  }
  for (CWeakRef* ref : refs) ref->QueueForMark(false);
}

void VVObjectBase::PreFree() {
  DetachWeakRefs();
}

// Clearing the flag first makes a repeated call do nothing. FreeAndRecycle relies on this, since
// Free reaches here again through PreFree.
void VVObjectBase::DetachWeakRefs() {
  if (!(m_flags & kObjectWeakRefs)) return;
  m_flags &= ~kObjectWeakRefs;
  WeakRefTable table = WeakRefs();
  std::scoped_lock guard(table.lock);
  auto found = table.lists.find(this);
  if (found == table.lists.end()) return;
  WeakRefList* list = found->second;
  table.lists.erase(found);
  // Runs under the table's lock, so ClearTarget must not call back into a function that takes it.
  for (uint32_t i = 0; i < list->count; ++i) list->refs[i]->ClearTarget();
  MemFree(list);
}

// ---------------------------------------------------------------------------------------------
// Marking
// ---------------------------------------------------------------------------------------------

bool VVObjectBase::MarkSelf(uint32_t* p_bitmap, int32_t p_bit_count) {
  return MarkSelfIn(GCMarking(), p_bitmap, p_bit_count);
}

bool VVObjectBase::MarkSelfIn(const GCMarkState& p_state, uint32_t* p_bitmap, int32_t p_bit_count) {
  // A stamp from another collection counts as unmarked, so nothing has to clear old marks
  // beforehand.
  if (m_mark_stamp == p_state.collection_number) return false;
  m_mark_stamp = p_state.collection_number;
  // An object without a table slot, or with one past the bitmap, gets no bit but is still stamped
  // and reported as newly marked.
  if (m_table_slot >= 0 && m_table_slot < p_bit_count) {
    // Slot 70 sets bit 6 of word 2.
    p_bitmap[m_table_slot >> 5] |= 1u << (m_table_slot & 31);
    // Promoted here, while the object's line is written anyway, rather than read again later.
    if (m_generation < p_state.promote_below && m_table_slot >= p_state.range_low &&
        m_table_slot < p_state.range_high)
      p_state.slot_generations[m_table_slot] = uint8_t(++m_generation);
  }
  return true;
}

bool VVObjectBase::Mark(uint32_t* p_bitmap, int32_t p_bit_count) {
  GCMarkState& state = GCMarking();
  // Objects in a generation above the limit are left out of this collection unless the mark is
  // forced.
  if (!state.force && m_generation > state.mark_limit) return false;
  // Force holds for this object only; what it refers to is judged by the limit again.
  state.force = false;
  if (!MarkSelfIn(state, p_bitmap, p_bit_count)) return false;
  ++state.marked_count;
  m_flags &= ~kObjectDisposeCalled;
  // The shared prototype of most objects is marked early: its stamp spares the queue's call.
  if (m_prototype && m_prototype->m_mark_stamp != state.collection_number) m_prototype->QueueForMark(false);
  // Referents are queued rather than marked in place, so long chains of objects do not deepen the
  // call stack here.
  if (VariableMap* map = Variables()) map->ForEach([](int32_t, RValue*& p_cell) { QueueReferent(*p_cell); });
  for (uint32_t i = 0, count = SlotCount(); i < count; ++i) QueueReferent(m_slots[i]);
  if (m_flags & kObjectWeakRefs) QueueWeakRefs();
  return true;
}

bool VVObjectBase::MarkThisOnly(uint32_t* p_bitmap, int32_t p_bit_count) {
  return MarkSelf(p_bitmap, p_bit_count);
}

// Marks just one level down, directly and without the queue, and does not mark this object itself.
bool VVObjectBase::MarkChildren(uint32_t* p_bitmap, int32_t p_bit_count) {
  if (m_prototype) m_prototype->MarkThisOnly(p_bitmap, p_bit_count);
  if (VariableMap* map = Variables())
    map->ForEach([&](int32_t, RValue*& p_cell) { MarkThisOnlyReferent(*p_cell, p_bitmap, p_bit_count); });
  for (uint32_t i = 0, count = SlotCount(); i < count; ++i)
    MarkThisOnlyReferent(m_slots[i], p_bitmap, p_bit_count);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Release
// ---------------------------------------------------------------------------------------------

void VVObjectBase::ReleaseVariableCells(GCFreeList* p_list) {
  // The map must exist; both callers check this first.
  VariableMap* map = Variables();
  map->ForEach(
      [&](int32_t, RValue*& p_cell) { ReleaseCell(p_cell, m_variable_room.IsCellInPlace(p_cell), p_list); });
  // The cells have already been given back, so the map must drop its pointers to them.
  map->Clear();
}

void VVObjectBase::FreeContents(bool p_keep_map, GCFreeList* p_list) {
  for (uint32_t i = 0, count = SlotCount(); i < count; ++i) {
    RValueFree(&m_slots[i]);
    RValueInitUndefined(&m_slots[i]);
  }
  FreeSlotBlock();
  if (VariableMap* map = Variables()) {
    ReleaseVariableCells(p_list);
    // A recycled object keeps a small map for its next life; a large one goes.
    if (!p_keep_map || map->Size() > kKeptMapSize) m_variable_room.Destroy();
  }
  m_prototype = nullptr;
}

// An object whose kind is not recycled is gone when this returns, so callers must not touch it
// afterwards.
void VVObjectBase::Free(bool p_keep_map) {
  PreFree();
  FreeContents(p_keep_map, nullptr);
  if (!IsRecycledKind(m_kind)) delete this;
}

// Unlike Free, this does not call PreFree itself. An object of a recycled kind is left empty and
// allocated for the caller to put on a list.
void VVObjectBase::ThreadFree(bool p_keep_map, GCFreeList* p_list) {
  FreeContents(p_keep_map, p_list);
  if (!IsRecycledKind(m_kind)) delete this;
}

RValue* VVObjectBase::GetDisposeMember() {
  if (!GetRunState().game_running) return nullptr;
  int32_t slot = VariableDisposeSlot();
  if (slot < 0) return nullptr;
  // An object with a slot array is asked there alone; only one without an array is searched by
  // FindVariable. A member that does not hold an object is answered with null.
  RValue* member = m_slots ? (uint32_t(slot) < SlotCount() ? &m_slots[slot] : nullptr) : FindVariable(slot);
  return member && IsKind(*member, ValueKind::Object) ? member : nullptr;
}

void VVObjectBase::QueueForMark(bool p_forced) {
  GCQueueObject(this, p_forced);
}

}  // namespace script
