// Objects freed at once, outside a collection, while one is marking: the collector keeps no
// reference to them.
#include <gtest/gtest.h>

#include "runner/script/Array_Record.h"
#include "runner/script/GC_Collector.h"
#include "runner/script/GC_Control.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Variable_Names.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

class CollectorFreeOutsideTest : public testing_support::RuntimeTest {
 protected:
  void TearDown() override {
    CheckHeap();
    RuntimeTest::TearDown();
  }

  static int CountStructsWithId() {
    int count = 0;
    for (int32_t slot = 0; slot < GCObjectTableCapacity(); ++slot)
      if (VVObjectBase* object = GCObjectAt(slot); object && object->m_kind == ObjectKind::Struct)
        count += object->FindVariable(VariableSlotFromName("id")) != nullptr;
    return count;
  }
};

// A large array's elements are queued a chunk at a time; an array freed in between (marked, so
// no longer on the grey list) leaves the pending arrays too, and the rest of its elements go.
TEST_F(CollectorFreeOutsideTest, AnArrayFreedWhileItsElementsWaitToBeQueuedLeavesTheCollector) {
  GetGCSettings().time_budget_us = 0;
  constexpr int kElements = 1000;
  VVObjectBase* owner = KeptStruct("owner");
  RValue array;
  RValueInitNewArray(&array, 0);
  owner->SetMemberRValue("items", &array);
  RValueFree(&array);
  RValue* items = owner->FindVariableByName("items");
  for (int i = 0; i < kElements; ++i) {
    RValue element;
    CreateStructValue(&element);
    element.pObj->SetMemberReal("id", i);
    ArraySetElement(items, &element, nullptr, i);
  }
  GCArrayThing* holder = items->pArray->m_holder;

  GCCollectGeneration(0, 0, false);
  ASSERT_TRUE(GCCollectionUnderWay());
  ASSERT_TRUE(holder->m_flags & kObjectScanPending) << "the array's later elements wait to be queued";
  owner->SetMemberReal("items", 0);
  VVObjectBase::FreeAndRecycle(holder, false);

  int steps = 0;
  while (GCCollectionUnderWay()) {
    GCCollectGeneration(0, 0, false);
    ASSERT_LT(++steps, 10000);
  }
  GCRunCollection(0);
  EXPECT_EQ(CountStructsWithId(), 0) << "nothing refers to the freed array's elements";
}

}  // namespace
}  // namespace script
