// Stacks, queues and priority queues.
#include "runner/data/Ds_Sequence.h"

#include <string>
#include <vector>

#include "tests/data/Ds_Fixture.h"
#include "tests/support/Allocation_Limit.h"

namespace data {
namespace {

using testing_support::DsTest;

TEST_F(DsTest, Stack_PopsInReverseAndReusesSlots) {
  RValue stack = Call("ds_stack_create");
  Call("ds_stack_push", {stack, Num(1), Num(2), Num(3)});
  EXPECT_EQ(Real(Call("ds_stack_top", {stack})), 3);
  for (double expected : {3.0, 2.0, 1.0}) EXPECT_EQ(Real(Call("ds_stack_pop", {stack})), expected);
  EXPECT_TRUE(script::IsUndefined(Call("ds_stack_pop", {stack})));
  Call("ds_stack_push", {stack, Str("again")});
  EXPECT_EQ(Text(Call("ds_stack_top", {stack})), "again");
  EXPECT_EQ(Real(Call("ds_stack_size", {stack})), 1);
}

TEST_F(DsTest, Queue_CompactsOncePastSixteenAndHalf) {
  struct Case {
    int enqueued;
    int dequeues_before;  // no compaction yet after these
    int compacting_at;    // the dequeue that compacts
    int tail_after;
  } cases[] = {{40, 20, 21, 19}, {20, 16, 17, 3}};
  for (const Case& c : cases) {
    RValue handle = Call("ds_queue_create");
    CDS_Queue* queue = Ds().queues.At(Index(handle));
    for (int i = 0; i < c.enqueued; ++i) Call("ds_queue_enqueue", {handle, Num(i)});
    for (int i = 0; i < c.dequeues_before; ++i) EXPECT_EQ(Real(Call("ds_queue_dequeue", {handle})), i);
    EXPECT_EQ(queue->HeadIndex(), c.dequeues_before);
    for (int i = c.dequeues_before; i < c.compacting_at; ++i)
      EXPECT_EQ(Real(Call("ds_queue_dequeue", {handle})), i);
    EXPECT_EQ(queue->HeadIndex(), 0);
    EXPECT_EQ(queue->TailIndex(), c.tail_after);
    EXPECT_EQ(Real(Call("ds_queue_head", {handle})), c.compacting_at);
    EXPECT_EQ(Real(Call("ds_queue_tail", {handle})), c.enqueued - 1);
  }
}

TEST_F(DsTest, Queue_DequeuedStringsOutliveTheQueue) {
  RValue queue = Call("ds_queue_create");
  Call("ds_queue_enqueue", {queue, Str("kept"), Num(2)});
  const RValue& taken = Call("ds_queue_dequeue", {queue});
  Call("ds_queue_destroy", {queue});
  EXPECT_EQ(Text(taken), "kept");
  EXPECT_NE(LastError([&] { Call("ds_queue_destroy", {queue}); }).find("invalid reference to (ds_queue)"),
            std::string::npos);
}

TEST_F(DsTest, Priority_TiesAndDeletionsFollowStorageOrder) {
  RValue queue = Call("ds_priority_create");
  Call("ds_priority_add", {queue, Str("five"), Num(5)});
  Call("ds_priority_add", {queue, Str("seven-a"), Num(7)});
  Call("ds_priority_add", {queue, Str("seven-b"), Num(7)});
  EXPECT_EQ(Text(Call("ds_priority_delete_max", {queue})), "seven-a");
  EXPECT_EQ(Text(Call("ds_priority_find_max", {queue})), "seven-b");
  RValue moved = Call("ds_priority_create");
  const char* names[] = {"a7", "b1", "c7", "d3"};
  const double priorities[] = {7, 1, 7, 3};
  for (int i = 0; i < 4; ++i) Call("ds_priority_add", {moved, Str(names[i]), Num(priorities[i])});
  EXPECT_EQ(Text(Call("ds_priority_delete_max", {moved})), "a7");  // d3 moves into place 0
  EXPECT_EQ(Text(Call("ds_priority_delete_max", {moved})), "c7");
  EXPECT_EQ(Real(Call("ds_priority_find_priority", {moved, Str("d3")})), 3);
  Call("ds_priority_change_priority", {moved, Str("absent"), Num(100)});
  Call("ds_priority_change_priority", {moved, Str("b1"), Num(100)});
  EXPECT_EQ(Text(Call("ds_priority_find_max", {moved})), "b1");
  Call("ds_priority_delete_value", {moved, Str("b1")});
  EXPECT_EQ(Real(Call("ds_priority_size", {moved})), 1);
  RValue empty = Call("ds_priority_create");
  const RValue& deleted = Call("ds_priority_delete_min", {empty});
  EXPECT_EQ(deleted.kind, uint32_t(script::ValueKind::Real));
  EXPECT_EQ(deleted.val, 0);
  EXPECT_TRUE(script::IsUndefined(Call("ds_priority_find_min", {empty})));
}

TEST_F(DsTest, Sequences_CopyAndClear) {
  RValue source = Call("ds_stack_create");
  RValue target = Call("ds_stack_create");
  Call("ds_stack_push", {source, Str("x"), Num(2)});
  Call("ds_stack_copy", {target, source});
  Call("ds_stack_clear", {source});
  EXPECT_EQ(Real(Call("ds_stack_empty", {source})), 1);
  EXPECT_EQ(Real(Call("ds_stack_pop", {target})), 2);
  EXPECT_EQ(Text(Call("ds_stack_pop", {target})), "x");
}

// A popped array or struct is the script's alone: once the script drops it and it is collected,
// no later push, copy or clear of the stack may touch it again.
TEST_F(DsTest, Stack_PoppedCollectedValuesAreNotTouchedAgain) {
  enum class Then { Copy, Push, Clear };
  for (Then then : {Then::Copy, Then::Push, Then::Clear}) {
    RValue stack = Call("ds_stack_create");
    RValue other = Call("ds_stack_create");
    RValue array;
    script::RValueInitNewArray(&array, 0);
    RValue number = Num(7);
    script::ArraySetElement(&array, &number, nullptr, 0);
    RValue structure;
    script::CreateStructValue(&structure);
    Call("ds_stack_push", {stack, array, structure});
    for (int i = 0; i < 2; ++i) {
      auto& popped = const_cast<RValue&>(Call("ds_stack_pop", {stack}));
      script::RValueFree(&popped);  // the script drops what it popped
      script::RValueInitUndefined(&popped);
    }
    script::RValueFree(&array);
    script::GCCollectAll();
    switch (then) {
      case Then::Copy:
        Call("ds_stack_copy", {other, stack});
        Call("ds_stack_push", {other, Num(1), Num(2)});
        EXPECT_EQ(Real(Call("ds_stack_size", {other})), 2);
        break;
      case Then::Push:
        Call("ds_stack_push", {stack, Num(1), Num(2)});
        EXPECT_EQ(Real(Call("ds_stack_top", {stack})), 2);
        break;
      case Then::Clear:
        Call("ds_stack_clear", {stack});
        break;
    }
    EXPECT_EQ(Real(Call("ds_stack_empty", {stack})), then == Then::Push ? 0 : 1);
    Call("ds_stack_destroy", {stack});
    Call("ds_stack_destroy", {other});
  }
}

// A copy whose storage the memory manager refuses is reported and leaves the destination as it
// was, for every container that copies its slots.
TEST_F(DsTest, Copies_RefusedStorageLeaveTheDestination) {
  struct Case {
    const char* create;
    const char* fill;  // variable arguments: the container, then the values
    const char* copy;
    const char* size;
  } cases[] = {
      {"ds_list_create", "ds_list_add", "ds_list_copy", "ds_list_size"},
      {"ds_stack_create", "ds_stack_push", "ds_stack_copy", "ds_stack_size"},
      {"ds_queue_create", "ds_queue_enqueue", "ds_queue_copy", "ds_queue_size"},
  };
  constexpr int kValues = 10000;  // more than 128 KiB of slots
  for (const Case& c : cases) {
    RValue source = Call(c.create);
    std::vector<RValue> fill(kValues + 1, Num(1));
    fill[0] = source;
    CallWith(nullptr, nullptr, c.fill, fill);
    RValue target = Call(c.create);
    Call(c.fill, {target, Str("kept")});
    {
      ::testing_support::AllocationLimit limit(1 << 17);
      EXPECT_NE(LastError([&] {
                  Call(c.copy, {target, source});
                }).find("Memory allocation failed"),
                std::string::npos)
          << c.copy;
    }
    EXPECT_EQ(Real(Call(c.size, {target})), 1) << c.copy;
    EXPECT_EQ(Real(Call(c.size, {source})), kValues) << c.copy;
  }
  RValue source = Call("ds_priority_create");
  CDS_Priority* filled = Ds().priorities.slots[Index(source)];
  for (int i = 0; i < kValues; ++i) filled->Add(Num(i), Num(i));
  RValue target = Call("ds_priority_create");
  Call("ds_priority_add", {target, Str("kept"), Num(1)});
  {
    ::testing_support::AllocationLimit limit(1 << 17);
    EXPECT_NE(LastError([&] {
                Call("ds_priority_copy", {target, source});
              }).find("Memory allocation failed"),
              std::string::npos);
  }
  EXPECT_EQ(Real(Call("ds_priority_size", {target})), 1);
  EXPECT_EQ(Text(Call("ds_priority_find_max", {target})), "kept");
}

// A push, enqueue or add into full storage whose growth the memory manager refuses is reported
// and not made: the container keeps what it held and takes the next value once storage is granted.
TEST_F(DsTest, Growth_RefusedStorageAddsNothing) {
  struct Case {
    const char* create;
    const char* add;  // the container, then a value (and its priority)
    const char* size;
    const char* last;  // the value added last
    bool priority;
  } cases[] = {
      {"ds_stack_create", "ds_stack_push", "ds_stack_size", "ds_stack_top", false},
      {"ds_queue_create", "ds_queue_enqueue", "ds_queue_size", "ds_queue_tail", false},
      {"ds_priority_create", "ds_priority_add", "ds_priority_size", "ds_priority_find_max", true},
  };
  constexpr int kValues = 10000;  // a whole number of growth steps, more than 128 KiB of slots
  for (const Case& c : cases) {
    RValue container = Call(c.create);
    auto add = [&](RValue p_value, double p_priority) {
      if (c.priority) {
        Call(c.add, {container, p_value, Num(p_priority)});
      } else {
        Call(c.add, {container, p_value});
      }
    };
    for (int i = 0; i < kValues; ++i) add(Num(i), i);
    {
      ::testing_support::AllocationLimit limit(1 << 17);
      EXPECT_NE(LastError([&] { add(Str("refused"), kValues); }).find("Memory allocation failed"),
                std::string::npos)
          << c.add;
    }
    EXPECT_EQ(Real(Call(c.size, {container})), kValues) << c.add;
    EXPECT_EQ(Real(Call(c.last, {container})), kValues - 1) << c.add;
    add(Str("granted"), kValues);
    EXPECT_EQ(Real(Call(c.size, {container})), kValues + 1) << c.add;
    EXPECT_EQ(Text(Call(c.last, {container})), "granted") << c.add;
  }
}

// A text read empties its container and asks for exactly the slots it fills. Storage the memory
// manager refuses there is reported and gives no slots: the container is left empty and takes
// values again once storage is granted. (Through ds_*_read the staged values are refused first,
// since their block is never the smaller.)
TEST_F(DsTest, ReadResets_RefusedSlotsLeaveTheContainerEmpty) {
  constexpr int32_t kValues = 10000;  // more than 128 KiB of slots
  struct Case {
    const char* create;
    const char* add;  // the container, then a value (and its priority)
    const char* size;
    RValue* (*reset)(DsState& r_ds, int32_t p_index);
  } cases[] = {
      {"ds_list_create", "ds_list_add", "ds_list_size",
       [](DsState& r_ds, int32_t p_index) { return r_ds.lists.slots[p_index]->ResetForRead(kValues); }},
      {"ds_stack_create", "ds_stack_push", "ds_stack_size",
       [](DsState& r_ds, int32_t p_index) { return r_ds.stacks.slots[p_index]->ResetForRead(kValues); }},
      {"ds_queue_create", "ds_queue_enqueue", "ds_queue_size",
       [](DsState& r_ds, int32_t p_index) {
         return r_ds.queues.slots[p_index]->ResetForRead(kValues, 0, kValues);
       }},
      {"ds_priority_create", "ds_priority_add", "ds_priority_size",
       [](DsState& r_ds, int32_t p_index) {
         RValue* priorities = nullptr;
         return r_ds.priorities.slots[p_index]->ResetForRead(kValues, &priorities);
       }},
  };
  for (const Case& c : cases) {
    RValue container = Call(c.create);
    const bool priority = std::string(c.add) == "ds_priority_add";
    auto add = [&](const char* p_text) {
      if (priority) {
        Call(c.add, {container, Str(p_text), Num(1)});
      } else {
        Call(c.add, {container, Str(p_text)});
      }
    };
    add("kept");
    RValue* slots = nullptr;
    {
      ::testing_support::AllocationLimit limit(1 << 17);
      EXPECT_NE(LastError([&] { slots = c.reset(Ds(), Index(container)); }).find("Memory allocation failed"),
                std::string::npos)
          << c.create;
    }
    EXPECT_EQ(slots, nullptr) << c.create;
    EXPECT_EQ(Real(Call(c.size, {container})), 0) << c.create;
    add("granted");
    EXPECT_EQ(Real(Call(c.size, {container})), 1) << c.create;
  }
}

}  // namespace
}  // namespace data
