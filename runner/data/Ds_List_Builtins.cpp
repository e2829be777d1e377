// The ds_list built-ins, and ds_exists and ds_set_precision.
#include "runner/data/Ds_Builtins.h"
#include "runner/data/Ds_Grid.h"
#include "runner/data/Ds_Sequence.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/Ds_Text.h"
#include "runner/platform/Platform.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;
using script::VVObjectBase;

// Takes over p_text: it is copied into the result and then freed, so the caller must not touch it
// afterwards. A null text becomes an empty string.
void ReturnOwnedText(RValue& r_result, char* p_text) {
  script::RValueSetStringCopy(&r_result, p_text ? p_text : "");
  script::MemFree(p_text);
}

namespace {

// --- ds_exists and ds_set_precision ------------------------------------------------------------

// A number, or a text that reads as one, as an index; -1 for anything else, without an error:
// ds_exists only answers.
int32_t QuietIndex(const RValue& p_value) {
  if (script::IsNumberKind(p_value)) return script::RValueToInt32(p_value);
  // The parsed number counts only when the parse succeeds, so whatever a failed parse left in
  // index is never returned.
  int32_t index = -1;
  if (script::IsKind(p_value, script::ValueKind::String) && p_value.pString &&
      script::ParseInt32FromString(p_value.pString->m_text, &index))
    return index;
  return -1;
}

template <typename T>
bool LiveIn(const DsTable<T>& p_table, const RValue& p_handle, uint32_t p_tag) {
  // A reference carries its tag in the upper 32 bits and its index in the lower 32. One with the
  // grid tag and index 3 is therefore not a live list, even when list slot 3 is in use.
  if (script::IsKind(p_handle, script::ValueKind::Ref)) {
    uint32_t tag = uint32_t(uint64_t(p_handle.v64) >> 32);
    return tag == p_tag && p_table.At(int32_t(uint32_t(p_handle.v64))) != nullptr;
  }
  // A plain number has no tag to check, so 3 counts as live in whichever table is asked, as long
  // as its slot 3 is in use.
  return p_table.At(QuietIndex(p_handle)) != nullptr;
}

DS_BUILTIN(ds_exists) {
  // The answer is false from the start, so the early return for an undefined handle already leaves
  // a proper result.
  script::RValueSetBool(&r_result, false);
  if (script::IsUndefined(p_args[0])) return;
  platform::MutexLock lock(DsMutex());
  DsState& ds = Ds();
  bool live = false;
  // The second argument picks the table to search. A number that matches no case leaves live at
  // false and raises no error.
  switch (DsKind(QuietIndex(p_args[1]))) {
    case DsKind::Map:
      live = LiveIn(ds.maps, p_args[0], kTagDsMap);
      break;
    case DsKind::List:
      live = LiveIn(ds.lists, p_args[0], kTagDsList);
      break;
    case DsKind::Stack:
      live = LiveIn(ds.stacks, p_args[0], kTagDsStack);
      break;
    case DsKind::Queue:
      live = LiveIn(ds.queues, p_args[0], kTagDsQueue);
      break;
    case DsKind::Grid:
      live = LiveIn(ds.grids, p_args[0], kTagDsGrid);
      break;
    case DsKind::Priority:
      live = LiveIn(ds.priorities, p_args[0], kTagDsPriority);
      break;
    default:
      break;
  }
  script::RValueSetBool(&r_result, live);
}

}  // namespace

// The same question as ds_exists, for callers that have already split a handle into tag and index.
// The tag alone picks the table, so no kind argument is needed.
bool DsHandleLive(uint32_t p_tag, int32_t p_index) {
  platform::MutexLock lock(DsMutex());
  DsState& ds = Ds();
  switch (p_tag) {
    case kTagDsMap:
      return ds.maps.At(p_index) != nullptr;
    case kTagDsList:
      return ds.lists.At(p_index) != nullptr;
    case kTagDsStack:
      return ds.stacks.At(p_index) != nullptr;
    case kTagDsQueue:
      return ds.queues.At(p_index) != nullptr;
    case kTagDsGrid:
      return ds.grids.At(p_index) != nullptr;
    case kTagDsPriority:
      return ds.priorities.At(p_index) != nullptr;
    default:
      return false;  // no structure has another tag of the family
  }
}

namespace {

DS_BUILTIN(ds_set_precision) {
  SetDsPrecision(script::ArgumentToReal(p_args, 0));
}

// --- Lists -------------------------------------------------------------------------------------

DS_BUILTIN(ds_list_create) {
  int32_t index = DsListCreate();
  // The result's old contents are released before the handle is written over them.
  script::RValueFree(&r_result);
  InitDsHandle(&r_result, kTagDsList, index);
}

DS_BUILTIN(ds_list_destroy) {
  // The range only: destroying a list whose slot is already free does nothing.
  int32_t index = ResolveHandle(p_args, 0, kTagDsList, Ds().lists.length, nullptr);
  // A negative index means the handle did not resolve. The slot test is needed as well, because
  // only the range was checked.
  if (index < 0 || !Ds().lists.slots[index]) return;
  CDS_List* list = Ds().lists.slots[index];
  // The slot is emptied first because the destructor runs Clear, which destroys marked nested
  // structures. A lookup of this list during that time finds a free slot, not a half-cleared list.
  Ds().lists.slots[index] = nullptr;
  delete list;
}

DS_BUILTIN(ds_list_clear) {
  // CDS_List::Clear takes the same mutex again while this lock is held, so this relies on the
  // mutex being recursive.
  platform::MutexLock lock(DsMutex());
  if (CDS_List* list = ArgumentToList(p_args, 0)) list->Clear();
}

DS_BUILTIN(ds_list_copy) {
  CDS_List* target = ArgumentToList(p_args, 0);
  CDS_List* source = target ? ArgumentToList(p_args, 1) : nullptr;
  if (source) target->Assign(source);
}

DS_BUILTIN(ds_list_size) {
  if (CDS_List* list = ArgumentToList(p_args, 0)) script::RValueSetReal(&r_result, list->GetSize());
}

DS_BUILTIN(ds_list_empty) {
  // Returned as the real 1 or 0, whereas ds_exists returns a bool.
  if (CDS_List* list = ArgumentToList(p_args, 0)) script::RValueSetReal(&r_result, list->IsEmpty() ? 1 : 0);
}

DS_BUILTIN(ds_list_add) {
  CDS_List* list = ArgumentToList(p_args, 0);
  if (!list) return;
  // Appends the arguments after the handle in the order given: with p_argc 4, three values are
  // added. A call with the handle alone adds nothing.
  for (int i = 1; i < p_argc; ++i) list->Add(p_args[i]);
}

DS_BUILTIN(ds_list_insert) {
  if (CDS_List* list = ArgumentToList(p_args, 0)) list->Insert(script::ArgumentToInt32(p_args, 1), p_args[2]);
}

DS_BUILTIN(ds_list_replace) {
  if (CDS_List* list = ArgumentToList(p_args, 0))
    list->Replace(script::ArgumentToInt32(p_args, 1), p_args[2]);
}

DS_BUILTIN(ds_list_delete) {
  if (CDS_List* list = ArgumentToList(p_args, 0)) list->Delete(script::ArgumentToInt32(p_args, 1));
}

DS_BUILTIN(ds_list_find_index) {
  // A value that is not in the list gives -1.
  if (CDS_List* list = ArgumentToList(p_args, 0))
    script::RValueSetReal(&r_result, list->FindIndex(p_args[1]));
}

DS_BUILTIN(ds_list_find_value) {
  CDS_List* list = ArgumentToList(p_args, 0);
  if (!list) return;
  // A position outside the list gives undefined. A handle that names no list returns earlier and
  // leaves r_result untouched.
  if (RValue* element = list->GetItem(script::ArgumentToInt32(p_args, 1)))
    ReturnStoredValue(&r_result, *element);
  else
    script::RValueSetUndefined(&r_result);
}

// Tests one mark bit in the element's kind field. The bool says only that the element was marked,
// not that the structure it names still exists.
void ReadMark(RValue& r_result, RValue* p_args, uint32_t p_mark) {
  CDS_List* list = ArgumentToList(p_args, 0);
  if (!list) return;
  if (RValue* element = list->GetItem(script::ArgumentToInt32(p_args, 1)))
    script::RValueSetBool(&r_result, (element->kind & p_mark) != 0);
  else
    script::RValueSetUndefined(&r_result);
}

DS_BUILTIN(ds_list_is_list) {
  ReadMark(r_result, p_args, kMarkList);
}
DS_BUILTIN(ds_list_is_map) {
  ReadMark(r_result, p_args, kMarkMap);
}

void SetMark(RValue& r_result, RValue* p_args, uint32_t p_mark) {
  CDS_List* list = ArgumentToList(p_args, 0);
  if (!list) return;
  // The result is -1 unless the position holds an element; in that case the element's value
  // replaces it.
  script::RValueSetReal(&r_result, -1);
  RValue* element = list->GetItem(script::ArgumentToInt32(p_args, 1));
  if (!element) return;
  // The bit is added and nothing is removed, so an element marked both ways carries both marks.
  // From here on Clear, and so also destroying the list, passes the element to
  // DestroyMarkedNested.
  element->kind |= p_mark;
  ReturnStoredValue(&r_result, *element);
}

DS_BUILTIN(ds_list_mark_as_list) {
  SetMark(r_result, p_args, kMarkList);
}
DS_BUILTIN(ds_list_mark_as_map) {
  SetMark(r_result, p_args, kMarkMap);
}

DS_BUILTIN(ds_list_sort) {
  if (CDS_List* list = ArgumentToList(p_args, 0)) list->Sort(script::ArgumentToBool(p_args, 1));
}

DS_BUILTIN(ds_list_shuffle) {
  if (CDS_List* list = ArgumentToList(p_args, 0)) list->Shuffle();
}

DS_BUILTIN(ds_list_write) {
  // The text from WriteList is owned by ReturnOwnedText from here on.
  if (CDS_List* list = ArgumentToList(p_args, 0)) ReturnOwnedText(r_result, WriteList(*list));
}

DS_BUILTIN(ds_list_read) {
  CDS_List* list = ArgumentToList(p_args, 0);
  // An argument that is not a string ends the call before ReadList, so the list keeps its
  // contents.
  if (!list || !script::IsKind(p_args[1], script::ValueKind::String)) return;
  // The optional third argument may be read only after p_argc shows it is there; 0 or less counts
  // as not given.
  bool legacy = p_argc > 2 && script::ArgumentToInt32(p_args, 2) > 0;
  (void)ReadList(list, script::ArgumentToString(p_args, 1), legacy);
}

DS_BUILTIN(ds_list_set) {
  CDS_List* list = ArgumentToList(p_args, 0);
  if (!list) return;
  int32_t position = script::ArgumentToInt32(p_args, 1);
  // A negative position is caught here and ends in a console message. Passed on to Set it would be
  // reported as a runtime error, which is what the pre and post forms do.
  if (position < 0) {
    // The handle is converted to a number for the message only; the list has already been found.
    int32_t index = script::RValueToInt32(p_args[0]);
    platform::ReleaseConsole().Output("LIST %d index is negative (%d)\n", index, position);
    return;
  }
  list->Set(position, p_args[2]);
}

DS_BUILTIN(ds_list_set_post) {
  // Set copies the old element into r_result before overwriting it, so this returns the previous
  // value. At a position past the end, the list is stretched first and the result is the fresh
  // slot's content.
  if (CDS_List* list = ArgumentToList(p_args, 0))
    list->Set(script::ArgumentToInt32(p_args, 1), p_args[2], &r_result);
}

DS_BUILTIN(ds_list_set_pre) {
  CDS_List* list = ArgumentToList(p_args, 0);
  if (!list) return;
  int32_t position = script::ArgumentToInt32(p_args, 1);
  list->Set(position, p_args[2]);
  // Returns the new value, taken from the argument. Set has refused a negative position, so the
  // result then stays as it was.
  if (position >= 0) script::RValueAssign(&r_result, &p_args[2]);
}

constexpr DsBuiltinRow kCommon[] = {
    {"ds_set_precision", 1, ds_set_precision},
    {"ds_exists", 2, ds_exists},
};

// Script name, argument count and function; -1 means a variable count. ds_list_add loops up to
// p_argc and ds_list_read tests it before using its third argument.
constexpr DsBuiltinRow kList[] = {
    {"ds_list_create", 0, ds_list_create},
    {"ds_list_destroy", 1, ds_list_destroy},
    {"ds_list_clear", 1, ds_list_clear},
    {"ds_list_copy", 2, ds_list_copy},
    {"ds_list_size", 1, ds_list_size},
    {"ds_list_empty", 1, ds_list_empty},
    {"ds_list_add", -1, ds_list_add},
    {"ds_list_insert", 3, ds_list_insert},
    {"ds_list_replace", 3, ds_list_replace},
    {"ds_list_delete", 2, ds_list_delete},
    {"ds_list_find_index", 2, ds_list_find_index},
    {"ds_list_find_value", 2, ds_list_find_value},
    {"ds_list_is_list", 2, ds_list_is_list},
    {"ds_list_is_map", 2, ds_list_is_map},
    {"ds_list_mark_as_list", 2, ds_list_mark_as_list},
    {"ds_list_mark_as_map", 2, ds_list_mark_as_map},
    {"ds_list_sort", 2, ds_list_sort},
    {"ds_list_shuffle", 1, ds_list_shuffle},
    {"ds_list_write", 1, ds_list_write},
    {"ds_list_read", -1, ds_list_read},
    {"ds_list_set", 3, ds_list_set},
    {"ds_list_set_post", 3, ds_list_set_post},
    {"ds_list_set_pre", 3, ds_list_set_pre},
};
// A changed number of rows fails the build until this number is updated with it.
static_assert(std::size(kList) == 23, "the list group is 23 built-ins");

}  // namespace

// These two rows belong to no single container and are therefore handed out apart from the list
// group. Both spans refer to constant arrays that live as long as the program.
std::span<const DsBuiltinRow> DsCommonBuiltins() {
  return kCommon;
}
std::span<const DsBuiltinRow> DsListBuiltins() {
  return kList;
}

}  // namespace data
