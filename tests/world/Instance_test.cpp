#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "runner/script/Script.h"
#include "runner/script/Script_Exception.h"
#include "runner/script/Script_Host.h"
#include "runner/world/Instance_Class.h"
#include "runner/world/Instance_Commands.h"
#include "runner/world/Instance_Iterator.h"
#include "runner/world/With_Iterator.h"
#include "tests/support/Allocation_Limit.h"
#include "tests/support/Show_Every_Error.h"
#include "tests/world/World_Fixture.h"

namespace world {
namespace {

class InstanceTest : public testing_support::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    wad::ObjectDesc parent = Named("o_parent");
    parent.mask = 7;
    parent.solid = true;
    parent.persistent = true;
    parent.sprite = 3;
    parent.depth = -10;
    wad::ObjectDesc child = Named("o_child", 0);
    child.visible = false;
    ASSERT_TRUE(LoadObjects({parent, child, Named("o_other")}));
  }

  // The instances a target iterates over, in order.
  std::vector<script::VVObjectBase*> Iterate(int32_t p_target, bool p_include_deactivated = false,
                                             script::VVObjectBase* p_self = nullptr) {
    std::vector<script::VVObjectBase*> seen;
    InstanceIterator iterator(p_target, p_self, nullptr, p_include_deactivated);
    for (script::VVObjectBase* current = iterator.Current(); current; current = iterator.Current()) {
      seen.push_back(current);
      iterator.Advance();
    }
    return seen;
  }

  // The selves a with block over p_target runs its body with.
  std::vector<script::VVObjectBase*> WithPasses(const script::RValue& p_target,
                                                const std::function<void(script::VVObjectBase*)>& p_body = {},
                                                WithPassOrder p_order = WithPassOrder::LastToFirst) {
    std::vector<script::VVObjectBase*> passes;
    script::VVObjectBase* self = m_global;
    script::VVObjectBase* other = nullptr;
    WithIterator iterator;
    if (WithIteratorBegin(&iterator, &self, &other, p_target, p_order) > 0) {
      do {
        passes.push_back(self);
        if (p_body) p_body(self);
      } while (WithIteratorNext(&iterator, &self));
    }
    WithIteratorEnd(&iterator, &self, &other);
    EXPECT_EQ(self, m_global) << "self is put back";
    return passes;
  }

  // The with-list in order, read through the with links of p_candidates (a listed one leads to
  // the list's head); every candidate whose link names a list must be in it.
  static std::vector<CInstance*> Listed(const std::vector<CInstance*>& p_candidates) {
    const InstanceLink* start = nullptr;
    size_t owned = 0;
    for (CInstance* candidate : p_candidates)
      if (candidate->with_link.owner) {
        ++owned;
        start = &candidate->with_link;
      }
    std::vector<CInstance*> order;
    if (!start) return order;
    const InstanceLink* head = start;
    for (size_t k = 0; head->instance && k <= p_candidates.size(); ++k) head = head->next;
    for (const InstanceLink* link = head->next; link != head && order.size() <= p_candidates.size();
         link = link->next) {
      EXPECT_EQ(link->next->previous, link) << "the list is linked both ways";
      order.push_back(link->instance);
    }
    EXPECT_EQ(order.size(), owned) << "each link that names a list is in it";
    return order;
  }

  std::vector<CInstance*> SpawnMany(int32_t p_count, int32_t p_object) {
    std::vector<CInstance*> spawned;
    for (int32_t i = 0; i < p_count; ++i) spawned.push_back(Spawn(p_object));
    return spawned;
  }
};

TEST_F(InstanceTest, ANewInstanceTakesItsObjectsDefaults) {
  CInstance* instance = Spawn(0, 12, 34);
  EXPECT_EQ(instance->gravity_direction, 270.0f);
  EXPECT_EQ(instance->image_blend, 0xFFFFFFu);
  for (int32_t alarm : instance->alarm) EXPECT_EQ(alarm, -1);
  EXPECT_EQ(instance->mask_index, 7);
  EXPECT_EQ(instance->sprite_index, 3);
  EXPECT_EQ(instance->depth, -10.0f);
  EXPECT_TRUE(instance->flags & kInstanceSolid);
  EXPECT_TRUE(instance->flags & kInstancePersistent);
  EXPECT_TRUE(instance->flags & kInstanceVisible);
  EXPECT_EQ(instance->xstart, 12.0f);
  EXPECT_EQ(instance->yprevious, 34.0f);
  EXPECT_FALSE(Spawn(1)->flags & kInstanceVisible);
  CInstance* orphan = Spawn(-1);
  EXPECT_EQ(orphan->object_index, 0);
  EXPECT_EQ(orphan->object, nullptr);
  EXPECT_EQ(FindInstanceById(instance->id), instance);
  EXPECT_EQ(FindInstanceById(-5), nullptr);
}

TEST_F(InstanceTest, ACopyHasEqualFieldsAndIndependentVariables) {
  CInstance* source = Spawn(0, 5, 6);
  source->image_angle = 45;
  source->alarm[3] = 9;
  source->SetMemberString("note", "original");
  CInstance* copy = Spawn(0);
  int32_t own_id = copy->id;
  copy->CopyFrom(*source, true);
  copy->id = own_id;
  EXPECT_EQ(copy->image_angle, 45.0f);
  EXPECT_EQ(copy->alarm[3], 9);
  EXPECT_EQ(copy->x, 5.0f);
  EXPECT_NE(copy->id, source->id);
  copy->SetMemberString("note", "changed");
  EXPECT_STREQ(script::StringText(*source->FindVariableByName("note")), "original");
}

// The walked fields (flags, object, creation stamp, position) lie in records side by side with
// other instances': instances spanning several pages keep their own, and one made where a freed one
// lay starts from its own values, none of the freed one's flags among them.
TEST_F(InstanceTest, NeighbouringInstancesKeepTheirOwnWalkedFields) {
  constexpr int kCount = 300;
  std::vector<CInstance*> made;
  for (int i = 0; i < kCount; ++i) made.push_back(Spawn(i % 3, float(i), float(-i)));
  for (int i = 0; i < kCount; i += 2) made[size_t(i)]->x += 0.5f;
  for (int i = 0; i < kCount; i += 3) DestroyWithEvents(made[size_t(i)]);
  m_room.RemoveDeletedInstances(false);
  script::GCCollectAll();
  const int64_t stamp = TakeEventPhaseStamp() + 1;
  std::vector<CInstance*> again;
  for (int i = 0; i < kCount / 3; ++i) again.push_back(Spawn(2, 1000.0f + float(i), 2000.0f));
  for (int i = 0; i < kCount; ++i) {
    if (i % 3 == 0) continue;
    const CInstance& kept = *made[size_t(i)];
    EXPECT_EQ(kept.x, float(i) + (i % 2 == 0 ? 0.5f : 0.0f)) << i;
    EXPECT_EQ(kept.y, float(-i)) << i;
    EXPECT_EQ(kept.object_index, i % 3) << i;
    EXPECT_TRUE(kept.IsLive()) << i;
  }
  for (int i = 0; i < kCount / 3; ++i) {
    const CInstance& fresh = *again[size_t(i)];
    EXPECT_EQ(fresh.x, 1000.0f + float(i)) << i;
    EXPECT_EQ(fresh.y, 2000.0f) << i;
    EXPECT_EQ(fresh.object_index, 2) << i;
    EXPECT_EQ(fresh.creation_stamp, stamp) << i;
    EXPECT_EQ(fresh.flags & (kInstanceDeleted | kInstanceDestroyed | kInstanceSolid), 0u) << i;
    EXPECT_TRUE(fresh.flags & kInstanceDrawnBySequence) << i;  // the one flag set before any object's
  }
}

// A walked field computes as a plain field of its type would: a compound assignment in the right
// side's type (a double sum rounded once), and a const instance's field is read-only.
TEST_F(InstanceTest, AWalkedFieldComputesAsAPlainFieldWould) {
  CInstance* instance = Spawn(0);
  const double nudge = 0x1.0000004p-24;  // added in double it rounds 1 up; rounded to float first, not
  float plain = 1.0f;
  plain += nudge;
  instance->x = 1.0f;
  instance->x += nudge;
  EXPECT_EQ(instance->x, plain);
  EXPECT_NE(plain, 1.0f);
  const CInstance& view = *instance;
  static_assert(std::is_same_v<decltype(view.x.Slot()), const float*>);
  static_assert(std::is_same_v<decltype(instance->x.Slot()), float*>);
}

TEST_F(InstanceTest, ActivationChangesAreQueuedOnce) {
  CInstance* instance = Spawn(0);
  instance->Deactivate();
  instance->Deactivate();
  EXPECT_EQ(ActivationChanges().count, 1);
  ActivationChanges().count = 0;
  CInstance* awake = Spawn(0);
  awake->Activate();  // not held in the deactivated list: nothing to move
  EXPECT_EQ(ActivationChanges().count, 0);
}

TEST_F(InstanceTest, AnObjectTargetYieldsItsInstancesAndItsDescendants) {
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(1);
  CInstance* c = Spawn(2);
  EXPECT_EQ(Iterate(0), (std::vector<script::VVObjectBase*>{a, b}));
  EXPECT_EQ(Iterate(1), (std::vector<script::VVObjectBase*>{b}));
  EXPECT_EQ(Iterate(-3), (std::vector<script::VVObjectBase*>{a, b, c}));
  EXPECT_EQ(Iterate(c->id), (std::vector<script::VVObjectBase*>{c}));
  EXPECT_EQ(Iterate(-1, false, m_global), (std::vector<script::VVObjectBase*>{m_global}));
  EXPECT_TRUE(Iterate(-4).empty());
  EXPECT_TRUE(Iterate(999).empty());
  EXPECT_TRUE(Iterate(100999).empty());
}

TEST_F(InstanceTest, AnInstanceChangedToAChildIsYieldedTwiceForItsOldObject) {
  CInstance* moving = Spawn(0);
  moving->ChangeObjectDeferred(1);
  EXPECT_EQ(Iterate(0), (std::vector<script::VVObjectBase*>{moving, moving}));
  // A with block over the same object visits it once.
  script::RValue target;
  script::RValueInitReal(&target, 0);
  EXPECT_EQ(WithPasses(target), (std::vector<script::VVObjectBase*>{moving}));
}

TEST_F(InstanceTest, WithVisitsTheMembersFromTheLastToTheFirst) {
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(2);
  CInstance* c = Spawn(1);
  script::RValue all;
  script::RValueInitReal(&all, -3);
  EXPECT_EQ(WithPasses(all), (std::vector<script::VVObjectBase*>{c, b, a}));
  script::RValue object;
  script::RValueInitReal(&object, 0);
  EXPECT_EQ(WithPasses(object), (std::vector<script::VVObjectBase*>{c, a}));
  script::RValue structure;
  script::RValueInitObject(&structure, m_global);
  EXPECT_EQ(WithPasses(structure), (std::vector<script::VVObjectBase*>{m_global}));
}

// An instance deactivated and activated again in this step is in its object's list and in the
// activation-change list: gathered twice, it runs once, from where it was gathered last; the
// interpreter's one or two members run where they were gathered first.
TEST_F(InstanceTest, WithGathersAnInstanceSeenTwiceOnce) {
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(1);
  CInstance* c = Spawn(0);
  a->Deactivate();
  a->Activate();
  struct Case {
    const char* name;
    int32_t target;
    WithPassOrder order;
    std::vector<script::VVObjectBase*> passes;
  };
  const Case cases[] = {
      {"three, compiled", 0, WithPassOrder::LastToFirst, {a, c, b}},
      {"three, interpreted", 0, WithPassOrder::FirstTwoAsGathered, {a, c, b}},
      {"the children only", 1, WithPassOrder::FirstTwoAsGathered, {b}},
  };
  script::RValue target;
  for (const Case& test : cases) {
    script::RValueInitReal(&target, test.target);
    EXPECT_EQ(WithPasses(target, {}, test.order), test.passes) << test.name;
  }
  c->flags |= kInstanceDeleted;
  script::RValueInitReal(&target, 0);
  EXPECT_EQ(WithPasses(target), (std::vector<script::VVObjectBase*>{a, b})) << "two, compiled";
  EXPECT_EQ(WithPasses(target, {}, WithPassOrder::FirstTwoAsGathered),
            (std::vector<script::VVObjectBase*>{a, b}))
      << "two, interpreted: a was gathered first";
  b->Deactivate();
  b->Activate();
  EXPECT_EQ(WithPasses(target), (std::vector<script::VVObjectBase*>{b, a})) << "two, compiled";
  EXPECT_EQ(WithPasses(target, {}, WithPassOrder::FirstTwoAsGathered),
            (std::vector<script::VVObjectBase*>{a, b}))
      << "two, interpreted: a was gathered first";
}

TEST_F(InstanceTest, WithSkipsDeactivatedInstancesButVisitsOnesDestroyedByTheBody) {
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(0);
  CInstance* asleep = Spawn(0);
  asleep->flags |= kInstanceDeactivated;
  script::RValue target;
  script::RValueInitReal(&target, 0);
  // The first pass (b) destroys a; a was gathered before and is still visited.
  std::vector<script::VVObjectBase*> passes = WithPasses(target, [&](script::VVObjectBase* p_self) {
    if (p_self == b) a->flags |= kInstanceDeleted;
  });
  EXPECT_EQ(passes, (std::vector<script::VVObjectBase*>{b, a}));
  a->flags &= ~kInstanceDeleted;
  b->flags |= kInstanceDeactivated;
  a->flags |= kInstanceDeactivated;
  EXPECT_TRUE(WithPasses(target).empty()) << "all deactivated: no pass";
}

// A with whose list block the memory manager refuses runs no pass, the refusal of that block (a
// slot for each member) is the error reported, and the with-list is empty afterwards; over an
// object and over every instance in the room, in either order.
TEST_F(InstanceTest, AWithWhoseListBlockIsRefusedRunsNoPass) {
  const std::vector<CInstance*> crowd = SpawnMany(3003, 0);
  const std::string refused = "Attempting to allocate " + std::to_string(3003 * 8) + " bytes";
  script::RValue target;
  for (int32_t number : {0, -3}) {
    script::RValueInitReal(&target, number);
    for (WithPassOrder order : {WithPassOrder::LastToFirst, WithPassOrder::FirstTwoAsGathered}) {
      const ::testing_support::ShowEveryError shown;
      script::SetLastErrorText("");
      std::vector<script::VVObjectBase*> passes;
      {
        const ::testing_support::AllocationLimit limit(4096);
        EXPECT_NO_THROW(passes = WithPasses(target, {}, order)) << number << ", order " << int(order);
      }
      EXPECT_TRUE(passes.empty()) << number << ", order " << int(order);
      EXPECT_NE(std::string(script::LastErrorText()).find(refused), std::string::npos)
          << number << ", order " << int(order) << ": " << script::LastErrorText();
      EXPECT_TRUE(Listed(crowd).empty()) << number << ", order " << int(order);
    }
  }
}

// The small list blocks: a with of one or two passes (one or two members, a struct, an instance,
// self or other) whose block of one or two slots is refused runs no pass, leaves self as it was
// (where a pass would have changed it) and, over an object's members, leaves the with-list
// empty. The block comes from a pool, so the pool's free blocks of that size are held meanwhile
// and its next page is refused.
TEST_F(InstanceTest, AWithWhoseSmallListBlockIsRefusedRunsNoPass) {
  CInstance* parent = Spawn(0);
  CInstance* child = Spawn(1);
  const std::vector<CInstance*> crowd = {parent, child};
  struct Case {
    const char* name;
    script::RValue target;
    WithPassOrder order;
    uint64_t block;   // the list block's size: a slot for each pass
    bool members;     // an object's members, gathered in the with-list
    bool moves_self;  // a pass would run with another self
  };
  const auto real = [](double p_value) {
    script::RValue value;
    script::RValueInitReal(&value, p_value);
    return value;
  };
  script::RValue structure;
  script::RValueInitObject(&structure, KeptStruct("target"));
  const Case cases[] = {
      {"one member, interpreted", real(1), WithPassOrder::FirstTwoAsGathered, 8, true, true},
      {"two members, interpreted", real(0), WithPassOrder::FirstTwoAsGathered, 16, true, true},
      {"two members, compiled", real(0), WithPassOrder::LastToFirst, 16, true, true},
      {"a struct", structure, WithPassOrder::LastToFirst, 8, false, true},
      {"self", real(-1), WithPassOrder::FirstTwoAsGathered, 8, false, false},
      {"other", real(-2), WithPassOrder::LastToFirst, 8, false, true},
      {"an instance", real(child->id), WithPassOrder::LastToFirst, 8, false, true},
  };
  // Frees as an earlier test's may leave: more free blocks of each size than a few pages hold.
  for (const uint64_t block : {uint64_t{8}, uint64_t{16}}) {
    std::vector<void*> made(size_t{1} << 17);
    for (void*& r_made : made) r_made = script::MemAlloc(block, false);
    for (void* freed : made) script::MemFree(freed);
  }
  for (const Case& test : cases) {
    // Room for every free block the pools hold, whatever earlier frees left there.
    std::vector<void*> held;
    held.reserve(size_t(script::GetPoolMemoryInUse() / test.block) + 1024);
    int32_t passes = -1;
    script::VVObjectBase* self = m_global;
    script::VVObjectBase* other = parent;
    script::VVObjectBase* first_self = nullptr;
    {
      const ::testing_support::AllocationLimit limit(test.block - 1);
      for (void* block; held.size() < held.capacity() && (block = script::MemAlloc(test.block, false));)
        held.push_back(block);
      WithIterator iterator;
      passes = WithIteratorBegin(&iterator, &self, &other, test.target, test.order);
      first_self = self;
      WithIteratorEnd(&iterator, &self, &other);
    }
    const bool pool_ran_dry = held.size() < held.capacity();
    for (void* block : held) script::MemFree(block);
    ASSERT_TRUE(pool_ran_dry) << test.name;
    EXPECT_EQ(passes, 0) << test.name;
    if (test.moves_self) {
      EXPECT_EQ(first_self, m_global) << test.name << ": self is left as it was";
    }
    if (test.members) {
      EXPECT_TRUE(Listed(crowd).empty()) << test.name;
    }
  }
}

// While errors are thrown, a refused list block throws out of the gathering: the with-list is
// emptied all the same.
TEST_F(InstanceTest, AWithWhoseListBlockThrowsLeavesTheWithListEmpty) {
  const std::vector<CInstance*> crowd = SpawnMany(3003, 0);
  script::GetErrorState().game_code_loaded = true;  // errors are thrown
  script::RValue target;
  script::RValueInitReal(&target, 0);
  script::VVObjectBase* self = m_global;
  script::VVObjectBase* other = nullptr;
  WithIterator iterator;
  // One report made and collected first leaves the pools room for the next one's exception, so
  // that only the list block is refused.
  EXPECT_THROW(
      script::ReportRuntimeError("Memory allocation failed: Attempting to allocate %d bytes\n", 24024),
      script::VVTSLException);
  script::GCCollectAll();
  {
    const ::testing_support::AllocationLimit limit(4096);
    EXPECT_THROW(WithIteratorBegin(&iterator, &self, &other, target), script::VVTSLException);
  }
  EXPECT_TRUE(Listed(crowd).empty());
}

// An instance freed while it is in the with-list leaves it: the list never reaches a freed one.
TEST_F(InstanceTest, AnInstanceFreedWhileInTheWithListLeavesIt) {
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(0);
  CInstance* c = Spawn(0);
  CInstance* d = Spawn(0);
  for (CInstance* instance : {a, b, c, d}) WithListAppend(instance);
  struct Step {
    const char* name;
    CInstance* freed;
    std::vector<CInstance*> left;
  };
  const Step steps[] = {
      {"the middle", b, {a, c, d}},
      {"the tail", d, {a, c}},
      {"the head", a, {c}},
  };
  for (const Step& step : steps) {
    DestroyAndFree(step.freed);
    EXPECT_EQ(Listed(step.left), step.left) << step.name;
  }
  script::RValue target;
  script::RValueInitReal(&target, 0);
  EXPECT_EQ(WithPasses(target), (std::vector<script::VVObjectBase*>{c}));
  EXPECT_TRUE(Listed({c}).empty());
}

// Appending puts an instance at the end; one already listed moves there (the tail stays), and the
// check tells whether it was listed.
TEST_F(InstanceTest, WithListAppendMovesAListedInstanceToTheEnd) {
  CInstance* a = Spawn(0);
  CInstance* b = Spawn(0);
  CInstance* c = Spawn(0);
  struct Step {
    const char* name;
    CInstance* appended;
    bool checked;  // WithListAppendCheck, else WithListAppend
    bool was_listed;
    std::vector<CInstance*> listed;
  };
  const Step steps[] = {
      {"a new one", a, true, false, {a}},
      {"a second", b, true, false, {a, b}},
      {"a third, unchecked", c, false, false, {a, b, c}},
      {"the middle", b, true, true, {a, c, b}},
      {"the tail", b, true, true, {a, c, b}},
      {"the head", a, true, true, {c, b, a}},
      {"the head, unchecked", c, false, true, {b, a, c}},
  };
  for (const Step& step : steps) {
    if (step.checked)
      EXPECT_EQ(WithListAppendCheck(step.appended), step.was_listed) << step.name;
    else
      WithListAppend(step.appended);
    EXPECT_EQ(Listed({a, b, c}), step.listed) << step.name;
  }
  // A gathering empties the list by its count first: a count off by one leaves a member listed or
  // takes the head.
  script::RValue target;
  script::RValueInitReal(&target, 2);
  EXPECT_TRUE(WithPasses(target).empty());
  EXPECT_TRUE(Listed({a, b, c}).empty());
}

TEST_F(InstanceTest, VariablesOfInstancesByTargetNumber) {
  CInstance* instance = Spawn(1);
  int32_t slot = script::VariableSlotFromName("hp");
  script::RValue value, out;
  script::RValueInitReal(&value, 42);
  script::RValueInitUndefined(&out);
  EXPECT_TRUE(script::SetInstanceVariableById(0, slot, script::kNoElementIndex, &value));
  EXPECT_EQ(instance->FindVariable(slot)->val, 42.0);
  script::RValue target;
  script::RValueInitReal(&target, double(instance->id));
  EXPECT_TRUE(script::GetTargetVariable(target, slot, script::kNoElementIndex, &out, false, false));
  EXPECT_EQ(out.val, 42.0);
  EXPECT_EQ(script::FindInstanceForTarget(1), instance);
}

}  // namespace
}  // namespace world
