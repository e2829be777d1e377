// The array built-ins of search, ordering and sets.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runner/builtins/Builtins.h"
#include "runner/builtins/Builtins_Table.h"
#include "runner/script/Script.h"
#include "runner/world/World.h"

namespace builtins {

using script::ArgumentToReal;
using script::ArrayRecord;
using script::RValue;
using script::ValueKind;

namespace {

// Used by the searches. The set built-ins (union, intersection, unique) compare by RValueToHash
// instead.
bool Equal(const RValue& p_element, const RValue& p_value) {
  return script::RValueCompare(p_element, p_value, script::CompareEpsilon(), false) == 0;
}

// The range of an array argument with its offset and length at p_offset_at and after.
Range RangeOf(const ArrayRecord* p_array, int p_argc, RValue* p_args, int p_offset_at) {
  // An array value without a record counts as length 0. Callers rely on that giving an empty
  // range, since their loops then do not touch the null record.
  int32_t length = p_array ? p_array->m_length : 0;
  return RangeRule(length, p_argc > p_offset_at ? ArgumentToReal(p_args, p_offset_at) : 0,
                   p_argc > p_offset_at + 1 ? ArgumentToReal(p_args, p_offset_at + 1) : double(length));
}

int32_t At(const Range& p_range, int32_t p_k) {
  return p_range.first + p_k * p_range.direction;
}
int32_t Lowest(const Range& p_range) {
  // The lowest position covered, whichever way the range runs: first 5, count 3, direction -1
  // visits 5, 4, 3, and 5 - 3 + 1 gives 3.
  return p_range.direction > 0 ? p_range.first : p_range.first - p_range.count + 1;
}

// A new array in the result, stamped with the current owner.
void NewArray(RValue& r_result) {
  script::RValueFree(&r_result);
  script::RValueInitNewArray(&r_result, 0);
  r_result.pArray->m_owner = script::GetArrayRuntime().current_owner;
}

void Store(RValue& r_array, int32_t p_index, const RValue& p_value) {
  // The caller keeps its own reference to p_value: the union and unique sources still sit in their
  // arrays, and ArrayUniqueExt frees its copies after storing them.
  script::ArraySetElementNoCopy(&r_array, &p_value, nullptr, p_index);
}

#define ORDER_BUILTIN(name)                                                                            \
  void name(RValue& r_result, script::VVObjectBase* p_self, script::VVObjectBase* p_other, int p_argc, \
            RValue* p_args)

// Returns the first match in visiting order, as an array position. In [7, 4, 7], looking for 7
// gives 0 walking forwards but 2 walking backwards from the end. A failed fetch and no match both
// give -1, which array_contains turns into false.
int32_t FindIndex(int p_argc, RValue* p_args) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, false);
  if (!array) return -1;
  Range range = RangeOf(array, p_argc, p_args, 2);
  for (int32_t k = 0; k < range.count; ++k)
    if (Equal(array->m_elements[At(range, k)], p_args[1])) return At(range, k);
  return -1;
}

ORDER_BUILTIN(ArrayGetIndex) {
  script::RValueSetReal(&r_result, FindIndex(p_argc, p_args));
}
ORDER_BUILTIN(ArrayContains) {
  script::RValueSetBool(&r_result, FindIndex(p_argc, p_args) >= 0);
}

ORDER_BUILTIN(ArrayContainsExt) {
  script::RValueSetBool(&r_result, false);
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, false);
  ArrayRecord* values = array ? script::ArgumentToArray(p_args, 1, false) : nullptr;
  if (!array && !script::IsKind(p_args[0], ValueKind::Array)) return;
  if (!values && !script::IsKind(p_args[1], ValueKind::Array)) return;
  int32_t value_count = values ? values->m_length : 0;
  if (value_count == 0) {
    script::RValueSetBool(&r_result, true);
    return;
  }
  bool all = p_argc >= 3 && script::ArgumentToBool(p_args, 2);
  Range range = RangeOf(array, p_argc, p_args, 3);
  int32_t matches = 0;
  for (int32_t k = 0; k < range.count; ++k) {
    const RValue& element = array->m_elements[At(range, k)];
    for (int32_t v = 0; v < value_count; ++v) {
      if (!Equal(element, values->m_elements[v])) continue;
      // Without the flag, the first element equal to one of the values settles the answer and the
      // rest is not compared.
      if (!all) {
        script::RValueSetBool(&r_result, true);
        return;
      }
      ++matches;
      break;
    }
  }
  script::RValueSetBool(&r_result, all && range.count > 0 && matches == value_count);
}

ORDER_BUILTIN(ArrayReverse) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, false);
  // ArgumentToArray gives null both for a wrong type and for an array without a record; the kind
  // tells them apart. The first leaves r_result untouched, the second goes on to a new empty
  // array.
  if (!array && !script::IsKind(p_args[0], ValueKind::Array)) return;
  Range range = RangeOf(array, p_argc, p_args, 1);
  NewArray(r_result);
  // The first store goes to the last slot, so the new array reaches its full length at once and
  // the others fill downwards: [a, b, c] puts a in slot 2, b in 1 and c in 0.
  for (int32_t k = 0; k < range.count; ++k)
    Store(r_result, range.count - 1 - k, array->m_elements[At(range, k)]);
}

ORDER_BUILTIN(ArrayReverseExt) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, true);
  if (!array) return;
  Range range = RangeOf(array, p_argc, p_args, 1);
  // Swaps pairs from the ends inwards, exchanging whole values so that no reference is gained or
  // lost. With count 5 visits 0 and 4, then 1 and 3 are exchanged and the middle stays. The
  // direction makes no difference, as the pairs are the same.
  for (int32_t k = 0; k < range.count / 2; ++k)
    std::swap(array->m_elements[At(range, k)], array->m_elements[At(range, range.count - 1 - k)]);
  script::RValueSetReal(&r_result, range.count);
}

// A stable merge sort of index order: whatever the comparison answers (even inconsistently, or
// by throwing a script exception), it ends, and the array changes only once it is done.
template <typename Compare>
std::vector<int32_t> SortedOrder(int32_t p_count, Compare&& p_compare) {
  // order holds sorted runs of the current width, and scratch receives the merged runs of twice
  // that width.
  std::vector<int32_t> order(static_cast<size_t>(p_count));
  std::vector<int32_t> scratch(static_cast<size_t>(p_count));
  for (int32_t i = 0; i < p_count; ++i) order[size_t(i)] = i;
  for (int32_t width = 1; width < p_count; width *= 2) {
    for (int32_t low = 0; low < p_count; low += 2 * width) {
      // Both bounds are clamped to the count, so a last run that is short or has no partner is
      // merged or copied as it is.
      int32_t middle = std::min(low + width, p_count), high = std::min(low + 2 * width, p_count);
      int32_t a = low, b = middle, out = low;
      // The right run is taken only on a strictly negative answer. A tie takes the left one, which
      // came earlier, and this is what keeps equal elements in their order.
      while (a < middle && b < high)
        scratch[size_t(out++)] =
            p_compare(order[size_t(b)], order[size_t(a)]) < 0 ? order[size_t(b++)] : order[size_t(a++)];
      while (a < middle) scratch[size_t(out++)] = order[size_t(a++)];
      while (b < high) scratch[size_t(out++)] = order[size_t(b++)];
    }
    // The merged runs become the input of the next pass; the old order is overwritten as scratch.
    order.swap(scratch);
  }
  return order;
}

ORDER_BUILTIN(ArraySort) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, true);
  // Fewer than two elements need no comparison, so the second argument is not even examined.
  if (!array || array->m_length < 2) return;
  // The elements are held (a reference each) while the comparison may run script code.
  std::vector<RValue> held(size_t(array->m_length));
  for (size_t i = 0; i < held.size(); ++i) script::RValueCopyConstruct(&held[i], &array->m_elements[i]);
  // The held references are freed by hand, so each way out after this point must call it: no
  // function, an exception and the normal end.
  auto release = [&held] {
    for (RValue& value : held) script::RValueFree(&value);
  };
  std::vector<int32_t> order;
  try {
    if (script::IsKind(p_args[1], ValueKind::Bool)) {
      // True sorts ascending and false descending. Negating the comparison leaves ties at 0, so a
      // descending sort also keeps equal elements in their order, which reversing an ascending one
      // would not.
      int32_t direction = p_args[1].val != 0 ? 1 : -1;
      order = SortedOrder(int32_t(held.size()), [&](int32_t p_a, int32_t p_b) {
        return script::RValueCompare(held[size_t(p_a)], held[size_t(p_b)], script::CompareEpsilon(), false) *
               direction;
      });
    } else {
      RValue* function = script::ArgumentToMethod(p_args, 1, p_self, p_other);
      if (!function) {
        release();
        return;
      }
      RValue callable = *function;
      // The function is called with two elements and its answer read as an integer: a negative
      // number puts the first argument before the second. Each call gets its own copies, so it
      // cannot alter the held values the sort still needs.
      order = SortedOrder(int32_t(held.size()), [&](int32_t p_a, int32_t p_b) {
        RValue args[2], answer;
        script::RValueCopyConstruct(&args[0], &held[size_t(p_a)]);
        script::RValueCopyConstruct(&args[1], &held[size_t(p_b)]);
        script::RValueInitUndefined(&answer);
        RValue* pointers[2] = {&args[0], &args[1]};
        script::CallMethodOrFunction(p_self, p_other, answer, 2, callable, pointers);
        int32_t result = script::RValueToInt32(answer);
        script::RValueFree(&answer);
        script::RValueFree(&args[0]);
        script::RValueFree(&args[1]);
        return result;
      });
    }
  } catch (...) {
    release();
    throw;
  }
  // Written back only when the comparison left the array as long as it was.
  if (array->m_length == int32_t(held.size())) {
    // Freeing a slot cannot destroy a value needed later, because held has its own reference to
    // each one. With order 1, 2, 0, slot 0 receives held[1] even though the old slot 1 is released
    // next.
    for (size_t i = 0; i < held.size(); ++i) {
      script::RValueFree(&array->m_elements[i]);
      script::RValueCopyConstruct(&array->m_elements[i], &held[size_t(order[i])]);
    }
  }
  release();
}

void ShuffleBlock(RValue* p_elements, int32_t p_count) {
  // Eight random swaps per element, each with two draws: 5 elements take 40 swaps and 80 draws, so
  // changing the factor also shifts later random numbers. The 64-bit count keeps the product from
  // overflowing. i and j may coincide, which makes the swap do nothing.
  for (int64_t round = 0; round < int64_t(p_count) * 8; ++round) {
    int32_t i = world::RandomInt(p_count);
    int32_t j = world::RandomInt(p_count);
    std::swap(p_elements[i], p_elements[j]);
  }
}

ORDER_BUILTIN(ArrayShuffle) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, false);
  if (!array && !script::IsKind(p_args[0], ValueKind::Array)) return;
  Range range = RangeOf(array, p_argc, p_args, 1);
  NewArray(r_result);
  // A shuffle has no use for the visiting order, so the block is copied upwards from its lowest
  // position.
  for (int32_t k = 0; k < range.count; ++k) Store(r_result, k, array->m_elements[Lowest(range) + k]);
  if (range.count > 0) ShuffleBlock(r_result.pArray->m_elements, range.count);
}

ORDER_BUILTIN(ArrayShuffleExt) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, true);
  if (!array) return;
  Range range = RangeOf(array, p_argc, p_args, 1);
  // Skipped for an empty range, where there may be no element whose address could be taken.
  if (range.count > 0) ShuffleBlock(&array->m_elements[Lowest(range)], range.count);
}

ORDER_BUILTIN(ArrayUnion) {
  if (p_argc < 2) {
    script::ReportRuntimeError("array_union :: needs at least 2 arguments to operate on");
    return;
  }
  // All arguments are checked before the result is touched, so one wrong type leaves r_result as
  // it was.
  for (int i = 0; i < p_argc; ++i)
    if (!script::ArgumentToArray(p_args, i, false) && !script::IsKind(p_args[i], ValueKind::Array)) return;
  std::unordered_set<int64_t> seen;
  // Pointers into the argument arrays, in order of first appearance; nothing is copied until the
  // stores below.
  std::vector<const RValue*> list;
  for (int i = 0; i < p_argc; ++i)
    if (ArrayRecord* array = p_args[i].pArray)
      for (int32_t j = 0; j < array->m_length; ++j)
        if (seen.insert(script::RValueToHash(array->m_elements[j])).second)
          list.push_back(&array->m_elements[j]);
  NewArray(r_result);
  // Filled from the last slot down, as in ArrayReverse: [1, 2] and [2, 3] list 1, 2, 3, and 3 is
  // stored first, in slot 2.
  for (size_t k = list.size(); k-- > 0;) Store(r_result, int32_t(k), *list[k]);
}

ORDER_BUILTIN(ArrayIntersection) {
  if (p_argc < 2) {
    script::ReportRuntimeError("array_intersection :: needs at least 2 arguments to operate on");
    return;
  }
  for (int i = 0; i < p_argc; ++i)
    if (!script::ArgumentToArray(p_args, i, false) && !script::IsKind(p_args[i], ValueKind::Array)) return;
  std::unordered_map<int64_t, int32_t> counters;
  for (int i = 1; i < p_argc; ++i)
    if (ArrayRecord* array = p_args[i].pArray)
      for (int32_t j = 0; j < array->m_length; ++j) {
        int32_t& counter = counters[script::RValueToHash(array->m_elements[j])];
        // A counter reaches i only if the value was in each array from 1 to i. A value missing
        // from array 1 but present in array 2 has counter 0, not 1, and stays there. Repeats
        // within one array change nothing, since the counter is already i.
        if (i == 1 || counter == i - 1) counter = i;
      }
  NewArray(r_result);
  int32_t next = 0;
  if (ArrayRecord* first = p_args[0].pArray)
    for (int32_t j = 0; j < first->m_length; ++j) {
      auto found = counters.find(script::RValueToHash(first->m_elements[j]));
      // With three arguments the counter must be 2: found in arrays 1 and 2, and now met in array
      // 0.
      if (found == counters.end() || found->second != p_argc - 1) continue;
      Store(r_result, next++, first->m_elements[j]);
      // Marks the value as taken, so a repeat in the first array is not stored again. The result
      // follows the first array's order.
      found->second = -1;
    }
}

// The visited elements whose keys are new, in visiting order.
std::vector<const RValue*> Distinct(const ArrayRecord* p_array, const Range& p_range) {
  std::unordered_set<int64_t> seen;
  // The pointers lead into p_array and hold no references, so they are good only while that array
  // is unchanged.
  std::vector<const RValue*> distinct;
  for (int32_t k = 0; k < p_range.count; ++k) {
    const RValue& element = p_array->m_elements[At(p_range, k)];
    if (seen.insert(script::RValueToHash(element)).second) distinct.push_back(&element);
  }
  return distinct;
}

ORDER_BUILTIN(ArrayUnique) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, false);
  if (!array && !script::IsKind(p_args[0], ValueKind::Array)) return;
  Range range = RangeOf(array, p_argc, p_args, 1);
  NewArray(r_result);
  std::vector<const RValue*> distinct = Distinct(array, range);
  for (size_t k = 0; k < distinct.size(); ++k) Store(r_result, int32_t(k), *distinct[k]);
}

ORDER_BUILTIN(ArrayUniqueExt) {
  ArrayRecord* array = script::ArgumentToArray(p_args, 0, true);
  if (!array) return;
  Range range = RangeOf(array, p_argc, p_args, 1);
  // Copies first: writing back overwrites elements still to be read.
  std::vector<RValue> copies;
  for (const RValue* value : Distinct(array, range))
    script::RValueCopyConstruct(&copies.emplace_back(), value);
  // Distinct values are packed from the range's first position in its own direction, and the rest
  // is left in place: [4, 4, 7, 4] becomes [4, 7, 7, 4] with the result 2. The length does not
  // change, so the count tells the caller where the unique part ends.
  for (size_t k = 0; k < copies.size(); ++k) Store(p_args[0], At(range, int32_t(k)), copies[k]);
  for (RValue& copy : copies) script::RValueFree(&copy);
  // Freeing released the values but not the vector's entries, so its size is still the number of
  // distinct values.
  script::RValueSetReal(&r_result, double(copies.size()));
}

constexpr BuiltinRow kOrder[] = {
    {"array_get_index", -1, ArrayGetIndex},
    {"array_contains", -1, ArrayContains},
    {"array_contains_ext", -1, ArrayContainsExt},
    {"array_reverse", -1, ArrayReverse},
    {"array_reverse_ext", -1, ArrayReverseExt},
    {"array_sort", 2, ArraySort},
    {"array_shuffle", -1, ArrayShuffle},
    {"array_shuffle_ext", -1, ArrayShuffleExt},
    {"array_union", -1, ArrayUnion},
    {"array_intersection", -1, ArrayIntersection},
    {"array_unique", -1, ArrayUnique},
    {"array_unique_ext", -1, ArrayUniqueExt},
};

}  // namespace

std::span<const BuiltinRow> ArrayOrderBuiltins() {
  return kOrder;
}

}  // namespace builtins
