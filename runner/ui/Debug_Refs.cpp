// Debug variable references (Debug_Refs.h): the table, the makers and their names, reading and
// writing through a reference, and ref_create.
#include "runner/ui/Debug_Refs.h"

#include <algorithm>
#include <memory>
#include <string>

#include "runner/script/Script_Host.h"
#include "runner/ui/Ui_Owner.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/World.h"

namespace ui {

namespace {

constexpr size_t kFirstRefTable = 10;

// The table owns each reference through a unique_ptr, so a reference keeps its address when the
// vector grows. The raw base and index_ref pointers between references depend on that; storing the
// structs directly would leave them dangling after a reallocation.
std::vector<std::unique_ptr<DebugVariableRef>>& Table() {
  return UiSystem::State().debug_refs;
}

// The first free entry, else a new one at the end (the table grows by half when full).
int32_t RegisterVariableRef(std::unique_ptr<DebugVariableRef> p_ref) {
  auto& table = Table();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] == nullptr) {
      table[i] = std::move(p_ref);
      return int32_t(i);
    }
  }
  // Integer arithmetic: an empty table reserves max(0, 10) * 3 / 2 = 15 entries, a full one of 15
  // then reserves 22, and one of 22 reserves 33.
  if (table.size() == table.capacity()) table.reserve(std::max(table.size(), kFirstRefTable) * 3 / 2);
  table.push_back(std::move(p_ref));
  return int32_t(table.size() - 1);
}

// The display name: the variable's (or the base's) name, then "@" and the index or the index
// reference's name.
std::string RefName(const std::string& p_name, int32_t p_index, const DebugVariableRef* p_index_ref) {
  // The index reference wins over a number, and a negative number adds no suffix. "list" gives
  // "list@3" for index 3, "list@i" for an index reference named "i", and plain "list" for -1.
  // Names build up along a chain: element 5 of "grid@2" is "grid@2@5".
  if (p_index_ref != nullptr) return p_name + "@" + p_index_ref->name;
  if (p_index >= 0) return p_name + "@" + std::to_string(p_index);
  return p_name;
}

// p_target must not be null, since it is used directly; RefCreate checks the holder before it gets
// here. The weak reference is registered with the target and with the object container, while
// DebugVariableRef keeps only a plain pointer to it.
script::CWeakRef* WeakTo(script::VVObjectBase* p_target) {
  auto* weak = new script::CWeakRef();
  weak->SetTarget(p_target);
  p_target->AddKeepAlive(weak);
  script::AddToObjectContainer(weak);
  return weak;
}

// A handle outside the table gives a null base. As no target is set either, such a reference is
// still registered but reads and writes nothing.
std::unique_ptr<DebugVariableRef> OnBase(int32_t p_base) {
  auto ref = std::make_unique<DebugVariableRef>();
  ref->base = DebugRefAt(p_base);
  return ref;
}

// The static string lets the function return a reference even when there is no base.
const std::string& BaseName(const DebugVariableRef& p_ref) {
  static const std::string kNone;
  return p_ref.base ? p_ref.base->name : kNone;
}

// The index reference's current value as an index; false when it cannot be read. The value is
// converted quietly (a text that is no number gives what the conversion falls back to): the debug
// views read references in the middle of the overlay's frame, where a script error cannot go.
bool IndexOf(const DebugVariableRef& p_index_ref, int32_t* out_index) {
  // out_index is written only on success, so a caller that ignores the answer keeps the index it
  // started with.
  script::RValue value;
  script::RValueInitUndefined(&value);
  if (!VariableRefGet(p_index_ref, &value)) return false;
  {
    // The scope covers the conversion alone; errors are reported as usual again once the block
    // ends.
    const script::SuppressErrorsScope quiet;
    *out_index = script::RValueToInt32(value);
  }
  script::RValueFree(&value);
  return true;
}

// The holder of a reference without a base, while it lives.
script::VVObjectBase* LiveTarget(const DebugVariableRef& p_ref) {
  return p_ref.target ? p_ref.target->Target() : nullptr;
}

}  // namespace

// A negative handle is tested before the cast to size_t, which would turn it into a huge index.
DebugVariableRef* DebugRefAt(int32_t p_handle) {
  auto& table = Table();
  return p_handle >= 0 && size_t(p_handle) < table.size() ? table[size_t(p_handle)].get() : nullptr;
}

// The room reserved, not the number of references: after the first one is made this is already at
// least 15.
int32_t DebugRefCapacity() {
  return int32_t(Table().capacity());
}

int32_t CreateVariableRef(const char* p_name, script::VVObjectBase* p_target, int32_t p_slot,
                          int32_t p_index) {
  auto ref = std::make_unique<DebugVariableRef>();
  ref->target = WeakTo(p_target);
  ref->slot = p_slot;
  // Any negative index is stored as kNoRefIndex, so -1 from ref_create means the variable itself.
  ref->index = p_index >= 0 ? p_index : kNoRefIndex;
  ref->name = RefName(p_name, p_index, nullptr);
  return RegisterVariableRef(std::move(ref));
}

int32_t CreateIndexedVariableRef(const char* p_name, script::VVObjectBase* p_target, int32_t p_slot,
                                 int32_t p_index_ref) {
  auto ref = std::make_unique<DebugVariableRef>();
  ref->target = WeakTo(p_target);
  ref->slot = p_slot;
  // The link is resolved once, here. If the handle names no reference, index_ref stays null and
  // the result refers to the plain variable, without a suffix in its name.
  ref->index_ref = DebugRefAt(p_index_ref);
  ref->name = RefName(p_name, -1, ref->index_ref);
  return RegisterVariableRef(std::move(ref));
}

int32_t CreateRefElement(int32_t p_base, int32_t p_index) {
  std::unique_ptr<DebugVariableRef> ref = OnBase(p_base);
  // The index is stored as given, unlike in the makers that take a slot. The slot keeps its
  // default of -1, as this reference selects in an array.
  ref->index = p_index;
  ref->name = RefName(BaseName(*ref), p_index, nullptr);
  return RegisterVariableRef(std::move(ref));
}

int32_t CreateRefMember(int32_t p_base, int32_t p_slot, int32_t p_index) {
  std::unique_ptr<DebugVariableRef> ref = OnBase(p_base);
  ref->slot = p_slot;
  ref->index = p_index >= 0 ? p_index : kNoRefIndex;
  // The display name is built from the base, not from the member: the member behind p_slot does
  // not appear in it.
  ref->name = RefName(BaseName(*ref), p_index, nullptr);
  return RegisterVariableRef(std::move(ref));
}

int32_t CreateRefOfRefIndexed(int32_t p_base, int32_t p_index_ref) {
  std::unique_ptr<DebugVariableRef> ref = OnBase(p_base);
  ref->index_ref = DebugRefAt(p_index_ref);
  ref->name = RefName(BaseName(*ref), -1, ref->index_ref);
  return RegisterVariableRef(std::move(ref));
}

// Works from the outermost holder inwards: a reference with a base first reads that base by
// recursion, then selects in the value found. The makers link only to references already in the
// table, so a chain cannot loop and the recursion ends at one without a base.
bool VariableRefGet(const DebugVariableRef& p_ref, script::RValue* out_value) {
  if (p_ref.base == nullptr) {
    int32_t index = p_ref.index;
    // If the index reference cannot be read, the access goes on with the reference's own index,
    // which the maker left at kNoRefIndex. Under a base, further down, the same failure makes the
    // whole read fail.
    if (p_ref.index_ref != nullptr) (void)IndexOf(*p_ref.index_ref, &index);
    script::VVObjectBase* target = LiveTarget(p_ref);
    return target != nullptr && script::GetObjectVariable(target, p_ref.slot, index, out_value, false, false);
  }
  script::RValue held;
  script::RValueInitUndefined(&held);
  if (!VariableRefGet(*p_ref.base, &held)) return false;
  bool read = false;
  // An index reference selects in arrays only; when the base holds anything else, read stays false
  // and out_value is not written.
  if (p_ref.index_ref != nullptr) {
    int32_t index = 0;
    if (script::IsKind(held, script::ValueKind::Array) && IndexOf(*p_ref.index_ref, &index))
      read = script::ArrayIndexAccess(out_value, &held, nullptr, index, false, false);
  } else if (script::IsKind(held, script::ValueKind::Array)) {
    read = script::ArrayIndexAccess(out_value, &held, nullptr, p_ref.index, false, false);
  } else if (script::IsKind(held, script::ValueKind::Object) && held.pObj != nullptr) {
    read = script::GetObjectVariable(held.pObj, p_ref.slot, p_ref.index, out_value, false, false);
  }
  // The base's value is a copy owned by this call, so it is freed whether or not the selection
  // worked.
  script::RValueFree(&held);
  return read;
}

// Mirrors VariableRefGet, but a change to an array must also travel back out to the variable that
// holds it.
bool VariableRefSet(const DebugVariableRef& p_ref, const script::RValue& p_value) {
  if (p_ref.base == nullptr) {
    int32_t index = p_ref.index;
    if (p_ref.index_ref != nullptr) (void)IndexOf(*p_ref.index_ref, &index);
    script::VVObjectBase* target = LiveTarget(p_ref);
    return target != nullptr && script::SetObjectVariable(target, p_ref.slot, index, &p_value);
  }
  script::RValue held;
  script::RValueInitUndefined(&held);
  if (!VariableRefGet(*p_ref.base, &held)) return false;
  bool written = false;
  int32_t index = p_ref.index;
  // index_ref is evaluated only once the base is known to hold an array. A negative index,
  // kNoRefIndex included, is refused, so no element is written and the answer is false.
  if (script::IsKind(held, script::ValueKind::Array) &&
      (p_ref.index_ref == nullptr || IndexOf(*p_ref.index_ref, &index)) && index >= 0) {
    // The element is written in the array the base holds (a copy would leave it unchanged).
    script::ArraySetElement(&held, &p_value, nullptr, index);
    // Writes the changed array back through the base, one level per call. For element 2 of element
    // 1 of a variable, the inner array is changed, then stored as element 1 of the outer array,
    // which is then stored in the variable. The answer is that of the outermost write.
    written = VariableRefSet(*p_ref.base, held);
  } else if (p_ref.index_ref == nullptr && script::IsKind(held, script::ValueKind::Object) &&
             held.pObj != nullptr) {
    // A struct is reached through its pointer, so setting the member changes the struct itself and
    // the base needs no write of its own.
    written = script::SetObjectVariable(held.pObj, p_ref.slot, p_ref.index, &p_value);
  }
  script::RValueFree(&held);
  return written;
}

// --- ref_create -----------------------------------------------------------------------------------

namespace {

bool IsRefOf(const script::RValue& p_value, uint32_t p_tag) {
  return script::IsKind(p_value, script::ValueKind::Ref) && script::RefTag(p_value) == p_tag;
}

// Replaces the -1 that RefCreate set at its start; the error paths do not come through here and so
// return that -1.
void ReturnRef(script::RValue& r_result, int32_t p_handle) {
  script::RValueFree(&r_result);
  script::RValueInitRef(&r_result, kRefTagDebugRef, p_handle);
}

// ref_create on a reference: a member, an element, or an element chosen by another reference.
void RefOnRef(script::RValue& r_result, int p_argc, script::RValue* p_args) {
  const int32_t base = script::RefIndex(p_args[0]);
  const script::RValue& second = p_args[1];
  // The debug reference is tested before the general Ref kind below, which rejects whatever other
  // handle is left.
  if (IsRefOf(second, kRefTagDebugRef))
    return ReturnRef(r_result, CreateRefOfRefIndexed(base, script::RefIndex(second)));
  if (script::IsKind(second, script::ValueKind::Ref))
    return script::ReportRuntimeError("argument 1 invalid handle, expecting dbgref got %s",
                                      script::RefTypeName(script::RefTag(second)));
  // A string names a member, and a third argument, if given, is an index within that member. A
  // number goes on to the element cases below.
  if (script::IsKind(second, script::ValueKind::String)) {
    const int32_t index = p_argc > 2 ? script::ArgumentToInt32(p_args, 2) : kNoRefIndex;
    const int32_t slot = script::VariableSlotFromName(script::ArgumentToString(p_args, 1));
    return ReturnRef(r_result, CreateRefMember(base, slot, index));
  }
  if (p_argc < 3) return ReturnRef(r_result, CreateRefElement(base, script::ArgumentToInt32(p_args, 1)));
  const int32_t index = script::ArgumentToInt32(p_args, 2);
  // With three arguments the third is the element index and the second is not used. A negative one
  // becomes kNoRefIndex here, because CreateRefElement stores what it gets.
  ReturnRef(r_result, CreateRefElement(base, index >= 0 ? index : kNoRefIndex));
}

// A struct is its own holder; any other value is converted to a number and searched for among the
// instances, with self and other passed along. If several instances match, the reference is tied
// to the first one. Null means none was found.
script::VVObjectBase* HolderOf(const script::RValue& p_target, script::VVObjectBase* p_self,
                               script::VVObjectBase* p_other) {
  if (script::IsKind(p_target, script::ValueKind::Object) && p_target.pObj != nullptr) return p_target.pObj;
  return world::FindFirstInstance(p_self, p_other, script::RValueToInt32(p_target));
}

void RefCreate(script::RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other,
               int p_argc, script::RValue* p_args) {
  script::RValueSetReal(&r_result, -1);
  if (p_argc < 2) return script::ReportRuntimeError("Unable to create a ref");
  const script::RValue& target = p_args[0];
  // Must come before the next test, which would turn a debug reference away as a foreign handle.
  // Instance references and those tagged kAssetTagBase pass that test and go on to HolderOf.
  if (IsRefOf(target, kRefTagDebugRef)) return RefOnRef(r_result, p_argc, p_args);
  if (script::IsKind(target, script::ValueKind::Ref) && script::RefTag(target) != script::kRefTagInstance &&
      script::RefTag(target) != script::kAssetTagBase)
    return script::ReportRuntimeError("argument 0 invalid handle, expecting dbgref got %s",
                                      script::RefTypeName(script::RefTag(target)));
  script::VVObjectBase* holder = HolderOf(target, p_self, p_other);
  if (holder == nullptr) return script::ReportRuntimeError("Unable to create a ref");
  int32_t slot = -1;
  std::string name;
  if (script::IsKind(p_args[1], script::ValueKind::String)) {
    name = script::ArgumentToString(p_args, 1);
    slot = script::VariableSlotFromName(name.c_str());
  } else {
    // A number is taken as the slot itself, and its name is looked up only for display. A slot
    // without a known name still makes a reference.
    slot = script::ArgumentToInt32(p_args, 1);
    const char* known = script::VariableNameFromSlot(slot);
    name = known ? known : "";
  }
  if (p_argc < 3) return ReturnRef(r_result, CreateVariableRef(name.c_str(), holder, slot, -1));
  if (script::IsKind(p_args[2], script::ValueKind::Ref))
    return ReturnRef(r_result,
                     CreateIndexedVariableRef(name.c_str(), holder, slot, script::RefIndex(p_args[2])));
  // A number is fixed now, while a reference as third argument is read anew at each access. So
  // index 3 stays 3, but an index reference follows its variable.
  ReturnRef(r_result, CreateVariableRef(name.c_str(), holder, slot, script::ArgumentToInt32(p_args, 2)));
}

}  // namespace

void RegisterDebugRefBuiltins() {
  script::RegisterBuiltinFunction("ref_create", RefCreate, -1);
  // A dbgref names something while its index lies below the number of references made.
  script::SetHandleCheck(kRefTagDebugRef, [](uint32_t, int32_t p_index) {
    // Exists() is tested first because Table() reaches into the UI owner's state. With three
    // references made, handles 0 to 2 pass and 3 does not.
    return UiSystem::Exists() && p_index >= 0 && size_t(p_index) < Table().size();
  });
}

}  // namespace ui
