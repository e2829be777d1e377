// The ds_stack, ds_queue and ds_priority built-ins. Main thread only; no lock.
#include "runner/data/Ds_Builtins.h"
#include "runner/data/Ds_Sequence.h"
#include "runner/data/Ds_Table.h"
#include "runner/data/Ds_Text.h"
#include "runner/script/Script.h"

namespace data {

using script::RValue;

namespace {

// The shared shape of the three families: create, destroy, clear, copy, size, empty, write, read.
template <typename T>
struct Family;

// The templates below reach a container type through this: its table, handle tag, resolver and
// text form. The general template has no body, so a type without a specialization does not
// compile. A fourth family needs its own specialization and its own rows.
template <>
struct Family<CDS_Stack> {
  static constexpr uint32_t kTag = kTagDsStack;
  static DsTable<CDS_Stack>& Table() { return Ds().stacks; }
  static CDS_Stack* Resolve(RValue* p_args, int32_t p_index) { return ArgumentToStack(p_args, p_index); }
  static char* Write(const CDS_Stack& p_stack) { return WriteStack(p_stack); }
  static bool Read(CDS_Stack* p_stack, const char* p_text, bool p_legacy) {
    return ReadStack(p_stack, p_text, p_legacy);
  }
};

template <>
struct Family<CDS_Queue> {
  static constexpr uint32_t kTag = kTagDsQueue;
  static DsTable<CDS_Queue>& Table() { return Ds().queues; }
  static CDS_Queue* Resolve(RValue* p_args, int32_t p_index) { return ArgumentToQueue(p_args, p_index); }
  static char* Write(const CDS_Queue& p_queue) { return WriteQueue(p_queue); }
  static bool Read(CDS_Queue* p_queue, const char* p_text, bool p_legacy) {
    return ReadQueue(p_queue, p_text, p_legacy);
  }
};

template <>
struct Family<CDS_Priority> {
  static constexpr uint32_t kTag = kTagDsPriority;
  static DsTable<CDS_Priority>& Table() { return Ds().priorities; }
  static CDS_Priority* Resolve(RValue* p_args, int32_t p_index) {
    return ArgumentToPriority(p_args, p_index);
  }
  static char* Write(const CDS_Priority& p_priority) { return WritePriority(p_priority); }
  static bool Read(CDS_Priority* p_priority, const char* p_text, bool p_legacy) {
    return ReadPriority(p_priority, p_text, p_legacy);
  }
};

template <typename T>
DS_BUILTIN(Create) {
  // The slot stays null until the next line fills it; another AllocateSlot in between would hand
  // out the same index.
  int32_t index = Family<T>::Table().AllocateSlot();
  Family<T>::Table().slots[index] = new T();
  // The old result is released first, as InitDsHandle initializes the value anew.
  script::RValueFree(&r_result);
  InitDsHandle(&r_result, Family<T>::kTag, index);
}

template <typename T>
DS_BUILTIN(Destroy) {
  // A destroyed container is an invalid handle here, unlike lists and maps.
  T* container = Family<T>::Resolve(p_args, 0);
  if (!container) return;
  DsTable<T>& table = Family<T>::Table();
  // Resolve gives a pointer and no index, so the slot is found by a scan. It is emptied before the
  // delete, and the next Create takes the lowest empty index.
  for (int32_t i = 0; i < table.length; ++i)
    if (table.slots[i] == container) table.slots[i] = nullptr;
  delete container;
}

template <typename T>
DS_BUILTIN(Clear) {
  // An invalid handle gives null here, as in the other built-ins that take one; the built-in then
  // does nothing more and leaves r_result as it came.
  if (T* container = Family<T>::Resolve(p_args, 0)) container->Clear();
}

template <typename T>
DS_BUILTIN(Copy) {
  // The source is resolved only when the target is good, so two bad handles are reported once, and
  // Assign gets no null from here. Both handles must be of one family, since the tag is that of T.
  T* target = Family<T>::Resolve(p_args, 0);
  T* source = target ? Family<T>::Resolve(p_args, 1) : nullptr;
  if (source) target->Assign(source);
}

template <typename T>
DS_BUILTIN(Size) {
  if (T* container = Family<T>::Resolve(p_args, 0)) script::RValueSetReal(&r_result, container->GetSize());
}

template <typename T>
DS_BUILTIN(Empty) {
  if (T* container = Family<T>::Resolve(p_args, 0))
    script::RValueSetReal(&r_result, container->IsEmpty() ? 1 : 0);
}

template <typename T>
DS_BUILTIN(Write) {
  if (T* container = Family<T>::Resolve(p_args, 0)) ReturnOwnedText(r_result, Family<T>::Write(*container));
}

template <typename T>
DS_BUILTIN(Read) {
  T* container = Family<T>::Resolve(p_args, 0);
  // Without a string the container keeps its contents, and nothing is reported here.
  if (!container || !script::IsKind(p_args[1], script::ValueKind::String)) return;
  // Priority queues take the legacy flag as a bool, stacks and queues as an integer above 0.
  bool legacy = false;
  // The flag is optional, which is why the read rows are registered with an argument count of -1.
  // An integer of 0 or below means not legacy for stacks and queues.
  if (p_argc > 2)
    legacy = std::is_same_v<T, CDS_Priority> ? script::ArgumentToBool(p_args, 2)
                                             : script::ArgumentToInt32(p_args, 2) > 0;
  (void)Family<T>::Read(container, script::ArgumentToString(p_args, 1), legacy);
}

// A copy of a stored value, or undefined for none.
void ReturnOrUndefined(RValue& r_result, const RValue* p_value) {
  if (p_value)
    script::RValueAssign(&r_result, p_value);
  else
    script::RValueSetUndefined(&r_result);
}

// Moves a taken value into the result, leaving the real 0 in its slot: the result holds the one
// reference the container held. A popped or dequeued slot lies outside the live range that the
// proxy marks, so a reference left there would dangle once the value is collected.
void MoveOutOrUndefined(RValue& r_result, RValue* p_slot) {
  if (!p_slot) {
    script::RValueSetUndefined(&r_result);
    return;
  }
  // The assignment below copies bytes, so whatever the result held is released first.
  script::RValueFree(&r_result);
  r_result = *p_slot;
  script::RValueInitReal(p_slot, 0);
}

DS_BUILTIN(ds_stack_push) {
  CDS_Stack* stack = ArgumentToStack(p_args, 0);
  if (!stack) return;
  // Arguments after the handle go in from left to right: ds_stack_push(s, 1, 2, 3) leaves 3 on
  // top. With the handle alone nothing is pushed.
  for (int i = 1; i < p_argc; ++i) stack->Push(p_args[i]);
}

DS_BUILTIN(ds_stack_pop) {
  // Pop leaves the value in the slot; it is moved out at once, before a push can reuse the slot.
  // An empty stack gives undefined.
  if (CDS_Stack* stack = ArgumentToStack(p_args, 0)) MoveOutOrUndefined(r_result, stack->Pop());
}

DS_BUILTIN(ds_stack_top) {
  if (CDS_Stack* stack = ArgumentToStack(p_args, 0)) ReturnOrUndefined(r_result, stack->Top());
}

DS_BUILTIN(ds_queue_enqueue) {
  CDS_Queue* queue = ArgumentToQueue(p_args, 0);
  if (!queue) return;
  // Values enqueued as 1, 2, 3 in one call are dequeued in that same order.
  for (int i = 1; i < p_argc; ++i) queue->Enqueue(p_args[i]);
}

DS_BUILTIN(ds_queue_dequeue) {
  // Dequeue may have compacted the queue before it returns, yet its pointer still names the taken
  // value.
  if (CDS_Queue* queue = ArgumentToQueue(p_args, 0)) MoveOutOrUndefined(r_result, queue->Dequeue());
}

DS_BUILTIN(ds_queue_head) {
  if (CDS_Queue* queue = ArgumentToQueue(p_args, 0)) ReturnOrUndefined(r_result, queue->Head());
}

DS_BUILTIN(ds_queue_tail) {
  if (CDS_Queue* queue = ArgumentToQueue(p_args, 0)) ReturnOrUndefined(r_result, queue->Tail());
}

DS_BUILTIN(ds_priority_add) {
  // The value comes before the priority. A value already present is not looked for, so adding it
  // twice makes two pairs.
  if (CDS_Priority* priority = ArgumentToPriority(p_args, 0)) priority->Add(p_args[1], p_args[2]);
}

DS_BUILTIN(ds_priority_change_priority) {
  // With duplicates the first match in storage order changes; an unknown value changes nothing and
  // is not reported.
  if (CDS_Priority* priority = ArgumentToPriority(p_args, 0)) priority->ChangePriority(p_args[1], p_args[2]);
}

DS_BUILTIN(ds_priority_find_priority) {
  // A value that is not in the queue gives undefined, which differs from a stored priority of 0.
  if (CDS_Priority* priority = ArgumentToPriority(p_args, 0))
    ReturnOrUndefined(r_result, priority->FindPriority(p_args[1]));
}

DS_BUILTIN(ds_priority_delete_value) {
  // Removes one pair at most, so a value added twice is still there once.
  if (CDS_Priority* priority = ArgumentToPriority(p_args, 0)) priority->DeleteValue(p_args[1]);
}

DS_BUILTIN(ds_priority_delete_min) {
  // An empty queue gives the real 0, where ds_stack_pop and ds_queue_dequeue give undefined.
  if (CDS_Priority* priority = ArgumentToPriority(p_args, 0)) priority->DeleteMin(&r_result);
}

DS_BUILTIN(ds_priority_find_min) {
  // Picks the same pair that ds_priority_delete_min would remove, ties included, but copies the
  // value; an empty queue gives undefined.
  if (CDS_Priority* priority = ArgumentToPriority(p_args, 0))
    ReturnOrUndefined(r_result, priority->FindMin());
}

DS_BUILTIN(ds_priority_delete_max) {
  if (CDS_Priority* priority = ArgumentToPriority(p_args, 0)) priority->DeleteMax(&r_result);
}

DS_BUILTIN(ds_priority_find_max) {
  if (CDS_Priority* priority = ArgumentToPriority(p_args, 0))
    ReturnOrUndefined(r_result, priority->FindMax());
}

// A count of -1 marks the built-ins that look at p_argc themselves: push takes a run of values,
// read an optional flag.
constexpr DsBuiltinRow kStack[] = {
    {"ds_stack_create", 0, Create<CDS_Stack>}, {"ds_stack_destroy", 1, Destroy<CDS_Stack>},
    {"ds_stack_clear", 1, Clear<CDS_Stack>},   {"ds_stack_copy", 2, Copy<CDS_Stack>},
    {"ds_stack_size", 1, Size<CDS_Stack>},     {"ds_stack_empty", 1, Empty<CDS_Stack>},
    {"ds_stack_push", -1, ds_stack_push},      {"ds_stack_pop", 1, ds_stack_pop},
    {"ds_stack_top", 1, ds_stack_top},         {"ds_stack_write", 1, Write<CDS_Stack>},
    {"ds_stack_read", -1, Read<CDS_Stack>},
};
// Stops the build when a row is added or dropped without changing the count here.
static_assert(std::size(kStack) == 11, "the stack group is 11 built-ins");

constexpr DsBuiltinRow kQueue[] = {
    {"ds_queue_create", 0, Create<CDS_Queue>},  {"ds_queue_destroy", 1, Destroy<CDS_Queue>},
    {"ds_queue_clear", 1, Clear<CDS_Queue>},    {"ds_queue_copy", 2, Copy<CDS_Queue>},
    {"ds_queue_size", 1, Size<CDS_Queue>},      {"ds_queue_empty", 1, Empty<CDS_Queue>},
    {"ds_queue_enqueue", -1, ds_queue_enqueue}, {"ds_queue_dequeue", 1, ds_queue_dequeue},
    {"ds_queue_head", 1, ds_queue_head},        {"ds_queue_tail", 1, ds_queue_tail},
    {"ds_queue_write", 1, Write<CDS_Queue>},    {"ds_queue_read", -1, Read<CDS_Queue>},
};
static_assert(std::size(kQueue) == 12, "the queue group is 12 built-ins");

constexpr DsBuiltinRow kPriority[] = {
    {"ds_priority_create", 0, Create<CDS_Priority>},
    {"ds_priority_destroy", 1, Destroy<CDS_Priority>},
    {"ds_priority_clear", 1, Clear<CDS_Priority>},
    {"ds_priority_copy", 2, Copy<CDS_Priority>},
    {"ds_priority_size", 1, Size<CDS_Priority>},
    {"ds_priority_empty", 1, Empty<CDS_Priority>},
    {"ds_priority_add", 3, ds_priority_add},
    {"ds_priority_change_priority", 3, ds_priority_change_priority},
    {"ds_priority_find_priority", 2, ds_priority_find_priority},
    {"ds_priority_delete_value", 2, ds_priority_delete_value},
    {"ds_priority_delete_min", 1, ds_priority_delete_min},
    {"ds_priority_find_min", 1, ds_priority_find_min},
    {"ds_priority_delete_max", 1, ds_priority_delete_max},
    {"ds_priority_find_max", 1, ds_priority_find_max},
    {"ds_priority_write", 1, Write<CDS_Priority>},
    {"ds_priority_read", -1, Read<CDS_Priority>},
};
static_assert(std::size(kPriority) == 16, "the priority group is 16 built-ins");

}  // namespace

// The span points into a constant array that lives as long as the program, so it stays valid after
// the call.
std::span<const DsBuiltinRow> DsStackBuiltins() {
  return kStack;
}
std::span<const DsBuiltinRow> DsQueueBuiltins() {
  return kQueue;
}
std::span<const DsBuiltinRow> DsPriorityBuiltins() {
  return kPriority;
}

}  // namespace data
