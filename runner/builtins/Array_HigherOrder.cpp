// The array built-ins that call a script function per element: array_foreach, array_map(_ext),
// array_filter(_ext), array_copy_while, array_find_index, array_any, array_all, array_reduce and
// array_create_ext.
#include <cstdint>

#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "runner/script/Script_Host.h"

namespace builtins {

using script::ArrayRecord;
using script::RValue;
using script::VVObjectBase;

namespace {

// The arguments of one call: up to three values, released when the call is over (also when the
// function throws).
class CallArguments {
 public:
  // The destructor frees all three slots, including those a call leaves unfilled, so each one must
  // hold a valid value from the start.
  CallArguments() {
    for (RValue& value : m_values) script::RValueInitUndefined(&value);
  }
  ~CallArguments() { Release(); }
  CallArguments(const CallArguments&) = delete;
  CallArguments& operator=(const CallArguments&) = delete;

  // Copy and Number construct over the slot without freeing it, so a slot may be filled only once
  // between two releases; a second fill would lose the reference the first value holds.
  void Copy(int32_t p_at, const RValue& p_value) { script::RValueCopyConstruct(&m_values[p_at], &p_value); }
  void Number(int32_t p_at, double p_value) { script::RValueInitReal(&m_values[p_at], p_value); }
  void Release() {
    for (RValue& value : m_values) {
      script::RValueFree(&value);
      // Resetting the slot to undefined leaves a later Release, such as the destructor's, with
      // nothing to free again.
      script::RValueInitUndefined(&value);
    }
  }
  RValue* Values() { return m_values; }

 private:
  RValue m_values[3];
};

// One walk over a range of an array with a function: fetched arguments and the range rule.
struct Walk {
  // Points at the argument slot, not at the record, so a record replaced in that slot during the
  // walk is seen. It stays null in ArrayCreateExt, which uses only Call; ElementAt dereferences it
  // and so needs a walk set up by StartWalk.
  RValue* array_value = nullptr;
  RValue function;
  // Fixed when the walk starts: elements the function appends beyond it are not visited, and
  // elements it removes are noticed by ElementAt.
  Range range;
  VVObjectBase* self = nullptr;
  VVObjectBase* other = nullptr;

  // The element at visited position k, read when its turn comes; null when the function has
  // shortened the array below it (the walk then ends).
  const RValue* ElementAt(int32_t p_index) const {
    // Record and length are read again on each call because the function may have changed the
    // array since the last one. The returned pointer leads into the element storage, so use it
    // before script code runs again.
    const ArrayRecord* record = array_value->pArray;
    if (!record || p_index < 0 || p_index >= record->m_length) return nullptr;
    return &record->m_elements[p_index];
  }
  // Turns a visit number into an array position: with first 4 and direction -1, visits 0, 1, 2
  // give positions 4, 3, 2.
  int32_t IndexOf(int32_t p_k) const { return range.first + p_k * range.direction; }

  // function(element, index) into r_answer; false when the element is gone.
  bool CallOnElement(int32_t p_index, RValue& r_answer) const {
    const RValue* element = ElementAt(p_index);
    if (!element) return false;
    CallArguments arguments;
    // The copy gives the call its own reference, so the function can overwrite or remove the
    // element while still using its argument.
    arguments.Copy(0, *element);
    arguments.Number(1, p_index);
    Call(r_answer, 2, arguments);
    return true;
  }
  void Call(RValue& r_answer, int32_t p_argc, CallArguments& p_arguments) const {
    static_cast<void>(script::InvokeMethod(self, other, &r_answer, function, p_argc, p_arguments.Values()));
  }
  // A missing element also returns false, so r_gone is what separates "the function said no" from
  // "there was nothing to ask". Callers for whom false has a meaning must test it first.
  bool TrueOnElement(int32_t p_index, bool* r_gone) const {
    script::ScopedRValue answer;
    *r_gone = !CallOnElement(p_index, *answer.Get());
    return !*r_gone && script::RValueToBool(answer.Value());
  }
};

// Fetches the array (writable for the in-place forms), the function and the range whose offset
// is argument p_offset_at; false (nothing to walk) when a fetch fails or the range is empty.
bool StartWalk(Walk& r_walk, RValue* p_args, int p_argc, int32_t p_offset_at, bool p_writable,
               VVObjectBase* p_self, VVObjectBase* p_other) {
  if (p_argc < 2) return false;
  // An array value without a record is an empty array, not a failed fetch.
  bool empty_array = script::IsKind(p_args[0], script::ValueKind::Array) && !p_args[0].pArray;
  // With no record to fetch, the walk goes on with length 0 and ends in an empty range, while a
  // null from a real fetch stops it on the next line.
  ArrayRecord* record = empty_array ? nullptr : script::ArgumentToArray(p_args, 0, p_writable);
  if (!record && !empty_array) return false;
  RValue* function = script::ArgumentToMethod(p_args, 1, p_self, p_other);
  if (!function) return false;
  int32_t array_length = record ? record->m_length : 0;
  // Set only after both fetches succeeded. ArrayReduce relies on this: a null array_value after a
  // false return means bad arguments, a set one means an empty range.
  r_walk.array_value = &p_args[0];
  r_walk.function = *function;
  r_walk.self = p_self;
  r_walk.other = p_other;
  // Offset and length sit side by side and are both optional. With p_offset_at 2 they are
  // arguments 2 and 3; array_reduce passes 3 because its argument 2 is the initial value. Left
  // out, they default to 0 and the whole array length.
  double offset = p_argc > p_offset_at ? script::ArgumentToReal(p_args, p_offset_at) : 0.0;
  double length =
      p_argc > p_offset_at + 1 ? script::ArgumentToReal(p_args, p_offset_at + 1) : double(array_length);
  r_walk.range = RangeRule(array_length, offset, length);
  return r_walk.range.count > 0;
}

void NewResultArray(RValue& r_result, int32_t p_length) {
  // The result slot may already hold a value, which is released before the new array is
  // constructed over it.
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, p_length);
  r_result.pArray->m_owner = script::GetArrayRuntime().current_owner;
}

// Appends a copy of the element now at p_index to r_result's array.
void AppendElement(RValue& r_result, int32_t* r_filled, const Walk& p_walk, int32_t p_index) {
  // The element is read after the function has run, so a value the function stored there is the
  // one copied. If the position is gone by then, nothing is appended and r_filled does not
  // advance.
  if (const RValue* element = p_walk.ElementAt(p_index))
    script::ArraySetElementNoCopy(&r_result, element, nullptr, (*r_filled)++);
}

#define HIGHER_ORDER_BUILTIN(name) \
  void name(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args)

HIGHER_ORDER_BUILTIN(ArrayForeach) {
  Walk walk;
  if (!StartWalk(walk, p_args, p_argc, 2, false, p_self, p_other)) return;
  for (int32_t k = 0; k < walk.range.count; ++k) {
    // Declared inside the loop so that each call starts with a fresh answer; array_foreach
    // discards it and leaves r_result untouched.
    script::ScopedRValue answer;
    if (!walk.CallOnElement(walk.IndexOf(k), *answer.Get())) return;
  }
}

HIGHER_ORDER_BUILTIN(ArrayMap) {
  // Made before any check, so each early return hands back an empty array.
  NewResultArray(r_result, 0);
  if (p_argc < 2) {
    script::ReportRuntimeError("array_map : requires at least 2 arguments");
    return;
  }
  Walk walk;
  if (!StartWalk(walk, p_args, p_argc, 2, false, p_self, p_other)) return;
  // The result gets its full length before the first call. If the function shortens the source and
  // the walk ends early, the result still has range.count elements.
  script::ArraySetLength(r_result.pArray, walk.range.count);
  script::GcContextScope keep(r_result.pArray->m_holder);
  for (int32_t k = 0; k < walk.range.count; ++k) {
    script::ScopedRValue answer;
    if (!walk.CallOnElement(walk.IndexOf(k), *answer.Get())) return;
    // Stored at the visit number, not the array position: walking positions 4 and 3 fills result
    // slots 0 and 1.
    script::ArraySetElementNoCopy(&r_result, answer.Get(), nullptr, k);
  }
}

HIGHER_ORDER_BUILTIN(ArrayMapExt) {
  // Also the answer when the arguments are unusable or the range is empty.
  script::RValueSetReal(&r_result, 0);
  Walk walk;
  if (!StartWalk(walk, p_args, p_argc, 2, true, p_self, p_other)) return;
  int32_t visited = 0;
  for (int32_t k = 0; k < walk.range.count; ++k) {
    int32_t index = walk.IndexOf(k);
    script::ScopedRValue answer;
    if (!walk.CallOnElement(index, *answer.Get())) break;
    // The function may have left the argument without a record; the answer is then dropped, but
    // the visit still counts.
    if (walk.array_value->pArray)
      script::ArraySetElementNoCopy(walk.array_value, answer.Get(), nullptr, index);
    ++visited;
  }
  script::RValueSetReal(&r_result, visited);
}

// array_filter keeps every element the function is true for; array_copy_while (p_while) stops at
// the first it is false for.
void CopySelected(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args,
                  bool p_while) {
  // As in ArrayMap, the result is an array on each path, empty when nothing can be walked.
  NewResultArray(r_result, 0);
  Walk walk;
  if (!StartWalk(walk, p_args, p_argc, 2, false, p_self, p_other)) return;
  script::GcContextScope keep(r_result.pArray->m_holder);
  int32_t filled = 0;
  for (int32_t k = 0; k < walk.range.count; ++k) {
    int32_t index = walk.IndexOf(k);
    bool gone = false;
    bool selected = walk.TrueOnElement(index, &gone);
    // A false answer ends only array_copy_while; a vanished element ends both forms.
    if (gone || (p_while && !selected)) break;
    if (selected) AppendElement(r_result, &filled, walk, index);
  }
  script::ArraySetLength(r_result.pArray, filled);
}

HIGHER_ORDER_BUILTIN(ArrayFilter) {
  CopySelected(r_result, p_self, p_other, p_argc, p_args, false);
}
HIGHER_ORDER_BUILTIN(ArrayCopyWhile) {
  CopySelected(r_result, p_self, p_other, p_argc, p_args, true);
}

HIGHER_ORDER_BUILTIN(ArrayFilterExt) {
  script::RValueSetReal(&r_result, 0);
  Walk walk;
  if (!StartWalk(walk, p_args, p_argc, 2, true, p_self, p_other)) return;
  int32_t kept = 0;
  // The write position starts on the first visited position and moves in the walk's direction only
  // when an element is kept, so it cannot overtake the read position. For [5, 8, 3, 9] and
  // "greater than 4", positions 0 and 1 are rewritten with themselves, 3 is skipped and 9 goes to
  // position 2. The array is then [5, 8, 9, 9] and the result 3: the length stays as it was, and
  // the caller uses the count to trim.
  int32_t write = walk.range.first;
  for (int32_t k = 0; k < walk.range.count; ++k) {
    int32_t index = walk.IndexOf(k);
    bool gone = false;
    bool keep = walk.TrueOnElement(index, &gone);
    if (gone) break;
    if (!keep) continue;
    // Looked up again because the function just ran and may have removed it. The copy holds its
    // own reference while the store changes the same array.
    if (const RValue* element = walk.ElementAt(index)) {
      script::ScopedRValue copy;
      script::RValueCopyConstruct(copy.Get(), element);
      script::ArraySetElementNoCopy(walk.array_value, copy.Get(), nullptr, write);
    }
    write += walk.range.direction;
    ++kept;
  }
  script::RValueSetReal(&r_result, kept);
}

HIGHER_ORDER_BUILTIN(ArrayFindIndex) {
  // Stands for no match, unusable arguments, an empty range and a walk cut short alike.
  script::RValueSetReal(&r_result, -1);
  Walk walk;
  if (!StartWalk(walk, p_args, p_argc, 2, false, p_self, p_other)) return;
  for (int32_t k = 0; k < walk.range.count; ++k) {
    int32_t index = walk.IndexOf(k);
    bool gone = false;
    if (walk.TrueOnElement(index, &gone)) {
      // The array position is reported, not the visit number: a match on the second visit of a
      // range starting at 2 gives 3.
      script::RValueSetReal(&r_result, index);
      return;
    }
    if (gone) return;
  }
}

// array_any (p_wanted true) and array_all (p_wanted false): the first answer equal to p_wanted
// decides.
void AnyOrAll(RValue& r_result, VVObjectBase* p_self, VVObjectBase* p_other, int p_argc, RValue* p_args,
              bool p_wanted) {
  // The answer when no element decides: array_any gives false and array_all true for an empty
  // range, and also when the arguments cannot be fetched.
  script::RValueSetBool(&r_result, !p_wanted);
  Walk walk;
  if (!StartWalk(walk, p_args, p_argc, 2, false, p_self, p_other)) return;
  for (int32_t k = 0; k < walk.range.count; ++k) {
    bool gone = false;
    bool answer = walk.TrueOnElement(walk.IndexOf(k), &gone);
    // Must come before the comparison. A missing element answers false, which array_all would
    // otherwise take for a failed test.
    if (gone) return;
    if (answer == p_wanted) {
      script::RValueSetBool(&r_result, p_wanted);
      return;
    }
  }
}

HIGHER_ORDER_BUILTIN(ArrayAny) {
  AnyOrAll(r_result, p_self, p_other, p_argc, p_args, true);
}
HIGHER_ORDER_BUILTIN(ArrayAll) {
  AnyOrAll(r_result, p_self, p_other, p_argc, p_args, false);
}

HIGHER_ORDER_BUILTIN(ArrayReduce) {
  Walk walk;
  bool has_initial = p_argc >= 3;
  if (!StartWalk(walk, p_args, p_argc, 3, false, p_self, p_other)) {
    // Only an empty range gets here with array_value set; the result is then the initial value.
    // After a failed fetch r_result is left alone.
    if (walk.array_value && walk.range.count <= 0) {
      if (has_initial)
        script::RValueAssign(&r_result, &p_args[2]);
      else
        script::ReportRuntimeError("array_reduce :: called with both empty array and no initial value");
    }
    return;
  }
  script::ScopedRValue accumulator;
  int32_t k = 0;
  if (has_initial) {
    script::RValueCopyConstruct(accumulator.Get(), &p_args[2]);
  } else {
    // Without an initial value the first visited element seeds the accumulator and is not passed
    // as an element. Summing [1, 2, 3] calls function(1, 2, 1) and function(3, 3, 2) and gives 6;
    // starting from 10 it makes three calls and gives 16. A single element is returned without a
    // call.
    script::RValueCopyConstruct(accumulator.Get(), walk.ElementAt(walk.IndexOf(0)));
    k = 1;
  }
  for (; k < walk.range.count; ++k) {
    int32_t index = walk.IndexOf(k);
    const RValue* element = walk.ElementAt(index);
    // When the function has shortened the array, the value accumulated so far becomes the result.
    if (!element) break;
    CallArguments arguments;
    arguments.Copy(0, accumulator.Value());
    arguments.Copy(1, *element);
    arguments.Number(2, index);
    script::ScopedRValue answer;
    walk.Call(*answer.Get(), 3, arguments);
    script::RValueAssign(accumulator.Get(), answer.Get());
  }
  script::RValueAssign(&r_result, accumulator.Get());
}

HIGHER_ORDER_BUILTIN(ArrayCreateExt) {
  NewResultArray(r_result, 0);
  if (p_argc < 2) return;
  RValue* function = script::ArgumentToMethod(p_args, 1, p_self, p_other);
  if (!function) return;
  // The size is the first argument and the function the second; zero or a negative size leaves the
  // empty array made above.
  int32_t size = script::ArgumentToInt32(p_args, 0);
  if (size <= 0) return;
  // Borrowed only for Call, so its array and range stay unset.
  Walk walk;
  walk.function = *function;
  walk.self = p_self;
  walk.other = p_other;
  script::ArraySetLength(r_result.pArray, size);
  script::GcContextScope keep(r_result.pArray->m_holder);
  for (int32_t i = 0; i < size; ++i) {
    CallArguments arguments;
    arguments.Number(0, i);
    script::ScopedRValue answer;
    walk.Call(*answer.Get(), 1, arguments);
    // The function gets just the index: size 3 calls it with 0, 1 and 2, and the answers land in
    // the slots of the same number.
    script::ArraySetElementNoCopy(&r_result, answer.Get(), nullptr, i);
  }
}

// The rows with -1 read p_argc themselves to find optional arguments; array_create_ext has exactly
// two.
const BuiltinRow kHigherOrderRows[] = {
    {"array_foreach", -1, ArrayForeach},
    {"array_map", -1, ArrayMap},
    {"array_map_ext", -1, ArrayMapExt},
    {"array_filter", -1, ArrayFilter},
    {"array_filter_ext", -1, ArrayFilterExt},
    {"array_copy_while", -1, ArrayCopyWhile},
    {"array_find_index", -1, ArrayFindIndex},
    {"array_any", -1, ArrayAny},
    {"array_all", -1, ArrayAll},
    {"array_reduce", -1, ArrayReduce},
    {"array_create_ext", 2, ArrayCreateExt},
};

}  // namespace

std::span<const BuiltinRow> ArrayHigherOrderBuiltins() {
  return kHigherOrderRows;
}

}  // namespace builtins
