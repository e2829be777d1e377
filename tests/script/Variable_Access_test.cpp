#include "runner/script/Variable_Access.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "runner/script/Array_Record.h"
#include "runner/script/Buffer_Grow.h"
#include "runner/script/Instance_Directory.h"
#include "runner/script/Script.h"
#include "runner/script/String_Record.h"
#include "runner/script/Variable_Global.h"
#include "runner/script/Variable_Names.h"
#include "tests/script/Value_Test_Support.h"
#include "tests/support/Runtime_Fixture.h"

namespace script {
namespace {

// Instances and objects as the world would present them: each stand-in instance is a collected
// object of the instance kind, kept alive by the test.
class StandInWorld final : public NoInstanceDirectory {
 public:
  // What the directory answers about one instance. The two flags are separate from membership, so
  // an instance can be neither live nor present and still be on record.
  struct Record {
    int32_t id;
    int32_t object;
    bool live = true;
    bool present = true;
  };
  // Ordered by pointer, which says nothing about age, so walks over instances use room instead.
  std::map<VVObjectBase*, Record> records;
  std::vector<VVObjectBase*> room;  // every instance, in creation order
  std::map<int32_t, const char*> object_names;
  // Maps an object to its parent. An object without an entry ends the chain, and the links must
  // not form a loop.
  std::map<int32_t, int32_t> parents;
  bool has_room = true;

  // The instance is made a root because records and room hold plain pointers, which do not keep a
  // collected object alive.
  VVObjectBase* Add(int32_t p_id, int32_t p_object) {
    VVObjectBase* instance =
        VVObjectBase::AllocFromPool(0, uint32_t(ValueKind::Unset), ObjectKind::Instance, false);
    AddGCRoot(instance->m_generation, instance);
    records[instance] = Record{p_id, p_object};
    room.push_back(instance);
    return instance;
  }

  bool HasCurrentRoom() override { return has_room; }
  VVObjectBase* First(InstanceList p_list, int32_t p_object) override { return Scan(p_list, p_object, 0); }
  // Finds the given instance in creation order and resumes one past it, so a walk neither repeats
  // nor skips. An instance that is not in the room ends the walk.
  VVObjectBase* Next(InstanceList p_list, int32_t p_object, VVObjectBase* p_instance) override {
    for (size_t i = 0; i < room.size(); ++i)
      if (room[i] == p_instance) return Scan(p_list, p_object, i + 1);
    return nullptr;
  }
  // Ignores the live and present flags, so a destroyed instance is still found as long as its
  // record remains.
  VVObjectBase* FindInstanceById(int32_t p_id) override {
    for (auto& [instance, record] : records)
      if (record.id == p_id) return instance;
    return nullptr;
  }
  bool IsLive(VVObjectBase* p_instance) override { return records[p_instance].live; }
  bool IsPresent(VVObjectBase* p_instance) override { return records[p_instance].present; }
  // Climbs from the instance's own object towards its ancestors until it matches or reaches -1. An
  // instance of object 1 tries 1, then its parent 0, so it belongs to both; one of object 0 does
  // not belong to 1.
  bool BelongsTo(VVObjectBase* p_instance, int32_t p_object) override {
    for (int32_t object = records[p_instance].object; object >= 0;
         object = parents.count(object) ? parents[object] : -1)
      if (object == p_object) return true;
    return false;
  }
  int32_t InstanceId(VVObjectBase* p_instance) override { return records[p_instance].id; }
  int32_t InstanceObjectIndex(VVObjectBase* p_instance) override { return records[p_instance].object; }
  bool ObjectExists(int32_t p_object) override { return object_names.count(p_object) != 0; }
  // Gives null for an unknown object, which is how the message for object 77 below comes to print
  // "(null)".
  const char* ObjectName(int32_t p_object) override {
    return object_names.count(p_object) ? object_names[p_object] : nullptr;
  }
  bool IsManaged(VVObjectBase*) override { return false; }

 private:
  // Looks forward from p_from for the next match. The two change lists are always empty here, the
  // room list accepts any instance, and every other list filters by object, descendants included.
  VVObjectBase* Scan(InstanceList p_list, int32_t p_object, size_t p_from) {
    if (p_list == InstanceList::PendingObjectChange || p_list == InstanceList::ActivationChange)
      return nullptr;
    for (size_t i = p_from; i < room.size(); ++i)
      if (p_list == InstanceList::Room || BelongsTo(room[i], p_object)) return room[i];
    return nullptr;
  }
};

// Backs the built-in variable x. It sits at namespace scope so that the accessor lambdas, which
// capture nothing, can reach it.
double g_x = 0;

class VariableAccessTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    VariableNamesResize(0, 8);  // before the fixture names its own variables
    RuntimeTest::SetUp();
    // Slots follow the order of registration from an empty table: x is 0 and object_index is 1,
    // and the tests use those numbers directly.
    ResetBuiltinVariableTable();
    RegisterBuiltinVariable(
        "x",
        [](VVObjectBase*, int32_t, RValue* r_out) {
          RValueInitReal(r_out, g_x);
          return true;
        },
        [](VVObjectBase*, int32_t, const RValue* p_value) {
          g_x = p_value->val;
          return true;
        });
    // Without a setter the variable is read-only, and a store to it returns false with a message.
    RegisterBuiltinVariable(
        "object_index",
        [](VVObjectBase*, int32_t, RValue* r_out) {
          RValueInitReal(r_out, 0);
          return true;
        },
        nullptr);
    MarkBuiltinInstanceVariablesEnd();
    m_world.object_names = {{0, "o_parent"}, {1, "o_child"}, {2, "o_lonely"}};
    m_world.parents = {{1, 0}};
    InstanceDirectoryService().Install(m_world);
    m_slot = VariableSlotFromName("hp");
  }
  void TearDown() override {
    // The instances are handled while m_world still lists them and before the base fixture takes
    // the runtime down. The directory is removed here too, because Install was given m_world
    // itself, which dies with the fixture.
    for (auto& [instance, record] : m_world.records) GCRemoveFromRememberedSets(instance);
    InstanceDirectoryService().Remove();
    ResetBuiltinVariableTable();
    RuntimeTest::TearDown();
  }
  std::string Capture(const std::function<void()>& p_action) {
    return testing_support::CapturedOutput(p_action);
  }

  StandInWorld m_world;
  // Slot of the ordinary variable "hp", looked up again in each SetUp because the name table is
  // resized there.
  int32_t m_slot = 0;
};

TEST_F(VariableAccessTest, BuiltInSlotsAreBuiltInOnInstancesOnly) {
  VVObjectBase* instance = m_world.Add(100001, 0);
  VVObjectBase* object = KeptStruct("s");
  object->SetSlotReal(0, 5);  // a struct may hold an ordinary variable under slot 0
  g_x = 7;
  RValue out;
  RValueInitUndefined(&out);
  // The same slot number gives two answers: 5 from the struct's own variable, then 7 from g_x
  // through the getter on the instance.
  ASSERT_TRUE(GetObjectVariable(object, 0, kNoElementIndex, &out, false, false));
  EXPECT_EQ(out.val, 5.0);
  ASSERT_TRUE(GetObjectVariable(instance, 0, kNoElementIndex, &out, false, false));
  EXPECT_EQ(out.val, 7.0);
  RValue value;
  RValueInitReal(&value, 3);
  EXPECT_TRUE(SetObjectVariable(instance, 0, kNoElementIndex, &value));
  EXPECT_EQ(g_x, 3.0);
  std::string output =
      Capture([&] { EXPECT_FALSE(SetObjectVariable(instance, 1, kNoElementIndex, &value)); });
  EXPECT_NE(output.find("unable to set built in variable object_index"), std::string::npos);
}

TEST_F(VariableAccessTest, MissingVariablesAndPrototypes) {
  VVObjectBase* grand = KeptStruct("grand");
  VVObjectBase* parent = KeptStruct("parent");
  VVObjectBase* child = KeptStruct("child");
  // The chain is child, parent, grand, and just the last one holds the variable, so the read has
  // to climb two links to find 11.
  child->m_prototype = parent;
  parent->m_prototype = grand;
  grand->SetSlotReal(m_slot, 11);
  RValue out;
  RValueInitUndefined(&out);
  EXPECT_TRUE(GetObjectVariable(child, m_slot, kNoElementIndex, &out, false, false));
  EXPECT_EQ(out.val, 11.0);
  int32_t missing = VariableSlotFromName("missing");
  // A failed read also resets the output: it still held 11 from the read above and comes back
  // unset.
  EXPECT_FALSE(GetObjectVariable(child, missing, kNoElementIndex, &out, false, false));
  EXPECT_TRUE(IsUnset(out));
  // With both flags true and an element index given, the slot that was missing a moment ago now
  // succeeds, because the variable is created.
  EXPECT_TRUE(GetObjectVariable(child, missing, 0, &out, true, true));
  EXPECT_TRUE(IsKind(*child->FindVariable(missing), ValueKind::Array)) << "made on the holder as an array";
  RValue value;
  RValueInitReal(&value, 2);
  // Reads climb the prototype chain but stores do not, so child gets its own 2 while grand keeps
  // 11.
  SetObjectVariable(child, m_slot, kNoElementIndex, &value);
  EXPECT_EQ(child->FindVariable(m_slot)->val, 2.0) << "a store makes the variable on the struct itself";
  EXPECT_EQ(grand->FindVariable(m_slot)->val, 11.0);
}

TEST_F(VariableAccessTest, ReadsByTargetNumber) {
  VVObjectBase* child = m_world.Add(100002, 1);
  RValue value;
  RValueInitReal(&value, 9);
  SetObjectVariable(child, m_slot, kNoElementIndex, &value);
  RValue target, out;
  RValueInitUndefined(&out);
  RValueInitReal(&target, 0);  // the parent object: its child's instance belongs to it
  EXPECT_TRUE(GetTargetVariable(target, m_slot, kNoElementIndex, &out, false, false));
  EXPECT_EQ(out.val, 9.0);
  // Reading from no target counts as success and yields undefined, replacing the 9 left by the
  // previous read.
  RValueInitReal(&target, kTargetNone);
  EXPECT_TRUE(GetTargetVariable(target, m_slot, kNoElementIndex, &out, false, false));
  EXPECT_TRUE(IsUndefined(out));
  // A marker value, so that an untouched output can be told from one set to undefined or to an
  // earlier result.
  RValueInitReal(&out, 1234);
  RValueInitReal(&target, 100999);  // no such instance: true, and out untouched
  EXPECT_TRUE(GetTargetVariable(target, m_slot, kNoElementIndex, &out, false, false));
  EXPECT_EQ(out.val, 1234.0);
  // Once its sole instance is no longer live, the "all" target has nothing to read. Unlike the
  // unknown id above this fails, and the message gives the target, slot and element index.
  m_world.records[child].live = false;
  RValueInitReal(&target, kTargetAll);
  std::string output =
      Capture([&] { EXPECT_FALSE(GetTargetVariable(target, m_slot, 3, &out, false, false)); });
  EXPECT_NE(output.find("Variable Get -3 (" + std::to_string(m_slot) + ", 3)"), std::string::npos) << output;
}

TEST_F(VariableAccessTest, IndexErrorsComeFirst) {
  VVObjectBase* instance = m_world.Add(100003, 2);
  RValue array;
  RValueInitNewArray(&array, 3);
  SetObjectVariable(instance, m_slot, kNoElementIndex, &array);
  RValue target, out;
  RValueInitUndefined(&out);
  RValueInitReal(&target, 100003);
  // Three elements allow indices 0 to 2. The message carries the index asked for, the array
  // length, then the target and slot joined by a dot.
  std::string output = Capture([&] { GetTargetVariable(target, m_slot, 5, &out, false, false); });
  EXPECT_NE(output.find("Variable Index [5] out of range [3] - 100003." + std::to_string(m_slot)),
            std::string::npos)
      << output;
}

TEST_F(VariableAccessTest, WritesByTargetNumberReportTargetsWithoutInstances) {
  VVObjectBase* a = m_world.Add(100004, 1);
  VVObjectBase* b = m_world.Add(100005, 1);
  RValue value;
  RValueInitReal(&value, 4);
  // The number names an object, not an instance, so a single call has to write to both of its
  // instances.
  EXPECT_TRUE(SetInstanceVariableById(1, m_slot, kNoElementIndex, &value));
  EXPECT_EQ(a->FindVariable(m_slot)->val, 4.0);
  EXPECT_EQ(b->FindVariable(m_slot)->val, 4.0);
  // Object 2 exists but has no instance, so the message can give its name; 77 is not an object at
  // all, so there is no name to give.
  std::string output =
      Capture([&] { EXPECT_FALSE(SetInstanceVariableById(2, m_slot, kNoElementIndex, &value)); });
  EXPECT_NE(output.find("Unable to find any instance for object index '2' name 'o_lonely'"),
            std::string::npos);
  output = Capture([&] { SetInstanceVariableById(77, m_slot, kNoElementIndex, &value); });
  EXPECT_NE(output.find("name '(null)'"), std::string::npos);
}

TEST_F(VariableAccessTest, ADestroyedInstanceIsFoundWhileItsIdIsKnown) {
  VVObjectBase* instance = m_world.Add(100006, 2);
  m_world.records[instance].live = m_world.records[instance].present = false;
  EXPECT_EQ(FindInstanceForTarget(100006), instance);
  // A number that matches neither an instance nor an object returns null and is reported, not
  // passed over silently.
  std::string output = Capture([&] { EXPECT_EQ(FindInstanceForTarget(-7), nullptr); });
  EXPECT_NE(output.find("Unable to find any instance for object index '-7'"), std::string::npos);
}

// Starts each test with globals 0 and 1 declared and kept in tables; names looked up later give
// the tests further slots.
class GlobalsTest : public testing_support::RuntimeTest {
 protected:
  void SetUp() override {
    VariableNamesResize(2, 8);  // before the fixture names its own variables
    RuntimeTest::SetUp();
    ResetBuiltinVariableTable();
    // Has to follow the base SetUp, which provides m_global. Without this flag the table routines
    // leave the globals alone, as the last test shows.
    m_global->m_flags |= kObjectGlobalTables;
    SetGlobalVariableCount(2);
    ResetGlobalSlotFlags();
  }
  void TearDown() override {
    // Registered functions and the global count are shared state that outlives the fixture, so
    // both are cleared for the next test.
    ClearBuiltinFunctions();
    SetGlobalVariableCount(0);
    RuntimeTest::TearDown();
  }
};

TEST_F(GlobalsTest, NoSlotIsGlobalAfterAReset) {
  // Takes slots at, just below and between 100000 and 110000 as well as far outside, so an edge
  // slot wrongly counted as global would show.
  for (int32_t slot : {0, 99999, 100000, 105000, 109999, 110000, 200000})
    EXPECT_FALSE(IsGlobalVariableSlot(slot)) << slot;
}

TEST_F(GlobalsTest, NewGlobalsTakeFlags7AndOldOnesKeepTheirs) {
  int32_t slot = VariableSlotFromName("g_new");
  RValue value;
  RValueInitReal(&value, 1);
  SetGlobalVariable(slot, kNoElementIndex, &value);
  // The first store creates the variable with flags 7. The word is then changed to 2 by hand, and
  // the second store must leave it so: neither resetting it to 7 nor copying the 0 that
  // RValueInitReal put in the source value.
  EXPECT_EQ(m_global->FindVariable(slot)->flags, 7u);
  m_global->FindVariable(slot)->flags = 2;
  SetGlobalVariable(slot, kNoElementIndex, &value);
  EXPECT_EQ(m_global->FindVariable(slot)->flags, 2u);
}

TEST_F(GlobalsTest, AnUnsetGlobalNamedLikeABuiltinIsItsMethod) {
  // The body is empty because the function is never called; the read below needs just its name to
  // be registered.
  RegisterBuiltinFunction(
      "show_debug_message", [](RValue&, VVObjectBase*, VVObjectBase*, int, RValue*) {}, -1);
  int32_t slot = VariableSlotFromName("show_debug_message");
  RValue out;
  RValueInitUndefined(&out);
  // Nothing was stored in this slot, so the read falls back to the function of the same name and
  // returns an object that refers to it.
  EXPECT_TRUE(GetGlobalVariable(slot, kNoElementIndex, &out, false, false));
  ASSERT_TRUE(IsKind(out, ValueKind::Object));
  EXPECT_EQ(out.pObj->m_kind, ObjectKind::ScriptRef);
}

TEST_F(GlobalsTest, TheSavedFormRoundTripsAndRefusesAnotherGlobalCount) {
  RValue text, array, element;
  RValueInitStringCopy(&text, "saved");
  SetGlobalVariable(0, kNoElementIndex, &text);
  RValueInitNewArray(&array, 0);
  RValueInitReal(&element, 6);
  // Writing index 2 of an empty array grows it to three elements, which is the length expected
  // after loading.
  ArraySetElement(&array, &element, nullptr, 2);
  SetGlobalVariable(1, kNoElementIndex, &array);
  // A third global beyond the two declared ones, so the save has to carry variables made at run
  // time as well.
  int32_t extra = VariableSlotFromName("g_extra");
  SetGlobalVariable(extra, kNoElementIndex, &element);

  GrowBuffer saved;
  WriteGlobalsToBuffer(&saved);
  EXPECT_STREQ(StringText(*m_global->FindVariable(0)), "saved") << "saving changes nothing";

  // Two of the saved globals are overwritten with -1, so a load that reported success but restored
  // nothing would be caught.
  RValue other;
  RValueInitReal(&other, -1);
  SetGlobalVariable(0, kNoElementIndex, &other);
  SetGlobalVariable(extra, kNoElementIndex, &other);
  saved.Seek(0);
  ASSERT_TRUE(ReadGlobalsFromBuffer(&saved));
  EXPECT_STREQ(StringText(*m_global->FindVariable(0)), "saved");
  ASSERT_EQ(ArrayLength(*m_global->FindVariable(1)), 3);
  EXPECT_EQ(m_global->FindVariable(1)->pArray->m_elements[2].val, 6.0);
  EXPECT_EQ(m_global->FindVariable(extra)->val, 6.0);

  // The save was written with two declared globals. With the count at 3 it no longer fits, and the
  // load must fail before it touches any value.
  SetGlobalVariableCount(3);
  saved.Seek(0);
  std::string output = testing_support::CapturedOutput([&] { EXPECT_FALSE(ReadGlobalsFromBuffer(&saved)); });
  EXPECT_NE(output.find("Save game format has changed"), std::string::npos);
  EXPECT_STREQ(StringText(*m_global->FindVariable(0)), "saved");
  RValueFree(&text);
  RValueFree(&array);
}

}  // namespace
}  // namespace script

namespace script {
namespace {

TEST_F(GlobalsTest, ASavedFormThatEndsEarlyOrLiesAboutItsCountsChangesNothing) {
  RValue text;
  RValueInitStringCopy(&text, "kept");
  SetGlobalVariable(0, kNoElementIndex, &text);
  GrowBuffer saved;
  WriteGlobalsToBuffer(&saved);
  // Points into the storage of saved, so nothing may be written to that buffer while the loop
  // still copies from it.
  const unsigned char* bytes = saved.Data();
  size_t size = saved.Size();

  RValue changed;
  RValueInitReal(&changed, 5);
  // The cuts keep the leading count alone, half of the save, and all but its last byte. In the
  // last case nearly everything reads correctly, so the loader must reach the end of the data
  // before it stores anything.
  for (size_t cut : {size_t(4), size / 2, size - 1}) {
    SCOPED_TRACE(cut);
    // Slot 0 is set to 5 before each load; finding "kept" there afterwards would mean that part of
    // the save had been applied.
    SetGlobalVariable(0, kNoElementIndex, &changed);
    GrowBuffer truncated;
    truncated.Append(bytes, cut);
    truncated.Seek(0);
    std::string output =
        testing_support::CapturedOutput([&] { EXPECT_FALSE(ReadGlobalsFromBuffer(&truncated)); });
    EXPECT_NE(output.find("Save game format has changed"), std::string::npos);
    EXPECT_EQ(m_global->FindVariable(0)->val, 5.0) << "nothing changed";
  }
  // A record count that does not match the game's globals.
  GrowBuffer liar;
  // The fields run in save order: declared count, a kind and payload for each, flag count, then
  // record count. All but the last are consistent, so the 999 alone has to cause the refusal.
  liar.WriteS32(2);
  liar.WriteU32(uint32_t(ValueKind::Real));
  liar.WriteF64(1);
  liar.WriteU32(uint32_t(ValueKind::Real));
  liar.WriteF64(2);
  liar.WriteS32(0);    // no flags
  liar.WriteS32(999);  // claims 999 records
  liar.Seek(0);
  std::string output = testing_support::CapturedOutput([&] { EXPECT_FALSE(ReadGlobalsFromBuffer(&liar)); });
  EXPECT_NE(output.find("Save game format has changed"), std::string::npos);
  // Still the 5 from the last pass of the loop; a loader that stored values as it read them would
  // have left 1 here.
  EXPECT_EQ(m_global->FindVariable(0)->val, 5.0);
  RValueFree(&text);
}

}  // namespace
}  // namespace script

namespace script {
namespace {

// A game that declares no globals still makes them at run time (global.x = 6 in compiled code);
// a save of such a game loaded into a fresh run, whose map holds none yet, restores them.
TEST_F(GlobalsTest, GlobalsMadeAtRunTimeAreRestoredIntoAFreshRunOfAGameThatDeclaresNone) {
  // Takes back what SetUp arranged, the tables flag and the count of two, to match a game without
  // declared globals.
  m_global->m_flags &= ~kObjectGlobalTables;
  SetGlobalVariableCount(0);
  const int32_t made = VariableSlotFromName("g_made_at_run_time");
  ASSERT_EQ(m_global->FindVariable(made), nullptr) << "a fresh run has not made it yet";
  GrowBuffer saved;
  // Written by hand instead of with WriteGlobalsToBuffer, so the variable is never stored in this
  // run and can only come from the load. Its record is the slot, then the kind, then the payload.
  saved.WriteS32(0);  // no declared globals
  saved.WriteS32(0);  // no flags
  saved.WriteS32(1);  // one variable in the saving run's map
  saved.WriteS32(made);
  saved.WriteU32(uint32_t(ValueKind::Real));
  saved.WriteF64(6);
  saved.Seek(0);
  std::string output = testing_support::CapturedOutput([&] { EXPECT_TRUE(ReadGlobalsFromBuffer(&saved)); });
  EXPECT_EQ(output.find("Save game format has changed"), std::string::npos) << output;
  ASSERT_NE(m_global->FindVariable(made), nullptr);
  EXPECT_EQ(m_global->FindVariable(made)->val, 6.0);
}

// The global struct the loader makes for a game with declared variables takes its globals through
// the tables (a global stored is read back, a new one with the flags word 7); one made for a game
// that declares none leaves them to its map, and the table routines do nothing.
TEST_F(GlobalsTest, TheLoadersGlobalStructUsesTheTablesWhenTheGameDeclaresVariables) {
  struct Case {
    uint32_t slots;
    bool tables;
  };
  // The second field is the expected outcome; 1 is the smallest count that turns the tables on.
  const Case cases[] = {{0, false}, {1, true}, {7, true}};
  const int32_t slot = VariableSlotFromName("g_declared");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slots);
    // The previous global struct is released and collected before m_global is pointed at a new
    // one, so each case starts without the variable stored by the case before.
    GCReleaseRoots();
    GCCollectAll();
    // The loading state covers just the creation of the struct and is off again before the first
    // store.
    GCSetLoadingGame(true);
    m_global = CreateGlobalStructWithContainer(c.slots);
    GCSetLoadingGame(false);
    RValue value;
    RValueInitReal(&value, 4);
    SetGlobalVariable(slot, kNoElementIndex, &value);
    RValue out;
    RValueInitUndefined(&out);
    // With no declared variables the read must fail and leave no real behind; with 1 or 7 it must
    // return the 4 just stored.
    EXPECT_EQ(GetGlobalVariable(slot, kNoElementIndex, &out, false, false), c.tables);
    EXPECT_EQ(IsKind(out, ValueKind::Real) && out.val == 4.0, c.tables);
    const RValue* stored = m_global->FindVariable(slot);
    // The null test comes first because the store is dropped when there are no tables, and the
    // lookup then has nothing to point to.
    EXPECT_EQ(stored != nullptr && stored->flags == 7u && stored->val == 4.0, c.tables);
    RValueFree(&out);
  }
}

}  // namespace
}  // namespace script
