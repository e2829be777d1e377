// The array built-ins of access and editing. Built-ins that edit an argument's array change the
// caller's record itself: stores run without copy-on-write (`ArraySetElementNoCopy`), or with the
// current owner stamp set to the array's own for the duration (`OwnerScope`).
#include <algorithm>
#include <cstring>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"

namespace builtins {

using script::ArgumentToInt32;
using script::ArgumentToReal;
using script::ArrayRecord;
using script::RValue;
using script::ValueKind;

namespace {

// Sets the current owner stamp for a scope and puts the old one back on every exit.
class OwnerScope {
 public:
  // The old stamp is saved before the body replaces it, so nested scopes unwind in reverse order
  // to the outermost value.
  explicit OwnerScope(int64_t p_owner) : m_saved(script::GetArrayRuntime().current_owner) {
    script::GetArrayRuntime().current_owner = p_owner;
  }
  ~OwnerScope() { script::GetArrayRuntime().current_owner = m_saved; }
  // A copy would put the saved stamp back a second time, perhaps after another scope had set its
  // own.
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  int64_t m_saved;
};

// A pointer-kind argument stands for the value it points at.
RValue* Followed(RValue* p_value) {
  // Follows one step only; a pointer to a pointer is not chased further, and a null pointer gives
  // back the argument itself.
  return script::IsKind(*p_value, ValueKind::Ptr) && p_value->ptr ? static_cast<RValue*>(p_value->ptr)
                                                                  : p_value;
}

// An array value may have no record, so the kind alone does not permit a read through pArray.
bool IsArrayWithRecord(const RValue& p_value) {
  return script::IsKind(p_value, ValueKind::Array) && p_value.pArray;
}

// Reads element p_index of an array value into r_result; false (after setting the index error)
// when it is out of range.
bool ReadElement(RValue* r_result, RValue* p_array, int32_t p_index) {
  // The flag is shared by all array accesses; one left set by an earlier call would make this read
  // look failed.
  script::LastArrayIndexError().set = false;
  (void)script::ArrayIndexAccess(r_result, p_array, nullptr, p_index, false, false);
  return !script::LastArrayIndexError().set;
}

// The format needs two %d places, the index first and the length second. Call it only while the
// error record still describes the failed access.
void ReportIndex(const char* p_format) {
  const script::ArrayIndexError& error = script::LastArrayIndexError();
  script::ReportRuntimeError(p_format, error.index, error.length);
}

// Gives the handlers one signature, so that they fit the function column of the table at the end
// and can use r_result, p_argc and p_args by name.
#define ARRAY_BUILTIN(name)                                                                            \
  void name(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other, int p_argc, \
            RValue* p_args)

ARRAY_BUILTIN(ArrayLength) {
  script::RValueSetReal(&r_result, script::ArrayLength(p_args[0]));
}

// The length of row i. A row out of range, or a first argument that is no array, gives 0 without
// an error: for three rows, i = 3 and i = -1 both give 0.
ARRAY_BUILTIN(ArrayLength2d) {
  double length = 0;
  if (IsArrayWithRecord(p_args[0])) {
    int32_t i = ArgumentToInt32(p_args, 1);
    if (i >= 0 && i < p_args[0].pArray->m_length)
      length = script::ArrayLength(p_args[0].pArray->m_elements[i]);
  }
  script::RValueSetReal(&r_result, length);
}

// Counts the outer elements only, and answers 0 unless exactly one argument was passed.
ARRAY_BUILTIN(ArrayHeight2d) {
  script::RValueSetReal(&r_result, p_argc == 1 ? script::ArrayLength(p_args[0]) : 0);
}

// Reads one element, with an optional third argument that asks for access meant for writing. The
// kind and the record are tested separately because each has its own message, and r_result is left
// alone when either test fails.
ARRAY_BUILTIN(ArrayGetBuiltin) {
  RValue* array = Followed(&p_args[0]);
  if (!script::IsKind(*array, ValueKind::Array)) {
    script::ReportRuntimeError("array_get :: argument 0 is not an array %d(%08x)",
                               int(array->kind & script::kKindMask),
                               unsigned(array->kind & script::kKindMask));
    return;
  }
  if (!array->pArray) {
    script::ReportRuntimeError("array_get :: takes 2 arguments");
    return;
  }
  bool for_write = p_argc > 2 && script::ArgumentToBool(p_args, 2);
  int32_t index = ArgumentToInt32(p_args, 1);
  script::LastArrayIndexError().set = false;
  (void)script::ArrayIndexAccess(&r_result, array, nullptr, index, for_write, false);
  if (script::LastArrayIndexError().set) ReportIndex("array_get :: Index [%d] out of range [%d]");
}

// What a one-level store leaves in r_result: nothing, the value just stored (Pre), or the
// element's value from before the store (Post).
enum class SetResult { None, Pre, Post };

// Messages of one built-in. The index text is a format that takes the index and then the length;
// the other two are printed as they are.
struct SetNames {
  const char* takes;
  const char* not_array;
  const char* index;
};

// Shared body of the three one-level stores. Post must read the old element before the store
// replaces it, and it demands an existing index. None and Pre go straight to the store and leave
// the range to it, looking at the error flag afterwards.
void SetArrayResult(RValue& r_result, int p_argc, RValue* p_args, SetResult p_result,
                    const SetNames& p_names) {
  RValue* array = Followed(&p_args[0]);
  int32_t index = ArgumentToInt32(p_args, 1);
  if (p_result == SetResult::Post) {
    // Reads first, never grows.
    if (!ReadElement(&r_result, array, index) || index < 0 || !IsArrayWithRecord(*array) ||
        index >= array->pArray->m_length) {
      script::ReportRuntimeError(p_names.index, index, script::ArrayLength(*array));
      return;
    }
    script::ArraySetElementNoCopy(array, &p_args[2], nullptr, index);
    return;
  }
  if (p_argc != 3 || !IsArrayWithRecord(*array)) {
    script::ReportRuntimeError(
        "%s", script::IsKind(p_args[0], ValueKind::Array) ? p_names.takes : p_names.not_array);
    return;
  }
  // Cleared just before the store, so the test after it sees this store's error and not an older
  // one.
  script::LastArrayIndexError().set = false;
  script::ArraySetElementNoCopy(array, &p_args[2], nullptr, index);
  if (script::LastArrayIndexError().set) {
    ReportIndex(p_names.index);
    return;
  }
  // Reached only after a store without an error, so a failed array_set_pre leaves r_result as it
  // was.
  if (p_result == SetResult::Pre) script::RValueAssign(&r_result, &p_args[2]);
}

ARRAY_BUILTIN(ArraySet) {
  SetArrayResult(r_result, p_argc, p_args, SetResult::None,
                 {"array_set :: takes 3 arguments", "array_set :: argument 0 is not an array",
                  "array_set :: variable Index [%d] out of range [%d]"});
}
ARRAY_BUILTIN(ArraySetPre) {
  SetArrayResult(r_result, p_argc, p_args, SetResult::Pre,
                 {"array_set_pre :: takes 3 arguments", "array_set_pre :: argument 0 is not an array",
                  "array_set_pre :: variable Index [%d] out of range [%d]"});
}
// The first two texts are empty because the Post path reports through the index format alone.
ARRAY_BUILTIN(ArraySetPost) {
  SetArrayResult(r_result, p_argc, p_args, SetResult::Post,
                 {"", "", "array_set_post :: variable Index [%d] out of range [%d]"});
}

// The two-level forms: element j of the array that is element i of the first argument.
enum class TwoLevel { Get, Set, SetPre, SetPost };

// The same idea as SetNames with one more text, for an element i that turns out not to be an
// array.
struct TwoLevelNames {
  const char* takes;
  const char* not_array;
  const char* inner_not_array;
  const char* index;
};

// Shared body of the four two-level forms: fetch element i of the outer array, check that it is an
// array, then read or store element j in it. For outer [[1, 2], [3, 4]] with i = 1 and j = 0, Get
// gives 3, while SetPost gives 3 and stores the new value in its place.
void TwoLevelAccess(RValue& r_result, int p_argc, RValue* p_args, TwoLevel p_form,
                    const TwoLevelNames& p_names) {
  RValue* outer = Followed(&p_args[0]);
  // Get takes the array, i and j; the other forms add the value, read below as p_args[3]. Testing
  // the count first keeps that read in bounds.
  int wanted = p_form == TwoLevel::Get ? 3 : 4;
  if (p_argc != wanted || !IsArrayWithRecord(*outer)) {
    script::ReportRuntimeError("%s",
                               script::IsKind(*outer, ValueKind::Array) ? p_names.takes : p_names.not_array);
    return;
  }
  int32_t i = ArgumentToInt32(p_args, 1);
  int32_t j = ArgumentToInt32(p_args, 2);
  script::LastArrayIndexError().set = false;
  // Declared outside the block below because inner points into it, or at what it refers to, until
  // the function ends.
  script::ScopedRValue inner_access;
  {
    // The outer array's own stamp is in force only while element i is fetched. The scope closes
    // before element j is touched, so the steps on the inner array run under the caller's stamp
    // again.
    OwnerScope owner(outer->pArray->m_owner);
    (void)script::ArrayIndexAccess(inner_access.Get(), outer, nullptr, i, p_form != TwoLevel::Get,
                                   p_form != TwoLevel::Get);
  }
  RValue* inner = Followed(inner_access.Get());
  if (!IsArrayWithRecord(*inner)) {
    script::ReportRuntimeError("%s", p_names.inner_not_array);
    return;
  }
  switch (p_form) {
    case TwoLevel::Get:
      (void)script::ArrayIndexAccess(&r_result, inner, nullptr, j, false, false);
      break;
    case TwoLevel::Set:
      script::ArraySetElementNoCopy(inner, &p_args[3], nullptr, j);
      break;
    case TwoLevel::SetPre:
      script::ArraySetElementNoCopy(inner, &p_args[3], nullptr, j);
      // Leaves the switch before the assignment, so a failed store returns no value; the error is
      // reported after the switch.
      if (script::LastArrayIndexError().set) break;
      script::RValueAssign(&r_result, &p_args[3]);
      break;
    case TwoLevel::SetPost:
      (void)script::ArrayIndexAccess(&r_result, inner, nullptr, j, false, false);
      // Comes after the read, since the store replaces the value that r_result has to receive.
      script::ArraySetElementNoCopy(inner, &p_args[3], nullptr, j);
      break;
  }
  if (script::LastArrayIndexError().set) ReportIndex(p_names.index);
}

ARRAY_BUILTIN(ArrayGet2D) {
  TwoLevelAccess(r_result, p_argc, p_args, TwoLevel::Get,
                 {"array_get_2D :: takes 3 arguments", "array_get_2D :: argument 0 is not an array",
                  "array_get_2D :: first referenced entry is not an array",
                  "array_get_2d :: variable Index [%d] out of range [%d]"});
}
ARRAY_BUILTIN(ArraySet2D) {
  TwoLevelAccess(r_result, p_argc, p_args, TwoLevel::Set,
                 {"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
                  "array_set_2D :: first referenced entry is not an array",
                  "array_set_2d :: variable Index [%d] out of range [%d]"});
}
ARRAY_BUILTIN(ArraySet2DPre) {
  TwoLevelAccess(r_result, p_argc, p_args, TwoLevel::SetPre,
                 {"array_set_2d_pre :: takes 4 arguments", "array_set_2d_pre :: argument 0 is not an array",
                  "array_set_2D_pre :: first referenced entry is not an array",
                  "array_set_2d_pre :: variable Index [%d] out of range [%d]"});
}
ARRAY_BUILTIN(ArraySet2DPost) {
  TwoLevelAccess(r_result, p_argc, p_args, TwoLevel::SetPost,
                 {"array_set_2d_post :: takes 4 arguments", "array_set_2d_post :: argument 0 is not an array",
                  "array_set_2D_post :: first referenced entry is not an array",
                  "array_set_2d_post :: variable Index [%d] out of range [%d]"});
}

// Unlike OwnerScope this change stays in force after the call. ArrayCreate and ArrayConcat stamp
// their new arrays with it.
ARRAY_BUILTIN(ArraySetOwner) {
  script::GetArrayRuntime().current_owner = script::ArgumentToInt64(p_args, 0);
}

// Starts from an empty array carrying the current stamp. A size of zero or less leaves it empty, a
// size alone sets the length, and a second argument is stored in every slot.
ARRAY_BUILTIN(ArrayCreate) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  r_result.pArray->m_owner = script::GetArrayRuntime().current_owner;
  int32_t size = p_argc > 0 ? ArgumentToInt32(p_args, 0) : 0;
  if (size <= 0) return;
  if (p_argc < 2) {
    script::ArraySetLength(r_result.pArray, size);
    return;
  }
  // Runs from the top so that the first store sets the final length: for size 3 the slots are
  // written in the order 2, 1, 0.
  for (int32_t i = size - 1; i >= 0; --i) script::ArraySetElementNoCopy(&r_result, &p_args[1], nullptr, i);
}

// Fetches an argument's array for editing. p_index is the argument's position, not an element's,
// and the result may be null, which callers must test.
ArrayRecord* Writable(RValue* p_args, int32_t p_index) {
  return script::ArgumentToArray(p_args, p_index, true);
}

ARRAY_BUILTIN(ArrayResize) {
  if (ArrayRecord* array = Writable(p_args, 0)) script::ArraySetLength(array, ArgumentToInt32(p_args, 1));
}

ARRAY_BUILTIN(ArrayPush) {
  ArrayRecord* array = Writable(p_args, 0);
  if (!array) return;
  OwnerScope owner(array->m_owner);
  // Taken before the loop because the first store changes m_length. With length 5 and two values,
  // the second goes to slot 6 and then the first to slot 5.
  int32_t length = array->m_length;
  for (int i = p_argc - 1; i >= 1; --i)
    script::ArraySetElement(&p_args[0], &p_args[i], nullptr, length + i - 1);
}

ARRAY_BUILTIN(ArrayPop) {
  ArrayRecord* array = Writable(p_args, 0);
  if (!array || array->m_length == 0) {
    script::RValueSetUndefined(&r_result);
    return;
  }
  // The value has to be taken before the length drops, since the slot no longer belongs to the
  // array after that.
  script::RValueAssign(&r_result, &array->m_elements[array->m_length - 1]);
  script::ArraySetLength(array, array->m_length - 1);
}

ARRAY_BUILTIN(ArrayShift) {
  ArrayRecord* array = Writable(p_args, 0);
  if (!array || array->m_length == 0) {
    script::RValueSetUndefined(&r_result);
    return;
  }
  script::RValueAssign(&r_result, &array->m_elements[0]);
  // Released by hand, because the move below overwrites the slot's bytes without releasing what
  // they refer to.
  script::RValueFree(&array->m_elements[0]);
  std::memmove(static_cast<void*>(array->m_elements), array->m_elements + 1,
               size_t(array->m_length - 1) * sizeof(RValue));
  // After the move the last two slots hold the same bytes. Zeroing the last one leaves each value
  // with a single owner: [a, b, c] becomes [b, c] plus an empty slot beyond the length.
  std::memset(static_cast<void*>(&array->m_elements[array->m_length - 1]), 0, sizeof(RValue));
  --array->m_length;
}

ARRAY_BUILTIN(ArrayInsert) {
  if (p_argc < 3) {
    script::ReportRuntimeError("array_insert :: takes at least 3 arguments.");
    return;
  }
  ArrayRecord* array = Writable(p_args, 0);
  if (!array) return;
  int32_t count = p_argc - 2;
  int32_t length = array->m_length;
  int64_t index = ArgumentToInt32(p_args, 1);
  // Negative positions count from the end and stop at the front: with length 4, -1 becomes 3 and
  // -10 becomes 0.
  if (index < -int64_t(length)) index = -int64_t(length);
  if (index < 0) index += length;
  // Nothing has to move at or past the end. With length 3, index 5 and two values, the stores go
  // to slots 6 and 5, and the array ends with length 7.
  if (index >= length) {
    OwnerScope owner(array->m_owner);
    for (int32_t k = count - 1; k >= 0; --k)
      script::ArraySetElement(&p_args[0], &p_args[2 + k], nullptr, int32_t(index + k));
    return;
  }
  // A refused growth (too long, or no block) was reported; when that returns, nothing moves.
  script::ArraySetLength(array, length + count);
  if (array->m_length != length + count) return;
  // Shifts the tail as raw bytes, so no value is copied or released. With length 4, index 1 and
  // two values, slots 1 to 3 move to 3 to 5.
  std::memmove(static_cast<void*>(&array->m_elements[index + count]), &array->m_elements[index],
               size_t(length - index) * sizeof(RValue));
  // The gap still holds the old bytes of values that now live further up. Without zeroing, the
  // stores below would release values the moved slots still use.
  std::memset(static_cast<void*>(&array->m_elements[index]), 0, size_t(count) * sizeof(RValue));
  OwnerScope owner(array->m_owner);
  for (int32_t k = count - 1; k >= 0; --k)
    script::ArraySetElement(&p_args[0], &p_args[2 + k], nullptr, int32_t(index + k));
}

ARRAY_BUILTIN(ArrayDelete) {
  ArrayRecord* array = Writable(p_args, 0);
  if (!array) return;
  if (p_argc < 3) {
    script::ReportRuntimeError("array_delete :: takes 3 arguments.");
    return;
  }
  // Works out the affected elements as a first index, a count and a direction; the direction may
  // be downwards.
  Range range = RangeRule(array->m_length, ArgumentToReal(p_args, 1), ArgumentToReal(p_args, 2));
  if (range.count <= 0) return;
  // The lowest index removed, whichever way the range runs: first 5, count 3 and a downward
  // direction give 3, so elements 3, 4 and 5 go.
  int32_t low = range.direction > 0 ? range.first : range.first - range.count + 1;
  // Releases the removed values before the tail is moved over them. With length 8 and elements 3
  // to 5 removed, slots 6 and 7 move to 3 and 4, slots 5 to 7 are zeroed and the length becomes 5.
  for (int32_t i = low; i < low + range.count; ++i) script::RValueFree(&array->m_elements[i]);
  std::memmove(static_cast<void*>(&array->m_elements[low]), &array->m_elements[low + range.count],
               size_t(array->m_length - low - range.count) * sizeof(RValue));
  int32_t length = array->m_length - range.count;
  std::memset(static_cast<void*>(&array->m_elements[length]), 0, size_t(range.count) * sizeof(RValue));
  array->m_length = length;
}

ARRAY_BUILTIN(ArrayCopy) {
  if (p_argc != 5) {
    script::ReportRuntimeError("array_copy :: takes 5 arguments");
    return;
  }
  ArrayRecord* dest = Writable(p_args, 0);
  // The source is looked up only once the destination is known to be usable, and a failure of
  // either ends the call with nothing stored.
  ArrayRecord* source = dest ? script::ArgumentToArray(p_args, 2, false) : nullptr;
  if (!source) return;
  Range range = RangeRule(source->m_length, ArgumentToReal(p_args, 3), ArgumentToReal(p_args, 4));
  double at = ArgumentToReal(p_args, 1);
  // A negative position counts from the destination's end: with length 5, -2 becomes 3 and -9
  // becomes 0.
  if (at < 0) at = std::max(at + dest->m_length, 0.0);
  // Capped while still a double, because converting a value too large for int32_t is undefined.
  int32_t dest_index = int32_t(std::min(at, double(script::kMaxArrayLength)));
  // From the last visited element down, each read at that moment.
  for (int32_t k = range.count - 1; k >= 0; --k) {
    // A downward range comes out reversed: first 4, count 3 and direction -1 put elements 4, 3, 2
    // at dest_index, +1 and +2. m_elements is fetched anew on each turn, so a block moved by the
    // last store does no harm.
    RValue element = source->m_elements[range.first + k * range.direction];
    RValue copy;
    script::RValueCopyConstruct(&copy, &element);  // the store may move the source block
    script::ArraySetElementNoCopy(&p_args[0], &copy, nullptr, dest_index + k);
    // The copy is this loop's own, so it is released once the store is done.
    script::RValueFree(&copy);
  }
}

// Works in two passes. The first checks the arguments and adds up the lengths, so a bad one ends
// the call before r_result is touched; the second fills the new array from its last slot down.
ARRAY_BUILTIN(ArrayConcat) {
  if (p_argc < 2) {
    script::ReportRuntimeError("array_concat :: needs at least 2 arguments to operate on");
    return;
  }
  int64_t total = 0;
  for (int i = 0; i < p_argc; ++i) {
    ArrayRecord* array = script::ArgumentToArray(p_args, i, false);
    // An array value without a record counts as empty; a null result for any other kind ends the
    // call.
    if (!array && !script::IsKind(p_args[i], ValueKind::Array)) return;
    total += array ? array->m_length : 0;
  }
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  r_result.pArray->m_owner = script::GetArrayRuntime().current_owner;
  int64_t at = total;
  for (int i = p_argc - 1; i >= 0; --i) {
    ArrayRecord* array = p_args[i].pArray;
    // Lengths 2 and 3 start at 5: the second array fills slots 4 to 2, then the first fills 1 and
    // 0. A missing record gives no turns, so it is not read.
    for (int32_t j = (array ? array->m_length : 0) - 1; j >= 0; --j)
      script::ArraySetElementNoCopy(&r_result, &array->m_elements[j], nullptr, int32_t(--at));
  }
}

ARRAY_BUILTIN(ArrayFirst) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, false);
  if (array && array->m_length > 0)
    script::RValueAssign(&r_result, &array->m_elements[0]);
  else
    script::RValueSetUndefined(&r_result);
}

ARRAY_BUILTIN(ArrayLast) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, false);
  if (array && array->m_length > 0)
    script::RValueAssign(&r_result, &array->m_elements[array->m_length - 1]);
  else
    script::RValueSetUndefined(&r_result);
}

// Element by element at any depth; arrays nested deeper than the bound compare unequal, so an
// array that holds itself ends.
constexpr int32_t kMaxCompareDepth = 256;

// Returns 0 for equal arrays and nonzero otherwise. Lengths are compared first, so the loop never
// reads past the shorter array, and it stops at the first difference. A null record has length 0
// and so equals an empty array. For [1, [2, 3]] and [1, [2, 4]] the difference is found one level
// down.
int32_t DeepCompare(const ArrayRecord* p_first, const ArrayRecord* p_second, int32_t p_depth) {
  if (p_depth > kMaxCompareDepth) return 1;
  int32_t first_length = p_first ? p_first->m_length : 0;
  int32_t cmp = (p_second ? p_second->m_length : 0) - first_length;
  for (int32_t i = 0; cmp == 0 && i < first_length; ++i) {
    const RValue& a = p_first->m_elements[i];
    const RValue& b = p_second->m_elements[i];
    if (a.kind == uint32_t(ValueKind::Array) && b.kind == uint32_t(ValueKind::Array))
      cmp = DeepCompare(a.pArray, b.pArray, p_depth + 1);
    else
      cmp = script::RValueCompare(b, a, script::CompareEpsilon(), false);
  }
  return cmp;
}

ARRAY_BUILTIN(ArrayEquals) {
  if (p_argc != 2) {
    script::ReportRuntimeError("array_equals :: takes 2 arguments");
    return;
  }
  ArrayRecord* first = script::ArgumentToArray(p_args, 0, false);
  ArrayRecord* second = script::ArgumentToArray(p_args, 1, false);
  // Null is accepted for an array without a record; for any other kind the call ends with r_result
  // unset.
  if ((!first && !script::IsKind(p_args[0], ValueKind::Array)) ||
      (!second && !script::IsKind(p_args[1], ValueKind::Array)))
    return;
  script::RValueSetBool(&r_result, DeepCompare(first, second, 0) == 0);
}

// Ties each script name to its argument count and handler. The rows with -1 belong to handlers
// that take a varying number of arguments and look at p_argc themselves. Two names may share a
// handler, as array_length and array_length_1d do.
constexpr BuiltinRow kArray[] = {
    {"array_length", 1, ArrayLength},
    {"array_length_1d", 1, ArrayLength},
    {"array_length_2d", 2, ArrayLength2d},
    {"array_height_2d", 1, ArrayHeight2d},
    {"array_get", 2, ArrayGetBuiltin},
    {"array_set", 3, ArraySet},
    {"array_set_pre", 3, ArraySetPre},
    {"array_set_post", 3, ArraySetPost},
    {"array_get_2D", 2, ArrayGet2D},
    {"array_set_2D", 3, ArraySet2D},
    {"array_set_2D_pre", 3, ArraySet2DPre},
    {"array_set_2D_post", 3, ArraySet2DPost},
    {"@@array_set_owner@@", 1, ArraySetOwner},
    {"array_create", -1, ArrayCreate},
    {"array_resize", 2, ArrayResize},
    {"array_push", -1, ArrayPush},
    {"array_pop", 1, ArrayPop},
    {"array_shift", 1, ArrayShift},
    {"array_insert", -1, ArrayInsert},
    {"array_delete", 3, ArrayDelete},
    {"array_copy", 5, ArrayCopy},
    {"array_concat", -1, ArrayConcat},
    {"array_first", 1, ArrayFirst},
    {"array_last", 1, ArrayLast},
    {"array_equals", 2, ArrayEquals},
};

}  // namespace

// The span views a constant table with static lifetime, so it stays valid for the whole run and
// the caller frees nothing.
std::span<const BuiltinRow> ArrayBuiltins() {
  return kArray;
}

}  // namespace builtins
