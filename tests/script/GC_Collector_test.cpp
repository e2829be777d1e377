#include "runner/script/GC_Collector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/GC_Control.h"
#include "runner/script/GC_Internal.h"
#include "runner/script/Object_Kinds.h"
#include "runner/script/Runtime_State.h"
#include "runner/script/String_Record.h"
#include "runner/script/Variable_Names.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

class CollectorTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    GetRunState().game_running = true;  // dispose methods are called while the game runs
  }
  void TearDown() override {
    CheckHeap();
    RuntimeTest::TearDown();
  }

  // Every object in the table whose "id" member is a number, by that number.
  std::set<int> LiveIds() {
    std::set<int> ids;
    int32_t slot_id = VariableSlotFromName("id");
    for (int32_t slot = 0; slot < GCObjectTableCapacity(); ++slot) {
      VVObjectBase* object = GCObjectAt(slot);
      if (!object || object->m_kind != ObjectKind::Struct) continue;
      if (RValue* id = object->FindVariable(slot_id); id && IsKind(*id, ValueKind::Real))
        ids.insert(int(id->val));
    }
    return ids;
  }

  VVObjectBase* NewStruct(int p_id) {
    RValue value;
    CreateStructValue(&value);
    value.pObj->SetMemberReal("id", p_id);
    return value.pObj;
  }

  static void Link(VVObjectBase* p_from, const char* p_field, VVObjectBase* p_to) {
    RValue value;
    if (p_to)
      RValueInitObject(&value, p_to);
    else
      RValueInitUndefined(&value);
    p_from->SetMemberRValue(p_field, &value);
  }

  // p_count structs (ids 0 up) in an array that p_holder keeps under p_name.
  struct HeldStructs {
    RValue* array;
    VVObjectBase* At(int p_index) const { return array->pArray->m_elements[p_index].pObj; }
    void Set(int p_index, VVObjectBase* p_object) const {
      RValue value;
      if (p_object)
        RValueInitObject(&value, p_object);
      else
        RValueInitUndefined(&value);
      ArraySetElement(array, &value, nullptr, p_index);
    }
  };
  HeldStructs HoldStructs(VVObjectBase* p_holder, const char* p_name, int p_count) {
    RValue array;
    RValueInitNewArray(&array, 0);
    p_holder->SetMemberRValue(p_name, &array);
    RValueFree(&array);
    HeldStructs held{p_holder->FindVariableByName(p_name)};
    for (int i = 0; i < p_count; ++i) held.Set(i, NewStruct(i));
    return held;
  }

  // Structs with an "id" member in generation p_generation.
  static int CountAtGeneration(int32_t p_generation) {
    int count = 0;
    for (int32_t slot = 0; slot < GCObjectTableCapacity(); ++slot)
      if (VVObjectBase* object = GCObjectAt(slot);
          object && object->m_kind == ObjectKind::Struct && object->m_generation == p_generation)
        count += object->FindVariable(VariableSlotFromName("id")) != nullptr;
    return count;
  }

  // The dispose calls of KeptWithDisposeMethod's objects since the test began.
  static int& DisposeCalls() {
    static int calls = 0;
    return calls;
  }

  // A struct kept in the global struct under p_name, with a dispose method that counts its calls.
  VVObjectBase* KeptWithDisposeMethod(const char* p_name) { return WithDisposeMethod(KeptStruct(p_name)); }
  // p_object with a dispose method that counts its calls (from 0).
  static VVObjectBase* WithDisposeMethod(VVObjectBase* p_object) {
    DisposeCalls() = 0;
    auto* method = new CScriptRef();
    method->m_native = [](RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) { ++DisposeCalls(); };
    RValue method_value;
    RValueInitObject(&method_value, method);
    p_object->SetMemberRValue("@@Dispose@@", &method_value);
    return p_object;
  }

  // Steps a full collection over 5000 new structs at a zero budget: each step promotes at most a
  // fifth of them, the step that ends it included, and all have moved up one at the end.
  void ExpectNoStepPromotesMoreThanItsShare() {
    GetGCSettings().time_budget_us = 0;
    constexpr int kStructs = 5000;
    constexpr int kMostPerStep = kStructs / 5;
    HoldStructs(m_global, "items", kStructs);
    ASSERT_EQ(CountAtGeneration(0), kStructs);
    int most = 0;
    int steps = 0;
    do {
      int waiting = CountAtGeneration(0);
      GCCollectGeneration(4, 0, false);
      CheckHeap();  // the objects, the table and the ranges agree between steps too
      most = std::max(most, waiting - CountAtGeneration(0));
      ASSERT_LT(++steps, 10000);
    } while (GCCollectionUnderWay());
    EXPECT_EQ(CountAtGeneration(1), kStructs) << "every survivor moved up one";
    EXPECT_GT(steps, kStructs / kMostPerStep);
    EXPECT_LE(most, kMostPerStep);
  }

  // Runs incremental steps of p_generation until the collection is over.
  static void CollectInSteps(int32_t p_generation) {
    GCCollectGeneration(p_generation, 0, false);
    while (GCCollectionUnderWay()) GCCollectGeneration(p_generation, 0, false);
  }
};

TEST_F(CollectorTest, AYoungObjectStoredIntoAnOldOneSurvivesAYoungCollection) {
  GCSetLoadingGame(true);
  VVObjectBase* old_struct = KeptStruct("old");
  GCSetLoadingGame(false);
  ASSERT_EQ(old_struct->m_generation, 4);
  VVObjectBase* young = NewStruct(1);
  NewStruct(2);  // referred to by nothing
  Link(old_struct, "child", young);
  EXPECT_TRUE(GCIsRemembered(0, young)) << "the barrier remembers the young object";
  EXPECT_TRUE(GCIsRemembered(1, old_struct) && GCIsRemembered(3, old_struct))
      << "and the old one in the generations between";
  GCRunCollection(0);
  EXPECT_EQ(LiveIds(), (std::set<int>{1}));
}

// Each store through the barrier made off the main thread is reported, a store with nothing to
// remember included; on the main thread none is.
TEST_F(CollectorTest, TheBarrierReportsEveryStoreMadeOffTheMainThread) {
  GCSetLoadingGame(true);
  VVObjectBase* old_struct = KeptStruct("old");
  GCSetLoadingGame(false);
  VVObjectBase* young = KeptStruct("young");
  struct Case {
    const char* what;
    VVObjectBase* container;
    VVObjectBase* stored;
  };
  const Case cases[] = {
      {"no container", nullptr, young},
      {"nothing stored", old_struct, nullptr},
      {"neither", nullptr, nullptr},
      {"old into young", young, old_struct},
  };
  const std::string report = "THREAD SAFETY ERROR";
  for (const Case& c : cases) {
    for (const bool off_main : {false, true}) {
      testing::internal::CaptureStderr();
      if (off_main)
        std::thread([&c] { GCWriteBarrier(c.container, c.stored); }).join();
      else
        GCWriteBarrier(c.container, c.stored);
      const std::string errors = testing::internal::GetCapturedStderr();
      EXPECT_EQ(errors.find(report) != std::string::npos, off_main) << c.what << (off_main ? " off" : " on");
      EXPECT_EQ(errors.find("You are copying a struct/array") != std::string::npos, off_main) << c.what;
    }
  }
}

TEST_F(CollectorTest, StoringAnOldObjectIntoAYoungOneRemembersNothing) {
  GCSetLoadingGame(true);
  VVObjectBase* old_struct = KeptStruct("old");
  GCSetLoadingGame(false);
  VVObjectBase* young = KeptStruct("young");
  Link(young, "parent", old_struct);
  for (int32_t g = 0; g < kGenerationCount; ++g) EXPECT_FALSE(GCIsRemembered(g, old_struct)) << g;
}

TEST_F(CollectorTest, AGenerationZeroCollectionFreesWhatNothingReachesAndReusesTheSlots) {
  std::set<int32_t> freed_slots;
  for (int i = 0; i < 50; ++i) freed_slots.insert(NewStruct(i)->m_table_slot);
  int32_t used = GCObjectTableUsed();
  GCRunCollection(0);
  EXPECT_EQ(GCObjectTableUsed(), used - 50);
  EXPECT_TRUE(LiveIds().empty());
  VVObjectBase* next = NewStruct(99);
  EXPECT_LT(next->m_table_slot, used) << "a freed slot is reused";
}

TEST_F(CollectorTest, ContextStackNeverGoesBelowEmpty) {
  VVObjectBase* loose = NewStruct(1);
  GCContextStackPush(m_global);
  GCContextStackPush(m_global);
  GCContextStackPopN(5);
  EXPECT_EQ(GCContextStackDepth(), 0);
  EXPECT_EQ(GCContextStackTop(), nullptr);
  GCWriteBarrier(GCContextStackTop(), loose);  // an empty stack: nothing happens
  for (int32_t g = 0; g < kGenerationCount; ++g) EXPECT_FALSE(GCIsRemembered(g, loose));
}

TEST_F(CollectorTest, TheContextStackIsRestoredWhenAnExceptionUnwinds) {
  VVObjectBase* kept = KeptStruct("kept");
  int32_t depth = GCContextStackDepth();
  try {
    GcContextScope outer(kept);
    GCContextStackPush(kept);  // a push whose pop the exception skips
    throw std::runtime_error("unwinding");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(GCContextStackDepth(), depth);
}

// With no time at all, each step still marks at least a batch; scripts keep storing references
// between steps, and the barrier keeps every reachable object alive.
TEST_F(CollectorTest, ZeroBudgetMarkingKeepsWhatScriptsStoreBetweenSteps) {
  GetGCSettings().time_budget_us = 0;
  VVObjectBase* root = KeptStruct("root");
  // A chain of 300 structs from the root, all young.
  VVObjectBase* tail = root;
  std::vector<VVObjectBase*> chain;
  for (int i = 0; i < 300; ++i) {
    VVObjectBase* next = NewStruct(i);
    Link(tail, "next", next);
    chain.push_back(next);
    tail = next;
  }
  GCSetLoadingGame(true);
  VVObjectBase* old_holder = KeptStruct("old_holder");
  GCSetLoadingGame(false);

  GCCollectGeneration(4, 0, false);
  ASSERT_TRUE(GCCollectionUnderWay()) << "a zero budget cannot finish 300 objects in one step";
  int steps = 1;
  int next_id = 1000;
  std::set<int> expected;
  for (int i = 0; i < 300; ++i) expected.insert(i);
  while (GCCollectionUnderWay()) {
    // Move the far end of the chain under the root, which is already marked, then cut it off.
    if (steps == 2) {
      Link(root, "moved", chain[250]);
      Link(chain[249], "next", nullptr);
    }
    // New objects stored into marked and unmarked objects alike.
    VVObjectBase* fresh = NewStruct(next_id);
    expected.insert(next_id++);
    Link(steps % 2 ? root : old_holder, ("fresh" + std::to_string(steps)).c_str(), fresh);
    GCCollectGeneration(4, 0, false);
    ++steps;
    ASSERT_LT(steps, 1000);
  }
  EXPECT_GT(steps, 3);
  EXPECT_EQ(LiveIds(), expected);
}

// A large array is marked a chunk at a time across steps; what scripts move and add in it
// meanwhile, on either side of the chunks already queued, survives, and what they drop goes.
TEST_F(CollectorTest, ALargeArrayChangedBetweenStepsKeepsExactlyItsElements) {
  GetGCSettings().time_budget_us = 0;
  constexpr int kLength = 2000;
  HeldStructs held = HoldStructs(KeptStruct("root"), "items", kLength);
  RValue* items = held.array;
  auto set = [&](int p_index, VVObjectBase* p_object) { held.Set(p_index, p_object); };
  std::set<int> expected;
  for (int i = 0; i < kLength; ++i) expected.insert(i);
  GCCollectGeneration(4, 0, false);
  int steps = 1;
  while (GCCollectionUnderWay()) {
    CheckHeap();
    if (steps == 2) {
      // The far end moves to the front (already queued), and its old place is cleared.
      set(3, items->pArray->m_elements[kLength - 1].pObj);
      set(kLength - 1, nullptr);
      expected.erase(3);
      set(kLength / 2, NewStruct(5000));  // into the part not yet queued
      expected.erase(kLength / 2);
      expected.insert(5000);
    }
    if (steps == 3) {
      set(kLength, NewStruct(6000));  // appended past the old length
      expected.insert(6000);
    }
    GCCollectGeneration(4, 0, false);
    ASSERT_LT(++steps, 10000);
  }
  ASSERT_GT(steps, 3) << "the changes fell between steps";
  std::set<int> live = LiveIds();
  EXPECT_TRUE(std::includes(live.begin(), live.end(), expected.begin(), expected.end()));
  EXPECT_FALSE(live.count(kLength / 2)) << "dropped before its chunk was queued";
  GCRunCollection(4);  // what was dropped after being queued goes now
  EXPECT_EQ(LiveIds(), expected);
}

// Marking promotes as it goes: no step of a stepped full collection moves up more objects than
// a share of its marking, the step that ends it included (it used to promote every survivor).
TEST_F(CollectorTest, NoStepOfASteppedCollectionPromotesMoreThanItsShareOfMarking) {
  ExpectNoStepPromotesMoreThanItsShare();
}

// A dispose method anywhere in the game leaves marking's promotion on: the step that ends a
// stepped collection still writes no survivor.
TEST_F(CollectorTest, ANamedDisposeMethodLeavesPromotionToMarking) {
  KeptWithDisposeMethod("keeper");
  ExpectNoStepPromotesMoreThanItsShare();
  // The keeper is disposed of by one collection and freed by the next.
  m_global->SetMemberReal("keeper", 0);
  GCRunCollection(4);
  GCRunCollection(4);
  EXPECT_EQ(DisposeCalls(), 1);
}

// Dispose calls end a collection that promoted as it marked: nothing is freed, and every object
// of the young generations moves up one, reached or not, as the remembered sets already did. A
// new object stored into a moved-up one afterwards is remembered there (a young collection keeps
// it), and the next full collection frees the disposed object and its garbage.
TEST_F(CollectorTest, ACollectionEndedByDisposeCallsMovesUpWhatMarkingDidNotReach) {
  VVObjectBase* kept = KeptStruct("kept");
  Link(kept, "child", NewStruct(1));
  VVObjectBase* doomed = KeptWithDisposeMethod("doomed");
  VVObjectBase* garbage = NewStruct(2);
  Link(doomed, "other", garbage);
  m_global->SetMemberReal("doomed", 0);
  ASSERT_EQ(doomed->m_generation, 0);

  GCRunCollection(4);
  ASSERT_EQ(DisposeCalls(), 1);
  CheckHeap();
  for (const VVObjectBase* object : {kept, doomed, garbage})
    EXPECT_EQ(object->m_generation, 1) << "every young object of the range moved up";
  EXPECT_EQ(LiveIds(), (std::set<int>{1, 2}));

  Link(kept, "fresh", NewStruct(3));
  GCRunCollection(0);
  EXPECT_EQ(LiveIds(), (std::set<int>{1, 2, 3}));
  GCRunCollection(4);
  EXPECT_EQ(DisposeCalls(), 1);
  EXPECT_EQ(LiveIds(), (std::set<int>{1, 3}));
}

// While a stepped collection promotes as it marks, a young object stored into an older one that
// marking has not reached yet is remembered in the generations both will have: a collection of
// the young one's new generation afterwards keeps it, though only the older one refers to it.
TEST_F(CollectorTest, AStoreWhileMarkingPromotesIsRememberedInTheGenerationsTheCollectionLeaves) {
  constexpr int kStructs = 3000;
  HeldStructs held = HoldStructs(m_global, "items", kStructs);
  GCRunCollection(4);
  GCRunCollection(4);
  VVObjectBase* container = held.At(kStructs - 1);
  ASSERT_EQ(container->m_generation, 2);
  VVObjectBase* young = NewStruct(kStructs);
  held.Set(kStructs - 2, young);
  GetGCSettings().time_budget_us = 0;
  GCCollectGeneration(4, 0, false);
  ASSERT_TRUE(GCCollectionUnderWay());
  ASSERT_NE(container->m_mark_stamp, GCCollectionNumber()) << "marking reached the container in one step";
  Link(container, "young", young);
  held.Set(kStructs - 2, nullptr);
  CollectInSteps(4);
  EXPECT_EQ(container->m_generation, 3);
  EXPECT_EQ(young->m_generation, 1);
  for (int32_t generation : {2, 1, 0}) {
    GCRunCollection(generation);
    ASSERT_TRUE(LiveIds().count(kStructs)) << "freed by a collection of generation " << generation;
  }
}

// A forced full collection and a stepped one both promote while they mark, and both leave
// every survivor one generation up, side by side, and the table agreeing with the objects (the
// fixture checks the heap). 200 survivors span whole compaction blocks and the gaps between them.
TEST_F(CollectorTest, ForcedAndSteppedFullCollectionsPromoteAlike) {
  for (bool forced : {true, false}) {
    SCOPED_TRACE(forced ? "forced" : "stepped");
    VVObjectBase* holder = KeptStruct(forced ? "forced" : "stepped");
    const int32_t holder_generation = holder->m_generation;
    std::vector<VVObjectBase*> kept;
    for (int i = 0; i < 400; ++i) {
      VVObjectBase* made = NewStruct(i);
      if (i % 2 == 0) {
        Link(holder, ("k" + std::to_string(i)).c_str(), made);
        kept.push_back(made);
      }
    }
    if (forced)
      GCRunCollection(4);
    else
      CollectInSteps(4);
    CheckHeap();
    EXPECT_EQ(holder->m_generation, holder_generation + 1);
    for (const VVObjectBase* made : kept) ASSERT_EQ(made->m_generation, 1);
    GCGenerationStats young = GCGetGenerationStats(1);
    ASSERT_GE(young.highest_slot - young.lowest_slot + 1, 201);
    for (int32_t slot = young.lowest_slot; slot <= young.highest_slot; ++slot)
      ASSERT_NE(GCObjectAt(slot), nullptr) << "gap left at " << slot;
    m_global->SetMemberReal(forced ? "forced" : "stepped", 0);
    for (int i = 0; i < 3; ++i) GCRunCollection(4);
  }
}

TEST_F(CollectorTest, AForcedCollectionEndsAnIncrementalOneAndRunsAtOnce) {
  GetGCSettings().time_budget_us = 0;
  VVObjectBase* root = KeptStruct("root");
  for (int i = 0; i < 200; ++i) Link(root, ("f" + std::to_string(i)).c_str(), NewStruct(i));
  for (int i = 200; i < 300; ++i) NewStruct(i);
  GCCollectGeneration(4, 0, false);
  ASSERT_TRUE(GCCollectionUnderWay());
  GetGCSettings().collection_requested = true;
  GCRunCollection(-1);
  EXPECT_FALSE(GCCollectionUnderWay());
  EXPECT_TRUE(GCGetStats().step_finished);
  std::set<int> live = LiveIds();
  EXPECT_EQ(live.size(), 200u);
  EXPECT_EQ(*live.rbegin(), 199);
}

// A script's request (the flag, driven by the frame with -1) collects generation 3, whatever
// generation the collector would have chosen next.
TEST_F(CollectorTest, AScriptRequestCollectsGenerationThree) {
  if (GetGCSettings().stress) GTEST_SKIP() << "stress mode replaces the driver's choice of generation";
  // The holder is a remembered root once the global struct refers to it; what it holds is not.
  VVObjectBase* holder = KeptStruct("holder");
  VVObjectBase* aged = NewStruct(1);
  Link(holder, "child", aged);
  for (int i = 0; i < 3; ++i) GCRunCollection(4);  // each full collection ages it by one
  ASSERT_EQ(aged->m_generation, 3);
  holder->SetMemberReal("child", 0);  // dropped without the dirty-generation mark
  GCRunCollection(-1);                // an ordinary frame: a young collection leaves it
  ASSERT_EQ(LiveIds(), (std::set<int>{1}));
  GetGCSettings().collection_requested = true;
  GCRunCollection(-1);
  EXPECT_TRUE(LiveIds().empty());
  EXPECT_EQ(GCGetStats().last_completed_generation, 3);
}

// A young range left sparse by a collection is compacted however many old objects the table
// holds besides it.
TEST_F(CollectorTest, ASparseYoungRangeIsCompactedBesideALargeOldHeap) {
  GCSetLoadingGame(true);
  VVObjectBase* old_holder = KeptStruct("old");
  for (int i = 0; i < 1000; ++i) Link(old_holder, ("o" + std::to_string(i)).c_str(), NewStruct(-1));
  GCSetLoadingGame(false);
  VVObjectBase* young_holder = KeptStruct("young");
  for (int i = 0; i < 100; ++i) {
    VVObjectBase* young = NewStruct(i);
    if (i % 10 == 0) Link(young_holder, ("y" + std::to_string(i)).c_str(), young);
  }
  GCRunCollection(0);
  GCGenerationStats young = GCGetGenerationStats(0);
  EXPECT_EQ(young.highest_slot - young.lowest_slot + 1, 11) << "the holder and its ten structs, side by side";
}

// Compaction passes over whole blocks of one generation and closes the gaps left behind them.
TEST_F(CollectorTest, AFullCollectionClosesGapsBetweenBlocksOfOneGeneration) {
  VVObjectBase* holder = KeptStruct("holder");
  std::set<int> expected;
  for (int i = 0; i < 600; ++i) {
    Link(holder, ("k" + std::to_string(i)).c_str(), NewStruct(i));
    expected.insert(i);
  }
  for (int i = 0; i < 3; ++i) GCRunCollection(4);
  for (int i = 50; i < 600; i += 97) {
    holder->SetMemberReal(("k" + std::to_string(i)).c_str(), 0);
    expected.erase(i);
  }
  GCRunCollection(4);
  CheckHeap();
  EXPECT_EQ(LiveIds(), expected);
  GCGenerationStats aged = GCGetGenerationStats(3);
  ASSERT_GE(aged.highest_slot - aged.lowest_slot + 1, int32_t(expected.size()));
  for (int32_t slot = aged.lowest_slot; slot <= aged.highest_slot; ++slot)
    ASSERT_NE(GCObjectAt(slot), nullptr) << "gap left at " << slot;
}

// The sweep and the dispose scan pass over whole words of marked slots at once: an unreachable
// struct at either edge of a word beside a whole one, or in the last slot of the range, is still
// found (with a dispose method, called first and freed by the next collection).
TEST_F(CollectorTest, UnreachableStructsBesideRunsOfMarkedSlotsAreFound) {
  for (bool disposing : {false, true}) {
    SCOPED_TRACE(disposing ? "dropped structs with a dispose method" : "dropped plain structs");
    DisposeCalls() = 0;
    RValue* method = nullptr;
    if (disposing) {
      auto* counting = new CScriptRef();
      counting->m_native = [](RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) { ++DisposeCalls(); };
      RValue value;
      RValueInitObject(&value, counting);
      method = m_global->SetMemberRValue("method", &value);
    }
    VVObjectBase* holder = KeptStruct("holder");
    std::vector<VVObjectBase*> structs;
    for (int i = 0; i < 300; ++i) {
      structs.push_back(NewStruct(i));
      Link(holder, ("k" + std::to_string(i)).c_str(), structs.back());
    }
    int32_t last_slot = 0;
    for (VVObjectBase* object : structs) last_slot = std::max(last_slot, object->m_table_slot);
    std::set<int> expected;
    int dropped = 0;
    for (int i = 0; i < 300; ++i) {
      // Every third word stays whole; the next loses its first slot, the one after its last.
      const int32_t slot = structs[i]->m_table_slot;
      const int32_t word = slot / 32;
      const bool edge = (word % 3 == 1 && slot % 32 == 0) || (word % 3 == 2 && slot % 32 == 31);
      if (!edge && slot != last_slot) {
        expected.insert(i);
        continue;
      }
      if (method) structs[i]->SetMemberRValue("@@Dispose@@", method);
      holder->SetMemberReal(("k" + std::to_string(i)).c_str(), 0);
      ++dropped;
    }
    ASSERT_GT(dropped, 0);
    GCRunCollection(4);
    if (disposing) {
      EXPECT_EQ(DisposeCalls(), dropped);
      GCRunCollection(4);
    }
    EXPECT_EQ(LiveIds(), expected);
    m_global->SetMemberReal("holder", 0);
    m_global->SetMemberReal("method", 0);
    for (int i = 0; i < 2; ++i) GCRunCollection(4);
    EXPECT_TRUE(LiveIds().empty());
  }
}

TEST_F(CollectorTest, YoungCollectionsNeverPromote) {
  VVObjectBase* kept = KeptStruct("kept");
  for (int round = 0; round < 5; ++round) {
    GCRunCollection(round % 2);
    EXPECT_EQ(kept->m_generation, 0);
  }
  GCRunCollection(2);
  EXPECT_EQ(kept->m_generation, 1) << "a collection of generation 2 promotes generation 0";
}

// A burst of new objects raises the step's marking quota far past what a step with no budget
// marks. Each pause still marks a bounded slice (a step, or one new object paying off what the
// steps left), and marking keeps pace with allocation: it finishes within the frames a quota of
// a twentieth of the burst needs for the live heap (each live struct counts twice: as an element
// of its array and as itself), so the young heap stops growing where the quota rule stops it.
TEST_F(CollectorTest, MarkingAfterABurstIsPaidInBoundedSlicesAndKeepsPaceWithAllocation) {
  if (GetGCSettings().stress) GTEST_SKIP() << "stress mode collects everything in every step";
  struct Case {
    int live;       // structs the young collection must mark
    int burst;      // structs made and dropped before it starts
    int per_frame;  // structs made and dropped between its steps
  };
  constexpr int32_t kMostPerPause = kMarkingDebtSlice + kArrayScanChunk;
  for (const Case& c : {Case{4000, 20000, 50}, Case{3000, 40000, 40}, Case{6000, 30000, 100}}) {
    SCOPED_TRACE(testing::Message() << c.live << " live, " << c.burst << " burst, " << c.per_frame);
    CollectInSteps(4);  // the steps have a live count to measure growth from
    GetGCSettings().time_budget_us = 0;
    VVObjectBase* holder = KeptStruct("pacing");
    HoldStructs(holder, "items", c.live);
    for (int i = 0; i < c.burst; ++i) NewStruct(-1);
    GCCollectGeneration(0, 0, false);
    ASSERT_TRUE(GCIsMarking()) << "one step with no budget marked the whole young heap";
    const int32_t used_at_start = GCObjectTableUsed();
    // One frame more for the sweep, which waits for a step of its own when marking ends late.
    const int most_frames = (2 * c.live) / ((c.live + c.burst) / 20) + 3;
    int frames = 0;
    while (GCIsMarking()) {
      ASSERT_LE(++frames, most_frames) << "marking fell behind allocation";
      for (int i = 0; i < c.per_frame; ++i) NewStruct(-1);
      EXPECT_LE(GCGetStats().longest_mark_slice, kMostPerPause);
      GCCollectGeneration(0, 0, false);
    }
    EXPECT_LE(GCGetStats().longest_mark_slice, kMostPerPause);
    EXPECT_LE(GCObjectTableUsed(), used_at_start + most_frames * c.per_frame);
    CollectInSteps(0);
    GCRunCollection(0);  // the structs made while it marked
    EXPECT_EQ(LiveIds().size(), size_t(c.live));
    m_global->SetMemberReal("pacing", 0);
    GCRunCollection(4);
    GetGCSettings().time_budget_us = 100;
  }
}

// Compaction after a stepped full collection runs a bounded run of slots per step. Between its
// steps the table and the objects agree (the fixture's heap check), new objects take no slot of
// the range being compacted and survive, and at the end the survivors sit side by side.
TEST_F(CollectorTest, CompactionRunsInBoundedStepsBesideNewObjects) {
  if (GetGCSettings().stress) GTEST_SKIP() << "stress mode collects everything in every step";
  struct Case {
    int structs;
    int drop_every;  // every nth struct becomes garbage (0: none)
  };
  constexpr int32_t kMostPerStep = kCompactionClockSlots + 64;
  for (const Case& c : {Case{5000, 0}, Case{5000, 3}, Case{9000, 2}}) {
    SCOPED_TRACE(testing::Message() << c.structs << " structs, dropping every " << c.drop_every);
    VVObjectBase* holder = KeptStruct("compacted");
    HeldStructs held = HoldStructs(holder, "items", c.structs);
    std::set<int> expected;
    for (int i = 0; i < c.structs; ++i)
      if (c.drop_every && i % c.drop_every == 0)
        held.Set(i, nullptr);
      else
        expected.insert(i);
    VVObjectBase* fresh_holder = KeptStruct("fresh");
    GetGCSettings().time_budget_us = 0;
    GCCollectGeneration(4, 0, false);
    while (GCIsMarking()) GCCollectGeneration(4, 0, false);
    int compaction_steps = 0;
    while (GCCollectionUnderWay()) {
      ++compaction_steps;
      CheckHeap();
      const int id = c.structs + compaction_steps;
      VVObjectBase* fresh = NewStruct(id);
      Link(fresh_holder, ("f" + std::to_string(id)).c_str(), fresh);
      expected.insert(id);
      GCCollectGeneration(4, 0, false);
      ASSERT_LT(compaction_steps, 1000);
    }
    GetGCSettings().time_budget_us = 100;
    EXPECT_GT(compaction_steps, 1) << "compaction ran in one step";
    EXPECT_LE(GCGetStats().longest_compaction_slice, kMostPerStep);
    CheckHeap();
    EXPECT_EQ(LiveIds(), expected);
    GCGenerationStats survivors = GCGetGenerationStats(1);
    ASSERT_GE(survivors.highest_slot - survivors.lowest_slot + 1,
              int32_t(expected.size()) - compaction_steps);
    for (int32_t slot = survivors.lowest_slot; slot <= survivors.highest_slot; ++slot)
      ASSERT_NE(GCObjectAt(slot), nullptr) << "gap left at " << slot;
    m_global->SetMemberReal("compacted", 0);
    m_global->SetMemberReal("fresh", 0);
    for (int i = 0; i < 2; ++i) GCRunCollection(4);
    EXPECT_TRUE(LiveIds().empty());
  }
}

TEST_F(CollectorTest, TheCollectorThreadLeavesSharedStringsToTheMainThread) {
  GetGCSettings().multithreaded = true;
  GCThreadStart();
  RValue text;
  RValueInitStringCopy(&text, "shared");
  {
    RValue array;
    RValueInitNewArray(&array, 0);
    ArraySetElement(&array, &text, nullptr, 0);  // the only holder of the array is this local
  }
  ASSERT_EQ(text.pString->m_count.load(), 2);
  GCRunCollection(-1);  // take the multithreaded setting at the end of a first collection
  CollectInSteps(4);
  // The array went to the thread; its element's string waits for the main thread.
  GCWaitForThread();
  EXPECT_EQ(text.pString->m_count.load(), 1);
  RValueFree(&text);
  GCThreadStop();
  GetGCSettings().multithreaded = false;
}

// Objects the collector thread frees: a string in the object's own cell waits for the main thread
// as one in a pool cell does, also when the object is deleted on the thread (a kind that is not
// recycled), and both cells count as given back once the main thread has taken the batch, while
// the object's own cell stays off the main thread's free list (the next cells it hands out).
TEST_F(CollectorTest, TheCollectorThreadLeavesStringsInAnObjectsOwnCellToTheMainThread) {
  struct Case {
    const char* what;
    ObjectKind kind;
    int members;
  };
  const Case kCases[] = {
      {"a recycled struct, its own cell", ObjectKind::Struct, 1},
      {"a recycled struct, its own cell and a pool cell", ObjectKind::Struct, 2},
      {"a deleted object, its own cell", ObjectKind::SharedPrototype, 1},
      {"a deleted object, its own cell and a pool cell", ObjectKind::SharedPrototype, 2},
  };
  GetGCSettings().multithreaded = true;
  GCThreadStart();
  GCRunCollection(-1);  // take the multithreaded setting at the end of a first collection
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    RValue text;
    RValueInitStringCopy(&text, "shared");
    VVObjectBase* object = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), c.kind, false);
    for (int i = 0; i < c.members; ++i) object->SetMemberRValue(("m" + std::to_string(i)).c_str(), &text);
    ASSERT_EQ(object->VariablesInPlace(), c.members == 1);
    ASSERT_EQ(text.pString->m_count.load(), 1 + c.members);
    const uint64_t given_back = VariableCellsGivenBack();
    CollectInSteps(4);  // nothing holds the object
    GCWaitForThread();
    EXPECT_EQ(text.pString->m_count.load(), 1);
    EXPECT_EQ(VariableCellsGivenBack() - given_back, uint64_t(c.members));
    std::vector<RValue*> taken;
    for (int i = 0; i <= c.members; ++i) {
      taken.push_back(AllocVariableCell());
      EXPECT_FALSE(testing_support::InsideObject(object, taken.back())) << "cell " << i << " handed out";
    }
    for (RValue* cell : taken) FreeVariableCell(cell);
    RValueFree(&text);
  }
  GCThreadStop();
  GetGCSettings().multithreaded = false;
}

// Random graphs and random stores, collected in random incremental steps: no object that the
// program can reach is ever freed, and a final full collection leaves exactly the reachable ones.
TEST_F(CollectorTest, RandomGraphsKeepExactlyTheReachableObjects) {
  constexpr int kFields = 3;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    GetGCSettings().time_budget_us = random() % 2 ? 0 : 50;
    VVObjectBase* root = KeptStruct(("root" + std::to_string(seed)).c_str());
    // The mirror of the heap: each node's fields name node ids (-1: none). Node 0 is the root.
    std::vector<std::vector<int>> fields{std::vector<int>(kFields, -1)};
    std::vector<VVObjectBase*> objects{root};
    auto reachable = [&] {
      std::set<int> seen{0};
      std::vector<int> work{0};
      while (!work.empty()) {
        int node = work.back();
        work.pop_back();
        for (int target : fields[node])
          if (target >= 0 && seen.insert(target).second) work.push_back(target);
      }
      return seen;
    };
    auto pick_reachable = [&] {
      std::set<int> live = reachable();
      auto it = live.begin();
      std::advance(it, random() % live.size());
      return *it;
    };
    auto field_name = [](int p_field) { return "f" + std::to_string(p_field); };
    for (int step = 0; step < 400; ++step) {
      int action = random() % 10;
      if (action < 4) {
        int from = pick_reachable();
        int field = random() % kFields;
        int id = int(objects.size());
        VVObjectBase* node = NewStruct(id);
        objects.push_back(node);
        fields.emplace_back(kFields, -1);
        Link(objects[from], field_name(field).c_str(), node);
        fields[from][field] = id;
      } else if (action < 7) {
        int from = pick_reachable();
        int to = pick_reachable();
        int field = random() % kFields;
        Link(objects[from], field_name(field).c_str(), objects[to]);
        fields[from][field] = to;
      } else if (action < 8) {
        int from = pick_reachable();
        int field = random() % kFields;
        Link(objects[from], field_name(field).c_str(), nullptr);
        fields[from][field] = -1;
      } else {
        if (action == 8)
          GCRunCollection(-1);  // the frame's driver picks the generation
        else
          GCCollectGeneration(GCCollectionUnderWay() ? 0 : int32_t(random() % kGenerationCount), 0, false);
        CheckHeap();
        std::set<int> live = LiveIds();
        std::set<int> needed = reachable();
        needed.erase(0);
        for (int id : needed) ASSERT_TRUE(live.count(id)) << "reachable object " << id << " was freed";
      }
    }
    while (GCCollectionUnderWay()) GCCollectGeneration(0, 0, false);
    GCRunCollection(4);
    std::set<int> needed = reachable();
    needed.erase(0);
    std::set<int> live = LiveIds();
    EXPECT_EQ(live, needed);
    Link(m_global, ("root" + std::to_string(seed)).c_str(), nullptr);
    GCRunCollection(4);
    EXPECT_TRUE(LiveIds().empty());
  }
}

}  // namespace
}  // namespace script
