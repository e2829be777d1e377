#include "runner/script/Object_Base.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "runner/script/Object_Kinds.h"
#include "runner/script/Object_Runtime.h"
#include "runner/script/String_Record.h"
#include "runner/script/Variable_Access.h"
#include "runner/script/Variable_Map.h"
#include "runner/script/Variable_Names.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Allocation_Limit.h"
#include "tests/support/Runtime_Fixture.h"
#include "tests/support/Show_Every_Error.h"

namespace script {
namespace {

using ObjectTest = testing_support::RuntimeTest;

TEST_F(ObjectTest, AVariableOfThePrototypeIsTheSharedCell) {
  VVObjectBase* prototype = KeptStruct("prototype");
  VVObjectBase* object = KeptStruct("object");
  object->m_prototype = prototype;
  prototype->SetMemberReal("speed", 3);
  int32_t slot = VariableSlotFromName("speed");

  RValue* found = object->GetVariableRef(slot);
  EXPECT_EQ(found, prototype->FindVariable(slot)) << "the prototype's own cell, not a copy";
  RValueSetReal(found, 9);
  EXPECT_EQ(prototype->FindVariable(slot)->val, 9.0);
  EXPECT_EQ(object->FindVariable(slot), nullptr);

  // The own-map lookup does not climb: it makes the object's own variable.
  RValue* own = object->GetOwnVariableRef(slot);
  EXPECT_NE(own, prototype->FindVariable(slot));
  EXPECT_TRUE(IsUnset(*own));
  EXPECT_FALSE(object->HasVariable("speed")) << "an unset variable does not count";
}

void NoGetter(VVObjectBase*, RValue*, const char*) {}
void OtherGetter(VVObjectBase*, RValue*, const char*) {}

// Objects with the same name and hooks share one class record; changing one part of an object's
// class changes only that part, and only for that object.
TEST_F(ObjectTest, ObjectsShareTheirClassRecordAndChangeItAlone) {
  VVObjectBase* first = KeptStruct("first");
  VVObjectBase* second = KeptStruct("second");
  first->SetClass("Shared", NoGetter, nullptr, nullptr);
  second->SetClassName("Shared");
  second->SetMemberGetter(NoGetter);
  EXPECT_EQ(first->m_class, second->m_class);
  second->SetMemberGetter(OtherGetter);
  EXPECT_NE(first->m_class, second->m_class);
  EXPECT_EQ(first->MemberGetter(), &NoGetter) << "the other object keeps its hook";
  EXPECT_STREQ(second->ClassName(), "Shared") << "a hook change keeps the name";
  second->SetClassName(nullptr);
  EXPECT_EQ(second->ClassName(), nullptr);
  EXPECT_EQ(second->MemberGetter(), &OtherGetter);
  VVObjectBase* plain = KeptStruct("plain");
  VVObjectBase* other_plain = KeptStruct("other_plain");
  EXPECT_EQ(plain->m_class, other_plain->m_class) << "plain structs share the \"Object\" record";
  EXPECT_STREQ(plain->ClassName(), "Object");
}

// A class record is found by its name's text: a name given again from another buffer (as by the
// next game a process loads) finds the same record, whose name is its own copy; distinct names
// get records of their own past the records' first chunk.
TEST(ObjectClassTest, RecordsAreFoundByTheNamesText) {
  std::string first = "RecordsByText";
  const uint16_t index = InternObjectClass({first.c_str(), NoGetter, nullptr, nullptr});
  std::string first_beside = "RecordsByTextBeside";
  const uint16_t beside = InternObjectClass({first_beside.c_str(), NoGetter, nullptr, nullptr});
  ASSERT_NE(beside, index);
  for (int game = 0; game < 70000; ++game) {  // more than an index can name
    // Each asked for after the other, so neither is the record found last: both are found by
    // their text among all the records.
    const std::string again = "RecordsByText";
    const std::string beside_again = "RecordsByTextBeside";
    ASSERT_EQ(InternObjectClass({again.c_str(), NoGetter, nullptr, nullptr}), index) << game;
    ASSERT_EQ(InternObjectClass({beside_again.c_str(), NoGetter, nullptr, nullptr}), beside) << game;
  }
  first.assign("OverwrittenText");
  EXPECT_STREQ(ObjectClassAt(index).name, "RecordsByText") << "the record keeps its own name";
  EXPECT_NE(InternObjectClass({"RecordsByText", OtherGetter, nullptr, nullptr}), index)
      << "another hook is another record";
  std::vector<uint16_t> indices;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "RecordsByText" + std::to_string(i);
    indices.push_back(InternObjectClass({name.c_str(), nullptr, nullptr, nullptr}));
  }
  for (int i = 0; i < 300; ++i) {
    EXPECT_STREQ(ObjectClassAt(indices[i]).name, ("RecordsByText" + std::to_string(i)).c_str()) << i;
    const std::string name = "RecordsByText" + std::to_string(i);
    EXPECT_EQ(InternObjectClass({name.c_str(), nullptr, nullptr, nullptr}), indices[i]) << i;
  }
}

// A variable's cell keeps its address while the object's map moves out of the object and
// grows, and while other members come and go; the map is held in the object only while it has
// one member.
TEST_F(ObjectTest, AVariableKeepsItsCellWhileTheMapMovesAndGrows) {
  struct Case {
    int others;     // members added after the first
    bool in_place;  // the map still held in the object after they are removed
  };
  const Case kCases[] = {{0, true}, {1, false}, {4, false}, {20, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.others);
    VVObjectBase* object = KeptStruct("object");
    object->SetMemberReal("first", 5);
    EXPECT_TRUE(object->VariablesInPlace());
    int32_t slot = VariableSlotFromName("first");
    RValue* cell = object->FindVariable(slot);
    ASSERT_NE(cell, nullptr);
    for (int i = 0; i < c.others; ++i) object->SetMemberReal(("other" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(object->Variables()->Used(), uint32_t(c.others + 1));
    EXPECT_EQ(object->FindVariable(slot), cell) << "the same cell after the map moved";
    for (int i = 0; i < c.others; ++i)
      EXPECT_EQ(object->FindVariable(VariableSlotFromName(("other" + std::to_string(i)).c_str()))->val,
                double(i));
    for (int i = 0; i < c.others; ++i) {
      int32_t other = VariableSlotFromName(("other" + std::to_string(i)).c_str());
      ASSERT_TRUE(object->RemoveVariable(other));
    }
    EXPECT_EQ(object->FindVariable(slot), cell);
    EXPECT_EQ(cell->val, 5.0);
    EXPECT_EQ(object->VariablesInPlace(), c.in_place);
  }
}

using testing_support::InsideObject;

// The object's own cell (its first member's) is let go like a pool cell: the count of cells
// given back moves, and no free list takes it (a new variable takes it again only once the map
// is back in the object). Each case: steps ("name" sets a member, "-name" removes it, "=" copies
// the source's "a" in, "~" replaces every member by the source's), then the members whose cell
// lies inside the object.
TEST_F(ObjectTest, TheObjectsOwnCellIsGivenBackAndTakenAgain) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> in_object;  // members whose cell lies inside the object afterwards
    uint64_t given_back;                 // cells given back by the steps
  };
  const Case kCases[] = {
      {"removed and added again in place", {"a", "-a", "b"}, {"b"}, 1},
      {"removed after the map moved out", {"a", "b", "-a", "c"}, {}, 1},
      {"the second member removed, the first keeps its cell", {"a", "b", "-b"}, {"a"}, 1},
      {"both removed", {"a", "b", "-a", "-b", "c"}, {}, 2},
      {"replaced by a copy in place", {"a", "="}, {"a"}, 1},
      {"replaced by a copy after the map moved out", {"a", "b", "="}, {}, 1},
      {"the map moved out and back by a whole copy", {"a", "b", "~"}, {"a"}, 2},
  };
  VVObjectBase* source = KeptStruct("source");
  source->SetMemberReal("a", 42);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    VVObjectBase* object = KeptStruct("object");
    const uint64_t before = VariableCellsGivenBack();
    for (const std::string& step : c.steps) {
      if (step[0] == '-') {
        const int32_t slot = VariableSlotFromName(step.c_str() + 1);
        ASSERT_TRUE(object->RemoveVariable(slot));
        EXPECT_FALSE(object->RemoveVariable(slot)) << "removed once";
        EXPECT_EQ(object->FindVariable(slot), nullptr);
      } else if (step == "=" || step == "~") {
        object->CopyVariablesFrom(source, step == "=");
        EXPECT_EQ(object->FindVariable(VariableSlotFromName("a"))->val, 42.0);
      } else {
        object->SetMemberReal(step.c_str(), 1);
      }
    }
    EXPECT_EQ(VariableCellsGivenBack() - before, c.given_back);
    std::vector<std::string> inside;
    object->Variables()->ForEach([&](int32_t p_slot, RValue*& p_cell) {
      if (InsideObject(object, p_cell)) inside.emplace_back(VariableNameFromSlot(p_slot));
    });
    EXPECT_EQ(inside, c.in_object);
  }
}

TEST_F(ObjectTest, NamesNeverSeenCreateNothing) {
  VVObjectBase* object = KeptStruct("object");
  int32_t count = VariableNamesScriptCount();
  EXPECT_EQ(object->FindVariableByName("never_seen_name_x1"), nullptr);
  EXPECT_EQ(VariableSlotLookup("never_seen_name_x1"), -1);
  EXPECT_EQ(VariableNamesScriptCount(), count);
}

TEST_F(ObjectTest, SettersStoreKindsAndRespectExtensibility) {
  VVObjectBase* object = KeptStruct("object");
  EXPECT_TRUE(IsKind(*object->SetMemberInt("i", 4), ValueKind::Real));
  EXPECT_TRUE(IsKind(*object->SetMemberBool("b", true), ValueKind::Bool));
  EXPECT_TRUE(IsKind(*object->SetMemberInt64("l", 5), ValueKind::Int64));
  RValue* text = object->SetMemberString("s", "hello", kMemberHidden);
  EXPECT_STREQ(StringText(*text), "hello");
  EXPECT_EQ(text->flags, kMemberHidden);
  object->m_flags &= ~kObjectExtensible;
  EXPECT_EQ(object->SetMemberReal("r", 1), nullptr);
  EXPECT_EQ(object->FindVariableByName("r"), nullptr);
}

TEST_F(ObjectTest, CopyVariablesMergesOneVariablePerSlot) {
  VVObjectBase* source = KeptStruct("source");
  VVObjectBase* target = KeptStruct("target");
  source->SetMemberString("shared", "from source");
  source->SetMemberReal("only_source", 1);
  target->SetMemberString("shared", "from target");
  target->SetMemberReal("only_target", 2);
  target->CopyVariablesFrom(source, true);
  EXPECT_STREQ(StringText(*target->FindVariableByName("shared")), "from source");
  EXPECT_NE(target->FindVariableByName("only_target"), nullptr);
  EXPECT_NE(target->FindVariableByName("only_source"), nullptr);
  EXPECT_EQ(target->Variables()->Used(), 3u);

  VVObjectBase* empty = KeptStruct("empty");
  target->CopyVariablesFrom(empty, false);  // nothing to copy: untouched
  EXPECT_EQ(target->Variables()->Used(), 3u);
  target->CopyVariablesFrom(source, false);
  EXPECT_EQ(target->FindVariableByName("only_target"), nullptr);
}

TEST_F(ObjectTest, ARecycledStructComesBackWithAFreshSlot) {
  if (GetGCSettings().stress) GTEST_SKIP() << "stress mode deletes instead of recycling";
  VVObjectBase* first = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  first->SetMemberReal("x1", 1);
  int32_t old_slot = first->m_table_slot;
  VVObjectBase::FreeAndRecycle(first, false);
  EXPECT_EQ(MainRecycledLists().head[0], first);
  EXPECT_EQ(first->m_table_slot, -1);
  VVObjectBase* second =
      VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  EXPECT_EQ(second, first);
  EXPECT_GE(second->m_table_slot, 0);
  EXPECT_EQ(GCObjectAt(second->m_table_slot), second);
  EXPECT_EQ(second->FindVariableByName("x1"), nullptr) << "its old variables are gone";
  (void)old_slot;
  VVObjectBase::FreeAndRecycle(second, false);
}

// A recycled object starts with no class, as a new one does: the hooks of its last use (here an
// "Arguments" object's) do not answer for the next one.
TEST_F(ObjectTest, ARecycledStructComesBackWithoutItsOldClass) {
  if (GetGCSettings().stress) GTEST_SKIP() << "stress mode deletes instead of recycling";
  VVObjectBase* first = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  first->SetClass("Arguments", DefaultGetMember, DefaultDeleteMember, DefineOwnMember);
  VVObjectBase::FreeAndRecycle(first, false);
  VVObjectBase* second =
      VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  ASSERT_EQ(second, first);
  EXPECT_EQ(second->Class().name, nullptr);
  EXPECT_EQ(second->MemberGetter(), nullptr);
  EXPECT_EQ(second->MemberDeleter(), nullptr);
  EXPECT_EQ(second->MemberDefiner(), nullptr);
  VVObjectBase::FreeAndRecycle(second, false);
}

TEST_F(ObjectTest, KeepMapKeepsOnlySmallMaps) {
  if (GetGCSettings().stress) GTEST_SKIP() << "stress mode deletes instead of recycling";
  VVObjectBase* small = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  small->SetMemberReal("k1", 1);
  VVObjectBase* large = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  for (int i = 0; i < 12; ++i) large->SetMemberReal(("k" + std::to_string(i)).c_str(), i);
  ASSERT_GT(large->Variables()->Size(), 8u);
  VVObjectBase::FreeAndRecycle(small, true);
  VVObjectBase::FreeAndRecycle(large, true);
  ASSERT_NE(small->Variables(), nullptr);
  EXPECT_EQ(small->Variables()->Used(), 0u);
  EXPECT_EQ(large->Variables(), nullptr);
}

TEST_F(ObjectTest, RecycledObjectsAreDeletedWithinTheFramesBudget) {
  if (GetGCSettings().stress) GTEST_SKIP() << "stress mode deletes instead of recycling";
  DeleteRecycledObjects();
  std::vector<VVObjectBase*> objects;
  for (int i = 0; i < 20; ++i)
    objects.push_back(VVObjectBase::AllocFromPool(
        0, uint32_t(ValueKind::Unset), i % 2 ? ObjectKind::Struct : ObjectKind::NativeProperty, false));
  for (VVObjectBase* object : objects) VVObjectBase::FreeAndRecycle(object, false);
  ASSERT_EQ(RecycledObjectCount(), 20);
  EXPECT_EQ(DeleteRecycledObjects(0), 0);
  EXPECT_EQ(RecycledObjectCount(), 12) << "no time: the clock is read after 8 deletions and the rest waits";
  int64_t left = DeleteRecycledObjects(1000000);
  EXPECT_EQ(RecycledObjectCount(), 0);
  EXPECT_GT(left, 0);
  EXPECT_LE(left, 1000000);
  VVObjectBase* fresh = VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
  EXPECT_EQ(MainRecycledLists().tail[0], nullptr) << "emptied lists keep no stale tail";
  VVObjectBase::FreeAndRecycle(fresh, false);
  EXPECT_EQ(MainRecycledLists().tail[0], fresh);
}

// A weak reference to p_target, kept alive by p_target and held by p_global as "weak".
CWeakRef* KeptWeakReference(VVObjectBase* p_global, VVObjectBase* p_target) {
  auto* weak = new CWeakRef();
  weak->SetTarget(p_target);
  p_target->AddKeepAlive(weak);
  RValue weak_value;
  RValueInitObject(&weak_value, weak);
  p_global->SetMemberRValue("weak", &weak_value);
  return weak;
}

TEST_F(ObjectTest, AWeakReferenceReadsUndefinedOnceItsTargetIsGone) {
  VVObjectBase* target = KeptStruct("target");
  CWeakRef* weak = KeptWeakReference(m_global, target);

  int32_t ref_slot = VariableSlotFromName("ref");
  RValue* read = weak->GetVariableRef(ref_slot);
  ASSERT_TRUE(IsKind(*read, ValueKind::Object));
  EXPECT_EQ(read->pObj, target);

  RValue undefined;
  RValueInitUndefined(&undefined);
  m_global->SetMemberRValue("target", &undefined);  // the last strong reference goes
  GCRunCollection(4);
  EXPECT_EQ(weak->Target(), nullptr);
  EXPECT_TRUE(IsUndefined(*weak->GetVariableRef(ref_slot)));
  EXPECT_EQ(GCObjectAt(weak->m_table_slot), weak) << "the weak reference itself lives on";
}

// The "ref" member is no array: reading it whole gives the target, indexing it is an error.
TEST_F(ObjectTest, AWeakReferencesRefMemberRefusesAnIndex) {
  VVObjectBase* target = KeptStruct("target");
  CWeakRef* weak = KeptWeakReference(m_global, target);
  const int32_t ref_slot = VariableSlotFromName("ref");

  for (const int32_t index : {kArrayWholeValue, 0, 3}) {
    SCOPED_TRACE(index);
    testing_support::OwnedValue read;
    const std::string output = testing_support::CapturedOutput(
        [&] { GetObjectVariable(weak, ref_slot, index, read.Get(), false, false); });
    if (index == kArrayWholeValue) {
      EXPECT_EQ(output, "");
      ASSERT_TRUE(IsKind(*read, ValueKind::Object));
      EXPECT_EQ((*read).pObj, target);
    } else {
      EXPECT_EQ(output, testing_support::ErrorLine("trying to index a property which is not an array"));
      EXPECT_FALSE(IsKind(*read, ValueKind::Object)) << "no target through an index";
    }
  }
}

// Every weak reference to a live target lives on, however many point at it (marking copies the
// list: a short one to the stack, a long one to the heap).
TEST_F(ObjectTest, AWeakReferenceLivesAsLongAsItsTarget) {
  for (const int count : {1, 8, 9, 20}) {
    SCOPED_TRACE(count);
    VVObjectBase* target = KeptStruct(("target" + std::to_string(count)).c_str());
    std::vector<CWeakRef*> weaks;
    for (int i = 0; i < count; ++i) {
      weaks.push_back(new CWeakRef());
      weaks.back()->SetTarget(target);
      target->AddKeepAlive(weaks.back());
    }
    GCRunCollection(4);
    for (CWeakRef* weak : weaks) {
      EXPECT_EQ(GCObjectAt(weak->m_table_slot), weak);
      EXPECT_EQ(weak->Target(), target);
    }
  }
}

// An object freed outside a collection (recycled at once, or deleted as the world deletes its
// instances) lets go of its weak references, which would otherwise read freed memory.
TEST_F(ObjectTest, AWeakReferenceLetsGoOfATargetFreedOutsideACollection) {
  for (const bool recycled : {true, false}) {
    VVObjectBase* target =
        VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Struct, false);
    auto* weak = new CWeakRef();
    weak->SetTarget(target);
    target->AddKeepAlive(weak);
    if (recycled)
      VVObjectBase::FreeAndRecycle(target, false);
    else
      delete target;
    EXPECT_EQ(weak->Target(), nullptr) << (recycled ? "recycled" : "deleted");
  }
}

// With no variable cell to be had (the heap refuses the cell pool its next page and the report
// lets the request go on), a new member is refused as an allocation without memory is, with
// std::bad_alloc; the object keeps the members it had and gains none.
TEST_F(ObjectTest, ANewMemberWithoutAVariableCellIsRefusedAsOutOfMemory) {
  VVObjectBase* object = KeptStruct("crowded");
  object->SetMemberReal("first", 1);  // held in the object's own room: the next one takes a cell
  const int32_t first = VariableSlotFromName("first");
  const int32_t second = VariableSlotFromName("second");
  // Every free cell, taken before the limit bites (room for them reserved beforehand), and one
  // taken past them that the pool cannot give.
  const size_t free_cells = size_t(GetVariableCellMemoryInUse() / sizeof(RValue));
  std::vector<RValue*> taken;
  taken.reserve(free_cells + 1);
  bool refused = false;
  std::string errors;  // what the member request alone reported
  {
    const ::testing_support::ShowEveryError shown;
    const ::testing_support::AllocationLimit limit(uint64_t{64} << 10);  // below the pool's page
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    while (taken.size() <= free_cells) {
      RValue* cell = AllocVariableCell();
      if (cell == nullptr) break;
      taken.push_back(cell);
    }
    (void)testing::internal::GetCapturedStderr();  // the refusal that ended the taking
    (void)testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
      (void)object->GetOwnVariableRef(second);
    } catch (const std::bad_alloc&) {
      refused = true;
    }
    errors = testing::internal::GetCapturedStderr();
    (void)testing::internal::GetCapturedStdout();
  }
  for (RValue* cell : taken) FreeVariableCell(cell);
  ASSERT_EQ(taken.size(), free_cells) << "the cells ran out once the free ones were taken";
  EXPECT_TRUE(refused);
  EXPECT_NE(errors.find("Memory allocation failed"), std::string::npos) << errors;
  EXPECT_EQ(object->FindVariable(second), nullptr);
  ASSERT_NE(object->FindVariable(first), nullptr);
  EXPECT_EQ(object->FindVariable(first)->val, 1.0);
}

}  // namespace
}  // namespace script
