#pragma once
// Collected objects: the base of everything scripts hold by reference and the collector frees.
//
// `VVObjectBase` carries the object's variables (a fixed slot array for a few objects, otherwise
// a `VariableMap` of slot id to cell), its prototype (searched for variables the object lacks),
// its class (name and member hooks, an `ObjectClass` record shared by every object with the same
// ones, named by a 16-bit index), the weak references pointing at it, and the collector's
// bookkeeping: object-table slot, generation and mark stamp.
//
// Size: the base object is one 64-byte block. A map of one member and that member's cell are
// held in the object itself (`VariableMapRoom`); what only some objects need lives apart: the
// slot array in a block with its capacity and count in front, and the weak-reference list with
// its count in a table keyed by the object (a flag bit says it has one). A recycled object's list
// link shares the prototype's word (a recycled object has no prototype).
//
// Life: made by a constructor or `AllocFromPool`; lives until the collector finds it unreachable
// or `FreeAndRecycle` is called; then PreFree (its weak references read null from then on),
// release of its contents, and deletion or, for plain structs and property objects (kinds 0, 2,
// 4), a place on the recycled list of its kind.
//
// Virtual operations, in order: destructor, GetVariableRef, GetOwnVariableRef, Mark,
// MarkThisOnly, MarkChildren, Free, ThreadFree, PreFree, GetDisposeMember.
//
// Threads: made, linked and changed on the main thread; the collector thread only runs
// ThreadFree on objects nothing reaches any more.

#include <cstdint>

#include "runner/script/Value.h"
#include "runner/script/Variable_Map.h"

namespace script {

class CWeakRef;
struct GCFreeList;
struct WeakRefList;
struct GCMarkState;

enum class ObjectKind : uint8_t {
  Struct = 0,            // plain struct (recycled)
  Instance = 1,          // CInstance
  PropertyPair = 2,      // getter/setter pair made by @@NewProperty@@ (recycled)
  ScriptRef = 3,         // method value, CScriptRef
  NativeProperty = 4,    // "Property": store pointer, getter, setter in slots 0-2 (recycled)
  ArrayHolder = 5,       // GCArrayThing
  WeakRef = 6,           // CWeakRef
  ObjectContainer = 7,   // GCObjectContainer
  SharedPrototype = 29,  // struct, native-property and function prototypes
};
inline constexpr int kRecycledListCount = 15;

// Object flag bits.
inline constexpr uint32_t kObjectExtensible = 0x1;
inline constexpr uint32_t kObjectDisposeCalled = 0x2;
inline constexpr uint32_t kObjectConstructor = 0x4;
inline constexpr uint32_t kObjectQueued = 0x10;
inline constexpr uint32_t kObjectRemembered = 0x20;
inline constexpr uint32_t kObjectScanPending = 0x40;       // an array holder whose elements wait to be queued
inline constexpr uint32_t kObjectUndefinedDefault = 0x80;  // new variables start undefined, not unset
inline constexpr uint32_t kObjectWeakRefs = 0x100;         // weak references point here (their table)
// The global struct of a game that declares globals or instance variables: its globals are read
// and written by GetGlobalVariable/SetGlobalVariable (Variable_Global.h), still in its map (set
// by CreateGlobalStructWithContainer).
inline constexpr uint32_t kObjectGlobalTables = 0x200;

// Member attribute words: ordinary members, and the runtime's hidden ones.
inline constexpr uint32_t kMemberDefault = 7;
inline constexpr uint32_t kMemberHidden = 6;

// Kinds 0, 2 and 4 (no bit besides 1 and 2) go to the recycled lists.
[[nodiscard]] constexpr bool IsRecycledKind(ObjectKind p_kind) {
  auto kind = static_cast<int32_t>(p_kind);
  return (kind & ~6) == 0 && kind != 6;
}

// Member hooks of the object runtime.
using GetMemberHook = void (*)(VVObjectBase* p_object, RValue* r_result, const char* p_name);
using DeleteMemberHook = void (*)(VVObjectBase* p_object, RValue* r_result, const char* p_name,
                                  bool p_strict);
using DefineMemberHook = void (*)(VVObjectBase* p_object, const char* p_name, RValue* p_value, bool p_strict);

// A class: the name and member hooks that objects share. Records are interned (one per distinct
// combination, at most kMaxObjectClasses) and held by the script subsystem's owner as long as it
// lives (Object_Class_Records.h), so an object only holds its record's index.
struct ObjectClass {
  const char* name = nullptr;
  GetMemberHook get_member = nullptr;
  DeleteMemberHook delete_member = nullptr;
  DefineMemberHook define_member = nullptr;
};
// The class of an object that was given none: index 0.
inline constexpr ObjectClass kNoObjectClass{};
inline constexpr uint32_t kMaxObjectClasses = 0x10000;
// The index of the shared record with these fields (made on first use). Any thread: it takes the
// records' lock.
[[nodiscard]] uint16_t InternObjectClass(const ObjectClass& p_class);
// The record of an index InternObjectClass gave. Any thread, without a lock: a record never moves
// or changes once made.
[[nodiscard]] const ObjectClass& ObjectClassAt(uint16_t p_index);

class CInstanceBase {
 public:
  virtual ~CInstanceBase() = default;
  // The variable of p_slot searched through the prototype chain (created when missing).
  virtual RValue* GetVariableRef(int32_t p_slot) = 0;
  // The variable of p_slot in the object's own map (created when missing).
  virtual RValue* GetOwnVariableRef(int32_t p_slot) = 0;

  // Fixed variable slots indexed by slot id; null for most objects. The block holds one more
  // value in front of slot 0, which records the capacity and the count of used slots
  // (VVObjectBase::SlotCapacity, VVObjectBase::SlotCount).
  RValue* m_slots = nullptr;
};

class VVObjectBase : public CInstanceBase {
 public:
  // The base constructor: flags 1, table slot -1, generation 0, no slot array. Subclasses
  // register with the collector themselves (`RegisterObject`).
  explicit VVObjectBase(uint32_t p_default_kind = uint32_t(ValueKind::Unset));
  ~VVObjectBase() override;
  VVObjectBase(const VVObjectBase&) = delete;
  VVObjectBase& operator=(const VVObjectBase&) = delete;

  RValue* GetVariableRef(int32_t p_slot) override;
  RValue* GetOwnVariableRef(int32_t p_slot) override;
  // Marks the object in p_bitmap and queues what it refers to; false when it was not marked
  // (above the collection's generation limit, or already marked in this collection).
  virtual bool Mark(uint32_t* p_bitmap, int32_t p_bit_count);
  virtual bool MarkThisOnly(uint32_t* p_bitmap, int32_t p_bit_count);
  virtual bool MarkChildren(uint32_t* p_bitmap, int32_t p_bit_count);
  // Releases the contents; non-recycled kinds delete themselves.
  virtual void Free(bool p_keep_map);
  // Releases the contents on the collector thread, deferring strings and arrays to p_list.
  virtual void ThreadFree(bool p_keep_map, GCFreeList* p_list);
  // Clears every weak reference that points here.
  virtual void PreFree();
  // The "@@Dispose@@" member when it holds a method and the game runs, else null.
  virtual RValue* GetDisposeMember();

  // --- Creation and release ----------------------------------------------------------------
  // A recycled object of p_kind, or a new base object; registered with the collector.
  static VVObjectBase* AllocFromPool(uint32_t p_slot_count, uint32_t p_default_kind, ObjectKind p_kind,
                                     bool p_with_slots);
  // Frees p_object at once, without a collection.
  static void FreeAndRecycle(VVObjectBase* p_object, bool p_keep_map);
  // Takes an object-table slot and the allocation generation.
  void RegisterObject();

  // --- Variables ---------------------------------------------------------------------------
  // The fixed slot of that id when the object has one, else the map's variable.
  RValue* GetOrCreateVariable(int32_t p_slot);
  RValue* GetOrCreateMapVariable(int32_t p_slot);
  RValue* GetOrCreateVariableByName(const char* p_name);
  // Null for a name never seen, and without creating a slot id. As GetOrCreateVariable, without
  // creating.
  RValue* FindVariableByName(const char* p_name);
  // The map's cell of p_slot, or null. Inline: compiled code's number reads and stores ask it.
  RValue* FindVariable(int32_t p_slot) { return m_variable_room.Find(p_slot); }
  // Takes p_slot out of the map: its value is released and its cell given back. False when the
  // map has no such member.
  bool RemoveVariable(int32_t p_slot);
  // The variable map, made on first use; null while the object has none.
  [[nodiscard]] VariableMap* Variables() { return m_variable_room.Get(); }
  [[nodiscard]] const VariableMap* Variables() const { return m_variable_room.Get(); }
  // True when the map is held inside the object (no block of its own).
  [[nodiscard]] bool VariablesInPlace() const { return m_variable_room.HoldsMap(); }
  bool HasVariable(const char* p_name);
  void CopyVariablesFrom(VVObjectBase* p_source, bool p_merge);
  static RValue* LookupVariable(VVObjectBase* p_object, int32_t p_slot) {
    return p_object->GetVariableRef(p_slot);
  }
  static RValue* LookupOwnVariable(VVObjectBase* p_object, int32_t p_slot) {
    return p_object->GetOwnVariableRef(p_slot);
  }

  // --- Member setters: null without effect when the object is not extensible ----------------
  RValue* SetSlotRValue(int32_t p_slot, const RValue* p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberRValue(const char* p_name, const RValue* p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetSlotInt(int32_t p_slot, int32_t p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberInt(const char* p_name, int32_t p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetSlotReal(int32_t p_slot, double p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberReal(const char* p_name, double p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetSlotString(int32_t p_slot, const char* p_text, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberString(const char* p_name, const char* p_text, uint32_t p_flags = kMemberDefault);
  RValue* SetSlotBool(int32_t p_slot, bool p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberBool(const char* p_name, bool p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberObject(const char* p_name, VVObjectBase* p_object, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberPointer(const char* p_name, void* p_pointer, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberInt64(const char* p_name, int64_t p_value, uint32_t p_flags = kMemberDefault);
  RValue* SetSlotRef(int32_t p_slot, int64_t p_ref, uint32_t p_flags = kMemberDefault);
  RValue* SetMemberRef(const char* p_name, int64_t p_ref, uint32_t p_flags = kMemberDefault);

  // --- Fixed slot array --------------------------------------------------------------------
  // Stores a copy of p_value into fixed slot p_index with flags 6, growing the array to
  // max(1.5 x capacity, p_index + 1) slots when needed (new slots unset; unset slots below the
  // index become undefined). False, nothing changed, for a negative or too large index or
  // when the array cannot grow.
  bool SetSlotGrowing(int32_t p_index, const RValue* p_value);

  // --- Weak references ---------------------------------------------------------------------
  // Registers p_weak as pointing here (the array grows by one entry each time).
  void AddKeepAlive(CWeakRef* p_weak);
  void RemoveWeakRef(CWeakRef* p_weak);
  // The object is going: each weak reference to it reads undefined from now on.
  void DetachWeakRefs();

  // --- Collector ---------------------------------------------------------------------------
  // Queues the object for marking (see GC_Collector.h for the rules).
  void QueueForMark(bool p_forced);

  bool IsExtensible() const { return (m_flags & kObjectExtensible) != 0; }

  // --- Class, slots and defaults -----------------------------------------------------------
  [[nodiscard]] const ObjectClass& Class() const { return ObjectClassAt(m_class); }
  [[nodiscard]] const char* ClassName() const { return Class().name; }
  [[nodiscard]] GetMemberHook MemberGetter() const { return Class().get_member; }
  [[nodiscard]] DeleteMemberHook MemberDeleter() const { return Class().delete_member; }
  [[nodiscard]] DefineMemberHook MemberDefiner() const { return Class().define_member; }
  void SetClassName(const char* p_name);
  void SetMemberGetter(GetMemberHook p_hook);
  void SetMemberDeleter(DeleteMemberHook p_hook);
  void SetMemberDefiner(DefineMemberHook p_hook);
  // The name and the three hooks at once (one look-up of the shared record).
  void SetClass(const char* p_name, GetMemberHook p_get, DeleteMemberHook p_delete,
                DefineMemberHook p_define);
  // Room in the slot array (0 without one).
  [[nodiscard]] uint32_t SlotCapacity() const { return m_slots ? m_slots[-1].v32 : 0; }
  // Used entries of the slot array (0 without one).
  [[nodiscard]] uint32_t SlotCount() const { return m_slots ? m_slots[-1].flags : 0; }
  // Sets the used entries; the slot array must exist and hold p_count entries.
  void SetSlotCount(uint32_t p_count) { m_slots[-1].flags = p_count; }
  // The kind a new variable starts with: unset, or undefined for objects made so.
  [[nodiscard]] uint32_t DefaultKind() const {
    return (m_flags & kObjectUndefinedDefault) ? uint32_t(ValueKind::Undefined) : uint32_t(ValueKind::Unset);
  }

  // Fields: one 64-byte block with CInstanceBase's vtable and slots.
  union {
    VVObjectBase* m_prototype = nullptr;
    VVObjectBase* m_next;  // link in the recycled list of its kind (pushed, popped at the head)
  };
  uint32_t m_mark_stamp = 0;
  int32_t m_table_slot = -1;
  uint16_t m_flags = kObjectExtensible;
  ObjectKind m_kind = ObjectKind::Struct;
  int8_t m_generation = 0;
  uint16_t m_class = 0;  // index of the class record (ObjectClassAt)

 private:
  // The map (in place while it has one member, else its block) and the first member's cell.
  VariableMapRoom m_variable_room;

 protected:
  // Releases slots and variables (deferring strings and arrays to p_list when given) and
  // clears the prototype.
  void FreeContents(bool p_keep_map, GCFreeList* p_list);
  // Marks this object's own bits; false when it already was marked in this collection.
  bool MarkSelf(uint32_t* p_bitmap, int32_t p_bit_count);
  bool MarkSelfIn(const GCMarkState& p_state, uint32_t* p_bitmap, int32_t p_bit_count);
  void MakeVariableMap();
  // A new member p_slot of the map (absent so far): the object's own cell when the map has no
  // member in place, else one from the pool (std::bad_alloc when the pool has none to give).
  RValue* NewMapVariable(int32_t p_slot);

 private:
  void ReleaseVariableCells(GCFreeList* p_list);
  // Queues the weak references that point here for marking.
  void QueueWeakRefs();
  void AllocateSlots(uint32_t p_count);
  // Gives the slot array back (its values are the caller's to release first).
  void FreeSlotBlock();
  void SetDefaultKind(uint32_t p_kind);
};

// Main-thread recycled lists, and the collector thread's lists that are spliced into them.
struct RecycledLists {
  VVObjectBase* head[kRecycledListCount] = {};
  VVObjectBase* tail[kRecycledListCount] = {};
};
RecycledLists& MainRecycledLists();
// Moves every object of p_lists onto the heads of the main lists.
void SpliceRecycledLists(RecycledLists* p_lists);
// Shut-down: deletes every recycled object.
void DeleteRecycledObjects();
// The frame's spare time: deletes recycled objects of the main lists, reading the clock after
// every 8th and stopping once p_budget_us is spent (the lists keep the rest). The collector
// thread's lists join the main ones at its next flush. Returns the budget left, never below 0.
int64_t DeleteRecycledObjects(int64_t p_budget_us);
// Objects waiting on the main recycled lists.
[[nodiscard]] int32_t RecycledObjectCount();

}  // namespace script
